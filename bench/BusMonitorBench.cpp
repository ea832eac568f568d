// The bus-monitor trace window's searches over a real bus-monitor store:
// 10 million records (memory writes stamped with a frame counter, every
// eighth a time stamp, the simulated target's pattern) stored through
// ASMTraceDB into its block-cached file and read back decoded by the bus
// monitor decoder. Find all runs on its worker through the window's record
// source (records/s; goal 2 million/s); SyncByTime reports its gallop probes.
// Beside it, find all over a computed store of 50 million records (no file).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ACriticalSection.h"
#include "ASMTraceDB.h"
#include "BlockCacheFile.h"
#include "BmRecordSource.h"
#include "BmViewSync.h"
#include "BusMonitorDecoder.h"
#include "DecodedRecords.h"
#include "FindAllFlags.h"
#include "FindAllThread.h"
#include "RecordIndexFormat.h"
#include "TempDir.h"

namespace {

constexpr int kBmRecords = 10'000'000;
// 100-nanosecond units between two records (1 ms).
constexpr uint64_t kBmStep = 10'000;
constexpr uint64_t kBmStart = 133'000'000'000'000'000ull;

// The simulated target's bus-monitor record n as its 11 bytes.
void BmFrameBytes(int n, uint8_t* b) {
    const auto le32 = [](uint8_t* p, uint32_t v) {
        for (int k = 0; k < 4; ++k)
            p[k] = static_cast<uint8_t>(v >> (8 * k));
    };
    if (n % 8 == 0) {
        b[0] = 0xC6;
        b[1] = b[2] = 0;
        le32(b + 3, static_cast<uint32_t>(1000 + n / 8));
        le32(b + 7, 0);
        return;
    }
    b[0] = 0xC2;
    b[1] = static_cast<uint8_t>(n);
    b[2] = static_cast<uint8_t>(n >> 8);
    le32(b + 3, 0x20000000u + static_cast<uint32_t>(n % 64) * 4);
    le32(b + 7, static_cast<uint32_t>(n));
}

// The store, built once for every case.
struct BmRealStore {
    BmRealStore() {
        file = std::fopen(dir.File("bench_bm.tmp").c_str(), "wb+");
        if (!file || !WriteBusMonitorFileHeader(file) || std::fflush(file) != 0 || frames.Attach(file) != 0)
            return;
        db.SetFile(&frames);
        db.SetCriticalSection(&lock);
        db.SetRedecoder(&decoder);
        db.Clear();
        ASMTrace r;
        for (int n = 0; n < kBmRecords; ++n) {
            BmFrameBytes(n, r.raw);
            BusMonitorDecoder::DecodeBusMonitorRecord(r.raw, r);
            r.time = kBmStart + kBmStep * static_cast<uint64_t>(n);
            if (!db.AddRecord(r))
                return;
        }
        frames.Flush();
        ok = db.GetCount() == kBmRecords;
    }
    ~BmRealStore() {
        frames.Detach();
        if (file)
            std::fclose(file);
    }
    TempDir dir;
    FILE* file = nullptr;
    BlockCacheFile frames;
    ACriticalSection lock;
    BusMonitorDecoder decoder;
    ASMTraceDB db;
    bool ok = false;
};

BmRealStore& RealStore() {
    static BmRealStore store;
    return store;
}

bool RealGet(int index, ASMTrace* out) {
    return RealStore().db.GetRecord(index, *out);
}
// Runs as the program reads them (its run callback).
void RealGetRuns(const int* indexes, int count, ASMTrace* out, uint8_t* ok) {
    RealStore().db.GetRecords(indexes, static_cast<size_t>(count), out, ok);
}
// The computed store: record n is the simulated target's record n, decoded.
constexpr int kComputedRecords = 50'000'000;
bool ComputedGet(int index, ASMTrace* out) {
    if (index < 0 || index >= kComputedRecords)
        return false;
    BmFrameBytes(index, out->raw);
    BusMonitorDecoder::DecodeBusMonitorRecord(out->raw, *out);
    out->time = kBmStart + kBmStep * static_cast<uint64_t>(index);
    return true;
}
ASMTrace* NewRecord() {
    return new ASMTrace;
}
void FreeRecord(ASMTrace* r) {
    delete r;
}

// One find all of criteria over rows 0..rows-1 of the view of all records.
// With runs false the real store's records are fetched one by one (the
// program before it read runs), beside the run reader in the same process.
void RunFindAll(benchmark::State& state, BmGetRecordFn get, int rows, const FindCriteria& criteria,
                const std::vector<std::string>& conditions = {}, bool runs = true) {
    BM_DLL_Shared_Data_T shared;
    shared.RegisterCallBack(get, &NewRecord, &FreeRecord, nullptr, nullptr);
    if (get == &RealGet && runs)
        shared.SetRunCallBack(&RealGetRuns);
    shared.m_ViewMap.Insert(-1, nullptr, 5);
    shared.SetDefaultViewItemCountEx(rows);
    BmRecordSource source(shared);
    std::vector<std::string> codes;
    for (size_t i = 0; i < conditions.size(); ++i)
        codes.push_back(std::to_string(i));
    source.SetConditions(codes, conditions);
    int64_t hits = 0;
    for (auto _ : state) {
        const int32_t module = source.AddResultList(TraceViewKind::BusMonitor);
        FindAllThread::Job job;
        job.source = &source;
        job.kind = TraceViewKind::BusMonitor;
        job.key = -1;
        job.criteria = criteria;
        job.from = 0;
        job.to = rows - 1;
        job.resultKey = module;
        job.grouping = source.NewFindAllGrouping(criteria);
        g_traceBmFindAllIdle.store(false);
        FindAllThread worker(std::move(job), ReceiverRef(), 0);
        if (!worker.Start()) {
            state.SkipWithError("worker");
            return;
        }
        worker.Join();
        hits = source.HitCount(module);
        source.ReleaseList(module);
    }
    state.SetItemsProcessed(state.iterations() * rows);
    state.counters["records/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * rows,
                                                     benchmark::Counter::kIsRate);
    state.counters["rows found"] = static_cast<double>(hits);
}

FindCriteria BmText(const char* text) {
    FindCriteria c;
    c.text = text;
    return c;
}

void BM_BusMonitorFindAllRealStore(benchmark::State& state) {
    if (!RealStore().ok) {
        state.SkipWithError("the bus-monitor store could not be built");
        return;
    }
    // One write in 64 (the address 0x200000FC), each run headed by its stamp.
    RunFindAll(state, &RealGet, kBmRecords, BmText("0x200000FC"), {}, state.range(0) != 0);
}
// Arg 1: runs read at once; 0: one record a fetch.
BENCHMARK(BM_BusMonitorFindAllRealStore)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_BusMonitorFindAllFilterRealStore(benchmark::State& state) {
    if (!RealStore().ok) {
        state.SkipWithError("the bus-monitor store could not be built");
        return;
    }
    FindCriteria c;
    c.mode = FindMode::Filter;
    c.text = "group";
    c.criterion = "(0&!1)";
    // Writes to 0x200000FC whose time text is no "FRC: 1..." (the conditions).
    RunFindAll(state, &RealGet, kBmRecords, c, {"0x200000FC", "FRC: 1"});
}
BENCHMARK(BM_BusMonitorFindAllFilterRealStore)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_BusMonitorFindAllComputed(benchmark::State& state) {
    RunFindAll(state, &ComputedGet, kComputedRecords, BmText("0x200000FC"));
}
BENCHMARK(BM_BusMonitorFindAllComputed)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// A token from another window: its local time lands near the end of the log,
// its stamp lies far before (backward gallop) or after (forward).
void BM_BusMonitorSyncByTime(benchmark::State& state) {
    if (!RealStore().ok) {
        state.SkipWithError("the bus-monitor store could not be built");
        return;
    }
    BM_DLL_Shared_Data_T shared;
    shared.RegisterCallBack(&RealGet, &NewRecord, &FreeRecord, nullptr, nullptr);
    shared.m_ViewMap.Insert(-1, nullptr, 5);
    BmViewSync sync(shared, -1, [] { return kBmRecords; });
    const bool backward = state.range(0) == 0;
    const int at = backward ? 9'000'000 : 1'000'000;
    const int target = backward ? 8'000'000 : 2'000'000; // the stamp record's position
    const uint64_t time = kBmStart + kBmStep * static_cast<uint64_t>(at);
    const uint32_t stamp = static_cast<uint32_t>(1000 + target / 8);
    int row = -1;
    for (auto _ : state) {
        row = sync.SyncByTime(time, stamp);
        benchmark::DoNotOptimize(row);
    }
    state.counters["probes"] = sync.LastProbes();
    state.counters["row"] = row;
    if (row != target)
        state.SkipWithError("the stamp record was not selected");
}
BENCHMARK(BM_BusMonitorSyncByTime)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
