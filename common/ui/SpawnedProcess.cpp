/*
 * Runs one child process at a time and reports its end through the event loop. Start spawns the
 * child and sets up a watcher, a notifier on a pidfd or else a timer, and either one leads to
 * OnMaybeEnded, which reaps the child and calls onFinished. WaitForFinished blocks and reaps
 * through the same TryReap, but does not call onFinished.
 */
#include "SpawnedProcess.h"

#include <QSocketNotifier>
#include <QTimer>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "ChildProcess.h"

namespace {
// Without a pidfd the end is looked for this often.
constexpr int kPollWithoutPidFdMs = 50;
} // namespace

SpawnedProcess::SpawnedProcess(QObject* parent) : QObject(parent) {}

SpawnedProcess::~SpawnedProcess() {
    onFinished = nullptr;
    if (IsRunning()) {
        // SIGKILL cannot be caught or ignored, so the unlimited wait that follows can reap the
        // child instead of leaving a zombie.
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
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    SpawnOptions options;
    options.io = SpawnOptions::Io::Null;
    int failure = 0;
    const pid_t pid = SpawnChild(argv, options, &failure);
    if (pid < 0) {
        if (error)
            *error = std::strerror(failure);
        return false;
    }
    pid_ = pid;
    pidfd_ = OpenPidFd(pid);
    // A pidfd becomes readable when its process ends, so the event loop wakes without polling.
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

// Fills the results only when it returns true: an exit with code 3 gives 3 and no crash, an end by
// a signal gives -1 and a crash.
bool SpawnedProcess::TryReap(int* exitCode, bool* crashed) {
    int status = 0;
    const pid_t got = ::waitpid(pid_, &status, WNOHANG);
    if (got == 0 || (got < 0 && errno == EINTR))
        return false;
    // Reaped (or no longer ours to reap: counted as a crash).
    *crashed = got < 0 || !WIFEXITED(status);
    *exitCode = got > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The system may give a reaped id to another process, so it must not be kept for a later kill
    // or waitpid.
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
    // The child is checked before the time, so a wait of 0 ms still notices one that has already
    // ended.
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
            // Whatever poll returns, the loop asks waitpid again, so an early wake does no harm.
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
    // A wake can find the child still running, as a timer tick often does, or already reaped by
    // WaitForFinished.
    if (!IsRunning() || !TryReap(&exitCode, &crashed))
        return;
    if (onFinished)
        onFinished(exitCode, crashed);
}

void SpawnedProcess::StopWatching() {
    // Possibly called from the watcher's own signal: it goes later.
    if (notifier_) {
        // Deletion is deferred, so the notifier is switched off before the descriptor it watches
        // is closed below.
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
