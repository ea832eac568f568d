// The pie's shares, slices and text export, the percentage chart's columns
// and layout, and the range settings of its dialog, as tables.
#include <gtest/gtest.h>

#include "McuColors.h"
#include "SwtrAreaLayout.h"
#include "SwtrJobFixture.h"
#include "SwtrShares.h"

namespace {
// 0-10 A/fa, 10-15 IDLE, 15-35 B/fb, 35-40 A/fb, 40-50 B (no function).
void ShareFixture(RARUJobList& list) {
    // SwtrFillList looks functions up by name, so A and B share one address for fb, yet the shares
    // by function must keep "[A] fb" and "[B] fb" apart. The five jobs cover units 0 to 50.
    SwtrFillList(list, {{"A", "fa", 10}, {"IDLE", "", 5}, {"B", "fb", 20}, {"A", "fb", 5}, {"B", "", 10}});
}
} // namespace

TEST(SwtrShares, PieSharesAndExport) {
    RARUJobList list;
    ShareFixture(list);
    struct Case {
        int from, to, byFunction, includeIdle;
        int total;
        std::string text;
    } cases[] = {
        {0, 50, 0, 1, 50, "B\t60.00%\nA\t30.00%\nIDLE\t10.00%\n"},
        {0, 50, 0, 0, 45, "B\t66.67%\nA\t33.33%\n"},
        // Equal durations: the later in name order first.
        {5, 40, 1, 1, 35, "[B] fb\t57.14%\n[IDLE] \t14.29%\n[A] fb\t14.29%\n[A] fa\t14.29%\n"},
        // One job over both ends counts with the whole range.
        {20, 30, 0, 1, 10, "B\t100.00%\n"},
        {20, 20, 0, 1, 0, ""},
        {60, 70, 0, 1, 0, ""},
    };
    // The range and both switches reach SwtrCalcShares through the list, so each case sets all
    // four fields and inherits nothing from the one before. Leaving idle out also shrinks the
    // total: B's 30 units are 60% of 50, but 66.67% of 45.
    for (const Case& c : cases) {
        list.pieStartUnit = c.from;
        list.pieEndUnit = c.to;
        list.pieByFunction = c.byFunction;
        list.pieIncludeIdle = c.includeIdle;
        const SwtrPieShares pie = SwtrCalcShares(list);
        // Only the parts of jobs inside the range count: 5..40 takes 5 units of A's first job, 5
        // of IDLE, 20 of B and 5 of A's second job, 35 in all. An empty range, or one past unit
        // 50, gives 0 and an empty text.
        EXPECT_EQ(pie.total, c.total) << c.from << ".." << c.to;
        EXPECT_EQ(SwtrShareText(pie), c.text) << c.from << ".." << c.to;
    }
    RARUJobList empty;
    EXPECT_EQ(SwtrCalcShares(empty).shares.size(), 0u);
}

TEST(SwtrShares, WholePieAndDroppedLabels) {
    SwtrPieShares whole;
    whole.shares.emplace(30, "B");
    whole.total = 30;
    // A fixed text size of 40 x 14 keeps the label positions independent of any font.
    const auto size = [](const std::string&) { return std::pair<int, int>{40, 14}; };
    const std::vector<SwtrPieSlice> one = SwtrPieSlices(whole, size);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_TRUE(one[0].drawn);
    // A share of 100% ends where it starts; the expected end points still lie one pixel apart in x
    // and y instead of coinciding.
    EXPECT_EQ(one[0].fromX, 359);
    EXPECT_EQ(one[0].fromY, 179);
    EXPECT_EQ(one[0].toX, 360);
    EXPECT_EQ(one[0].toY, 180);
    EXPECT_EQ(one[0].label, "100.0%");
    EXPECT_DOUBLE_EQ(one[0].percent, 100.0);
    EXPECT_TRUE(one[0].labelShown);
    EXPECT_EQ(one[0].labelX, 8); // (48, 180) less the offsets
    EXPECT_LT(one[0].labelY, 180);

    SwtrPieShares small;
    // Equal durations must stay separate entries. Each 2 of 1006 is about 0.2%, or 0.7 degrees,
    // far too narrow for three labels 40 pixels wide side by side.
    small.shares = {{1000, "big"}, {2, "s1"}, {2, "s2"}, {2, "s3"}};
    small.total = 1006;
    const std::vector<SwtrPieSlice> slices = SwtrPieSlices(small, size);
    ASSERT_EQ(slices.size(), 4u); // every share keeps its legend row
    EXPECT_EQ(slices[0].name, "big");
    EXPECT_TRUE(slices[0].labelShown);
    int dropped = 0;
    for (const SwtrPieSlice& s : slices)
        dropped += s.drawn && !s.labelShown;
    // A lower bound is enough here, as the number of labels that fit depends on the layout. Slices
    // that are not drawn are left out of the count.
    EXPECT_GE(dropped, 1);
    // The last slice closes the pie.
    double sum = 0;
    for (const SwtrPieSlice& s : slices)
        sum += s.fraction;
    EXPECT_DOUBLE_EQ(sum, 1.0);
}

TEST(SwtrShares, PercentageColumns) {
    RARUJobList list;
    // A runs 0-10, B 10-35 and A again 35-40, so with a period of 10 the last column is split
    // evenly: 5 of 10 units each.
    SwtrFillList(list, {{"A", "fa", 10}, {"B", "fb", 25}, {"A", "fb", 5}});
    struct Case {
        int start, end, period;
        bool byFunction;
        int columns;
        std::map<std::string, std::vector<float>> series;
    } cases[] = {
        // B spans three columns and gets one leading zero.
        {0, 40, 10, false, 4, {{"A", {1.0f, 0.0f, 0.0f, 0.5f}}, {"B", {0.0f, 1.0f, 1.0f, 0.5f}}}},
        {0, 40, 20, true, 2, {{"[A] fa", {0.5f, 0.0f}}, {"[A] fb", {0.0f, 0.25f}}, {"[B] fb", {0.5f, 0.75f}}}},
        // Past the jobs: the rest of the range closes with zeros.
        {30, 60, 10, false, 3, {{"A", {0.5f, 0.0f, 0.0f}}, {"B", {0.5f, 0.0f, 0.0f}}}},
        {40, 60, 10, false, 0, {}},
        {0, 40, 0, false, 0, {}},
    };
    for (const Case& c : cases) {
        // Unlike the pie, the range comes in as arguments. A period of 0, or a start at the end of
        // the jobs (40), must give no columns at all.
        const SwtrAreaColumns columns = SwtrCalcColumns(list, c.start, c.end, c.period, c.byFunction);
        EXPECT_EQ(columns.columnCount, c.columns) << c.start << " " << c.period;
        // The floats can be compared exactly because the expected values are 0, 1 and multiples of
        // a quarter, such as 15 of 20 units = 0.75.
        EXPECT_EQ(columns.series, c.series) << c.start << " " << c.period;
    }
    RARUJobList empty;
    EXPECT_EQ(SwtrCalcColumns(empty, 0, 100, 10, false).columnCount, 0);
}

TEST(SwtrShares, AreaSettingsRoundToWholeColumns) {
    RARUJobList list;
    SwtrFillList(list, {{"A", "fa", 50}});
    McuMarkerList markers;
    // Each marker is its number, then its unit: marker 1 lies behind marker 2, which makes the
    // pair 1, 2 a reversed range.
    markers.markers = {{1, 30}, {2, 10}};
    struct Case {
        int startMarker, endMarker, period;
        bool accepted;
        int start, end;
    } cases[] = {
        {-1, -1, 15, true, 0, 60},  // "Start" / "End": 50 units in 4 columns
        {1, 2, 15, true, 10, 40},   // swapped markers
        {1, 1, 7, true, 10, 45},    // the same marker: the old range, new columns
        {-1, -1, 0, false, 10, 45}, // refused: nothing changes
        {-1, -1, -3, false, 10, 45},
    };
    // The cases build on each other through the list, so their order matters. Markers 1 and 2 give
    // 10..30, which takes two columns of 15 and ends at 40; the next case keeps 10..40 and needs
    // five columns of 7, ending at 45.
    for (const Case& c : cases) {
        EXPECT_EQ(SwtrApplyAreaSettings(list, markers, c.startMarker, c.endMarker, c.period, 1), c.accepted);
        EXPECT_EQ(list.areaStartUnit, c.start) << c.startMarker << " " << c.endMarker;
        EXPECT_EQ(list.areaEndUnit, c.end) << c.startMarker << " " << c.endMarker;
    }
    // These are still the values of the third case, which shows that the two refused calls left
    // the period and the marker alone too.
    EXPECT_EQ(list.areaPeriod, 7);
    EXPECT_EQ(list.areaByFunction, 1);
    EXPECT_EQ(list.areaStartMarker, 1);
}

TEST(SwtrShares, FunctionEntriesParseBack) {
    struct Case {
        std::string text;
        bool ok;
        std::string task, function;
    } cases[] = {{"[T] f", true, "T", "f"},
                 {"[T] a] b", true, "T", "a] b"},
                 {"[IDLE] ", true, "IDLE", ""},
                 {"x", false, "", ""},
                 {"]x", false, "", ""}};
    // The first closing bracket ends the task, so a function name may itself contain "] ". An
    // empty function is valid as long as the brackets are there.
    for (const Case& c : cases) {
        std::string task, function;
        EXPECT_EQ(SwtrParseFunctionEntry(c.text, task, function), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(task, c.task);
            EXPECT_EQ(function, c.function);
        }
    }
}

TEST(SwtrShares, AreaLayoutZoomAndSync) {
    SwtrAreaLayout layout;
    layout.columnCount = 11;
    layout.legendWidth = 70;
    // Eleven columns span ten gaps, hence 600 / 10 = 60 pixels.
    layout.Layout(800, 600, true); // chart 600 wide: 60 pixels per column
    EXPECT_EQ(layout.chartWidth, 600);
    EXPECT_EQ(layout.chartHeight, 540);
    // A low client keeps the whole chart in view, down to the least height.
    SwtrAreaLayout low = layout;
    // Only the copy is resized, so the zoom checks further down still start from the 800 x 600
    // layout.
    low.Layout(800, 300, true);
    EXPECT_EQ(low.chartHeight, 240);
    EXPECT_EQ(low.vScrollMax, 0);
    low.Layout(800, 150, true);
    EXPECT_EQ(low.chartHeight, SwtrAreaLayout::kLeastChartHeight);
    EXPECT_EQ(low.vScrollMax, SwtrAreaLayout::kLeastChartHeight + 60 - 150);
    EXPECT_FLOAT_EQ(layout.columnWidth, 60.0f);
    EXPECT_EQ(layout.hScrollMax, 0);
    layout.ZoomIn();
    EXPECT_FLOAT_EQ(layout.columnWidth, 120.0f);
    // At 120 pixels the chart spans 5 of the 10 gaps, which leaves 5 to scroll.
    EXPECT_EQ(layout.hScrollMax, 5);
    layout.ZoomOut();
    layout.ZoomOut(); // never narrower than all columns at once
    EXPECT_FLOAT_EQ(layout.columnWidth, 60.0f);
    struct Column {
        int x, column;
    } columns[] = {{50, 0}, {100, 0}, {219, 1}, {700, 10}, {2000, 10}};
    // This relies on the zoom being back at 60 pixels. Counting from x = 100, column 2 starts at
    // 220, so 219 still belongs to column 1; positions outside the chart clamp to the first or
    // last column.
    for (const Column& c : columns)
        EXPECT_EQ(layout.ColumnAt(c.x), c.column) << c.x;
    struct Sync {
        int unit, column;
    } syncs[] = {{-5, 0}, {0, 0}, {25, 2}, {109, 10}, {500, 10}};
    // The range 0..110 with a period of 10 has 11 columns: unit 25 falls in column 2, and units
    // outside the range clamp to column 0 or 10.
    for (const Sync& s : syncs) {
        layout.SyncToUnit(s.unit, 0, 110, 10);
        EXPECT_EQ(layout.curSample, s.column) << s.unit;
    }
    layout.curSample = 3;
    // Column 3 of a range starting at 100 covers units 130 to 139, the last one included.
    EXPECT_EQ(layout.LastUnitOfCurrent(100, 10), 139);
}
