// Find all by a find-by-filter criterion in the PS log: ten million records
// of the synthetic PS source (a real capture's store sits behind the same
// record source), each evaluated with ((0&1)|!2) over three text conditions
// through the PS view's record matcher, on the find-all worker (records per
// second on one thread).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "FindAllThread.h"
#include "FindByFilterCriteria.h"
#include "PsSyntheticSource.h"
#include "PsTraceSource.h"
#include "RegData.h"

namespace {

constexpr int64_t kPsRecords = 10'000'000;

void BM_PsFindAllByCriterion10M(benchmark::State& state) {
    const std::vector<std::string> codes = {"0", "1", "2"};
    const std::vector<std::string> conditions = {"Primitive", "MOD_1", "Trace"};
    int64_t hits = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PsSyntheticSource source(kPsRecords);
        RegData settings;
        PsTraceSource rows(source, settings, -1);
        rows.SetCriterionEvaluator([&codes](const std::string& criterion,
                                            const std::function<bool(int32_t)>& match, bool& syntaxError) {
            return EvaluateFindByFilterCriterion(criterion, codes, match, syntaxError);
        });
        rows.SetOperandList([&conditions](int32_t index, std::string& text) {
            if (index < 0 || static_cast<size_t>(index) >= conditions.size())
                return false;
            text = conditions[static_cast<size_t>(index)];
            return true;
        });
        FindAllThread::Job job;
        job.source = &rows;
        job.kind = TraceViewKind::Ps;
        job.key = -1;
        job.criteria.mode = FindMode::Filter;
        job.criteria.criterion = "((0&1)|!2)";
        job.to = kPsRecords - 1;
        job.resultKey = rows.AddResultList(TraceViewKind::Ps);
        FindAllThread worker(job, nullptr, 0);
        state.ResumeTiming();
        worker.Start();
        worker.Join();
        hits = worker.Hits();
    }
    state.counters["hits"] = static_cast<double>(hits);
    state.SetItemsProcessed(state.iterations() * kPsRecords);
}
BENCHMARK(BM_PsFindAllByCriterion10M)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace
