// One paint of the software-trace timeline (1400 x 1400 into an image, 60
// task rows) over a trace of 1 million jobs read by the job list's own reader
// from a version-640 file: 2 pixels a unit (a few hundred jobs on the page),
// 2^-6 and 2^-10 pixels a unit (the whole trace on the page). Counters:
// jobs (the list) and rows.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <cstdio>
#include <memory>
#include <string>

#include "CSWTRView.h"
#include "RARUJobList.h"
#include "RaruFileBuilder.h"
#include "SWTRUIDoc.h"
#include "TempDir.h"

namespace {
constexpr int kSwtrBenchJobs = 1'000'000;
constexpr int kSwtrBenchTasks = 60;

RARUJobList& SwtrBenchList() {
    static std::unique_ptr<RARUJobList> list = [] {
        TempDir dir("lumbrix-swtr-view-bench");
        RaruFileBuilder b;
        b.SamplingPeriod(1).StartTimes(1000, 0).TimeScale(4615000);
        uint32_t seed = 5, time = 1000, previous = 0;
        for (int n = 0; n < kSwtrBenchJobs; ++n) {
            seed = seed * 1103515245u + 12345u;
            uint32_t task = (seed >> 16) % kSwtrBenchTasks;
            if (task == previous)
                task = (task + 1) % kSwtrBenchTasks;
            previous = task;
            char name[8];
            std::snprintf(name, sizeof name, "T%02u", task);
            // Each job one unit: a task never follows itself.
            b.Record(time, name, 0x1000);
            time += 1000;
        }
        WriteWholeFile(dir.File("t.bin"), b.Version640());
        WriteWholeFile(dir.File("f.sym"), "0x1000 T main_loop\n");
        auto l = std::make_unique<RARUJobList>();
        l->ReadFile(dir.File("f.sym"), dir.File("t.bin"));
        return l;
    }();
    return *list;
}

void BM_SwtrViewPaint(benchmark::State& state) {
    RARUJobList& list = SwtrBenchList();
    SWTRUIDoc doc;
    doc.InitRARUColor(list);
    CSWTRView view(list, &doc);
    QImage image(1400, 1400, QImage::Format_RGB32);
    view.geo.pixelsPerUnit = state.range(0) >= 0 ? static_cast<float>(1 << state.range(0))
                                                 : 1.0f / static_cast<float>(1 << -state.range(0));
    view.geo.UpdateScrollRange(list, image.width(), image.height());
    // A page in the middle of the trace.
    view.geo.HScrollTo(list, list.totalUnits / 2);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        view.OnDraw(painter);
    }
    state.counters["jobs"] = static_cast<double>(list.size());
    state.counters["rows"] = view.geo.RowCount();
}
BENCHMARK(BM_SwtrViewPaint)->Arg(1)->Arg(-6)->Arg(-10)->Unit(benchmark::kMillisecond);
} // namespace
