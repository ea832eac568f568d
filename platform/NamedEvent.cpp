/*
 * Builds an event shared between processes on one futex word in shared memory. Set raises bit 0
 * and wakes the sleepers; Wait loops over reading the word, taking the bit, checking the stop
 * signal and the deadline, and sleeping only while the word is unchanged. A StopSignal joins in
 * through the list of watched words, whose counter bits it changes to end a sleep.
 */
#include "NamedEvent.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

namespace {
constexpr uint32_t kSignalledBit = 1;
// Adding 2 leaves bit 0 alone: 5 becomes 7, and 0xFFFFFFFF wraps to 1, both still signalled.
constexpr uint32_t kWakeStep = 2;

std::atomic_ref<uint32_t> Word(uint32_t* word) {
    return std::atomic_ref<uint32_t>(*word);
}

// Wakes every waiter of a word in any process.
void WakeAll(uint32_t* word) {
    // The private futex flag must stay off, or waiters in other processes would not be found.
    syscall(SYS_futex, word, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

// Sleeps while the word still holds the value seen, at most until the
// deadline (nullptr: no limit). Wakes, changes and time-outs all return.
void SleepOnWord(uint32_t* word, uint32_t seen, const timespec* deadline) {
    // This operation takes an absolute CLOCK_MONOTONIC deadline, so repeated sleeps need no new
    // time-out.
    syscall(SYS_futex, word, FUTEX_WAIT_BITSET, seen, deadline, nullptr, FUTEX_BITSET_MATCH_ANY);
}

timespec MonotonicNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

bool NotBefore(const timespec& a, const timespec& b) {
    return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec >= b.tv_nsec);
}
} // namespace

void StopSignal::Set() {
    // Stored before the words change, so a waiter woken by the change finds the flag set.
    set_.store(true);
    std::lock_guard<std::mutex> lock(mutex_);
    for (uint32_t* word : watched_) {
        // Changing the word makes a waiter that is about to sleep on it return.
        Word(word).fetch_add(kWakeStep);
        WakeAll(word);
    }
}

bool StopSignal::Take() {
    if (manual_)
        return set_.load();
    return set_.exchange(false);
}

void StopSignal::Watch(uint32_t* word) {
    std::lock_guard<std::mutex> lock(mutex_);
    watched_.push_back(word);
}

void StopSignal::Unwatch(uint32_t* word) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Two waits on one event list its word twice; each removes one entry.
    auto it = std::find(watched_.begin(), watched_.end(), word);
    if (it != watched_.end())
        watched_.erase(it);
}

bool NamedEvent::Create(const std::string& name, AEvent::Mode mode) {
    return Attach(name, mode, true);
}

bool NamedEvent::Open(const std::string& name, AEvent::Mode mode) {
    return Attach(name, mode, false);
}

bool NamedEvent::Attach(const std::string& name, AEvent::Mode mode, bool create) {
    Close();
    const NamedSharedMemory::Status status =
        create ? memory_.Create(name, kObjectSize) : memory_.Open(name, kObjectSize);
    if (status != NamedSharedMemory::kOk)
        return false;
    word_ = reinterpret_cast<uint32_t*>(memory_.Data());
    manual_ = mode == AEvent::ManualReset;
    return true;
}

void NamedEvent::Close() {
    word_ = nullptr;
    memory_.Close();
}

void NamedEvent::Set() {
    if (!word_)
        return;
    if ((Word(word_).fetch_or(kSignalledBit) & kSignalledBit) == 0)
        WakeAll(word_);
}

void NamedEvent::Reset() {
    if (word_)
        Word(word_).fetch_and(~kSignalledBit);
}

bool NamedEvent::IsSet() const {
    return word_ && (Word(word_).load() & kSignalledBit) != 0;
}

NamedEvent::WaitResult NamedEvent::Wait(int64_t timeoutMs, StopSignal* stop) {
    if (!word_)
        return kTimedOut;
    timespec deadline{};
    const bool limited = timeoutMs >= 0;
    if (limited) {
        deadline = MonotonicNow();
        // At 10 s and 800000000 ns, 1500 ms gives 11 s and 1300000000 ns, carried to 12 s and
        // 300000000 ns.
        deadline.tv_sec += static_cast<time_t>(timeoutMs / 1000);
        deadline.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_nsec -= 1000000000L;
            ++deadline.tv_sec;
        }
    }
    // Registered before the loop first checks the signal: a Set after that check changes the word,
    // and the sleep returns at once.
    if (stop)
        stop->Watch(word_);
    WaitResult result = kTimedOut;
    for (;;) {
        uint32_t seen = Word(word_).load();
        if (seen & kSignalledBit) {
            // Of several auto-reset waiters one wins the exchange; the others read the word again.
            if (manual_ || Word(word_).compare_exchange_strong(seen, seen & ~kSignalledBit)) {
                result = kSignalled;
                break;
            }
            continue;
        }
        if (stop && stop->Take()) {
            result = kStopped;
            break;
        }
        if (limited && (timeoutMs == 0 || NotBefore(MonotonicNow(), deadline)))
            break;
        SleepOnWord(word_, seen, limited ? &deadline : nullptr);
    }
    if (stop)
        stop->Unwatch(word_);
    return result;
}
