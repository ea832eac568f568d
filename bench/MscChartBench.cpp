// The message sequence chart: going to a record's row among five million
// rows (view synchronisation), writing ten million rows of the chart index
// into a log, and the find's rows per second through a real PS record store.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>

#include "ACriticalSection.h"
#include "BlockCacheFile.h"
#include "DecodedRecords.h"
#include "MscDocRowSource.h"
#include "MscFind.h"
#include "MscLayout.h"
#include "MscViewIndex.h"
#include "PS_Trc_PrimDB.h"
#include "TempDir.h"

namespace {

// Rows of a chart index; every record a primitive between modules 1..8.
class IndexRows : public MscRowSource {
public:
    explicit IndexRows(const MscViewIndex& index) : index_(index) {}
    int32_t RowCount() const override { return index_.GetCount(); }
    std::vector<int32_t> Modules() const override { return {index_.Modules().begin(), index_.Modules().end()}; }
    int32_t RowRecord(int32_t row) const override { return index_.GetRecord(row); }
    int32_t FindRow(int32_t record) const override { return lookup_.Find(index_, record); }
    bool ReadRow(int32_t row, MscRow& out) override {
        out.record = index_.GetRecord(row);
        out.source = 1 + out.record % 8;
        out.destination = 1 + (out.record / 8) % 8;
        out.message = out.record % 100;
        out.frame = static_cast<uint32_t>(out.record);
        out.time = static_cast<uint32_t>(out.record * 3);
        return out.record >= 0;
    }
    std::string ModuleName(int32_t id) const override { return "MOD_" + std::to_string(id); }
    std::string MessageName(int32_t id) const override { return "MSG_PRIMITIVE_" + std::to_string(id); }
    bool MatchRecord(int32_t, const MscSearch&) override { return false; }

private:
    const MscViewIndex& index_;
    mutable MscRowLookup lookup_;
};

void FillIndex(MscViewIndex& index, int32_t rows) {
    for (int32_t r = 0; r < rows; ++r)
        index.AddEntry(r * 2, 1 + (r * 2) % 8, 1 + (r * 2 / 8) % 8);
}

} // namespace

static void BM_MscGoToRecord5M(benchmark::State& state) {
    MscViewIndex index;
    FillIndex(index, 5'000'000);
    IndexRows rows(index);
    MscLayout layout(rows);
    layout.BuildModules();
    layout.Resize(1920, 1080, 17, 17);
    std::mt19937 random(3);
    std::uniform_int_distribution<int32_t> record(0, 5'000'000 - 1);
    int64_t found = 0;
    for (auto _ : state)
        found += layout.GoToRecord(record(random) * 2) ? 1 : 0;
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MscGoToRecord5M)->Unit(benchmark::kMicrosecond);

static void BM_MscIndexWriteToFile10M(benchmark::State& state) {
    MscViewIndex index;
    FillIndex(index, 10'000'000);
    TempDir dir("lumbrix-bench");
    for (auto _ : state) {
        state.PauseTiming();
        FILE* f = std::fopen(dir.File("msc.bin").c_str(), "wb+");
        index.RewindRowsWritten(0, 0);
        state.ResumeTiming();
        if (!f || !index.WriteToFile(f))
            state.SkipWithError("the block was not written");
        state.PauseTiming();
        if (f)
            std::fclose(f);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 10'000'000);
    state.SetBytesProcessed(state.iterations() * index.GetWriteSize() + state.iterations() * 40'000'000);
}
BENCHMARK(BM_MscIndexWriteToFile10M)->Unit(benchmark::kMillisecond)->Iterations(5);

// The find over primitives in a PS record store on disk: every row's text
// built and searched for what none holds.
static void BM_MscFindRowsThroughThePsStore(benchmark::State& state) {
    constexpr int32_t kRows = 200'000;
    TempDir dir("lumbrix-bench");
    FILE* f = std::fopen(dir.File("store.lmg").c_str(), "wb+");
    BlockCacheFile frames;
    frames.Attach(f);
    ACriticalSection lock;
    PS_Trc_PrimDB store;
    store.SetFile(f);
    store.SetFrameReader(&frames);
    store.SetCriticalSection(&lock);
    MscViewIndex index;
    PS_Trc_Prim record;
    record.kind = kPsPrimitive;
    for (int32_t i = 0; i < kRows; ++i) {
        record.frameNumber = static_cast<uint32_t>(i);
        record.srcModId = static_cast<uint32_t>(1 + i % 8);
        record.destModId = static_cast<uint32_t>(1 + (i / 8) % 8);
        record.msgId = static_cast<uint32_t>(i % 100);
        if (!store.StoreRecord(record, false)) {
            state.SkipWithError("a record was not stored");
            return;
        }
        index.AddEntry(i, static_cast<int32_t>(record.srcModId), static_cast<int32_t>(record.destModId));
    }
    class StoreRows : public IndexRows {
    public:
        StoreRows(const MscViewIndex& i, PS_Trc_PrimDB& s) : IndexRows(i), store_(s) {}
        bool MatchRecord(int32_t r, const MscSearch& search) override {
            return store_.MatchRecordText(search.text, r, search.caseSensitive, search.columns, "") >= 0;
        }

    private:
        PS_Trc_PrimDB& store_;
    } rows(index, store);
    MscSearch search;
    search.text = "nowhere in any record";
    for (bool& c : search.columns)
        c = true;
    int64_t tested = 0;
    for (auto _ : state) {
        MscFindWorker worker(rows, nullptr);
        worker.Reset(MscFindWalk(kRows, -1, true), search);
        if (worker.Walk().kind != MscFindReport::Kind::NotFound)
            state.SkipWithError("the walk did not end unfound");
        tested += kRows;
    }
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(tested), benchmark::Counter::kIsRate);
    frames.Detach();
    std::fclose(f);
}
BENCHMARK(BM_MscFindRowsThroughThePsStore)->Unit(benchmark::kMillisecond)->Iterations(3);
