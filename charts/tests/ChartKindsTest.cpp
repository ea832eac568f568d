// The chart kinds on the recording canvas: where each draws its curves,
// bars, faces, table texts, slices and labels.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

#include "CGraph.h"
#include "ChartTestSeries.h"
#include "ChartKinds.h"
#include "RecordingCanvas.h"

namespace {

// One distinct colour per data position, so that a test can pick a curve's or bar's calls out of
// the recording by colour alone.
constexpr ChartColor kC0 = ChartRgb(200, 0, 0);
constexpr ChartColor kC1 = ChartRgb(0, 200, 0);
constexpr ChartColor kC2 = ChartRgb(0, 0, 200);
constexpr ChartColor kC3 = ChartRgb(200, 200, 0);

// Keeps the drawing order, so index 0 is the first segment of a curve. Lines of another pen style
// are left out even when their colour matches.
std::vector<CanvasCall> LinesIn(const RecordingCanvas& dc, ChartColor pen) {
    std::vector<CanvasCall> out;
    for (const auto& c : dc.Of("line"))
        if (c.pen == pen && c.penStyle == ChartPenStyle::Solid)
            out.push_back(c);
    return out;
}

// Filled rectangles are told apart by brush; the pen is not looked at. The order is the drawing
// order here too.
std::vector<CanvasCall> RectsIn(const RecordingCanvas& dc, ChartColor brush) {
    std::vector<CanvasCall> out;
    for (const auto& c : dc.Of("rect"))
        if (c.brush == brush)
            out.push_back(c);
    return out;
}

// ------------------------------------------------------------ time charts

TEST(TimeChart, LevelHistoryEndsAtZeroAndAnnotatesChannelChanges) {
    // Both passes draw the same curve; the flag changes just the text of the second channel label,
    // "12" or "PCS12".
    for (int pcs : {0, 1}) {
        CGraph g(21);
        g.SetYTickLimits(-110, -40, 10);
        g.SetXTickLimits(0, 600, 100);
        auto s = std::make_unique<CGraphSeries>();
        const int values[] = {-80, -80, -75, 0, -70};
        const int channels[] = {10, 10, 12, 12, 12};
        for (int j = 0; j < 5; ++j)
            s->AddDataWithRange(j, values[j], channels[j]);
        // Rewrites sample 2 with its own value and channel and adds the flag, which
        // AddDataWithRange does not take.
        s->SetDataRange(2, -75, 12, pcs);
        g.AddSeries(std::move(s));
        g.SetDataColor(0, kC0);
        RecordingCanvas dc;
        g.DrawGraph(dc, {0, 0, 600, 300});
        // Origin (84, 285); sy = 235 / 7 = 33: -80 sits on a tick, 3 * 33
        // above the axis; -75 is off the ticks: 35 / 70 * 235 = 117.5.
        // x of sample j: 84 + (int)(j * 5 / 600 * 446).
        const auto lines = LinesIn(dc, kC0);
        // Five samples give two segments: the 0 at sample 3 ends the curve, so the -70 after it is
        // not drawn. Sample 1 lands at 84 + 3 = 87 and sample 2 at 84 + 7 = 91, fractions cut off.
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].v, (std::vector<int>{84, 186, 87, 186}));
        EXPECT_EQ(lines[1].v, (std::vector<int>{87, 186, 91, 167}));
        const CanvasCall* ten = dc.FindText("10");
        const std::string twelve = pcs ? "PCS12" : "12";
        const CanvasCall* other = dc.FindText(twelve);
        ASSERT_TRUE(ten && other);
        // A label is written where the channel differs from the sample before, and at the first
        // sample: 10 at sample 0 and 12 at sample 2. Sample 1 repeats channel 10 and gets none,
        // hence the two ellipses below.
        EXPECT_EQ(ten->v, (std::vector<int>{84, 186 - 11})); // raised by the height of "A" less 1
        EXPECT_EQ(ten->textColor, kC0);
        EXPECT_EQ(other->v, (std::vector<int>{91, 167 - 11}));
        EXPECT_EQ(dc.Of("ellipse").size(), 2u);
    }
}

TEST(TimeChart, NonNegativeChartBridgesSkippedSamplesAndLiftsTheMinimum) {
    CGraph g(21);
    g.SetGraphSubType(2);
    g.SetYTickLimits(0, 100, 10);
    g.SetXTickLimits(0, 10, 1);
    // In this subtype -1 means no sample: it is passed over and its neighbours are joined, where
    // subtype 1 would end the curve.
    g.AddSeries(SeriesOf({0, -1, 7}));
    g.SetDataColor(0, kC0);
    RecordingCanvas dc;
    g.DrawGraph(dc, {0, 0, 600, 300});
    // Origin (78, 285), plot 275 x 492. The 0 stands 2 pixels above the
    // axis; 7: 7 / 100 * 265 = 18.55 above it; sample 2 at 78 + 2 / 10 * 482.
    const auto lines = LinesIn(dc, kC0);
    ASSERT_EQ(lines.size(), 1u);
    // The end point is 285 - 18.55 = 266.45 and 78 + 96.4 = 174.4, both cut to whole pixels.
    EXPECT_EQ(lines[0].v, (std::vector<int>{78, 283, 174, 266}));
}

TEST(TimeChart, ClippedCurveStartsAtTheTopLine) {
    CGraph g(21);
    g.SetGraphSubType(1);
    g.SetYTickLimits(0, 100, 10);
    g.SetXTickLimits(0, 10, 1);
    // 200 is twice the axis maximum, so the first segment has to be cut at the top line. The -1
    // must keep the 30 behind it from being drawn.
    g.AddSeries(SeriesOf({200, 50, -1, 30}));
    g.SetDataColor(0, kC0);
    RecordingCanvas dc;
    g.DrawGraph(dc, {0, 0, 600, 300});
    // Top line y = 285 - 275 = 10; 200 is at 285 - 520, 50 at 285 - 130;
    // sample 1 at 78 + 1 / 10 * 477 = 125; the crossing at
    // (10 + 235) / 390 * 47 + 78.
    const auto lines = LinesIn(dc, kC0);
    ASSERT_EQ(lines.size(), 1u); // the curve ends at the first negative value
    EXPECT_EQ(lines[0].v, (std::vector<int>{107, 10, 125, 155}));
}

TEST(TimeChart, ClippedCurveCursorReadOut) {
    CGraph g(21);
    g.SetGraphSubType(1);
    g.SetYTickLimits(0, 100, 10);
    g.SetXTickLimits(0, 10, 1);
    auto s = std::make_unique<CGraphSeries>();
    s->AddDataWithRange(0, 50, 33);
    s->AddDataWithRange(1, 60, 44);
    g.AddSeries(std::move(s));
    // The cursor is clamped to the plot of the last paint, so the chart must be painted once
    // before the cursor is set; the second paint then shows it.
    RecordingCanvas first;
    g.DrawGraph(first, {0, 0, 600, 300});
    int x = 10; // left of the origin: sample 0
    g.SetCursorPosition(x);
    // SetCursorPosition writes the clamped position back through its argument: 10 becomes the
    // origin, 78.
    ASSERT_EQ(x, 78);
    RecordingCanvas dc;
    g.DrawGraph(dc, {0, 0, 600, 300});
    // The read-out is the sample's range value, 33, and not its y value of 50. It stands one pixel
    // right of the cursor, at 285 - 229 = 56.
    const CanvasCall* readOut = dc.FindText("33");
    ASSERT_NE(readOut, nullptr);
    EXPECT_EQ(readOut->v, (std::vector<int>{79, 285 - 275 * 5 / 6}));
    const auto box = RectsIn(dc, CGraph::kYellow);
    ASSERT_EQ(box.size(), 1u);
    // The yellow box fits the text: two characters of 6 by a height of 12.
    EXPECT_EQ(box[0].v, (std::vector<int>{79, 56, 79 + 12, 56 + 12}));
    // The cursor line runs from the axis up the full plot height, 285 - 275 = 10.
    EXPECT_EQ(LinesIn(dc, CGraph::kCursorColor).front().v, (std::vector<int>{78, 285, 78, 10}));
}

TEST(TimeChart, StateValueSitsOnItsLabelledTick) {
    CGraph g(21);
    g.SetGraphSubType(3);
    g.SetYTickLimits(0, 3, 1);
    g.SetXTickLimits(0, 10, 1);
    // The labels belong to the ticks from 1 upwards, so "Radio ON", the second one added, names
    // the value 2.
    g.AddAxisLabel("Radio OFF");
    g.AddAxisLabel("Radio ON");
    g.AddAxisLabel("Scan");
    g.SetYLabelWidth(60);
    g.AddSeries(SeriesOf({2, 2}));
    g.SetDataColor(0, kC0);
    RecordingCanvas dc;
    g.DrawGraph(dc, {0, 0, 600, 300});
    // Origin (80, 285), tick spacing 265 / 3 = 88: tick 2 at 109.
    const CanvasCall* label = dc.FindText("Radio ON");
    ASSERT_NE(label, nullptr);
    // The label starts at the label width of 60 and 10 pixels more left of the axis, and half the
    // text height of 12 above its tick, which centres it on the tick.
    EXPECT_EQ(label->v, (std::vector<int>{80 - 60 - 10, 109 - 6}));
    const auto curves = dc.Of("polyline");
    ASSERT_EQ(curves.size(), 1u);
    // Two samples give three points because the curve is led in from the origin.
    ASSERT_EQ(curves[0].points.size(), 3u);
    EXPECT_EQ(curves[0].points[0], (ChartPoint{80, 285})); // from the origin
    EXPECT_EQ(curves[0].points[1].y, 109);
    EXPECT_EQ(curves[0].points[2].y, 109);
}

TEST(TimeChart, CursorLineInXUnits) {
    CGraph g(21);
    g.SetGraphSubType(4);
    g.SetYTickLimits(0, 100, 10);
    g.SetXTickLimits(0, 100, 10);
    g.AddSeries(SeriesOf({10, 20}));
    // The cursor is given in x units and may be set before the first paint, since this subtype
    // does not clamp it to a plot. With an interval of 10 and 50 pixels per tick, 30 is 3 ticks or
    // 150 pixels from the origin.
    int cursor = 30;
    g.SetCursorPosition(cursor);
    RecordingCanvas dc;
    g.DrawGraph(dc, {0, 0, 558, 300}); // origin x 38, 50 pixels per tick
    EXPECT_TRUE(dc.HasLine(38 + 150, 285, 38 + 150, 285 - 275));
}

TEST(TimeChart, HiddenSeriesKeepTheirColourPosition) {
    CGraph g(21);
    g.SetGraphSubType(3);
    g.SetYTickLimits(0, 3, 1);
    g.SetXTickLimits(0, 10, 1);
    for (int i = 0; i < 3; ++i)
        g.AddSeries(SeriesOf({1, 2}));
    g.SetDataColor(0, kC0);
    g.SetDataColor(1, kC1);
    g.SetDataColor(2, kC2);
    // The middle series is hidden so that a chart counting just the visible ones would give the
    // third series the colour kC1 instead of kC2.
    g.SetSeriesVisible(1, 0);
    RecordingCanvas dc;
    g.DrawGraph(dc, {0, 0, 600, 300});
    const auto curves = dc.Of("polyline");
    ASSERT_EQ(curves.size(), 2u);
    EXPECT_EQ(curves[0].pen, kC0);
    EXPECT_EQ(curves[1].pen, kC2);
}

TEST(TimeChart, EmptyScalesDrawNoPointAndStayInRange) {
    struct Case {
        int subtype;
        int yMin, yMax;
        bool xLimits;
        std::initializer_list<int> values;
    } cases[] = {
        {0, -50, -50, true, {-45, -35}},      // y max = y min, values off the ticks
        {0, -110, -40, false, {-80, -70}},    // no x span
        {1, 0, 100, false, {10, 20}},         // subtype 1 divides by the x span
        {2, 0, 100, true, {INT_MAX, 0, INT_MAX}}, // far above the plot: clamped
        {7, 0, 100, true, {INT_MAX - 1, 5}},
        {3, 0, 100, true, {INT_MAX, INT_MIN}},
        {4, 0, 0, true, {1, 2}},
    };
    for (const auto& c : cases) {
        CGraph g(21);
        g.SetGraphSubType(c.subtype);
        g.SetYTickLimits(c.yMin, c.yMax, 10);
        if (c.xLimits)
            g.SetXTickLimits(0, 10, 1);
        g.AddSeries(SeriesOf(c.values));
        g.SetDataColor(0, kC0);
        RecordingCanvas dc;
        g.DrawGraph(dc, {0, 0, 600, 300});
        // Extreme values and empty spans must still give bounded coordinates. The widening to long
        // long comes before abs because the absolute value of INT_MIN does not fit an int.
        for (const auto& call : dc.calls)
            for (int v : call.v)
                EXPECT_LE(std::abs(static_cast<long long>(v)), 1LL << 28) << c.subtype << " " << call.op;
        // With no span there is no scale to place a point by, so subtypes 0 and 1 must draw no
        // curve. The other subtypes are held to the coordinate limit alone.
        if (!c.xLimits || c.yMin == c.yMax) {
            if (c.subtype == 0 || c.subtype == 1) {
                EXPECT_TRUE(LinesIn(dc, kC0).empty()) << c.subtype;
            }
        }
    }
}

// ------------------------------------------------------------ grouped bars

TEST(GroupedBars, BarPositionsBySubtype) {
    // Subtype 6 runs its bars right from the centre: four of 30 would end 20
    // pixels past the category (and the last past the plot); they narrow to
    // 100 / 4 = 25.
    struct Case {
        // The plot starts at x = 33. Subtype 5 centres its group: four bars of 30 take 120 of the
        // 200 pixels, which leaves 40 on either side.
        int subtype, firstLeft, width;
    } cases[] = {{5, 33 + 40, 30}, {6, 33 + 100, 25}};
    for (const auto& c : cases) {
        CGraph g(0);
        g.SetGraphSubType(c.subtype);
        g.SetYTickLimits(0, 100, 10);
        // Each series is one category on the x axis and its points are the bars of that group, so
        // three series of four values make twelve slots.
        for (int k = 0; k < 3; ++k)
            g.AddSeries(SeriesOf({50, 10, -1, 0}));
        const ChartColor colours[] = {kC0, kC1, kC2, kC3};
        // Colours are taken in the order they were added, whatever group they are given with, so
        // passing 0 each time still colours the four bars differently.
        for (ChartColor col : colours)
            g.SetDataColor(0, col);
        RecordingCanvas dc;
        g.DrawGraph(dc, {0, 0, 643, 300});
        ASSERT_EQ(g.PlotWidth(), 600);
        // c = 200, b = 30: first category's first bar.
        const auto first = RectsIn(dc, kC0);
        ASSERT_EQ(first.size(), 3u);
        // s = 265 / 10 = 26: 50 is 5 intervals, 130 pixels.
        EXPECT_EQ(first[0].v, (std::vector<int>{c.firstLeft, 285 - 130, c.firstLeft + c.width, 285}));
        // The second category repeats the first one 200 pixels further right, a third of the plot.
        EXPECT_EQ(first[1].v[0], c.firstLeft + 200);
        const auto second = RectsIn(dc, kC1);
        ASSERT_EQ(second.size(), 3u);
        // The second bar starts where the first ends; its value of 10 is one interval, 26 pixels.
        EXPECT_EQ(second[0].v, (std::vector<int>{c.firstLeft + c.width, 285 - 26, c.firstLeft + 2 * c.width, 285}));
        EXPECT_TRUE(RectsIn(dc, kC2).empty()); // -1 leaves its slot empty
        // The value 0 still produces a rectangle in each category, one whose top lies on the axis;
        // it is not treated like the missing -1.
        const auto zero = RectsIn(dc, kC3);
        ASSERT_EQ(zero.size(), 3u);
        EXPECT_EQ(zero[0].v[1], 285); // the minimum: height 0
    }
}

TEST(GroupedBars, NegativeValueReachesItsLabelInQuadrantThree) {
    CGraph g(0);
    g.SetYTickLimits(-50, 50, 10);
    g.AddSeries(SeriesOf({-20, 30}));
    g.SetDataColor(0, kC0);
    g.SetDataColor(1, kC1);
    RecordingCanvas dc;
    g.DrawGraph(dc, {0, 0, 600, 400});
    // With a y range on both sides of zero, OriginY is the zero line, and bars grow away from it
    // in both directions.
    ASSERT_EQ(g.Quadrant(), 3);
    const auto negative = RectsIn(dc, kC0);
    const auto positive = RectsIn(dc, kC1);
    ASSERT_EQ(negative.size(), 1u);
    ASSERT_EQ(positive.size(), 1u);
    // Tick spacing 33 per interval of 10.
    EXPECT_EQ(negative[0].v[3], g.OriginY());
    // The rectangle is not normalised: its first y is the end of the bar, here 2 intervals or 66
    // pixels below the zero line, and its last y is the zero line. A caller that needs top and
    // bottom has to order them.
    EXPECT_EQ(negative[0].v[1], g.OriginY() + 66);
    EXPECT_EQ(positive[0].v[1], g.OriginY() - 99);
}

// -------------------------------------------------------------- cell chart

struct CellRows {
    // One cell's input and the texts expected in its column. An empty text means the row must be
    // blank or absent.
    int seriesFlag;
    GraphDetails details;
    std::vector<std::pair<int, std::string>> rows; // offset above the axis, text
};

TEST(CellChart, TableRowsByDetailFlagsAndSeriesFlag) {
    // flags[2] turns on the Yes/No row at 25, taken from details[5]; flags[0] the rows at 50 and
    // 75, from details[4] and details[3]; flags[1] the rest. With the series flag, details[1]
    // moves from 150 down to 100 and details[2] appears at 125, as the first two cases show with
    // the same details.
    const CellRows cases[] = {
        {0, {{11, 22, 33, 44, 55, 1}, {0, 1, 0}}, {{150, "22"}, {175, "11"}, {25, ""}}},
        {1, {{11, 22, 33, 44, 55, 1}, {0, 1, 0}}, {{100, "22"}, {125, "33"}, {150, ""}, {175, "11"}}},
        {0, {{11, 22, 33, 44, 55, 1}, {1, 0, 1}}, {{25, "Yes"}, {50, "55"}, {75, "44"}, {150, ""}, {175, ""}}},
        {0, {{11, 22, 33, 44, 55, 0}, {0, 0, 1}}, {{25, "No"}, {50, ""}, {75, ""}}},
    };
    for (const auto& c : cases) {
        CGraph g(30);
        g.SetYTickLimits(-450, -50, 20);
        auto s = std::make_unique<CGraphSeries>();
        s->SetSeriesFlag(c.seriesFlag);
        s->AddDataDetail(0, -200, c.details);
        g.AddSeries(std::move(s));
        g.SetDataColor(0, kC0);
        RecordingCanvas dc;
        g.DrawGraph(dc, {0, 0, 600, 400});
        const int oy = g.OriginY();
        for (const auto& [offset, text] : c.rows) {
            // The row labels stand at x = 10, so texts right of 20 are the cell's own. If several
            // texts share a height, the last one drawn counts.
            std::string found = "(none)";
            for (const auto& t : dc.Of("text"))
                if (t.v[1] == oy - offset && t.v[0] > 20)
                    found = t.text;
            if (text.empty()) {
                // A blank row may be written as an empty string or left out; the two look the same
                // on the chart.
                EXPECT_TRUE(found == "" || found == "(none)") << offset << " " << found;
            } else {
                EXPECT_EQ(found, text) << offset;
            }
        }
        // Without flag 2 and series flag, the C32 and C31 rows are not written at all.
        if (!(c.details.flags[1] && c.seriesFlag)) {
            for (const auto& t : dc.Of("text")) {
                EXPECT_FALSE(t.v[0] > 20 && (t.v[1] == oy - 100 || t.v[1] == oy - 125)) << t.text;
            }
        }
        // The red labels.
        const CanvasCall* c32 = dc.FindText("C32");
        const CanvasCall* arfcn = dc.FindText("Arfcn");
        ASSERT_TRUE(c32 && arfcn);
        EXPECT_EQ(c32->v, (std::vector<int>{10, oy - 100}));
        EXPECT_EQ(c32->textColor, CGraph::kRed);
        EXPECT_EQ(arfcn->v, (std::vector<int>{10, oy + 5}));
        for (const char* label : {"GPRS", "Ebit offset", "Frame offset", "C31", "C2", "C1"})
            EXPECT_NE(dc.FindText(label), nullptr) << label;
    }
}

TEST(CellChart, ChannelFacesAndValueBox) {
    CGraph g(30);
    g.SetYTickLimits(-450, -50, 20);
    auto s = std::make_unique<CGraphSeries>();
    s->AddData(0, -450); // at the minimum: no body
    s->AddData(1, -250);
    // Sets the channel to 600 and the flag to 1, which gives the "PCS" prefix; the value is
    // repeated because this call overwrites it as well.
    s->SetDataRange(1, -250, 600, 1);
    g.AddSeries(std::move(s));
    g.SetDataColor(0, ChartRgb(20, 100, 250));
    g.SetDataColor(1, ChartRgb(20, 100, 250));
    RecordingCanvas dc;
    g.DrawGraph(dc, {0, 0, 600, 400});
    const CanvasCall* pcs = dc.FindText("PCS600");
    ASSERT_NE(pcs, nullptr);
    EXPECT_EQ(pcs->v[1], g.OriginY() + 5);
    // Both columns have the same colour, so their faces are counted together. A side is 35 darker
    // and a top 35 lighter, held to 0..255: from (20, 100, 250) come (0, 65, 215) and (55, 135,
    // 255).
    int sides = 0, tops = 0;
    for (const auto& p : dc.Of("polygon")) {
        sides += p.brush == ChartRgb(0, 65, 215) && p.pen == ChartRgb(0, 65, 215);
        tops += p.brush == ChartRgb(55, 135, 255);
    }
    EXPECT_EQ(sides, 2);
    EXPECT_EQ(tops, 2);
    const auto fronts = RectsIn(dc, ChartRgb(20, 100, 250));
    ASSERT_EQ(fronts.size(), 2u);
    // A value at the minimum still gets its front face, with its top on the axis, so there is one
    // front per sample.
    EXPECT_EQ(fronts[0].v[1], g.OriginY()); // h = 0
    // -250 is half way up the plot (scale = plot height / 400).
    EXPECT_EQ(fronts[1].v[1], g.OriginY() - static_cast<int>(200 * g.PlotHeight() / 400.0));
    EXPECT_EQ(RectsIn(dc, CGraph::kWallColor).size(), 2u);
    EXPECT_NE(dc.FindText("-250"), nullptr);
}

TEST(CellChart, CompactVariantDrawsLevelLinesFromTheExtraValues) {
    CGraph g(30);
    g.SetGraphSubType(1);
    g.SetYTickLimits(-110, -10, 10);
    auto s = std::make_unique<CGraphSeries>();
    s->AddData(0, -60);
    // The first two extra values are levels on the y axis, the last two are numbers that are
    // written out as text.
    s->SetDataExtra(0, -90, -30, 7, 8);
    g.AddSeries(std::move(s));
    g.SetDataColor(0, kC0);
    RecordingCanvas dc;
    g.DrawGraph(dc, {0, 0, 600, 300});
    EXPECT_EQ(g.Depth(), 5);
    // The level lines are recognised by colour and by their width of 2, which keeps thinner lines
    // of the same colour out of the count.
    int cyan = 0, yellow = 0;
    for (const auto& l : dc.Of("line")) {
        cyan += l.pen == ChartRgb(0, 192, 192) && l.penWidth == 2;
        yellow += l.pen == CGraph::kYellow && l.penWidth == 2;
    }
    EXPECT_EQ(cyan, 1);
    EXPECT_EQ(yellow, 1);
    ASSERT_NE(dc.FindText("8"), nullptr);
    // The two numbers stand at fixed heights above the axis, 17 and 32, whatever their values.
    EXPECT_EQ(dc.FindText("8")->v[1], g.OriginY() - 17);
    EXPECT_EQ(dc.FindText("7")->v[1], g.OriginY() - 32);
}

// ------------------------------------------------ line, box plot, stacked

TEST(FurtherCharts, BoxValues) {
    // The values are sorted first and a negative one counts as 0, so {-4, 8} has the median (0 +
    // 8) / 2 = 4. For {1, 2, 3, 4} the 2.5 is cut to 2. The quartiles expected here are values of
    // the set itself, not interpolated ones.
    struct Case {
        std::vector<int> values;
        ChartKinds::BoxValues box;
    } cases[] = {
        {{1, 5, 3}, {1, 1, 3, 5, 5}},
        {{1, 2, 3, 4}, {1, 1, 2, 3, 4}},
        {{1, 2, 3, 4, 5}, {1, 1, 3, 4, 5}},
        {{9}, {9, 9, 9, 9, 9}},
        {{-4, 8}, {0, 0, 4, 8, 8}},
    };
    for (const auto& c : cases) {
        const auto b = ChartKinds::BoxOf(c.values);
        EXPECT_EQ(b.minimum, c.box.minimum);
        EXPECT_EQ(b.lowerQuartile, c.box.lowerQuartile);
        EXPECT_EQ(b.median, c.box.median);
        EXPECT_EQ(b.upperQuartile, c.box.upperQuartile);
        EXPECT_EQ(b.maximum, c.box.maximum);
    }
}

TEST(FurtherCharts, BoxPlotMedianLine) {
    CGraph g(4);
    g.SetYTickLimits(0, 10, 1);
    g.AddSeries(SeriesOf({1, 5, 3}));
    RecordingCanvas dc;
    g.DrawGraph(dc, {0, 0, 600, 300});
    const int s = (g.PlotHeight() - 10) / 10;
    const auto red = LinesIn(dc, CGraph::kRed);
    ASSERT_EQ(red.size(), 1u);
    EXPECT_EQ(red[0].v[1], g.OriginY() - 3 * s);
}

TEST(FurtherCharts, StackedSegments) {
    CGraph g(20);
    g.SetYTickLimits(0, 100, 10);
    // The points of one series form one column, stacked from the axis upwards in the order they
    // were added.
    g.AddSeries(SeriesOf({10, 20}));
    g.SetDataColor(0, kC0);
    g.SetDataColor(1, kC1);
    RecordingCanvas dc;
    g.DrawGraph(dc, {0, 0, 600, 265}); // plot 210 high: 2 pixels per unit
    ASSERT_EQ(g.PlotHeight() - 10, 200);
    const auto lower = RectsIn(dc, kC0);
    const auto upper = RectsIn(dc, kC1);
    ASSERT_EQ(lower.size(), 1u);
    ASSERT_EQ(upper.size(), 1u);
    EXPECT_EQ(lower[0].v[3] - lower[0].v[1], 20);
    EXPECT_EQ(upper[0].v[3] - upper[0].v[1], 40);
    EXPECT_EQ(upper[0].v[3], lower[0].v[1]); // on top of the first
}

TEST(FurtherCharts, LineChartSkipsNegativeCategory) {
    CGraph g(1);
    g.SetYTickLimits(0, 100, 10);
    // Each series is one category here, and the line joins the same group across the categories.
    // The -1 in the middle gets neither a marker nor an end of the line.
    g.AddSeries(SeriesOf({10}));
    g.AddSeries(SeriesOf({-1}));
    g.AddSeries(SeriesOf({30}));
    g.SetDataColor(0, kC0);
    RecordingCanvas dc;
    g.DrawGraph(dc, {0, 0, 600, 300});
    const auto lines = LinesIn(dc, kC0);
    ASSERT_EQ(lines.size(), 1u);
    const int c = g.PlotWidth() / 3;
    // Category k, counted from 1, has its centre at k c - c / 2. The line starts 2 pixels after
    // the first centre and stops 3 before the third, bridging the second.
    EXPECT_EQ(lines[0].v[0], g.OriginX() + c - c / 2 + 2);
    EXPECT_EQ(lines[0].v[2], g.OriginX() + 3 * c - c / 2 - 3);
    EXPECT_EQ(dc.Of("ellipse").size(), 2u);
}

TEST(FurtherCharts, ScatterOfFirstPoints) {
    CGraph g(3);
    g.SetYTickLimits(0, 100, 10);
    g.AddSeries(SeriesOf({50}));
    RecordingCanvas dc;
    g.DrawGraph(dc, {0, 0, 600, 300});
    const auto dots = dc.Of("ellipse");
    ASSERT_EQ(dots.size(), 1u);
    EXPECT_EQ(dots[0].brush, CGraph::kBlack);
    // The dot's bounding box starts 3 pixels left of its centre. The x position comes from the
    // group number, so group 0 lies exactly on the axis.
    EXPECT_EQ(dots[0].v[0] + 3, g.OriginX()); // group 0 on the y axis
}

// -------------------------------------------------------------------- pies

TEST(PieChart, SlicesAndPercentages) {
    CGraph g(2);
    auto s = SeriesOf({1, 1, 2});
    s->SetLabel("Cells");
    g.AddSeries(std::move(s));
    g.SetDataColor(0, kC0);
    g.SetDataColor(1, kC1);
    g.SetDataColor(2, kC2);
    RecordingCanvas dc;
    g.DrawGraph(dc, {0, 0, 600, 300});
    // Plot 535 x 230 at origin x 5; th 12, mw 10: r = (230 - 60) / 3 = 56,
    // cy = 145, left = 267 + 5 - 56 = 216.
    const auto pies = dc.Of("pie");
    ASSERT_EQ(pies.size(), 3u);
    const std::vector<int> square{216, 89, 328, 201};
    // The first four numbers of a pie call are the bounding square, the last four the start and
    // end points of the arc. Each slice starts where the one before ended, counter-clockwise, and
    // the last returns to the first start point, so no gap is left.
    EXPECT_EQ(std::vector<int>(pies[0].v.begin(), pies[0].v.begin() + 4), square);
    // 9 o'clock -> 6 o'clock (90 degrees) -> 3 o'clock (90) -> round (180).
    EXPECT_EQ(std::vector<int>(pies[0].v.begin() + 4, pies[0].v.end()), (std::vector<int>{216, 144, 272, 201}));
    EXPECT_EQ(std::vector<int>(pies[1].v.begin() + 4, pies[1].v.end()), (std::vector<int>{272, 201, 328, 145}));
    EXPECT_EQ(std::vector<int>(pies[2].v.begin() + 4, pies[2].v.end()), (std::vector<int>{328, 145, 216, 144}));
    EXPECT_EQ(pies[2].brush, kC2);
    EXPECT_EQ(dc.CountText("25%"), 2);
    EXPECT_EQ(dc.CountText("50%"), 1);
    const CanvasCall* label = dc.FindText("Cells");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->v, (std::vector<int>{216 + 56 - 20, 145 + 12 + 6 + 84 + 15}));
}

TEST(PieChart, NothingToShareStillWritesTheLabel) {
    for (int type : {2, 32}) {
        CGraph g(type);
        // Neither value has a share, so the total is 0 and no percentage can be formed. Both pie
        // types must then skip the slices but still write the label.
        auto s = SeriesOf({0, -3});
        s->SetLabel("Idle");
        g.AddSeries(std::move(s));
        RecordingCanvas dc;
        g.DrawGraph(dc, {0, 0, 600, 300});
        EXPECT_TRUE(dc.Of("pie").empty()) << type;
        EXPECT_NE(dc.FindText("Idle"), nullptr) << type;
    }
}

TEST(PieChart, NegativeValuesTakeNoShare) {
    // 50, 50 and -50: two halves, not two whole turns.
    CGraph g(2);
    // Were the -50 added in, the total would be 50 and each of the other two would come out as
    // 100%.
    g.AddSeries(SeriesOf({50, 50, -50}));
    RecordingCanvas dc;
    g.DrawGraph(dc, {0, 0, 600, 300});
    EXPECT_EQ(dc.Of("pie").size(), 2u);
    EXPECT_EQ(dc.CountText("50%"), 2);
    EXPECT_EQ(dc.CountText("100%"), 0);
}

TEST(PieChart, AdjacentSmallSlicesMoveTheSecondLabel) {
    CGraph g(2);
    g.AddSeries(SeriesOf({1, 1, 98}));
    RecordingCanvas dc;
    g.DrawGraph(dc, {0, 0, 600, 300});
    std::vector<CanvasCall> small;
    // Texts are recorded in slice order, so the first match belongs to the first slice and the
    // second is the one that has to give way.
    for (const auto& t : dc.Of("text"))
        if (t.text == "1%")
            small.push_back(t);
    ASSERT_EQ(small.size(), 2u);
    // Both in the first quarter, 2 pixels apart before the move: the second
    // goes one text line (12 + 6) down.
    // Middle angles 1 and 5 degrees: leader ends 56 * 5 / 90 - 0 = 3 apart.
    EXPECT_EQ(small[1].v[1] - small[0].v[1], 3 + 18);
}

TEST(PieChart, LabelOverlapRules) {
    // Builds a label whose leader ends one pixel below its text position, so a test can see that
    // both are moved by the same amount.
    auto label = [](int x, int y, int quarter) {
        CGraphPieLabel l;
        l.textX = x;
        l.textY = y;
        l.lineEndY = y + 1;
        l.quarter = quarter;
        return l;
    };
    // mw 10, th 12: a box of 20 x 18 after each label.
    std::vector<CGraphPieLabel> labels{label(100, 100, 0), label(105, 110, 0), label(300, 100, 2),
                                       label(300, 95, 2)};
    // Labels are changed in place, each compared with those before it, so the earlier one keeps
    // its position. Quarter 0 moves down and quarters 2 and 3 move up, by 18 pixels a step: 110
    // becomes 128 and 95 becomes 77.
    ChartKinds::ResolveLabelOverlaps(labels, 10, 12);
    EXPECT_EQ(labels[1].textY, 128);   // down one line
    EXPECT_EQ(labels[1].lineEndY, 129); // the leader follows
    EXPECT_EQ(labels[2].textY, 100);
    EXPECT_EQ(labels[3].textY, 77);    // 5 pixels above the earlier one it would cover it: up one line
    std::vector<CGraphPieLabel> upper{label(300, 100, 3), label(300, 100, 3), label(300, 100, 3)};
    ChartKinds::ResolveLabelOverlaps(upper, 10, 12);
    EXPECT_EQ(upper[1].textY, 82);
    EXPECT_EQ(upper[2].textY, 64);     // moved up past the first, then past the second
}

TEST(PieChart, ThickPieDrawsSidesOfTheLowerHalf) {
    CGraph g(32);
    g.AddSeries(SeriesOf({1, 1, 2}));
    g.SetDataColor(0, kC0);
    g.SetDataColor(1, kC1);
    g.SetDataColor(2, kC2);
    RecordingCanvas dc;
    g.DrawGraph(dc, {0, 0, 600, 300});
    // Tops and sides are both recorded as pie calls; the top has the slice's own colour and the
    // side the same colour darkened by 35.
    int tops = 0, sides = 0;
    for (const auto& p : dc.Of("pie")) {
        tops += p.brush == kC0 || p.brush == kC1 || p.brush == kC2;
        sides += p.brush == CGraph::Darker(kC0, 35) || p.brush == CGraph::Darker(kC1, 35) ||
                 p.brush == CGraph::Darker(kC2, 35);
    }
    EXPECT_EQ(tops, 3);
    // The slices start at 9 o'clock and run through the bottom, so the two quarters fill the lower
    // half. The third slice is the upper half, whose side is hidden behind the top.
    EXPECT_EQ(sides, 2); // the two slices of the lower half
    EXPECT_EQ(dc.CountText("25%"), 2);
}

// ------------------------------------------------------ three-dimensional

TEST(ThreeDimensional, StackedBarsOnTheFrame) {
    CGraph g(320);
    g.SetYTickLimits(0, 100, 10);
    g.AddSeries(SeriesOf({10, 20}));
    g.SetDataColor(0, kC0);
    g.SetDataColor(1, kC1);
    RecordingCanvas dc;
    g.DrawGraph(dc, {0, 0, 600, 300});
    EXPECT_EQ(g.Depth(), 10);
    const auto walls = dc.Of("polygon");
    // Stops the test before walls[1] is read from a list that is too short.
    ASSERT_GE(walls.size(), 2u);
    EXPECT_EQ(walls[1].brush, CGraph::kWallColor);
    const auto lower = RectsIn(dc, kC0);
    const auto upper = RectsIn(dc, kC1);
    ASSERT_EQ(lower.size(), 1u);
    ASSERT_EQ(upper.size(), 1u);
    EXPECT_EQ(upper[0].v[3], lower[0].v[1]);
    // The scale uses the whole plot height, without the 10 pixels that the flat stacked chart
    // keeps free at the top.
    const int h = static_cast<int>(10 * g.PlotHeight() / 100.0);
    EXPECT_EQ(lower[0].v[3] - lower[0].v[1], h);
}

TEST(ThreeDimensional, RibbonsOnePerGroup) {
    CGraph g(31);
    g.SetYTickLimits(0, 100, 10);
    // Three series of two points give two ribbons: a ribbon follows one group through all three
    // series.
    g.AddSeries(SeriesOf({10, 50}));
    g.AddSeries(SeriesOf({30, 40}));
    g.AddSeries(SeriesOf({20, 60}));
    g.SetDataColor(0, kC0);
    g.SetDataColor(1, kC1);
    RecordingCanvas dc;
    g.DrawGraph(dc, {0, 0, 600, 300});
    const auto outlines = dc.Of("polyline");
    ASSERT_EQ(outlines.size(), 2u);
    // The outlines come in group order, so the ribbon at the back is painted first and the nearer
    // one can cover it.
    EXPECT_EQ(outlines[0].penWidth, 2);
    // Group 0 is set back further (up and right) than group 1.
    EXPECT_GT(outlines[0].points[0].x, outlines[1].points[0].x);
}

} // namespace
