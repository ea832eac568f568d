// The row window over lists of hundreds of millions of rows: following a
// capture in steps, a fixed window when not following, the moves near both
// ends, selection across the window and the sizes scaled for a list control
// that cannot hold the full window.
#include <gtest/gtest.h>

#include "RowWindow.h"
#include "TraceListFakes.h"

namespace {

constexpr int64_t M = 1000000;

TEST(RowWindow, RecordCountsFollowOrKeepTheWindow) {
    // Each step starts from the state the previous one left.
    struct Step {
        int64_t total;
        bool follow;
        int64_t base;
        int64_t count;
        bool repaintAll;     // the list was told that every item shows another row
        int64_t lastVisible; // -1: not asked
    };
    const Step steps[] = {
        {0, true, 0, 0, false, -1}, // an empty view: nothing changes
        {40 * M, true, 0, 40 * M, false, 40 * M - 1},
        {100 * M, true, 0, 100 * M, false, 100 * M - 1}, // exactly one window
        {100 * M + 1, true, 50 * M, 50 * M + 1, true, 50 * M},
        {160 * M, true, 100 * M, 60 * M, true, 60 * M - 1}, // two steps in one
        {300 * M, true, 200 * M, 100 * M, true, 100 * M - 1},
        {350 * M, false, 200 * M, 100 * M, false, -1}, // not following: the window stays
        {250 * M, true, 200 * M, 50 * M, false, 50 * M - 1},
        {150 * M, true, 0, 100 * M, true, -1}, // fewer rows than the base: back to 0, one window
        {0, false, 0, 0, true, -1},
    };
    FakeList list;
    RowWindow w(list);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.total);
        list.lastVisible = -1;
        const int movesBefore = list.moves;
        w.SetRecordCount(s.total, s.follow);
        EXPECT_EQ(w.Base(), s.base);
        EXPECT_EQ(w.ItemCount(), s.count);
        EXPECT_EQ(list.count, s.count);
        EXPECT_EQ(list.moves > movesBefore, s.repaintAll);
        EXPECT_EQ(list.lastVisible, s.lastVisible);
        EXPECT_LE(w.ItemCount(), w.Sizes().window);
        EXPECT_LE(w.Base(), w.Total());
    }
}

TEST(RowWindow, RowsNearEitherEndMoveTheWindow) {
    struct Case {
        const char* name;
        int64_t base; // the window's base before the row is shown
        int64_t row;
        bool moved;
        int64_t newBase;
        int64_t newCount;
    };
    // A list of 300 million rows whose window shows 0..100M, or 100M..200M.
    const Case cases[] = {
        {"inside", 0, 50 * M, false, 0, 100 * M},
        {"one past the end margin", 0, 95 * M, false, 0, 100 * M},
        {"inside the end margin", 0, 95 * M + 1, true, 45 * M + 1, 100 * M},
        {"far past the end", 0, 250 * M, true, 200 * M, 100 * M},
        {"the last row", 0, 300 * M - 1, true, 200 * M, 100 * M},
        {"start margin of a window at 100M", 100 * M, 105 * M - 1, true, 55 * M - 1, 100 * M},
        {"just outside the start margin", 100 * M, 105 * M, false, 100 * M, 100 * M},
        {"before the window", 100 * M, 10 * M, true, 0, 100 * M},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeList list;
        RowWindow w(list);
        w.SetRecordCount(c.base + 100 * M, true); // base lands on c.base
        ASSERT_EQ(w.Base(), c.base);
        w.SetRecordCount(300 * M, false);
        list.lastVisible = -1;
        EXPECT_EQ(w.EnsureRowInWindow(c.row), c.moved);
        EXPECT_EQ(w.Base(), c.newBase);
        EXPECT_EQ(w.ItemCount(), c.newCount);
        EXPECT_EQ(list.lastVisible, c.moved ? c.row - c.newBase : -1);
        EXPECT_GE(c.row, w.Base());
        EXPECT_LT(c.row, w.Base() + w.ItemCount());
    }
}

TEST(RowWindow, SelectingRowZeroFromBase60MillionShowsTheFirstWindow) {
    FakeList list;
    RowWindow w(list);
    std::vector<int64_t> followed;
    w.SetMovedCallback([&](int64_t row) { followed.push_back(row); });
    // Showing row 110M of a 0..100M window moves it to 60M..160M.
    w.SetRecordCount(300 * M, false);
    w.EnsureRowInWindow(110 * M);
    ASSERT_EQ(w.Base(), 60 * M);
    bool frozenWhileSelecting = false;
    list.onSelect = [&] { frozenWhileSelecting = w.Frozen(); };
    ASSERT_TRUE(w.SelectRow(0));
    EXPECT_EQ(w.Base(), 0);
    EXPECT_EQ(w.ItemCount(), 100 * M);
    EXPECT_EQ(list.selected, 0);
    EXPECT_TRUE(frozenWhileSelecting);
    EXPECT_FALSE(w.Frozen());
    EXPECT_EQ(followed, (std::vector<int64_t>{0}));
    // Rows outside the view are not selected.
    EXPECT_FALSE(w.SelectRow(-1));
    EXPECT_FALSE(w.SelectRow(300 * M));
    // The last row: the window ends at the list's end.
    ASSERT_TRUE(w.SelectRow(300 * M - 1));
    EXPECT_EQ(w.Base(), 200 * M);
    EXPECT_EQ(list.selected, 100 * M - 1);
    list.top = 7;
    EXPECT_EQ(w.TopRow(), 200 * M + 7);
    // A pair: the focus row decides the window.
    ASSERT_TRUE(w.SelectRowPair(10, 20));
    EXPECT_EQ(w.Base(), 0);
    EXPECT_EQ(list.pairFirst, 10);
    EXPECT_EQ(list.selected, 20);
}

TEST(RowWindow, SizesAreScaledToWhatTheListHolds) {
    const RowWindowSizes part;
    EXPECT_EQ(part, (RowWindowSizes{100 * M, 50 * M, 5 * M}));
    EXPECT_EQ(part.FitTo(200 * M), part);
    EXPECT_EQ(part.FitTo(M), (RowWindowSizes{M, M / 2, M / 20}));
    // 22-pixel rows: rows x height stays below 2^31.
    const int64_t byPixels = 0x7FFFFFFF / 22 - 1;
    const RowWindowSizes fit = part.FitTo(byPixels);
    EXPECT_EQ(fit.window, byPixels);
    EXPECT_LT(fit.window * 22, int64_t{1} << 31);
    EXPECT_EQ(fit.step, 50 * M * byPixels / (100 * M));

    // The scaled window keeps the same rules.
    FakeList list;
    RowWindow w(list, part.FitTo(M));
    w.SetRecordCount(300 * M, true);
    EXPECT_EQ(w.ItemCount(), M);
    EXPECT_EQ(w.Base(), 300 * M - M);
    EXPECT_TRUE(w.EnsureRowInWindow(0));
    EXPECT_EQ(w.Base(), 0);
    EXPECT_EQ(w.ItemCount(), M);
}

} // namespace
