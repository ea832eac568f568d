// The engineering-mode pages over a real log's values, offscreen: one
// refresh of the serving cell, the neighbour cell and the 3G dedicated page,
// and of the URLC page over a long history (the values copied under the
// decoder's lock, formatted, placed in the boxes and grids; goal: under
// 5 ms), and the page's lock hold alone (goal: under 50 us).
// The decoder is the reopened log's, fed every engineering-mode record of it
// from the document's record store.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <functional>
#include <utility>
#include <vector>

#include "C3GDedicatedPage.h"
#include "CNeighborCellPage.h"
#include "CServingCellPage.h"
#include "CUMACStatusPage.h"
#include "EmHistoryTable.h"
#include "EmReportBuilder.h"
#include "../EmRealLog.h"

namespace {

// Times one refresh (timer timerId and the repaint it asks for) per
// iteration, after before() (not timed); reports the 99th percentile and
// the longest.
void TimedRefreshes(benchmark::State& state, EmPage& page, int timerId, const std::function<void()>& before) {
    std::vector<double> ms;
    for (auto _ : state) {
        before();
        const auto t0 = std::chrono::steady_clock::now();
        page.OnTimer(timerId);
        QApplication::processEvents();
        const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(took / 1000.0);
        ms.push_back(took);
    }
    std::sort(ms.begin(), ms.end());
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    state.counters["max_ms"] = ms.back();
}

// Shows the page at that size on the decoder and times its first refresh
// (every text new) with the repaint.
void ShowWithFirstRefresh(EmPage& page, int width, int height, EMInfoDecoder* decoder, benchmark::State& state) {
    page.resize(width, height);
    page.show();
    page.SetDecoders({decoder});
    page.SelectDecoder(0);
    QApplication::processEvents();
    const auto first = std::chrono::steady_clock::now();
    page.OnTimer(122);
    QApplication::processEvents();
    state.counters["first_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - first).count();
}

// Each iteration first feeds the decoder the next engineering-mode record
// of the log (not timed), so the refresh shows changed values as it does
// while reports come; the first refresh (every text new) is reported apart.
// The page is made of args and shown at width x height.
template <class Page, class... Args>
void PageRefresh(benchmark::State& state, int width, int height, Args&&... args) {
    EMInfoDecoder* decoder = RealLogFedDecoder(state);
    if (!decoder)
        return;
    EmRealLog* log = RealLog(state);
    PS_Trc_PrimDB& store = log->doc->Hub().GetPsDB();
    std::vector<PS_Trc_Prim> records(log->emRecords.size());
    for (size_t k = 0; k < records.size(); ++k)
        store.GetRecord(log->emRecords[k], records[k], false);
    Page page(std::forward<Args>(args)...);
    ShowWithFirstRefresh(page, width, height, decoder, state);
    size_t next = 0;
    TimedRefreshes(state, page, 122, [&] { decoder->Dispatch(records[next++ % records.size()]); });
}

void BM_EmServingCellPageRefresh(benchmark::State& state) {
    PageRefresh<CServingCellPage>(state, 600, 400);
}
BENCHMARK(BM_EmServingCellPageRefresh)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_EmNeighborCellPageRefresh(benchmark::State& state) {
    PageRefresh<CNeighborCellPage>(state, 600, 400);
}
BENCHMARK(BM_EmNeighborCellPageRefresh)->UseManualTime()->Unit(benchmark::kMillisecond);

// One refresh of the "3G Dedicated" page (FDD layout) as the log's records
// come: its 3G reports (general status, the cells' levels) change the page.
void BM_Em3GDedicatedPageRealLogRefresh(benchmark::State& state) {
    const bool fdd = false;
    PageRefresh<C3GDedicatedPage>(state, 900, 700, 12, nullptr, &fdd);
}
BENCHMARK(BM_Em3GDedicatedPageRealLogRefresh)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same page with its three cell lists full: they
// hold 64 rows between them and change every time, over the real log's
// decoder: the groups copied under the lock, formatted, placed in the
// lists, the lamp repainted (goal: under 5 ms). Before each refresh (not
// timed) one more cell's levels change, as a UMTS cell report changes them.
void BM_Em3GDedicatedPageRefresh(benchmark::State& state) {
    EMInfoDecoder* decoder = RealLogFedDecoder(state);
    if (!decoder)
        return;
    // The log's own values come back at the end for the benchmarks after.
    const EmValueGroups logGroups = decoder->CopyGroups();
    EmValueGroups groups = logGroups;
    MemeEmUmtsCellStatusInfo& cells = groups.memeUmtsCellStatus;
    cells.num_cells = 64;
    for (size_t i = 0; i < cells.umts_cell_list.size(); ++i) {
        MemeUmtsCell& c = cells.umts_cell_list[i];
        c.cell_type = static_cast<uint8_t>(i % 3 == 0 ? 4 : i % 3 == 1 ? 0 : 2);
        c.UARFCN = static_cast<uint16_t>(10700 + i);
        c.PSC = static_cast<uint16_t>(i * 7);
        c.RSCP = -4096 * 90;
        c.ECN0 = -4096 * 6;
    }
    groups.memeGsmCellStatus.num_cells = 6;
    groups.urrTgpsStatus.tgps_status[0].existed = true;
    groups.slcePsDataRate.ps_number = 5;
    decoder->ReplaceGroups(groups);
    const bool fdd = false;
    C3GDedicatedPage page(12, nullptr, &fdd);
    page.resize(900, 700);
    page.show();
    page.SetDecoders({decoder});
    page.SelectDecoder(0);
    QApplication::processEvents();
    page.OnTimer(278);
    QApplication::processEvents();
    size_t next = 0;
    TimedRefreshes(state, page, 278, [&] {
        MemeUmtsCell& c = cells.umts_cell_list[next++ % cells.umts_cell_list.size()];
        c.RSCP -= 4096 / 2;
        c.ECN0 += 4096 / 4;
        groups.uas3gGeneralStatus.service_status = static_cast<uint32_t>(next % 5);
        decoder->ReplaceGroups(groups);
    });
    decoder->ReplaceGroups(logGroups);
}
BENCHMARK(BM_Em3GDedicatedPageRefresh)->UseManualTime()->Unit(benchmark::kMillisecond);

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

namespace {

// The "URLC Status" page over a history of 100,000 RLC events: the real
// log's decoder takes one RLC event record again and again (the log's own,
// or one built for its database when the log holds none);
// each iteration adds one event (not timed) and refreshes the page (goal
// after the first refresh: under 1 ms, whatever the history's length; the
// repaint of the list's visible rows comes on top).
void BM_EmUrlcPageRefresh(benchmark::State& state) {
    EMInfoDecoder* decoder = RealLogFedDecoder(state);
    if (!decoder)
        return;
    EmRealLog* log = RealLog(state);
    PS_Trc_PrimDB& store = log->doc->Hub().GetPsDB();
    // The log's RLC event record: the one that lengthens the history.
    PS_Trc_Prim event;
    bool found = false;
    for (const int64_t i : log->emRecords) {
        store.GetRecord(i, event, false);
        size_t before = 0, after = 0;
        decoder->WithLists([&before](const EmListRecords& l) { before = l.urlcEvents.size(); });
        decoder->Dispatch(event);
        decoder->WithLists([&after](const EmListRecords& l) { after = l.urlcEvents.size(); });
        if (after > before) {
            found = true;
            break;
        }
    }
    if (!found) {
        // The simulated target sends none: a synthetic one of the log's
        // database, from the module the log's reports come from.
        const TargetTypeDB& db = log->doc->Engine().primaryDb;
        const char* kind = "UL2_EM_URLC_EVENT_STATUS_IND_STRUCT_INFO";
        try {
            EmReportBuilder b(db);
            b.Start(EmReportStructName(kind)).Set("rb_id", 5).Set("rlc_action", 2);
            event = b.Record(kind, SimEmReports(db).Module());
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            return;
        }
        size_t before = 0, after = 0;
        decoder->WithLists([&before](const EmListRecords& l) { before = l.urlcEvents.size(); });
        decoder->Dispatch(event);
        decoder->WithLists([&after](const EmListRecords& l) { after = l.urlcEvents.size(); });
        if (after == before) {
            state.SkipWithError("the log's decoder takes no RLC event report");
            return;
        }
    }
    // The decoder is shared by every run of the benchmark: its history is
    // brought up to 100,000 events, not lengthened by as many each run.
    size_t held = 0;
    decoder->WithLists([&held](const EmListRecords& l) { held = l.urlcEvents.size(); });
    for (size_t n = held; n < 100000; ++n)
        decoder->Dispatch(event);
    CURLCStatusPage page;
    ShowWithFirstRefresh(page, 800, 500, decoder, state);
    // Timed: the refresh (copy of the new record, the list's rows) and the
    // repaint it asks for; the repaint of every visible row (all move down
    // one) is counted apart.
    std::vector<double> ms, refreshMs;
    for (auto _ : state) {
        decoder->Dispatch(event);
        const auto t0 = std::chrono::steady_clock::now();
        page.OnTimer(122);
        const auto t1 = std::chrono::steady_clock::now();
        QApplication::processEvents();
        const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(took / 1000.0);
        ms.push_back(took);
        refreshMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    std::sort(refreshMs.begin(), refreshMs.end());
    state.counters["refresh_p99_ms"] = refreshMs[std::min(refreshMs.size() - 1, refreshMs.size() * 99 / 100)];
    state.counters["rows"] = static_cast<double>(page.EventList()->HistoryModel()->Count());
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    state.counters["max_ms"] = ms.back();
}
BENCHMARK(BM_EmUrlcPageRefresh)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
