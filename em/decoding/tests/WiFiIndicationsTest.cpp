// The WiFi driver's indications, built by field name over a database of the
// driver's types: the BSS list of the scan and site-survey results and the
// statistic counters, each read only inside the record's bytes.
#include <gtest/gtest.h>

#include <memory>

#include "EmReportBuilder.h"
#include "TestTargetDb.h"
#include "WiFiEngineerDB.h"
#include "WiFiRecords.h"

namespace {
// Declares the driver's types and loads them into a database in one step, so that a test can bind
// a decoder to it. The options change the declared types, such as the array length used further
// down.
struct WiFiDb {
    explicit WiFiDb(const WiFiTypeOptions& options = {}) {
        DeclareWiFiTypes(decl, options);
        decl.LoadInto(db);
    }
    TestTargetDb decl;
    TargetTypeDB db;
};

class WiFiIndicationsTest : public ::testing::Test {
protected:
    WiFiIndicationsTest() { w->SetDatabase(&t.db); }

    // A scan (or site-survey) indication with entries whose rssi are given.
    PS_Trc_Prim BssIndication(std::vector<int> rssis, int moreFlag, int message = 0) {
        // The message number indexes both the structure table and the message table, 0 for the
        // scan and 1 for the site survey, so the bytes and the id belong together.
        EmReportBuilder b(t.db);
        b.Start(kWiFiIndicationStructs[message]).Set("num", static_cast<int64_t>(rssis.size()));
        b.Set("more_flag", moreFlag);
        for (size_t i = 0; i < rssis.size(); ++i)
            b.Set("bss_info[" + std::to_string(i) + "].rssi", rssis[i]);
        return WiFiIndicationRecord(t.db, kWiFiIndicationMessages[message], b.Bytes());
    }
    std::vector<int32_t> ListRssis() const {
        std::vector<int32_t> r;
        for (const WiFiBssInfo& b : w->bssList)
            r.push_back(b.rssi);
        return r;
    }

    WiFiDb t;
    std::unique_ptr<WiFiEngineerDB> w = std::make_unique<WiFiEngineerDB>();
};
} // namespace

TEST_F(WiFiIndicationsTest, TheIdsAreFoundByNameAndAMissingNameKeepsItsId) {
    EXPECT_EQ(w->scanIndicationId.load(), 0x2A0);
    EXPECT_EQ(w->siteSurveyIndicationId.load(), 0x2A1);
    EXPECT_EQ(w->statisticIndicationId.load(), 0x2A2);
    TestTargetDb other;
    // This database names the scan indication alone. Binding it changes that id to 7, while the
    // statistic id keeps 0x2A2 from the first binding; the null database bound after it changes
    // nothing.
    other.Declare({{TestDecl::Enum, "wndrv_msg_id_enum", "MSG_ID_WNDRV_SCAN_INDICATION = 7"}});
    TargetTypeDB partial;
    other.LoadInto(partial);
    w->SetDatabase(&partial);
    w->SetDatabase(nullptr);
    EXPECT_EQ(w->database, &partial);
    EXPECT_EQ(w->scanIndicationId.load(), 7);
    EXPECT_EQ(w->statisticIndicationId.load(), 0x2A2);
    // Unbound, nothing is an indication.
    auto fresh = std::make_unique<WiFiEngineerDB>();
    // The record is a proper scan indication, but a decoder without a database has a scan id of
    // -1, and so it leaves the list empty.
    fresh->HandleRecord(BssIndication({1}, 0));
    EXPECT_TRUE(fresh->bssList.empty());
    EXPECT_EQ(fresh->scanIndicationId.load(), -1);
}

TEST_F(WiFiIndicationsTest, AResultSplitOverIndicationsMakesOneListAndTheNextReplacesIt) {
    // A more_flag of 1 keeps the list open, so the next indication appends to it. With 0 the list
    // is complete but stays readable until the next indication replaces it.
    w->HandleRecord(BssIndication({-50, -51}, 1));
    w->HandleRecord(BssIndication({-52}, 0, 1)); // site survey continues the list
    EXPECT_EQ(ListRssis(), (std::vector<int32_t>{-50, -51, -52}));
    w->HandleRecord(BssIndication({-60}, 0));
    EXPECT_EQ(ListRssis(), (std::vector<int32_t>{-60}));
    // Reset starts a new list too.
    w->HandleRecord(BssIndication({-61}, 1));
    // The list is still open here; without the restart that Reset asks for, -62 would be added
    // after -61.
    w->Reset();
    w->HandleRecord(BssIndication({-62}, 0));
    EXPECT_EQ(ListRssis(), (std::vector<int32_t>{-62}));
}

TEST_F(WiFiIndicationsTest, EntriesAreReadOnlyInsideTheRecord) {
    EmReportBuilder b(t.db);
    const DataFormat* entry = t.db.FindStruct("wndrv_supc_bss_info_struct", false);
    ASSERT_NE(entry, nullptr);
    struct Case {
        int64_t num;
        size_t cut; // bytes of the list kept
        size_t entries;
    };
    const auto stride = static_cast<size_t>(entry->byteSize);
    const int32_t listAt = t.db.GetFieldOffset("bss_info", "wndrv_scan_indication_struct", 0);
    ASSERT_GT(listAt, 0);
    // The number of entries is the smaller of num and the whole entries the bytes hold. With num 3
    // and two entries plus one byte, the started third is dropped and 2 remain; with num 255 and
    // four entries, 4 remain.
    const Case cases[] = {
        {4, 4 * stride, 4},     {9, 4 * stride, 4}, // more than the array: up to the record's end
        {3, 2 * stride + 1, 2}, {255, 4 * stride, 4}, {0, 4 * stride, 0},
        {2, 0, 0},
    };
    // One decoder serves all the cases. Each has more_flag 0, so each starts a new list and the
    // size is its own.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.num);
        b.Start("wndrv_scan_indication_struct").Set("num", c.num).Set("more_flag", 0);
        b.Resize(static_cast<size_t>(listAt) + c.cut);
        w->HandleRecord(WiFiIndicationRecord(t.db, kWiFiIndicationMessages[0], b.Bytes()));
        EXPECT_EQ(w->bssList.size(), c.entries);
    }
    // A record cut before more_flag stops before the list is touched again.
    w->HandleRecord(BssIndication({1, 2}, 1));
    // The list of two before this is still open, with bssListRestart at 0. The one-byte record
    // must change neither the entries nor that flag, or a split result would lose its first part.
    b.Start("wndrv_scan_indication_struct").Resize(1);
    w->HandleRecord(WiFiIndicationRecord(t.db, kWiFiIndicationMessages[0], b.Bytes()));
    EXPECT_EQ(w->bssList.size(), 2u);
    EXPECT_EQ(w->bssListRestart, 0);
}

TEST_F(WiFiIndicationsTest, AnEntryOfEveryField) {
    EmReportBuilder b(t.db);
    b.Start("wndrv_supc_site_survey_ind_struct").Set("num", 2).Set("more_flag", 0);
    const uint8_t bssid[6] = {0x00, 0x1A, 0xFF, 0x0b, 0x80, 0x7e};
    for (int i = 0; i < 6; ++i)
        b.Set("bss_info[0].bssid[" + std::to_string(i) + "]", bssid[i]);
    const std::string ssid = "CorpNet and more of a 32-byte ssid";
    for (size_t i = 0; i < 32; ++i)
        b.Set("bss_info[0].ssid[" + std::to_string(i) + "]", ssid[i]);
    b.Set("bss_info[0].ssid_len", 5).Set("bss_info[0].privacy", 1).Set("bss_info[0].rssi", -71);
    b.Set("bss_info[0].linkQuality", 80).Set("bss_info[0].channel_number", 11);
    b.Set("bss_info[0].modulation_type", 2).Set("bss_info[0].network_type", 9);
    b.Set("bss_info[0].max_rate", 108).Set("bss_info[0].wpa_ie_len", 2).Set("bss_info[0].wpa_ie[1]", 0xDD);
    b.Set("bss_info[0].rsn_ie_len", 1);
    // The second entry's ssid_len is longer than its array.
    b.Set("bss_info[1].ssid_len", 200).Set("bss_info[1].ssid[31]", 'z');
    w->HandleRecord(WiFiIndicationRecord(t.db, kWiFiIndicationMessages[1], b.Bytes()));
    ASSERT_EQ(w->bssList.size(), 2u);
    const WiFiBssInfo& e = w->bssList[0];
    EXPECT_EQ(e.bssid, "00: 1A: FF: 0B: 80: 7E");
    // An ssid_len of 5 takes the first five of the 32 characters. In the second entry the length
    // 200 is cut to the array's 32.
    EXPECT_EQ(e.ssid, "CorpN");
    EXPECT_EQ(std::make_tuple(e.privacy, e.ssid_len, e.rssi, e.linkQuality, e.channel_number, e.max_rate),
              std::make_tuple(1, 5, -71, 80, 11, 108));
    EXPECT_EQ(e.modulation_type, "WNDRV_MOD_OFDM (enum 2)");
    // This is the text for a number that the enumeration does not name. A field whose type is no
    // enumeration gives "invalid" with a small i instead, as the next test checks.
    EXPECT_EQ(e.network_type, "Invalid Enum (enum 9)");
    // The length fields do not shorten the element lists.
    EXPECT_EQ(e.wpa_ie, "00: DD: 00: 00: 00: 00: 00: 00");
    EXPECT_EQ(e.rsn_ie_len, 1);
    // All eight bytes are listed although rsn_ie_len is 1: eight times two digits plus seven
    // separators of two characters, 30 in all.
    EXPECT_EQ(e.rsn_ie.size(), 8u * 2 + 7 * 2);
    EXPECT_EQ(w->bssList[1].ssid.size(), 32u);
    EXPECT_EQ(w->bssList[1].ssid.back(), 'z');
}

TEST(WiFiIndicationsDbTest, AnEntryWithoutItsEnumerationsOrItsStructure) {
    // A number where the enumeration was, and a database without the entry.
    TestTargetDb decl;
    // The expectations below rest on this short form of the entry being in effect, even though
    // DeclareWiFiTypes runs after it.
    decl.Declare({{TestDecl::Struct, "wndrv_supc_bss_info_struct",
                   "unsigned char bssid; int modulation_type; unsigned char ssid[4]"}});
    DeclareWiFiTypes(decl);
    TargetTypeDB db;
    decl.LoadInto(db);
    auto w = std::make_unique<WiFiEngineerDB>();
    w->SetDatabase(&db);
    // The int is at offset 4 after three bytes of padding, which puts the 3 into modulation_type;
    // the four letters are the ssid.
    const uint8_t bytes[12] = {0xAB, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c', 'd'};
    w->DecodeBssInfo(bytes, sizeof bytes);
    ASSERT_EQ(w->bssList.size(), 1u);
    EXPECT_EQ(w->bssList[0].bssid, ""); // not an array
    EXPECT_EQ(w->bssList[0].modulation_type, "invalid Enum (enum 3)");
    EXPECT_EQ(w->bssList[0].ssid, ""); // no ssid_len
    TestTargetDb none;
    none.Declare({{TestDecl::Enum, "wndrv_msg_id_enum", "MSG_ID_WNDRV_SCAN_INDICATION = 1"}});
    TargetTypeDB empty;
    none.LoadInto(empty);
    w->SetDatabase(&empty);
    // Without the structure the entry is still added, with its fields empty or 0. Neither this
    // call nor SetDatabase clears the list, so it becomes the second one.
    w->DecodeBssInfo(bytes, sizeof bytes);
    ASSERT_EQ(w->bssList.size(), 2u);
    EXPECT_EQ(w->bssList[1].bssid, "");
    EXPECT_EQ(w->bssList[1].rssi, 0);
}

TEST_F(WiFiIndicationsTest, StatisticBlocksStopAtTheFirstOneCutOff) {
    EmReportBuilder b(t.db);
    b.Start("wndrv_statistic_indication_struct");
    b.Set("supc_stat.rssi", -44).Set("supc_stat.current_data_rate", 54).Set("supc_stat.CCMP_replays", 3);
    b.Set("wep_stat.wepIcvErrorCount", 5).Set("hw_stat.txBeaconCount", 6).Set("conn_stat.associationType", 2);
    b.Set("rx_stat.intRateOkNum[11]", 12).Set("rx_stat.packetType[2]", 13).Set("conn_stat.lastBssFrameRxTime", 14);
    const std::vector<uint8_t> whole = b.Bytes();
    w->HandleRecord(WiFiIndicationRecord(t.db, kWiFiIndicationMessages[2], whole));
    EXPECT_EQ(std::make_tuple(w->rssi, w->current_data_rate, w->CCMP_replays), std::make_tuple(-44, 54, 3));
    EXPECT_EQ(std::make_tuple(w->wepIcvErrorCount, w->txBeaconCount, w->associationType),
              std::make_tuple(5, 6, 2));
    EXPECT_EQ(std::make_tuple(w->intRateOkNum[11], w->packetType[2], w->lastBssFrameRxTime),
              std::make_tuple(12, 13, 14));

    // "wep_stat" partly beyond the data: the supplicant block only.
    w->Reset();
    const int32_t wepAt = t.db.GetFieldOffset("wep_stat", "wndrv_statistic_indication_struct", 0);
    // The cut ends six bytes into wep_stat. A block that does not fit ends the reading, so
    // wep_stat and what follows it are left out. The zeros below also rely on the Reset before,
    // which cleared the values of the whole record.
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + wepAt + 6);
    w->HandleRecord(WiFiIndicationRecord(t.db, kWiFiIndicationMessages[2], cut));
    EXPECT_EQ(w->rssi, -44);
    EXPECT_EQ(w->wepIcvErrorCount, 0);
    EXPECT_EQ(w->txBeaconCount, 0);
    EXPECT_EQ(w->associationType, 0);
}

TEST(WiFiIndicationsDbTest, ALongerTargetArrayFillsTheMemberAndNoMore) {
    struct Case {
        int length;
        int lastFilled; // index of the last element filled
    };
    // A length of 20 is cut to the member's 12 elements, so the last one filled is 11; a length of
    // 4 fills 0 to 3 and leaves the rest at 0.
    for (const Case c : {Case{20, 11}, Case{12, 11}, Case{4, 3}}) {
        SCOPED_TRACE(c.length);
        WiFiDb t(WiFiTypeOptions{.rateArrayLength = c.length});
        auto w = std::make_unique<WiFiEngineerDB>();
        w->SetDatabase(&t.db);
        EmReportBuilder b(t.db);
        b.Start("wndrv_statistic_indication_struct");
        for (int i = 0; i < c.length; ++i) {
            b.Set("rx_stat.intRateOkNum[" + std::to_string(i) + "]", 100 + i);
            b.Set("rx_stat.intRateCrcErrNum[" + std::to_string(i) + "]", 200 + i);
        }
        b.Set("rx_stat.intRssiMax", 7);
        w->HandleRecord(WiFiIndicationRecord(t.db, kWiFiIndicationMessages[2], b.Bytes()));
        EXPECT_EQ(w->intRateOkNum[static_cast<size_t>(c.lastFilled)], 100 + c.lastFilled);
        EXPECT_EQ(w->intRateCrcErrNum[static_cast<size_t>(c.lastFilled)], 200 + c.lastFilled);
        if (c.lastFilled < 11) {
            EXPECT_EQ(w->intRateOkNum[11], 0);
        }
        EXPECT_EQ(w->intRssiMax, 7);
    }
}
