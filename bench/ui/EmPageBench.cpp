// The engineering-mode pages over a real log's values, offscreen: one
// refresh of the serving cell and of the neighbour cell page (the values
// copied under the decoder's lock, formatted, placed in the boxes and grids;
// goal: under 5 ms), and the page's lock hold alone (goal: under 50 us).
// The decoder is the reopened log's, fed every engineering-mode record of it
// from the document's record store.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <vector>

#include "CNeighborCellPage.h"
#include "CServingCellPage.h"
#include "../EmRealLog.h"

namespace {

// Each iteration first feeds the decoder the next engineering-mode record
// of the log (not timed), so the refresh shows changed values as it does
// while reports come; the first refresh (every text new) is reported apart.
template <class Page> void PageRefresh(benchmark::State& state) {
    EMInfoDecoder* decoder = RealLogFedDecoder(state);
    if (!decoder)
        return;
    EmRealLog* log = RealLog(state);
    PS_Trc_PrimDB& store = log->doc->Hub().GetPsDB();
    std::vector<PS_Trc_Prim> records(log->emRecords.size());
    for (size_t k = 0; k < records.size(); ++k)
        store.GetRecord(log->emRecords[k], records[k], false);
    Page page;
    page.resize(600, 400);
    page.show();
    page.SetDecoders({decoder});
    page.SelectDecoder(0);
    QApplication::processEvents();
    const auto first = std::chrono::steady_clock::now();
    page.OnTimer(122);
    QApplication::processEvents();
    state.counters["first_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - first).count();
    std::vector<double> ms;
    size_t next = 0;
    for (auto _ : state) {
        decoder->Dispatch(records[next++ % records.size()]);
        const auto t0 = std::chrono::steady_clock::now();
        page.OnTimer(122);
        QApplication::processEvents(); // the repaint the changed boxes ask for
        const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(took / 1000.0);
        ms.push_back(took);
    }
    std::sort(ms.begin(), ms.end());
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    state.counters["max_ms"] = ms.back();
}

void BM_EmServingCellPageRefresh(benchmark::State& state) {
    PageRefresh<CServingCellPage>(state);
}
BENCHMARK(BM_EmServingCellPageRefresh)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_EmNeighborCellPageRefresh(benchmark::State& state) {
    PageRefresh<CNeighborCellPage>(state);
}
BENCHMARK(BM_EmNeighborCellPageRefresh)->UseManualTime()->Unit(benchmark::kMillisecond);

// The serving cell page's copy of its ten groups under the decoder's lock:
// the lock hold of one refresh.
void BM_EmServingCellLockHold(benchmark::State& state) {
    EMInfoDecoder* decoder = RealLogFedDecoder(state);
    if (!decoder)
        return;
    std::vector<double> us;
    ServingCellModel::Groups g;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        g = ServingCellModel::Copy(*decoder);
        us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        benchmark::DoNotOptimize(g);
    }
    std::sort(us.begin(), us.end());
    state.counters["hold_p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    state.counters["hold_max_us"] = us.back();
}
BENCHMARK(BM_EmServingCellLockHold)->Unit(benchmark::kMicrosecond);

} // namespace
