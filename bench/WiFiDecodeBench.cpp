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
#include "WiFiChartModels.h"
#include "WiFiEngineerDB.h"
#include "WiFiPageRules.h"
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
            else if (line)
                voiceLines.push_back(std::move(record));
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
    std::vector<PS_Trc_Prim> voiceLines;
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

// ------------------------------------------------------------ the pages

// A database filled from the log's WiFi and voice lines, cycled until every
// long ring has wrapped (the pages' windows hold 200 samples each).
WiFiEngineerDB* FullDatabase(benchmark::State& state) {
    static std::unique_ptr<WiFiEngineerDB> db;
    WiFiRealLog* log = RealLog(state);
    if (!log)
        return nullptr;
    if (!db) {
        db = std::make_unique<WiFiEngineerDB>();
        for (const PS_Trc_Prim& r : log->voiceLines)
            db->HandleRecord(r);
        // The packet lines again (not the starts, which begin a session
        // anew): lists of some thousand packets.
        for (int pass = 0; pass < 500; ++pass)
            for (const PS_Trc_Prim& r : log->voiceLines)
                if (!std::string_view(r.text).starts_with("[VoRTP] Enter"))
                    db->HandleRecord(r);
        while (db->rssiCount < 4 * WiFiEngineerDB::kLongRing || db->txQueueCount[0] < WiFiEngineerDB::kLongRing) {
            for (const PS_Trc_Prim& r : log->wifiLines)
                db->HandleRecord(r);
            db->OnQueueTimer();
            db->OnVoiceTimer();
        }
    }
    return db.get();
}

// One refresh of a chart page's model (the sheet's clock runs it twice a
// second on the visible page): the window of every history read under the
// lock into the charts' series, the scales and the texts.
void BM_WiFiPageRefresh(benchmark::State& state) {
    WiFiEngineerDB* db = FullDatabase(state);
    if (!db)
        return;
    int32_t session = db->sessionMap.empty() ? 0 : db->sessionMap.begin()->first;
    std::unique_ptr<WiFiChartModel> model;
    switch (state.range(0)) {
    case 0: model = std::make_unique<WiFiStateModel>(db); state.SetLabel("MAC/PS states"); break;
    case 1: model = std::make_unique<WiFiRateModel>(db); state.SetLabel("radio/rate"); break;
    case 2: model = std::make_unique<WiFiRssiModel>(db); state.SetLabel("RSSI/SQ/message size"); break;
    case 3: model = std::make_unique<WiFiTxQueueModel>(db); state.SetLabel("4 queues x 6"); break;
    case 4: model = std::make_unique<WiFiTxExQueueModel>(db); state.SetLabel("ExQueue"); break;
    case 5: model = std::make_unique<WiFiJitterTimeModel>(db, &session); state.SetLabel("jitter time"); break;
    default: model = std::make_unique<WiFiJitterDepthModel>(db, &session); state.SetLabel("jitter depth"); break;
    }
    model->Refresh();
    int points = 0;
    for (int c = 0; c < model->ChartCount(); ++c)
        for (int s = 0; s < model->Chart(c).SeriesCount(); ++s)
            points += model->Chart(c).Series(s)->GetDataCount();
    uint64_t allocations = 0;
    for (auto _ : state) {
        const uint64_t before = BenchAllocationCount();
        model->Refresh();
        allocations += BenchAllocationCount() - before;
    }
    state.counters["points"] = points;
    state.counters["allocs/refresh"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WiFiPageRefresh)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);

// A screen of the downlink list (30 rows, every column) formatted from the
// database under its lock, as the virtual list asks for its visible cells.
void BM_WiFiVoiceListScreen(benchmark::State& state) {
    WiFiEngineerDB* db = FullDatabase(state);
    if (!db)
        return;
    const int32_t session = db->sessionMap.empty() ? 0 : db->sessionMap.begin()->first;
    const int columns = static_cast<int>(WiFiVoiceColumns(WiFiVoiceKind::Downlink, 800).size());
    size_t bytes = 0;
    for (auto _ : state) {
        ALockGuard guard(db->lock);
        const int32_t rows = WiFiVoiceRowCount(*db, WiFiVoiceKind::Downlink, session);
        for (int32_t r = std::max(0, rows - 30); r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                bytes += WiFiVoiceCellText(*db, WiFiVoiceKind::Downlink, session, r, c).size();
    }
    benchmark::DoNotOptimize(bytes);
    state.counters["cells/screen"] = 30.0 * columns;
    ALockGuard guard(db->lock);
    state.counters["rows"] = WiFiVoiceRowCount(*db, WiFiVoiceKind::Downlink, session);
}
BENCHMARK(BM_WiFiVoiceListScreen)->Unit(benchmark::kMicrosecond);
} // namespace
