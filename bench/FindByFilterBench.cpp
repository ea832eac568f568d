// Find-by-filter criteria: ten million evaluations of ((0&1)|!2) with a
// trivial match callback on one thread (evaluations per second), counting
// the heap allocations made during the run (none are expected).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchAllocations.h"
#include "FindByFilterCriteria.h"

namespace {

// Times EvaluateFindByFilterCriterion on one fixed expression. The callback answers with the bit
// of the record number that the condition selects: record 6, binary 110, is true for conditions 1
// and 2 and false for 0. Outcomes therefore vary from record to record without any stored data.
// Callback calls and heap allocations are added up over all iterations and reported per
// evaluation.
bool Alternate(void* context, int32_t record, int32_t condition) {
    ++*static_cast<int64_t*>(context);
    return ((record >> condition) & 1) != 0;
}

void BM_EvaluateCriterion10M(benchmark::State& state) {
    constexpr int32_t kEvaluations = 10'000'000;
    const std::vector<std::string> codes = {"0", "1", "2"};
    const std::string criterion = "((0&1)|!2)";
    // Passed as the void* context that Alternate casts to int64_t*, so its type must stay int64_t.
    int64_t calls = 0;
    int64_t hits = 0;
    uint64_t allocations = 0;
    for (auto _ : state) {
        const uint64_t before = BenchAllocationCount();
        for (int32_t record = 0; record < kEvaluations; ++record) {
            bool error = false;
            hits += EvaluateFindByFilterCriterion(criterion, codes, &calls, record, &error, &Alternate);
            if (error)
                state.SkipWithError("syntax error");
        }
        allocations += BenchAllocationCount() - before;
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * kEvaluations);
    state.counters["allocs_per_eval"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations() * kEvaluations);
    state.counters["calls_per_eval"] =
        static_cast<double>(calls) / static_cast<double>(state.iterations() * kEvaluations);
}
BENCHMARK(BM_EvaluateCriterion10M)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
