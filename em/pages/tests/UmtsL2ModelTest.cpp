// The "UMAC Status" and "URLC Status" texts and histories, over a decoder fed
// with layer-2 reports.
#include <gtest/gtest.h>

#include "EMInfoDecoder.h"
#include "EmReportBuilder.h"
#include "TestTargetDb.h"
#include "UmtsL2Model.h"

namespace {

class UmtsL2ModelTest : public ::testing::Test {
protected:
    // The report types are declared and loaded before the decoder gets the database. Send builds
    // its records from the same database, so both sides agree on the layout. Module 10 is the
    // source that Send puts in each record.
    UmtsL2ModelTest() {
        DeclareEmReportTypes(decl);
        decl.LoadInto(db);
        decoder.SetSourceModules(0, {10});
        decoder.SetDatabase(&db);
        decoder.Reset(0, 0);
    }
    // Builds one report, sets the named fields by their path and hands it to the decoder at once.
    // The expected texts show that fields left out read as 0.
    void Send(const char* kind, std::vector<std::pair<const char*, int64_t>> fields, uint32_t timeStamp = 0) {
        EmReportBuilder b(db);
        b.Start(EmReportStructName(kind));
        for (const auto& [path, value] : fields)
            b.Set(path, value);
        decoder.Dispatch(b.Record(kind, 10, 0, timeStamp, 0));
    }
    void SendRate(int64_t rxMac) { Send("UL2_EM_PS_DATA_RATE_STATUS_IND_STRUCT_INFO", {{"rx_mac_data_rate", rxMac}}); }
    // The texts of column c of a history from the top row down.
    template <class Record, class Cell>
    static std::vector<std::string> ColumnTexts(const EmRecordsShown<Record>& h, int c, Cell cell) {
        std::vector<std::string> texts;
        for (size_t row = 0; row < h.Count(); ++row) {
            // Rows count from the newest record and records from the oldest, so the row must be
            // turned into a record index first. The cell function needs that index too, as it is
            // the number shown in column 0.
            const size_t i = h.RecordOfRow(row);
            texts.push_back(cell(h.At(i), i, c));
        }
        return texts;
    }

    TestTargetDb decl;
    // Members are destroyed in reverse order, so the decoder, which was given a pointer to db,
    // goes before it.
    TargetTypeDB db;
    EMInfoDecoder decoder;
};

TEST_F(UmtsL2ModelTest, NewRecordsGoOnTopNumberedByTheirPlace) {
    UmacStatusModel model;
    SendRate(100);
    SendRate(200);
    SendRate(300);
    UmacStatusModel::Changes c = model.Refresh(decoder);
    EXPECT_EQ(c.rates.added, 3u);
    EXPECT_FALSE(c.rates.reset);
    EXPECT_EQ(ColumnTexts(model.Rates(), 0, UmacStatusModel::RateCell), (std::vector<std::string>{"2", "1", "0"}));
    EXPECT_EQ(ColumnTexts(model.Rates(), 1, UmacStatusModel::RateCell),
              (std::vector<std::string>{"300", "200", "100"}));
    // A refresh without a new report adds nothing.
    c = model.Refresh(decoder);
    // The changes describe a single refresh, not a running total.
    EXPECT_EQ(c.rates.added, 0u);
    SendRate(400);
    c = model.Refresh(decoder);
    EXPECT_EQ(c.rates.added, 1u);
    EXPECT_EQ(UmacStatusModel::RateCell(model.Rates().At(model.Rates().RecordOfRow(0)), 3, 1), "400");
}

TEST_F(UmtsL2ModelTest, AResetDecoderRefillsTheShorterHistory) {
    UmacStatusModel model;
    for (int i = 0; i < 5; ++i)
        SendRate(i);
    model.Refresh(decoder);
    decoder.Reset(0, 0);
    SendRate(70);
    SendRate(80);
    // The copy holds five records and the decoder now two, so the old ones are dropped and the
    // numbering starts again at 0.
    const UmacStatusModel::Changes c = model.Refresh(decoder);
    EXPECT_TRUE(c.rates.reset);
    EXPECT_EQ(ColumnTexts(model.Rates(), 1, UmacStatusModel::RateCell), (std::vector<std::string>{"80", "70"}));
    EXPECT_EQ(ColumnTexts(model.Rates(), 0, UmacStatusModel::RateCell), (std::vector<std::string>{"1", "0"}));
}

TEST_F(UmtsL2ModelTest, ReconfigurationQueueTexts) {
    std::vector<std::pair<const char*, int64_t>> fields;
    // The fields hold bare pointers, so the path strings must outlive the loop; literals do, while
    // strings built inside it would not.
    static const char* const paths[] = {"reconfig_info[0]", "reconfig_info[1]", "reconfig_info[2]",
                                        "reconfig_info[3]", "reconfig_info[4]", "reconfig_info[5]",
                                        "reconfig_info[6]", "reconfig_info[7]"};
    for (int i = 0; i < 8; ++i)
        fields.emplace_back(paths[i], i);
    Send("UL2_EM_HSDSCH_RECONFIG_STATUS_IND_STRUCT_INFO", fields, 1234);
    UmacStatusModel model;
    model.Refresh(decoder);
    ASSERT_EQ(model.Reconfigs().Count(), 1u);
    const HsdschReconfigRecord& r = model.Reconfigs().At(0);
    // Queue q has the value q and is shown in column 3 + q, so one record runs through all eight
    // texts. 0 gives an empty text, and 8, the first value past the table, gives "?".
    const char* queues[] = {"", "=", "V", "X", "T1", "WS", "T1_WS", "C_T"};
    for (int q = 0; q < 8; ++q)
        EXPECT_EQ(UmacStatusModel::ReconfigCell(r, 0, 3 + q), queues[q]) << q;
    EXPECT_EQ(UmacStatusModel::ReconfigCell(r, 0, 1), "1234");
    EXPECT_STREQ(UmacStatusModel::QueueText(8), "?");
}

TEST_F(UmtsL2ModelTest, PoolTableWithEachPoolsMaximum) {
    UmacStatusModel model;
    // The row titles are in place before the first refresh.
    EXPECT_EQ(model.Pools().Cell(4, 0), "UL pool total");
    Send("UL2_EM_ADM_POOL_STATUS_IND_STRUCT_INFO",
         {{"dl_adm_pool_info.max_usage_kbytes", 50}, {"dl_adm_pool_info.avg_usage_kbytes", 20},
          {"ul_adm_pool_info[3].max_usage_kbytes", 9}});
    Send("UL2_EM_ADM_POOL_STATUS_IND_STRUCT_INFO", {{"dl_adm_pool_info.max_usage_kbytes", 30}});
    // Both reports arrive before this single refresh, so the maximum has to cover reports the page
    // never showed. Column 1 holds the latest value, 30, and column 3 the highest, 50. Row 4 is
    // ul_adm_pool_info[3]: its latest value is 0 and its maximum stays 9.
    model.Refresh(decoder);
    const EmGridValues& p = model.Pools();
    EXPECT_EQ(p.Cell(0, 0), "DL pool");
    EXPECT_EQ(p.Cell(0, 1), "30");
    EXPECT_EQ(p.Cell(0, 2), "0");
    EXPECT_EQ(p.Cell(0, 3), "50"); // never decreases
    EXPECT_EQ(p.Cell(4, 1), "0");
    EXPECT_EQ(p.Cell(4, 3), "9");
    EXPECT_EQ(p.Cell(1, 3), "0");
}

TEST_F(UmtsL2ModelTest, RlcEventTexts) {
    Send("UL2_EM_URLC_EVENT_STATUS_IND_STRUCT_INFO",
         {{"rb_id", 17}, {"rlc_action", 6}, {"rb_info.is_srb", 1}, {"rb_info.cn_domain", 5}, {"rlc_info.rlc_mode", 0},
          {"rlc_info.direction", 4}, {"rlc_parameter.pdu_Size", 336}, {"flush_data_indicator", 1}, {"reset_cause", 3}},
         777);
    // This event comes second and is therefore expected in the top row. It leaves out the RB, the
    // sizes and the time, which read as 0.
    Send("UL2_EM_URLC_EVENT_STATUS_IND_STRUCT_INFO",
         {{"rlc_action", 1}, {"rb_info.cn_domain", 1}, {"rlc_info.rlc_mode", 3}, {"rlc_info.direction", 3}});
    UrlcStatusModel model;
    const EmHistorySync sync = model.Refresh(decoder);
    EXPECT_EQ(sync.added, 2u);
    // The unknown codes of the first event do not all look alike: domain 5 gives an empty text,
    // while mode 0 and direction 4 give "Error".
    const std::vector<std::string> expected[] = {
        {"1", "0", "REEST", "U", "PS", "AM", "Both", "0", "0", "0", "0", "0", "", "0", "0"},
        {"0", "17", "RST", "S", "", "Error", "Error", "336", "0", "0", "0", "0", "Flush", "3", "777"},
    };
    for (size_t row = 0; row < 2; ++row) {
        const size_t i = model.Events().RecordOfRow(row);
        for (int c = 0; c < 15; ++c)
            EXPECT_EQ(UrlcStatusModel::EventCell(model.Events().At(i), i, c), expected[row][static_cast<size_t>(c)])
                << row << " " << c;
    }
    EXPECT_STREQ(UrlcStatusModel::ActionText(7), "DISCD");
    EXPECT_STREQ(UrlcStatusModel::DomainText(2), "ALL");
    EXPECT_STREQ(UrlcStatusModel::RlcModeText(1), "TM");
    EXPECT_STREQ(UrlcStatusModel::DirectionText(2), "DL");
}

TEST(EmHistoryCopyTest, SyncAppendsOnlyTheNewRecords) {
    EmRecordsShown<int> copy;
    // The steps share one copy, so each starts from what the step before left and their order
    // matters. A reset replaces the whole content and reports 0 added, as with {9} after four
    // records. Filling an empty copy is no reset, so {1, 2} after {} counts as 2 added.
    const struct {
        std::vector<int> source;
        uint64_t generation;
        bool reset;
        size_t added;
        std::vector<int> records;
    } steps[] = {
        {{1, 2, 3}, 0, false, 3, {1, 2, 3}},
        {{1, 2, 3}, 0, false, 0, {1, 2, 3}},
        {{1, 2, 3, 4}, 0, false, 1, {1, 2, 3, 4}},
        {{9}, 0, true, 0, {9}},
        {{}, 0, true, 0, {}},
        {{1, 2}, 0, false, 2, {1, 2}},
        // Emptied and grown past the copy between two looks: the generation
        // tells, and nothing old stays.
        {{5, 6, 7}, 1, true, 0, {5, 6, 7}},
        {{5, 6, 7, 8}, 1, false, 1, {5, 6, 7, 8}},
    };
    for (const auto& s : steps) {
        // Going by size alone, {5, 6, 7} after {1, 2} would look like one new record and leave 1
        // and 2 in place; the changed generation forces the full copy.
        const EmHistorySync r = copy.Sync(s.source, s.generation);
        EXPECT_EQ(r.reset, s.reset);
        EXPECT_EQ(r.added, s.added);
        std::vector<int> records;
        for (size_t i = 0; i < copy.Count(); ++i)
            records.push_back(copy.At(i));
        EXPECT_EQ(records, s.records);
    }
}

} // namespace
