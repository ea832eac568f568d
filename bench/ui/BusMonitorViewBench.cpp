// The bus-monitor trace list offscreen over 100,000,010 computed records
// (the simulated target's pattern, decoded by the bus-monitor decoder): a
// page scrolled to and painted near row 100 million, and the jump there from
// the top (goal: under 10 ms a page).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>
#include <QTableView>

#include "BmSharedData.h"
#include "BusMonitorDecoder.h"
#include "CBMTraceView.h"
#include "DecodedRecords.h"
#include "TraceListCore.h"

namespace {

// Measures scrolling and jumping in a trace list whose records are never stored: the shared data
// fetches each row through registered callbacks, which compute it from its index. BmShownView
// wires those callbacks to the global shared data, sets the record count and shows a view. Both
// benchmarks then move that view and run the event loop, so the repaint falls inside the timed
// step.
constexpr int kBmViewRecords = 100'000'010;

bool BmViewGet(int index, ASMTrace* out) {
    if (index < 0 || index >= kBmViewRecords)
        return false;
    uint8_t* b = out->raw;
    const auto le32 = [](uint8_t* p, uint32_t v) {
        for (int k = 0; k < 4; ++k)
            p[k] = static_cast<uint8_t>(v >> (8 * k));
    };
    // Every eighth record takes the other header byte and a running count: index 16 gives 0xC6
    // with value 2, index 9 gives 0xC2 with 0x20000024.
    b[0] = index % 8 == 0 ? 0xC6 : 0xC2;
    b[1] = static_cast<uint8_t>(index);
    b[2] = static_cast<uint8_t>(index >> 8);
    le32(b + 3, index % 8 == 0 ? static_cast<uint32_t>(index / 8) : 0x20000000u + (index % 64) * 4u);
    le32(b + 7, static_cast<uint32_t>(index));
    BusMonitorDecoder::DecodeBusMonitorRecord(b, *out);
    out->time = 133'000'000'000'000'000ull + 10'000ull * static_cast<uint64_t>(index);
    return true;
}
ASMTrace* BmViewNew() {
    return new ASMTrace;
}
void BmViewFree(ASMTrace* r) {
    delete r;
}

struct BmShownView {
    BmShownView() {
        bm_dll_shared_data.RegisterCallBack(&BmViewGet, &BmViewNew, &BmViewFree, nullptr, nullptr);
        bm_dll_shared_data.m_ViewMap.Insert(-1, nullptr, 5);
        bm_dll_shared_data.SetDefaultViewItemCountEx(kBmViewRecords);
        view = std::make_unique<CBMTraceView>(bm_dll_shared_data, -1);
        view->resize(1200, 800);
        view->show();
        QCoreApplication::processEvents();
    }
    ~BmShownView() {
        // The view refers to the shared data, so it goes first; left to member destruction, it
        // would outlive the reset.
        view.reset();
        bm_dll_shared_data.Reset();
    }
    std::unique_ptr<CBMTraceView> view;
};

void BM_BusMonitorScrollPageNearRow1e8(benchmark::State& state) {
    BmShownView s;
    const int64_t page = s.view->VisibleRows();
    int64_t top = 99'000'000;
    s.view->SelectRow(top);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        top += page;
        // Wraps before a page would reach the end of the list, so each step scrolls by a full page
        // except the wrap itself.
        if (top + page >= kBmViewRecords)
            top = 99'000'000;
        s.view->RowScrollBar()->setValue(static_cast<int>(top));
        QCoreApplication::processEvents(); // the paint of the new page
    }
    state.counters["rows/page"] = static_cast<double>(page);
    state.counters["window base"] = static_cast<double>(s.view->Core().Window().Base());
    state.SetItemsProcessed(state.iterations() * page);
}
BENCHMARK(BM_BusMonitorScrollPageNearRow1e8)->Unit(benchmark::kMillisecond);

void BM_BusMonitorJumpToRow1e8AndBack(benchmark::State& state) {
    BmShownView s;
    bool far = true;
    for (auto _ : state) {
        // Alternates between row 100,000,005 and row 0, so the reported time averages both
        // directions.
        s.view->SelectRow(far ? kBmViewRecords - 5 : 0);
        QCoreApplication::processEvents();
        far = !far;
    }
}
BENCHMARK(BM_BusMonitorJumpToRow1e8AndBack)->Unit(benchmark::kMillisecond);

} // namespace
