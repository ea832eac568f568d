// The log replay engine on a log written with the document's writer and read
// back through the replay's own store: the tick loop at x1000 with its 1 ms
// waits left out (records delivered per second), and a seek from the start
// to the end and back again (each way timed).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "ConverterLogFixture.h"
#include "DecodedRecordReceivers.h"
#include "LogBuilder.h"
#include "LogFileFlag.h"
#include "LogFormatVersion.h"
#include "LumbrixTran.h"
#include "ReplayThread.h"
#include "TempDir.h"

namespace {

constexpr uint64_t kReplayBenchT0 = 0x01D0000000000000ull;

struct CountingReceivers final : L1RecordReceiver, SysRecordReceiver, PsRecordReceiver, InfoTextReceiver {
    void OnL1Record(const L1_Trace&) override { ++count; }
    void OnSysRecord(const SYS_Trace&) override { ++count; }
    void OnPsRecord(const PS_Trc_Prim&) override { ++count; }
    void OnInfoText(const InfoText&) override { ++count; }
    int64_t count = 0;
};

// A log of n system traces, perSecond of them in each second of log time.
class ReplayBenchLog {
public:
    ReplayBenchLog(int64_t n, int64_t perSecond) {
        SetLogFormatVersion(4, 0);
        SetRawFrameLogFlag(false);
        FillFixtureDatabase(engine);
        LogBuilder log(engine, path);
        ok = log.Begin();
        first = log.Container().FirstIndexMap();
        SYS_Trace r;
        r.text = "replayed system trace";
        for (int64_t i = 0; ok && i < n; ++i) {
            r.time = kReplayBenchT0 + static_cast<uint64_t>(i) * ReplayThread::kStep / perSecond;
            r.frameNumber = static_cast<uint32_t>(i);
            log.AddSys(r);
        }
        ok = ok && log.SaveSegment() && log.Finish();
    }
    bool Open(ReplayThread& replay, CountingReceivers& sink) {
        return ok && replay.Init(path, first, &engine, nullptr, {&sink, &sink, &sink, &sink});
    }

    TempDir dir;
    std::string path = dir.File("replay.lmg");
    LumbrixTran engine;
    int64_t first = 0;
    bool ok = false;
};

// The log of state.range(0) records opened for replay; false (the state
// told) when it did not open.
bool OpenReplayBenchLog(benchmark::State& state, ReplayBenchLog& log, ReplayThread& replay, CountingReceivers& sink) {
    if (log.Open(replay, sink))
        return true;
    state.SkipWithError("the log did not open for replay");
    return false;
}

void BM_ReplayTicksAtX1000(benchmark::State& state) {
    ReplayBenchLog log(state.range(0), 1000);
    CountingReceivers sink;
    ReplayThread replay;
    if (!OpenReplayBenchLog(state, log, replay, sink))
        return;
    replay.SetSpeed(1000);
    for (auto _ : state) {
        replay.Reset();
        while (replay.RunTick()) {
        }
    }
    state.SetItemsProcessed(sink.count);
    state.counters["records"] = static_cast<double>(sink.count) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ReplayTicksAtX1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// One iteration: a seek from the start to the end, then one back.
void BM_ReplaySeekThereAndBack(benchmark::State& state) {
    ReplayBenchLog log(state.range(0), 1000);
    CountingReceivers sink;
    ReplayThread replay;
    if (!OpenReplayBenchLog(state, log, replay, sink))
        return;
    uint64_t start, current, end;
    replay.GetTimes(start, current, end);
    const uint64_t nearEnd = end - 2 * ReplayThread::kStep;
    for (auto _ : state) {
        replay.Reset();
        replay.Seek(nearEnd);
        while (replay.IsSeeking() && replay.RunTick()) {
        }
        replay.Seek(start + ReplayThread::kStep);
        while (replay.IsSeeking() && replay.RunTick()) {
        }
    }
    if (sink.count != 0)
        state.SkipWithError("a seek delivered records");
    state.counters["records"] = static_cast<double>(replay.Count(ReplayThread::kSysStream));
}
BENCHMARK(BM_ReplaySeekThereAndBack)->Arg(10000000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
