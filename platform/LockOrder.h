#pragma once
// Lock ranks, checked in debug builds: a thread that holds a lock may take
// another only when its rank is not lower. A breach is reported to the
// violation handler (by default a line on stderr, then abort) before the
// lock is taken, so an order that could deadlock shows the first time it is
// run, not only on the day it deadlocks. Release builds check nothing.
//
//   RankedMutex<std::mutex> outer{10, "outer"};
//   RankedMutex<std::recursive_mutex> inner{20, "inner"};
//   std::lock_guard a(outer);
//   std::lock_guard b(inner);   // fine; the other way round is reported
#include <functional>
#include <string>

namespace lock_order {
#ifdef NDEBUG
inline constexpr bool kChecked = false;
#else
inline constexpr bool kChecked = true;
#endif

// The calling thread is about to take a lock of that rank (check: report a
// held lock of a higher rank first), or has given one back.
void Acquire(int rank, const char* name, bool check);
void Release(int rank);

// Replaces the handler of breaches (null: the default); returns the former.
using ViolationHandler = std::function<void(const std::string& text)>;
ViolationHandler SetViolationHandler(ViolationHandler handler);
} // namespace lock_order

// A mutex with a rank; usable with std::lock_guard and std::unique_lock.
template <class Mutex>
class RankedMutex {
public:
    RankedMutex(int rank, const char* name) : rank_(rank), name_(name) {}
    RankedMutex(const RankedMutex&) = delete;
    RankedMutex& operator=(const RankedMutex&) = delete;

    void lock() {
        if constexpr (lock_order::kChecked)
            lock_order::Acquire(rank_, name_, true);
        mutex_.lock();
    }
    // A try cannot deadlock: it is recorded, not checked.
    bool try_lock() {
        if (!mutex_.try_lock())
            return false;
        if constexpr (lock_order::kChecked)
            lock_order::Acquire(rank_, name_, false);
        return true;
    }
    void unlock() {
        if constexpr (lock_order::kChecked)
            lock_order::Release(rank_);
        mutex_.unlock();
    }
    int Rank() const { return rank_; }

private:
    Mutex mutex_;
    const int rank_;
    const char* const name_;
};
