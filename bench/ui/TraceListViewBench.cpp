// The Qt trace list view over 300 million synthetic records, offscreen:
// a page scrolled and painted, a page painted from the cache, the jump to
// the end and back home, the refresh tick of a capture at 200,000 records
// per second with follow on, and the time Escape takes to end find next.
// A program of its own (with its own main) so that the main benchmark
// program never links Qt.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTableView>

#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <thread>

#include "CTraceListView.h"
#include "FindAllFlags.h"
#include "SyntheticTraceSource.h"
#include "TraceListCore.h"
#include "TraceListHost.h"

namespace {

constexpr int64_t kRecords = 300'000'000;

struct QuietHost : TraceListHost {
    void ShowMessage(const std::string&) override {}
    void AskYesNo(const std::string&, std::function<void(bool)> answer) override { answer(false); }
};

struct Shown {
    explicit Shown(int64_t records) : source(records), view(TraceViewKind::L1, 2, &source, &host) {
        view.resize(1200, 800);
        view.show();
        QCoreApplication::processEvents();
    }
    void Paint() { view.Table()->viewport()->repaint(); }
    SyntheticTraceSource source;
    QuietHost host;
    CTraceListView view;
};

void BM_ScrollAndPaintPage(benchmark::State& state) {
    Shown s(kRecords);
    const int64_t page = s.view.VisibleRows();
    int64_t top = 150'000'000;
    const int64_t decodedBefore = s.source.RowsRead();
    for (auto _ : state) {
        top += page;
        s.view.RowScrollBar()->setValue(static_cast<int>(top));
        QCoreApplication::processEvents(); // the one paint of the new page
    }
    state.counters["rows/page"] = static_cast<double>(page);
    state.counters["decoded/page"] =
        static_cast<double>(s.source.RowsRead() - decodedBefore) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * page);
}
BENCHMARK(BM_ScrollAndPaintPage)->Unit(benchmark::kMillisecond);

void BM_PaintCachedPage(benchmark::State& state) {
    Shown s(kRecords);
    for (auto _ : state)
        s.Paint();
}
BENCHMARK(BM_PaintCachedPage)->Unit(benchmark::kMillisecond);

// The scroll bar to the last row and back to the first: each moves the
// window and paints a new page.
void BM_JumpEndAndHome(benchmark::State& state) {
    Shown s(kRecords);
    bool end = true;
    for (auto _ : state) {
        QScrollBar* bar = s.view.RowScrollBar();
        bar->setValue(end ? bar->maximum() : 0);
        QCoreApplication::processEvents();
        end = !end;
    }
}
BENCHMARK(BM_JumpEndAndHome)->Unit(benchmark::kMillisecond);

// Ctrl+End / Ctrl+Home: select the row and bring it into view.
void BM_SelectLastAndFirst(benchmark::State& state) {
    Shown s(kRecords);
    bool end = true;
    for (auto _ : state) {
        s.view.SelectRow(end ? kRecords - 1 : 0);
        QCoreApplication::processEvents();
        end = !end;
    }
}
BENCHMARK(BM_SelectLastAndFirst)->Unit(benchmark::kMillisecond);

// 60,000 records per 300 ms tick; the window moves by its step every
// eight or so ticks, which the mean includes.
void BM_RefreshTick200kPerSecond(benchmark::State& state) {
    Shown s(10'000'000);
    int64_t total = 10'000'000;
    QElapsedTimer clock;
    double worst = 0;
    for (auto _ : state) {
        clock.start();
        total += 60'000;
        s.source.SetRecordCount(total);
        s.view.Refresh(true);
        QCoreApplication::processEvents(); // the tick's paint
        worst = std::max(worst, clock.nsecsElapsed() / 1e6);
    }
    state.counters["worst_ms"] = worst;
    state.SetItemsProcessed(state.iterations() * 60'000);
}
BENCHMARK(BM_RefreshTick200kPerSecond)->Unit(benchmark::kMillisecond)->Iterations(200);

// From the Escape key to the end of a running find next: the key comes
// from another thread at any moment, usually while a slice runs.
void BM_FindNextEscapeLatency(benchmark::State& state) {
    Shown s(kRecords);
    s.view.Core().SetCriteria([] {
        FindCriteria c;
        c.text = "nowhere";
        return c;
    }());
    std::mt19937 random(7);
    for (auto _ : state) {
        s.view.FindNext(true);
        std::atomic<int64_t> postedAt{0};
        QElapsedTimer clock;
        clock.start();
        const int delayUs = 20000 + static_cast<int>(random() % 20000);
        std::thread key([&] {
            std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
            postedAt = clock.nsecsElapsed();
            QCoreApplication::postEvent(s.view.Table(),
                                        new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        });
        while (s.view.IsFindNextRunning())
            QCoreApplication::processEvents();
        const int64_t end = clock.nsecsElapsed();
        key.join();
        state.SetIterationTime(static_cast<double>(end - postedAt.load()) / 1e9);
        g_traceFindAllAbort = false;
    }
}
BENCHMARK(BM_FindNextEscapeLatency)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
