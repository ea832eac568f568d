// One paint of the RAZE timeline (pure outlook, 1110 x 600, into an image)
// over a log of 5 million jobs read from a RAZE file by the job list's own
// reader: at zoom level 1 (2 pixels per QBit, a few jobs on the page), 2^-10
// and 2^-17 (millions of jobs on the page, many per pixel column). The
// relative outlook (one step row per task) is painted at the same zooms.
// Counters: jobs_on_page (the visible index range) and jobs (the log).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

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
constexpr uint32_t kMcuBenchJobs = 5'000'000;

// Eight tasks and the idle task, a switch every 7 to 37 counter ticks.
McuJobList& McuBenchList() {
    static std::unique_ptr<McuJobList> list = [] {
        const char* names[] = {"IDLE", "L1", "RRC", "MAC", "NAS", "RLC", "SIM", "PDCP", "GMM"};
        uint32_t counter = 10;
        uint32_t seed = 7;
        uint32_t n = 0;
        return McuBenchWriteAndRead("lumbrix-mcu-view-bench", [&](B& chunk) {
            for (uint32_t k = 0; k < 4096 && n < kMcuBenchJobs; ++k, ++n) {
                seed = seed * 1103515245u + 12345u;
                chunk.Record(B::Task(names[(seed >> 16) % 9]), counter & 0xFFFF, 1);
                counter += 7 + (seed >> 8) % 31;
            }
            return n < kMcuBenchJobs;
        });
    }();
    return *list;
}

void McuPaint(benchmark::State& state, OUTLOOKTYPE outlook) {
    McuJobList& list = McuBenchList();
    RAZEUIDoc doc;
    doc.InitRAZEColor(list);
    CMcuView view(list, doc);
    view.resize(1110, 600);
    view.show();
    QApplication::processEvents();
    view.SetOutlook(outlook);
    view.SetZoom(1.0f / static_cast<float>(1 << state.range(0)));
    // A page in the middle of the log.
    view.geo.timeOffset = list.endTime / 2;
    view.Cal_HScrollPos();
    QImage image(view.size(), QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        view.Render(painter, view.rect());
    }
    state.counters["jobs_on_page"] = view.geo.lastJob - view.geo.firstJob;
    state.counters["jobs"] = static_cast<double>(list.size());
}

void BM_McuViewPaintPure(benchmark::State& state) {
    McuPaint(state, OUTLOOK_PURE);
}
BENCHMARK(BM_McuViewPaintPure)->Arg(0)->Arg(10)->Arg(17)->Unit(benchmark::kMillisecond);

void BM_McuViewPaintRelative(benchmark::State& state) {
    McuPaint(state, OUTLOOK_RELATIVE);
}
BENCHMARK(BM_McuViewPaintRelative)->Arg(0)->Arg(10)->Arg(17)->Unit(benchmark::kMillisecond);
} // namespace
