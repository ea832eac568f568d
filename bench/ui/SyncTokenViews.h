#pragma once
// One sync token to every open view: 25 PS log windows over a record
// source, offscreen, in a PS view table as the document's; a token sent
// through the application's switch is distributed by the main frame's
// routine, every view moves to the token's local time and paints. Each
// iteration is one token, from the send until every view has settled.
// The source's record n is stamped one millisecond after the synthetic
// source's start per record (its own records, or a log made of them).
// keys: the list each window shows (empty: every window the whole log's).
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

constexpr int kSyncBenchViews = 25;

struct SyncBenchQuietHost : TraceListHost {
    void ShowMessage(const std::string&) override {}
    void AskYesNo(const std::string&, std::function<void(bool)> answer) override { answer(false); }
};

// A PS window as the view table holds it.
struct SyncBenchTableView : PsModuleView, SyncTokenReceiver {
    explicit SyncBenchTableView(CPSChildFrame& frame) : frame_(frame) {}
    void SetModuleName(int32_t, const std::string&) override {}
    void OnSyncToken(const SyncToken_Struct& token) override { frame_.ListView()->OnSyncToken(token); }
    CPSChildFrame& frame_;
};

struct SyncBenchFrame : SyncRecordOwner {
    SyncViewTables tables;
    int OnSyncRecord(size_t length, const uint8_t* record) override {
        return SyncDistribution::OnSyncRecord(&tables, true, {}, length, record);
    }
};

inline void SendSyncTokensToViews(benchmark::State& state, PsRecordSource& source, int64_t records,
                                  const std::vector<int32_t>& keys = {}) {
    RegData settings;
    PsViewContext context(source, settings);
    SyncBenchQuietHost host;
    std::vector<std::unique_ptr<CPSChildFrame>> frames;
    std::vector<std::unique_ptr<SyncBenchTableView>> views;
    PSModuleTable table;
    for (int i = 0; i < kSyncBenchViews; ++i) {
        const int32_t key = keys.empty() ? PSModuleTable::kIntegratedKey : keys[static_cast<size_t>(i) % keys.size()];
        frames.push_back(std::make_unique<CPSChildFrame>(context, key, &host));
        frames.back()->resize(900, 500);
        frames.back()->show();
        views.push_back(std::make_unique<SyncBenchTableView>(*frames.back()));
        table.AddModule(i, views.back().get(), 5, "view");
    }
    QCoreApplication::processEvents();
    SyncBenchFrame frame;
    frame.tables.ps = &table;
    CSyncSwitch sync;
    sync.SetOwner(&frame);
    std::mt19937_64 random(5);
    for (auto _ : state) {
        const int64_t row = static_cast<int64_t>(random() % static_cast<uint64_t>(records));
        SyncToken_Struct token;
        token.Insert(SyncToken_Struct::kLocalTime, PsSyntheticSource::kStartTime + static_cast<FileTime>(row) * 10000);
        sync.Send(token);
        QCoreApplication::processEvents(); // every view's paint
    }
    state.counters["views"] = kSyncBenchViews;
}
