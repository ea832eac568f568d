// Frame numbers of units, the timeline's geometry and row lines, the shared
// data and the document's colours.
#include <gtest/gtest.h>

#include <climits>

#include <string>
#include <vector>

#include "McuColors.h"
#include "RaruFrameNumbers.h"
#include "SWTRUIDoc.h"
#include "SwtrTimelineGeometry.h"
#include "TargetCapability.h"
#include "TraceloomSharedData.h"

namespace {
RARUJobList FrameList(bool tarsk, bool newScale, int period, int startTime1) {
    RARUJobList list;
    list.isTarskFormat = tarsk;
    list.SetNewTimeScale(newScale);
    list.samplingPeriod = period;
    list.startTime1 = startTime1;
    return list;
}

// Jobs A(fa) 0-10, A(fb) 10-15, B(fa) 15-25, A(fa) 25-65.
RARUJobList RowList() {
    RARUJobList list;
    list.isTarskFormat = true;
    list.samplingPeriod = 1;
    list.functionByAddress = {{0x1000, "fa"}, {0x2000, "fb"}};
    struct JobRow {
        const char* task;
        uint32_t address;
        int units;
    } rows[] = {{"A", 0x1000, 10}, {"A", 0x2000, 5}, {"B", 0x1000, 10}, {"A", 0x1000, 40}};
    for (const JobRow& s : rows) {
        RARUJob job;
        job.taskName = s.task;
        job.address = s.address;
        job.function = list.FindFunction(s.address);
        job.hasFunction = true;
        job.executionUnit = s.units;
        list.InsertJob(job);
    }
    return list;
}
} // namespace

TEST(RaruFrameNumbers, RoundTripAcrossTheWrap) {
    struct Case {
        const char* name;
        bool tarsk, newScale;
        int q;
    } cases[] = {{"v639", false, false, 16}, {"v639 new time scale", false, true, 1}, {"v640", true, false, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RARUJobList list = FrameList(c.tarsk, c.newScale, 1, 2715640);
        EXPECT_EQ(RaruFrameQ(list), c.q);
        EXPECT_EQ(FrameOfUnit(list, 0), 2715640);
        std::vector<int32_t> frames;
        for (int k = 0; k < 20; ++k) {
            const int32_t frame = k <= 7 ? 2715640 + k : k - 7; // 2715647, then 1
            const int unit = UnitOfFrame(list, frame);
            EXPECT_EQ(FrameOfUnit(list, unit), frame) << k;
            if (unit > 0) {
                EXPECT_NE(FrameOfUnit(list, unit - 1), frame) << k;
            }
            frames.push_back(FrameOfUnit(list, unit));
        }
        EXPECT_EQ(frames[7], 2715647);
        EXPECT_EQ(frames[8], 1);
    }
}

TEST(RaruFrameNumbers, UnitsPerFrameFollowTheRule) {
    // f(u) = startTime1 + trunc(u x period / (q x 4.615)).
    const RARUJobList v639 = FrameList(false, false, 2, 10);
    EXPECT_EQ(FrameOfUnit(v639, 36), 10);  // 72 / 73.84
    EXPECT_EQ(FrameOfUnit(v639, 37), 11);  // 74 / 73.84
    EXPECT_EQ(UnitOfFrame(v639, 11), 37);
    const RARUJobList v640 = FrameList(true, false, 5, 10);
    EXPECT_EQ(UnitOfFrame(v640, 12), 1846); // 1846 x 5 = 9230 = 2 x 4615
    EXPECT_NEAR(RaruUnitsPerFrame(v640), 923.0, 1e-9);
    const RARUJobList none = FrameList(true, false, 0, 10);
    EXPECT_EQ(UnitOfFrame(none, 12), 0);
    EXPECT_EQ(FrameOfUnit(none, 12), 10);
}

TEST(SwtrTimelineGeometry, LayoutAndScrollLimits) {
    RARUJobList list = RowList(); // 65 units, tasks A and B
    SwtrTimelineGeometry g;
    g.Init(list);
    EXPECT_EQ(g.visibleTasks, (std::vector<std::string>{"B", "A"}));
    ASSERT_EQ(g.visibleFunctions.size(), 3u);
    EXPECT_EQ(g.visibleFunctions.front(), (std::pair<std::string, std::string>{"B", "fa"}));
    struct Case {
        int w, h, chartWidth, chartHeight, visibleUnits, hScrollMax;
    } cases[] = {{800, 600, 610, 470, 305, 0}, {250, 200, 60, 100, 30, 35}, {100, 230, 0, 100, 0, 65}};
    for (const Case& c : cases) {
        g.UpdateScrollRange(list, c.w, c.h);
        EXPECT_EQ(g.chartWidth, c.chartWidth);
        EXPECT_EQ(g.chartHeight, c.chartHeight);
        EXPECT_EQ(g.visibleUnits, c.visibleUnits);
        EXPECT_EQ(g.hScrollMax, c.hScrollMax);
        EXPECT_EQ(g.vScrollMax, 0); // fewer rows than fit
    }
    // Rows: the first entry of the reversed list at the bottom.
    EXPECT_EQ(g.RowEntry(0), 0);
    EXPECT_EQ(g.RowY(0), 125);
    EXPECT_TRUE(g.RowShown(3));
    EXPECT_FALSE(g.RowShown(4)); // 125 - 80 = 45 is not below 50
    // Many rows: the bar's start shows the first names at the top.
    for (int i = 0; i < 10; ++i)
        list.taskNames.insert("T" + std::to_string(i));
    g.InitRelativeList(list);
    g.UpdateScrollRange(list, 250, 200); // 5 rows fit
    EXPECT_EQ(g.vScrollMax, 7);
    EXPECT_EQ(g.RowEntry(0), 7);
    EXPECT_TRUE(g.VScrollTo(100));
    EXPECT_EQ(g.vScrollPos, 7);
    EXPECT_TRUE(g.HScrollTo(list, 20));
    EXPECT_EQ(g.firstJobIndex, 2);
    EXPECT_FALSE(g.HScrollTo(list, 20));
}

TEST(SwtrTimelineGeometry, TaskRowStartsAtTheAxisAndIsCutAtTheEnd) {
    const RARUJobList list = RowList();
    SwtrTimelineGeometry g;
    g.Init(list);
    g.UpdateScrollRange(list, 290, 300); // 100 pixels, 50 units
    g.HScrollTo(list, 5);
    ASSERT_EQ(g.firstJobIndex, 0);
    // Row A at base 100: low 95, high 85; x = 160 + (u - 5) x 2.
    const std::vector<SwtrLine> a = {
        {160, 85, 170, 85},                     // from the axis, no rising edge
        {170, 85, 180, 85}, {180, 85, 180, 95}, // other function, same task: one stretch
        {180, 95, 200, 95},                     // B
        {200, 95, 200, 85}, {200, 85, 260, 85}, // cut at the end without a falling edge
    };
    EXPECT_EQ(g.TaskRowLines(list, "A", 100), a);
    const std::vector<SwtrLine> fa = {
        {160, 85, 170, 85}, {170, 85, 170, 95}, // its own falling edge
        {170, 95, 200, 95},                     // A in fb, then B
        {200, 95, 200, 85}, {200, 85, 260, 85},
    };
    EXPECT_EQ(g.FunctionRowLines(list, "A", "fa", 100), fa);
    // A row without jobs is one low line.
    EXPECT_EQ(g.TaskRowLines(list, "C", 100), (std::vector<SwtrLine>{{160, 95, 260, 95}}));
}

TEST(SwtrTimelineGeometry, ManyJobsInAColumnShareOneEdge) {
    // A and B alternating one unit each: at 1/8 pixel a unit, eight jobs
    // share a pixel column, whose one edge spans both levels.
    RARUJobList list;
    list.samplingPeriod = 1;
    for (int i = 0; i < 8000; ++i) {
        RARUJob job;
        job.taskName = i % 2 ? "B" : "A";
        job.executionUnit = 1;
        list.InsertJob(job);
    }
    SwtrTimelineGeometry g;
    g.Init(list);
    g.pixelsPerUnit = 0.125f;
    g.UpdateScrollRange(list, 290, 300); // 100 pixels, 800 units
    const auto lines = g.TaskRowLines(list, "A", 100);
    EXPECT_LE(lines.size(), 300u);
    int edges = 0;
    for (const SwtrLine& l : lines)
        edges += l.x1 == l.x2;
    EXPECT_EQ(edges, 100); // one a column
}

TEST(SwtrTimelineGeometry, JobsInsideADrawnColumnAddNoLines) {
    // A and B alternate one unit each for 8 units, then A 8 units and B 4;
    // 4 units a pixel. Row A: x = 160 + u / 4, low 95, high 85.
    RARUJobList list;
    list.samplingPeriod = 1;
    for (int i = 0; i < 10; ++i) {
        RARUJob job;
        job.taskName = i % 2 ? "B" : "A";
        job.executionUnit = i < 8 ? 1 : i == 8 ? 8 : 4;
        list.InsertJob(job);
    }
    SwtrTimelineGeometry g;
    g.Init(list);
    g.pixelsPerUnit = 0.25f;
    g.UpdateScrollRange(list, 200, 300); // 10 pixels, 40 units
    const std::vector<SwtrLine> a = {
        {160, 85, 160.25, 85},    {160.25, 85, 160.25, 95}, // the first job; the one at 2 adds nothing
        {160.75, 95, 161, 95},    {161, 95, 161, 85},       // the next column's edge; the job at 6 adds nothing
        {161.75, 95, 162, 95},    {162, 95, 162, 85},       // the long job
        {162, 85, 164, 85},       {164, 85, 164, 95},
        {164, 95, 170, 95},
    };
    EXPECT_EQ(g.TaskRowLines(list, "A", 100), a);
}

TEST(SwtrTimelineGeometry, JobsAfterANegativeLostStretchAreWalkedOneByOne) {
    // A and B alternate one unit each for 10 units; a lost stretch of -10
    // units (the time went back) takes the list back to unit 0, where A and
    // B run again. 4 units a pixel; row A: x = 160 + u / 4, low 95, high 85.
    RARUJobList list;
    list.samplingPeriod = 1;
    auto add = [&list](const char* task, int units) {
        RARUJob job;
        job.taskName = task;
        job.executionUnit = units;
        list.InsertJob(job);
    };
    for (int i = 0; i < 5; ++i) {
        add("A", 1);
        add("B", 1);
    }
    add(kRaruLostTask, -10);
    add("A", 1);
    add("B", 1);
    add("A", 8);
    SwtrTimelineGeometry g;
    g.Init(list);
    g.pixelsPerUnit = 0.25f;
    g.UpdateScrollRange(list, 200, 300);
    const std::vector<SwtrLine> a = {
        {160, 85, 160.25, 85},    {160.25, 85, 160.25, 95}, {160.75, 95, 161, 95}, {161, 95, 161, 85},
        {161.75, 95, 162, 95},    {162, 95, 162, 85},
        {162.25, 95, 160, 95}, // back to unit 0 after the lost stretch
        {160, 85, 160.25, 85},    {160.25, 85, 160.25, 95}, {160.5, 85, 162.5, 85}, {162.5, 85, 162.5, 95},
        {162.5, 95, 170, 95},
    };
    EXPECT_EQ(g.TaskRowLines(list, "A", 100), a);
}

TEST(SwtrTimelineGeometry, IdleRowCollectsEveryIdleJob) {
    RARUJobList list;
    list.samplingPeriod = 1;
    for (int i = 0; i < 3; ++i) {
        RARUJob job;
        job.taskName = i == 1 ? "T" : "IDLE";
        job.executionUnit = 5;
        list.InsertJob(job);
    }
    SwtrTimelineGeometry g;
    g.Init(list);
    g.UpdateScrollRange(list, 290, 300);
    const auto lines = g.FunctionRowLines(list, "IDLE", "", 100);
    int rising = 0;
    for (const SwtrLine& l : lines)
        rising += l.x1 == l.x2 && l.y1 == 95 && l.y2 == 85;
    EXPECT_EQ(rising, 1); // the first starts at the axis
    EXPECT_EQ(SwtrTimelineGeometry::FunctionRowLabel("IDLE", "x"), "[IDLE]");
    EXPECT_EQ(SwtrTimelineGeometry::FunctionRowLabel("T", "f"), "[T] f");
}

TEST(SwtrTimelineGeometry, AxisStepsZoomAndExpand) {
    const RARUJobList list = RowList();
    SwtrTimelineGeometry g;
    g.Init(list);
    g.UpdateScrollRange(list, 290, 300);
    struct Case {
        float ppu;
        int labelWidth, tick, label;
    } cases[] = {{2, 20, 1, 15}, {8, 20, 1, 5}, {30, 20, 1, 1}, {0.1f, 20, 20, 220}, {1, 3, 5, 5},
                 // Far zoomed out: the first multiple of 5 that is 2 pixels wide,
                 // its first multiple with 22 pixels; then the int's end (counting
                 // the tick up to there once took minutes).
                 {0x1p-19f, 20, 1048580, 11534380}, {0x1p-39f, 20, 2147483645, 2147483645},
                 {0, 20, 2147483645, 2147483645}};
    for (const Case& c : cases) {
        g.pixelsPerUnit = c.ppu;
        int tick = 0, label = 0;
        g.XAxisSteps(c.labelWidth, tick, label);
        EXPECT_EQ(tick, c.tick) << c.ppu;
        EXPECT_EQ(label, c.label) << c.ppu;
    }
    g.pixelsPerUnit = 2;
    g.ZoomIn(list);
    EXPECT_EQ(g.pixelsPerUnit, 4);
    EXPECT_EQ(g.visibleUnits, 25);
    g.ZoomOut(list);
    g.ZoomOut(list);
    EXPECT_EQ(g.visibleUnits, 100);
    g.Expand(list, 60, 10);
    EXPECT_EQ(g.firstUnit, 10);
    EXPECT_EQ(g.pixelsPerUnit, 2);
    EXPECT_EQ(g.firstJobIndex, 1);
    g.Expand(list, 30, 30);
    EXPECT_EQ(g.firstUnit, 10);
    EXPECT_EQ(g.pixelsPerUnit, 2);
}

TEST(SwtrTimelineGeometry, FarZoomedOutVisibleUnitsStayWithinAnInt) {
    const RARUJobList list = RowList();
    SwtrTimelineGeometry g;
    g.Init(list);
    g.UpdateScrollRange(list, 290, 300); // 100 pixels
    g.pixelsPerUnit = 2;
    for (int i = 0; i < 20; ++i)
        g.ZoomOut(list);
    EXPECT_EQ(g.visibleUnits, 52428800);
    for (int i = 0; i < 180; ++i) // down to 0 pixels a unit
        g.ZoomOut(list);
    EXPECT_EQ(g.visibleUnits, INT_MAX);
    EXPECT_EQ(g.hScrollMax, 0);
}

TEST(SwtrTimelineGeometry, FrameMarksAtFrameChanges) {
    RARUJobList list = FrameList(false, false, 1, 100); // 73.84 units a frame
    list.totalUnits = 200;
    SwtrTimelineGeometry g;
    g.Init(list);
    g.UpdateScrollRange(list, 800, 300);
    const auto marks = g.FrameMarks(list);
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(marks[0].x, 160);
    EXPECT_EQ(marks[0].frame, 100);
    EXPECT_EQ(marks[1].x, 160 + 74 * 2);
    EXPECT_EQ(marks[1].frame, 101);
    EXPECT_EQ(marks[2].frame, 102);
    g.pixelsPerUnit = 8; // 610 / 8 = 76 units visible
    g.UpdateScrollRange(list, 800, 300);
    g.HScrollTo(list, 10);
    const auto later = g.FrameMarks(list);
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].frame, 101);
}

TEST(TraceloomSharedData, ColoursCountTasksAndFunctionsApart) {
    RARUJobList list;
    for (int i = 0; i < 180; ++i)
        list.taskNames.insert("T" + std::string(i < 10 ? "00" : i < 100 ? "0" : "") + std::to_string(i));
    list.taskNames.insert("IDLE");
    list.taskFunctions.insert({"IDLE", ""});
    list.taskFunctions.insert({"T000", "f"});
    SWTRUIDoc doc;
    EXPECT_EQ(global_raru_doc_ptr, &doc);
    doc.InitRARUColor(list);
    EXPECT_EQ(doc.taskColor.at("IDLE"), kMcuIdleColor);
    EXPECT_EQ(doc.taskColor.at("T000"), kMcuTaskPalette[0]);
    EXPECT_EQ(doc.taskColor.at("T177"), kMcuTaskPalette[177]);
    EXPECT_EQ(doc.taskColor.at("T178"), kMcuTaskPalette[0]); // wraps
    EXPECT_EQ(doc.functionColor.at("[IDLE] "), kMcuIdleColor);
    EXPECT_EQ(doc.functionColor.at("[T000] f"), kMcuTaskPalette[0]);
    EXPECT_EQ(kMcuTaskPalette[0], 237u | (28u << 8) | (36u << 16));
}

TEST(TraceloomSharedData, FramesTemplatesAndFlags) {
    Traceloom_Shared_Data_T data;
    EXPECT_EQ(data.resID, 0u);
    data.SetResID(7);
    EXPECT_EQ(data.resID, 7u);
    EXPECT_EQ(data.registerRARUSyncSwitch(nullptr), 1);
    TraceloomFrame timeline, pie, area;
    data.FrameOfKind(kSwtrTimelineKind) = &timeline;
    data.FrameOfKind(kSwtrPieKind) = &pie;
    data.FrameOfKind(kSwtrAreaKind) = &area;
    EXPECT_EQ(data.timelineFrame, &timeline);
    EXPECT_EQ(data.pieFrame, &pie);
    EXPECT_EQ(data.areaFrame, &area);
    data.timelineTemplate = new TraceloomDocTemplate;
    data.areaTemplate = new TraceloomDocTemplate;
    data.freeUsedDocTemplate();
    data.freeUsedDocTemplate();
    EXPECT_EQ(data.timelineTemplate, nullptr);
    EXPECT_EQ(data.areaTemplate, nullptr);
    TargetCapability flags;
    flags.Set(TargetCapability::kRaruNewTimeScale);
    EXPECT_TRUE(data.GetTargetCapability(&flags));
    EXPECT_TRUE(data.jobList.NewTimeScale());
    EXPECT_TRUE(TraceloomCapability().IsSupported(TargetCapability::kRaruNewTimeScale));
    flags.Clear();
    data.GetTargetCapability(&flags);
    EXPECT_FALSE(data.jobList.NewTimeScale());
}
