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
#include <unistd.h>

#include "Time.h"

#include "DocCapture.h"
#include "LogDatabaseBlock.h"
#include "commModule.h"

namespace {
constexpr const char* kBufferFullNotice = "Lumbrix processing buffer full!";
} // namespace

void CaptureRecorder::OnL1Record(const L1_Trace& record) {
    std::lock_guard<std::mutex> lock(lock_);
    ++counts_.l1;
    if (record.recordType == 2)
        ++counts_.l1Lost;
    if (keep_)
        l1_.push_back(record);
    WakeWaiters();
}

void CaptureRecorder::OnSysRecord(const SYS_Trace& record) {
    std::lock_guard<std::mutex> lock(lock_);
    ++counts_.sys;
    if (keep_)
        sys_.push_back(record);
    WakeWaiters();
}

void CaptureRecorder::OnPsRecord(const PS_Trc_Prim& record) {
    std::lock_guard<std::mutex> lock(lock_);
    switch (record.kind) {
    case kPsPrimitive:
        ++counts_.primitives;
        break;
    case kPsLossIndicator:
        ++counts_.psLosses;
        break;
    case kPsErrorText:
        if (record.text == kBufferFullNotice)
            ++counts_.bufferFull;
        else
            ++counts_.psErrors;
        break;
    default:
        ++counts_.psOther;
        break;
    }
    if (keep_)
        ps_.push_back(record);
    WakeWaiters();
}

void CaptureRecorder::OnInfoText(const InfoText& record) {
    std::lock_guard<std::mutex> lock(lock_);
    ++counts_.info;
    if (keep_)
        info_.push_back(record);
    WakeWaiters();
}

CaptureCounts CaptureRecorder::Counts() const {
    std::lock_guard<std::mutex> lock(lock_);
    return counts_;
}

// Called with the lock held after every record: a waiter is woken only when
// its goal is reached, not once per record.
void CaptureRecorder::WakeWaiters() {
    for (const auto* goal : waiting_) {
        if ((*goal)(counts_)) {
            changed_.notify_all();
            return;
        }
    }
}

bool CaptureRecorder::WaitFor(const std::function<bool(const CaptureCounts&)>& done, int64_t timeoutMs) {
    std::unique_lock<std::mutex> lock(lock_);
    waiting_.push_back(&done);
    const bool reached =
        changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return done(counts_); });
    waiting_.erase(std::find(waiting_.begin(), waiting_.end(), &done));
    return reached;
}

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

void CaptureRecorder::Clear() {
    std::lock_guard<std::mutex> lock(lock_);
    counts_ = CaptureCounts();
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
                           int timeoutMs, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        Stop();
        return false;
    };
    if (pid_ > 0)
        return fail("already running");
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return fail(std::string("pipe: ") + std::strerror(errno));
    std::vector<std::string> args{program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // The target ends with the thread that started it (SIGTERM): a capture
    // that is killed leaves no target behind. The check after the request
    // covers a parent that died before it.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != parent ||
            ::dup2(pipeFds[1], STDOUT_FILENO) < 0)
            ::_exit(127);
        ::execve(program.c_str(), argv.data(), environ);
        ::_exit(127);
    }
    const int spawnError = errno;
    ::close(pipeFds[1]);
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
    port_ = line.substr(0, line.find('\n'));
    return true;
}

int SimTargetChild::Stop() {
    int code = -1;
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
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
        pid_ = -1;
    }
    if (out_ >= 0)
        ::close(out_);
    out_ = -1;
    return code;
}
