// The PS record source of a real capture document: its PS store and module
// table behind the keyed lists, the result lists of find all from -100
// down, the records and the store's text search, and the document's hooks.
#include <gtest/gtest.h>

#include "DecodedRecords.h"
#include "LumbrixDoc.h"
#include "PsDocRecordSource.h"
#include "PsTraceSource.h"
#include "ProgramFolder.h"
#include "PsViewContext.h"
#include "RegData.h"
#include "TempDir.h"

namespace {

// The tests run a real document over a small host that keeps its settings in memory, collects
// messages in a vector and reports a connected state. Records go in through the hub and module
// lists through the module table, and a PsDocRecordSource over the document reads both back by
// key, row and record number. A trace source and a view context then sit on top of that source, so
// text search and document hooks are checked through the same path a view takes. The capture has
// to be started before records are added.
struct Host : LumbrixDocHost {
    RegData settings;
    std::vector<std::string> messages;
    RegData& Settings() override { return settings; }
    int LoggingMode() const override { return 1; }
    int LoggingState() const override { return kStateConnected; }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void SetMainWindowText(const std::string&) override {}
};

} // namespace

TEST(PsDocRecordSource, ListsRecordsAndResultsOfACaptureDocument) {
    // Declared first and so destroyed last: the document, whose log lies in this directory, is
    // gone before it.
    TempDir dir;
    Host host;
    CLumbrixDoc doc(host);
    doc.Container().host.frameStoredLogs = false; // records stored whole
    ASSERT_TRUE(doc.StartCapture(1, dir.File("capture.lmg")));
    for (uint32_t i = 0; i < 6; ++i) {
        PS_Trc_Prim r;
        r.kind = kPsTrace;
        r.timeStamp = 100 + i;
        // Record 4 is the one hit for the searches below, and its stamp is 100 + 4 = 104.
        r.text = i == 4 ? "needle in record four" : "hay";
        doc.Hub().AddPsRecord(r);
    }
    doc.PsModules().AddModule(3, nullptr, 5, "MOD_X");
    // The list of module 3 becomes records 1 and 4, so its row 1 is record 4 and its row 2 is past
    // the end.
    doc.PsModules().AddMessage(3, 1);
    doc.PsModules().AddMessage(3, 4);

    PsDocRecordSource source(doc);
    EXPECT_EQ(source.RecordCount(), 6);
    EXPECT_EQ(source.RowCount(-1), 6);
    EXPECT_EQ(source.RowToRecord(-1, 5), 5);
    EXPECT_EQ(source.RowToRecord(-1, 6), -1);
    EXPECT_EQ(source.RowCount(3), 2);
    EXPECT_EQ(source.RowToRecord(3, 1), 4);
    EXPECT_EQ(source.RowToRecord(3, 2), -1);
    PS_Trc_Prim read;
    ASSERT_TRUE(source.ReadRecord(4, read));
    EXPECT_EQ(read.timeStamp, 104u);
    EXPECT_FALSE(source.ReadRecord(9, read));
    EXPECT_EQ(source.HiddenModuleId(), CLumbrixDoc::kNoBchsModule);

    const bool all[8] = {true, true, true, true, true, true, true, true};
    // A hit returns the record number and a miss -1. Upper case finds lower case here because the
    // case flag is false. The last argument is searched as part of the record's text: record 3
    // holds just "hay" and is still found by "suffix".
    EXPECT_EQ(source.MatchRecordText("NEEDLE", 4, false, all, ""), 4);
    EXPECT_EQ(source.MatchRecordText("NEEDLE", 3, false, all, ""), -1);
    EXPECT_EQ(source.MatchRecordText("suffix", 3, false, all, " (suffix)"), 3);

    const int32_t first = source.AddResultList();
    EXPECT_EQ(first, -100);
    EXPECT_EQ(source.AddResultList(), -101);
    source.AddFound(first, 4);
    EXPECT_EQ(source.HitCount(first), 1);
    EXPECT_EQ(source.RowToRecord(first, 0), 4);
    // Releasing frees the key for the next list: -101 is still held, yet the list added last gets
    // -100 again, so a key kept after its release can come to name another list.
    source.ReleaseList(first);
    EXPECT_FALSE(source.HoldsKey(first));
    source.AddFound(first, 5); // a list gone meanwhile takes nothing
    EXPECT_FALSE(source.HoldsKey(first));
    EXPECT_EQ(source.AddResultList(), -100);

    // Text search of a view over the document: the store's search.
    RegData settings;
    PsTraceSource rows(source, settings, -1);
    FindCriteria criteria;
    criteria.text = "needle";
    EXPECT_EQ(rows.Match(4, criteria), FindMatch::Yes);
    EXPECT_EQ(rows.Match(2, criteria), FindMatch::No);

    // The document's hooks.
    PsViewContext context(source, settings);
    BindPsDocumentHooks(context, doc);
    EXPECT_EQ(context.LoggingState(), LumbrixDocHost::kStateConnected);
    EXPECT_FALSE(context.IsReadOnly());
    EXPECT_TRUE(context.AutoScroll(3));
    context.Hooks().toggleAutoScroll(3);
    EXPECT_FALSE(context.AutoScroll(3));
    // The count is compared with its value before the call, so entries already in the info store
    // do not matter.
    const int64_t infoBefore = doc.Hub().GetInfoDB().GetCount();
    context.Hooks().reportInfoText("Index block 7 is damaged.");
    EXPECT_EQ(doc.Hub().GetInfoDB().GetCount(), infoBefore + 1);
    EXPECT_FALSE(context.Hooks().debugDumpKeys()); // off unless the profile says so
    // The profile is written after the hooks were bound, so the hook has to read the setting at
    // each call and not once at binding.
    ASSERT_TRUE(WriteProfileInt(kPsDebugDumpSection, kPsDebugDumpKey, 1));
    EXPECT_TRUE(context.Hooks().debugDumpKeys());
    doc.CloseLog();
}

// A run's rows and records as one row and one record at a time give them:
// both directions, the list's edges and rows outside it, a listed key and
// the whole log.
TEST(PsDocRecordSource, RunsOfRowsAndRecordsAnswerAsSingleLookUps) {
    TempDir dir;
    Host host;
    CLumbrixDoc doc(host);
    doc.Container().host.frameStoredLogs = false; // records stored whole
    ASSERT_TRUE(doc.StartCapture(1, dir.File("capture.lmg")));
    for (uint32_t i = 0; i < 40; ++i) {
        PS_Trc_Prim r;
        r.kind = kPsTrace;
        r.timeStamp = 100 + i;
        r.text = "record " + std::to_string(i);
        doc.Hub().AddPsRecord(r);
    }
    doc.PsModules().AddModule(3, nullptr, 5, "MOD_X");
    // Row r of this list is record (r + 1) squared, so a row taken for a record number shows up at
    // once.
    for (int32_t record : {1, 4, 9, 16, 25, 36})
        doc.PsModules().AddMessage(3, record);
    PsDocRecordSource source(doc);
    std::vector<int64_t> records;
    // Key -1 is the whole log, 3 the list of six rows, and 7 a key that was given no list.
    for (const int32_t key : {-1, 3, 7}) {
        for (const int step : {1, -1}) {
            // Eight rows from each start cross the edges both ways: -2 upwards covers -2 to 5, 3
            // downwards covers 3 to -4, and 41 downwards enters the log of 40 from behind.
            for (const int64_t first : {int64_t{-2}, int64_t{0}, int64_t{3}, int64_t{5}, int64_t{39}, int64_t{41}}) {
                source.RowsToRecords(key, first, 8, step, records);
                // The vector is reused from call to call, so the size must be set to the run's
                // length each time, with -1 for rows outside the list.
                ASSERT_EQ(records.size(), 8u);
                for (size_t i = 0; i < records.size(); ++i)
                    EXPECT_EQ(records[i], source.RowToRecord(key, first + step * static_cast<int64_t>(i)))
                        << key << " " << step << " " << first << " " << i;
            }
        }
    }
    // The rows are 2147483646, 2147483647 and 2147483648, the last beyond 32 bits; a row cut to 32
    // bits would turn negative.
    source.RowsToRecords(-1, int64_t{INT32_MAX} - 1, 3, 1, records);
    EXPECT_EQ(records, (std::vector<int64_t>{-1, -1, -1}));

    // The run mixes rising and falling neighbours, jumps, and the numbers -1, 40 and 100, which
    // are no records, so a failed read in the middle must not shift the answers after it.
    const std::vector<int64_t> run = {39, 0, -1, 40, 5, 6, 7, 3, 2, 1, 100};
    std::vector<PS_Trc_Prim> out;
    std::vector<uint8_t> ok;
    source.ReadRecords(run.data(), run.size(), out, ok);
    ASSERT_EQ(ok.size(), run.size());
    for (size_t i = 0; i < run.size(); ++i) {
        PS_Trc_Prim single;
        const bool read = source.ReadRecord(run[i], single);
        ASSERT_EQ(ok[i], read ? 1 : 0) << i;
        // Where the read fails just the flag is compared; the contents of that output entry are
        // left open.
        if (read) {
            EXPECT_EQ(out[i].timeStamp, single.timeStamp) << i;
            EXPECT_EQ(out[i].text, single.text) << i;
        }
    }
    doc.CloseLog();
}
