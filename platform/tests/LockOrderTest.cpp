// Lock ranks: taking a lower rank while holding a higher one is reported
// before the lock is taken; the same rank again (a recursive lock, a second
// store) and locks given back in any order are not.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "LockOrder.h"

namespace {
class LockOrderTest : public testing::Test {
protected:
    void SetUp() override {
        former = lock_order::SetViolationHandler([this](const std::string& text) { reports.push_back(text); });
    }
    void TearDown() override { lock_order::SetViolationHandler(former); }
    lock_order::ViolationHandler former;
    std::vector<std::string> reports;
    RankedMutex<std::mutex> outer{10, "outer"};
    RankedMutex<std::mutex> middle{20, "middle"};
    RankedMutex<std::recursive_mutex> inner{30, "inner"};
    RankedMutex<std::recursive_mutex> innerToo{30, "inner too"};
};
} // namespace

TEST_F(LockOrderTest, ABreachIsReportedInDebugBuilds) {
    {
        std::lock_guard a(outer);
        std::lock_guard b(middle);
        std::lock_guard c(inner);
        std::lock_guard d(inner);
        std::lock_guard e(innerToo);
    }
    EXPECT_TRUE(reports.empty());
    {
        // Locks of their own: the ones above taken the other way round
        // would be a true inversion under the thread checker.
        RankedMutex<std::mutex> middleToo{20, "middle"};
        RankedMutex<std::recursive_mutex> innerThree{30, "inner"};
        std::unique_lock c(innerThree);
        std::unique_lock b(middleToo); // the wrong way round
        c.unlock();                    // given back out of order
    }
    if (!lock_order::kChecked)
        GTEST_SKIP() << "release builds check nothing";
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "lock order: taking middle (rank 20) while holding inner (rank 30)");
    // Nothing is held any more.
    std::lock_guard a(outer);
    EXPECT_EQ(reports.size(), 1u);
}
