#include "SpawnedProcess.h"

#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

extern char** environ;

namespace {
int PidFd(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}
// Without a pidfd the end is looked for this often.
constexpr int kPollWithoutPidFdMs = 50;
} // namespace

SpawnedProcess::SpawnedProcess(QObject* parent) : QObject(parent) {}

SpawnedProcess::~SpawnedProcess() {
    onFinished = nullptr;
    if (IsRunning()) {
        Kill();
        WaitForFinished(-1);
    }
    StopWatching();
}

bool SpawnedProcess::Start(const std::string& program, const std::vector<std::string>& args,
                           std::string* error) {
    if (IsRunning()) {
        if (error)
            *error = "already running";
        return false;
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int failure = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (failure != 0) {
        if (error)
            *error = std::strerror(failure);
        return false;
    }
    pid_ = pid;
    pidfd_ = PidFd(pid);
    if (pidfd_ >= 0) {
        notifier_ = new QSocketNotifier(pidfd_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] { OnMaybeEnded(); });
    } else {
        poll_ = new QTimer(this);
        connect(poll_, &QTimer::timeout, this, [this] { OnMaybeEnded(); });
        poll_->start(kPollWithoutPidFdMs);
    }
    return true;
}

void SpawnedProcess::Terminate() {
    if (IsRunning())
        ::kill(pid_, SIGTERM);
}

void SpawnedProcess::Kill() {
    if (IsRunning())
        ::kill(pid_, SIGKILL);
}

bool SpawnedProcess::TryReap(int* exitCode, bool* crashed) {
    int status = 0;
    const pid_t got = ::waitpid(pid_, &status, WNOHANG);
    if (got == 0 || (got < 0 && errno == EINTR))
        return false;
    // Reaped (or no longer ours to reap: counted as a crash).
    *crashed = got < 0 || !WIFEXITED(status);
    *exitCode = got > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    pid_ = -1;
    StopWatching();
    return true;
}

bool SpawnedProcess::WaitForFinished(int ms) {
    if (!IsRunning())
        return true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    int exitCode = 0;
    bool crashed = false;
    while (!TryReap(&exitCode, &crashed)) {
        int wait = kPollWithoutPidFdMs;
        if (ms >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            wait = static_cast<int>(std::min<long long>(left.count(), kPollWithoutPidFdMs));
        }
        if (pidfd_ >= 0) {
            pollfd p{pidfd_, POLLIN, 0};
            ::poll(&p, 1, ms >= 0 ? wait : -1);
        } else {
            ::usleep(static_cast<useconds_t>(wait) * 1000);
        }
    }
    return true;
}

void SpawnedProcess::OnMaybeEnded() {
    int exitCode = 0;
    bool crashed = false;
    if (!IsRunning() || !TryReap(&exitCode, &crashed))
        return;
    if (onFinished)
        onFinished(exitCode, crashed);
}

void SpawnedProcess::StopWatching() {
    // Possibly called from the watcher's own signal: it goes later.
    if (notifier_) {
        notifier_->setEnabled(false);
        notifier_->deleteLater();
        notifier_ = nullptr;
    }
    if (poll_) {
        poll_->stop();
        poll_->deleteLater();
        poll_ = nullptr;
    }
    if (pidfd_ >= 0) {
        ::close(pidfd_);
        pidfd_ = -1;
    }
}
