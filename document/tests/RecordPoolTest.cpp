// The intake's record pools: every record taken goes back exactly once, is
// handed to one taker at a time, and the pool keeps no more than its slots.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "RecordPool.h"

namespace {

// The tests take records from a RecordPool through handles that give them back when destroyed, and
// check which are kept for reuse and which are freed. This counter is shared by all the tests: it
// rises with each constructed record and falls with each destroyed one, so it must be back at zero
// after a pool's scope ends.
std::atomic<int> liveRecords{0};

struct CountedRecord {
    CountedRecord() { liveRecords.fetch_add(1); }
    ~CountedRecord() { liveRecords.fetch_sub(1); }
    CountedRecord(const CountedRecord&) = delete;
    CountedRecord& operator=(const CountedRecord&) = delete;
    // Number of the thread using the record, or -1 while it is idle.
    std::atomic<int> holder{-1};
    int value = 0;
};

using Pool = RecordPool<CountedRecord>;

TEST(RecordPool, ARecordGoesBackOnceAndComesOutAgainAsItWasLeft) {
    {
        Pool pool;
        CountedRecord* first = nullptr;
        {
            Pool::Handle a = pool.Take();
            a->value = 7;
            first = a.get();
            EXPECT_EQ(pool.KeptCount(), 0);
        }
        EXPECT_EQ(pool.KeptCount(), 1);
        Pool::Handle b = pool.Take();
        EXPECT_EQ(b.get(), first);
        // The pool does not reset a returned record, so a taker must expect the previous values.
        EXPECT_EQ(b->value, 7);
        EXPECT_EQ(pool.KeptCount(), 0);
        // A second taker meanwhile gets a record of its own.
        Pool::Handle c = pool.Take();
        EXPECT_NE(c.get(), b.get());
        EXPECT_EQ(liveRecords.load(), 2);
    }
    EXPECT_EQ(liveRecords.load(), 0);
}

TEST(RecordPool, RecordsBeyondTheSlotsAreFreedWhenTheyComeBack) {
    {
        Pool pool;
        std::vector<Pool::Handle> taken;
        for (int i = 0; i < Pool::kSlots + 5; ++i)
            taken.push_back(pool.Take());
        EXPECT_EQ(liveRecords.load(), Pool::kSlots + 5);
        // All handles end here: kSlots records are kept and the other five are deleted.
        taken.clear();
        EXPECT_EQ(pool.KeptCount(), Pool::kSlots);
        EXPECT_EQ(liveRecords.load(), Pool::kSlots);
    }
    EXPECT_EQ(liveRecords.load(), 0);
}

TEST(RecordPool, ThreadsNeverShareARecordAndEveryRecordIsFreedOnce) {
    {
        Pool pool;
        std::atomic<int> shared{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&pool, &shared, t] {
                for (int i = 0; i < 20000; ++i) {
                    Pool::Handle a = pool.Take();
                    // A second record on every third pass varies how many are out at once.
                    Pool::Handle b = (i % 3 == 0) ? pool.Take() : nullptr;
                    int idle = -1;
                    // The exchange succeeds only on an idle record; a failure means another holder
                    // has it.
                    if (!a->holder.compare_exchange_strong(idle, t))
                        shared.fetch_add(1);
                    a->value = i;
                    if (a->value != i || a->holder.load() != t)
                        shared.fetch_add(1);
                    // The mark is cleared before the handles end, or the next taker would count a
                    // false clash.
                    a->holder.store(-1);
                }
            });
        }
        for (auto& thread : threads)
            thread.join();
        EXPECT_EQ(shared.load(), 0);
        EXPECT_LE(pool.KeptCount(), Pool::kSlots);
        // With all handles gone, the live records are exactly the kept ones.
        EXPECT_EQ(liveRecords.load(), pool.KeptCount());
    }
    EXPECT_EQ(liveRecords.load(), 0);
}

} // namespace
