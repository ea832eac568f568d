// The FLC pool pages without a window: the shared pool maps across database
// loads, moving rows between the lists, and the statistics page's axes.
#include <gtest/gtest.h>

#include "FlcPoolModel.h"

namespace {

// Seven names with the ids 0 to 6, so that in a list showing all of them the row position equals
// the id.
const FlcPoolMap kFlcTestNames = {{0, "POOL_A"}, {1, "POOL_B"}, {2, "POOL_C"}, {3, "POOL_D"},
                                  {4, "POOL_E"}, {5, "POOL_F"}, {6, "POOL_G"}};

// Sync takes a load number and the names, and returns true when it has rebuilt the two maps. The
// load number decides, not the names: load 8 brings the same seven names and still drops the
// choice.
TEST(FlcPoolModelTest, EveryPoolUnselectedAfterALoad) {
    FlcPoolSelection s;
    EXPECT_TRUE(s.Sync(7, kFlcTestNames));
    EXPECT_EQ(s.Unselected(), kFlcTestNames);
    EXPECT_TRUE(s.Selected().empty());
    // Row 1 holds pool 1, which gives the choice that the next Sync must keep.
    FlcMoveRows({0, 1, 2, 3, 4, 5, 6}, {1}, s.Unselected(), s.Selected());
    EXPECT_FALSE(s.Sync(7, kFlcTestNames)) << "the same load keeps the choice";
    EXPECT_EQ(s.Selected().size(), 1u);
    EXPECT_TRUE(s.Sync(8, kFlcTestNames));
    EXPECT_TRUE(s.Selected().empty());
    EXPECT_EQ(s.Unselected().size(), 7u);
}

TEST(FlcPoolModelTest, MovingRows) {
    // The chosen numbers are positions in rowIds, not pool ids. In the third case positions 1 and
    // 2 hold ids 9 and 2: both leave the list, but only 2 reaches the other map.
    const struct {
        const char* name;
        std::vector<int32_t> rowIds;
        std::vector<int> chosen;
        std::vector<int32_t> staying;
        std::vector<int32_t> moved;
    } cases[] = {
        {"rows 2 and 5", {0, 1, 2, 3, 4, 5, 6}, {5, 2}, {0, 1, 3, 4, 6}, {2, 5}},
        {"nothing chosen", {0, 1, 2}, {}, {0, 1, 2}, {}},
        {"an id the map lacks only leaves the list", {0, 9, 2}, {1, 2}, {0}, {2}},
        {"rows past the end are no rows", {0, 1}, {7, -1}, {0, 1}, {}},
    };
    for (const auto& c : cases) {
        FlcPoolMap from = kFlcTestNames, to;
        EXPECT_EQ(FlcMoveRows(c.rowIds, c.chosen, from, to), c.staying) << c.name;
        std::vector<int32_t> moved;
        // The ids are expected in ascending order, whatever the order of choosing: 5, 2 arrives as
        // 2, 5.
        for (const auto& [id, name] : to) {
            moved.push_back(id);
            EXPECT_EQ(name, kFlcTestNames.at(id));
            EXPECT_EQ(from.count(id), 0u);
        }
        EXPECT_EQ(moved, c.moved) << c.name;
    }
}

TEST(PsHistoryAxesTest, ZoomAndPan) {
    PsHistoryAxes axes;
    for (int i = 0; i < 3; ++i) {
        // A zoom command clears the active chart, so it has to be set again before each one.
        axes.SetActive(PsHistoryAxes::kPool);
        axes.ZoomIn();
    }
    EXPECT_EQ(axes.Pool().bottom, 90);
    EXPECT_EQ(axes.Pool().top, 100);
    EXPECT_EQ(PsHistoryAxes::Interval(PsHistoryAxes::kPool, axes.Pool().zoom), 1);
    EXPECT_FALSE(axes.ZoomInEnabled(PsHistoryAxes::kPool));
    EXPECT_EQ(axes.Active(), PsHistoryAxes::kNone);
    axes.SetActive(PsHistoryAxes::kPool);
    axes.ZoomOut();
    EXPECT_EQ(axes.Pool().bottom, 80);
    EXPECT_EQ(PsHistoryAxes::Interval(PsHistoryAxes::kPool, axes.Pool().zoom), 2);
    EXPECT_EQ(axes.Throughput().top, 100000) << "the other chart stays";

    // Level 2 panned down to 40 .. 60, then Zoom Out: the top window 50 .. 100.
    axes.SetActive(PsHistoryAxes::kPool);
    // A positive drag moves the window down by whole intervals: 20 steps of 2 take 80 .. 100 to 40
    // .. 60. The chart stays active, so the Zoom Out below needs no new SetActive.
    axes.Drag(20);
    EXPECT_EQ(axes.Pool().bottom, 40);
    EXPECT_EQ(axes.Pool().top, 60);
    axes.ZoomOut();
    EXPECT_EQ(axes.Pool().bottom, 50);
    EXPECT_EQ(axes.Pool().top, 100);
    // Level 1 at 0 .. 50: Zoom Out gives 0 .. 100.
    axes.SetActive(PsHistoryAxes::kPool);
    axes.Drag(10);
    EXPECT_EQ(axes.Pool().bottom, 0) << "panning stops at the bottom";
    axes.ZoomOut();
    EXPECT_EQ(axes.Pool().bottom, 0);
    EXPECT_EQ(axes.Pool().top, 100);
}

TEST(PsHistoryAxesTest, DismissedMenuPansNothing) {
    PsHistoryAxes axes;
    axes.SetActive(PsHistoryAxes::kThroughput); // the right click
    axes.SetActive(PsHistoryAxes::kNone);       // the menu closed without a command
    // With no active chart a drag in either direction has no target, so the limits stay as built.
    axes.Drag(-5);
    axes.Drag(5);
    EXPECT_EQ(axes.Throughput().top, 100000);
    EXPECT_EQ(axes.Throughput().bottom, 0);
    // A window at level 2 can end less than one interval past the limit.
    axes.SetActive(PsHistoryAxes::kThroughput);
    axes.ZoomIn();
    axes.SetActive(PsHistoryAxes::kThroughput);
    axes.ZoomIn();
    axes.SetActive(PsHistoryAxes::kThroughput);
    axes.Drag(-3);
    EXPECT_EQ(axes.Throughput().top, 100000);
    // A drag far too long stops at 0 and keeps the window's height of 20000.
    axes.Drag(100);
    EXPECT_EQ(axes.Throughput().bottom, 0);
    EXPECT_EQ(axes.Throughput().top, 20000);
}

} // namespace
