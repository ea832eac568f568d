// The log replay engine on a log written with the document's writer and read
// back through the replay's own store: the tick loop at x1000 with its 1 ms
// waits left out (records delivered per second), and a seek from the start
// to the end and back again (each way timed). Beside it, the same over a log
// captured from the simulated target and opened by a log document in replay
// mode, as the program replays a capture.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "ConverterLogFixture.h"
#include "DecodedRecordReceivers.h"
#include "LogBuilder.h"
#include "LogFileFlag.h"
#include "LogFormatVersion.h"
#include "LumbrixTran.h"
#include "ReplayThread.h"
#include "SimCaptureLog.h"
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

// The records of every stream the replay holds.
int64_t ReplayRecordCount(const ReplayThread& replay) {
    int64_t records = 0;
    for (int stream = 0; stream < ReplayThread::kStreamCount; ++stream)
        records += replay.Count(static_cast<ReplayThread::Stream>(stream));
    return records;
}

// The replay played from the start to the end at x1000 once an iteration;
// the records delivered.
void TickReplayToEnd(benchmark::State& state, ReplayThread& replay, CountingReceivers& sink) {
    replay.SetSpeed(1000);
    const int64_t before = sink.count;
    for (auto _ : state) {
        replay.Reset();
        while (replay.RunTick()) {
        }
    }
    const int64_t delivered = sink.count - before;
    state.SetItemsProcessed(delivered);
    state.counters["records"] = static_cast<double>(delivered) / static_cast<double>(state.iterations());
}

// One iteration: a seek from the start to the end, then one back.
void SeekReplayThereAndBack(benchmark::State& state, ReplayThread& replay, CountingReceivers& sink) {
    uint64_t start, current, end;
    replay.GetTimes(start, current, end);
    const uint64_t nearEnd = end - 2 * ReplayThread::kStep;
    const int64_t before = sink.count;
    for (auto _ : state) {
        replay.Reset();
        replay.Seek(nearEnd);
        while (replay.IsSeeking() && replay.RunTick()) {
        }
        replay.Seek(start + ReplayThread::kStep);
        while (replay.IsSeeking() && replay.RunTick()) {
        }
    }
    if (sink.count != before)
        state.SkipWithError("a seek delivered records");
    state.counters["records"] = static_cast<double>(ReplayRecordCount(replay));
}

void BM_ReplayTicksAtX1000(benchmark::State& state) {
    ReplayBenchLog log(state.range(0), 1000);
    CountingReceivers sink;
    ReplayThread replay;
    if (!OpenReplayBenchLog(state, log, replay, sink))
        return;
    TickReplayToEnd(state, replay, sink);
}
BENCHMARK(BM_ReplayTicksAtX1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ReplaySeekThereAndBack(benchmark::State& state) {
    ReplayBenchLog log(state.range(0), 1000);
    CountingReceivers sink;
    ReplayThread replay;
    if (!OpenReplayBenchLog(state, log, replay, sink))
        return;
    SeekReplayThereAndBack(state, replay, sink);
}
BENCHMARK(BM_ReplaySeekThereAndBack)->Arg(10000000)->Unit(benchmark::kMillisecond)->Iterations(3);

// ------------------------------------------------------------ a real log

// The document's replay preparation, answered with the benchmark's replay.
struct ReplayBenchHost final : ConsoleDocHost {
    ReplayThread* replay = nullptr;
    CountingReceivers* sink = nullptr;
    bool StartLogReplay(CLumbrixDoc& doc, const std::string& path, int64_t first, int) override {
        return replay->Init(path, first, &doc.Engine(), nullptr, {sink, sink, sink, sink});
    }
};

// Ten seconds of the simulated target's streams captured and saved as the
// program saves a capture, then opened by a document in replay mode.
struct ReplaySimLog {
    ReplaySimLog() {
        const std::string path = dir.File("captured.lmg");
        SimCaptureRequest request;
        request.bytesPerSecond = 1e6;
        const auto begun = std::chrono::steady_clock::now();
        request.enough = [begun](CLumbrixDoc&, const CaptureCounts&) {
            return std::chrono::steady_clock::now() - begun >= std::chrono::seconds(10);
        };
        if (!CaptureSimLog(dir, path, request, error))
            return;
        host.quiet = true;
        host.loggingMode = 6;
        host.replay = &replay;
        host.sink = &sink;
        doc = std::make_unique<CLumbrixDoc>(host);
        if (!LoadDatabaseFile(DefaultSampleDatabasePath(nullptr), doc->Engine(), &error) ||
            !doc->OnOpenDocument(path) || ReplayRecordCount(replay) == 0)
            error = "the captured log did not open for replay " + error;
    }
    TempDir dir{"lumbrix-replay-bench"};
    CountingReceivers sink;
    ReplayThread replay;
    ReplayBenchHost host;
    std::unique_ptr<CLumbrixDoc> doc;
    std::string error;
};

ReplaySimLog* OpenReplaySimLog(benchmark::State& state) {
    static ReplaySimLog log;
    if (log.error.empty())
        return &log;
    state.SkipWithError(log.error.c_str());
    return nullptr;
}

void BM_ReplayTicksAtX1000SimLog(benchmark::State& state) {
    ReplaySimLog* log = OpenReplaySimLog(state);
    if (!log)
        return;
    TickReplayToEnd(state, log->replay, log->sink);
}
BENCHMARK(BM_ReplayTicksAtX1000SimLog)->Unit(benchmark::kMillisecond);

void BM_ReplaySeekThereAndBackSimLog(benchmark::State& state) {
    ReplaySimLog* log = OpenReplaySimLog(state);
    if (!log)
        return;
    SeekReplayThereAndBack(state, log->replay, log->sink);
}
BENCHMARK(BM_ReplaySeekThereAndBackSimLog)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
