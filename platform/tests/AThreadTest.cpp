/*
 * Tests thread start, stop, restart and suspension through a small looping worker, and the
 * critical section through nested guards and two competing threads. The worker's counters show
 * from outside whether its body was entered and whether it got past the suspension point.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "ACriticalSection.h"
#include "AEvent.h"
#include "AThread.h"

namespace {
class Worker : public AThread {
public:
    // Stops here, while stop_ and the counters that Run uses still exist; they are destroyed
    // before the base class.
    ~Worker() override { Stop(); }
    void Stop() override {
        stop_.Set();
        // A suspended body would not get back to its check of stop_, and Join would wait for ever.
        Resume();
        Join();
        // Cleared after the join, so that a later Start does not end at once.
        stop_.Reset();
    }
    int Run() override {
        ran_++;
        while (!stop_.Wait(1)) {
            WaitWhileSuspended();
            loops_++;
        }
        return 42;
    }
    AEvent stop_{AEvent::ManualReset};
    std::atomic<int> ran_{0};
    std::atomic<long> loops_{0};
};
} // namespace

TEST(AThread, JoinWithoutStartReturnsZero) {
    Worker w;
    EXPECT_EQ(w.Join(), 0);
    EXPECT_FALSE(w.IsStarted());
}

TEST(AThread, StartStopJoinAndRestart) {
    Worker w;
    ASSERT_TRUE(w.Start());
    EXPECT_TRUE(w.IsStarted());
    EXPECT_NE(w.ThreadId(), 0u);
    const uint32_t first = w.ThreadId();
    w.Stop();
    EXPECT_FALSE(w.IsStarted());
    EXPECT_EQ(w.ExitCode(), 42);
    EXPECT_EQ(w.Join(), 0) << "a second Join after a successful one does nothing";
    ASSERT_TRUE(w.Start()) << "a finished object may be started anew";
    EXPECT_NE(w.ThreadId(), first);
    w.Stop();
    EXPECT_EQ(w.ran_.load(), 2);
}

TEST(AThread, StartTwiceWhileRunningFails) {
    Worker w;
    ASSERT_TRUE(w.Start());
    EXPECT_FALSE(w.Start());
    w.Stop();
}

TEST(AThread, SuspendHoldsTheBodyUntilResume) {
    Worker w;
    // Suspended before Start, so the body cannot pass WaitWhileSuspended and count a loop first.
    w.Suspend();
    ASSERT_TRUE(w.Start());
    // The body reaches its safe point and blocks there.

    for (int i = 0; i < 50; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(w.loops_.load(), 0);
    EXPECT_TRUE(w.IsSuspended());
    w.Resume();
    while (w.loops_.load() == 0)
        std::this_thread::yield();
    w.Suspend();
    // Stop resumes a suspended thread before joining it.
    w.Stop();
    EXPECT_FALSE(w.IsStarted());
}

TEST(ACriticalSection, NestedGuardsOnOneThreadDoNotBlock) {
    ACriticalSection cs;
    {
        ALockGuard a(cs);
        // A second lock by the owning thread must succeed, or the test would block here.
        ALockGuard b(&cs);
        SUCCEED();
    }
    EXPECT_TRUE(cs.TryLock());
    cs.Unlock();
}

TEST(ACriticalSection, ExcludesOtherThreads) {
    ACriticalSection cs;
    long counter = 0;
    class Adder : public AThread {
    public:
        Adder(ACriticalSection& cs, long& c) : cs_(cs), c_(c) {}
        ~Adder() override { Join(); }
        void Stop() override { Join(); }
        int Run() override {
            for (int i = 0; i < 100000; ++i) {
                ALockGuard g(cs_);
                // Without the lock, simultaneous increments could be lost and the total fall short
                // of 200000.
                ++c_;
            }
            return 0;
        }
        ACriticalSection& cs_;
        long& c_;
    };
    Adder a(cs, counter), b(cs, counter);
    ASSERT_TRUE(a.Start());
    ASSERT_TRUE(b.Start());
    a.Stop();
    b.Stop();
    EXPECT_EQ(counter, 200000);
}
