/*
 * Checks TxPowerPlot through its geometry getters and through what it draws on a RecordingCanvas.
 * Most tests set a record set and then call Layout, since scrolling, zooming and clicking depend
 * on both the time span and the plot width. The recurring window of 1150 by 800 gives a plot 1000
 * pixels wide that starts at x 100, and at the starting scale of 50 pixels per ms it shows 20 ms.
 */
#include <gtest/gtest.h>

#include "RecordingCanvas.h"
#include "SimReportRecord.h"
#include "TxPowerPlot.h"

namespace {

TEST(TxPowerPlotTest, LayoutTable) {
    struct Case {
        int cx, cy;
        int plotWidth, chartHeight, vMax;
    };
    // The plot is 150 pixels narrower than the window. A chart gets a third of the height less 50,
    // rounded down but at least 240: 773 gives 723 / 3 = 241, while 771 gives 240.
    const Case cases[] = {
        {149, 600, 0, 240, 170},   // narrow: no plot; 3 x 240 + 50 - 600
        {150, 1000, 0, 316, 0},    // (1000 - 50) / 3 = 316
        {800, 200, 650, 240, 570}, // low window: charts keep 240 and scroll
        {1000, 770, 850, 240, 0},
        {1000, 771, 850, 240, 0},
        {1000, 773, 850, 241, 0},
    };
    for (const Case& c : cases) {
        TxPowerPlot plot;
        plot.Layout(c.cx, c.cy, false);
        EXPECT_EQ(plot.PlotWidth(), c.plotWidth) << c.cx << "x" << c.cy;
        EXPECT_EQ(plot.ChartHeight(), c.chartHeight) << c.cx << "x" << c.cy;
        EXPECT_EQ(plot.VerticalMax(), c.vMax) << c.cx << "x" << c.cy;
    }
    TxPowerPlot plot;
    plot.Layout(800, 200, false);
    // Beyond the range, so it is held at 570. The taller window below needs only 3 x 240 + 50 -
    // 700 = 70, and Layout must pull the old position back to that.
    plot.SetVerticalPos(1000);
    EXPECT_EQ(plot.VerticalPos(), 570);
    plot.Layout(800, 700, false);
    EXPECT_EQ(plot.VerticalPos(), 70);
}

// Two entries are enough for a set whose span is last - first; the other fields keep their
// defaults.
SimReportRecord SpanOf(int32_t first, int32_t last) {
    SimReportRecord r;
    TxPowerEntry a;
    a.time = first;
    TxPowerEntry b;
    b.time = last;
    r.txPower = {a, b};
    return r;
}

TEST(TxPowerPlotTest, ZoomInAtFiftyStaysAndRecentresOnTheCursor) {
    const SimReportRecord set = SpanOf(1000, 101000); // 100 s
    TxPowerPlot plot;
    plot.SetRecordSet(&set);
    plot.Layout(1150, 800, false); // plot 1000 px = 20 ms at 50
    EXPECT_EQ(plot.Span(), 100000);
    EXPECT_EQ(plot.HorizontalMax(), 100000 - 20);
    plot.SetHorizontalPos(5000);
    // 700 pixels into the plot at 50 pixels per ms are 14 ms, added to the window start of 5000.
    plot.Click(100 + 700, 10); // cursor 5014
    EXPECT_DOUBLE_EQ(plot.Cursor(), 5014);
    plot.ZoomIn();
    EXPECT_FLOAT_EQ(plot.Scale(), 50);
    EXPECT_EQ(plot.HorizontalPos(), 5004); // 5014 - 20 / 2
    // Zoom out without a visible cursor centres on the window's middle.
    plot.ZoomOut();
    EXPECT_FLOAT_EQ(plot.Scale(), 25);
    // The window of 5004 to 5024 has its middle at 5014. At scale 25 the plot shows 40 ms, so the
    // new start lies 20 ms before that.
    EXPECT_EQ(plot.HorizontalPos(), 5014 - 20);
}

TEST(TxPowerPlotTest, ZoomOutStopsWhereTheWholeSetFits) {
    // A span close to the int32_t limit, so that positions in pixels or ms would overflow if they
    // were computed carelessly.
    const SimReportRecord set = SpanOf(0, 2000000000);
    TxPowerPlot plot;
    plot.SetRecordSet(&set);
    plot.Layout(1150, 800, true);
    // Far more steps than needed: from 50, about 27 halvings reach the fitting scale of 0.0000005,
    // and the rest must change nothing.
    for (int i = 0; i < 100; ++i)
        plot.ZoomOut();
    EXPECT_FLOAT_EQ(plot.Scale(), plot.FitScale());
    EXPECT_NEAR(plot.Scale(), 1000.0 / 2000000000, 1e-12);
    EXPECT_EQ(plot.HorizontalMax(), 0);
    EXPECT_EQ(plot.HorizontalPos(), 0);
    RecordingCanvas dc;
    plot.Draw(dc); // every derived position stays an int
    EXPECT_NE(dc.FindText("Time"), nullptr);
    plot.ZoomIn();
    // Zooming in doubles the scale from the fitted value.
    EXPECT_NEAR(plot.Scale(), 2 * plot.FitScale(), 1e-12);
}

TEST(TxPowerPlotTest, RxLimitsGetARedCross) {
    SimReportRecord set;
    // The two ends of the range and a value between them. Only the ends get a cross, and at two
    // strokes each that makes the four lines counted below.
    for (int32_t power : {-120, -70, -20}) {
        AgcEntry e;
        e.antennaPower = power;
        e.time = static_cast<int32_t>(set.agc.size());
        set.agc.push_back(e);
    }
    TxPowerPlot plot;
    plot.SetRecordSet(&set);
    plot.Layout(1150, 800, false);
    RecordingCanvas dc;
    plot.Draw(dc);
    int crosses = 0;
    // Width 2 together with red picks out the strokes of the crosses.
    for (const CanvasCall& c : dc.Of("line"))
        crosses += c.penWidth == 2 && c.pen == TxPowerPlot::kRed;
    EXPECT_EQ(crosses, 4);
    // The squares: -120 at the Rx baseline, -20 at the top of the range.
    const int base = plot.Baseline(TxPowerPlot::kRx);
    const int s = plot.ValueScale(TxPowerPlot::kRx);
    bool low = false, high = false;
    for (const CanvasCall& c : dc.Of("rect")) {
        // Time 0 is at x 100 and time 2 at x 200, each with a square reaching 3 pixels to either
        // side. The height is the distance from -120 times the value scale, so -20 lies 100 * s
        // above the baseline.
        low |= c.v == std::vector<int>{97, base - 3, 103, base + 3};
        high |= c.v == std::vector<int>{197, base - 100 * s - 3, 203, base - 100 * s + 3};
    }
    EXPECT_TRUE(low);
    EXPECT_TRUE(high);
}

TEST(TxPowerPlotTest, PointsOnOnePixelAreDrawnOncePerColour) {
    SimReportRecord set;
    for (int32_t i = 0; i < 1000; ++i) {
        TxPowerEntry e;
        e.txPower = 10;
        e.burst = i % 2;
        e.time = i / 100; // ten pixels apart at scale 50, a hundred points each
        set.txPower.push_back(e);
    }
    TxPowerPlot plot;
    plot.SetRecordSet(&set);
    plot.Layout(1150, 800, false);
    RecordingCanvas dc;
    plot.Draw(dc);
    const int y = plot.Baseline(TxPowerPlot::kTx) - plot.ValueScale(TxPowerPlot::kTx) * 10;
    int squares = 0;
    // Takes only squares 6 pixels wide and centred on power 10, which leaves out other rectangles.
    // Ten times with two burst values each give the expected 20.
    for (const CanvasCall& c : dc.Of("rect"))
        squares += c.v[1] == y - 3 && c.v[3] == y + 3 && c.v[2] - c.v[0] == 6;
    EXPECT_EQ(squares, 10 * 2);
}

TEST(TxPowerPlotTest, ContextMenuChartsAndSlotFilters) {
    TxPowerPlot plot;
    plot.Layout(1000, 800, false); // h = 250
    // The Tx area runs from 60 to 220, and the gap below it belongs to no chart.
    EXPECT_EQ(plot.ChartAt(59), -1);
    EXPECT_EQ(plot.ChartAt(60), TxPowerPlot::kTx);
    EXPECT_EQ(plot.ChartAt(220), TxPowerPlot::kTx);
    EXPECT_EQ(plot.ChartAt(221), -1);
    EXPECT_EQ(plot.ChartAt(310), -1);
    EXPECT_EQ(plot.ChartAt(311), TxPowerPlot::kRx);
    EXPECT_EQ(plot.ChartAt(700), TxPowerPlot::kTac);
    // The TAC chart takes no slot filter, so the call leaves it at -1, the value for no filter.
    plot.SetSlotFilter(TxPowerPlot::kTac, 2);
    EXPECT_EQ(plot.SlotFilter(TxPowerPlot::kTac), -1);
    plot.SetSlotFilter(TxPowerPlot::kRx, 2);
    EXPECT_EQ(plot.SlotFilter(TxPowerPlot::kRx), 2);
    EXPECT_EQ(plot.SlotFilter(TxPowerPlot::kTx), -1);
}

TEST(TxPowerPlotTest, ClickLeftOfThePlotPutsTheCursorAtTheWindowStartAndHitsShowTips) {
    SimReportRecord set;
    for (int32_t t = 0; t < 1000; ++t) {
        TxPowerEntry e;
        // The fields follow from the time: entry 102 has frame 5102, slot 102 % 4 = 2 and an even
        // burst, shown as NB; entry 101 has slot 1 and shows AB.
        e.frameNumber = 5000u + static_cast<uint32_t>(t);
        e.sequence = static_cast<uint32_t>(t % 4);
        e.txPower = 10;
        e.burst = t % 2;
        e.time = t;
        set.txPower.push_back(e);
    }
    TxPowerPlot plot;
    plot.SetRecordSet(&set);
    plot.Layout(1150, 800, false);
    plot.SetHorizontalPos(100);
    EXPECT_EQ(plot.Click(99, 10), "");
    EXPECT_DOUBLE_EQ(plot.Cursor(), 100);
    // Point at time 102 (2 ms in at 50 px/ms): x 200.
    const int y = plot.Baseline(TxPowerPlot::kTx) - plot.ValueScale(TxPowerPlot::kTx) * 10;
    // A click 1 pixel right of and 2 below the centre still hits. The cursor takes the exact
    // place, 100 + 101 / 50 = 102.02, and not the time of the point.
    EXPECT_EQ(plot.Click(201, y + 2), "Frame = 5102\r\nSlot = 2\r\nType = NB\r\nPower = 10");
    EXPECT_DOUBLE_EQ(plot.Cursor(), 102.02);
    // Hides the point in slot 2, so the same place gives no tip, while the neighbour in slot 1 at
    // x 150 still answers.
    plot.SetSlotFilter(TxPowerPlot::kTx, 1);
    EXPECT_EQ(plot.Click(201, y), "");
    EXPECT_EQ(plot.Click(150, y), "Frame = 5101\r\nSlot = 1\r\nType = AB\r\nPower = 10");
}

TEST(TxPowerPlotTest, LabelSteps) {
    // The step is the smallest whose labels are far enough apart. Values step by 1 or an even
    // number: at 3 pixels per unit and 13 needed, 5 would do but 6 is taken. Times step by 1 or a
    // multiple of 5: at 10 pixels per ms and 101 needed, 10.1 becomes 15.
    EXPECT_EQ(TxPowerPlot::ValueLabelStep(14, 14), 1);
    EXPECT_EQ(TxPowerPlot::ValueLabelStep(4, 14), 4);
    EXPECT_EQ(TxPowerPlot::ValueLabelStep(1, 14), 14);
    EXPECT_EQ(TxPowerPlot::ValueLabelStep(3, 13), 6);
    EXPECT_EQ(TxPowerPlot::TimeLabelStep(50, 50), 1);
    EXPECT_EQ(TxPowerPlot::TimeLabelStep(50, 51), 5);
    EXPECT_EQ(TxPowerPlot::TimeLabelStep(10, 100), 10);
    EXPECT_EQ(TxPowerPlot::TimeLabelStep(10, 101), 15);
    EXPECT_EQ(TxPowerPlot::TimeLabelStep(0.001f, 100), 100000);
}

TEST(TxPowerPlotTest, FormatTimeWrapsAtMidnight) {
    // A day has 86400000 ms, so the set starts 10 ms before midnight. FormatTime takes an offset
    // from that start, and 0 counts as the start while no set is given.
    SimReportRecord set = SpanOf(86399990, 86400100);
    TxPowerPlot plot;
    EXPECT_EQ(plot.FormatTime(0), "00:00:00:000");
    plot.SetRecordSet(&set);
    EXPECT_EQ(plot.FormatTime(0), "23:59:59:990");
    EXPECT_EQ(plot.FormatTime(9), "23:59:59:999");
    EXPECT_EQ(plot.FormatTime(10), "00:00:00:000");
    // 3723456 ms are 1 h, 2 min, 3 s and 456 ms; the added 10 reaches midnight first.
    EXPECT_EQ(plot.FormatTime(3723456 + 10), "01:02:03:456");
}

TEST(TxPowerPlotTest, WithoutARecordSetOnlyTheNote) {
    TxPowerPlot plot;
    plot.Layout(800, 600, false);
    RecordingCanvas dc;
    plot.Draw(dc);
    EXPECT_NE(dc.FindText(TxPowerPlot::kNote), nullptr);
    EXPECT_EQ(dc.FindText("Tx Power"), nullptr);
    // An empty set is not the same as none: the titles, legend and axis labels are drawn even
    // without a point.
    SimReportRecord empty;
    plot.SetRecordSet(&empty);
    RecordingCanvas axes;
    plot.Draw(axes);
    for (const char* t : {"Tx Power", "Rx Power", "TAC", "NB", "PDTCH_TS123_AGC", "-120", "32", "16"})
        EXPECT_NE(axes.FindText(t), nullptr) << t;
}

} // namespace
