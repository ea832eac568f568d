#include "ExternalCommandRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "ExternalCommand.h"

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

// Without pidfds the loop looks at its children this often.
constexpr int kPollWithoutPidFdMs = 50;

} // namespace

ExternalCommandRunner::ExternalCommandRunner(ReportFn report) : report_(std::move(report)) {
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    worker_ = std::thread([this] { Loop(); });
}

ExternalCommandRunner::~ExternalCommandRunner() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    Wake();
    worker_.join();
    for (const Child& c : children_) {
        ::waitpid(c.pid, nullptr, WNOHANG);
        if (c.pidfd >= 0)
            ::close(c.pidfd);
    }
    if (wake_ >= 0)
        ::close(wake_);
}

void ExternalCommandRunner::Wake() {
    const uint64_t one = 1;
    (void)!::write(wake_, &one, sizeof one);
}

void ExternalCommandRunner::Run(std::vector<Line> lines) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(lines));
    }
    Wake();
}

bool ExternalCommandRunner::IdleLocked() const {
    return queue_.empty() && next_ >= current_.size() && !waiting_;
}

bool ExternalCommandRunner::WaitIdle(int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return idle_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return IdleLocked(); });
}

size_t ExternalCommandRunner::Children() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return children_.size();
}

void ExternalCommandRunner::Adopt(pid_t pid) {
    if (pid <= 0)
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        children_.push_back({pid, PidFd(pid), false});
    }
    Wake();
}

pid_t ExternalCommandRunner::Start(const std::vector<std::string>& argv, int outputFd, int* error) {
    if (error)
        *error = EINVAL;
    if (argv.empty() || argv[0].empty())
        return -1;
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
#ifdef POSIX_SPAWN_SETSID
    flags |= POSIX_SPAWN_SETSID;
#endif
    posix_spawnattr_setflags(&attr, flags);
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
    if (outputFd >= 0) {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
        posix_spawn_file_actions_adddup2(&actions, outputFd, 2);
    }
    pid_t pid = -1;
    // A name with a slash is a path; a bare name goes through PATH.
    const int failure = argv[0].find('/') == std::string::npos
                            ? ::posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ)
                            : ::posix_spawn(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (error)
        *error = failure;
    return failure == 0 ? pid : -1;
}

void ExternalCommandRunner::StartLines() {
    // The caller holds the lock.
    while (!waiting_) {
        if (next_ >= current_.size()) {
            if (queue_.empty())
                return;
            current_ = std::move(queue_.front());
            queue_.pop_front();
            next_ = 0;
            continue;
        }
        const Line& line = current_[next_++];
        if (line.argv.empty())
            continue;
        const pid_t pid = Start(line.argv);
        if (pid < 0) {
            // The rest of the command is not started.
            next_ = current_.size();
            if (report_)
                report_(ExternalCommandFailureText(line.text));
            continue;
        }
        children_.push_back({pid, PidFd(pid), line.wait});
        waiting_ = line.wait;
    }
}

void ExternalCommandRunner::Loop() {
    std::vector<pollfd> fds;
    for (;;) {
        bool anyWithoutPidFd = false;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (stop_)
                return;
            StartLines();
            if (IdleLocked())
                idle_.notify_all();
            fds.clear();
            fds.push_back({wake_, POLLIN, 0});
            for (const Child& c : children_) {
                fds.push_back({c.pidfd, POLLIN, 0});
                anyWithoutPidFd = anyWithoutPidFd || c.pidfd < 0;
            }
        }
        const int n = ::poll(fds.data(), fds.size(), anyWithoutPidFd ? kPollWithoutPidFdMs : -1);
        if (n < 0 && errno != EINTR)
            return;
        if (fds[0].revents) {
            uint64_t value;
            (void)!::read(wake_, &value, sizeof value);
        }
        std::lock_guard<std::mutex> lock(mutex_);
        // Reap whatever ended: waited lines let the command go on.
        for (size_t i = 0; i < children_.size();) {
            int status = 0;
            if (::waitpid(children_[i].pid, &status, WNOHANG) == children_[i].pid) {
                if (children_[i].waited)
                    waiting_ = false;
                if (children_[i].pidfd >= 0)
                    ::close(children_[i].pidfd);
                children_.erase(children_.begin() + static_cast<long>(i));
            } else {
                ++i;
            }
        }
    }
}
