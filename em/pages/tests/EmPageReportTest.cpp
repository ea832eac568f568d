// The serving cell page's model over reports the decoder took: a refresh
// while the decoding thread dispatches shows one report whole (the groups
// are copied under the decoder's lock; ThreadSanitizer runs this too), and a
// report's own values reach the page as the target sent them.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>

#include "EMInfoDecoder.h"
#include "EmReportBuilder.h"
#include "ServingCellModel.h"
#include "UmtsDedicatedModel.h"
#include "UmtsL2Model.h"
#include "TestTargetDb.h"

namespace {

// A database with the engineering-mode reports and SIM 1's decoder (module 10).
class EmPageReportTest : public testing::Test {
protected:
    EmPageReportTest() {
        DeclareEmReportTypes(decl);
        decl.LoadInto(db);
        decoder.SetSourceModules(0, {static_cast<int32_t>(kModule)});
        decoder.SetDatabase(&db);
    }
    static constexpr uint32_t kModule = 10;
    TestTargetDb decl;
    TargetTypeDB db;
    EMInfoDecoder decoder;
};

TEST_F(EmPageReportTest, RefreshShowsOneReportWholeWhileReportsArrive) {
    // Reports whose 64 carriers all carry the report's number.
    EmReportBuilder b(db);
    std::vector<PS_Trc_Prim> reports;
    for (int n = 1; n <= 8; ++n) {
        b.Start("rr_em_channel_descr_info_struct");
        for (int i = 0; i < 64; ++i)
            b.Set("arfcn[" + std::to_string(i) + "]", n);
        reports.push_back(b.Record("RR_EM_CHANNEL_DESCR_INFO", kModule));
    }
    decoder.Dispatch(reports[0]);
    std::atomic<bool> stop{false};
    std::atomic<int64_t> dispatched{0};
    std::thread decoding([&] {
        for (size_t k = 1; !stop.load(); ++k) {
            decoder.Dispatch(reports[k % reports.size()]);
            dispatched.fetch_add(1);
        }
    });
    // The decoding thread is under way before the first refresh, and the
    // loop goes on until dispatches finished while refreshes ran and the
    // page showed more than one report.
    while (dispatched.load() == 0)
        std::this_thread::yield();
    ServingCellModel model;
    std::set<std::string> shown;
    int overlapped = 0;
    for (int refresh = 0; refresh < 300 || overlapped < 50 || shown.size() < 2; ++refresh) {
        const int64_t before = dispatched.load();
        model.Refresh(decoder);
        if (dispatched.load() != before)
            ++overlapped;
        const std::string first = model.Carriers().Cell(0, 0);
        shown.insert(first);
        for (int i = 1; i < 64; ++i)
            ASSERT_EQ(model.Carriers().Cell(i / 8, i % 8), first) << "refresh " << refresh << " carrier " << i;
    }
    stop = true;
    decoding.join();
    EXPECT_GT(decoder.DecodedReportCount(), 1);
}

// The handover list read while the decoding thread appends to the sequence
// and resets it now and then: every refresh shows a whole sequence, numbered
// without gaps from the newest down to 0.
TEST_F(EmPageReportTest, HandoverListStaysWholeWhileRecordsArriveAndResetsCome) {
    EmReportBuilder b(db);
    const PS_Trc_Prim record = b.Start("rrce_em_3g_handover_sequence_ind_struct")
                                   .Set("uas_3g_general_status.service_status", 4)
                                   .Record("UAS_3G_TDD128_HANDOVER_SEQUENCE_IND_STRUCT_INFO", kModule);
    std::atomic<bool> stop{false};
    std::atomic<int64_t> dispatched{0};
    std::thread decoding([&] {
        for (size_t k = 1; !stop.load(); ++k) {
            decoder.Dispatch(record);
            if (k % 50 == 0)
                decoder.Reset(0, 0);
            dispatched.fetch_add(1);
        }
    });
    // As above: the thread works before and while the refreshes run, and
    // resets come between them.
    while (dispatched.load() == 0)
        std::this_thread::yield();
    const int64_t start = dispatched.load();
    UmtsDedicatedModel model(true);
    int overlapped = 0;
    for (int refresh = 0; refresh < 300 || overlapped < 50 || dispatched.load() - start < 200; ++refresh) {
        const int64_t before = dispatched.load();
        model.Refresh(decoder);
        if (dispatched.load() != before)
            ++overlapped;
        const auto& rows = model.Handovers();
        for (size_t r = 0; r < rows.size(); ++r)
            ASSERT_EQ(rows[r][0], std::to_string(rows.size() - 1 - r)) << "refresh " << refresh;
    }
    stop = true;
    decoding.join();
}

// The report's amr_info_valid 2 is not 1: the seven AMR boxes are disabled
// and empty, whatever the codec bits say.
TEST_F(EmPageReportTest, AmrValidTwoFromAReportDisablesTheAmrBoxes) {
    EmReportBuilder b(db);
    ServingCellModel model;
    for (const int valid : {1, 2}) {
        b.Start("rr_em_measurement_report_info_struct").Set("amr_info_valid", valid).Set("acs", 0x85);
        b.Set("cmr_cmc_cmiu_cmid", 0x1B).Set("num_of_carriers", 3);
        decoder.Dispatch(b.Record("RR_EM_MEASUREMENT_REPORT_INFO", kModule));
        model.Refresh(decoder);
        EXPECT_EQ(model.Values().Enabled(ServingCellModel::kAmrAcs), valid == 1) << valid;
        EXPECT_EQ(model.Values().Text(ServingCellModel::kAmrAcs), valid == 1 ? "AFS1220,AFS795,AFS475" : "");
        EXPECT_EQ(model.Values().Text(ServingCellModel::kAmrCmr), valid == 1 ? "AFS475" : "");
        EXPECT_EQ(model.Neighbours().Rows(), 32);
    }
}

// The TD-SCDMA handover list over the decoder's sequence: records arriving
// one at a time stand newest on top; after a reset empties the sequence the
// next record makes the list anew, numbered from 0.
TEST_F(EmPageReportTest, HandoverListFollowsTheSequenceAcrossAReset) {
    EmReportBuilder b(db);
    const auto handover = [&](int status, int cell) {
        b.Start("rrce_em_3g_handover_sequence_ind_struct")
            .Set("uas_3g_general_status.service_status", status)
            .Set("uas_3g_general_status.target_cell_info.physicalCellId", cell);
        decoder.Dispatch(b.Record("UAS_3G_TDD128_HANDOVER_SEQUENCE_IND_STRUCT_INFO", kModule));
    };
    UmtsDedicatedModel model(true);
    for (int n = 0; n < 3; ++n) {
        handover(n, 10 + n);
        model.Refresh(decoder);
    }
    ASSERT_EQ(model.Handovers().size(), 3u);
    const char* types[] = {"INTER_TR_HHO", "INTRA_TM_HHO", "INTRA_TR_HHO"};
    for (size_t row = 0; row < 3; ++row) {
        EXPECT_EQ(model.Handovers()[row][0], std::to_string(2 - row));
        EXPECT_EQ(model.Handovers()[row][1], types[row]);
        EXPECT_EQ(model.Handovers()[row][7], std::to_string(12 - row));
    }
    decoder.Reset(0, 0);
    model.Refresh(decoder);
    EXPECT_EQ(model.Handovers().size(), 0u);
    handover(8, 99);
    model.Refresh(decoder);
    ASSERT_EQ(model.Handovers().size(), 1u);
    EXPECT_EQ(model.Handovers()[0][0], "0");
    EXPECT_EQ(model.Handovers()[0][1], "HHO_REVERT");
    EXPECT_EQ(model.Handovers()[0][7], "99");
}

// A reset between two refreshes after which the sequence grew longer than
// the list: the list holds only the new records, and the URLC page's copy
// of the RLC events likewise.
TEST_F(EmPageReportTest, ListsAreMadeAnewWhenAResetIsFollowedByMoreRecords) {
    EmReportBuilder b(db);
    const auto handover = [&](int cell) {
        b.Start("rrce_em_3g_handover_sequence_ind_struct")
            .Set("uas_3g_general_status.target_cell_info.physicalCellId", cell);
        decoder.Dispatch(b.Record("UAS_3G_TDD128_HANDOVER_SEQUENCE_IND_STRUCT_INFO", kModule));
    };
    const auto urlcEvent = [&](int rb) {
        b.Start(EmReportStructName("UL2_EM_URLC_EVENT_STATUS_IND_STRUCT_INFO")).Set("rb_id", rb);
        decoder.Dispatch(b.Record("UL2_EM_URLC_EVENT_STATUS_IND_STRUCT_INFO", kModule));
    };
    UmtsDedicatedModel model(true);
    UrlcStatusModel urlc;
    for (int n = 0; n < 2; ++n) {
        handover(10 + n);
        urlcEvent(10 + n);
    }
    model.Refresh(decoder);
    urlc.Refresh(decoder);
    ASSERT_EQ(model.Handovers().size(), 2u);
    ASSERT_EQ(urlc.Events().Count(), 2u);
    decoder.Reset(0, 0);
    for (int n = 0; n < 3; ++n) {
        handover(20 + n);
        urlcEvent(20 + n);
    }
    model.Refresh(decoder);
    const EmHistorySync sync = urlc.Refresh(decoder);
    ASSERT_EQ(model.Handovers().size(), 3u);
    for (size_t row = 0; row < 3; ++row) {
        EXPECT_EQ(model.Handovers()[row][0], std::to_string(2 - row));
        EXPECT_EQ(model.Handovers()[row][7], std::to_string(22 - row));
    }
    EXPECT_TRUE(sync.reset);
    ASSERT_EQ(urlc.Events().Count(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(urlc.Events().At(i).rb_id, static_cast<int32_t>(20 + i));
}

} // namespace
