// The message sequence chart: going to a record's row among five million
// rows (view synchronisation), writing ten million rows of the chart index
// into a log, and the find's rows per second through a real PS record store;
// then going to a record and the find over a log captured from the simulated
// target, saved and opened again (its chart index read from the log, its
// records read back through the log's store and decoded).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>

#include "ACriticalSection.h"
#include "BlockCacheFile.h"
#include "ConsoleDocHost.h"
#include "DecodedRecords.h"
#include "DocCapture.h"
#include "LogDatabaseBlock.h"
#include "LumbrixDoc.h"
#include "MscDocRowSource.h"
#include "MscFind.h"
#include "MscLayout.h"
#include "MscViewIndex.h"
#include "PS_Trc_PrimDB.h"
#include "SimTarget.h"
#include "SimTargetCli.h"
#include "TempDir.h"
#include "commModule.h"

namespace {

// Rows of a chart index; every record a primitive between modules 1..8.
class IndexRows : public MscRowSource {
public:
    explicit IndexRows(const MscViewIndex& index) : index_(index) {}
    int32_t RowCount() const override { return index_.GetCount(); }
    std::vector<int32_t> Modules() const override { return {index_.Modules().begin(), index_.Modules().end()}; }
    int32_t RowRecord(int32_t row) const override { return index_.GetRecord(row); }
    int32_t FindRow(int32_t record) const override { return lookup_.Find(index_, record); }
    bool ReadRow(int32_t row, MscRow& out) override {
        out.record = index_.GetRecord(row);
        out.source = 1 + out.record % 8;
        out.destination = 1 + (out.record / 8) % 8;
        out.message = out.record % 100;
        out.frame = static_cast<uint32_t>(out.record);
        out.time = static_cast<uint32_t>(out.record * 3);
        return out.record >= 0;
    }
    std::string ModuleName(int32_t id) const override { return "MOD_" + std::to_string(id); }
    std::string MessageName(int32_t id) const override { return "MSG_PRIMITIVE_" + std::to_string(id); }
    bool MatchRecord(int32_t, const MscSearch&) override { return false; }

private:
    const MscViewIndex& index_;
    mutable MscRowLookup lookup_;
};

// The find from no selection down over every row for what none holds; rows
// tested per second.
void FindEveryRow(benchmark::State& state, MscRowSource& rows) {
    const int32_t count = rows.RowCount();
    MscSearch search;
    search.text = "nowhere in any record";
    for (bool& c : search.columns)
        c = true;
    int64_t tested = 0;
    for (auto _ : state) {
        MscFindWorker worker(rows, nullptr);
        worker.Reset(MscFindWalk(count, -1, true), search);
        if (worker.Walk().kind != MscFindReport::Kind::NotFound)
            state.SkipWithError("the walk did not end unfound");
        tested += count;
    }
    state.counters["rows"] = count;
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(tested), benchmark::Counter::kIsRate);
}

void FillIndex(MscViewIndex& index, int32_t rows) {
    for (int32_t r = 0; r < rows; ++r)
        index.AddEntry(r * 2, 1 + (r * 2) % 8, 1 + (r * 2 / 8) % 8);
}

} // namespace

static void BM_MscGoToRecord5M(benchmark::State& state) {
    MscViewIndex index;
    FillIndex(index, 5'000'000);
    IndexRows rows(index);
    MscLayout layout(rows);
    layout.BuildModules();
    layout.Resize(1920, 1080, 17, 17);
    std::mt19937 random(3);
    std::uniform_int_distribution<int32_t> record(0, 5'000'000 - 1);
    int64_t found = 0;
    for (auto _ : state)
        found += layout.GoToRecord(record(random) * 2) ? 1 : 0;
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MscGoToRecord5M)->Unit(benchmark::kMicrosecond);

static void BM_MscIndexWriteToFile10M(benchmark::State& state) {
    MscViewIndex index;
    FillIndex(index, 10'000'000);
    TempDir dir("lumbrix-bench");
    for (auto _ : state) {
        state.PauseTiming();
        FILE* f = std::fopen(dir.File("msc.bin").c_str(), "wb+");
        index.RewindRowsWritten(0, 0);
        state.ResumeTiming();
        if (!f || !index.WriteToFile(f))
            state.SkipWithError("the block was not written");
        state.PauseTiming();
        if (f)
            std::fclose(f);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 10'000'000);
    state.SetBytesProcessed(state.iterations() * index.GetWriteSize() + state.iterations() * 40'000'000);
}
BENCHMARK(BM_MscIndexWriteToFile10M)->Unit(benchmark::kMillisecond)->Iterations(5);

// The find over primitives in a PS record store on disk: every row's text
// built and searched for what none holds.
static void BM_MscFindRowsThroughThePsStore(benchmark::State& state) {
    constexpr int32_t kRows = 200'000;
    TempDir dir("lumbrix-bench");
    FILE* f = std::fopen(dir.File("store.lmg").c_str(), "wb+");
    BlockCacheFile frames;
    frames.Attach(f);
    ACriticalSection lock;
    PS_Trc_PrimDB store;
    store.SetFile(f);
    store.SetFrameReader(&frames);
    store.SetCriticalSection(&lock);
    MscViewIndex index;
    PS_Trc_Prim record;
    record.kind = kPsPrimitive;
    for (int32_t i = 0; i < kRows; ++i) {
        record.frameNumber = static_cast<uint32_t>(i);
        record.srcModId = static_cast<uint32_t>(1 + i % 8);
        record.destModId = static_cast<uint32_t>(1 + (i / 8) % 8);
        record.msgId = static_cast<uint32_t>(i % 100);
        if (!store.StoreRecord(record, false)) {
            state.SkipWithError("a record was not stored");
            return;
        }
        index.AddEntry(i, static_cast<int32_t>(record.srcModId), static_cast<int32_t>(record.destModId));
    }
    class StoreRows : public IndexRows {
    public:
        StoreRows(const MscViewIndex& i, PS_Trc_PrimDB& s) : IndexRows(i), store_(s) {}
        bool MatchRecord(int32_t r, const MscSearch& search) override {
            return store_.MatchRecordText(search.text, r, search.caseSensitive, search.columns, "") >= 0;
        }

    private:
        PS_Trc_PrimDB& store_;
    } rows(index, store);
    FindEveryRow(state, rows);
    frames.Detach();
    std::fclose(f);
}
BENCHMARK(BM_MscFindRowsThroughThePsStore)->Unit(benchmark::kMillisecond)->Iterations(3);

namespace {

// A log captured once from the simulated target through a log document (the
// program's record handlers fill its chart index), saved, and opened again
// in a document of its own. Null, with the reason, when it cannot be made.
struct CapturedChartLog {
    TempDir dir{"lumbrix-bench"};
    ConsoleDocHost host;       // of the capture
    ConsoleDocHost openedHost; // of the log opened (no logging mode)
    std::unique_ptr<CLumbrixDoc> doc;
    std::string error;
};

const CapturedChartLog& CaptureChartLog() {
    static const std::unique_ptr<CapturedChartLog> made = [] {
        auto log = std::make_unique<CapturedChartLog>();
        log->host.quiet = true;
        log->host.loggingMode = 1;
        log->host.loggingState = 3;
        const std::string database = DefaultSampleDatabasePath(nullptr);
        LumbrixTran targetDb;
        std::string& error = log->error;
        if (!LoadDatabaseFile(database, targetDb, &error)) {
            error = "no sample database beside the build (build the lumbrix_sample_db target)";
            return log;
        }
        SimTargetOptions options;
        options.frames = 60000;
        SimTarget target(targetDb.primaryDb, targetDb.l1Groups, options);
        const std::string slave = target.OpenPty(&error);
        if (slave.empty() || !target.Start())
            return log;
        const std::string path = log->dir.File("capture.lmg");
        {
            CLumbrixDoc doc(log->host);
            if (!LoadDatabaseFile(database, doc.Engine(), &error) || !doc.OpenLogFile(1, nullptr, 0)) {
                error = "cannot open a capture: " + error;
                return log;
            }
            doc.Engine().waitTimes.generalAck = 60000;
            DocCapture capture(doc);
            int out = 0;
            if (capture.Connect(slave) != commModule::kRunning || !doc.Engine().SetPrimModFilter(false, &out) ||
                !doc.Engine().generalAckEvent.Wait(60000)) {
                error = "the target did not answer";
                return log;
            }
            const SimStreamTotals totals = target.Schedule().Totals(options.frames);
            if (!target.WaitStreamed(300000) ||
                !capture.counts.WaitFor([&](const CaptureCounts& c) { return c.primitives >= totals.primitives; },
                                        300000)) {
                error = "the stream did not come whole";
                return log;
            }
            capture.Disconnect();
            doc.SetModifiedFlag(true);
            if (!doc.DoSave(path, true) || !doc.WriteInfoBlock()) {
                error = "the capture was not saved";
                return log;
            }
        }
        target.Stop();
        // Opened as the program opens a log (its database read from it).
        log->openedHost.quiet = true;
        auto opened = std::make_unique<CLumbrixDoc>(log->openedHost);
        if (!opened->OnOpenDocument(path)) {
            error = "the saved log did not open";
            return log;
        }
        if (opened->MscIndex().GetCount() == 0) {
            error = "the log has no chart rows";
            return log;
        }
        log->doc = std::move(opened);
        return log;
    }();
    return *made;
}

// The captured log's document; null, and the benchmark skipped, without one.
CLumbrixDoc* CapturedLogOrSkip(benchmark::State& state) {
    const CapturedChartLog& log = CaptureChartLog();
    if (!log.doc)
        state.SkipWithError(log.error.c_str());
    return log.doc.get();
}

} // namespace

// The chart of the captured log goes to a record of one of its rows.
static void BM_MscGoToRecordCapturedLog(benchmark::State& state) {
    CLumbrixDoc* doc = CapturedLogOrSkip(state);
    if (!doc)
        return;
    MscDocRowSource rows(*doc);
    MscLayout layout(rows);
    layout.BuildModules();
    layout.Resize(1920, 1080, 17, 17);
    const int32_t count = rows.RowCount();
    std::vector<int32_t> records;
    for (int32_t row = 0; row < count; ++row)
        records.push_back(rows.RowRecord(row));
    std::mt19937 random(5);
    std::shuffle(records.begin(), records.end(), random);
    size_t next = 0;
    int64_t found = 0;
    for (auto _ : state) {
        found += layout.GoToRecord(records[next]) ? 1 : 0;
        next = next + 1 == records.size() ? 0 : next + 1;
    }
    if (found != state.iterations())
        state.SkipWithError("a record of the chart was not found");
    state.counters["rows"] = count;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MscGoToRecordCapturedLog)->Unit(benchmark::kMicrosecond);

// The find over the captured log's chart: every row's record read from the
// log, decoded and its texts searched for what none holds.
static void BM_MscFindRowsCapturedLog(benchmark::State& state) {
    CLumbrixDoc* doc = CapturedLogOrSkip(state);
    if (!doc)
        return;
    MscDocRowSource rows(*doc);
    FindEveryRow(state, rows);
}
BENCHMARK(BM_MscFindRowsCapturedLog)->Unit(benchmark::kMillisecond)->Iterations(3);
