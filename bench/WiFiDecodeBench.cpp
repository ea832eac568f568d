// The WiFi engineering decoder (WiFiEngineerDB::HandleRecord), which the hub
// shows every PS record it does not route elsewhere: the cost of turning an
// ordinary record away (no lock, no allocation) and of one "[WIFI]" line (a
// sample, the repeats of its group and the timer request, under the lock).
// On the records of a real log, captured from the simulated target (which
// sends its WiFi and voice lines and a scan indication beside the trace
// stream), saved, opened again by a document and read from its record store
// into the document's own decoder; and on a synthetic source beside it.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "BenchAllocations.h"
#include "EmDecoderHost.h"
#include "LumbrixDoc.h"
#include "SimCaptureLog.h"
#include "WiFiEngineerDB.h"
#include "WiFiRecords.h"

namespace {
// A host that takes the timer requests as the posting host's queue would,
// without a window behind it.
struct CountingHost : EmDecoderHost {
    void PostSetPage(int32_t) override {}
    void RestartMeasurementTimer(int32_t, bool) override {}
    void ReportMissingEnum(std::string_view) override {}
    void RestartWiFiTimer(int32_t, int32_t) override { ++requests; }
    int64_t requests = 0;
};

constexpr int kPassRecords = 1000000;

// Hands records to the decoder kPassRecords times per iteration, cycling;
// per record time and allocations.
void HandleCycling(benchmark::State& state, WiFiEngineerDB& wifi, const std::vector<PS_Trc_Prim>& records) {
    if (records.empty()) {
        state.SkipWithError("no records");
        return;
    }
    uint64_t allocations = 0;
    for (auto _ : state) {
        const uint64_t before = BenchAllocationCount();
        size_t k = 0;
        for (int i = 0; i < kPassRecords; ++i) {
            wifi.HandleRecord(records[k]);
            if (++k == records.size())
                k = 0;
        }
        allocations += BenchAllocationCount() - before;
    }
    const double handled = static_cast<double>(kPassRecords) * static_cast<double>(state.iterations());
    state.counters["per_record"] =
        benchmark::Counter(handled, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs/record"] = static_cast<double>(allocations) / handled;
}

// ------------------------------------------------------------ synthetic source

// Trace lines of other modules, of the lengths a capture shows.
std::vector<PS_Trc_Prim> OrdinaryLines() {
    const char* const texts[] = {"[RRC] cell 12345 rssi -75 state RRC_CONNECTED flags 0x0000BEEF",
                                 "Registration attempt 3 lac 1a2b",
                                 "[MM] name PLMN 460-00 cell search arfcn 10\tbits 101",
                                 "[WIF] not quite",
                                 "",
                                 "Call 1 state 4"};
    std::vector<PS_Trc_Prim> records;
    for (const char* t : texts)
        records.push_back(WiFiTraceRecord(t));
    return records;
}

void BM_WiFiOrdinaryTraceLines(benchmark::State& state) {
    auto wifi = std::make_unique<WiFiEngineerDB>();
    HandleCycling(state, *wifi, OrdinaryLines());
}
BENCHMARK(BM_WiFiOrdinaryTraceLines)->Unit(benchmark::kMillisecond);

// One "[WIFI]" line of each key and one of each voice form, cycling.
void BM_WiFiLines(benchmark::State& state) {
    auto wifi = std::make_unique<WiFiEngineerDB>();
    CountingHost host;
    wifi->SetHost(&host);
    std::vector<PS_Trc_Prim> lines;
    for (const std::string& text : WiFiSecondOfLines(1)) {
        if (text.starts_with("[WIFI]"))
            lines.push_back(WiFiTraceRecord(text));
    }
    HandleCycling(state, *wifi, lines);
}
BENCHMARK(BM_WiFiLines)->Unit(benchmark::kMillisecond);

// The signal line alone: a sample in the long ring, four short rings
// repeated, the timer request.
void BM_WiFiRssiSqLine(benchmark::State& state) {
    auto wifi = std::make_unique<WiFiEngineerDB>();
    CountingHost host;
    wifi->SetHost(&host);
    const PS_Trc_Prim line = WiFiTraceRecord("[WIFI] RSSI_SQ: -61, 47");
    for (auto _ : state)
        wifi->HandleRecord(line);
}
BENCHMARK(BM_WiFiRssiSqLine);

// ------------------------------------------------------------ a real log

// A capture of the simulated target, saved by its capture document and
// opened again by a document of its own; its PS records read from the store,
// split into the WiFi and voice lines and the rest.
struct WiFiRealLog {
    WiFiRealLog() {
        const std::string path = dir.File("wifi.lmg");
        readerHost.quiet = true;
        SimCaptureRequest request;
        request.bytesPerSecond = 1e6;
        request.wifiLines = true;
        // Four seconds of lines.
        request.enough = [](CLumbrixDoc& capturing, const CaptureCounts&) {
            return capturing.WiFiDecoder().WiFiLineCount() >= 36;
        };
        if (!CaptureSimLog(dir, path, request, error))
            return;
        doc = std::make_unique<CLumbrixDoc>(readerHost);
        if (!doc->OnOpenDocument(path)) {
            error = "the saved log did not open";
            return;
        }
        PS_Trc_PrimDB& store = doc->Hub().GetPsDB();
        const WiFiEngineerDB& wifi = doc->WiFiDecoder();
        const auto indication = [&wifi](const PS_Trc_Prim& r) {
            const auto id = static_cast<int32_t>(r.msgId);
            return r.kind == kPsPrimitive && (id == wifi.scanIndicationId || id == wifi.siteSurveyIndicationId ||
                                              id == wifi.statisticIndicationId);
        };
        for (int64_t i = 0; i < store.GetCount(); ++i) {
            PS_Trc_Prim record;
            if (!store.GetRecord(i, record, false))
                continue;
            const std::string_view text = record.text;
            const bool line = record.kind == kPsTrace && (text.starts_with("[WIFI]") || text.starts_with("[VoRTP]"));
            if (line && text.starts_with("[WIFI]"))
                wifiLines.push_back(std::move(record));
            else if (!line && !indication(record))
                others.push_back(std::move(record));
        }
        if (wifiLines.empty() || others.empty())
            error = "the saved log holds " + std::to_string(wifiLines.size()) + " [WIFI] lines and " +
                    std::to_string(others.size()) + " other PS records";
    }
    TempDir dir{"lumbrix-bench"};
    ConsoleDocHost readerHost;
    std::unique_ptr<CLumbrixDoc> doc;
    std::vector<PS_Trc_Prim> wifiLines;
    std::vector<PS_Trc_Prim> others; // primitives but the WiFi indications, reports, other lines
    std::string error;
};

WiFiRealLog* RealLog(benchmark::State& state) {
    static WiFiRealLog log;
    if (log.error.empty())
        return &log;
    state.SkipWithError(log.error.c_str());
    return nullptr;
}

// The log's PS records other than the WiFi and voice lines, as its store
// gives them, into the reopened document's decoder: 10^6 per iteration.
void BM_WiFiRealLogOrdinaryRecords(benchmark::State& state) {
    if (WiFiRealLog* log = RealLog(state)) {
        HandleCycling(state, log->doc->WiFiDecoder(), log->others);
        state.counters["log_records"] = static_cast<double>(log->others.size());
    }
}
BENCHMARK(BM_WiFiRealLogOrdinaryRecords)->Unit(benchmark::kMillisecond);

// The log's "[WIFI]" lines into the reopened document's decoder.
void BM_WiFiRealLogWiFiLines(benchmark::State& state) {
    if (WiFiRealLog* log = RealLog(state)) {
        CountingHost host;
        WiFiEngineerDB& wifi = log->doc->WiFiDecoder();
        wifi.SetHost(&host);
        HandleCycling(state, wifi, log->wifiLines);
        wifi.SetHost(nullptr);
        state.counters["log_lines"] = static_cast<double>(log->wifiLines.size());
    }
}
BENCHMARK(BM_WiFiRealLogWiFiLines)->Unit(benchmark::kMillisecond);

// Every PS record of the log read from the store and handed on, one pass per
// iteration (the store's read dominates; the decoder's share is above).
void BM_WiFiRealLogReadAndHandle(benchmark::State& state) {
    WiFiRealLog* log = RealLog(state);
    if (!log)
        return;
    PS_Trc_PrimDB& store = log->doc->Hub().GetPsDB();
    WiFiEngineerDB& wifi = log->doc->WiFiDecoder();
    const int64_t count = store.GetCount();
    PS_Trc_Prim record;
    for (auto _ : state) {
        for (int64_t i = 0; i < count; ++i) {
            store.GetRecord(i, record, false);
            wifi.HandleRecord(record);
        }
    }
    state.counters["per_record"] = benchmark::Counter(static_cast<double>(count * state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WiFiRealLogReadAndHandle)->Unit(benchmark::kMillisecond);
} // namespace
