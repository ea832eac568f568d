// One sync token to every open view: 25 PS log windows over a synthetic
// store of ten million records, offscreen, in the document's PS view table;
// a token sent through the application's switch is distributed by the main
// frame's routine, every view moves to the token's local time and paints.
// The time is from the send until every view has settled (target: under
// 50 ms).
#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>
#include <random>
#include <vector>

#include "CPSChildFrame.h"
#include "CSummaryView.h"
#include "CSyncSwitch.h"
#include "PsModuleTable.h"
#include "PsSyntheticSource.h"
#include "PsViewContext.h"
#include "RegData.h"
#include "SyncDistribution.h"
#include "TraceListHost.h"

namespace {

constexpr int64_t kRecords = 10'000'000;
constexpr int kViews = 25;

struct QuietHost : TraceListHost {
    void ShowMessage(const std::string&) override {}
    void AskYesNo(const std::string&, std::function<void(bool)> answer) override { answer(false); }
};

// A PS window as the view table holds it.
struct TableView : PsModuleView, SyncTokenReceiver {
    explicit TableView(CPSChildFrame& frame) : frame_(frame) {}
    void SetModuleName(int32_t, const std::string&) override {}
    void OnSyncToken(const SyncToken_Struct& token) override { frame_.ListView()->OnSyncToken(token); }
    CPSChildFrame& frame_;
};

struct Frame : SyncRecordOwner {
    SyncViewTables tables;
    int OnSyncRecord(size_t length, const uint8_t* record) override {
        return SyncDistribution::OnSyncRecord(&tables, true, {}, length, record);
    }
};

void BM_SyncTokenToAllViews(benchmark::State& state) {
    PsSyntheticSource source(kRecords);
    RegData settings;
    PsViewContext context(source, settings);
    QuietHost host;
    std::vector<std::unique_ptr<CPSChildFrame>> frames;
    std::vector<std::unique_ptr<TableView>> views;
    PSModuleTable table;
    for (int i = 0; i < kViews; ++i) {
        frames.push_back(std::make_unique<CPSChildFrame>(context, -1, &host));
        frames.back()->resize(900, 500);
        frames.back()->show();
        views.push_back(std::make_unique<TableView>(*frames.back()));
        table.AddModule(i, views.back().get(), 5, "view");
    }
    QCoreApplication::processEvents();
    Frame frame;
    frame.tables.ps = &table;
    CSyncSwitch sync;
    sync.SetOwner(&frame);
    std::mt19937_64 random(5);
    for (auto _ : state) {
        const int64_t row = static_cast<int64_t>(random() % kRecords);
        SyncToken_Struct token;
        token.Insert(SyncToken_Struct::kLocalTime, PsSyntheticSource::kStartTime + static_cast<FileTime>(row) * 10000);
        sync.Send(token);
        QCoreApplication::processEvents(); // every view's paint
    }
    state.counters["views"] = kViews;
}
BENCHMARK(BM_SyncTokenToAllViews)->Unit(benchmark::kMillisecond);

} // namespace
