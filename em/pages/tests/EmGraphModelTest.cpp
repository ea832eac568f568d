// The engineering-mode graph without a window: item table, series, layout,
// legend hits, zoom, scrolling, cursor values and the scene of a painting,
// over small crafted histories.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "EmGraphModel.h"
#include "EmHistoryMap.h"
#include "Time.h"

namespace {

// 12:34:56 on 2 March 2026, as a FILETIME.
uint64_t GraphTestTime() {
    SystemTime st{};
    st.year = 2026;
    st.month = 3;
    st.day = 2;
    st.hour = 12;
    st.minute = 34;
    st.second = 56;
    FileTime ft = 0;
    // EXPECT_TRUE fits here because the function returns a value; ASSERT_TRUE expands to a plain
    // return and compiles only in a void function. On failure the test is marked failed and the
    // helper goes on to return ft.
    EXPECT_TRUE(SystemTimeToFileTime(st, &ft));
    return ft;
}

// Samples every frame from frame 1000 (x 0) to x last, value = x * step per
// label, under series item.
EmHistoryMap GraphTestHistory(int32_t last, const std::vector<std::pair<int32_t, std::string>>& curves,
                              int32_t step = 4096) {
    // The frame and the time advance together, one frame and kTicksPerFrame per x, so a frame
    // number and a clock time name the same sample. With the default step the value rises by 4096
    // per x: x 0 gives -491520 and x 120 gives 0. All curves of one x are appended before the next
    // x, which keeps the history in ascending frame order.
    EmHistoryMap h;
    const uint64_t t0 = GraphTestTime();
    for (int32_t x = 0; x <= last; ++x)
        for (const auto& [item, label] : curves)
            h.Append(1000 + x, t0 + static_cast<uint64_t>(x) * EmHistoryMap::kTicksPerFrame,
                     -491520 + x * step, item, label);
    return h;
}

// Builds a model ready for scenes and clicks. ReadExtent comes first because UpdateLayout derives
// the scroll range from the extent, and with following on it moves the view to the newest end. The
// default 1050 x 650 gives a plot 800 wide and 600 high, from pixel 50 to 850 and from 20 down to
// 620; many expected numbers below rest on this size.
EmGraphModel GraphTestModel(const EmHistoryMap& h, int cx = 1050, int cy = 650) {
    EmGraphModel m;
    m.ReadExtent(h);
    m.UpdateLayout(cx, cy, false);
    return m;
}

// ------------------------------------------------------------ item table

TEST(EmGraphTableTest, ThirtyTwoItemsWithoutFourThenTheEnd) {
    const auto& table = EmGraphItemTable();
    std::set<uint32_t> ids;
    for (int i = 0; i < kEmGraphItemCount; ++i)
        ids.insert(table[static_cast<size_t>(i)].id);
    // Three checks together pin the id set: 32 different unsigned ids, none of them 4 and the
    // largest 32, can only be 0 to 32 without 4. A repeated id would shrink the set and fail the
    // first check.
    EXPECT_EQ(ids.size(), 32u);
    EXPECT_EQ(ids.count(4), 0u);
    EXPECT_EQ(*ids.rbegin(), 32u);
    // The end entry sits after the kEmGraphItemCount real ones, so the loop above must stop at the
    // count and not at the size of the table.
    EXPECT_EQ(table.back().id, kEmGraphTableEnd);
    EXPECT_STREQ(table.back().name, "");
    EXPECT_EQ(table[0].id, 5u);
    EXPECT_STREQ(table[0].name, "RSCP of Active Set");
    EXPECT_EQ(EmGraphFindItem(4), nullptr);
    EXPECT_EQ(EmGraphFindItem(33), nullptr);
    EXPECT_EQ(EmGraphFindItem(-1), nullptr);
    ASSERT_NE(EmGraphFindItem(2), nullptr);
    EXPECT_STREQ(EmGraphFindItem(2)->name, "Max BLER");
    EXPECT_EQ(EmGraphFindItem(31)->maxValue, 2800);
}

// Each flag value leaves out one id range of the 32 items: 19 to 22 is four ids, which leaves 28,
// and 23 to 32 is ten, which leaves 22. The count together with the range check shows that nothing
// outside the range is lost.
TEST(EmGraphTableTest, DialogItemsByTddFlag) {
    const struct {
        bool tdd;
        size_t count;
        uint32_t leftOutFirst, leftOutLast;
    } cases[] = {{true, 28, 19, 22}, {false, 22, 23, 32}};
    for (const auto& c : cases) {
        const auto items = EmGraphDialogItems(c.tdd);
        EXPECT_EQ(items.size(), c.count) << c.tdd;
        for (const EmGraphTableEntry* e : items)
            EXPECT_FALSE(e->id >= c.leftOutFirst && e->id <= c.leftOutLast) << e->id;
        EXPECT_EQ(items.front()->id, 5u) << "table order";
    }
}

TEST(EmGraphTableTest, PaletteDistinctAndVisibleOnWhite) {
    const auto& p = EmGraphPalette();
    EXPECT_EQ(p[0], 0x241CEDu);
    EXPECT_EQ(p[9], 0xBC7200u);
    EXPECT_EQ(p[177], 0x9D009Du);
    EXPECT_EQ(std::set<uint32_t>(p.begin(), p.end()).size(), p.size());
    for (uint32_t c : p) {
        // Red is the low byte and blue the high one, as in a COLORREF, so the weights for red,
        // green and blue go with shifts of 0, 8 and 16. White would give 255; the limit of 230
        // keeps curves readable on the white plot.
        const double lum = 0.299 * (c & 0xFF) + 0.587 * ((c >> 8) & 0xFF) + 0.114 * ((c >> 16) & 0xFF);
        EXPECT_LT(lum, 230.0) << std::hex << c;
    }
}

// A label's colour is the palette entry at the sum of its character codes modulo 178. For "Max
// BLER" the sum is 619, so the index is 619 - 3 * 178 = 85. The label "W" alone adds the item id:
// 87 + 5 = 92 for item 5 and 93 for item 6. Other labels keep one colour under different items.
TEST(EmGraphTableTest, LabelWTakesTheItemIntoItsColour) {
    EXPECT_NE(EmGraphLabelColor("W", 5), EmGraphLabelColor("W", 6));
    EXPECT_EQ(EmGraphLabelColor("W", 5), EmGraphPalette()[('W' + 5) % 178]);
    EXPECT_EQ(EmGraphLabelColor("10700/33", 5), EmGraphLabelColor("10700/33", 9));
    EXPECT_EQ(EmGraphLabelColor("Max BLER", 2),
              EmGraphPalette()[(77 + 97 + 120 + 32 + 66 + 76 + 69 + 82) % 178]);
}

// ------------------------------------------------------------ series

TEST(EmGraphSeriesTest, AddRemoveAndSelection) {
    struct Step {
        char op; // 'a' add, 'r' remove
        int32_t id;
        int32_t shape;
        int32_t selectedAfter;
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"a new item is selected", {{'a', 5, 0, 5}, {'a', 2, 0, 2}}},
        {"adding a plotted item keeps the selection", {{'a', 5, 0, 5}, {'a', 2, 0, 2}, {'a', 5, 3, 2}}},
        {"removing the selected selects the first",
         {{'a', 9, 0, 9}, {'a', 5, 0, 5}, {'a', 2, 0, 2}, {'r', 2, 0, 5}}},
        {"removing another keeps it", {{'a', 9, 0, 9}, {'a', 5, 0, 5}, {'r', 9, 0, 5}}},
        {"removing the last leaves none", {{'a', 9, 0, 9}, {'r', 9, 0, -1}}},
        {"id 4 is no item", {{'a', 4, 0, -1}}},
    };
    for (const auto& c : cases) {
        EmGraphModel m;
        for (const Step& s : c.steps) {
            if (s.op == 'a')
                m.AddSeries(s.id, static_cast<EmGraphMarkerShape>(s.shape), EmGraphLineStyle::Dash);
            else
                m.RemoveSeries(s.id);
            // Checked after each step and not only at the end, so a wrong selection in between
            // can't be hidden by a later step.
            EXPECT_EQ(m.SelectedId(), s.selectedAfter) << c.name;
        }
    }
    // Adding an item that is already plotted replaces its shape and line style in place; it
    // doesn't create a second series.
    EmGraphModel m;
    m.AddSeries(5, EmGraphMarkerShape::Rect, EmGraphLineStyle::Direct);
    m.AddSeries(5, EmGraphMarkerShape::Bar, EmGraphLineStyle::EdgeDot);
    ASSERT_EQ(m.Series().size(), 1u);
    EXPECT_EQ(m.Series().at(5).shape, EmGraphMarkerShape::Bar);
    EXPECT_EQ(m.Series().at(5).lineStyle, EmGraphLineStyle::EdgeDot);
}

// ------------------------------------------------------------ scene

TEST(EmGraphSceneTest, LegendRowsFollowTheVisibleWindow) {
    // Label "a" runs over the whole history, "b" only over its first 100 x.
    EmHistoryMap h;
    const uint64_t t0 = GraphTestTime();
    for (int32_t x = 0; x <= 5000; ++x) {
        const uint64_t t = t0 + static_cast<uint64_t>(x) * EmHistoryMap::kTicksPerFrame;
        h.Append(1000 + x, t, -300000, 5, "a");
        if (x < 100)
            h.Append(1000 + x, t, -300000, 5, "b");
    }
    // At zoom 0.25 the 800 pixel plot covers 3200 x, so the newest view starts at 5000 - 3200 =
    // 1800, well past the last "b" sample at x 99.
    EmGraphModel m = GraphTestModel(h);
    m.AddSeries(5, EmGraphMarkerShape::Rect, EmGraphLineStyle::Direct);
    // Following the newest: only "a" is in view.
    EmGraphScene scene = m.BuildScene(h, 60);
    ASSERT_EQ(scene.series.size(), 1u);
    ASSERT_EQ(scene.series[0].rows.size(), 1u);
    EXPECT_EQ(scene.series[0].rows[0].label, "a");
    EXPECT_EQ(scene.series[0].curves.size(), 1u);
    // Scrolled to the start: both.
    m.HScroll(EmScrollCode::kTop, 0);
    // The scene is built straight after the scroll. An UpdateLayout in between would pull the view
    // back to the newest end as long as following is on, and "b" would be out of view again.
    scene = m.BuildScene(h, 60);
    ASSERT_EQ(scene.series[0].rows.size(), 2u);
    EXPECT_EQ(scene.series[0].rows[1].label, "b");
    EXPECT_TRUE(m.Series().at(5).labels.at("b").visible);
}

TEST(EmGraphSceneTest, CurvePixelsAndOnlyVisibleSamples) {
    // The value at x 1000 is -491520 + 4096000 = 3604480, far beyond the axis of item 5, so this
    // also covers points that lie outside the plot.
    EmHistoryMap h = GraphTestHistory(10000, {{5, "3/4"}});
    EmGraphModel m = GraphTestModel(h); // plot 800 x 600, zoom 0.25: 3200 x visible
    m.SetFollowNewest(false);
    m.HScroll(EmScrollCode::kThumbTrack, 1000);
    m.AddSeries(5, EmGraphMarkerShape::Rect, EmGraphLineStyle::Direct);
    const EmGraphScene scene = m.BuildScene(h, 60);
    const auto& pts = scene.series[0].curves[0].points;
    // x 1000 to 1000 + 3201, four per pixel column, rising: each column keeps
    // its first and last sample.
    ASSERT_EQ(pts.size(), 1602u);
    EXPECT_EQ(pts[0].x, 50);
    EXPECT_EQ(pts[1].x, 50);
    EXPECT_EQ(pts[2].x, 51);
    EXPECT_GT(pts[0].y, pts[1].y);
    // value -491520 + 1000 * 4096 far above the top: kept in range, not drawn small.
    EXPECT_LT(pts.front().y, scene.top);
    EXPECT_EQ(scene.right, 850);
    EXPECT_EQ(scene.bottom, 620);
}

TEST(EmGraphSceneTest, AColumnKeepsItsFirstLowestHighestAndLast) {
    // Six samples at x 0 to 2, one pixel column at zoom 0.25, then one at x 4.
    const int32_t values[] = {500, 900, 100, 600, 700, 300};
    // Two samples share each x here, so x / 2 runs 0, 0, 1, 1, 2, 2. At 0.25 pixels per x these
    // offsets are at most half a pixel, and all six fall into column 50; x 4 is a whole pixel on,
    // in column 51.
    EmHistoryMap h;
    const uint64_t t0 = GraphTestTime();
    int32_t x = 0;
    for (int32_t v : values) {
        h.Append(1000 + x / 2, t0 + static_cast<uint64_t>(x / 2) * EmHistoryMap::kTicksPerFrame, v, 2, "Max BLER");
        ++x;
    }
    h.Append(1004, t0 + 4 * EmHistoryMap::kTicksPerFrame, 400, 2, "Max BLER");
    EmGraphModel m = GraphTestModel(h);
    m.AddSeries(2, EmGraphMarkerShape::Rect, EmGraphLineStyle::Direct);
    const EmGraphScene scene = m.BuildScene(h, 60);
    const auto& pts = scene.series[0].curves[0].points;
    const int32_t b = 620;
    // The axis of item 2 puts 1000 at the top of the 600 pixel plot, so y is 620 - value * 0.6:
    // 500 gives 300 above the bottom, 900 gives 540, 100 gives 60 and 300 gives 180. The points
    // stay in time order, which is why the highest comes before the lowest here; 600 and 700 are
    // dropped.
    const std::vector<EmGraphPoint> expected = {
        {50, b - 300}, {50, b - 540}, {50, b - 60}, {50, b - 180}, {51, b - 240}};
    EXPECT_EQ(pts, expected);
}

TEST(EmGraphSceneTest, SelectedItemDecidesTheYAxis) {
    const struct {
        int32_t item;
        std::string first, last;
        size_t labels;
    } cases[] = {{5, "-120.0", "-30.0", 10}, {2, "0.0", "1.0", 11}, {31, "0.0", "2000.0", 3}};
    // The history holds samples of item 5 only, yet items 2 and 31 get their axes too: the scale
    // comes from the item table and not from the data. For item 31 the maximum is 2800, so labels
    // every 1000 end at 2000, below the top of the plot.
    EmHistoryMap h = GraphTestHistory(10, {{5, "x"}});
    for (const auto& c : cases) {
        EmGraphModel m = GraphTestModel(h);
        m.AddSeries(c.item, EmGraphMarkerShape::Rect, EmGraphLineStyle::Direct);
        const EmGraphScene scene = m.BuildScene(h, 60);
        ASSERT_TRUE(scene.yAxis);
        ASSERT_EQ(scene.yLabels.size(), c.labels) << c.item;
        EXPECT_EQ(scene.yLabels.front().text, c.first);
        EXPECT_EQ(scene.yLabels.front().pos, scene.bottom);
        EXPECT_EQ(scene.yLabels.back().text, c.last);
        for (int32_t y : scene.yMinorTicks)
            EXPECT_GE(y, scene.top);
    }
    // Without a series nothing is selected, so there is no item to take a scale or a cursor value
    // from.
    EmGraphModel none = GraphTestModel(h);
    EXPECT_FALSE(none.BuildScene(h, 60).yAxis);
    EXPECT_TRUE(none.BuildScene(h, 60).cursorValue.empty());
}

TEST(EmGraphSceneTest, TimeAndLocalTimeLabels) {
    EmHistoryMap h = GraphTestHistory(100, {{5, "x"}});
    EmGraphModel m = GraphTestModel(h);
    // The cursor read-out shows whichever unit the axis doesn't: the clock time while the ticks
    // are frame numbers, and the frame number once the ticks are local times. At x 0 these are
    // frame 1000 and 12:34:56.
    m.SetCursorX(0);
    EmGraphScene frames = m.BuildScene(h, 60);
    ASSERT_FALSE(frames.xTicks.empty());
    EXPECT_EQ(frames.xTicks[0].text, "1000");
    EXPECT_EQ(frames.cursorTime, "12:34:56");
    m.SetUseLocalTime(true);
    EmGraphScene times = m.BuildScene(h, 60);
    EXPECT_EQ(times.xTicks[0].text, "12:34:56");
    EXPECT_EQ(times.cursorTime, "1000");
    // A tick past the history's segments gets no frame number.
    EmGraphModel wide = GraphTestModel(h);
    // The extent is set by hand to 5000 while the history ends at x 100, so most of the view has
    // no samples to take a frame number from. UpdateLayout must follow SetExtent, or the scroll
    // range would still be that of the old extent.
    wide.SetExtent(0, 5000);
    wide.UpdateLayout(1050, 650, false);
    wide.HScroll(EmScrollCode::kTop, 0);
    const EmGraphScene past = wide.BuildScene(h, 60);
    EXPECT_TRUE(std::any_of(past.xTicks.begin(), past.xTicks.end(),
                            [](const EmGraphText& t) { return t.text.empty(); }));
}

TEST(EmGraphSceneTest, LabelStepIsTheFirstMultipleOfFiveThatFits) {
    // The step is 1 when one x is already as wide as a label, else the first multiple of 5 with k
    // * zoom >= width. An exact fit counts: 240 * 0.25 is 60. One pixel more needs 244, which goes
    // up to 245; at zoom 5 the bare minimum of 12 goes up to 15.
    const struct {
        int32_t width;
        float zoom;
        int32_t k;
    } cases[] = {{60, 80.0f, 1},   {60, 60.0f, 1},   {60, 5.0f, 15},
                 {60, 0.25f, 240}, {61, 0.25f, 245}, {60, 1.0f / 4096, 245760}};
    for (const auto& c : cases)
        EXPECT_EQ(EmGraphModel::LabelStep(c.width, c.zoom), c.k) << c.width << " " << c.zoom;
}

// ------------------------------------------------------------ clicks

TEST(EmGraphClickTest, PlotAndLegendHits) {
    EmHistoryMap h = GraphTestHistory(5000, {{5, "a"}, {2, "Max BLER"}}, 1);
    EmGraphModel m = GraphTestModel(h);
    m.AddSeries(2, EmGraphMarkerShape::Rect, EmGraphLineStyle::Direct);
    m.AddSeries(5, EmGraphMarkerShape::Rect, EmGraphLineStyle::Direct);
    m.BuildScene(h, 60); // one visible label each: rows at 20, 48
    // BuildScene marks which labels are visible, and the layout needs this to place the legend
    // rows. With the two calls swapped, the heading of item 5 would not be at 48 and the clicks
    // below would miss it.
    m.UpdateLayout(1050, 650, false);
    using R = EmGraphModel::ClickResult;
    // The legend lies right of the plot. Above its rows a click opens the dialog; on an item's
    // heading it selects the item, or removes it when it lands at the heading's left end, as at x
    // 855.
    EXPECT_EQ(m.OnLeftButton(900, 10), R::OpenDialog);
    EXPECT_EQ(m.OnLeftButton(900, 25), R::Selected);
    EXPECT_EQ(m.SelectedId(), 2);
    EXPECT_EQ(m.OnLeftButton(900, 40), R::None) << "a label row is no hit";
    EXPECT_EQ(m.OnLeftButton(900, 50), R::Selected);
    EXPECT_EQ(m.SelectedId(), 5);
    EXPECT_EQ(m.OnLeftButton(855, 25), R::Removed);
    EXPECT_EQ(m.Series().count(2), 0u);
    EXPECT_EQ(m.OnLeftButton(900, 640), R::None);
    // Below the plot and left of it: nothing moves.
    const int32_t cursor = m.CursorX();
    // The bottom edge, y 620, no longer belongs to the plot.
    EXPECT_EQ(m.OnLeftButton(300, 620), R::None);
    EXPECT_EQ(m.OnLeftButton(20, 100), R::None);
    EXPECT_EQ(m.CursorX(), cursor);
    EXPECT_EQ(m.OnLeftButton(450, 120), R::CursorMoved);
    // The click is 400 pixels right of the plot's left edge, and 400 / 0.25 is 1600 x. CursorY
    // counts upwards from the bottom: 620 - 120 = 500. The click at y 5 would give 615 and is cut
    // to 600.
    EXPECT_EQ(m.CursorX(), m.XStart() + 1600);
    EXPECT_EQ(m.CursorY(), 500);
    EXPECT_EQ(m.OnLeftButton(450, 5), R::CursorMoved);
    EXPECT_EQ(m.CursorY(), 600) << "at most the plot's height";
}

TEST(EmGraphClickTest, ClickLeftOfTheFirstXTakesFirstXAndScrolledLegendKeepsTheDialog) {
    EmGraphModel m;
    m.SetExtent(300, 400);
    m.UpdateLayout(1050, 200, false);
    for (int id : {0, 1, 2, 3, 5, 6, 7, 8, 9, 10})
        m.AddSeries(id, EmGraphMarkerShape::Rect, EmGraphLineStyle::Direct);
    m.UpdateLayout(1050, 100, false);
    // The low window makes the ten headings overflow, which the next steps rely on. Even scrolled
    // to the bottom, the dialog area at the top of the legend stays where it is and isn't covered
    // by rows.
    ASSERT_GT(m.VScrollMax(), 0);
    m.VScroll(EmScrollCode::kBottom, 0);
    EXPECT_EQ(m.OnLeftButton(900, 15), EmGraphModel::ClickResult::OpenDialog);
    EXPECT_EQ(m.XStart(), 0);
    EXPECT_EQ(m.OnLeftButton(60, 50), EmGraphModel::ClickResult::CursorMoved);
    // Pixel 60 is 10 pixels into the plot, which is x 40 at zoom 0.25. That lies before the first
    // x of 300, so the cursor takes 300.
    EXPECT_EQ(m.CursorX(), 300);
}

// ------------------------------------------------------------ zoom and scrolling

TEST(EmGraphZoomTest, ZoomInStopsAtFiveAndKeepsAVisibleCursor) {
    EmGraphModel m;
    m.SetExtent(0, 100000);
    m.SetFollowNewest(false);
    m.UpdateLayout(1050, 650, false);
    m.HScroll(EmScrollCode::kThumbTrack, 40000);
    m.SetCursorX(41000);
    // The limit of 5 is reached before the eighth step, so the last rounds also check that zooming
    // in at the limit neither changes the zoom nor loses the cursor.
    for (int i = 0; i < 8; ++i) {
        m.ZoomIn();
        EXPECT_LE(m.Zoom(), 5.0f);
        EXPECT_LE(m.XStart(), 41000);
        EXPECT_GE(m.XStart() + m.PlotWidth() / m.Zoom(), 41000.0) << i;
    }
    EXPECT_EQ(m.Zoom(), 5.0f);
    // At zoom 5 the plot covers 800 / 5 = 160 x, and the cursor is placed in the middle, 80 from
    // the start.
    EXPECT_EQ(m.XStart(), 41000 - 80);
    for (int i = 0; i < 4; ++i) {
        m.ZoomOut();
        EXPECT_LE(m.XStart(), 41000);
        EXPECT_GE(m.XStart() + m.PlotWidth() / m.Zoom(), 41000.0) << i;
    }
}

TEST(EmGraphZoomTest, FortyZoomOutsStayFinite) {
    EmHistoryMap h = GraphTestHistory(3000, {{5, "a"}});
    EmGraphModel m = GraphTestModel(h);
    m.AddSeries(5, EmGraphMarkerShape::Rect, EmGraphLineStyle::Direct);
    for (int i = 0; i < 40; ++i)
        m.ZoomOut();
    EXPECT_EQ(m.Zoom(), EmGraphModel::kMinZoom);
    EXPECT_TRUE(std::isfinite(m.Zoom()));
    const EmGraphScene scene = m.BuildScene(h, 60);
    EXPECT_LE(scene.xTicks.size(), 2u);
    // 3001 samples in one or two pixel columns: at most four points each.
    EXPECT_LE(scene.series[0].curves[0].points.size(), 8u);
    EXPECT_GE(scene.series[0].curves[0].points.size(), 2u);
    // The whole history fits into the view at this zoom, so there is nothing to scroll and the
    // step is 0.
    EXPECT_EQ(m.HScroll(EmScrollCode::kPageDown, 0), 0);
    // The way back proves that the lowest zoom is not a trap, as it would be if the value had
    // reached zero.
    for (int i = 0; i < 40; ++i)
        m.ZoomIn();
    EXPECT_EQ(m.Zoom(), 5.0f);
}

TEST(EmGraphScrollTest, FollowNewestAcrossScrollNotifications) {
    EmGraphModel m;
    m.SetExtent(0, 10000);
    m.UpdateLayout(1050, 650, false);
    const int32_t end = m.HScrollMax();
    ASSERT_EQ(end, 10000 - 3200);
    EXPECT_EQ(m.XStart(), end);
    // A step away from the end leaves Scroll on until the closing notification.
    EXPECT_EQ(m.HScroll(EmScrollCode::kLineUp, 0), -1);
    EXPECT_TRUE(m.FollowNewest());
    m.UpdateLayout(1050, 650, false);
    EXPECT_EQ(m.XStart(), end) << "a refresh in between returns to the end";
    m.HScroll(EmScrollCode::kLineUp, 0);
    // Only the closing notification decides on following: it is on when the view stands at the
    // right end and off anywhere else. Until then a scroll step changes just the start of the
    // view.
    m.HScroll(EmScrollCode::kOther, 0); // end of scroll
    EXPECT_FALSE(m.FollowNewest());
    m.SetExtent(0, 12000);
    m.UpdateLayout(1050, 650, false);
    EXPECT_EQ(m.XStart(), end - 1) << "stays put while newer samples come";
    // A drag that ends at the right end turns it on.
    m.HScroll(EmScrollCode::kThumbTrack, m.HScrollMax());
    EXPECT_FALSE(m.FollowNewest());
    m.HScroll(EmScrollCode::kOther, 0);
    EXPECT_TRUE(m.FollowNewest());
}

// HScroll returns the step really made, not the one asked for, so a caller can move the picture by
// exactly that much. With 10000 x and 3200 visible the start ranges from 0 to 6800: a page up from
// 100 gives -100, and a drag to 9999 stops at 6800.
TEST(EmGraphScrollTest, StepsAreClamped) {
    const struct {
        EmScrollCode code;
        int32_t track, from, step;
    } cases[] = {{EmScrollCode::kLineDown, 0, 6800, 0}, {EmScrollCode::kPageUp, 0, 6800, -3200},
                 {EmScrollCode::kPageUp, 0, 100, -100}, {EmScrollCode::kThumbTrack, 9999, 0, 6800},
                 {EmScrollCode::kTop, 0, 500, -500},    {EmScrollCode::kBottom, 0, 500, 6300}};
    for (const auto& c : cases) {
        EmGraphModel m;
        m.SetExtent(0, 10000);
        m.SetFollowNewest(false);
        m.UpdateLayout(1050, 650, false);
        m.HScroll(EmScrollCode::kThumbTrack, c.from);
        EXPECT_EQ(m.HScroll(c.code, c.track), c.step) << static_cast<int>(c.code) << " from " << c.from;
    }
}

// ------------------------------------------------------------ cursor values

TEST(EmGraphCursorTest, ValuesAtOrBeforeTheCursor) {
    EmHistoryMap h;
    const uint64_t t0 = GraphTestTime();
    for (int32_t x : {10, 20, 30})
        h.Append(1000 + x, t0 + static_cast<uint64_t>(x) * EmHistoryMap::kTicksPerFrame, x * 7, 23,
                 "Max_usage");
    h.Append(1050, t0 + 50 * EmHistoryMap::kTicksPerFrame, 99, 23, "late");
    // (the first sample of the history is x 0 at frame 1010)
    EmGraphModel m = GraphTestModel(h);
    m.AddSeries(23, EmGraphMarkerShape::Rect, EmGraphLineStyle::Direct);
    m.BuildScene(h, 60);
    const struct {
        int32_t cursor, sampleX, value, lateValue;
    } cases[] = {{10, 10, 140, 0}, {15, 10, 140, 0}, {20, 20, 210, 0}, {45, 20, 210, 99}, {0, 0, 70, 99}};
    // The order of the cases matters because one model runs through them all. At cursor 0 "late"
    // has no sample at or before the cursor and keeps the 99 found at cursor 45; in a fresh model
    // it would still be 0.
    for (const auto& c : cases) {
        m.SetCursorX(c.cursor);
        m.UpdateCursorValues(h);
        const EmGraphLabelState& s = m.Series().at(23).labels.at("Max_usage");
        EXPECT_EQ(s.sampleX, c.sampleX) << c.cursor;
        EXPECT_EQ(s.value, c.value) << c.cursor;
        EXPECT_EQ(m.Series().at(23).labels.at("late").value, c.lateValue) << c.cursor;
    }
    const EmGraphScene scene = m.BuildScene(h, 60);
    EXPECT_EQ(scene.series[0].rows[0].value, "70.000");
}

// ------------------------------------------------------------ restore and store

TEST(EmGraphSavedTest, RestoreTakesItemsAndZoomNotTheCursor) {
    EmGraphModel a;
    // Store writes nothing and returns false until Restore has run once, so a model that was never
    // loaded can't overwrite saved settings. A null config is allowed and still counts as the
    // restore.
    a.Restore(0, 0, nullptr);
    a.AddSeries(9, EmGraphMarkerShape::Triangle, EmGraphLineStyle::Edge);
    a.AddSeries(2, EmGraphMarkerShape::Bar, EmGraphLineStyle::None);
    a.ZoomIn();
    a.SetCursorX(77);
    EmGraphConfig saved;
    ASSERT_TRUE(a.Store(saved));
    // Each saved item is id, shape and line style as numbers, ordered by id. Item 9 was added
    // first but is restored last, so it ends up selected in b although a had 2 selected.
    EXPECT_EQ(saved.items, (std::set<EmGraphItem>{{2, 4, 5}, {9, 2, 3}}));
    EmGraphModel b;
    EmGraphConfig untouched;
    EXPECT_FALSE(b.Store(untouched)) << "not before the first restore";
    b.Restore(12, 3, &saved);
    EXPECT_EQ(b.Zoom(), a.Zoom());
    EXPECT_EQ(b.SelectedId(), 9) << "the last in id order";
    EXPECT_EQ(b.Series().at(2).shape, EmGraphMarkerShape::Bar);
    EXPECT_EQ(b.CursorX(), 0);
    EXPECT_EQ(b.XStart(), 12);
}

TEST(EmGraphSavedTest, HostileSavedConfigIsNotTaken) {
    // Entries are judged one by one: id 4, id 99, shape 6 and line style -1 are dropped, while {7,
    // 5, 5} stays because 5 is still in range for both. A zoom that is negative, not a number or
    // far too large is replaced by the initial zoom, without touching the items.
    const struct {
        EmGraphConfig saved;
        size_t series;
        float zoom;
    } cases[] = {
        {{{{4, 0, 0}, {5, 0, 0}}, 1.0f}, 1, 1.0f},
        {{{{5, 6, 0}, {6, 0, -1}, {7, 5, 5}}, -0.25f}, 1, EmGraphModel::kInitialZoom},
        {{{{99, 0, 0}}, std::nanf("")}, 0, EmGraphModel::kInitialZoom},
        {{{}, 1e30f}, 0, EmGraphModel::kInitialZoom},
    };
    for (const auto& c : cases) {
        EmGraphModel m;
        m.Restore(0, 0, &c.saved);
        EXPECT_EQ(m.Series().size(), c.series);
        EXPECT_EQ(m.Zoom(), c.zoom);
    }
}

TEST(EmGraphSavedTest, RebindClearsLabelStatesOnly) {
    EmHistoryMap one = GraphTestHistory(100, {{5, "a"}});
    EmHistoryMap two = GraphTestHistory(400, {{5, "b"}});
    EmGraphModel m = GraphTestModel(one);
    m.AddSeries(5, EmGraphMarkerShape::Circle, EmGraphLineStyle::Dot);
    m.ZoomIn();
    m.BuildScene(one, 60);
    ASSERT_EQ(m.Series().at(5).labels.count("a"), 1u);
    // Rebind drops the label states because they describe curves of the old history, and reads the
    // new extent itself, so no ReadExtent is needed. The user's choices, zoom and marker shape,
    // survive. The layout still has to be updated before the next scene.
    m.Rebind(&two);
    EXPECT_TRUE(m.Series().at(5).labels.empty());
    EXPECT_EQ(m.LastX(), 400);
    EXPECT_EQ(m.Zoom(), 0.5f);
    EXPECT_EQ(m.Series().at(5).shape, EmGraphMarkerShape::Circle);
    m.UpdateLayout(1050, 650, false);
    const EmGraphScene scene = m.BuildScene(two, 60);
    ASSERT_EQ(scene.series[0].rows.size(), 1u);
    EXPECT_EQ(scene.series[0].rows[0].label, "b");
    // A null history is a valid binding and leaves an extent that ends at 0.
    m.Rebind(nullptr);
    EXPECT_EQ(m.LastX(), 0);
}

} // namespace
