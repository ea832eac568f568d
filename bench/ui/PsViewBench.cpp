// The PS log window over a synthetic PS store of ten million records,
// offscreen: a page scrolled and painted (cells of every column, row colours
// and images), a page painted again from the cache, find next through every
// record (records per second), and the move to a local time refined by a
// time stamp: the rows it probes and the time one jump takes, in the
// navigator alone and through the view's sync token with its paint.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>
#include <QTableView>

#include <random>

#include "CPSChildFrame.h"
#include "CSummaryView.h"
#include "FindNextSearch.h"
#include "PsNavigator.h"
#include "PsSyntheticSource.h"
#include "PsTraceSource.h"
#include "PsViewContext.h"
#include "RegData.h"
#include "TraceListHost.h"

namespace {

constexpr int64_t kPsRecords = 10'000'000;

struct QuietPsHost : TraceListHost {
    void ShowMessage(const std::string&) override {}
    void AskYesNo(const std::string&, std::function<void(bool)> answer) override { answer(false); }
};

struct ShownPs {
    explicit ShownPs(int64_t records)
        : source(records), context(source, settings), frame(context, -1, &host) {
        frame.resize(1400, 900);
        frame.show();
        QCoreApplication::processEvents();
    }
    CSummaryView& View() { return *frame.ListView(); }
    PsSyntheticSource source;
    RegData settings;
    PsViewContext context;
    QuietPsHost host;
    CPSChildFrame frame;
};

void BM_PsScrollAndPaintPage(benchmark::State& state) {
    ShownPs s(kPsRecords);
    const int64_t page = s.View().VisibleRows();
    int64_t top = kPsRecords / 2;
    const int64_t readBefore = s.source.RecordsRead();
    for (auto _ : state) {
        top += page;
        s.View().RowScrollBar()->setValue(static_cast<int>(top));
        QCoreApplication::processEvents(); // the one paint of the new page
    }
    state.counters["rows/page"] = static_cast<double>(page);
    state.counters["reads/page"] =
        static_cast<double>(s.source.RecordsRead() - readBefore) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * page);
}
BENCHMARK(BM_PsScrollAndPaintPage)->Unit(benchmark::kMillisecond);

void BM_PsPaintCachedPage(benchmark::State& state) {
    ShownPs s(kPsRecords);
    for (auto _ : state)
        s.View().Table()->viewport()->repaint();
    state.SetItemsProcessed(state.iterations() * s.View().VisibleRows());
}
BENCHMARK(BM_PsPaintCachedPage)->Unit(benchmark::kMillisecond);

// Every record examined once: a text no record holds.
void BM_PsFindNextText10M(benchmark::State& state) {
    PsSyntheticSource source(kPsRecords);
    RegData settings;
    PsTraceSource rows(source, settings, -1);
    FindCriteria criteria;
    criteria.text = "nowhere";
    for (auto _ : state) {
        FindNextSearch search(rows, -1, criteria, -1);
        while (search.Run(1 << 16) == FindNextSearch::State::Running) {
        }
        if (search.Examined() != kPsRecords)
            state.SkipWithError("not every record was examined");
    }
    state.SetItemsProcessed(state.iterations() * kPsRecords);
}
BENCHMARK(BM_PsFindNextText10M)->Unit(benchmark::kMillisecond)->Iterations(1);

// A local time and a stamp 2,000 to 40,000 rows before its row (the
// synthetic stamps are record / 4): the rows probed per jump.
void BM_PsSyncByTimeProbes(benchmark::State& state) {
    PsSyntheticSource source(kPsRecords);
    std::mt19937_64 random(11);
    int64_t probes = 0;
    for (auto _ : state) {
        const int64_t row = 1'000'000 + static_cast<int64_t>(random() % (kPsRecords - 2'000'000));
        const int64_t back = 2'000 + static_cast<int64_t>(random() % 38'000);
        PsNavigator nav(source, -1);
        const int64_t found =
            nav.SyncByTimeRow(PsSyntheticSource::kStartTime + static_cast<FileTime>(row) * 10000, (row - back) / 4);
        benchmark::DoNotOptimize(found);
        probes += nav.Probes();
    }
    state.counters["probes/jump"] = static_cast<double>(probes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PsSyncByTimeProbes)->Unit(benchmark::kMicrosecond);

// The same jump through the view: the token, the selection and its paint.
void BM_PsSyncTokenJump(benchmark::State& state) {
    ShownPs s(kPsRecords);
    std::mt19937_64 random(13);
    for (auto _ : state) {
        const int64_t row = 1'000'000 + static_cast<int64_t>(random() % (kPsRecords - 2'000'000));
        TraceSyncToken token;
        token.Insert(TraceSyncToken::kLocalTime, PsSyntheticSource::kStartTime + static_cast<FileTime>(row) * 10000);
        token.Insert(TraceSyncToken::kTargetTime, static_cast<uint64_t>((row - 5'000) / 4));
        s.View().OnSyncToken(token);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_PsSyncTokenJump)->Unit(benchmark::kMillisecond);

} // namespace
