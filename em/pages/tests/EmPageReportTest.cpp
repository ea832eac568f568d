// The serving cell page's model over reports the decoder took: a refresh
// while the decoding thread dispatches shows one report whole (the groups
// are copied under the decoder's lock; ThreadSanitizer runs this too), and a
// report's own values reach the page as the target sent them.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "EMInfoDecoder.h"
#include "EmReportBuilder.h"
#include "ServingCellModel.h"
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
    std::thread decoding([&] {
        for (size_t k = 0; !stop.load(); ++k)
            decoder.Dispatch(reports[k % reports.size()]);
    });
    ServingCellModel model;
    for (int refresh = 0; refresh < 300; ++refresh) {
        model.Refresh(decoder);
        const std::string first = model.Carriers().Cell(0, 0);
        for (int i = 1; i < 64; ++i)
            ASSERT_EQ(model.Carriers().Cell(i / 8, i % 8), first) << "refresh " << refresh << " carrier " << i;
    }
    stop = true;
    decoding.join();
    EXPECT_GT(decoder.DecodedReportCount(), 1);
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

} // namespace
