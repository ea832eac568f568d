// Window timers over QTimer, with short periods on the offscreen platform.
#include <gtest/gtest.h>

#include <QTest>

#include <map>

#include "MessageSink.h"
#include "QtTestEnvironment.h"
#include "QtTimerService.h"

namespace {
constexpr int kPatienceMs = 30000;
} // namespace

TEST(QtTimerService, AKilledTimerNeverFires) {
    QtTimerService timers;
    std::map<int, int> fired;
    timers.SetHandler([&](int id) {
        ++fired[id];
        if (id == 1 || id == 2) {
            // Both fall due together: the first one heard silences the other,
            // whose expiry may already be on its way.
            timers.KillTimer(1);
            timers.KillTimer(2);
        }
        if (id == 4)
            timers.KillTimer(4);
    });
    ASSERT_TRUE(timers.SetTimer(1, 20));
    ASSERT_TRUE(timers.SetTimer(2, 20));
    ASSERT_TRUE(timers.SetTimer(3, 20));
    timers.KillTimer(3);
    EXPECT_FALSE(timers.IsTimerSet(3));
    ASSERT_TRUE(timers.SetTimer(4, 200)); // longer than the others: they had their chance
    EXPECT_TRUE(QTest::qWaitFor([&] { return fired[4] == 1; }, kPatienceMs));
    EXPECT_EQ(fired[1] + fired[2], 1);
    EXPECT_EQ(fired[3], 0);
    EXPECT_FALSE(timers.IsTimerSet(1) || timers.IsTimerSet(2) || timers.IsTimerSet(4));
}

TEST(QtTimerService, ReSetChangesThePeriodAndAHandlerReArmsItsTimer) {
    QtTimerService timers;
    int fired = 0;
    timers.SetHandler([&](int id) {
        timers.KillTimer(id);
        ++fired;
        if (fired < 3)
            timers.SetTimer(id, 10);
    });
    ASSERT_TRUE(timers.SetTimer(1, 3600 * 1000));
    EXPECT_EQ(timers.PeriodOf(1), 3600 * 1000);
    ASSERT_TRUE(timers.SetTimer(1, 10));
    EXPECT_EQ(timers.PeriodOf(1), 10);
    EXPECT_EQ(timers.PeriodOf(2), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return fired == 3; }, kPatienceMs)) << "the hour-long period was kept";
    EXPECT_FALSE(timers.IsTimerSet(1));
    EXPECT_EQ(timers.PeriodOf(1), 0) << "killed";
    EXPECT_FALSE(timers.SetTimer(1, -1));
    EXPECT_FALSE(timers.IsTimerSet(1));
}

// While the main queue is held (the document's work on its thread) expiries
// wait: a periodic timer that expired many times meanwhile fires once after
// the release, then goes on with its period; a timer killed meanwhile stays
// silent.
TEST(QtTimerService, ExpiriesWhileTheMainQueueIsHeldFireOnceAfter) {
    QtTimerService timers;
    std::map<int, int> fired;
    timers.SetHandler([&](int id) { ++fired[id]; });
    MessageQueue::Main().Hold();
    ASSERT_TRUE(timers.SetTimer(1, 10));
    ASSERT_TRUE(timers.SetTimer(2, 10));
    QTest::qWait(120);
    timers.KillTimer(2);
    EXPECT_TRUE(fired.empty());
    MessageQueue::Main().Release();
    EXPECT_TRUE(QTest::qWaitFor([&] { return fired[1] >= 1; }, kPatienceMs));
    EXPECT_EQ(fired[2], 0);
    const int afterRelease = fired[1];
    EXPECT_TRUE(QTest::qWaitFor([&] { return fired[1] > afterRelease; }, kPatienceMs)) << "the period goes on";
    timers.KillTimer(1);
}
