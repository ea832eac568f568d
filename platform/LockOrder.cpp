/*
 * Keeps a list of held locks per thread and compares a new lock's rank with each entry before the
 * caller waits for it. Only the handler is shared between threads, under a plain mutex that takes
 * no part in the ranking.
 */
#include "LockOrder.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace lock_order {
namespace {
// Only the name's pointer is kept, so the text must outlive the hold.
struct HeldLock {
    int rank;
    const char* name;
};
// Plain storage: locks are still taken while the program's statics and
// thread-locals are destroyed. Deeper nesting than this is not recorded.
constexpr int kMaxHeld = 64;
thread_local HeldLock t_held[kMaxHeld];
thread_local int t_count = 0;

std::mutex g_handlerMutex;
ViolationHandler g_handler;

void Report(const std::string& text) {
    ViolationHandler handler;
    {
        // Copied out so that the handler runs unlocked and may itself replace the handler.
        std::lock_guard lock(g_handlerMutex);
        handler = g_handler;
    }
    if (handler) {
        handler(text);
        return;
    }
    std::fprintf(stderr, "%s\n", text.c_str());
    std::abort();
}
} // namespace

void Acquire(int rank, const char* name, bool check) {
    // Equal ranks pass: holding 10 and 20, taking 20 is fine, but 15 is reported against 20.
    if (check)
        for (int i = 0; i < t_count; ++i)
            if (t_held[i].rank > rank) {
                Report(std::string("lock order: taking ") + name + " (rank " + std::to_string(rank) +
                       ") while holding " + t_held[i].name + " (rank " + std::to_string(t_held[i].rank) + ")");
                break;
            }
    if (t_count < kMaxHeld)
        t_held[t_count++] = {rank, name};
}

void Release(int rank) {
    // Locks may be released in any order, so the newest entry of this rank is removed and later
    // ones close the gap.
    for (int i = t_count - 1; i >= 0; --i)
        if (t_held[i].rank == rank) {
            for (int j = i; j + 1 < t_count; ++j)
                t_held[j] = t_held[j + 1];
            --t_count;
            return;
        }
}

ViolationHandler SetViolationHandler(ViolationHandler handler) {
    std::lock_guard lock(g_handlerMutex);
    return std::exchange(g_handler, std::move(handler));
}
} // namespace lock_order
