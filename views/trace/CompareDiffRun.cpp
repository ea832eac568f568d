/*
 * Runs the pairs in order on one worker thread and gathers their output in a text local to Loop,
 * which is published under the mutex together with the done flag. The eventfd stop_ is the only
 * signal into the worker: the destructor writes it, RunOne polls it beside the diff's pipe, and
 * Loop reads it between pairs.
 */
#include "CompareDiffRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "CompareProgram.h"
#include "ExternalCommandRunner.h"
#include "TextFormat.h"

namespace {

using Clock = std::chrono::steady_clock;

} // namespace

// A time-out of 0 or less becomes the default. The eventfd is made before the thread starts, since
// the worker uses it without a lock.
CompareDiffRun::CompareDiffRun(std::vector<RecordComparePair> pairs, int timeoutMs, DoneFn done, std::string program)
    : pairs_(std::move(pairs)), timeoutMs_(timeoutMs > 0 ? timeoutMs : kDefaultDiffTimeoutMs), done_(std::move(done)),
      program_(std::move(program)) {
    stop_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    worker_ = std::thread([this] { Loop(); });
}

// The join also waits for the done function, so that function must neither destroy the run nor
// wait for the thread that does.
CompareDiffRun::~CompareDiffRun() {
    const uint64_t one = 1;
    if (stop_ >= 0)
        (void)!::write(stop_, &one, sizeof one);
    worker_.join();
    if (stop_ >= 0)
        ::close(stop_);
}

bool CompareDiffRun::Wait(int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return finished_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return done_flag_; });
}

bool CompareDiffRun::Done() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return done_flag_;
}

std::string CompareDiffRun::Text() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return text_;
}

std::string CompareDiffRun::PairHeading(int64_t first, int64_t second) {
    return "==== Record " + std::to_string(first) + " : Record " + std::to_string(second) + " ====\n";
}

void CompareDiffRun::Loop() {
    std::string text;
    for (const RecordComparePair& pair : pairs_) {
        if (!text.empty() && text.back() != '\n')
            text += '\n';
        if (!text.empty())
            text += '\n';
        text += PairHeading(pair.firstRecord, pair.secondRecord);
        RunOne(pair, text);
        // RunOne only polls the eventfd and leaves its count in place, so a stop seen there is
        // still readable here. The descriptor is non-blocking: without a stop the read fails at
        // once and the next pair runs.
        uint64_t value = 0;
        if (::read(stop_, &value, sizeof value) == static_cast<ssize_t>(sizeof value)) {
            text += "\n(stopped)\n";
            break;
        }
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        text_ = text;
        done_flag_ = true;
    }
    finished_.notify_all();
    // Called outside the lock, so it may use Text() or Done(). Wait() can return before it has
    // finished.
    if (done_)
        done_(text);
}

void CompareDiffRun::RunOne(const RecordComparePair& pair, std::string& out) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        out += FillFirstString(kStartCompareFailedText, program_) + "\n";
        return;
    }
    // The parent's copy of the write end is closed right after the start; while it stayed open,
    // the read below would never see the end of the output.
    const pid_t pid = ExternalCommandRunner::Start({program_, "-u", pair.first, pair.second}, fds[1]);
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        out += FillFirstString(kStartCompareFailedText, program_) + "\n";
        return;
    }
    const size_t start = out.size();
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs_);
    bool timedOut = false, stopped = false, cut = false;
    char buffer[65536];
    for (;;) {
        // The deadline covers the whole diff, so each poll gets only what is left: after 9990 of
        // 10000 ms, 10 ms.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd polls[2] = {{fds[0], POLLIN, 0}, {stop_, POLLIN, 0}};
        const int n = ::poll(polls, 2, static_cast<int>(left));
        if (n < 0 && errno != EINTR)
            break;
        if (n <= 0)
            continue;
        if (polls[1].revents) {
            stopped = true;
            break;
        }
        const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            break; // the diff closed its output
        // The limit counts this diff's bytes only, from start on. A chunk that would pass it is
        // dropped whole.
        if (out.size() - start + static_cast<size_t>(got) > kMaxOutputBytes) {
            cut = true;
            break;
        }
        out.append(buffer, static_cast<size_t>(got));
    }
    ::close(fds[0]);
    if (timedOut || stopped || cut)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!out.empty() && out.back() != '\n')
        out += '\n';
    // A killed diff has no exit status, so the flags are tested first. By diff's convention 0
    // means equal, 1 different and more is trouble; a stop gets its note from Loop.
    if (timedOut)
        out += "(the comparison took longer than " + std::to_string(timeoutMs_) + " ms and was stopped)\n";
    else if (cut)
        out += "(the comparison's output was cut off)\n";
    else if (!stopped && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        out += "(no differences)\n";
    else if (!stopped && !(WIFEXITED(status) && WEXITSTATUS(status) == 1))
        out += "(the comparison failed)\n";
}
