// One paint of the charts the engineering-mode pages repaint every 500 ms,
// into a 600 x 300 image: a cursor-line chart of 200 samples and the
// received-level history of 8 series of 121 samples.
#include <benchmark/benchmark.h>

#include <QImage>

#include <cmath>
#include <memory>

#include "CGraph.h"
#include "QtChartCanvas.h"

namespace {

// Times repeated painting of two fixed charts. Each benchmark builds its graph once, filling it
// with computed sine samples, and hands it to the shared paint loop, so building the data and
// setting up the axes stay outside the measured time.
std::unique_ptr<CGraphSeries> Samples(int count, int lo, int hi, double phase) {
    auto s = std::make_unique<CGraphSeries>();
    for (int j = 0; j < count; ++j) {
        // The sine is scaled to 0..1, then to lo..hi, and the cast drops the fraction: with -90,
        // -10 and phase 0, sample 0 is -50 and sample 11 is -11.
        const int v = lo + static_cast<int>((hi - lo) * (0.5 + 0.5 * std::sin(phase + j / 7.0)));
        s->AddDataWithRange(j, v, 10 + j / 40);
    }
    return s;
}

void PaintLoop(benchmark::State& state, CGraph& g) {
    // One image serves all iterations, which keeps its allocation out of the timing.
    QImage image(600, 300, QImage::Format_RGB32);
    for (auto _ : state)
        PaintChart(g, image, QRect(0, 0, 600, 300));
    state.SetItemsProcessed(state.iterations());
}

void BM_ChartCursorLine200(benchmark::State& state) {
    CGraph g(21);
    g.SetGraphSubType(4);
    g.SetXTickLimits(0, 200, 20);
    g.SetYTickLimits(-100, 0, 10);
    g.SetGridLines(1);
    g.AddSeries(Samples(200, -90, -10, 0));
    g.SetDataColor(0, ChartRgb(0, 0, 255));
    int cursor = 60;
    g.SetCursorPosition(cursor);
    PaintLoop(state, g);
}
BENCHMARK(BM_ChartCursorLine200)->Unit(benchmark::kMicrosecond);

void BM_ChartLevelHistory8x121(benchmark::State& state) {
    CGraph g(21);
    g.SetTitle("History of Received Level");
    g.SetXAxisLabel("Time (sec)");
    g.SetYAxisLabel("Received Level");
    g.SetXTickLimits(0, 600, 100);
    g.SetYTickLimits(-110, -40, 10);
    g.SetGridLines(1);
    for (int n = 0; n < 8; ++n) {
        // The series number is the phase in radians, so the eight curves don't coincide.
        g.AddSeries(Samples(121, -105, -45, n));
        g.SetDataColor(n, ChartRgb(30 * n, 255 - 30 * n, 128));
    }
    PaintLoop(state, g);
}
BENCHMARK(BM_ChartLevelHistory8x121)->Unit(benchmark::kMicrosecond);

} // namespace
