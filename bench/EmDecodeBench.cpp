// The engineering-mode decoder: reports of the simulated target's mix over
// the sample engineering-mode types through EMInfoDecoder::Dispatch (the
// decoder's lock is held for each whole call, so the time per report is the
// lock hold), the largest 2G report, a record of another SIM's module, and
// the value history's appends.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "EMInfoDecoder.h"
#include "EmReportBuilder.h"
#include "SimEmReports.h"
#include "TestTargetDb.h"

namespace {
struct EmBench {
    EmBench() {
        DeclareEmReportTypes(decl);
        decl.Declare({{TestDecl::Enum, "module_type", "MOD_NIL, MOD_RRC, MOD_MM"}});
        decl.LoadInto(db);
        SimEmReports sim(db);
        EmReportBuilder b(db);
        for (uint64_t n = 0; n < 1000; ++n) {
            Bytes local, peer;
            sim.Report(n, local, peer);
            PS_Trc_Prim r;
            r.kind = kPsEmPrimitive;
            r.srcModId = sim.Module();
            r.timeStamp = static_cast<uint32_t>(n);
            r.time = 133000000000000000ull + n * 46150;
            r.SetLocalParam(local.data(), static_cast<uint16_t>(local.size()));
            r.SetPeerMsg(peer.data(), static_cast<uint16_t>(peer.size()));
            mixed.push_back(std::move(r));
        }
        decoder.SetSourceModules(0, {static_cast<int32_t>(sim.Module())});
        decoder.SetDatabase(&db);
        b.Start("rr_em_channel_descr_info_struct").Set("arfcn[5]", 17);
        channel = b.Record("RR_EM_CHANNEL_DESCR_INFO", sim.Module());
        foreign = b.Record("RR_EM_CHANNEL_DESCR_INFO", sim.Module() + 1);
    }
    TestTargetDb decl;
    TargetTypeDB db;
    EMInfoDecoder decoder;
    std::vector<PS_Trc_Prim> mixed;
    PS_Trc_Prim channel;
    PS_Trc_Prim foreign;
};

EmBench& Bench() {
    static EmBench bench;
    return bench;
}

// 100,000 reports of the 2G/GPRS mix per iteration.
void BM_EmDispatchMixedReports(benchmark::State& state) {
    EmBench& b = Bench();
    for (auto _ : state) {
        for (int i = 0; i < 100000; ++i)
            b.decoder.Dispatch(b.mixed[static_cast<size_t>(i) % b.mixed.size()]);
    }
    state.counters["reports/s"] = benchmark::Counter(100000.0 * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
    // Seconds per report, all of them under the decoder's lock.
    state.counters["lock_hold"] = benchmark::Counter(100000.0 * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EmDispatchMixedReports)->Unit(benchmark::kMillisecond);

// The channel description: 128 fields, the largest report of the 2G groups.
void BM_EmDispatchChannelDescription(benchmark::State& state) {
    EmBench& b = Bench();
    for (auto _ : state)
        b.decoder.Dispatch(b.channel);
    state.counters["fields"] = 128;
}
BENCHMARK(BM_EmDispatchChannelDescription)->Unit(benchmark::kMicrosecond);

// A kind-2 record of a module of another SIM: refused at once.
void BM_EmDispatchForeignModule(benchmark::State& state) {
    EmBench& b = Bench();
    for (auto _ : state)
        b.decoder.Dispatch(b.foreign);
}
BENCHMARK(BM_EmDispatchForeignModule);

// History appends: 8 series of 4 labels, frames running steadily.
void BM_EmHistoryAppend(benchmark::State& state) {
    const std::string labels[] = {"10700/33", "10712/40", "1/62/5", "7"};
    size_t samples = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        EmHistoryMap map;
        state.ResumeTiming();
        for (int32_t i = 0; i < 1000000; ++i)
            map.Append(1000 + i / 32, 133000000000000000ull + static_cast<uint64_t>(i / 32) * 46150, i, i % 8,
                       labels[(i / 8) % 4]);
        state.PauseTiming();
        samples = map.SampleCount();
        bytes = 0;
        for (const auto& [series, item] : map.Items())
            for (const auto& [label, v] : item)
                bytes += v.capacity() * sizeof(EmHistorySample);
        state.ResumeTiming();
    }
    state.counters["appends/s"] =
        benchmark::Counter(1e6 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["bytes/sample"] = samples ? static_cast<double>(bytes) / static_cast<double>(samples) : 0;
}
BENCHMARK(BM_EmHistoryAppend)->Unit(benchmark::kMillisecond);
} // namespace
