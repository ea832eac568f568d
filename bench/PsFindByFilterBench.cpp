// Find all by a find-by-filter criterion in the PS log: ten million records
// of the synthetic PS source and of a real log, each evaluated with ((0&1)|!2) over three text conditions
// through the PS view's record matcher, on the find-all worker (records per
// second on one thread).
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BenchPsLog.h"
#include "ConsoleDocHost.h"
#include "FindAllThread.h"
#include "FindByFilterCriteria.h"
#include "LogDatabaseBlock.h"
#include "LumbrixDoc.h"
#include "PsDocRecordSource.h"
#include "PsSyntheticSource.h"
#include "PsTraceSource.h"
#include "RegData.h"
#include "SimTargetCli.h"
#include "TempDir.h"

namespace {

constexpr int64_t kPsRecords = 10'000'000;

// Finds all records of source matching ((0&1)|!2) over conditions through
// the PS view's record matcher on the find-all worker, once per iteration.
void RunPsFindAll(benchmark::State& state, const std::function<std::unique_ptr<PsRecordSource>()>& makeSource,
                  const std::vector<std::string>& conditions) {
    const std::vector<std::string> codes = {"0", "1", "2"};
    int64_t hits = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::unique_ptr<PsRecordSource> source = makeSource();
        RegData settings;
        PsTraceSource rows(*source, settings, -1);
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

void BM_PsFindAllByCriterion10M(benchmark::State& state) {
    RunPsFindAll(
        state, [] { return std::make_unique<PsSyntheticSource>(kPsRecords); }, {"Primitive", "MOD_1", "Trace"});
}
BENCHMARK(BM_PsFindAllByCriterion10M)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The same find all over a real log: ten million PS traces entered as a
// capture enters them, saved, and opened again in a fresh document, searched
// through the document's PS store and the PS view's record source, as the
// program's PS view searches a log it opened.
constexpr const char* kRealLogLines[] = {
    "[RRC] cell 460 rssi -71 state RRC_IDLE",
    "[MM] location update timer T3212 started",
    "[L4C] AT command received from the host",
    "[RR] cell reselection to arfcn 62, rssi -80",
    "[SM] PDP context 1 activated",
};

struct PsRealLog : BenchPsLog {
    PsRealLog()
        : BenchPsLog("bench-ps-find", kPsRecords, [](int64_t i, PS_Trc_Prim& ps) {
              ps.kind = kPsTrace;
              ps.srcModId = static_cast<uint32_t>(i % 7);
              ps.traceClass = static_cast<uint8_t>(i % 3);
              ps.text = kRealLogLines[i % std::size(kRealLogLines)];
              ps.time = static_cast<uint64_t>(i) * 10000;
          }) {}
};

void BM_PsFindAllByCriterionRealLog10M(benchmark::State& state) {
    static PsRealLog log;
    if (!log.error.empty()) {
        state.SkipWithError(log.error.c_str());
        return;
    }
    RunPsFindAll(
        state, [] { return std::make_unique<PsDocRecordSource>(*log.reader); }, {"cell", "rssi", "timer"});
}
BENCHMARK(BM_PsFindAllByCriterionRealLog10M)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace
