// A page's refresh while the decoding thread dispatches reports: the page
// copies its groups under the decoder's lock, so every refresh shows one
// report whole (ThreadSanitizer runs this too).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "EMInfoDecoder.h"
#include "EmReportBuilder.h"
#include "ServingCellModel.h"
#include "TestTargetDb.h"

namespace {

TEST(EmPageConcurrencyTest, RefreshShowsOneReportWholeWhileReportsArrive) {
    TestTargetDb decl;
    DeclareEmReportTypes(decl);
    TargetTypeDB db;
    decl.LoadInto(db);
    constexpr uint32_t kModule = 10;
    EMInfoDecoder decoder;
    decoder.SetSourceModules(0, {static_cast<int32_t>(kModule)});
    decoder.SetDatabase(&db);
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

} // namespace
