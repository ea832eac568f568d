#pragma once
// The queue between the console (and other threads) and the Tcl thread: an
// unbounded list under a mutex with a manual-reset "items" event that is set
// while the list holds anything, so that a consumer can wait for an item or
// for a stop event at once. Nothing pushed is ever dropped.
//
//   BlockingQueue<std::string> q;
//   q.Push("puts hi");
//   if (q.Wait(kInfinite, &stop) == 1 && q.Pop(line)) ...
#include <atomic>
#include <cstddef>
#include <deque>
#include <mutex>

#include "AEvent.h"

template <class T> class BlockingQueue {
public:
    // Wait results besides kWaitTimeout.
    static constexpr int kStopped = 0;
    static constexpr int kItem = 1;

    void Push(T item) {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(item));
        size_.store(items_.size(), std::memory_order_release);
        ready_.Set();
    }
    // Waits at most timeoutMs (kInfinite: no limit) for an item or for the
    // stop event (tested first): kStopped, kItem or kWaitTimeout. A consumer
    // that saw kItem still tests Pop: another consumer may have won.
    int Wait(int64_t timeoutMs, AEvent* stop = nullptr) {
        if (!stop)
            return ready_.Wait(timeoutMs) ? kItem : kWaitTimeout;
        AEvent* events[2] = {stop, &ready_};
        const int index = WaitForAnyEvent(events, 2, timeoutMs);
        return index == 0 ? kStopped : index == 1 ? kItem : kWaitTimeout;
    }
    bool IsEmpty() const { return size_.load(std::memory_order_acquire) == 0; }
    size_t Size() const { return size_.load(std::memory_order_acquire); }
    // Takes the front item; false when the list is empty.
    bool Pop(T& item) {
        if (IsEmpty())
            return false;
        std::lock_guard lock(mutex_);
        if (items_.empty())
            return false;
        item = std::move(items_.front());
        items_.pop_front();
        size_.store(items_.size(), std::memory_order_release);
        if (items_.empty())
            ready_.Reset();
        return true;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        items_.clear();
        size_.store(0, std::memory_order_release);
        ready_.Reset();
    }

private:
    mutable std::mutex mutex_;
    std::deque<T> items_;
    std::atomic<size_t> size_{0};
    AEvent ready_{AEvent::ManualReset, false};
};
