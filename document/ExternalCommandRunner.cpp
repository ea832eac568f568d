/*
 * Starts queued command lines on a worker thread and collects the processes as they end. Callers
 * change the shared state under the mutex and then write to an eventfd, which brings the worker
 * out of its poll. Each round of the worker starts what may be started, announces idleness, sleeps
 * without the lock and then reaps. A line to be waited for blocks further starts until the reaping
 * step sees its process end.
 */
#include "ExternalCommandRunner.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "ChildProcess.h"
#include "ExternalCommand.h"

namespace {

// Without pidfds the loop looks at its children this often.
constexpr int kPollWithoutPidFdMs = 50;

} // namespace

ExternalCommandRunner::ExternalCommandRunner(ReportFn report) : report_(std::move(report)) {
    // Must exist before the worker starts, since the loop polls it. Several wakes before one read
    // add up in the counter and are cleared together; nothing is lost, because each round looks at
    // the whole state again.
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
    // After the join no worker touches the list, so it is walked without the lock. WNOHANG
    // collects only children that have already ended.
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
    // Idle does not mean that no process runs: children started without waiting are not
    // considered.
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
        // Entered as not waited for, so its end does not release a line the current command is
        // waiting on. The wake afterwards makes the loop build a new poll list that includes this
        // process.
        children_.push_back({pid, OpenPidFd(pid), false});
    }
    Wake();
}

pid_t ExternalCommandRunner::Start(const std::vector<std::string>& argv, int outputFd, int* error) {
    SpawnOptions options;
    options.newSession = true;
    if (outputFd >= 0) {
        options.io = SpawnOptions::Io::ToOutput;
        options.output = outputFd;
    }
    return SpawnChild(argv, options, error);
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
            // Called with the mutex held, so the report function must not call back into Run,
            // Adopt, WaitIdle or Children of this object.
            if (report_)
                report_(ExternalCommandFailureText(line.text));
            continue;
        }
        children_.push_back({pid, OpenPidFd(pid), line.wait});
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
            // A child without a pidfd has -1 here, which poll ignores; its end is noticed only
            // through the short timeout chosen below.
            for (const Child& c : children_) {
                fds.push_back({c.pidfd, POLLIN, 0});
                anyWithoutPidFd = anyWithoutPidFd || c.pidfd < 0;
            }
        }
        // Sleeps without the lock so that Run and Adopt can get in. Only the wake entry's result
        // is looked at; for the children, waking up is enough, as all of them are checked below.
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
                // StartLines starts nothing while waiting_ is set, so at most one waited child
                // exists and its end may clear the flag.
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
