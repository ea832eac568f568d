// The engineering-mode decoder: reports of the simulated target's mix (2G,
// 3G, GPRS and video telephony) over the sample engineering-mode types through EMInfoDecoder::Dispatch (the
// decoder's lock is held for each whole call, so the time per report is the
// lock hold), the 2G measurement report and channel description, a record of
// another SIM's module, and the value history's appends; and the
// engineering-mode records of a real log: captured from the simulated target
// with engineering mode on, saved, opened again by a document and read back
// from its record store into the document's own decoder.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "ConsoleDocHost.h"
#include "DocCapture.h"
#include "EMInfoDecoder.h"
#include "EmRealLog.h"
#include "EmReportBuilder.h"
#include "LogDatabaseBlock.h"
#include "LumbrixDoc.h"
#include "SimCaptureLog.h"
#include "SimEmReports.h"
#include "SimTarget.h"
#include "SimTargetCli.h"
#include "TempDir.h"
#include "TestTargetDb.h"
#include "commModule.h"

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
        // A 2G measurement report with every neighbour slot and LAI record in
        // use (the largest report of the 2G groups).
        b.Start("rr_em_measurement_report_info_struct").Set("rr_state", 3).Set("serving_arfcn", 17);
        b.Set("num_of_carriers", 32).Set("num_of_nc_lai", 6).Set("serv_rla_in_quarter_dbm", -300);
        for (int i = 0; i < 32; ++i) {
            const std::string at = "[" + std::to_string(i) + "]";
            b.Set("nc_arfcn" + at, 20 + i).Set("rla_in_quarter_dbm" + at, -320 - i).Set("nc_bsic" + at, i);
            b.Set("c1" + at, 10 + i).Set("c2" + at, 12 + i).Set("c31" + at, i);
        }
        for (int i = 0; i < 6; ++i)
            b.Set("nc_lai[" + std::to_string(i) + "].cell_id", 0x1000 + i);
        measurement = b.Record("RR_EM_MEASUREMENT_REPORT_INFO", sim.Module());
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
    PS_Trc_Prim measurement;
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

// The 2G measurement report: the serving cell, 32 neighbours (eight arrays
// and C31), six LAI records and one measurement-ring sample, about 350
// fields.
void BM_EmDispatchMeasurementReport(benchmark::State& state) {
    EmBench& b = Bench();
    const int64_t before = b.decoder.KindReportCount(EMInfoDecoder::KindIndex("RR_EM_MEASUREMENT_REPORT_INFO"));
    for (auto _ : state)
        b.decoder.Dispatch(b.measurement);
    if (b.decoder.KindReportCount(EMInfoDecoder::KindIndex("RR_EM_MEASUREMENT_REPORT_INFO")) == before)
        state.SkipWithError("the measurement report was not decoded");
}
BENCHMARK(BM_EmDispatchMeasurementReport)->Unit(benchmark::kMicrosecond);

// The channel description: 128 fields.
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
// ------------------------------------------------------------ a real log


// Every engineering-mode record of the real log read from the document's
// record store and decoded by its SIM-1 decoder, one pass per iteration.
void BM_EmRealLogReadAndDecode(benchmark::State& state) {
    EmRealLog* log = RealLog(state);
    if (!log)
        return;
    PS_Trc_PrimDB& store = log->doc->Hub().GetPsDB();
    EMInfoDecoder& decoder = log->doc->EmDecoders().At(0);
    const int64_t before = decoder.DecodedReportCount();
    PS_Trc_Prim record;
    for (auto _ : state) {
        for (const int64_t i : log->emRecords) {
            store.GetRecord(i, record, false);
            decoder.Dispatch(record);
        }
    }
    const int64_t decoded = decoder.DecodedReportCount() - before;
    if (decoded != state.iterations() * static_cast<int64_t>(log->emRecords.size())) {
        state.SkipWithError("not every engineering-mode record of the log was decoded");
        return;
    }
    state.counters["em_records"] = static_cast<double>(log->emRecords.size());
    // Seconds per record, read and decoded.
    state.counters["per_record"] =
        benchmark::Counter(static_cast<double>(decoded), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EmRealLogReadAndDecode)->Unit(benchmark::kMicrosecond);

// The decoder's lock hold per report of the real log: each Dispatch (which
// holds the lock for the whole call) timed on its own; mean and 99th
// percentile in microseconds.
void BM_EmRealLogLockHold(benchmark::State& state) {
    EmRealLog* log = RealLog(state);
    if (!log)
        return;
    PS_Trc_PrimDB& store = log->doc->Hub().GetPsDB();
    EMInfoDecoder& decoder = log->doc->EmDecoders().At(0);
    std::vector<PS_Trc_Prim> records(log->emRecords.size());
    for (size_t k = 0; k < records.size(); ++k)
        store.GetRecord(log->emRecords[k], records[k], false);
    std::vector<double> holds;
    for (auto _ : state) {
        for (const PS_Trc_Prim& record : records) {
            const auto t0 = std::chrono::steady_clock::now();
            decoder.Dispatch(record);
            const auto t1 = std::chrono::steady_clock::now();
            holds.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        }
    }
    if (holds.empty())
        return;
    double sum = 0;
    for (const double h : holds)
        sum += h;
    std::sort(holds.begin(), holds.end());
    state.counters["hold_mean_us"] = sum / static_cast<double>(holds.size());
    state.counters["hold_p99_us"] = holds[std::min(holds.size() - 1, holds.size() * 99 / 100)];
    state.counters["hold_max_us"] = holds.back();
}
BENCHMARK(BM_EmRealLogLockHold)->Unit(benchmark::kMicrosecond);
} // namespace
