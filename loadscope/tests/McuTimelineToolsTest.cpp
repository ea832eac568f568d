// The timeline's plain logic: the merge of function calls into slices, the
// axis steps and labels, zoom and go to, hit tests and tooltip texts, marker
// stepping and the searches.
#include <gtest/gtest.h>

#include "McuColors.h"
#include "McuCustomJobMerge.h"
#include "McuJobList.h"
#include "McuTimelineAxis.h"
#include "McuTimelineGeometry.h"
#include "McuTimelinePointer.h"
#include "McuTimelineSearch.h"

namespace {
// A client of 1110 x 600 with a 16-pixel bar: axis 1000 wide, canvasBottom
// 484, 500 QBits at zoom 1.
McuTimelineGeometry ToolsGeometry(const McuJobList& list, uint64_t offset = 0) {
    // Init leaves the view at offset 0. When the offset is then written directly, Cal_VisibleIndex
    // has to run again, or firstJob and lastJob would still describe the old window.
    McuTimelineGeometry g;
    g.InitCanvas(1110, 600, 16);
    g.Init(list);
    g.timeOffset = offset;
    g.Cal_VisibleIndex(list);
    return g;
}

McuJob ToolsJob(const std::string& name, uint64_t start, uint64_t end, uint8_t flags = 0, uint32_t frame = 0) {
    McuJob job(name, start, end);
    job.flags = flags;
    job.frameNo = frame;
    return job;
}

McuJobList ToolsTasks(std::vector<McuJob> jobs, uint64_t end) {
    McuJobList list;
    // The vector is taken by value, so its jobs can be moved into the list. The count is taken
    // first, because job.name can't be relied on after the move.
    for (McuJob& job : jobs) {
        list.jobCount[job.name] += 1;
        list.push_back(std::move(job));
    }
    list.endTime = end;
    return list;
}

// Flattens the merged map into tuples that compare with ==. The map is ordered by its key, so the
// slices come out in time order.
std::vector<std::tuple<std::string, uint64_t, uint64_t, uint8_t>> ToolsSlices(const std::map<uint64_t, McuJob>& m) {
    std::vector<std::tuple<std::string, uint64_t, uint64_t, uint8_t>> out;
    for (const auto& [key, job] : m)
        out.emplace_back(job.name, job.start, job.end, job.flags);
    return out;
}

constexpr uint8_t kEntry = McuJob::CallEntry;
constexpr uint8_t kComplete = McuJob::CallComplete;

// ------------------------------------------------------------ merge

TEST(McuCustomJobMergeTest, MergesCallsIntoTheSlicesTheirTasksRan) {
    using Slices = std::vector<std::tuple<std::string, uint64_t, uint64_t, uint8_t>>;
    struct Case {
        const char* what;
        std::vector<McuJob> tasks;
        std::map<std::string, std::vector<McuJob>> calls;
        Slices expected;
    };
    // In the first case A spans 10-250 and B 50-200 while X runs 100-150. B takes 50-100 and
    // 150-200, and A keeps 10-50 and 200-250. Only a call's last slice carries its own flags; the
    // earlier ones are marked as entries. In the second case both calls fill the task job 20-30,
    // and B gets it because its previous slice started at 8, after A's at 5.
    const Case cases[] = {
        {"A calls B, both interrupted by X: B wins its span, A cut around it",
         {ToolsJob("T", 0, 100), ToolsJob("X", 100, 150), ToolsJob("T", 150, 300), ToolsJob("IDLE", 300, 500)},
         {{"A", {ToolsJob("A", 10, 250, kComplete)}}, {"B", {ToolsJob("B", 50, 200, kComplete)}}},
         {{"A", 10, 50, kEntry}, {"B", 50, 100, kEntry}, {"B", 150, 200, kComplete}, {"A", 200, 250, kComplete}}},
        {"equal spans without flags: the function whose previous slice started later",
         {ToolsJob("T", 0, 10), ToolsJob("X", 10, 20), ToolsJob("T", 20, 30), ToolsJob("X", 30, 40),
          ToolsJob("T", 40, 50), ToolsJob("IDLE", 50, 500)},
         {{"A", {ToolsJob("A", 5, 45, kComplete)}}, {"B", {ToolsJob("B", 8, 50, 0)}}},
         {{"A", 5, 8, kEntry}, {"B", 8, 10, kEntry}, {"B", 20, 30, 0}, {"A", 40, 45, kComplete}, {"B", 45, 50, 0}}},
        {"a call open at the end reaches the log's end",
         {ToolsJob("T", 0, 500)},
         {{"A", {ToolsJob("A", 100, 0)}}},
         {{"A", 100, 500, kEntry}}},
        {"a call outside its task job adds nothing",
         {ToolsJob("T", 0, 50), ToolsJob("IDLE", 100, 500)},
         {{"A", {ToolsJob("A", 60, 80, kComplete)}}},
         {}},
    };
    for (const Case& c : cases) {
        // Each log is 500 QBits long, just what the window shows at zoom 1, so the window's edges
        // cut no slice short.
        McuJobList list = ToolsTasks(c.tasks, 500);
        list.customJobsCS = c.calls;
        const McuTimelineGeometry g = ToolsGeometry(list);
        EXPECT_EQ(ToolsSlices(McuMergeCustomJobsCS(list, g)), c.expected) << c.what;
    }
}

TEST(McuCustomJobMergeTest, TheCacheMergesAgainOnlyWhenTheWindowOrFilterChanges) {
    McuJobList list = ToolsTasks({ToolsJob("T", 0, 5000)}, 5000);
    // The calls are placed so that the window 0-500 sees only the first and the window from 800
    // only the second.
    list.customJobsCS = {{"A", {ToolsJob("A", 10, 20, kComplete), ToolsJob("A", 900, 950, kComplete)}}};
    list.customJobShown = {true};
    McuTimelineGeometry g = ToolsGeometry(list);
    McuCustomJobMergeCache cache;
    EXPECT_EQ(cache.Segments(list, g).size(), 1u);
    // The second request with the same window and filter has to come from the cache, so the merge
    // counter stays at 1.
    EXPECT_EQ(cache.Segments(list, g).size(), 1u);
    EXPECT_EQ(cache.Merges(), 1);
    g.timeOffset = 800;
    g.Cal_VisibleIndex(list);
    // Segments are keyed by their start, so a key of 900 proves that the call at 900-950 was
    // merged for the new window.
    EXPECT_EQ(cache.Segments(list, g).count(900), 1u);
    EXPECT_EQ(cache.Merges(), 2);
    // Changing the flags of the shown functions must cause a new merge even though the window
    // stayed the same.
    list.customJobShown = {false};
    cache.Segments(list, g);
    EXPECT_EQ(cache.Merges(), 3);
}

// ------------------------------------------------------------ axis steps

TEST(McuTimelineAxisTest, MinorAndLabelSteps) {
    struct MinorCase {
        float ppq;
        uint64_t step;
    };
    // Minor ticks are kept 2 pixels apart, so the step is 2 / ppq: at 0.25 pixels per QBit it is
    // 8.
    for (const MinorCase& c : {MinorCase{2.0f, 1}, {1.0f, 2}, {0.25f, 8}, {1.0f / 65536, 131072}})
        EXPECT_EQ(McuMinorStep(c.ppq), c.step) << c.ppq;

    struct ClockCase {
        uint64_t minor;
        int clockBase;
        float ppq;
        int width;
        uint64_t step;
    };
    // A label needs its width plus 10 pixels. With a width of 33 that is 43 pixels, or 22 QBits at
    // 2 pixels each, which is rounded up to 25. With a base of 1000 the step can't fall below
    // 1000, as neighbouring labels would otherwise show the same number. In the last row 40 pixels
    // times 65536 QBits give 2621440.
    const ClockCase clock[] = {
        {1, 1, 2.0f, 30, 20},                    // 20 x 2 >= 40, a multiple of 5
        {1, 1, 2.0f, 33, 25},                    // 22 would fit, 25 is the next multiple of 5
        {1, 1000, 2.0f, 30, 1000},               // at least the base
        {8, 1000, 0.25f, 30, 1000},
        {131072, 1, 1.0f / 65536, 30, 2621440},  // zoomed far out
    };
    for (const ClockCase& c : clock)
        EXPECT_EQ(McuClockLabelStep(c.minor, c.clockBase, c.ppq, c.width), c.step) << c.width << " " << c.clockBase;

    struct TimeCase {
        uint64_t minor;
        float ppq;
        int width;
        uint64_t step;
    };
    // The step is a multiple of 5 minor steps, wide enough for the label plus 10 pixels. Minor 8
    // at 0.25 needs 160 QBits, or 20 minor steps. With a width of 0 the 10 pixels alone decide,
    // and 5 steps of 2 give 10.
    for (const TimeCase& c : {TimeCase{1, 2.0f, 30, 20}, {8, 0.25f, 30, 160}, {2, 1.0f, 30, 40}, {2, 1.0f, 0, 10}})
        EXPECT_EQ(McuTimeLabelStep(c.minor, c.ppq, c.width), c.step) << c.minor << " " << c.ppq;
}

TEST(McuTimelineAxisTest, LabelsAndUnitTexts) {
    // The clock label divides by its base, while the time label multiplies: 130000 QBits are 120
    // ms, shown as 120000 with a base of 1000. The unit text therefore writes the factor as
    // 1/1.0E3.
    EXPECT_EQ(McuClockLabel(123456, 1), "123456");
    EXPECT_EQ(McuClockLabel(123456, 1000), "123");
    EXPECT_EQ(McuTimeLabel(130000, 1), "120.000000");
    EXPECT_EQ(McuTimeLabel(130000, 1000), "120000.000000");
    EXPECT_EQ(McuClockUnitText(10), "QBit (x10)");
    EXPECT_EQ(McuTimeUnitText(1), "Execute Time (x1/1.0E0 ms)");
    EXPECT_EQ(McuTimeUnitText(1000), "Execute Time (x1/1.0E3 ms)");
    EXPECT_EQ(McuTimeUnitText(100000), "Execute Time (x1/1.0E5 ms)");
}

TEST(McuTimelineAxisTest, TicksStartAtTheFirstMultipleInTheWindow) {
    const McuJobList list = ToolsTasks({ToolsJob("T", 0, 5000)}, 5000);
    McuTimelineGeometry g = ToolsGeometry(list, 100);
    // The offset a multiple of the label step: the first label at the left end.
    McuAxisTicks ticks = McuComputeAxisTicks(g, 1, 20);
    ASSERT_FALSE(ticks.labels.empty());
    EXPECT_EQ(ticks.labels.front(), (std::pair<uint64_t, int>{100, 80}));
    EXPECT_EQ(ticks.labels[1], (std::pair<uint64_t, int>{120, 120}));
    EXPECT_EQ(ticks.lineStartX, 82); // the first minor multiple after the offset
    EXPECT_EQ(ticks.minorX.front(), 84);
    // A minor tick may pass the right end by at most one step of 2 pixels.
    EXPECT_LE(ticks.minorX.back(), g.RightEnd() + 2);
    // 105 is no multiple of 20, so the first label is 120, drawn at 80 + 15 * 2 = 110.
    g.timeOffset = 105;
    ticks = McuComputeAxisTicks(g, 1, 20);
    EXPECT_EQ(ticks.labels.front(), (std::pair<uint64_t, int>{120, 110}));
}

TEST(McuTimelineAxisTest, CountLabelsTakeThreeLanesAndDropTheFourthOverlap) {
    // Place returns the lane that takes the label, or -1 when none is free and the label is
    // dropped. A dropped label must not occupy a lane: the one at 17 is refused, yet lane 0 still
    // ends at 20 and accepts 22.
    McuCountLanes lanes;
    EXPECT_EQ(lanes.Place(10, 10), 0);
    EXPECT_EQ(lanes.Place(15, 10), 1);
    EXPECT_EQ(lanes.Place(16, 10), 2);
    EXPECT_EQ(lanes.Place(17, 10), -1);
    EXPECT_EQ(lanes.Place(22, 10), 0); // two pixels after the first lane's end
    McuCountLanes fresh;
    EXPECT_EQ(fresh.Place(0, 10), -1); // the lanes start at -1: a label before x 1 fits none
}

// ------------------------------------------------------------ zoom and go to

TEST(McuTimelineZoomTest, LimitsOfZoomInAndOut) {
    // The level is only doubled or halved, and powers of two are exact in a float, so the limits
    // 2^7 and 2^-17 can be compared without a tolerance.
    float level = 1.0f;
    while (McuCanZoomIn(level))
        level *= 2;
    EXPECT_EQ(level, 128.0f);
    level = 1.0f;
    while (McuCanZoomOut(level))
        level *= 0.5f;
    EXPECT_EQ(level, 1.0f / 131072);
}

TEST(McuTimelineZoomTest, ZoomKeepsTheCursorOrTheMiddleAndNeverGoesNegative) {
    struct Case {
        const char* what;
        uint64_t offset, cursor;
        float level;
        uint64_t expectedOffset;
    };
    // Zoom puts its anchor in the middle of the new window. At level 2 the window shows 250 QBits,
    // so a visible cursor at 300 gives 300 - 125 = 175. A cursor outside is ignored, and the old
    // middle 1250 gives 1125. At level 0.5 the window shows 1000 QBits, and 10 - 500 is held at 0.
    const Case cases[] = {
        {"cursor in the window stays put", 0, 300, 2.0f, 175},
        {"cursor off screen: the middle stays", 1000, 100, 2.0f, 1125},
        {"near the start: never below 0", 0, 10, 0.5f, 0},
    };
    const McuJobList list = ToolsTasks({ToolsJob("T", 0, 5000)}, 5000);
    for (const Case& c : cases) {
        McuTimelineGeometry g = ToolsGeometry(list, c.offset);
        g.curTime = c.cursor;
        // Zoom reads the new level from the geometry, so cursor and level have to be set before
        // the call.
        g.zoomLevel = c.level;
        g.Zoom(list);
        EXPECT_EQ(g.timeOffset, c.expectedOffset) << c.what;
        EXPECT_EQ(g.pixelsPerQBit, 2.0f * c.level) << c.what;
    }
}

TEST(McuTimelineZoomTest, GoToLimitsToTheLogAndScrollsOnlyWhenOutside) {
    McuJobList list = ToolsTasks({ToolsJob("T", 0, 5000)}, 5000);
    McuTimelineGeometry g = ToolsGeometry(list);
    // GoTo returns whether the view moved, and the cursor moves in either case. Each step here
    // starts from the window the previous one left.
    EXPECT_FALSE(g.GoTo(list, 200)); // in the window: no scroll
    EXPECT_EQ(g.curTime, 200u);
    EXPECT_EQ(g.timeOffset, 0u);
    EXPECT_TRUE(g.GoTo(list, 99999)); // past the end: the end
    EXPECT_EQ(g.curTime, 5000u);
    // The log's end can't be centred, so the window stops at 5000 - 500 = 4500. 2000 does fit in
    // the middle, at 2000 - 250 = 1750.
    EXPECT_EQ(g.timeOffset, 4500u);
    EXPECT_TRUE(g.GoTo(list, 2000)); // centred
    EXPECT_EQ(g.timeOffset, 1750u);
    EXPECT_TRUE(g.GoTo(list, 100)); // near the start: from the beginning
    EXPECT_EQ(g.timeOffset, 0u);
}

// ------------------------------------------------------------ hit tests and tooltips

McuJobList ToolsPointerList() {
    // The list index matters to the tests below: 1 is TSKA and 2 the lost stretch. TSKA starts at
    // 100, the same time and name as the extra info, which is how its tooltip gets the two Info
    // lines.
    McuJobList list = ToolsTasks({ToolsJob("IDLE", 0, 100, 0, 1), ToolsJob("TSKA", 100, 300, 0, 2),
                                  ToolsJob("%Lost", 300, 320, 0, 3), ToolsJob("IDLE", 320, 1000, 0, 3)},
                                 1000);
    list[1].counter = 77;
    list.pdiInfos = {PdiInfo{"", 4, 2}};
    list.sourceMarks = {ToolsJob("MARK1", 200, 200, 0, 2)};
    list.sourceMarkCount = {{"MARK1", 1}};
    // g has an end of 0, meaning it was never closed, and it starts at 400 here but at 150 in the
    // context-switch list. The results show which of the two lists a hit test used.
    list.customJobs = {ToolsJob("f", 160, 180, kEntry | McuJob::CallExit | kComplete, 2), ToolsJob("g", 400, 0, kEntry, 3)};
    list.customJobsCS = {{"f", {ToolsJob("f", 160, 180, kComplete, 2)}}, {"g", {ToolsJob("g", 150, 0, 0, 2)}}};
    list.extraInfos = {ExtraInfo{100, {5, 6}, "TSKA"}};
    return list;
}

TEST(McuTimelinePointerTest, HitTestsOverTheBands) {
    const McuJobList list = ToolsPointerList();
    const McuTimelineGeometry g = ToolsGeometry(list, 150); // TSKA starts left of the window
    const McuBand jobs = McuJobBand(g.canvasBottom);
    EXPECT_EQ(jobs.height, 121);
    EXPECT_EQ(jobs.bottom, 363);
    struct Case {
        int x, y;
        const char* name; // null: no hit
    };
    // With offset 150 TSKA ends at x 80 + (300 - 150) * 2 = 380, so 379 still hits it and 381 hits
    // %Lost. The axis ends 80 and 1080 are outside. A y of 100 lies above the job band, which
    // covers 242 to 363.
    const Case cases[] = {{81, 300, "TSKA"}, {80, 300, nullptr}, {379, 300, "TSKA"}, {381, 300, "%Lost"},
                          {81, 100, nullptr}, {1079, 300, "IDLE"}, {1080, 300, nullptr}};
    for (const Case& c : cases) {
        McuJob job;
        int index = -1;
        const bool hit = McuHitTest(list, g, c.x, c.y, jobs, job, index);
        EXPECT_EQ(hit, c.name != nullptr) << c.x << "," << c.y;
        if (hit && c.name) {
            EXPECT_EQ(job.name, c.name) << c.x;
        }
    }
    const McuBand marks = McuSourceMarkBand(g.canvasBottom);
    // The mark at 200 has no length and is drawn at x 180, so one pixel on each side counts as a
    // hit.
    for (int x : {178, 179, 180, 181, 182}) {
        McuJob mark;
        EXPECT_EQ(McuHitTest_SourceMark(list, g, x, marks.bottom - 2, marks, mark), x >= 179 && x <= 181) << x;
    }
    const McuBand functions = McuFunctionBand(g.canvasBottom);
    McuJob f;
    uint64_t end = 0;
    // x 121 is about 170 QBits, inside f at 160-180. x 700 is 460 QBits, where only the open call
    // g is running.
    ASSERT_TRUE(McuHitTest_CustomJob(list, g, 121, functions.bottom, functions, f, end));
    EXPECT_EQ(f.name, "f");
    ASSERT_TRUE(McuHitTest_CustomJob(list, g, 700, functions.bottom, functions, f, end));
    EXPECT_EQ(f.name, "g");
    EXPECT_EQ(end, 1000u); // never ended: the log's end
}

TEST(McuTimelinePointerTest, ToolTipTexts) {
    const McuJobList list = ToolsPointerList();
    // TimeStamp shows the job's frame number and TQCNT its counter.
    EXPECT_EQ(McuJobToolTipText(list, list[1], 1),
              "Job  = TSKA\r\nStart = 100 QBits\r\nEnd  = 300 QBits\r\nDur  = 200 QBits\r\nTimeStamp = 2\r\n"
              "TQCNT = 77\r\nInfo[0] = 5\r\nInfo[1] = 6");
    // The lost stretch gets a line for the last job, with N/A as its text here, because no
    // matching information is in the list.
    EXPECT_EQ(McuJobToolTipText(list, list[2], 2),
              "Job  = %Lost\r\nStart = 300 QBits\r\nEnd  = 320 QBits\r\nDur  = 20 QBits\r\nTimeStamp = 3\r\n"
              "TQCNT = 0\r\nLast job   = N/A");
    McuJobList newClock = ToolsPointerList();
    // This flag changes the name of the counter line from TQCNT to USCNT.
    newClock.oldClock = false;
    EXPECT_EQ(McuSourceMarkToolTipText(newClock, newClock.sourceMarks[0]),
              "Mark  = MARK1\r\nTime = 200 QBits\r\nTimeStamp = 2\r\nUSCNT = 0");
    // The last argument is the end to use for an open call. The text shows the recorded 0 with the
    // 1000 beside it, and the duration is 1000 - 400 = 600.
    EXPECT_EQ(McuFunctionToolTipText(list, list.customJobs[1], 1000),
              "Func  = g\r\nStart = 400 QBits\r\nEnd  = 0(1000) QBits\r\nDur  = 600 QBits\r\nTimeStamp = 3\r\nTQCNT = 0");
    // Context-switch mode: every call under the point, one after the other.
    const McuTimelineGeometry g = ToolsGeometry(list, 150);
    const McuBand functions = McuFunctionBand(g.canvasBottom);
    std::string text;
    int lines = 0;
    // x 130 is 175 QBits, inside f at 160-180 and also inside g, which is open from 150. Both
    // texts are joined with a blank line between them.
    ASSERT_TRUE(McuHitTest_CustomJobCS(list, g, 130, functions.bottom, functions, text, lines));
    EXPECT_EQ(lines, 16);
    EXPECT_EQ(text, "Func  = f\r\nStart = 160 QBits\r\nEnd  = 180 QBits\r\nDur  = 20 QBits\r\nTimeStamp = 2\r\n"
                    "TQCNT = 0\r\n\r\n"
                    "Func  = g\r\nStart = 150 QBits\r\nEnd  = 0(1000) QBits\r\nDur  = 850 QBits\r\nTimeStamp = 2\r\n"
                    "TQCNT = 0");
    EXPECT_FALSE(McuHitTest_CustomJobCS(list, g, 130, 10, functions, text, lines));
}

TEST(McuTimelinePointerTest, PointerTimeStaysInTheWindowAndTheLog) {
    const McuJobList list = ToolsPointerList();
    McuTimelineGeometry g = ToolsGeometry(list, 150);
    // A pointer left of the axis is held at the window's start, and one right of it at the
    // window's end, 150 + 500 = 650. Half a QBit is cut off, so x 81 still gives 150.
    EXPECT_EQ(McuPointerTime(list, g, 10), 150u);
    EXPECT_EQ(McuPointerTime(list, g, 81), 150u);
    EXPECT_EQ(McuPointerTime(list, g, 82), 151u);
    EXPECT_EQ(McuPointerTime(list, g, 2000), 650u);
    // The window would now end at 1400, past the log, so the log's end is the limit that counts.
    g.timeOffset = 900;
    EXPECT_EQ(McuPointerTime(list, g, 2000), 1000u); // the log's end
}

TEST(McuTimelinePointerTest, MarkerStepping) {
    McuMarkerList markers;
    // The markers are not stored in time order: by time they run 1, 2, 0. Stepping has to follow
    // the times, not the positions in the list.
    markers.markers = {{0, 300}, {1, 100}, {2, 200}};
    struct Case {
        int selected;
        bool up;
        int expected;
    };
    const Case cases[] = {
        {-1, false, 1}, // none selected: the first in time
        {-1, true, 0},  // Shift+F2: the latest
        {1, false, 2},  {2, false, 0},
        {0, false, 1}, // the last wraps to the first
        {1, true, 0},  // the first wraps to the last
        {0, true, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(McuStepMarker(markers, c.selected, 1000, c.up), c.expected) << c.selected << " " << c.up;
    McuMarkerList none;
    // Without markers there is nothing to wrap to, so the result is -1, the same value that means
    // none selected.
    EXPECT_EQ(McuStepMarker(none, -1, 1000, false), -1);
}

TEST(McuTimelinePointerTest, MarkerLabelsAreHitTenPixelsEachSide) {
    const McuJobList list = ToolsPointerList();
    const McuTimelineGeometry g = ToolsGeometry(list, 0);
    McuMarkerList markers;
    // The marker at 100 is drawn at x 80 + 200 = 280, so 289 is the last pixel that hits it. The
    // one at 900 lies beyond the window 0-500.
    markers.markers = {{0, 100}, {1, 900}};
    EXPECT_EQ(McuMarkerAtLabel(g, markers, 280), 0);
    EXPECT_EQ(McuMarkerAtLabel(g, markers, 289), 0);
    EXPECT_EQ(McuMarkerAtLabel(g, markers, 290), -1);
    EXPECT_EQ(McuMarkerAtLabel(g, markers, 1080), -1); // outside the window: not tried
}

// ------------------------------------------------------------ find and go to

McuJobList ToolsSearchList() {
    // The frame numbers run 5, 5, 6, 8, 8. The repeats and the gap at 7 are what the frame search
    // is tested with.
    McuJobList list = ToolsTasks({ToolsJob("IDLE", 0, 10, 0, 5), ToolsJob("L1", 10, 20, 0, 5),
                                  ToolsJob("IDLE", 20, 30, 0, 6), ToolsJob("L1", 30, 40, 0, 8),
                                  ToolsJob("IDLE", 40, 50, 0, 8)},
                                 50);
    list.sourceMarks = {ToolsJob("M", 5, 5), ToolsJob("N", 25, 25), ToolsJob("M", 35, 35)};
    list.customJobsCS = {{"f", {ToolsJob("f", 12, 14), ToolsJob("f", 32, 34)}}, {"g", {ToolsJob("g", 22, 24)}}};
    return list;
}

TEST(McuTimelineSearchTest, NameSearches) {
    const McuJobList list = ToolsSearchList();
    struct Case {
        McuSearchList which;
        uint64_t cur;
        const char* text;
        bool up;
        bool found;
        uint64_t at;
    };
    // A search moves by start time. Upwards from 15 the empty text finds 10, the start of the job
    // under the cursor. Downwards from 45 no L1 follows, so the search begins again at the front
    // and finds 10. A text of L must not match L1.
    const Case cases[] = {
        {McuSearchList::Tasks, 15, "", false, true, 20},        // empty: the very next job
        {McuSearchList::Tasks, 15, "", true, true, 10},         // and the previous one
        {McuSearchList::Tasks, 15, "idle", false, true, 20},    // case ignored
        {McuSearchList::Tasks, 45, "l1", false, true, 10},      // wraps to the first match
        {McuSearchList::Tasks, 5, "L1", true, true, 30},        // wraps to the last
        {McuSearchList::Tasks, 15, "L", false, false, 0},       // whole names only
        {McuSearchList::SourceMarks, 30, "m", false, true, 35},
        {McuSearchList::SourceMarks, 30, "m", true, true, 5},
        {McuSearchList::SourceMarks, 5, "M", true, true, 35},   // wraps, the starting mark included
    };
    for (const Case& c : cases) {
        // The target time is compared only after a hit, so a failed search promises nothing about
        // it.
        uint64_t at = 0;
        EXPECT_EQ(McuFindByName(list, c.which, c.cur, c.text, c.up, at), c.found) << c.cur << " " << c.text;
        if (c.found) {
            EXPECT_EQ(at, c.at) << c.cur << " " << c.text << " " << c.up;
        }
    }
}

TEST(McuTimelineSearchTest, ContextSwitchFunctionSearches) {
    const McuJobList list = ToolsSearchList();
    struct Case {
        uint64_t cur;
        const char* text;
        bool up;
        bool found;
        uint64_t at;
    };
    // Calls of f start at 12 and 32, the one of g at 22. A named search wraps at either end. The
    // search with empty text does not: after the last call it still reports success but returns
    // the cursor time 40.
    const Case cases[] = {
        {15, "f", false, true, 32}, {40, "f", false, true, 12}, // wraps to the name's first call
        {15, "f", true, true, 12},  {5, "f", true, true, 32},   // and to its last
        {15, "F", false, false, 0},                             // names are exact
        {15, "", false, true, 22},  {25, "", true, true, 22},   // every name, the nearest
        {40, "", false, true, 40},                              // none after: the cursor stays
    };
    for (const Case& c : cases) {
        uint64_t at = 0;
        EXPECT_EQ(McuFindFunctionCS(list, c.cur, c.text, c.up, at), c.found) << c.cur << " " << c.text;
        if (c.found) {
            EXPECT_EQ(at, c.at) << c.cur << " " << c.text << " " << c.up;
        }
    }
}

TEST(McuTimelineSearchTest, FrameNumbers) {
    const McuJobList list = ToolsSearchList();
    struct Case {
        int first;
        int frame;
        uint64_t at;
    };
    // first is the index of the job to start from, and its frame decides the direction. From index
    // 0 frame 7 does not exist and the first larger frame is at index 3, so the target is index 2,
    // which starts at 20. Frames outside the log stop at its first or last job.
    const Case cases[] = {
        {2, 8, 30}, // forward to the first job of frame 8
        {0, 7, 20}, // a gap: the job before the first larger one
        {2, 1, 0},  // below every job: the first job
        {0, 99, 40}, // above every job: the last job
        {4, 6, 20}, // backward to the first job of frame 6
    };
    for (const Case& c : cases) {
        uint64_t at = 0;
        ASSERT_TRUE(McuFrameNoTarget(list, c.first, c.frame, at)) << c.frame;
        EXPECT_EQ(at, c.at) << c.first << " " << c.frame;
    }
    uint64_t at = 0;
    // Index 9 lies past the five jobs of the list, so there is no job to start from and the call
    // has to fail.
    EXPECT_FALSE(McuFrameNoTarget(list, 9, 1, at));
}
} // namespace
