// The information view over 1,000,000 generated "[Lost]" lines, offscreen:
// opening it (the document's count update and the scroll to the end with
// its paint) and painting a new page further down. The rows are read only
// when shown, so neither depends on the number of lines.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QScrollBar>

#include <cstdio>

#include "CErrorMsgView.h"
#include "DecodedRecords.h"
#include "InfoRecordSource.h"

namespace {

constexpr int64_t kLines = 1'000'000;

struct GeneratedInfoStore : InfoRecordSource {
    int64_t reads = 0;
    int64_t Count() const override { return kLines; }
    bool ReadInfo(int64_t row, InfoText& out) override {
        ++reads;
        char text[64];
        std::snprintf(text, sizeof text, "[Lost] %lld PS records lost", static_cast<long long>(row % 977));
        out.time = 133000000000000000LL + row * 10000;
        out.text = text;
        return true;
    }
    int64_t MatchText(std::string_view, int64_t, bool) override { return -1; }
};

InfoViewContext ContextOf(GeneratedInfoStore& store) {
    InfoViewContext context;
    context.source = &store;
    return context;
}

void BM_InfoOpenAndScrollToEnd(benchmark::State& state) {
    GeneratedInfoStore store;
    for (auto _ : state) {
        CErrorMsgView view(ContextOf(store));
        view.resize(1200, 800);
        view.show();
        view.SetRowCount(kLines);
        view.ScrollToEnd();
        QCoreApplication::processEvents(); // the paint of the last page
    }
    state.counters["reads/open"] =
        static_cast<double>(store.reads) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_InfoOpenAndScrollToEnd)->Unit(benchmark::kMillisecond);

void BM_InfoPaintPage(benchmark::State& state) {
    GeneratedInfoStore store;
    CErrorMsgView view(ContextOf(store));
    view.resize(1200, 800);
    view.show();
    view.SetRowCount(kLines);
    QCoreApplication::processEvents();
    QScrollBar* bar = view.verticalScrollBar();
    const int page = std::max(1, bar->pageStep());
    int top = static_cast<int>(kLines / 2);
    for (auto _ : state) {
        top = (top + page) % static_cast<int>(kLines - page);
        bar->setValue(top);
        QCoreApplication::processEvents(); // the paint of the new page
    }
    state.counters["rows/page"] = page;
    state.SetItemsProcessed(state.iterations() * page);
}
BENCHMARK(BM_InfoPaintPage)->Unit(benchmark::kMillisecond);

} // namespace
