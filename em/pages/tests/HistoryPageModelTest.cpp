// The received-level history page without a window: the time axis by the
// ring's count, zoom and panning of the level axis, the chart's points.
#include <gtest/gtest.h>

#include "CGraph.h"
#include "HistoryPageModel.h"

namespace {

// The axis spans 600, with 5 for each sample. Up to 120 samples it starts at 0; beyond that it
// shifts by (count - 120) * 5, so 200 samples give 400 .. 1000.
TEST(HistoryPageModelTest, TimeAxisByCount) {
    const struct {
        int32_t count, minimum, maximum;
    } cases[] = {{0, 0, 600}, {120, 0, 600}, {121, 5, 605}, {200, 400, 1000}};
    for (const auto& c : cases) {
        // Started at -1, a value no case expects, so a limit left unwritten fails.
        int32_t lo = -1, hi = -1;
        HistoryPageModel::XRange(c.count, lo, hi);
        EXPECT_EQ(lo, c.minimum) << c.count;
        EXPECT_EQ(hi, c.maximum) << c.count;
    }
}

TEST(HistoryPageModelTest, ZoomSteps) {
    HistoryPageModel m;
    EXPECT_FALSE(m.ZoomOutEnabled());
    // The window's height goes from 400 through 200, 100 and 40 to 20, with the top staying at
    // -50.
    for (int i = 0; i < 4; ++i)
        m.ZoomIn();
    EXPECT_EQ(m.LevelBottom(), -70);
    EXPECT_EQ(m.LevelTop(), -50);
    EXPECT_EQ(HistoryPageModel::Interval(m.ZoomLevel()), 1);
    EXPECT_FALSE(m.ZoomInEnabled());
    EXPECT_TRUE(m.FocusOnZoomOut());
    // At level 4 a further Zoom In changes nothing.
    m.ZoomIn();
    EXPECT_EQ(m.ZoomLevel(), 4);

    // Zooming out keeps the top and lowers the bottom, unless that would pass -450. From -450 ..
    // -410 at level 3 the next height is 100, which would reach -510, so the window rests on -450
    // and its top rises to -350.
    const struct {
        int level;
        int32_t bottom, top;
        int levelAfter;
        int32_t bottomAfter, topAfter;
    } outs[] = {{1, -250, -50, 0, -450, -50},
                {2, -350, -250, 1, -450, -250},
                {3, -450, -410, 2, -450, -350},
                {1, -100, -60, 0, -450, -50}};
    for (const auto& c : outs) {
        m.SetLevels(c.level, c.bottom, c.top);
        m.ZoomOut();
        EXPECT_EQ(m.ZoomLevel(), c.levelAfter) << c.level << " " << c.bottom;
        EXPECT_EQ(m.LevelBottom(), c.bottomAfter) << c.level << " " << c.bottom;
        EXPECT_EQ(m.LevelTop(), c.topAfter) << c.level << " " << c.bottom;
    }
}

// A step is taken while the edge has not reached its limit, so the last one may overshoot by less
// than an interval. At level 3 the interval is 2: a top at -51 moves once to -49 and the other
// four steps do nothing.
TEST(HistoryPageModelTest, PanningStopsAtTheLimits) {
    const struct {
        int level;
        int32_t bottom, top;
        int n; // positive: up, negative: down
        int32_t bottomAfter, topAfter;
    } cases[] = {
        {3, -91, -51, 5, -89, -49},    {3, -449, -409, -5, -451, -411}, {0, -450, -50, 5, -450, -50},
        {0, -450, -50, -5, -450, -50}, {2, -300, -200, 2, -290, -190},  {2, -300, -200, -2, -310, -210},
    };
    for (const auto& c : cases) {
        HistoryPageModel m;
        m.SetLevels(c.level, c.bottom, c.top);
        // Drag counts downwards as positive, so the table's negative n is turned round for it.
        if (c.n > 0)
            m.PanUp(c.n);
        else
            m.Drag(-c.n);
        EXPECT_EQ(m.LevelBottom(), c.bottomAfter) << c.bottom << " by " << c.n;
        EXPECT_EQ(m.LevelTop(), c.topAfter) << c.bottom << " by " << c.n;
    }
}

TEST(HistoryPageModelTest, ChartPointsFromTheRingOldestFirst) {
    HistoryPageModel m;
    std::unique_ptr<CGraph> chart = m.MakeChart();
    ASSERT_EQ(chart->SeriesCount(), 11);
    EXPECT_EQ(chart->GraphType(), 21);
    EXPECT_EQ(chart->GetDataColor(3), 0xFF0000u);
    // Every slot gets its own pair of values: 100 + slot, and a level that also tells the series
    // apart. Series 4, slot 0 holds -4001.
    EMInfoDecoder::MeasurementRing ring{};
    for (int s = 0; s < 11; ++s)
        for (int slot = 0; slot < 121; ++slot)
            ring[static_cast<size_t>(s)][static_cast<size_t>(slot)] = {100 + slot, -(slot + 1) - s * 1000};
    // Three samples: points 0..2, the rest stay 0.
    m.Fill(*chart, 0, 3, ring);
    EXPECT_EQ(chart->Series(0)->GetData(2), -3);
    EXPECT_EQ(chart->Series(4)->GetData(0), -4001);
    EXPECT_EQ(chart->Series(0)->GetData(3), 0);
    int arfcn = 0, e2 = 0, e3 = 0, e4 = 0;
    // The first value of the ring's pair comes back as the point's first extra value; point 1 is
    // slot 1, hence 101.
    chart->Series(0)->GetDataExtra(1, arfcn, e2, e3, e4);
    EXPECT_EQ(arfcn, 101);
    // A full ring from slot 120 wraps to slot 0.
    m.Fill(*chart, 120, 200, ring);
    EXPECT_EQ(chart->Series(1)->GetData(0), -1121);
    EXPECT_EQ(chart->Series(1)->GetData(1), -1001);
    EXPECT_EQ(chart->Series(1)->GetData(120), -1120);
}

} // namespace
