#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "AEvent.h"
#include "WatchdogCall.h"

TEST(WatchdogCall, AnAnswerRightAtTheExpiryNeverTouchesAFreedEvent) {
    // The answer and the expiry race: run under ASan, any use of a finished
    // call's event after it is gone is reported.
    for (int i = 0; i < 300; ++i) {
        AEvent abort{AEvent::ManualReset, false};
        std::atomic<int> aborts{0};
        bool result = false;
        {
            auto call = std::make_unique<WatchdogCall>(1, [&] {
                ++aborts;
                abort.Set();
            });
            result = call->Run([&] { return abort.Wait(1) || true; });
            EXPECT_EQ(call->Expired(), aborts.load() == 1);
        }
        EXPECT_TRUE(result);
        EXPECT_LE(aborts.load(), 1);
    }
}

TEST(WatchdogCall, AnAnswerBeforeTheExpiryNeverEndsTheWait) {
    std::atomic<int> aborts{0};
    WatchdogCall call(60000, [&] { ++aborts; });
    EXPECT_TRUE(call.Run([] { return true; }));
    EXPECT_FALSE(call.Expired());
    EXPECT_EQ(aborts.load(), 0);
}

TEST(WatchdogCall, ASilentCallIsEndedByItsWatchdogOnce) {
    AEvent abort{AEvent::ManualReset, false};
    std::atomic<int> aborts{0};
    WatchdogCall call(20, [&] {
        ++aborts;
        abort.Set();
    });
    // The call waits only for the abort (bounded far beyond the time-out).
    EXPECT_FALSE(call.Run([&] { return !abort.Wait(60000); }));
    EXPECT_TRUE(call.Expired());
    EXPECT_EQ(aborts.load(), 1);
}

TEST(WatchdogCall, TheTimeOutComesFromTheConfigInSeconds) {
    EXPECT_EQ(WatchdogCall::kDefaultTimeoutMs, 10000);
    const std::string folder = std::getenv("HOME");
    const std::string ini = folder + "/config.ini";
    EXPECT_EQ(WatchdogCall::TimeoutFromConfig(ini), 10000); // no file
    struct Case {
        const char* value;
        int64_t ms;
    };
    for (const Case& c : {Case{"3", 3000}, Case{"0", 10000}, Case{"-4", 10000}, Case{"x", 10000}}) {
        std::ofstream(ini) << "[LUMBRIX_TIME_OUT]\nWATCHDOG_LIMIT=" << c.value << "\n";
        EXPECT_EQ(WatchdogCall::TimeoutFromConfig(ini), c.ms) << c.value;
    }
}

TEST(WatchdogCall, AStopEndsTheWaitAtOnceWithoutExpiry) {
    AEvent abort{AEvent::ManualReset, false};
    AEvent stop{AEvent::ManualReset, false};
    std::atomic<int> aborts{0};
    // The time-out is an hour: only the stop can end the call.
    WatchdogCall call(3600 * 1000, [&] {
        ++aborts;
        abort.Set();
    }, &stop);
    EXPECT_FALSE(call.Run([&] {
        stop.Set();
        return !abort.Wait(60000);
    }));
    EXPECT_FALSE(call.Expired());
    EXPECT_EQ(aborts.load(), 1);
}
