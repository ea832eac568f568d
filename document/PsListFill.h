#pragma once
// One pass over the stored PS records that fills the PS lists registered
// after their records (an opened log's integrated, air-message, module and
// named-filter lists): each list gets, in record order, exactly the records
// its rule takes, the way the record handlers would have filed them.
//
// CLumbrixDoc::PreparePsListFill makes one on the user-interface thread;
// Run does the pass on any thread, holding the document's record lock for
// one chunk of records at a time. While it runs the record handlers leave
// its lists alone and the pass files every record stored up to its end, so
// no record is lost or listed twice. Cancel stops it at the next chunk: its
// lists keep the records filed so far and the handlers take them over. A
// refilter or a reset of the lists supersedes it: it stops without filing.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "WorksheetFilters.h"

class CLumbrixDoc;

class PsListFill {
public:
    PsListFill(const PsListFill&) = delete;
    PsListFill& operator=(const PsListFill&) = delete;

    // The pass; returns when it caught up with the store, was cancelled or
    // superseded.
    void Run();
    // Any thread.
    void Cancel() { cancel_.store(true); }
    bool Cancelled() const { return cancel_.load(); }
    bool Finished() const { return finished_.load(std::memory_order_acquire); }
    // Waits at most bound for Run to return; whether it returned.
    bool WaitFinished(std::chrono::milliseconds bound);
    // Records to pass when it started, and passed so far (for progress).
    int64_t Total() const { return total_; }
    int64_t Done() const { return done_.load(std::memory_order_relaxed); }
    // The lists it fills (not list -1: that one only counts and was filled
    // when the pass was prepared).
    std::vector<int32_t> Keys() const;

    // Called on the pass's thread between two chunks, the record lock free,
    // in every pass (null: none): tests hold a pass there until they have
    // seen the lists part filled.
    static void SetChunkHook(std::function<void()> hook);

private:
    friend class CLumbrixDoc;
    PsListFill(CLumbrixDoc& doc, uint64_t generation, int64_t total)
        : doc_(doc), generation_(generation), total_(total) {}

    CLumbrixDoc& doc_;
    const uint64_t generation_;
    const int64_t total_;
    bool air_ = false;
    std::vector<int32_t> modules_; // sorted module keys
    std::vector<std::pair<int32_t, WorksheetFilter>> named_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> finished_{false};
    std::mutex endMutex_;
    std::condition_variable ended_;
    std::atomic<int64_t> done_{0};
};
