// The live path from the frame splitter to the store: a stream of index-trace
// frames split, decoded, copied by the document's record intake and stored by
// the hub into a log of either form (range(0): 0 the record form, 1 the
// raw-frame form). In the raw-frame form the intake takes the trace texts
// later, as in the program (range(1) 1), or, to compare in the same run, has
// them composed at once (range(1) 0). Reports records/s and heap allocations
// per record after a warm-up pass (counted by this program's operator new;
// the target is 0).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "ACriticalSection.h"
#include "BenchAllocations.h"
#include "BlockCacheFile.h"
#include "FrameEncoder.h"
#include "L1Statistics.h"
#include "LogFileFlag.h"
#include "LoggingDB.h"
#include "PSStatistics.h"
#include "RecordIntake.h"
#include "RecordRingQueue.h"
#include "RecordTime.h"
#include "TargetCapability.h"
#include "TempDir.h"
#include "TraceBenchSetup.h"
#include "commFrame.h"

namespace {

void OnL1Frame(const uint8_t*, int, void*) {}

// The intake's PS receiver, taking deferred texts or not.
struct IntakeForwarder final : PsRecordReceiver {
    IntakeForwarder(RecordIntake& intake, bool textsLater) : intake(intake), textsLater(textsLater) {}
    void OnPsRecord(const PS_Trc_Prim& record) override { intake.OnPsRecord(record); }
    bool TakesDeferredText() const override { return textsLater; }
    RecordIntake& intake;
    const bool textsLater;
};

void BM_LivePathToStore(benchmark::State& state) {
    const bool raw = state.range(0) != 0;
    const bool rawBefore = RawFrameLogFlag();
    SetRawFrameLogFlag(raw);
    TraceSetup s;
    // As the engine sets its log format: the decoder of a raw-frame capture
    // leaves the trace texts to the reads of the stored frames.
    s.decoder.SetRawFrameLog(raw);
    constexpr int kFrames = 100000;
    const FrameEncoder enc(2);
    Bytes stream;
    const Bytes one = enc.PsFrame(97, s.typical);
    stream.reserve(one.size() * kFrames);
    for (int i = 0; i < kFrames; ++i)
        stream.insert(stream.end(), one.begin(), one.end());

    TempDir dir("lumbrix-bench");
    FILE* f = std::fopen(dir.File("live.lmg").c_str(), "wb+");
    BlockCacheFile frames;
    frames.Attach(f);
    ACriticalSection lock;
    LoggingDB hub;
    hub.SetLog(f, &frames, &lock);
    RecordRingQueue queue;
    queue.SetStores(&hub, nullptr);
    RecordIntake intake(queue);
    IntakeForwarder forwarder(intake, state.range(1) != 0);
    PsDecoderReceivers receivers = intake.PsReceivers();
    receivers.ps = &forwarder;
    s.decoder.SetReceivers(receivers);

    TargetCapability capability;
    L1Statistics l1Stats;
    PSStatistics psStats;
    s.decoder.SetStatistics(&psStats);
    commFrame frame;
    frame.SetCapability(&capability);
    frame.SetStatistics(&l1Stats, &psStats);
    FrameStreamSource source(stream, {65536});
    source.SetOnEnd([&frame] { frame.RequestStop(); });
    auto pass = [&] {
        source.Rewind();
        frame.Setup(&source, &OnL1Frame, &OnPSErrorText, &s.decoder, &OnPSFrame, &OnPSErrorText, &s.decoder, 2,
                    false, false);
        frame.Run();
    };
    pass(); // warm-up: pools, work records and index segments grow here

    uint64_t allocations = 0;
    const int64_t storedBefore = hub.GetRecordCount();
    for (auto _ : state) {
        const uint64_t before = BenchAllocationCount();
        pass();
        allocations += BenchAllocationCount() - before;
    }
    const int64_t stored = hub.GetRecordCount() - storedBefore;
    if (stored != static_cast<int64_t>(state.iterations()) * kFrames || intake.DroppedCount() != 0) {
        const std::string lost = "records were lost on the way: " + std::to_string(stored) + " stored of " +
                                 std::to_string(static_cast<int64_t>(state.iterations()) * kFrames) + ", " +
                                 std::to_string(intake.DroppedCount()) + " dropped";
        state.SkipWithError(lost.c_str());
    }
    state.counters["records/s"] = benchmark::Counter(static_cast<double>(stored), benchmark::Counter::kIsRate);
    state.counters["allocs/record"] = stored ? static_cast<double>(allocations) / static_cast<double>(stored) : 0;
    hub.SetLog(nullptr, nullptr, nullptr);
    frames.Detach();
    std::fclose(f);
    SetRawFrameLogFlag(rawBefore);
}
BENCHMARK(BM_LivePathToStore)
    ->ArgNames({"rawFrames", "textsLater"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace
