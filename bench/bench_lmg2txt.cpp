// Lmg2Txt's conversion of a large log: opening it (database block, index
// chain) and writing the L1 and SYS text outputs, in both storage formats.
// Counters: MB of log per second (bytes_per_second) and records per second
// (items_per_second).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "ConverterLogFixture.h"
#include "LmgFile.h"
#include "LogFileFlag.h"
#include "LumbrixTran.h"
#include "QuietStdout.h"
#include "TempDir.h"
#include "TextWriters.h"

namespace {

// Multiplies the benchmark argument, which counts L1 records per segment: 250,000 gives 4 *
// 250,000 = 1,000,000 L1 records plus 4 * 62,500 = 250,000 system traces.
constexpr int kSegments = 4;

struct BenchLog {
    std::string path;
    int64_t bytes = 0;
    int64_t records = 0;
};

// l1PerSegment layer-1 records and a quarter as many system traces per
// segment, stored decoded ("LUML") or as raw frames ("LDXP").
BenchLog MakeLog(const TempDir& dir, bool frameStored, int64_t l1PerSegment) {
    // This engine serves only to build the log. ConvertLog starts each pass with a new one, so
    // nothing filled in here reaches the conversion except through the saved file.
    LumbrixTran engine;
    FillFixtureDatabase(engine);
    LogFixture log(FixtureDatabaseBlock(engine), {4, 0}, frameStored ? "LDXP" : "LUML");
    log.Extensions({{0, Bytes(64, 0)}, {1, {}}});
    log.BeginSegment();
    const LineFormRecords lines = MakeLineFormRecords();
    const Bytes sysFrame = SysTracePayload(engine, 31, 32, 33, 0x0102, "system trace of a benchmark log");
    BenchLog out;
    // Runs on across segments, unlike i, so frame numbers keep rising through the whole log
    // instead of restarting at each segment.
    int64_t n = 0;
    for (int s = 0; s < kSegments; ++s) {
        FixtureTimes times;
        for (int64_t i = 0; i < l1PerSegment; ++i, ++n) {
            if (frameStored) {
                // One frame in eight is a time message carrying n; the seven between them differ
                // only in the low byte of i, which wraps after 256.
                if (i % 8 == 0)
                    log.AddL1Frame(L1TimeMessage(static_cast<uint32_t>(n), 7, 0, false));
                else
                    log.AddL1Frame(L1Message(0, 0, {0x00, static_cast<uint8_t>(i), 0x00, 0x10}));
            } else {
                // Works on a copy, so the sample records stay unchanged while they are reused in
                // rotation with a new frame number.
                L1_Trace r = lines.l1[static_cast<size_t>(n % static_cast<int64_t>(lines.l1.size()))];
                r.frame = static_cast<uint32_t>(n);
                log.AddL1(r);
            }
            // Runs for i = 0, 4, 8 and so on; in the stored form i / 4 % 2 then alternates between
            // the first two sample traces.
            if (i % 4 == 0) {
                if (frameStored)
                    log.AddPsFrame(1, 101, sysFrame);
                else
                    log.AddSys(lines.sys[static_cast<size_t>(i / 4 % 2)]);
            }
        }
        // Rounds the quarter up, because i = 0 already adds a trace: 5 L1 records bring traces at
        // i = 0 and 4, and (5 + 3) / 4 = 2.
        out.records += l1PerSegment + (l1PerSegment + 3) / 4;
        times.l1 = {{0, 0, FixtureTime(0)}};
        times.sys = {{0, 0, FixtureTime(5)}};
        times.l1FirstWord = {{0, 500}};
        times.l1SecondWord = {{0, 600}};
        log.EndSegment({StoredForm(lines.info, {4, 0})}, times);
    }
    out.path = dir.File(frameStored ? "bench_ldxp.lmg" : "bench_luml.lmg");
    log.Save(out.path);
    out.bytes = static_cast<int64_t>(log.Data().size());
    return out;
}

// Builds the log once, outside the timed loop. Each pass then opens it again with a fresh engine
// and overwrites the same three text files, so the cost of opening counts in every iteration.
void ConvertLog(benchmark::State& state, bool frameStored) {
    TempDir dir("lumbrix-bench");
    const BenchLog log = MakeLog(dir, frameStored, state.range(0));
    TextOutputOptions options;
    options.progress = false;
    int64_t lines = 0;
    for (auto _ : state) {
        QuietStdout quiet;
        // Must be declared before lmg, which is constructed with it: locals are destroyed in
        // reverse order, so the engine outlives the log.
        LumbrixTran engine;
        LmgFile lmg(log.path, engine, true);
        WriteL1Output(dir.File("out.l1.txt"), lmg, engine, options);
        WriteSysOutput(dir.File("out.sys.txt"), lmg, engine, options);
        WriteBasicOutput(dir.File("out.basic.txt"), lmg, options);
        lines = lmg.L1Count() + lmg.SysCount();
    }
    // Counts the size of the input log, not of the text written; with UseRealTime the rates are
    // taken over wall time.
    state.SetBytesProcessed(state.iterations() * log.bytes);
    state.SetItemsProcessed(state.iterations() * lines);
    state.counters["log_MB"] = static_cast<double>(log.bytes) / 1e6;
    // Leaves the flag off for benchmarks that run later in this process, whichever format was
    // converted here.
    SetRawFrameLogFlag(false);
}

} // namespace

static void BM_Lmg2TxtConvertStoredRecordLog(benchmark::State& state) {
    ConvertLog(state, false);
}
BENCHMARK(BM_Lmg2TxtConvertStoredRecordLog)->Arg(250'000)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_Lmg2TxtConvertFrameStoredLog(benchmark::State& state) {
    ConvertLog(state, true);
}
BENCHMARK(BM_Lmg2TxtConvertFrameStoredLog)->Arg(250'000)->Unit(benchmark::kMillisecond)->UseRealTime();
