// The timeline's pointer, marker stepping, go to and find over a job list
// made by hand.
#include <gtest/gtest.h>

#include "McuColors.h"
#include "RaruFrameNumbers.h"
#include "SwtrJobFixture.h"
#include "SwtrNavigation.h"
#include "SwtrTimelineGeometry.h"

namespace {
// 0-10 A/fa, 10-15 IDLE, 15-35 B/fb, 35-40 A/fb, 40-43 %Lost, 43-50 B (no function).
void NavFixture(RARUJobList& list) {
    SwtrFillList(list, {{"A", "fa", 10}, {"IDLE", "", 5}, {"B", "fb", 20}, {"A", "fb", 5}, {"%Lost", "", 3},
                        {"B", "", 7}});
}

// A window 800 x 400 at 2 pixels per unit: chart 610 wide, 305 units.
SwtrTimelineGeometry NavGeometry(const RARUJobList& list) {
    SwtrTimelineGeometry geo;
    geo.Init(list);
    geo.UpdateScrollRange(list, 800, 400);
    geo.Cal_VisibleIndex(list);
    return geo;
}
} // namespace

TEST(SwtrNavigation, JobTextsAndToolTips) {
    RARUJobList list;
    NavFixture(list);
    EXPECT_EQ(SwtrJobText(list, list[0]), "[A] fa");
    EXPECT_EQ(SwtrJobText(list, list[1]), "[IDLE] ");
    EXPECT_EQ(SwtrJobText(list, list[5]), "[B] Unknown");
    list[1].idleUnit = 7;
    EXPECT_EQ(SwtrToolTipText(list, list[1]),
              "[IDLE]\r\n\r\nStart = 10\r\nTime  = 10\r\nExecution Unit  = 5\r\nIdle Unit = 7");
    EXPECT_EQ(SwtrToolTipText(list, list[4]), "[%Lost]\r\n\r\nStart = 40\r\nTime  = 40\r\nExecution Unit  = 3");
    EXPECT_EQ(SwtrToolTipText(list, list[5]),
              "[B]\r\nUnknown\r\nStart = 43\r\nTime  = 43\r\nExecution Unit  = 7\r\nIdle Unit = 0");
    EXPECT_EQ(SwtrToolTipText(list, list[2]),
              "[B]\r\nfb\r\nStart = 15\r\nTime  = 15\r\nExecution Unit  = 20\r\nIdle Unit = 0");
    EXPECT_TRUE(SwtrSameJob(list[2], list[2]));
    EXPECT_FALSE(SwtrSameJob(list[2], list[3]));
}

TEST(SwtrNavigation, PointerUnitAndHitTest) {
    RARUJobList list;
    NavFixture(list);
    SwtrTimelineGeometry geo = NavGeometry(list);
    const int yAxis = geo.AxisY();
    struct Case {
        int x;
        int unit;
    } units[] = {{100, 0}, {160, 0}, {181, 10}, {259, 49}, {260, 50}, {700, 50}, {790, 50}};
    for (const Case& c : units)
        EXPECT_EQ(SwtrPointerUnit(list, geo, c.x), c.unit) << c.x;
    struct Hit {
        int x, y;
        bool hit;
        int index;
    } hits[] = {{160, yAxis - 10, true, 0}, {179, yAxis, true, 0},  {180, yAxis - 50, true, 1},
                {190, 29, false, 0},         {159, yAxis, false, 0}, {250, yAxis, true, 5},
                {259, yAxis, true, 5},       {260, yAxis, false, 0}, {200, yAxis + 1, false, 0}};
    for (const Hit& h : hits) {
        int index = -1;
        const bool hit = SwtrHitTest(list, geo, h.x, h.y, SwtrTimelineGeometry::kX0, yAxis, index);
        EXPECT_EQ(hit, h.hit) << h.x << "," << h.y;
        if (h.hit) {
            EXPECT_EQ(index, h.index) << h.x;
        }
    }
}

TEST(SwtrNavigation, MarkerBoxesAndSteps) {
    RARUJobList list;
    NavFixture(list);
    SwtrTimelineGeometry geo = NavGeometry(list);
    McuMarkerList markers;
    markers.markers = {{0, 20}, {1, 5}, {2, 20}, {3, 40}};
    // Box band for 14-pixel text: y 8..22.
    EXPECT_TRUE(SwtrInMarkerBand(8, 14));
    EXPECT_TRUE(SwtrInMarkerBand(22, 14));
    EXPECT_FALSE(SwtrInMarkerBand(23, 14));
    // Marker 1 at x 170: strictly within 10 pixels.
    EXPECT_EQ(SwtrMarkerAtBox(geo, markers, 171), 1);
    EXPECT_EQ(SwtrMarkerAtBox(geo, markers, 180), -1);
    // Markers 0 and 2 share unit 20 (x 200): the first in number order.
    EXPECT_EQ(SwtrMarkerAtBox(geo, markers, 200), 0);
    struct Step {
        int selected;
        bool up;
        int expected;
    } steps[] = {
        {-1, false, 1}, // none selected: unit 0 as reference, the smallest unit
        {0, false, 2},  // a marker at the same unit first
        {2, false, 0},
        {3, false, 1},  // past the last: the farthest back
        {1, true, 3},   // before the first: the farthest ahead
        {3, true, 0},
        {0, true, 1},   // a marker at exactly the same unit does not count backwards
    };
    for (const Step& s : steps)
        EXPECT_EQ(SwtrStepMarker(markers, s.selected, s.up), s.expected) << s.selected << " " << s.up;
}

TEST(SwtrNavigation, GoToClampsAndCentres) {
    RARUJobList list;
    SwtrFillList(list, {{"A", "fa", 1000}, {"B", "fb", 1000}});
    SwtrTimelineGeometry geo = NavGeometry(list); // 305 visible units, scroll limit 1695
    struct Case {
        int64_t target;
        int cur;
        int first;
    } cases[] = {{-5, 0, 0}, {100, 100, 0}, {1000, 1000, 848}, {5000, 2000, 1695}, {1700, 1700, 1548}};
    for (const Case& c : cases) {
        geo.firstUnit = 0;
        SwtrGoTo(list, geo, c.target);
        EXPECT_EQ(geo.curUnit, c.cur) << c.target;
        EXPECT_EQ(geo.firstUnit, c.first) << c.target;
        int index = 0;
        list.Search(geo.firstUnit, index);
        EXPECT_EQ(geo.firstJobIndex, index);
    }
}

TEST(SwtrNavigation, FrameNumbersWrapLikeTheLabels) {
    RARUJobList list;
    SwtrFillList(list, {{"A", "fa", 100000}});
    list.samplingPeriod = 100; // 46.15 units per frame
    list.startTime1 = 2715640;
    EXPECT_EQ(SwtrUnitOfFrameNo(list, 2715640), 0);
    const int unit = SwtrUnitOfFrameNo(list, 3); // 10 frames on, across the wrap
    EXPECT_EQ(FrameOfUnit(list, unit), 3);
    EXPECT_NE(FrameOfUnit(list, unit - 1), 3);
    // Below the start but not wrapped: far on, never negative.
    EXPECT_GT(SwtrUnitOfFrameNo(list, 2715639), unit);
}

TEST(SwtrNavigation, FindDownAndUpWithWrap) {
    RARUJobList list;
    NavFixture(list); // A at 0 and 35, B at 15 and 43
    struct Case {
        int cur;
        std::string text;
        bool byFunction;
        bool up;
        bool found;
        int start;
    } cases[] = {
        {0, "b", false, false, true, 15},
        {15, "B", false, false, true, 43},
        {43, "b", false, false, true, 15},  // wraps to the first match
        {36, "a", false, false, true, 0},   // from inside A's second job: wraps
        {43, "a", false, true, true, 35},
        {0, "a", false, true, true, 35},    // up past the first: from the last down
        {12, "", false, false, true, 15},   // empty text: the next job
        {12, "", false, true, true, 10},
        {0, "[b] FB", true, false, true, 15},
        {20, "[IDLE] ", true, false, true, 10},
        {0, "[b] unknown", true, true, true, 43},
        {0, "C", false, false, false, 0},
        {50, "a", false, false, true, 0},   // cursor at the end: wraps to the first
    };
    for (const Case& c : cases) {
        int start = -1;
        EXPECT_EQ(SwtrFindJob(list, c.cur, c.text, c.byFunction, c.up, start), c.found) << c.cur << " " << c.text;
        if (c.found) {
            EXPECT_EQ(start, c.start) << c.cur << " " << c.text << " " << c.up;
        }
    }
    RARUJobList empty;
    int start = 0;
    EXPECT_FALSE(SwtrFindJob(empty, 0, "", false, false, start));
}
