/*
 * Tests the event class: manual and automatic reset, initial state, time-outs, and waits on
 * several events at once. Zero time-outs poll the state without blocking, so the state checks need
 * no second thread; where threads are involved, a short sleep makes it likely that the waiter is
 * already blocked.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "AEvent.h"

namespace {
using Clock = std::chrono::steady_clock;
long ElapsedMs(Clock::time_point since) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}
} // namespace

// A successful wait leaves the event set until Reset.
TEST(AEvent, ManualResetStaysSetForEveryWaiter) {
    AEvent e(AEvent::ManualReset);
    EXPECT_FALSE(e.Wait(0));
    e.Set();
    EXPECT_TRUE(e.Wait(0));
    EXPECT_TRUE(e.Wait(0));
    EXPECT_TRUE(e.IsSet());
    e.Reset();
    EXPECT_FALSE(e.Wait(0));
}

TEST(AEvent, AutoResetReleasesOneWaitAndResets) {
    AEvent e(AEvent::AutoReset);
    e.Set();
    EXPECT_TRUE(e.Wait(0));
    // The first wait consumed the signal, so a second poll finds nothing.
    EXPECT_FALSE(e.Wait(0));
    EXPECT_FALSE(e.IsSet());
}

TEST(AEvent, InitialStateIsHonoured) {
    AEvent m(AEvent::ManualReset, true), a(AEvent::AutoReset, true);
    EXPECT_TRUE(m.Wait(0));
    EXPECT_TRUE(a.Wait(0));
    // An initial signal is used up like one from Set.
    EXPECT_FALSE(a.Wait(0));
}

TEST(AEvent, TimeoutElapsesWhenNeverSet) {
    AEvent e;
    auto t0 = Clock::now();
    EXPECT_FALSE(e.Wait(50));
    // The bound sits 5 ms below the time-out, leaving room for rounding between clocks.
    EXPECT_GE(ElapsedMs(t0), 45);
}

TEST(AEvent, SetFromAnotherThreadWakesInfiniteWait) {
    AEvent e;
    std::thread t([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        e.Set();
    });
    EXPECT_TRUE(e.Wait(kInfinite));
    t.join();
}

TEST(AEvent, AutoResetWakesExactlyOneOfTwoWaiters) {
    AEvent e(AEvent::AutoReset);
    std::atomic<int> woken{0};
    auto body = [&] {
        // The limit ends a waiter that no Set reaches, so a failing test does not hang in join.
        if (e.Wait(60000))
            woken++;
    };
    std::thread a(body), b(body);
    // Most often both threads are blocked by now; the outcome is the same
    // when one of them only comes to the event after the Set.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    e.Set();
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (woken.load() == 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(woken.load(), 1) << "one Set releases one waiter";
    EXPECT_FALSE(e.IsSet()) << "the released waiter consumed the signal";
    // The other one keeps waiting until the next Set.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // A Set that released both waiters would show 2 here.
    EXPECT_EQ(woken.load(), 1);
    e.Set();
    a.join();
    b.join();
    EXPECT_EQ(woken.load(), 2);
}

TEST(WaitForAnyEvent, ReturnsLowestSignalledIndexAndConsumesOnlyIt) {
    AEvent a(AEvent::AutoReset), b(AEvent::AutoReset), c(AEvent::ManualReset);
    std::vector<AEvent*> all{&a, &b, &c};
    EXPECT_EQ(WaitForAnyEvent(all, 0), kWaitTimeout);
    b.Set();
    c.Set();
    // Both b and c are set; index 1 wins and c keeps its signal for the next call.
    EXPECT_EQ(WaitForAnyEvent(all, 0), 1);
    EXPECT_FALSE(b.IsSet());
    EXPECT_TRUE(c.IsSet());
    EXPECT_EQ(WaitForAnyEvent(all, 0), 2);
    EXPECT_EQ(WaitForAnyEvent(all, 0), 2) << "manual reset stays set";
}

TEST(WaitForAnyEvent, WakesOnAnyAndTimesOut) {
    AEvent a, b;
    std::vector<AEvent*> all{&a, &b};
    std::thread t([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        b.Set();
    });
    EXPECT_EQ(WaitForAnyEvent(all, 30000), 1);
    t.join();
    // Clears b so that the following wait has nothing to find and must run its full 40 ms.
    b.Reset();
    auto t0 = Clock::now();
    EXPECT_EQ(WaitForAnyEvent(all, 40), kWaitTimeout);
    EXPECT_GE(ElapsedMs(t0), 35);
}
