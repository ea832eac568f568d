// The message sequence chart's paint of a full-HD window: boxes, lifelines
// and every visible arrow with its label, read row by row.
#include <benchmark/benchmark.h>

#include <string>

#include "CMscView.h"

namespace {

// Computes a million chart rows from the row number alone, so the timed loop measures the view's
// work with no file reading or decoding behind it. The view keeps a reference to the source, is
// sized and moved to the middle record once, then renders that same window in each iteration.
class PaintRows : public MscRowSource {
public:
    int32_t RowCount() const override { return 1'000'000; }
    std::vector<int32_t> Modules() const override { return {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}; }
    int32_t RowRecord(int32_t row) const override { return row; }
    // Exact inverse of RowRecord, since row and record numbers coincide; the range is not checked.
    int32_t FindRow(int32_t record) const override { return record; }
    bool ReadRow(int32_t row, MscRow& out) override {
        out.record = row;
        out.source = 1 + row % 12;
        // Never equals the source: the two differ by 6 * row + 3, which is odd and so no multiple
        // of 12. Row 0 goes from 1 to 4, row 1 from 2 to 11.
        out.destination = 1 + (row * 7 + 3) % 12;
        out.message = row % 50;
        out.frame = static_cast<uint32_t>(row * 13);
        out.time = static_cast<uint32_t>(row * 41);
        return true;
    }
    std::string ModuleName(int32_t id) const override { return "MOD_MODULE_" + std::to_string(id); }
    std::string MessageName(int32_t id) const override { return "MSG_ID_PRIMITIVE_REQ_" + std::to_string(id); }
    bool MatchRecord(int32_t, const MscSearch&) override { return false; }
};

} // namespace

static void BM_MscViewPaintFullHd(benchmark::State& state) {
    PaintRows rows;
    CMscView view(rows);
    view.resize(1920, 1080);
    view.GoToRecord(500'000);
    for (auto _ : state) {
        QImage image = view.Render();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MscViewPaintFullHd)->Unit(benchmark::kMillisecond);
