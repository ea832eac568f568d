// The event view's paint of a full-HD window over a log captured from the
// simulated target (its frame index and layer-1 records read through the
// log's store, every visible frame's records classified by the sample
// "evv.pd" beside the program), and the Tx power window's paint with ten
// million points in each of its three charts (the simulated target sends no
// Tx power reports: the record set is made here).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "CEvvView.h"
#include "CTxPowerView.h"
#include "EvvDocSource.h"
#include "SimReportRecord.h"
#include "../SimCaptureLog.h"

namespace {

struct EvvBenchLog {
    TempDir dir;
    ConsoleDocHost host;
    std::unique_ptr<CLumbrixDoc> doc;
    std::string error;
};

EvvBenchLog& CapturedEvvLog() {
    static const std::unique_ptr<EvvBenchLog> made = [] {
        auto log = std::make_unique<EvvBenchLog>();
        const std::string path = log->dir.File("evv.lmg");
        SimCaptureRequest request;
        request.bytesPerSecond = 1e6;
        request.enough = [](CLumbrixDoc&, const CaptureCounts& c) { return c.l1 >= 50000; };
        if (!CaptureSimLog(log->dir, path, request, log->error))
            return log;
        log->host.quiet = true;
        auto doc = std::make_unique<CLumbrixDoc>(log->host);
        if (!doc->OnOpenDocument(path)) {
            log->error = "the captured log did not open";
            return log;
        }
        if (doc->RecordIndexes().Count() < 200) {
            log->error = "the captured log has too few layer-1 frames";
            return log;
        }
        log->doc = std::move(doc);
        return log;
    }();
    return *made;
}

} // namespace

static void BM_EvvViewPaintFullHdCapturedLog(benchmark::State& state) {
    EvvBenchLog& log = CapturedEvvLog();
    if (!log.doc) {
        state.SkipWithError(log.error.c_str());
        return;
    }
    EvvDocSource records(*log.doc);
    CEvvView view(records);
    if (view.LastBuild() != EvvChart::Build::Ok || view.Chart().RowCount() == 0) {
        state.SkipWithError("no sample evv.pd beside the program");
        return;
    }
    view.resize(1920, 1080);
    view.show();
    view.Chart().SetFirstColumn(view.Chart().ColumnCount() / 2);
    for (auto _ : state) {
        QImage image = view.Render();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["columns"] = view.Chart().VisibleColumns();
    state.counters["frames"] = view.Chart().ColumnCount();
}
BENCHMARK(BM_EvvViewPaintFullHdCapturedLog)->Unit(benchmark::kMillisecond);

static void BM_TxPowerViewPaint10MPointsPerChart(benchmark::State& state) {
    constexpr int32_t kPoints = 10'000'000;
    auto set = std::make_unique<SimReportRecord>();
    set->txPower.resize(kPoints);
    set->agc.resize(kPoints);
    set->tac.resize(kPoints);
    for (int32_t i = 0; i < kPoints; ++i) {
        // About 217 reports a second (one per TDMA frame), time order.
        const int32_t time = static_cast<int32_t>(static_cast<int64_t>(i) * 60 / 13);
        TxPowerEntry& tx = set->txPower[static_cast<size_t>(i)];
        tx.frameNumber = static_cast<uint32_t>(i);
        tx.sequence = static_cast<uint32_t>(i % 4);
        tx.txPower = 5 + i % 28;
        tx.burst = i % 7 == 0;
        tx.time = time;
        AgcEntry& rx = set->agc[static_cast<size_t>(i)];
        rx.frameNumber = static_cast<uint32_t>(i);
        rx.sequence = static_cast<uint32_t>(i % 4);
        rx.antennaPower = -120 + i % 101;
        rx.source = i % 3;
        rx.time = time;
        TacEntry& tac = set->tac[static_cast<size_t>(i)];
        tac.frameNumber = static_cast<uint32_t>(i);
        tac.errorRatio = static_cast<float>(i % 33 - 16);
        tac.time = time;
    }
    const SimReportRecord* shown = set.get();
    CTxPowerView view;
    view.SetSource([shown](int) { return shown; }, nullptr);
    view.resize(1920, 1080);
    view.show();
    view.SelectRecordSet(0);
    // A window of about one second at 1 pixel per millisecond, mid-way.
    view.RunCommand(CTxPowerView::kCmdScroll);
    for (int i = 0; i < 6; ++i)
        view.RunCommand(CTxPowerView::kCmdZoomOut);
    view.Plot().SetHorizontalPos(view.Plot().Span() / 2);
    for (auto _ : state) {
        QImage image = view.Render();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["scale"] = view.Plot().Scale();
    state.counters["span_ms"] = static_cast<double>(view.Plot().Span());
}
BENCHMARK(BM_TxPowerViewPaint10MPointsPerChart)->Unit(benchmark::kMillisecond);

// The whole record set in the window (zoomed out to where it fits): every
// point is drawn.
static void BM_TxPowerViewPaintZoomedOut100kPoints(benchmark::State& state) {
    constexpr int32_t kPoints = 100'000;
    SimReportRecord set;
    for (int32_t i = 0; i < kPoints; ++i) {
        TxPowerEntry tx;
        tx.txPower = i % 33;
        tx.burst = i % 2;
        tx.time = i * 5;
        set.txPower.push_back(tx);
    }
    CTxPowerView view;
    view.SetSource([&set](int) { return &set; }, nullptr);
    view.resize(1920, 1080);
    view.show();
    view.SelectRecordSet(0);
    for (int i = 0; i < 40; ++i)
        view.RunCommand(CTxPowerView::kCmdZoomOut);
    for (auto _ : state) {
        QImage image = view.Render();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_TxPowerViewPaintZoomedOut100kPoints)->Unit(benchmark::kMillisecond);
