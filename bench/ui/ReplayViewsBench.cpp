// The replay of the self-check's capture (lumbrix_selfcheck run in a
// program folder of its own, as run.sh runs it) in the program itself: the
// main window as the program builds it (offscreen), the log in replay mode,
// the "Replay" dialog set to the speed (x1, then x1000, the fastest) and
// played until the replay ends, every record going through the document to
// the views shown. Counters:
//   log_s          the log's time range;
//   wall_s         from Play until the replay ended;
//   wall_per_log   wall_s / log_s (x1 in real time: about 1);
//   clock_gap_ms   the longest wall time the dialog's clock text stood still;
//   ended, played_s whether it ended within 120 s, and the log time played.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "BenchProgram.h"
#include "CLumbrixApp.h"
#include "CMainFrame.h"
#include "CReplayDlg.h"
#include "LumbrixDoc.h"
#include "MainCommandIds.h"
#include "ProgramWindows.h"
#include "QtShell.h"
#include "ReplayGeometry.h"
#include "ReplayThread.h"
#include "TargetToolAdapters.h"
#include "TempDir.h"

#ifdef LUMBRIX_SELFCHECK_EXE
namespace {

// The self-check's capture: its path, or empty with the reason in error.
struct SelfCheckCapture {
    SelfCheckCapture() {
        const std::string command = "XDG_CONFIG_HOME='" + dir.Path() + "' HOME='" + dir.Path() + "' '" +
                                    LUMBRIX_SELFCHECK_EXE + "' >'" + dir.File("selfcheck.out") + "' 2>&1";
        if (std::system(command.c_str()) != 0) {
            error = "lumbrix_selfcheck failed (see " + dir.File("selfcheck.out") + ")";
            return;
        }
        std::error_code ec;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path(), ec)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("selfcheck_", 0) == 0 && entry.path().extension() == ".lmg")
                path = entry.path().string();
        }
        if (path.empty())
            error = "lumbrix_selfcheck left no capture";
    }
    TempDir dir{"lumbrix-replay-views-bench"};
    std::string path;
    std::string error;
};

// The bound of one replay; one that takes longer is stopped there.
constexpr qint64 kReplayBoundMs = 120000;

// The seconds of the day of the lamp's current time ("hh:mm:ss:mmm/...").
double TimeOfDaySeconds(const std::string& text) {
    unsigned h = 0, m = 0, sec = 0, ms = 0;
    if (std::sscanf(text.c_str(), "%u:%u:%u:%u", &h, &m, &sec, &ms) != 4)
        return 0;
    return h * 3600.0 + m * 60.0 + sec + ms / 1000.0;
}


void BM_ReplaySelfCheckCaptureIntoTheViews(benchmark::State& state) {
    static SelfCheckCapture capture;
    if (!capture.error.empty()) {
        state.SkipWithError(capture.error.c_str());
        return;
    }
    const uint32_t speed = static_cast<uint32_t>(state.range(0));
    double logSeconds = 0, wall = 0, gap = 0, played = 0;
    bool ended = false;
    for (auto _ : state) {
        BenchProgram program;
        if (!program.created) {
            state.SkipWithError("no main window");
            return;
        }
        CLumbrixApp* app = program.app.get();
        QtShell* shell = program.shell.get();

        app->m_strCmdLineLogPath = capture.path;
        shell->RunCommand(kCmdModeReplay);
        shell->RunCommand(kCmdReplayDialog);
        CReplayDlg* dialog = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = dynamic_cast<CReplayDlg*>(w))
                dialog = d;
        CLumbrixDoc* doc = app->CurrentDocument();
        if (!dialog || !doc) {
            state.SkipWithError("the log did not open for replay");
            return;
        }
        auto* tools = dynamic_cast<TargetToolAdapters*>(program.windows.Services().targetTools);
        if (!tools) {
            state.SkipWithError("no target tools");
            return;
        }
        {
            // The log's time range, as the document's replay computed it.
            uint64_t start, current, end;
            tools->ReplayOf(*doc).GetTimes(start, current, end);
            logSeconds = static_cast<double>(end - start) / 1e7;
        }
        const int index = replay_geometry::IndexOfSpeed(speed);
        dialog->SpeedCombo()->setCurrentIndex(index);
        dialog->OnSpeedChange(index);

        QElapsedTimer clock;
        clock.start();
        dialog->OnPlay();
        std::string shown = dialog->Lamp()->TimeText();
        qint64 changed = 0;
        qint64 longest = 0;
        const std::string first = shown;
        while (clock.elapsed() < kReplayBoundMs && app->m_loggingState.State() == LiveState::Replaying) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            const std::string& text = dialog->Lamp()->TimeText();
            if (text != shown) {
                shown = text;
                longest = std::max(longest, clock.elapsed() - changed);
                changed = clock.elapsed();
            }
        }
        wall = static_cast<double>(clock.elapsed()) / 1e3;
        gap = static_cast<double>(std::max(longest, clock.elapsed() - changed));
        ended = app->m_loggingState.State() != LiveState::Replaying;
        played = TimeOfDaySeconds(shown) - TimeOfDaySeconds(first);
        if (!ended)
            dialog->OnStop();
    }
    state.counters["log_s"] = logSeconds;
    state.counters["wall_s"] = wall;
    state.counters["wall_per_log"] = logSeconds > 0 ? wall / logSeconds : 0;
    state.counters["clock_gap_ms"] = gap;
    // A replay that did not end within the bound: how far its clock came.
    state.counters["ended"] = ended ? 1 : 0;
    state.counters["played_s"] = played;
}
BENCHMARK(BM_ReplaySelfCheckCaptureIntoTheViews)->Arg(1)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
#endif
