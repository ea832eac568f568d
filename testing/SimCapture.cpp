/*
 * Gathers what a capture from the simulated target decodes, and runs both ends of such a capture.
 * Receiver callbacks store a record under the lock and then raise an atomic count; waiting polls
 * those counts, so the decoders never have to signal the waiting thread. The target runs either in
 * a child process, found through the port it prints, or inside this process, as in the dump
 * recording at the end. That recording depends on its order: open the target, connect, send the
 * first command, wait for the counts, disconnect, stop the target.
 */
#include "SimCapture.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "Time.h"

#include "DocCapture.h"
#include "LogDatabaseBlock.h"
#include "SimTarget.h"
#include "commModule.h"

namespace {
// Compared with the whole text of a record, so a notice that differs in one character is counted
// under psErrors instead of bufferFull.
constexpr const char* kBufferFullNotice = "Lumbrix processing buffer full!";
} // namespace

void CaptureRecorder::OnL1Record(const L1_Trace& record) {
    if (keep_) {
        std::lock_guard<std::mutex> lock(lock_);
        l1_.push_back(record);
    }
    // A loss record is counted in l1Lost and again in l1, so l1 covers both sorts. Raising l1Lost
    // first means that a reader who sees the new l1 also sees the loss behind it.
    if (record.recordType == 2)
        Add(counts_.l1Lost);
    Add(counts_.l1);
}

void CaptureRecorder::OnSysRecord(const SYS_Trace& record) {
    if (keep_) {
        std::lock_guard<std::mutex> lock(lock_);
        sys_.push_back(record);
    }
    Add(counts_.sys);
}

// Each record raises exactly one of the five PS counts, while the list keeps all kinds together in
// the order they were stored.
void CaptureRecorder::OnPsRecord(const PS_Trc_Prim& record) {
    if (keep_) {
        std::lock_guard<std::mutex> lock(lock_);
        ps_.push_back(record);
    }
    switch (record.kind) {
    case kPsPrimitive:
        Add(counts_.primitives);
        break;
    case kPsLossIndicator:
        Add(counts_.psLosses);
        break;
    case kPsErrorText:
        Add(record.text == kBufferFullNotice ? counts_.bufferFull : counts_.psErrors);
        break;
    default:
        Add(counts_.psOther);
        break;
    }
}

void CaptureRecorder::OnInfoText(const InfoText& record) {
    if (keep_) {
        std::lock_guard<std::mutex> lock(lock_);
        info_.push_back(record);
    }
    Add(counts_.info);
}

// The acquire loads pair with the release in Add. The nine loads are separate, so while records
// arrive the result can mix slightly different moments.
CaptureCounts CaptureRecorder::Counts() const {
    const auto get = [](const std::atomic<uint64_t>& n) { return n.load(std::memory_order_acquire); };
    CaptureCounts c;
    c.l1 = get(counts_.l1);
    c.l1Lost = get(counts_.l1Lost);
    c.primitives = get(counts_.primitives);
    c.psLosses = get(counts_.psLosses);
    c.psErrors = get(counts_.psErrors);
    c.bufferFull = get(counts_.bufferFull);
    c.psOther = get(counts_.psOther);
    c.sys = get(counts_.sys);
    c.info = get(counts_.info);
    return c;
}

// The counts are looked at every 250 microseconds: the decoders' threads
// then count without a lock or a wake-up per record.
bool CaptureRecorder::WaitFor(const std::function<bool(const CaptureCounts&)>& done, int64_t timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // The condition is tested before the clock, so a timeout of 0 still gets one test. The
        // sleep is cut to the time left: 100 microseconds before the deadline it asks for 100, not
        // 250, and one last test follows.
        if (done(Counts()))
            return true;
        const auto now = Clock::now();
        if (now >= deadline)
            return false;
        std::this_thread::sleep_for(std::min<Clock::duration>(deadline - now, std::chrono::microseconds(250)));
    }
}

// Returns a copy made under the lock, so the caller can walk it while callbacks go on appending.
// With keep false it is empty whatever the count says.
std::vector<L1_Trace> CaptureRecorder::L1() const {
    std::lock_guard<std::mutex> lock(lock_);
    return l1_;
}

std::vector<PS_Trc_Prim> CaptureRecorder::Ps() const {
    std::lock_guard<std::mutex> lock(lock_);
    return ps_;
}

std::vector<SYS_Trace> CaptureRecorder::Sys() const {
    std::lock_guard<std::mutex> lock(lock_);
    return sys_;
}

std::vector<InfoText> CaptureRecorder::Info() const {
    std::lock_guard<std::mutex> lock(lock_);
    return info_;
}

// Add works outside the lock, so counts and lists are sure to agree afterwards only if no receiver
// call overlaps this one.
void CaptureRecorder::Clear() {
    std::lock_guard<std::mutex> lock(lock_);
    for (std::atomic<uint64_t>* n : {&counts_.l1, &counts_.l1Lost, &counts_.primitives, &counts_.psLosses,
                                     &counts_.psErrors, &counts_.bufferFull, &counts_.psOther, &counts_.sys,
                                     &counts_.info})
        n->store(0, std::memory_order_release);
    l1_.clear();
    ps_.clear();
    sys_.clear();
    info_.clear();
}

bool SimCaptureHost::LoadDatabase(const std::string& path, std::string* error) {
    return LoadDatabaseFile(path, engine, error);
}

int SimCaptureHost::Connect(const std::string& device, const std::string& dumpPath) {
    const int result =
        ConnectToSimTarget(engine, device, dumpPath, &records, &records, &records, &reads, &records);
    // Only a running link is noted; after any other result Disconnect and the destructor leave the
    // engine alone.
    connected_ = result == commModule::kRunning;
    return result;
}

void SimCaptureHost::Disconnect() {
    if (!connected_)
        return;
    engine.Disconnect();
    connected_ = false;
}

bool SimTargetChild::Start(const std::string& program, const std::vector<std::string>& arguments,
                           int timeoutMs, std::string* error, const std::string& errPath) {
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        Stop();
        return false;
    };
    if (pid_ > 0)
        return fail("already running");
    int pipeFds[2];
    // Close-on-exec keeps the pipe's own descriptors out of the started program. The copy that
    // dup2 puts on standard output does not inherit the flag and survives.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return fail(std::string("pipe: ") + std::strerror(errno));
    std::vector<std::string> args{program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    // These pointers lead into the strings of args, which must not change until the exec. The
    // array is built before the fork because allocating memory in the child would not be
    // async-signal-safe.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // The target ends with the thread that started it (SIGTERM): a capture
    // that is killed leaves no target behind. The check after the request
    // covers a parent that died before it.
    const pid_t parent = ::getpid();
    const int errFd =
        errPath.empty() ? -1 : ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != parent ||
            ::dup2(pipeFds[1], STDOUT_FILENO) < 0 || (errFd >= 0 && ::dup2(errFd, STDERR_FILENO) < 0))
            ::_exit(127);
        ::execve(program.c_str(), argv.data(), environ);
        ::_exit(127);
    }
    // Saved at once, since the close calls below may overwrite errno before the fork's result is
    // looked at.
    const int spawnError = errno;
    // The parent gives up its copy of the write end as well; while it held one, read could not
    // report the end of output when the child dies.
    if (errFd >= 0)
        ::close(errFd);
    ::close(pipeFds[1]);
    // Stored before the fork's result is checked, so that Stop, called through fail, closes the
    // read end too.
    out_ = pipeFds[0];
    if (pid < 0)
        return fail(program + ": " + std::strerror(spawnError));
    pid_ = pid;
    // The first line is the port.
    std::string line;
    const uint64_t deadline = GetTickCount64() + static_cast<uint64_t>(timeoutMs);
    while (line.find('\n') == std::string::npos) {
        const uint64_t now = GetTickCount64();
        if (now >= deadline)
            return fail("no port from " + program);
        pollfd p{out_, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(deadline - now));
        if (ready < 0 && errno == EINTR)
            continue;
        // A timeout is not decided here: the loop goes round and the deadline test at its top ends
        // it.
        if (ready <= 0)
            continue;
        char buf[256];
        const ssize_t got = ::read(out_, buf, sizeof buf);
        if (got <= 0)
            return fail(program + " ended before naming its port");
        line.append(buf, static_cast<size_t>(got));
        if (line.size() > 4096)
            return fail("no port from " + program);
    }
    // The line may have come in several pieces. Text read beyond the first newline is dropped, and
    // the pipe stays open until Stop.
    port_ = line.substr(0, line.find('\n'));
    return true;
}

int SimTargetChild::Stop() {
    int code = -1;
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        // waitpid returns 0 while the child still runs, so this asks about every 10 ms for up to
        // 10 s. The blocking wait after SIGKILL then reaps the child. A child ended by a signal
        // has no exit code and leaves -1.
        const uint64_t deadline = GetTickCount64() + 10000;
        pid_t done = 0;
        while ((done = ::waitpid(pid_, &status, WNOHANG)) == 0 && GetTickCount64() < deadline)
            SleepMs(10);
        if (done == 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        } else if (done == pid_ && WIFEXITED(status)) {
            code = WEXITSTATUS(status);
        }
        // Forgetting the reaped pid makes a second Stop harmless: it sends no signal to a number
        // the system may have given away again.
        pid_ = -1;
    }
    if (out_ >= 0)
        ::close(out_);
    out_ = -1;
    return code;
}

bool RecordSimTargetDump(const std::string& database, const std::string& dumpPath, uint64_t frames, int64_t boundMs,
                         std::string& error) {
    LumbrixTran targetDb;
    if (!LoadDatabaseFile(database, targetDb, &error))
        return false;
    SimTargetOptions options;
    options.frames = frames;
    options.bytesPerSecond = 1e6;
    options.sysEvery = 13;
    // Declared before the host, so on an early return the host is destroyed, and thereby
    // disconnected, before the target goes.
    SimTarget target(targetDb.primaryDb, targetDb.l1Groups, options);
    const std::string slave = target.OpenPty(&error);
    if (slave.empty() || !target.Start())
        return false;
    SimCaptureHost host;
    if (!host.LoadDatabase(database, &error))
        return false;
    host.engine.waitTimes.generalAck = boundMs;
    if (host.Connect(slave, dumpPath) != commModule::kRunning) {
        error = "cannot connect";
        return false;
    }
    int out = 0;
    if (!host.engine.SetPrimModFilter(false, &out) || !target.WaitStreamed(boundMs)) {
        error = "the stream did not go out";
        return false;
    }
    // The recorder's l1 includes loss records, so the schedule's records and losses are added: 100
    // records and 2 losses mean waiting for 102.
    const SimStreamTotals totals = target.Schedule().Totals(frames);
    const bool arrived = host.records.WaitFor(
        [&](const CaptureCounts& c) {
            return c.l1 >= totals.l1Records + totals.l1Losses && c.primitives >= totals.primitives &&
                   c.sys >= totals.sysTraces;
        },
        boundMs);
    host.Disconnect();
    target.Stop();
    if (!arrived)
        error = "the capture did not bring every record";
    return arrived;
}
