/*
 * Blocks callers on one or several events using a single process-wide mutex and a condition
 * variable for each blocked call. WaitForAnyEvent first tries to take an event that is already
 * set; failing that, it registers a waiter with each event passed in and sleeps. Set raises the
 * state and wakes the registered waiters, which check the states again for themselves.
 * AEvent::Wait is the one-event case.
 */
#include "AEvent.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {
// All event state sits under one lock: waits are rare compared with the byte
// path, and one lock makes waiting on several events at once straightforward.
std::mutex& EventLock() {
    static std::mutex m;
    return m;
}
} // namespace

struct AEvent::Waiter {
    std::condition_variable cv;
};

AEvent::AEvent(Mode mode, bool initiallySet) : manual_(mode == ManualReset), state_(initiallySet) {}
AEvent::~AEvent() = default;

void AEvent::Set() {
    std::lock_guard<std::mutex> lock(EventLock());
    state_ = true;
    // Wakes all waiters even for an auto-reset event: the first to get the lock clears the state,
    // the others find nothing and sleep again.
    for (Waiter* w : waiters_)
        w->cv.notify_one();
}

void AEvent::Reset() {
    std::lock_guard<std::mutex> lock(EventLock());
    state_ = false;
}

bool AEvent::IsSet() const {
    std::lock_guard<std::mutex> lock(EventLock());
    return state_;
}

bool AEvent::Wait(int64_t timeoutMs) {
    AEvent* self = this;
    return WaitForAnyEvent(&self, 1, timeoutMs) == 0;
}

int WaitForAnyEvent(AEvent* const* events, size_t count, int64_t timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    std::unique_lock<std::mutex> lock(EventLock());
    auto take = [&]() -> int {
        for (size_t i = 0; i < count; ++i) {
            if (events[i]->state_) {
                if (!events[i]->manual_)
                    events[i]->state_ = false;
                return static_cast<int>(i);
            }
        }
        return kWaitTimeout;
    };
    int hit = take();
    if (hit != kWaitTimeout || timeoutMs == 0 || count == 0)
        return hit;
    AEvent::Waiter waiter;
    // The lock has been held since the failed take, so no Set can slip in before the waiter is
    // registered.
    for (size_t i = 0; i < count; ++i)
        events[i]->waiters_.push_back(&waiter);
    while ((hit = take()) == kWaitTimeout) {
        if (timeoutMs < 0) {
            waiter.cv.wait(lock);
        } else if (waiter.cv.wait_until(lock, deadline) == std::cv_status::timeout) {
            // A Set may have come in before the lock was regained, so look once more before
            // reporting a time-out.
            hit = take();
            break;
        }
    }
    // The waiter lives on this stack frame and must leave each list before the lock is released.
    for (size_t i = 0; i < count; ++i) {
        auto& ws = events[i]->waiters_;
        ws.erase(std::find(ws.begin(), ws.end(), &waiter));
    }
    return hit;
}
