// Capture throughput from the simulated target: the target streams as fast as
// its pseudo-terminal takes the bytes; the engine reads them with the serial
// transport, splits and decodes them. Bytes per second of the whole path,
// from the start of the stream to the last record decoded (every frame must
// arrive, else the run fails). SIMTARGET_KEEP=1 keeps the records so that a
// failed run names the first frame error.
//
// The capture's threads' CPU: target_cpu (the simulated target's writer),
// transport_cpu (the serial transport's reader) and splitter_cpu (frame
// splitter, decoders and record receivers, one thread): each the thread's
// CPU time over the timed span divided by that span (1.0 = one core busy
// all the time), taken from the kernel's per-thread run time.
// splitter_bytes_per_cpu_s: the stream's bytes per second of the splitter
// thread's CPU, the rate that thread could keep up on one free core (less
// sensitive than the rates to a busy machine's pseudo-terminals).
//
// BM_PtyRawThroughput is the ceiling of the same pseudo-terminal: its two ends
// set up as the simulated target and the capture set them up, a thread
// writing prepared bytes as fast as the terminal takes them and the reader
// reading as the serial transport does (poll, then reads of its chunk size),
// nothing done with the bytes. BM_SimTargetCapture also moves the stream's
// byte count through a fresh pair that way right before each of its
// captures: raw_ratio_median and raw_ratio_min are the capture's rate over
// that raw rate, pair by pair (raw_bytes_per_second_median the raw rates'
// median), which a machine whose pseudo-terminals swing from run to run
// upsets less than a ratio of two separate benchmarks.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include "CaptureCheckpoint.h"
#include "EngineConfig.h"
#include "ConsoleDocHost.h"
#include "DocCapture.h"
#include "LogDatabaseBlock.h"
#include "LumbrixDoc.h"
#include "LumbrixTran.h"
#include "Rs232Module.h"
#include "SimCapture.h"
#include "SimTarget.h"
#include "SimTargetCli.h"
#include "TempDir.h"
#include "commModule.h"
#include "ModuleThread.h"

namespace {

// Nanoseconds the thread (a kernel thread id of this process) has run so far,
// from /proc/self/task/<id>/schedstat; -1 when unknown.
int64_t ThreadRunNs(uint32_t tid) {
    if (tid == 0)
        return -1;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%u/schedstat", tid);
    std::FILE* f = std::fopen(path, "r");
    if (!f)
        return -1;
    long long ns = -1;
    if (std::fscanf(f, "%lld", &ns) != 1)
        ns = -1;
    std::fclose(f);
    return ns;
}

// The run time of a set of threads between Begin and End, summed over runs.
struct ThreadCpu {
    struct Span {
        uint32_t tid = 0;
        int64_t start = -1;
        double seconds = 0;
        bool known = true;
    };
    std::vector<Span> threads;
    explicit ThreadCpu(size_t n) : threads(n) {}
    void Begin(size_t i, uint32_t tid) {
        threads[i].tid = tid;
        threads[i].start = ThreadRunNs(tid);
    }
    void End() {
        for (Span& t : threads) {
            const int64_t now = ThreadRunNs(t.tid);
            if (t.start < 0 || now < t.start)
                t.known = false;
            else
                t.seconds += static_cast<double>(now - t.start) * 1e-9;
        }
    }
    double Seconds(size_t i) const { return threads[i].known ? threads[i].seconds : 0; }
    void Report(benchmark::State& state, const char* const* names, double wallSeconds) const {
        for (size_t i = 0; i < threads.size(); ++i)
            if (threads[i].known && wallSeconds > 0)
                state.counters[names[i]] = threads[i].seconds / wallSeconds;
    }
};

std::string FirstError(const std::vector<PS_Trc_Prim>& ps) {
    for (const PS_Trc_Prim& r : ps)
        if (r.kind == kPsErrorText && r.text != "Lumbrix processing buffer full!")
            return ": " + r.text;
    return std::string();
}

// The target's end as SimTarget::OpenPty leaves it: raw, no wait for bytes,
// non-blocking.
bool RawTerminal(int fd) {
    termios t{};
    if (tcgetattr(fd, &t) != 0)
        return false;
    cfmakeraw(&t);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

// The pseudo-terminal pair of a capture: the target's end (master) and the
// host's end opened by path and configured as the serial transport does.
struct PtyPair {
    int master = -1;
    int slave = -1;
    int host = -1;
    ~PtyPair() {
        for (int fd : {host, slave, master})
            if (fd >= 0)
                ::close(fd);
    }
    bool Open() {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char name[128];
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0)
            return false;
        slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (slave < 0 || !RawTerminal(slave) || !RawTerminal(master))
            return false;
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        host = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        // The capture's settings: 921,600 baud, no flow control.
        return host >= 0 && ConfigureSerialPort(host, 921600, 0);
    }
};

// The simulated target's output batch and the serial transport's read chunk
// (without a dump).
constexpr size_t kTargetBatch = 32768;
constexpr size_t kReadChunk = 131072;

// Moves total bytes through a new pseudo-terminal pair as BM_PtyRawThroughput
// describes; the seconds it took, or a negative number (what went wrong in
// error) when the pair could not be opened or bytes were lost.
double RawPtyTransfer(size_t total, std::string* error) {
    static const std::vector<uint8_t> prepared = [] {
        std::vector<uint8_t> bytes(kTargetBatch);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i * 131 + 7);
        return bytes;
    }();
    std::vector<uint8_t> chunk(kReadChunk);
    PtyPair pty;
    if (!pty.Open()) {
        *error = "cannot open a pseudo-terminal pair";
        return -1;
    }
    const auto t0 = std::chrono::steady_clock::now();
    const auto deadline = t0 + std::chrono::seconds(60);
    std::thread writer([&] {
        size_t sent = 0;
        while (sent < total && std::chrono::steady_clock::now() < deadline) {
            const size_t n = std::min(prepared.size(), total - sent);
            const ssize_t put = ::write(pty.master, prepared.data(), n);
            if (put > 0) {
                sent += static_cast<size_t>(put);
                continue;
            }
            pollfd p{pty.master, POLLOUT, 0};
            ::poll(&p, 1, 10);
        }
    });
    size_t got = 0;
    while (got < total && std::chrono::steady_clock::now() < deadline) {
        pollfd p{pty.host, POLLIN, 0};
        if (::poll(&p, 1, 1) <= 0)
            continue;
        const ssize_t n = ::read(pty.host, chunk.data(), chunk.size());
        if (n > 0)
            got += static_cast<size_t>(n);
        std::this_thread::yield();
    }
    const auto t1 = std::chrono::steady_clock::now();
    writer.join();
    if (got != total) {
        *error = "bytes were lost: " + std::to_string(got) + " of " + std::to_string(total);
        return -1;
    }
    return std::chrono::duration<double>(t1 - t0).count();
}

void BM_PtyRawThroughput(benchmark::State& state) {
    const size_t total = static_cast<size_t>(state.range(0)) << 20;
    uint64_t bytes = 0;
    for (auto _ : state) {
        std::string error;
        const double seconds = RawPtyTransfer(total, &error);
        if (seconds < 0) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(seconds);
        bytes += total;
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_PtyRawThroughput)->Arg(64)->ArgName("MiB")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The sample target database (loaded once), or null after telling the
// benchmark why it is skipped.
const LumbrixTran* SampleTargetDb(benchmark::State& state) {
    static LumbrixTran targetDb;
    static const bool loaded = LoadDatabaseFile(DefaultSampleDatabasePath(nullptr), targetDb);
    if (!loaded) {
        state.SkipWithError("no sample database beside the build (build the lumbrix_sample_db target)");
        return nullptr;
    }
    return &targetDb;
}

// The simulated target's stream of the capture benchmarks: `frames` frames,
// every layer-1 frame with twelve messages.
SimTargetOptions CaptureStreamOptions(uint64_t frames) {
    SimTargetOptions options;
    options.frames = frames;
    options.l1Messages = 12;
    return options;
}

// Waits (up to five minutes) until every record of the stream arrived.
bool WaitForStream(CaptureRecorder& records, const SimStreamTotals& totals) {
    return records.WaitFor(
        [&](const CaptureCounts& c) { return c.l1 >= totals.l1Records && c.primitives >= totals.primitives; },
        300000);
}

// Waits for the stream's records as WaitForStream; the seconds since t0,
// set as the iteration's time, where the threads' run times end too.
double TimedStreamWait(benchmark::State& state, CaptureRecorder& records, const SimStreamTotals& totals,
                       std::chrono::steady_clock::time_point t0, ThreadCpu& cpu, bool& all) {
    all = WaitForStream(records, totals);
    const auto t1 = std::chrono::steady_clock::now();
    cpu.End();
    const double seconds = std::chrono::duration<double>(t1 - t0).count();
    state.SetIterationTime(seconds);
    return seconds;
}

void BM_SimTargetCapture(benchmark::State& state) {
    const LumbrixTran* sample = SampleTargetDb(state);
    if (!sample)
        return;
    const SimTargetOptions options = CaptureStreamOptions(static_cast<uint64_t>(state.range(0)));
    uint64_t bytes = 0;
    uint64_t records = 0;
    uint64_t lost = 0;
    ThreadCpu cpu(3);
    double wall = 0;
    std::vector<double> ratios, rawRates;
    const uint64_t streamBytes =
        SimTraceSchedule(sample->primaryDb, sample->l1Groups, options).Totals(options.frames).bytes;
    for (auto _ : state) {
        // The raw pseudo-terminal's rate right before this capture, over
        // the stream's own byte count (outside the measured time).
        state.PauseTiming();
        std::string rawError;
        const double rawSeconds = RawPtyTransfer(static_cast<size_t>(streamBytes), &rawError);
        if (rawSeconds <= 0) {
            state.SkipWithError(("the raw pseudo-terminal: " + rawError).c_str());
            return;
        }
        state.ResumeTiming();
        SimTarget target(sample->primaryDb, sample->l1Groups, options);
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
        commModule& channel = host.engine.Channel(0);
        const ModuleThread* transport = channel.GetModule();
        cpu.Begin(0, target.ThreadId());
        cpu.Begin(1, transport ? transport->ThreadId() : 0);
        cpu.Begin(2, channel.Splitter().ThreadId());
        const auto t0 = std::chrono::steady_clock::now();
        target.StartStream();
        bool all = false;
        const double seconds = TimedStreamWait(state, host.records, totals, t0, cpu, all);
        wall += seconds;
        ratios.push_back(rawSeconds / seconds);
        rawRates.push_back(static_cast<double>(streamBytes) / rawSeconds);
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
        lost += (totals.l1Records - c.l1) + (totals.primitives - c.primitives);
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.SetItemsProcessed(static_cast<int64_t>(records));
    // Records the capture did not deliver (a run that loses any fails above).
    state.counters["lost_records"] = static_cast<double>(lost);
    // Each capture against the raw pseudo-terminal just before it: the
    // pseudo-terminal's rate swings widely from second to second on a
    // shared machine, so a ratio is taken per pair and their median shown.
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    };
    state.counters["raw_ratio_median"] = median(ratios);
    state.counters["raw_ratio_min"] = ratios.empty() ? 0.0 : *std::min_element(ratios.begin(), ratios.end());
    state.counters["raw_bytes_per_second_median"] =
        benchmark::Counter(median(rawRates), benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
    static const char* const kThreadNames[] = {"target_cpu", "transport_cpu", "splitter_cpu"};
    cpu.Report(state, kThreadNames, wall);
    if (cpu.Seconds(2) > 0)
        state.counters["splitter_bytes_per_cpu_s"] = benchmark::Counter(
            static_cast<double>(bytes) / cpu.Seconds(2), benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
}
BENCHMARK(BM_SimTargetCapture)->Arg(200000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The capture's ceiling without a pseudo-terminal: the same stream as
// BM_SimTargetCapture, written to a file first, which the serial transport
// reads in place of its port (the transport's benchmark file), so the frame
// splitter and the decoders get bytes as fast as they take them. From the
// connection to the last record decoded; splitter_cpu near 1.0 says the
// splitter thread was the limit.
void BM_SimStreamCaptureFromFile(benchmark::State& state) {
    const LumbrixTran* sample = SampleTargetDb(state);
    if (!sample)
        return;
    const SimTargetOptions options = CaptureStreamOptions(static_cast<uint64_t>(state.range(0)));
    const SimTraceSchedule schedule(sample->primaryDb, sample->l1Groups, options);
    const SimStreamTotals totals = schedule.Totals(options.frames);
    TempDir dir("lumbrix-bench");
    const std::string streamFile = dir.File("stream.bin");
    {
        Bytes stream;
        for (uint64_t i = 0; i < options.frames; ++i)
            schedule.AppendWire(i, stream);
        std::FILE* f = std::fopen(streamFile.c_str(), "wb");
        if (!f || std::fwrite(stream.data(), 1, stream.size(), f) != stream.size() || std::fclose(f) != 0) {
            state.SkipWithError("cannot write the stream file");
            return;
        }
    }
    EngineConfig& config = EngineConfig::Global();
    const std::string benchmarkBefore = config.benchmarkFile;
    config.benchmarkFile = streamFile;
    ThreadCpu cpu(2);
    double wall = 0;
    uint64_t bytes = 0;
    for (auto _ : state) {
        // A port to open: the target's, which sends nothing.
        SimTarget target(sample->primaryDb, sample->l1Groups, options);
        SimCaptureHost host(false);
        std::string error;
        const std::string slave = target.OpenPty(&error);
        if (slave.empty() || !host.LoadDatabase(DefaultSampleDatabasePath(nullptr), &error)) {
            state.SkipWithError(("cannot set up the capture: " + error).c_str());
            break;
        }
        const auto t0 = std::chrono::steady_clock::now();
        if (host.Connect(slave) != commModule::kRunning) {
            state.SkipWithError("cannot connect");
            break;
        }
        commModule& channel = host.engine.Channel(0);
        const ModuleThread* transport = channel.GetModule();
        cpu.Begin(0, transport ? transport->ThreadId() : 0);
        cpu.Begin(1, channel.Splitter().ThreadId());
        bool all = false;
        const double seconds = TimedStreamWait(state, host.records, totals, t0, cpu, all);
        wall += seconds;
        host.Disconnect();
        const CaptureCounts c = host.records.Counts();
        if (!all || c.l1 != totals.l1Records || c.primitives != totals.primitives || c.psErrors != 0) {
            state.SkipWithError("records were lost");
            break;
        }
        bytes += totals.bytes;
    }
    config.benchmarkFile = benchmarkBefore;
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    static const char* const kThreadNames[] = {"transport_cpu", "splitter_cpu"};
    cpu.Report(state, kThreadNames, wall);
    if (cpu.Seconds(1) > 0)
        state.counters["splitter_bytes_per_cpu_s"] = benchmark::Counter(
            static_cast<double>(bytes) / cpu.Seconds(1), benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
}
BENCHMARK(BM_SimStreamCaptureFromFile)->Arg(200000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The same stream into a log document, as the program captures: every record
// stored in the log (frame-stored), with the capture's checkpoints every
// checkpointMs milliseconds (0: none), from the start of the stream to the
// last record stored.
void BM_SimTargetCaptureToLog(benchmark::State& state) {
    const LumbrixTran* sample = SampleTargetDb(state);
    if (!sample)
        return;
    const SimTargetOptions options = CaptureStreamOptions(200000);
    const int checkpointMs = static_cast<int>(state.range(0));
    uint64_t bytes = 0;
    uint64_t records = 0;
    for (auto _ : state) {
        TempDir dir("lumbrix-bench");
        SimTarget target(sample->primaryDb, sample->l1Groups, options);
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
        const bool all = WaitForStream(capture->counts, totals);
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
