// The chart's data model: tick limits, series, colours, visibility, cursor
// and the pixel-to-sample mapping.
#include <gtest/gtest.h>

#include <memory>

#include "CGraph.h"
#include "ChartTestSeries.h"
#include "RecordingCanvas.h"

namespace {

struct TickCase {
    int minimum, maximum, interval;
    int expectedInterval, expectedTicks;
};

TEST(CGraphModel, YTickLimits) {
    const TickCase cases[] = {
        {0, 100, 0, 10, 10},
        {0, 95, 10, 10, 10},
        {-450, -50, 20, 20, 20},
        {5, 5, 10, 10, 10}, // no span: the count of 0 becomes 10
        {0, 100, -5, 10, 10},
    };
    for (const auto& c : cases) {
        CGraph g(21);
        g.SetYTickLimits(c.minimum, c.maximum, c.interval);
        EXPECT_EQ(g.YInterval(), c.expectedInterval) << c.minimum << ".." << c.maximum << " by " << c.interval;
        EXPECT_EQ(g.YTickCount(), c.expectedTicks) << c.minimum << ".." << c.maximum << " by " << c.interval;
    }
}

TEST(CGraphModel, XTickLimits) {
    const TickCase cases[] = {
        {0, 600, 100, 100, 6},
        {0, 601, 100, 100, 7},
        {0, 600, 0, 10, 60}, // an interval of 0 is taken as 10, as on the y axis
        {0, 600, -1, 10, 60},
    };
    for (const auto& c : cases) {
        CGraph g(21);
        g.SetXTickLimits(c.minimum, c.maximum, c.interval);
        EXPECT_EQ(g.XInterval(), c.expectedInterval) << c.minimum << ".." << c.maximum << " by " << c.interval;
        EXPECT_EQ(g.XTickCount(), c.expectedTicks) << c.minimum << ".." << c.maximum << " by " << c.interval;
    }
}

TEST(CGraphModel, LargestPointCountIsTakenWhenASeriesIsAdded) {
    CGraph g(21);
    auto history = std::make_unique<CGraphSeries>();
    for (int j = 0; j <= 120; ++j)
        history->AddData(j, -100);
    g.AddSeries(std::move(history));
    EXPECT_EQ(g.LargestPointCount(), 121);
    g.AddSeries(SeriesOf({1, 2, 3}));
    EXPECT_EQ(g.LargestPointCount(), 121);
    // Points added later do not raise it.
    g.Series(1)->AddData(3, 4);
    CGraph small(21);
    auto s = SeriesOf({1});
    CGraphSeries* raw = s.get();
    small.AddSeries(std::move(s));
    raw->AddData(1, 2);
    EXPECT_EQ(small.LargestPointCount(), 1);
}

TEST(CGraphModel, ColoursByPositionBlackPastTheEnd) {
    CGraph g(0);
    EXPECT_EQ(g.GetDataColor(0), 0u);
    g.SetDataColor(7, ChartRgb(1, 2, 3));
    g.SetDataColor(3, ChartRgb(4, 5, 6));
    EXPECT_EQ(g.GetDataColor(0), ChartRgb(1, 2, 3)); // by position, not by group
    EXPECT_EQ(g.GetDataColor(1), ChartRgb(4, 5, 6));
    EXPECT_EQ(g.GetDataColor(2), 0u);
    EXPECT_EQ(g.GetDataColor(-1), 0u);
    g.RemoveAll();
    EXPECT_EQ(g.GetDataColor(0), 0u);
}

TEST(CGraphModel, FirstMatchByGroup) {
    CGraphSeries s;
    s.AddDataWithRange(4, 10, 100);
    s.AddDataWithRange(4, 20, 200);
    EXPECT_EQ(s.GetData(4), 10);
    EXPECT_EQ(s.GetData(5), 0);
    s.SetData(4, 11);
    s.SetDataRange(5, 1, 2, 3); // no such group: nothing
    EXPECT_EQ(s.GetDataCount(), 2);
    int range = -7, flag = -7;
    s.GetDataRange(5, range, flag);
    EXPECT_EQ(range, -7); // untouched
    s.SetDataRange(4, 12, 600, 1);
    s.GetDataRange(4, range, flag);
    EXPECT_EQ(range, 600);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(s.GetData(4), 12);
    // The second point of the group was never touched.
    const CGraphDataSet* first = s.FindData(4);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetDataSetY(), 12);

    GraphDetails d{{1, 2, 3, 4, 5, 6}, {1, 0, 1}};
    s.AddDataDetail(4, 30, d); // a third point of the same group
    GraphDetails out{{-1, -1, -1, -1, -1, -1}, {-1, -1, -1}};
    s.GetDataDetail(4, out.details, out.flags);
    EXPECT_EQ(out.details[0], 0); // the first point's details
    s.SetDataDetail(4, 31, d);
    s.GetDataDetail(4, out.details, out.flags);
    EXPECT_EQ(out.details[5], 6);
    EXPECT_EQ(out.flags[2], 1);
    EXPECT_EQ(s.GetData(4), 31);

    s.SetDataExtra(4, 7, 8, 9, 10);
    int e1 = 0, e2 = 0, e3 = 0, e4 = 0;
    s.GetDataExtra(4, e1, e2, e3, e4);
    EXPECT_EQ(e1 + e2 + e3 + e4, 34);
}

TEST(CGraphModel, SeriesVisiblePastTheEndIsTheLast) {
    CGraph g(21);
    g.SetSeriesVisible(0, 0); // no series: nothing happens
    for (int i = 0; i < 3; ++i)
        g.AddSeries(SeriesOf({-50}));
    g.SetSeriesVisible(7, 0);
    EXPECT_EQ(g.Series(0)->IsVisible(), 1);
    EXPECT_EQ(g.Series(1)->IsVisible(), 1);
    EXPECT_EQ(g.Series(2)->IsVisible(), 0);
}

TEST(CGraphModel, LegendTextsByIndex) {
    CGraph g(0);
    g.AddLegendText("Uplink");
    CGraphLegend legend;
    legend.AddLegendText("a");
    legend.AddLegendText("longest");
    EXPECT_EQ(legend.LongestText(), 7);
    EXPECT_EQ(legend.GetLegendText(1), "longest");
    EXPECT_EQ(legend.GetLegendText(2), "");
}

// A 21/0 history chart painted into (0, 0, 600, 300): origin (84, 285),
// plot 456 wide.
CGraph& PaintedHistory(CGraph& g) {
    g.SetYTickLimits(-110, -40, 10);
    g.SetXTickLimits(0, 600, 100);
    g.AddSeries(SeriesOf({-80, -80}));
    RecordingCanvas dc;
    g.DrawGraph(dc, {0, 0, 600, 300});
    return g;
}

TEST(CGraphModel, CursorIsClampedToThePlotOfTheLastPaint) {
    struct Case {
        int subtype, x, stored;
    } cases[] = {
        {0, 10, 84},    // left of the origin: the origin
        {0, 300, 300},  // inside
        {0, 900, 540},  // right of the plot: its right edge
        {4, -30, -30},  // the cursor line's x units: unchanged
        {4, 900, 900},
    };
    for (const auto& c : cases) {
        CGraph g(21);
        g.SetGraphSubType(c.subtype);
        PaintedHistory(g);
        int x = c.x;
        g.SetCursorPosition(x);
        EXPECT_EQ(g.CursorPosition(), c.stored) << c.subtype << " " << c.x;
        EXPECT_EQ(x, c.stored) << c.subtype << " " << c.x;
    }
}

TEST(CGraphModel, PointToDataIndex) {
    CGraph g(21);
    g.SetGraphSubType(4);
    g.SetYTickLimits(0, 100, 10);
    g.SetXTickLimits(0, 100, 10);
    auto s = std::make_unique<CGraphSeries>();
    for (int j = 0; j < 40; ++j)
        s->AddData(j, 50);
    g.AddSeries(std::move(s));
    RecordingCanvas dc;
    g.DrawGraph(dc, {0, 0, 558, 300}); // origin x 38, plot 510 wide: 50 pixels per tick
    ASSERT_EQ(g.OriginX(), 38);
    ASSERT_EQ(g.PlotWidth(), 510);
    EXPECT_EQ(g.PointToDataIndex(0), 0);
    EXPECT_EQ(g.PointToDataIndex(38 + 150), 30);
    EXPECT_EQ(g.PointToDataIndex(5000), 40); // the first series' point count

    // A plot narrower than its ticks: no pixels per tick, index 0.
    CGraph narrow(21);
    narrow.SetGraphSubType(4);
    narrow.SetXTickLimits(0, 100, 10);
    RecordingCanvas dc2;
    narrow.DrawGraph(dc2, {0, 0, 60, 300});
    ASSERT_LT(narrow.PlotWidth() - 10, narrow.XTickCount());
    EXPECT_EQ(narrow.PointToDataIndex(500), 0);
    // No series: limited by the x span.
    CGraph empty(21);
    empty.SetGraphSubType(4);
    empty.SetXTickLimits(0, 100, 10);
    RecordingCanvas dc3;
    empty.DrawGraph(dc3, {0, 0, 558, 300});
    EXPECT_EQ(empty.PointToDataIndex(100000), 100);
}

TEST(CGraphModel, FaceColours) {
    EXPECT_EQ(CGraph::Darker(ChartRgb(20, 100, 250), 35), ChartRgb(0, 65, 215));
    EXPECT_EQ(CGraph::Lighter(ChartRgb(20, 100, 250), 35), ChartRgb(55, 135, 255));
    EXPECT_EQ(CGraph::Darker(ChartRgb(34, 35, 36), 35), ChartRgb(0, 0, 1));
}

} // namespace
