// The engineering-mode graph's painting, offscreen into its 1050 x 650
// image (an 800-pixel plot). Goals: one paint of 10^6 samples over 10 labels
// under 10 ms, growing with the visible samples only; the decoder's lock
// held under 2 ms per paint (the copy of the samples that came since the last
// paint). Over the real log's decoder
// (its history from the engineering-mode records of the log), and beside it
// a synthetic history of 10^6 samples at three zooms: 3,200, 25,600 and all
// 100,000 x units of each label in view.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <chrono>

#include "../EmRealLog.h"
#include "CEmGraphView.h"

namespace {

double EmGraphBenchMs(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Paints the view once per iteration. The lock hold is the view's copy of
// what the history gained since its last painting (EmHistoryCopy::Sync,
// the only work done under the decoder's lock): measured over a history
// that gains kNewPerPaint samples on each plotted label between paintings,
// and for the first painting, which copies the plotted items whole over
// several holds (lock_first_ms: the longest; first_copy_ms: all of them).
constexpr int kEmGraphNewPerPaint = 100;

void EmGraphPaint(benchmark::State& state, EMInfoDecoder& decoder, const std::vector<int32_t>& items,
                  int zoomOuts) {
    CEmGraphView view;
    view.resize(1070, 670);
    view.show();
    view.resize(QSize(1050, 650) + (view.size() - view.viewport()->size()));
    view.AttachSource({&decoder}, 0x10000, 0);
    QApplication::processEvents();
    for (int32_t id : items)
        view.Model().AddSeries(id, EmGraphMarkerShape::Rect, EmGraphLineStyle::Direct);
    for (int i = 0; i < zoomOuts; ++i)
        view.ZoomOut();
    view.Refresh();
    const QSize size = view.viewport()->size();
    // The growing history the lock hold is measured over.
    EmHistoryMap live = decoder.CopyHistory();
    EmHistoryCopy copy;
    // The first copy, over several holds of the lock: the longest hold.
    double firstMs = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (bool complete = false; !complete;) {
        copy.MakeRoom();
        const auto h0 = std::chrono::steady_clock::now();
        complete = copy.Sync(live, items);
        firstMs = std::max(firstMs, EmGraphBenchMs(h0));
    }
    state.counters["lock_first_ms"] = firstMs;
    state.counters["first_copy_ms"] = EmGraphBenchMs(t0);
    int32_t x = live.LastX();
    uint64_t tick = live.Segments().empty() ? 134000000000000000ull : live.Segments().back().tickLast;
    std::vector<double> lockMs;
    size_t drawn = 0;
    for (auto _ : state) {
        t0 = std::chrono::steady_clock::now();
        QImage image = view.Render(size);
        benchmark::DoNotOptimize(image.constBits());
        state.SetIterationTime(EmGraphBenchMs(t0) / 1000.0);
        state.PauseTiming();
        for (int k = 0; k < kEmGraphNewPerPaint; ++k) {
            ++x;
            tick += EmHistoryMap::kTicksPerFrame;
            const int32_t frame = live.FrameNumberAt(live.LastX()) + 1;
            for (int32_t id : items) {
                const auto item = live.Items().find(id);
                if (item == live.Items().end())
                    continue;
                std::vector<std::string> labels;
                for (const auto& [label, samples] : item->second)
                    labels.push_back(label);
                for (const std::string& label : labels)
                    live.Append(frame, tick, -300000 + (x % 1000) * 100, id, label);
            }
        }
        copy.MakeRoom();
        const auto l0 = std::chrono::steady_clock::now();
        copy.Sync(live, items);
        lockMs.push_back(EmGraphBenchMs(l0));
        const EmGraphScene scene = view.Model().BuildScene(copy.Map(), 60);
        drawn = 0;
        for (const EmGraphSceneSeries& s : scene.series)
            for (const EmGraphCurve& c : s.curves)
                drawn += c.points.size();
        state.ResumeTiming();
    }
    std::sort(lockMs.begin(), lockMs.end());
    state.counters["lock_max_ms"] = lockMs.empty() ? 0 : lockMs.back();
    state.counters["lock_p50_ms"] = lockMs.empty() ? 0 : lockMs[lockMs.size() / 2];
    state.counters["samples_drawn"] = static_cast<double>(drawn);
    size_t held = 0;
    decoder.WithHistory([&](const EmHistoryMap& h) { held = h.SampleCount(); });
    state.counters["samples_held"] = static_cast<double>(held);
}

void BM_EmGraphPaintRealLog(benchmark::State& state) {
    EMInfoDecoder* decoder = RealLogFedDecoder(state);
    if (!decoder)
        return;
    std::vector<int32_t> items;
    decoder->WithHistory([&](const EmHistoryMap& h) {
        for (const auto& [id, labels] : h.Items())
            if (EmGraphFindItem(id))
                items.push_back(id);
    });
    EmGraphPaint(state, *decoder, items, 0);
}
BENCHMARK(BM_EmGraphPaintRealLog)->UseManualTime()->Unit(benchmark::kMillisecond);

// 10 labels of 100,000 samples each, one per frame, under one item.
EMInfoDecoder& EmGraphBenchSynthetic() {
    static EMInfoDecoder decoder;
    static bool filled = false;
    if (!filled) {
        EmHistoryMap h;
        for (int32_t x = 0; x < 100000; ++x) {
            const uint64_t t =
                134000000000000000ull + static_cast<uint64_t>(x) * EmHistoryMap::kTicksPerFrame;
            for (int label = 0; label < 10; ++label)
                h.Append(1000 + x, t, -400000 + ((x * 37 + label * 9000) % 280000), 5,
                         std::to_string(10700 + label).append("/").append(std::to_string(label)));
        }
        decoder.ReplaceHistory(std::move(h));
        filled = true;
    }
    return decoder;
}

void BM_EmGraphPaintMillionSamples(benchmark::State& state) {
    EmGraphPaint(state, EmGraphBenchSynthetic(), {5}, static_cast<int>(state.range(0)));
}
// Zoom outs 0, 3 and 7: 0.25, 1/32 and 1/512 pixel per frame.
BENCHMARK(BM_EmGraphPaintMillionSamples)
    ->Arg(0)
    ->Arg(3)
    ->Arg(7)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
