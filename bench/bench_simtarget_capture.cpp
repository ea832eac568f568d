// Capture throughput from the simulated target: the target streams as fast as
// its pseudo-terminal takes the bytes; the engine reads them with the serial
// transport, splits and decodes them. Bytes per second of the whole path,
// from the start of the stream to the last record decoded (every frame must
// arrive, else the run fails). SIMTARGET_KEEP=1 keeps the records so that a
// failed run names the first frame error.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "CaptureCheckpoint.h"
#include "ConsoleDocHost.h"
#include "DocCapture.h"
#include "LogDatabaseBlock.h"
#include "LumbrixDoc.h"
#include "LumbrixTran.h"
#include "SimCapture.h"
#include "SimTarget.h"
#include "SimTargetCli.h"
#include "TempDir.h"
#include "commModule.h"

namespace {

std::string FirstError(const std::vector<PS_Trc_Prim>& ps) {
    for (const PS_Trc_Prim& r : ps)
        if (r.kind == kPsErrorText && r.text != "Lumbrix processing buffer full!")
            return ": " + r.text;
    return std::string();
}

void BM_SimTargetCapture(benchmark::State& state) {
    static LumbrixTran targetDb;
    static const bool loaded = LoadDatabaseFile(DefaultSampleDatabasePath(nullptr), targetDb);
    if (!loaded) {
        state.SkipWithError("no sample database beside the build (build the lumbrix_sample_db target)");
        return;
    }
    SimTargetOptions options;
    options.frames = static_cast<uint64_t>(state.range(0));
    options.l1Messages = 12;
    uint64_t bytes = 0;
    uint64_t records = 0;
    for (auto _ : state) {
        SimTarget target(targetDb.primaryDb, targetDb.l1Groups, options);
        SimCaptureHost host(std::getenv("SIMTARGET_KEEP") != nullptr);
        std::string error;
        const std::string slave = target.OpenPty(&error);
        if (slave.empty() || !target.Start() ||
            !host.LoadDatabase(DefaultSampleDatabasePath(nullptr), &error) ||
            host.Connect(slave) != commModule::kRunning) {
            state.SkipWithError(("cannot set up the capture: " + error).c_str());
            return;
        }
        const SimStreamTotals totals = target.Schedule().Totals(options.frames);
        const auto t0 = std::chrono::steady_clock::now();
        target.StartStream();
        const bool all = host.records.WaitFor(
            [&](const CaptureCounts& c) {
                return c.l1 >= totals.l1Records && c.primitives >= totals.primitives;
            },
            300000);
        const auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        host.Disconnect();
        target.Stop();
        const CaptureCounts c = host.records.Counts();
        if (!all || c.l1 != totals.l1Records || c.primitives != totals.primitives || c.psErrors != 0) {
            const std::string what =
                "frames were lost: " + std::to_string(c.l1) + " of " + std::to_string(totals.l1Records) +
                " L1 records, " + std::to_string(c.primitives) + " of " + std::to_string(totals.primitives) +
                " primitives, " + std::to_string(c.psErrors) + " frame errors" +
                FirstError(host.records.Ps());
            state.SkipWithError(what.c_str());
            return;
        }
        bytes += totals.bytes;
        records += c.l1 + c.primitives;
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.SetItemsProcessed(static_cast<int64_t>(records));
}
BENCHMARK(BM_SimTargetCapture)->Arg(200000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The same stream into a log document, as the program captures: every record
// stored in the log (frame-stored), with the capture's checkpoints every
// checkpointMs milliseconds (0: none), from the start of the stream to the
// last record stored.
void BM_SimTargetCaptureToLog(benchmark::State& state) {
    static LumbrixTran targetDb;
    static const bool loaded = LoadDatabaseFile(DefaultSampleDatabasePath(nullptr), targetDb);
    if (!loaded) {
        state.SkipWithError("no sample database beside the build (build the lumbrix_sample_db target)");
        return;
    }
    SimTargetOptions options;
    options.frames = 200000;
    options.l1Messages = 12;
    const int checkpointMs = static_cast<int>(state.range(0));
    uint64_t bytes = 0;
    uint64_t records = 0;
    for (auto _ : state) {
        TempDir dir("lumbrix-bench");
        SimTarget target(targetDb.primaryDb, targetDb.l1Groups, options);
        ConsoleDocHost host;
        host.quiet = true;
        host.loggingMode = 1;
        host.loggingState = 3;
        auto doc = std::make_unique<CLumbrixDoc>(host);
        doc->SetCheckpointInterval(checkpointMs);
        std::string error;
        const std::string slave = target.OpenPty(&error);
        if (slave.empty() || !target.Start() ||
            !LoadDatabaseFile(DefaultSampleDatabasePath(nullptr), doc->Engine(), &error) ||
            !doc->StartCapture(1, dir.File("capture.lmg"))) {
            state.SkipWithError(("cannot set up the capture: " + error).c_str());
            return;
        }
        auto capture = std::make_unique<DocCapture>(*doc);
        if (capture->Connect(slave) != commModule::kRunning) {
            state.SkipWithError("cannot connect");
            return;
        }
        const SimStreamTotals totals = target.Schedule().Totals(options.frames);
        const auto t0 = std::chrono::steady_clock::now();
        target.StartStream();
        const bool all = capture->counts.WaitFor(
            [&](const CaptureCounts& c) {
                return c.l1 >= totals.l1Records && c.primitives >= totals.primitives;
            },
            300000);
        const auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        const CaptureCounts c = capture->counts.Counts();
        capture.reset();
        target.Stop();
        if (!all || c.l1 != totals.l1Records || c.primitives != totals.primitives || c.psErrors != 0) {
            state.SkipWithError("frames were lost");
            return;
        }
        bytes += totals.bytes;
        records += totals.l1Records + totals.primitives;
        doc.reset(); // the closing saves the log (not timed)
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.SetItemsProcessed(static_cast<int64_t>(records));
}
BENCHMARK(BM_SimTargetCaptureToLog)
    ->ArgName("checkpointMs")
    ->Arg(0)
    ->Arg(CaptureCheckpoint::kDefaultIntervalMs)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
