// One paint of the RAZE timeline's pure outlook with the context-switch
// factor (1110 x 600, into an image) over 1 million function calls read from
// a RAZE file by the job list's own reader: nested calls in one task, broken
// up by another task's calls, at zoom level 1 and 2^-10 (about 100 000 calls
// on the page). The first paint merges the page's calls into slices; later
// paints of the same page reuse the merge. first_paint_ms is that first
// paint; the timed loop is the paints after it. The sample RAZE log of the
// program's own tool (lumbrix_make_sample_raze, written at build time) is
// painted the same way.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "CMcuView.h"
#include "McuBenchRaze.h"
#include "McuJobList.h"
#include "RazeFileBuilder.h"
#include "RazeUiDoc.h"
#include "TempDir.h"

namespace {
using B = RazeFileBuilder;
constexpr uint32_t kMcuBenchCalls = 1'000'000;

// Three calls per block of 16 QBits: L1 enters outer and inner, RRC runs
// and calls its own function, L1 resumes and leaves both.
McuJobList& McuCallsList() {
    static std::unique_ptr<McuJobList> list = [] {
        uint32_t c = 10;
        uint32_t calls = 0;
        return McuBenchWriteAndRead("lumbrix-mcu-calls-bench", [&c, &calls](B& chunk) {
            for (int k = 0; k < 1024 && calls < kMcuBenchCalls; ++k, calls += 3) {
                const uint32_t frame = c / 100 + 1;
                chunk.Record(B::Task("L1"), c & 0xFFFF, frame)
                    .Record(B::FunctionEntry("outer"), (c + 1) & 0xFFFF, frame)
                    .Record(B::FunctionEntry("inner"), (c + 2) & 0xFFFF, frame)
                    .Record(B::Task("RRC"), (c + 4) & 0xFFFF, frame)
                    .Record(B::FunctionEntry("rrc_fn"), (c + 5) & 0xFFFF, frame)
                    .Record(B::FunctionExit("rrc_fn"), (c + 7) & 0xFFFF, frame)
                    .Record(B::Task("L1"), (c + 9) & 0xFFFF, frame)
                    .Record(B::FunctionExit("inner"), (c + 10) & 0xFFFF, frame)
                    .Record(B::FunctionExit("outer"), (c + 12) & 0xFFFF, frame)
                    .Record(B::Task("IDLE"), (c + 13) & 0xFFFF, frame);
                c += 16;
            }
            return calls < kMcuBenchCalls;
        });
    }();
    return *list;
}

McuJobList& McuSampleList() {
    static std::unique_ptr<McuJobList> list = McuBenchRead(LUMBRIX_BENCH_SAMPLE_RAZE);
    return *list;
}

void McuPaintCalls(benchmark::State& state, McuJobList& list) {
    RAZEUIDoc doc;
    doc.InitRAZEColor(list);
    CMcuView view(list, doc);
    view.resize(1110, 600);
    view.show();
    QApplication::processEvents();
    view.SetZoom(1.0f / static_cast<float>(1 << state.range(0)));
    // A page in the middle of the log.
    view.geo.timeOffset = list.endTime / 2;
    view.Cal_HScrollPos();
    QImage image(view.size(), QImage::Format_RGB32);
    const auto t0 = std::chrono::steady_clock::now();
    {
        QPainter painter(&image);
        view.Render(painter, view.rect());
    }
    const double first = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    for (auto _ : state) {
        QPainter painter(&image);
        view.Render(painter, view.rect());
    }
    size_t onPage = 0;
    for (size_t k = 0; k < view.geo.firstCustomJobCS.size(); ++k)
        onPage += static_cast<size_t>(view.geo.lastCustomJobCS[k] - view.geo.firstCustomJobCS[k]);
    size_t calls = 0;
    for (const auto& entry : list.customJobsCS)
        calls += entry.second.size();
    state.counters["first_paint_ms"] = first;
    state.counters["calls_on_page"] = static_cast<double>(onPage);
    state.counters["calls"] = static_cast<double>(calls);
    state.counters["merges"] = view.MergeCache().Merges();
}

void BM_McuPaintContextSwitchCalls(benchmark::State& state) {
    McuPaintCalls(state, McuCallsList());
}
BENCHMARK(BM_McuPaintContextSwitchCalls)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_McuPaintContextSwitchSample(benchmark::State& state) {
    McuPaintCalls(state, McuSampleList());
}
BENCHMARK(BM_McuPaintContextSwitchSample)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond);
} // namespace
