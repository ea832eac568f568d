// Find next and find all of the trace list views over ten million
// synthetic records, by text and by filter criterion (records per second on
// one thread), the abort latency of a running find all, and the cache hint
// of one page.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "FindAllFlags.h"
#include "FindAllThread.h"
#include "FindNextSearch.h"
#include "ItemCache.h"
#include "SyntheticTraceSource.h"

namespace {

constexpr int64_t kRecords = 10'000'000;

FindCriteria Text(const char* text) {
    FindCriteria c;
    c.text = text;
    return c;
}

FindCriteria Criterion(const char* text) {
    FindCriteria c;
    c.mode = FindMode::Filter;
    c.criterion = text;
    return c;
}

// Every row examined once: a search for what no record holds.
void RunFindNext(benchmark::State& state, const FindCriteria& criteria) {
    SyntheticTraceSource source(kRecords);
    for (auto _ : state) {
        FindNextSearch search(source, 2, criteria, -1);
        while (search.Run(1 << 16) == FindNextSearch::State::Running) {
        }
        if (search.Examined() != kRecords)
            state.SkipWithError("not every row was examined");
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_FindNextText10M(benchmark::State& state) {
    RunFindNext(state, Text("nowhere"));
}
BENCHMARK(BM_FindNextText10M)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FindNextCriterion10M(benchmark::State& state) {
    RunFindNext(state, Criterion("value == 1"));
}
BENCHMARK(BM_FindNextCriterion10M)->Unit(benchmark::kMillisecond)->Iterations(3);

// Find all on its worker; about one record in 64 is a hit ("type 1 value 0").
void RunFindAll(benchmark::State& state, const FindCriteria& criteria) {
    for (auto _ : state) {
        state.PauseTiming();
        SyntheticTraceSource source(kRecords);
        FindAllThread::Job job;
        job.source = &source;
        job.criteria = criteria;
        job.to = kRecords - 1;
        job.resultKey = source.AddResultList(TraceViewKind::L1);
        FindAllThread worker(job, nullptr, 0);
        state.ResumeTiming();
        worker.Start();
        worker.Join();
        benchmark::DoNotOptimize(worker.Hits());
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_FindAllText10M(benchmark::State& state) {
    RunFindAll(state, Text("type 1 value 0"));
}
BENCHMARK(BM_FindAllText10M)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_FindAllCriterion10M(benchmark::State& state) {
    RunFindAll(state, Criterion("type == 1"));
}
BENCHMARK(BM_FindAllCriterion10M)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// From the abort request (Escape) to the worker's end.
void BM_FindAllAbortLatency(benchmark::State& state) {
    SyntheticTraceSource source(2'000'000'000);
    for (auto _ : state) {
        FindAllThread::Job job;
        job.source = &source;
        job.criteria = Text("nowhere");
        job.to = 1'999'999'999;
        job.resultKey = 23;
        FindAllThread worker(job, nullptr, 0);
        worker.Start();
        while (worker.Examined() == 0)
            std::this_thread::yield();
        const auto start = std::chrono::steady_clock::now();
        g_traceFindAllAbort = true;
        worker.Join();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    g_traceFindAllAbort = false;
}
BENCHMARK(BM_FindAllAbortLatency)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);

// One cache hint of a 40-row page after a jump (every record decoded).
void BM_CacheHintPage(benchmark::State& state) {
    SyntheticTraceSource source(300'000'000);
    ItemCache cache;
    int64_t from = 0;
    for (auto _ : state) {
        cache.Clear();
        benchmark::DoNotOptimize(cache.Hint(from, from + 39, source, 2));
        from = (from + 7'654'321) % 299'999'000;
    }
    state.SetItemsProcessed(state.iterations() * 40);
}
BENCHMARK(BM_CacheHintPage)->Unit(benchmark::kMicrosecond);

} // namespace
