// The windowless decisions of the main frame's timers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MainFrameTimerLogic.h"

// Each index step adds five minutes to the clear period, and the check period is a thirtieth of
// it: index 2 gives 600000 ms and 20000 ms, which makes 30 checks per clear. Index 0 and a
// negative index give 0 for both.
TEST(MainFrameTimerLogic, AutoClearPeriodsPerIndex) {
    const struct {
        int index, clearMs, checkMs;
    } cases[] = {{-1, 0, 0}, {0, 0, 0}, {1, 300000, 10000}, {2, 600000, 20000}, {6, 1800000, 60000}};
    for (const auto& c : cases) {
        EXPECT_EQ(AutoClearPeriodMs(c.index), c.clearMs) << c.index;
        EXPECT_EQ(TrafficCheckPeriodMs(c.index), c.checkMs) << c.index;
    }
}

// Quiet windows count only once traffic has been seen. In {0, 0, 7, 7, 0, 1} the two leading zeros
// pass, the first 7 marks traffic, and the zero in the fifth window stops clearing, so the sixth
// is never looked at.
TEST(MainFrameTimerLogic, TrafficCheckStopsOnTheFirstQuietWindowAfterTraffic) {
    const struct {
        std::vector<int> windows;
        size_t stopsAfter; // windows.size() when it never stops
    } cases[] = {
        {{0, 0, 0}, 3},          {{1, 1, 1}, 3}, {{2, 0, 5}, 2},
        {{0, 0, 7, 7, 0, 1}, 5}, {{-1, 0}, 2}, // nothing counted is no traffic
    };
    for (const auto& c : cases) {
        // CheckTraffic carries its memory from window to window in this flag, so each case must
        // begin with it false.
        bool seen = false;
        size_t stopped = c.windows.size();
        for (size_t i = 0; i < c.windows.size(); ++i) {
            if (CheckTraffic(c.windows[i], seen) == TrafficVerdict::StopAutoClear) {
                stopped = i + 1;
                break;
            }
        }
        EXPECT_EQ(stopped, c.stopsAfter) << ::testing::PrintToString(c.windows);
    }
}

// The limits themselves are still allowed: one byte more in either the store or the working set
// splits, and so does a log file flagged as too large with both sizes at zero.
TEST(MainFrameTimerLogic, MemoryWatchLimits) {
    const struct {
        MemoryWatchSample sample;
        bool splits;
    } cases[] = {
        {{false, 0, 0}, false},
        {{false, kMemoryWatchLimit, kMemoryWatchLimit}, false},
        {{false, kMemoryWatchLimit + 1, 0}, true},
        {{false, 0, kMemoryWatchLimit + 1}, true},
        {{true, 0, 0}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MemoryWatchSplits(c.sample), c.splits)
            << c.sample.logFileTooLarge << " " << c.sample.storeBytes << " " << c.sample.workingSetBytes;
}

// The second field is the one read. It must be a whole non-negative number, so 12x and -4 are
// refused, and it may exceed 32 bits, as 99999999999 does.
TEST(MainFrameTimerLogic, ResidentPagesOfStatm) {
    const struct {
        const char* text;
        bool ok;
        int64_t pages;
    } cases[] = {
        {"6521 1234 800 20 0 3000 0\n", true, 1234},
        {"6521 99999999999 0", true, 99999999999LL},
        {"  12  34", true, 34},
        {"6521", false, 0},
        {"", false, 0},
        {"6521 -4 0", false, 0},
        {"6521 12x 0", false, 0},
        {"abc 12 0", false, 0},
    };
    for (const auto& c : cases) {
        int64_t pages = 0;
        EXPECT_EQ(ParseStatmResidentPages(c.text, pages), c.ok) << c.text;
        // The page count is compared only after success; what a failed parse leaves in it is not
        // fixed by this test.
        if (c.ok) {
            EXPECT_EQ(pages, c.pages) << c.text;
        }
    }
    // This process: at least the test program itself, well below a terabyte.
    const int64_t bytes = ProcessWorkingSetBytes();
    EXPECT_GT(bytes, 1 << 20);
    EXPECT_LT(bytes, 1LL << 40);
}

TEST(MainFrameTimerLogic, EngineeringWindowsPerRefreshTimer) {
    EXPECT_EQ(GprsTbfPageIndex(true), 9);
    EXPECT_EQ(GprsTbfPageIndex(false), 10);
    // The page given as tbfPage takes timer 278 and leaves 122 to the other pages. An active page
    // of -1 takes neither, even where tbfPage is -1 too and the two would compare equal.
    const struct {
        int timer, activePage, tbfPage;
        bool takes;
    } pages[] = {
        {122, 0, 10, true},  {122, 10, 10, false}, {122, -1, 10, false}, {278, 10, 10, true},
        {278, 9, 10, false}, {278, -1, -1, false}, {140, 3, 10, false},
    };
    for (const auto& p : pages)
        EXPECT_EQ(EmDialogPageTakesTimer(p.timer, p.activePage, p.tbfPage), p.takes)
            << p.timer << " page " << p.activePage;
    // Kind 12 is served by 278 alone, kinds 0, 1, 8 and 16 by 122, and kind 14 by neither timer.
    const struct {
        int timer, kind;
        bool takes;
    } frames[] = {{122, 1, true},   {122, 0, true},   {122, 8, true},   {122, 12, false},
                  {122, 14, false}, {122, 16, true},  {278, 12, true},  {278, 8, false},
                  {278, 1, false},  {278, 0, false},  {278, 14, false}, {140, 1, false}};
    for (const auto& f : frames)
        EXPECT_EQ(EmFrameTakesTimer(f.timer, f.kind), f.takes) << f.timer << " kind " << f.kind;
}
