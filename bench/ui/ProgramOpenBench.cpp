// Opening a large real log in the program itself: the main window as the
// program builds it (offscreen, with the program's windows and neighbours),
// the log made by the benchmarks' capture generator (records through the
// document's intake, saved as a capture is saved) under /tmp, opened by the
// File menu's Open command with its path given. Counters:
//   first_paint_s  from the command until every view shown has painted once;
//   returned_s     until the command returned (the PS module lists then fill
//                  on a thread of their own, behind the progress window);
//   lists_s        until the PS module lists are filled and their windows
//                  followed them (the window notices within its 100-ms poll);
//   bytes_per_rec  the resident memory the open added, per record (views,
//                  lists and indexes together);
//   log_MB         the log file's size.
// Goals: 1e7 records first paint <= 2 s and lists <= 1 s; 1e8 first paint
// <= 2 s and lists <= 5 s, the command returning at first paint. The 1e8
// log takes about 10 GB under /tmp while it runs.
#include <benchmark/benchmark.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QThread>

#include <malloc.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "../BenchCaptureRecords.h"
#include "../BenchPeakMemory.h"
#include "BenchProgram.h"
#include "CLumbrixApp.h"
#include "CMainFrame.h"
#include "LumbrixDoc.h"
#include "LumbrixDocViews.h"
#include "MainCommandIds.h"
#include "ProgramWindows.h"
#include "QtShell.h"
#include "TempDir.h"

namespace {

// The first paint of every list view's viewport, in ms since the clock started.
struct FirstPaints : QObject {
    explicit FirstPaints(QElapsedTimer& clock) : clock_(clock) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            if (auto* view = qobject_cast<QAbstractItemView*>(watched->parent());
                view && view->viewport() == watched && !first.count(view))
                first[view] = clock_.nsecsElapsed() / 1e9;
        }
        return false;
    }
    QElapsedTimer& clock_;
    std::map<QAbstractItemView*, double> first;
};

void BM_ProgramOpensLog(benchmark::State& state) {
    const int64_t records = state.range(0);
    std::string error;
    TempDir dir("bench-program-open");
    const std::string log = dir.File("large.lmg");
    // About 98 bytes a record on disk: a log the disk cannot take is not begun.
    std::error_code spaceError;
    const std::filesystem::space_info space = std::filesystem::space(dir.Path(), spaceError);
    if (spaceError || static_cast<double>(space.available) < static_cast<double>(records) * 120.0 + 1e9) {
        state.SkipWithError("not enough free disk space for the log");
        return;
    }
    if (!SaveBenchCapture(log, [records](CLumbrixDoc& doc) { CaptureBenchRecords(doc, records); }, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    malloc_trim(0);
    double firstPaint = 0, returnedAt = 0, lists = 0, bytesPerRecord = 0;
    int views = 0;
    for (auto _ : state) {
        BenchProgram program;
        if (!program.created) {
            state.SkipWithError("no main window");
            return;
        }
        CLumbrixApp* app = program.app.get();
        QtShell* shell = program.shell.get();
        malloc_trim(0);
        const double before = ResidentMemoryMb();

        QElapsedTimer clock;
        FirstPaints paints(clock);
        qApp->installEventFilter(&paints);
        clock.start();
        app->m_strCmdLineLogPath = log;
        app->OnModeCommand(kCmdOpen);
        const double returned = clock.nsecsElapsed() / 1e9;
        CLumbrixDoc* doc = app->CurrentDocument();
        if (!doc || doc->Hub().GetRecordCount() < records) {
            qApp->removeEventFilter(&paints);
            state.SkipWithError("open failed or records missing");
            return;
        }
        // Until every list view shown has painted (at most 60 s).
        auto shownViews = [&] {
            int shown = 0, painted = 0;
            for (QAbstractItemView* view : shell->MainFrame()->findChildren<QAbstractItemView*>()) {
                if (!view->isVisible() || view->window() != shell->MainFrame())
                    continue;
                ++shown;
                painted += paints.first.count(view) ? 1 : 0;
            }
            return std::make_pair(shown, painted);
        };
        while (clock.elapsed() < 60000) {
            const auto [shown, painted] = shownViews();
            if (shown > 0 && shown == painted)
                break;
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        // Until the lists are filled (at most 120 s in all).
        LumbrixDocViews* docViews = shell->CurrentDocViews();
        while (docViews && docViews->PsListsFilling() && clock.elapsed() < 120000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        const double filled = docViews && !docViews->PsListsFilling() ? clock.nsecsElapsed() / 1e9 : -1;
        qApp->removeEventFilter(&paints);
        const auto [shown, painted] = shownViews();
        double last = 0;
        for (QAbstractItemView* view : shell->MainFrame()->findChildren<QAbstractItemView*>()) {
            if (view->isVisible() && view->window() == shell->MainFrame() && paints.first.count(view))
                last = std::max(last, paints.first[view]);
        }
        firstPaint = shown == painted ? last : -1;
        returnedAt = returned;
        lists = filled;
        views = shown;
        bytesPerRecord = (ResidentMemoryMb() - before) * 1024.0 * 1024.0 / static_cast<double>(records);
    }
    state.counters["first_paint_s"] = firstPaint;
    state.counters["returned_s"] = returnedAt;
    state.counters["lists_s"] = lists;
    state.counters["views"] = views;
    state.counters["bytes_per_rec"] = bytesPerRecord;
    state.counters["log_MB"] = static_cast<double>(std::filesystem::file_size(log)) / 1e6;
}
BENCHMARK(BM_ProgramOpensLog)->Arg(1000000)->Arg(10000000)->Arg(100000000)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
