// The frame every chart shares: area, origin and plot extent, quadrants,
// axes and grid, the title and the legend, on the recording canvas.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

#include "CGraph.h"
#include "ChartTestSeries.h"
#include "RecordingCanvas.h"

namespace {

struct LayoutCase {
    int type, subtype;
    ChartRect rect;
    int yMin, yMax;
    int originX, originY, plotHeight, plotWidth;
};

TEST(ChartLayout, OriginAndPlotByKind) {
    const LayoutCase cases[] = {
        // The history chart and its cursor-line variant.
        {21, 0, {0, 0, 600, 300}, -110, -40, 84, 285, 245, 456},
        {21, 4, {0, 0, 600, 300}, -110, -40, 44, 285, 275, 546},
        // Subtypes 1 and 2: 30 pixels kept right of the plot.
        {21, 2, {0, 0, 600, 300}, 0, 100, 78, 285, 275, 492},
        // Time charts take their origin from the rectangle's bottom: not
        // moved down again by its top.
        {21, 0, {0, 100, 600, 400}, -110, -40, 84, 385, 245, 456},
        {21, 2, {0, 100, 600, 400}, 0, 100, 78, 385, 275, 492},
        // Tight bar layout, absolute origin even in a moved rectangle.
        {0, 5, {0, 100, 643, 400}, 0, 100, 33, 385, 275, 600},
        // The ordinary bar layout moves the origin down by the top.
        {0, 0, {0, 100, 600, 400}, 0, 100, 58, 385, 245, 482},
        // Pies: no axes.
        {2, 0, {0, 0, 600, 300}, 0, 100, 5, 275, 230, 535},
    };
    for (const auto& c : cases) {
        CGraph g(c.type);
        g.SetGraphSubType(c.subtype);
        g.SetYTickLimits(c.yMin, c.yMax, 10);
        g.SetXTickLimits(0, 600, 100);
        RecordingCanvas dc;
        g.DrawGraph(dc, c.rect);
        const std::string at = std::to_string(c.type) + "/" + std::to_string(c.subtype);
        EXPECT_EQ(g.OriginX(), c.originX) << at;
        EXPECT_EQ(g.OriginY(), c.originY) << at;
        EXPECT_EQ(g.PlotHeight(), c.plotHeight) << at;
        EXPECT_EQ(g.PlotWidth(), c.plotWidth) << at;
    }
}

TEST(ChartLayout, BackgroundFillsTheRectangleInTheButtonFace) {
    CGraph g(21);
    RecordingCanvas dc;
    dc.face = ChartRgb(1, 2, 3);
    g.DrawGraph(dc, {5, 6, 300, 200});
    ASSERT_FALSE(dc.calls.empty());
    const CanvasCall& first = dc.calls.front();
    EXPECT_EQ(first.op, "rect");
    EXPECT_EQ(first.v, (std::vector<int>{5, 6, 300, 200}));
    EXPECT_EQ(first.brush, ChartRgb(1, 2, 3));
    EXPECT_EQ(first.pen, ChartRgb(1, 2, 3));
}

TEST(ChartLayout, NegativeFirstValueTakesQuadrantThree) {
    CGraph g(0);
    g.SetYTickLimits(-50, 50, 10);
    g.AddSeries(SeriesOf({-20, 30}));
    g.AddSeries(SeriesOf({10, 10}));
    RecordingCanvas dc;
    g.DrawGraph(dc, {0, 0, 600, 400});
    EXPECT_EQ(g.Quadrant(), 3);
    // Ordinary layout: origin y = area height + 5 = 385, plot 345 high, moved
    // up by half of it.
    EXPECT_EQ(g.PlotHeight(), 345);
    EXPECT_EQ(g.OriginY(), 385 - 345 / 2);
    // Labels from the maximum down through "0".
    const CanvasCall* top = dc.FindText("50");
    const CanvasCall* zero = dc.FindText("0");
    const CanvasCall* bottom = dc.FindText("-50");
    ASSERT_TRUE(top && zero && bottom);
    EXPECT_LT(top->v[1], zero->v[1]);
    EXPECT_LT(zero->v[1], bottom->v[1]);
    bool zeroAtOrigin = false;
    for (const auto& t : dc.Of("text"))
        zeroAtOrigin |= t.text == "0" && t.v == std::vector<int>{g.OriginX() - 6 - 10, g.OriginY() - 6};
    EXPECT_TRUE(zeroAtOrigin);

    struct Case {
        int group, value, quadrant;
    } cases[] = {{0, 5, 1}, {-1, 5, 2}, {0, -5, 3}, {-1, -5, 4}};
    for (const auto& c : cases) {
        CGraph q(0);
        q.AddSeries(std::make_unique<CGraphSeries>()); // no points: passed over
        auto s = std::make_unique<CGraphSeries>();
        s->AddData(c.group, c.value);
        q.AddSeries(std::move(s));
        RecordingCanvas qdc;
        q.DrawGraph(qdc, {0, 0, 600, 400});
        EXPECT_EQ(q.Quadrant(), c.quadrant) << c.group << " " << c.value;
    }
    // Only the bar chart chooses a quadrant.
    CGraph lines(1);
    lines.AddSeries(SeriesOf({-5}));
    RecordingCanvas ldc;
    lines.DrawGraph(ldc, {0, 0, 600, 400});
    EXPECT_EQ(lines.Quadrant(), 1);
}

TEST(ChartLayout, TitleFitsOrKeepsItsTail) {
    {
        CGraph g(21);
        g.SetTitle("Short");
        RecordingCanvas dc;
        g.DrawGraph(dc, {0, 0, 600, 300});
        const CanvasCall* t = dc.FindText("Short");
        ASSERT_NE(t, nullptr);
        // Centred in the area (50 .. 600), area top 10 + 15.
        EXPECT_EQ(t->v[0], 50 + (550 - 30) / 2);
        EXPECT_EQ(t->v[1], 25);
        EXPECT_EQ(t->textColor, CGraph::kBlue);
    }
    {
        CGraph g(21);
        const std::string title = "History of Received Level of the serving cell and the neighbours";
        g.SetTitle(title);
        RecordingCanvas dc;
        g.DrawGraph(dc, {0, 0, 300, 200}); // area 50 .. 300: 250 pixels, room for 41 characters
        const CanvasCall& last = dc.calls.back();
        ASSERT_EQ(last.op, "text");
        ASSERT_EQ(last.text.substr(0, 3), "...");
        const std::string tail = last.text.substr(3);
        EXPECT_EQ(title.substr(title.size() - tail.size()), tail);
        EXPECT_LE(static_cast<int>(last.text.size()) * dc.charWidth, 300 - 5);
        EXPECT_GT(static_cast<int>(last.text.size() + 1) * dc.charWidth, 300 - 5);
        // Right-aligned to the area's right edge.
        EXPECT_EQ(last.v[0] + static_cast<int>(last.text.size()) * dc.charWidth, 300);
    }
}

int DottedLines(const RecordingCanvas& dc, size_t from = 0) {
    int n = 0;
    for (size_t i = from; i < dc.calls.size(); ++i)
        n += dc.calls[i].op == "line" && dc.calls[i].penStyle == ChartPenStyle::Dot;
    return n;
}

TEST(ChartLayout, GridOnlyWhenOnAndOnlyInTheFirstPass) {
    for (int on : {0, 1}) {
        CGraph g(21);
        g.SetYTickLimits(-110, -40, 10); // 7 ticks
        g.SetXTickLimits(0, 600, 100);   // 6 ticks
        g.SetGridLines(on);
        g.AddSeries(SeriesOf({-80, -70, -60}));
        g.SetDataColor(0, ChartRgb(0, 0, 255));
        RecordingCanvas dc;
        g.DrawGraph(dc, {0, 0, 600, 300});
        EXPECT_EQ(DottedLines(dc), on ? 7 + 6 : 0);
        // The erase step (button-face rectangles) and the axes drawn after it.
        size_t erase = 0;
        for (size_t i = 1; i < dc.calls.size(); ++i)
            if (dc.calls[i].op == "rect" && dc.calls[i].brush == dc.face)
                erase = i;
        ASSERT_GT(erase, 0u);
        EXPECT_EQ(DottedLines(dc, erase), 0);
        // The second pass still draws the y axis over the curves.
        bool axisAfterErase = false;
        for (size_t i = erase; i < dc.calls.size(); ++i)
            axisAfterErase |= dc.calls[i].op == "line" && dc.calls[i].v == std::vector<int>{84, 285, 84, 40};
        EXPECT_TRUE(axisAfterErase);
        const std::vector<int> eraseBelow{84, 285, 600, 400};
        EXPECT_EQ(dc.calls[erase - 1].v, eraseBelow);
    }
}

TEST(ChartLayout, SubtypeThreeLabelsTicksWithItsTexts) {
    CGraph g(21);
    g.SetGraphSubType(3);
    g.SetYTickLimits(0, 4, 1); // four ticks, two texts
    g.SetXTickLimits(0, 10, 1);
    g.AddAxisLabel("Radio OFF");
    g.AddAxisLabel("Radio ON");
    g.SetYLabelWidth(60);
    RecordingCanvas dc;
    g.DrawGraph(dc, {0, 0, 600, 300});
    EXPECT_NE(dc.FindText("Radio OFF"), nullptr);
    EXPECT_NE(dc.FindText("Radio ON"), nullptr);
    // Ticks 1 and 2 carry the texts; tick 0 and the upper ticks stay
    // unlabelled (no numbers left of the axis).
    int leftTexts = 0;
    for (const auto& c : dc.Of("text"))
        leftTexts += c.v[0] < g.OriginX() - 10;
    EXPECT_EQ(leftTexts, 2);
}

TEST(ChartLayout, LegendNarrowsThePlot) {
    CGraph g(0);
    g.SetLegendShown(1);
    g.AddLegendText("Uplink");
    g.AddLegendText("Down");
    g.SetDataColor(0, ChartRgb(255, 0, 0));
    g.SetDataColor(1, ChartRgb(0, 255, 0));
    g.AddSeries(SeriesOf({10, 20}));
    RecordingCanvas dc;
    g.DrawGraph(dc, {0, 0, 600, 400});
    // Text width 6 * (int)(12 * 0.66) = 42; box right = area width - 5 = 540.
    const int boxLeft = 540 - 42 - 25;
    EXPECT_EQ(g.LegendWidth(), 67);
    EXPECT_EQ(g.PlotWidth(), boxLeft - g.OriginX() - 10);
    ASSERT_NE(dc.FindText("Legend"), nullptr);
    const CanvasCall* row = dc.FindText("Down");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->v[0], boxLeft + 5);
}

TEST(ChartLayout, UnknownTypeWritesItsMessageOnceLogged) {
    std::vector<std::string> logged;
    CGraph::SetMessageLog([&](std::string_view text) { logged.emplace_back(text); });
    CGraph g(5);
    g.SetTitle("Never shown");
    RecordingCanvas dc;
    g.DrawGraph(dc, {0, 0, 600, 300});
    g.DrawGraph(dc, {0, 0, 600, 300});
    CGraph::SetMessageLog(nullptr);
    EXPECT_EQ(dc.CountText("No graph type to display."), 2);
    EXPECT_EQ(logged.size(), 1u);
    EXPECT_TRUE(dc.Of("line").empty()); // no axes
}

} // namespace

namespace {

TEST(ChartLayout, HugeScalesDrawNoMoreTicksThanPixels) {
    for (int type : {21, 0, 30}) {
        CGraph g(type);
        g.SetYTickLimits(INT_MIN, INT_MAX, 1);
        g.SetXTickLimits(INT_MIN, INT_MAX, 1);
        g.AddSeries(SeriesOf({INT_MAX, INT_MIN}));
        RecordingCanvas dc;
        g.DrawGraph(dc, {0, 0, 600, 300});
        EXPECT_LT(dc.calls.size(), 5000u) << type;
        for (const auto& call : dc.calls)
            for (int v : call.v)
                EXPECT_LE(std::abs(static_cast<long long>(v)), 1LL << 28) << type << " " << call.op;
    }
}

TEST(ChartLayout, TickLabelsOfScalesSpanningTheIntRangeAreExact) {
    // A quarter of the range per tick: the top labels lie past INT_MAX in
    // the arithmetic and must still read as the numbers they are.
    CGraph g(21);
    g.SetYTickLimits(INT_MIN, INT_MAX, 1 << 30);
    g.SetXTickLimits(INT_MIN, INT_MAX, 1 << 30);
    g.AddSeries(SeriesOf({0, 1}));
    RecordingCanvas dc;
    g.DrawGraph(dc, {0, 0, 600, 300});
    EXPECT_GE(dc.CountText("-2147483648"), 1);
    EXPECT_GE(dc.CountText("2147483648"), 1);
    EXPECT_EQ(g.PointToDataIndex(INT_MIN), 0);
}

} // namespace
