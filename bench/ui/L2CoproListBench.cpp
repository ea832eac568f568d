// The layer-2 coprocessor record list over a real ".l2g" file of 1,000,000
// records, offscreen: a page scrolled to and painted, its rows read through
// the row cache from the file and described by the plug-in stand-in (goal:
// under 10 ms a page).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>

#include "CL2CoproChildFrame.h"
#include "CL2CoproSummaryView.h"
#include "L2CoproViewHost.h"
#include "../L2gBenchFile.h"
#include "L2gFileReader.h"
#include "ViewIndexMaps.h"

namespace {

constexpr int64_t kListRecords = 1'000'000;

class L2CoproBenchHost : public L2CoproViewHost {
public:
    void ShowMessage(const std::string&) override {}
    bool AskYesNo(const std::string&) override { return false; }
    void SendSync(const SyncToken_Struct&) override {}
    void ShowView(int32_t, const std::string&) override {}
    void RefreshView(int32_t) override {}
};

void BM_L2CoproListScrollAndPaintPage(benchmark::State& state) {
    auto reader = NewL2gBenchReader(L2gBenchFile("list.l2g", kListRecords));
    if (reader->GetRecordCount() != kListRecords) {
        state.SkipWithError("the file did not open");
        return;
    }
    ViewIndexMap lists;
    CL2CoproChildFrame frame(reader.get(), lists, std::make_shared<L2CoproBenchHost>());
    lists.SetView(-1, &frame);
    frame.SetViewIdAndTitle(-1, CL2CoproChildFrame::kFileViewTitle);
    frame.RefreshFileView();
    frame.resize(1000, 900);
    frame.show();
    QCoreApplication::processEvents();
    CL2CoproSummaryView* list = frame.List();
    QScrollBar* bar = list->verticalScrollBar();
    const int page = bar->pageStep();
    int top = static_cast<int>(kListRecords / 2);
    for (auto _ : state) {
        top = (top + 7 * page) % static_cast<int>(kListRecords - page);
        bar->setValue(top);
        list->viewport()->repaint();
    }
    state.counters["rows/page"] = static_cast<double>(page);
    state.SetItemsProcessed(state.iterations() * page);
}
BENCHMARK(BM_L2CoproListScrollAndPaintPage)->Unit(benchmark::kMillisecond);

} // namespace
