#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "WorkWithProgress.h"

namespace {

// The work runs on a thread of its own while the caller's steps go on (this
// work ends only after three steps were seen); every step runs on the
// calling thread; the call returns once the work has ended.
TEST(WorkWithProgressTest, StepsRunOnTheCallerWhileTheWorkRunsOnItsOwnThread) {
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> steps{0};
    std::vector<std::thread::id> stepThreads;
    std::thread::id workThread;
    bool workEnded = false;
    RunWithProgressSteps(
        [&] {
            workThread = std::this_thread::get_id();
            while (steps.load() < 3)
                std::this_thread::yield();
            workEnded = true;
        },
        [&] {
            stepThreads.push_back(std::this_thread::get_id());
            ++steps;
        },
        1);
    EXPECT_TRUE(workEnded);
    EXPECT_NE(workThread, caller);
    ASSERT_GE(stepThreads.size(), 3u);
    for (const std::thread::id& id : stepThreads)
        EXPECT_EQ(id, caller);
}

// Without a step the call only waits for the work.
TEST(WorkWithProgressTest, WithoutAStepTheCallWaitsForTheWork) {
    std::atomic<bool> done{false};
    RunWithProgressSteps([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        done = true;
    });
    EXPECT_TRUE(done.load());
}

} // namespace
