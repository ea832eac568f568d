/*
 * Tracks adopted child processes in one map, with a detached thread per child that waits for its
 * end, reaps it and updates its entry. The mutex guards the map, and ended_ wakes Kill after the
 * reaping. An entry goes once its child is both ended and released, in either order.
 */
#include "ForkpChildren.h"

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <system_error>
#include <thread>

ForkpChildren& ForkpChildren::Instance() {
    static ForkpChildren* instance = new ForkpChildren;
    return *instance;
}

void ForkpChildren::Adopt(pid_t pid) {
    {
        // The entry must exist before the thread starts, or Wait could find nothing to mark.
        std::lock_guard lock(mutex_);
        children_[pid] = Child{};
    }
    try {
        std::thread([this, pid] { Wait(pid); }).detach();
    } catch (const std::system_error&) {
        std::lock_guard lock(mutex_);
        children_.erase(pid); // no waiter: forkp no longer answers for it
    }
}

void ForkpChildren::Wait(pid_t pid) {
    // Waits for the end without reaping: while the entry says "running" the
    // pid cannot be taken by another process, so Kill may signal it.
    siginfo_t info{};
    while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    // Reaping and clearing the running flag share one lock, so Kill cannot signal a pid that is
    // already free.
    std::lock_guard lock(mutex_);
    int status = 0;
    waitpid(pid, &status, WNOHANG);
    const auto it = children_.find(pid);
    if (it != children_.end()) {
        if (it->second.released)
            children_.erase(it);
        else
            it->second.running = false;
    }
    ended_.notify_all();
}

bool ForkpChildren::IsRunning(pid_t pid) const {
    std::lock_guard lock(mutex_);
    const auto it = children_.find(pid);
    return it != children_.end() && it->second.running;
}

bool ForkpChildren::Kill(pid_t pid) {
    std::unique_lock lock(mutex_);
    const auto it = children_.find(pid);
    if (it == children_.end() || !it->second.running || kill(pid, SIGKILL) != 0)
        return false;
    // Wait erases a released entry, so a missing one also means reaped.
    ended_.wait(lock, [&] {
        const auto found = children_.find(pid);
        return found == children_.end() || !found->second.running;
    });
    return true;
}

void ForkpChildren::Release(pid_t pid) {
    std::lock_guard lock(mutex_);
    const auto it = children_.find(pid);
    if (it == children_.end())
        return;
    if (it->second.running)
        it->second.released = true;
    else
        children_.erase(it);
}

size_t ForkpChildren::Size() const {
    std::lock_guard lock(mutex_);
    return children_.size();
}
