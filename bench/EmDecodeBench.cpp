// The engineering-mode decoder: reports of the simulated target's mix (2G,
// 3G, GPRS and video telephony) over the sample engineering-mode types through EMInfoDecoder::Dispatch (the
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
        // A UMTS cell status of 64 monitored, detected and active-set cells.
        b.Start("meme_em_info_umts_cell_status_struct").Set("num_cells", 64);
        for (int i = 0; i < 64; ++i) {
            const std::string cell = "umts_cell_list[" + std::to_string(i) + "].";
            b.Set(cell + "UARFCN", 10700 + i % 4).Set(cell + "PSC", i).Set(cell + "RSCP", -70 - i);
            b.Set(cell + "ECN0", -5 - i % 10).Set(cell + "cell_type", (i % 3) * 2);
        }
        umtsCells = b.Record("MEME_EM_INFO_UMTS_CELL_STATUS_STRUCT_INFO", sim.Module());
        const char* const listKinds[] = {"UAS_3G_TDD128_HANDOVER_SEQUENCE_IND_STRUCT_INFO",
                                         "UL2_EM_PS_DATA_RATE_STATUS_IND_STRUCT_INFO",
                                         "UL2_EM_HSDSCH_RECONFIG_STATUS_IND_STRUCT_INFO",
                                         "UL2_EM_URLC_EVENT_STATUS_IND_STRUCT_INFO"};
        for (const char* kind : listKinds) {
            b.Start(EmReportStructName(kind));
            listReports.push_back(b.Record(kind, sim.Module()));
        }
    }
    TestTargetDb decl;
    TargetTypeDB db;
    EMInfoDecoder decoder;
    std::vector<PS_Trc_Prim> mixed;
    PS_Trc_Prim channel;
    PS_Trc_Prim foreign;
    PS_Trc_Prim umtsCells;
    std::vector<PS_Trc_Prim> listReports; // one report of each growing list
};

EmBench& Bench() {
    static EmBench bench;
    return bench;
}

// 100,000 reports of the simulated target's mix per iteration.
void BM_EmDispatchMixedReports(benchmark::State& state) {
    EmBench& b = Bench();
    for (auto _ : state) {
        // The history and lists of the last run go.
        state.PauseTiming();
        b.decoder.Reset(0, 0);
        state.ResumeTiming();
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

// A UMTS cell status report of 64 cells (each 13 fields and two history
// samples); the history starts again every 1000 reports.
void BM_EmDispatchUmtsCellStatus64(benchmark::State& state) {
    EmBench& b = Bench();
    int64_t n = 0;
    for (auto _ : state) {
        if (++n % 1000 == 0) {
            state.PauseTiming();
            b.decoder.Reset(0, 0);
            state.ResumeTiming();
        }
        b.decoder.Dispatch(b.umtsCells);
    }
    state.counters["cells"] = 64;
}
BENCHMARK(BM_EmDispatchUmtsCellStatus64)->Unit(benchmark::kMicrosecond);

// The lists that grow until the next reset (handover sequence, layer-2 data
// rates, HS-DSCH reconfigurations, URLC events): 100,000 reports of each,
// and the memory each record takes in its list.
void BM_EmListRecordMemory(benchmark::State& state) {
    EmBench& b = Bench();
    EmListRecords lists;
    for (auto _ : state) {
        state.PauseTiming();
        b.decoder.Reset(0, 0);
        state.ResumeTiming();
        for (int i = 0; i < 100000; ++i)
            b.decoder.Dispatch(b.listReports[static_cast<size_t>(i) % b.listReports.size()]);
        state.PauseTiming();
        lists = b.decoder.CopyLists();
        state.ResumeTiming();
    }
    // The copies are exact in size; the decoder's own lists grow by doubling,
    // so their bytes per record lie between this and twice it.
    auto perRecord = [](const auto& v) { return static_cast<double>(sizeof(v[0])); };
    state.counters["handover_B"] = perRecord(lists.handoverSequence);
    state.counters["psDataRate_B"] = perRecord(lists.psDataRateSamples);
    state.counters["hsdsch_B"] = perRecord(lists.hsdschReconfigEvents);
    state.counters["urlc_B"] = perRecord(lists.urlcEvents);
    state.counters["records"] = static_cast<double>(lists.handoverSequence.size() + lists.psDataRateSamples.size() +
                                                    lists.hsdschReconfigEvents.size() + lists.urlcEvents.size());
    b.decoder.Reset(0, 0);
}
BENCHMARK(BM_EmListRecordMemory)->Unit(benchmark::kMillisecond);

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
