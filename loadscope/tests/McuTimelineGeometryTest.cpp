// The timeline's geometry, visible ranges and scrolling without a window.
#include <gtest/gtest.h>

#include <climits>

#include "McuJobList.h"
#include "McuTimelineGeometry.h"

namespace {
// Jobs of 10 QBits each from 0 to end, alternating two tasks.
McuJobList GeoJobs(uint64_t end, uint64_t step = 10) {
    // Job i starts at i * step, with IDLE on even indexes, so a test can turn a time into an index
    // by dividing. The last job is cut at end when step does not divide it.
    McuJobList list;
    for (uint64_t t = 0; t < end; t += step)
        list.push_back(McuJob((t / step) % 2 ? "B" : "IDLE", t, std::min(t + step, end)));
    list.jobCount = {{"B", 1}, {"IDLE", 1}};
    list.endTime = end;
    list.idleTime = end / 2;
    return list;
}

// A client of 1110 x 600 with a 16-pixel bar: axis 1000 wide, 500 QBits at zoom 1.
constexpr int kGeoWidth = 1110;
constexpr int kGeoHeight = 600;
constexpr int kGeoBar = 16;

// The canvas has to be sized before Init, because the visible job range and the scroll ranges are
// worked out from the number of QBits that fit on the axis.
McuTimelineGeometry GeoOpened(const McuJobList& list) {
    McuTimelineGeometry g;
    g.InitCanvas(kGeoWidth, kGeoHeight, kGeoBar);
    g.Init(list);
    return g;
}

TEST(McuTimelineGeometryTest, CanvasFromTheClientArea) {
    struct Case {
        int width, height;
        int canvasBottom, axisWidth;
        uint64_t visible;
    };
    // canvasBottom is height - bar - 100 with a floor of 100: 600 - 16 - 100 = 484, while 150
    // would give 34. The axis is the width less 110 and shows one QBit per 2 pixels, so 290 pixels
    // show 145. A negative axis width must give 0 visible QBits, not a wrapped unsigned number.
    const Case cases[] = {
        {kGeoWidth, kGeoHeight, 484, 1000, 500},
        {400, 150, 100, 290, 145}, // height - bar - 100 below 100
        {100, 100, 100, -10, 0},   // narrower than the margins
    };
    for (const Case& c : cases) {
        McuTimelineGeometry g;
        g.InitCanvas(c.width, c.height, kGeoBar);
        EXPECT_EQ(g.canvasBottom, c.canvasBottom) << c.width;
        EXPECT_EQ(g.axisHeight, c.canvasBottom - 30);
        EXPECT_EQ(g.axisWidth, c.axisWidth);
        EXPECT_EQ(g.visibleQBits, c.visible);
    }
    McuTimelineGeometry g;
    g.InitCanvas(kGeoWidth, kGeoHeight, kGeoBar);
    // The two markers sit at one half and three quarters of the axis, which starts at x 80: 80 +
    // 500 and 80 + 750.
    EXPECT_EQ(g.pixelMarker[0], 580);
    EXPECT_EQ(g.pixelMarker[1], 830);
}

TEST(McuTimelineGeometryTest, InitStartsAtTheBeginning) {
    const McuJobList list = GeoJobs(5000);
    const McuTimelineGeometry g = GeoOpened(list);
    EXPECT_EQ(g.idleRatio, 50);
    EXPECT_EQ(g.curTime, 100u);
    EXPECT_EQ(g.timeOffset, 0u);
    EXPECT_EQ(g.relativeList, (std::vector<std::string>{"B", "IDLE"}));
    EXPECT_EQ(g.firstJob, 0);
    // lastJob is one past the last visible index: the job at 490 has index 49.
    EXPECT_EQ(g.lastJob, 50); // jobs starting at 0..490 lie on the axis
    // An empty list has an end time of 0, so the ratio, the cursor and both scroll ranges have to
    // come out as 0 without a division.
    McuJobList empty;
    const McuTimelineGeometry e = GeoOpened(empty);
    EXPECT_EQ(e.idleRatio, 0); // no time: no idle ratio
    EXPECT_EQ(e.curTime, 0u);
    EXPECT_EQ(std::make_tuple(e.firstJob, e.lastJob, e.hScrollMin, e.hScrollMax, e.vScrollMax),
              std::make_tuple(0, 0, 0, 0, 0));
}

TEST(McuTimelineGeometryTest, ShortLogDoesNotScroll) {
    // 400 QBits fit into the 500 of the window, so the scroll range is empty. An offset written by
    // hand is pulled back to 0 as well.
    const McuJobList list = GeoJobs(400);
    McuTimelineGeometry g = GeoOpened(list);
    EXPECT_EQ(g.hScrollMax, g.hScrollMin);
    EXPECT_FALSE(g.HScrollTo(list, 1000));
    EXPECT_EQ(g.timeOffset, 0u);
    g.timeOffset = 300;
    g.Cal_HScrollPos(list);
    EXPECT_EQ(g.timeOffset, 0u);
}

TEST(McuTimelineGeometryTest, ScrollingMapsPositionsOntoTheLog) {
    const McuJobList list = GeoJobs(10500);
    McuTimelineGeometry g = GeoOpened(list);
    // The offset can run from 0 to 10500 - 500 = 10000, but the largest position is 9971.
    // Positions are therefore scaled, so that the last one still reaches offset 10000 and offset
    // 5000 lands on half the range.
    EXPECT_EQ(g.hScrollMax, 10000 - 29);
    ASSERT_TRUE(g.HScrollTo(list, g.hScrollMax));
    EXPECT_EQ(g.timeOffset, 10000u);
    EXPECT_EQ(g.firstJob, 999); // the last job starting before the offset
    EXPECT_EQ(g.lastJob, 1050);
    ASSERT_TRUE(g.HScrollTo(list, 0));
    EXPECT_EQ(g.timeOffset, 0u);
    g.timeOffset = 5000;
    g.Cal_HScrollPos(list);
    EXPECT_EQ(g.hScrollPos, (10000 - 29) / 2);
}

TEST(McuTimelineGeometryTest, LogPastTwoToTheThirtyFirstQBits) {
    const uint64_t end = (uint64_t{1} << 33) + 123;
    const McuJobList list = GeoJobs(end, uint64_t{1} << 28);
    McuTimelineGeometry g = GeoOpened(list);
    // The scroll range is an int and the log is longer than that, so the range is capped and one
    // position covers about 4 QBits. That is why the halfway check below allows a tolerance of 8.
    EXPECT_EQ(g.hScrollMax, INT_MAX - 29);
    ASSERT_TRUE(g.HScrollTo(list, g.hScrollMax));
    EXPECT_EQ(g.timeOffset, end - g.visibleQBits);
    ASSERT_TRUE(g.HScrollTo(list, g.hScrollMax / 2));
    EXPECT_NEAR(static_cast<double>(g.timeOffset), static_cast<double>(end - g.visibleQBits) / 2, 8.0);
    // A job far right of the window is off the canvas, never a wrapped x.
    EXPECT_TRUE(McuTimelineGeometry::OffCanvas(g.XOf(end)));
    EXPECT_TRUE(McuTimelineGeometry::OffCanvas(g.XOf(0))); // before the offset: a huge unsigned span
    // Ten QBits right of the offset are 20 pixels, added to the axis start at x 80.
    EXPECT_EQ(g.XOf(g.timeOffset + 10), 100);
    EXPECT_TRUE(McuTimelineGeometry::OffCanvas(g.WidthOf(UINT64_MAX)));
}

TEST(McuTimelineGeometryTest, ResizeNearTheEndMovesTheOffsetBack) {
    const McuJobList list = GeoJobs(10500);
    McuTimelineGeometry g = GeoOpened(list);
    g.HScrollTo(list, g.hScrollMax);
    ASSERT_EQ(g.timeOffset, 10000u);
    // The axis grows to 1400 pixels and shows 700 QBits, so the largest offset falls to 10500 -
    // 700 = 9800 and the old 10000 has to move back.
    g.OnSize(list, kGeoWidth + 400, kGeoHeight, kGeoBar); // 200 QBits more
    EXPECT_EQ(g.visibleQBits, 700u);
    EXPECT_EQ(g.timeOffset, 9800u);
    EXPECT_EQ(g.hScrollPos, g.hScrollMax);
    // Away from the end a resize keeps the offset.
    g.HScrollTo(list, 1000);
    // The offset is read back because scaling means position 1000 is not exactly offset 1000.
    const uint64_t offset = g.timeOffset;
    g.OnSize(list, kGeoWidth, kGeoHeight, kGeoBar);
    EXPECT_EQ(g.timeOffset, offset);
}

TEST(McuTimelineGeometryTest, RowsAndTheVerticalRange) {
    McuJobList list = GeoJobs(1000);
    McuTimelineGeometry g = GeoOpened(list);
    // Two rows fit easily: an empty range, the bottom row stays 0.
    EXPECT_EQ(g.vScrollMax, 0);
    EXPECT_FALSE(g.VScrollTo(3));
    EXPECT_EQ(g.firstRow, 0);
    for (int i = 0; i < 40; ++i)
        list.jobCount["T" + std::to_string(10 + i)] = 1;
    // Hardware rows and shown functions take rows besides the job names. Only the true entries of
    // customJobShown count, here two of three.
    list.hwJobs["DMA"] = {McuJob("DMA", 5, 9)};
    list.customJobShown = {true, false, true};
    g.Init(list);
    // 42 names, 2 shown functions, 1 HW row; (454 - 20) / 20 = 21 fit.
    EXPECT_EQ(g.RowCount(list), 45);
    EXPECT_EQ(g.vScrollMax, 45 - 21);
    // The vertical position runs against the row number: firstRow is vScrollMax less the position.
    // Row 0 is shown at the largest position and the highest first row at position 0.
    EXPECT_EQ(g.vScrollPos, g.vScrollMax);
    EXPECT_EQ(g.firstRow, 0);
    ASSERT_TRUE(g.VScrollTo(0));
    EXPECT_EQ(g.firstRow, g.vScrollMax);
    // Hiding the functions removes two rows and the range shrinks from 24 to 22. firstRow was 24,
    // so Cal_VScrollPos has to bring it back inside the new range.
    g.showCustomLogging = false;
    g.SetVScrollRange(list);
    g.Cal_VScrollPos();
    EXPECT_EQ(g.vScrollMax, 43 - 21);
    EXPECT_EQ(g.firstRow, 43 - 21);
    // canvasBottom at its floor of 100: (70 - 20) / 20 = 2 rows fit.
    g.OnSize(list, kGeoWidth, 120, kGeoBar);
    EXPECT_EQ(g.canvasBottom, 100);
    EXPECT_EQ(g.vScrollMax, 43 - 2);
}

TEST(McuTimelineGeometryTest, InterruptRowsFollowTasksByNumber) {
    McuJobList list;
    // Numbers after the prefix are read as hexadecimal and the prefix in either case. 2, 3 and 1F
    // therefore sort as 2, 3 and 31, whereas plain text order would put IRQ1F first.
    list.jobCount = {{"IRQ1F", 1}, {"IRQ2", 1}, {"Zeta", 1}, {"Alpha", 1}, {"irq03", 1}};
    list.customJobTime = {{"f", 1}};
    list.sourceMarkCount = {{"m", 1}};
    std::vector<std::string> irqs, tasks, functions, marks;
    McuTimelineGeometry::GetJobNameList(list, irqs, tasks, functions, marks);
    EXPECT_EQ(irqs, (std::vector<std::string>{"IRQ2", "irq03", "IRQ1F"}));
    EXPECT_EQ(tasks, (std::vector<std::string>{"Alpha", "Zeta"}));
    EXPECT_EQ(functions, std::vector<std::string>{"f"});
    EXPECT_EQ(marks, std::vector<std::string>{"m"});
    McuTimelineGeometry g;
    g.InitRelativeList(list);
    // The row list holds tasks first and interrupts after them. Functions and source marks are not
    // part of it.
    EXPECT_EQ(g.relativeList, (std::vector<std::string>{"Alpha", "Zeta", "IRQ2", "irq03", "IRQ1F"}));
}
} // namespace
