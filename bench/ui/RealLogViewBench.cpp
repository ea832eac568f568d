// The PS log window, its find and the sync token over a real log: ten
// million PS records (the synthetic source's records, so that the figures
// stand beside PsViewBench's and ViewSyncBench's) entered into a capturing
// document, saved as a capture is saved, and opened by a document whose
// store, file and decode cache the views read through its record source.
//   page cold   a page far from every page shown before, scrolled to and
//               painted (its records are not in the decode cache);
//   page warm   the page shown, painted again;
//   end jump    from the middle to the last page and its paint;
//   text find   find next of a text no record holds, through every record;
//   sync token  one token to 25 PS windows, until every one has painted:
//               all on the whole log's list, or each on the list of
//               another module (modules 0 to 24, a sixty-fourth of the
//               records each).
// Goals on the 1e7-record log: page <= 10 ms cold, end jump <= 50 ms, text
// find >= 2 M rows/s, sync token to 25 views <= 50 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>
#include <QTableView>

#include <memory>
#include <random>
#include <vector>

#include "../BenchPsLog.h"
#include "../CapturedFindLog.h"
#include "CPSChildFrame.h"
#include "CSummaryView.h"
#include "FindNextSearch.h"
#include "PsDocRecordSource.h"
#include "PsModuleTable.h"
#include "PsSyntheticSource.h"
#include "PsTraceSource.h"
#include "PsViewContext.h"
#include "RegData.h"
#include "SyncTokenViews.h"
#include "TraceListHost.h"

namespace {

constexpr int64_t kRealLogRecords = 10'000'000;

struct RealLogQuietHost : TraceListHost {
    void ShowMessage(const std::string&) override {}
    void AskYesNo(const std::string&, std::function<void(bool)> answer) override { answer(false); }
};

// The module lists the sync token's windows show one each.
std::vector<int32_t> RealSyncModuleKeys() {
    std::vector<int32_t> keys;
    for (int32_t module = 0; module < kSyncBenchViews; ++module)
        keys.push_back(module);
    return keys;
}

// The log, made once for every benchmark of this file.
BenchPsLog& RealPsLog() {
    static BenchPsLog log("bench-real-ps", kRealLogRecords,
                          [](int64_t n, PS_Trc_Prim& r) { PsSyntheticSource::MakeRecord(n, r); });
    static bool listed = false;
    if (!listed && log.error.empty()) {
        listed = true;
        // The whole log's list and the module lists of the sync benchmark,
        // as the program's open fills them.
        PSModuleTable& modules = log.reader->PsModules();
        std::vector<int32_t> keys = RealSyncModuleKeys();
        keys.push_back(PSModuleTable::kIntegratedKey);
        for (const int32_t key : keys)
            if (!modules.Contains(key))
                modules.AddModule(key, nullptr, 0, std::string());
        log.reader->FillPsLists(keys);
    }
    return log;
}

// A PS window over the opened log.
struct RealPsWindow {
    explicit RealPsWindow(CLumbrixDoc& doc)
        : source(doc), context(source, settings), frame(context, PSModuleTable::kIntegratedKey, &host) {
        frame.resize(1400, 900);
        frame.show();
        QCoreApplication::processEvents();
    }
    CSummaryView& View() { return *frame.ListView(); }
    PsDocRecordSource source;
    RegData settings;
    PsViewContext context;
    RealLogQuietHost host;
    CPSChildFrame frame;
};

bool RealLogReady(benchmark::State& state) {
    BenchPsLog& log = RealPsLog();
    if (!log.error.empty()) {
        state.SkipWithError(log.error.c_str());
        return false;
    }
    if (log.reader->PsModules().GetMessageCount(PSModuleTable::kIntegratedKey) < kRealLogRecords) {
        state.SkipWithError("the whole log's list is not filled");
        return false;
    }
    return true;
}

void BM_RealPsPageCold(benchmark::State& state) {
    if (!RealLogReady(state))
        return;
    RealPsWindow w(*RealPsLog().reader);
    const int64_t page = w.View().VisibleRows();
    std::mt19937_64 random(21);
    for (auto _ : state) {
        // Every page a new one: far from the ones the cache holds.
        const int64_t top = static_cast<int64_t>(random() % static_cast<uint64_t>(kRealLogRecords - page));
        w.View().RowScrollBar()->setValue(static_cast<int>(top));
        QCoreApplication::processEvents();
    }
    state.counters["rows/page"] = static_cast<double>(page);
    state.SetItemsProcessed(state.iterations() * page);
}
BENCHMARK(BM_RealPsPageCold)->Unit(benchmark::kMillisecond);

void BM_RealPsPageWarm(benchmark::State& state) {
    if (!RealLogReady(state))
        return;
    RealPsWindow w(*RealPsLog().reader);
    w.View().RowScrollBar()->setValue(static_cast<int>(kRealLogRecords / 2));
    QCoreApplication::processEvents();
    for (auto _ : state)
        w.View().Table()->viewport()->repaint();
    state.SetItemsProcessed(state.iterations() * w.View().VisibleRows());
}
BENCHMARK(BM_RealPsPageWarm)->Unit(benchmark::kMillisecond);

void BM_RealPsEndJump(benchmark::State& state) {
    if (!RealLogReady(state))
        return;
    RealPsWindow w(*RealPsLog().reader);
    QScrollBar* bar = w.View().RowScrollBar();
    std::mt19937_64 random(23);
    for (auto _ : state) {
        state.PauseTiming();
        bar->setValue(static_cast<int>(random() % static_cast<uint64_t>(kRealLogRecords / 2)));
        QCoreApplication::processEvents();
        state.ResumeTiming();
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_RealPsEndJump)->Unit(benchmark::kMillisecond);

// Every record examined once: a text no record holds.
void BM_RealPsFindNextText(benchmark::State& state) {
    if (!RealLogReady(state))
        return;
    PsDocRecordSource source(*RealPsLog().reader);
    RegData settings;
    PsTraceSource rows(source, settings, PSModuleTable::kIntegratedKey);
    FindCriteria criteria;
    criteria.text = "nowhere";
    for (auto _ : state) {
        FindNextSearch search(rows, -1, criteria, -1);
        while (search.Run(1 << 16) == FindNextSearch::State::Running) {
        }
        if (search.Examined() != kRealLogRecords)
            state.SkipWithError("not every record was examined");
    }
    state.SetItemsProcessed(state.iterations() * kRealLogRecords);
}
BENCHMARK(BM_RealPsFindNextText)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same find over a capture of the simulated target in the form the
// program writes by default (frame-stored: every frame decoded again).
void BM_CapturedPsFindNextText(benchmark::State& state) {
    CapturedFindLog& log = CapturedLogForFind();
    if (!log.reader) {
        state.SkipWithError(log.error.c_str());
        return;
    }
    CLumbrixDoc& doc = *log.reader;
    // The whole log's list, as the program's open fills it for its view.
    if (!doc.PsModules().Contains(PSModuleTable::kIntegratedKey)) {
        doc.PsModules().AddModule(PSModuleTable::kIntegratedKey, nullptr, 0, std::string());
        doc.FillPsLists({PSModuleTable::kIntegratedKey});
    }
    PsDocRecordSource source(doc);
    RegData settings;
    PsTraceSource rows(source, settings, PSModuleTable::kIntegratedKey);
    const int64_t count = rows.RowCount(PSModuleTable::kIntegratedKey);
    if (count <= 0) {
        state.SkipWithError("the captured log has no PS rows");
        return;
    }
    FindCriteria criteria;
    criteria.text = "nowhere";
    for (auto _ : state) {
        FindNextSearch search(rows, -1, criteria, -1);
        while (search.Run(1 << 16) == FindNextSearch::State::Running) {
        }
        if (search.Examined() != count)
            state.SkipWithError("not every record was examined");
    }
    state.counters["rows"] = static_cast<double>(count);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_CapturedPsFindNextText)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RealSyncTokenToAllViews(benchmark::State& state) {
    if (!RealLogReady(state))
        return;
    PsDocRecordSource source(*RealPsLog().reader);
    SendSyncTokensToViews(state, source, kRealLogRecords);
}
BENCHMARK(BM_RealSyncTokenToAllViews)->Unit(benchmark::kMillisecond);

void BM_RealSyncTokenTo25Lists(benchmark::State& state) {
    if (!RealLogReady(state))
        return;
    PsDocRecordSource source(*RealPsLog().reader);
    SendSyncTokensToViews(state, source, kRealLogRecords, RealSyncModuleKeys());
}
BENCHMARK(BM_RealSyncTokenTo25Lists)->Unit(benchmark::kMillisecond);

} // namespace
