// The message sequence chart's arithmetic without a window: module columns
// and zoom, row slots, scrolling, hit tests, selection, dropped boxes and
// the painting on the recording canvas (6 pixels a character, 12 high, as
// the layout measures without a font).
#include <gtest/gtest.h>

#include <vector>

#include "MscDocRowSource.h"
#include "MscLayout.h"
#include "MscTestRows.h"
#include "MscViewIndex.h"
#include "RecordingCanvas.h"

namespace {

// modules 1..n, one row per pair given.
struct Chart {
    explicit Chart(int modules, int width = 1000, int height = 600) : layout(rows) {
        for (int m = 1; m <= modules; ++m)
            rows.modules.push_back(m);
        rows.moduleNames[1] = "MOD_ONE";
        rows.messageNames[7] = "SHORT";
        rows.messageNames[8] = "A_MESSAGE_NAME_FAR_TOO_LONG_FOR_ONE_COLUMN";
        w = width;
        h = height;
    }
    void Build() {
        layout.BuildModules();
        layout.Resize(w, h, 16, 16);
    }
    std::vector<int> Centres() const {
        std::vector<int> out;
        for (const CModuleRect& box : layout.Modules())
            out.push_back(box.CenterX());
        return out;
    }
    MscTestRows rows;
    MscLayout layout;
    int w, h;
};

TEST(MscLayout, ModuleColumnsAndZoomSteps) {
    Chart c(3);
    c.Build();
    EXPECT_EQ(c.Centres(), (std::vector<int>{235, 385, 535}));
    EXPECT_EQ(c.layout.ModuleX(2), 385);
    EXPECT_EQ(c.layout.ModuleX(9), MscLayout::kOffLeft);
    EXPECT_EQ(c.layout.Modules()[0].name, "MOD_ONE");
    EXPECT_EQ(c.layout.Modules()[0].rect.top, 25);

    // Zoom in from 1.0: 2.8 still enables it, so it ends at 3.1.
    std::vector<double> steps;
    while (c.layout.CanZoomIn()) {
        c.layout.ZoomIn();
        steps.push_back(c.layout.Zoom());
    }
    ASSERT_EQ(steps.size(), 7u);
    EXPECT_NEAR(steps[5], 2.8, 1e-9);
    EXPECT_NEAR(c.layout.Zoom(), 3.1, 1e-9);
    EXPECT_EQ(c.layout.Half(), 232);
    EXPECT_EQ(c.layout.ModuleX(1), 160 + 232);

    // Zoom out from 1.1 reaches 0.9.
    Chart d(3);
    d.Build();
    d.layout.ZoomIn();
    d.layout.ZoomOut();
    EXPECT_NEAR(d.layout.Zoom(), 1.1, 1e-9);
    ASSERT_TRUE(d.layout.CanZoomOut());
    d.layout.ZoomOut();
    EXPECT_NEAR(d.layout.Zoom(), 0.9, 1e-9);
    EXPECT_FALSE(d.layout.CanZoomOut());
}

TEST(MscLayout, ZoomAdvancesTheFirstModuleOnceWhenTheSelectedArrowLeaves) {
    Chart c(10, 700, 500);
    c.rows.Add(6, 7, 7);
    c.Build();
    c.layout.SetSelectedRow(0);
    EXPECT_EQ(c.layout.FirstModule(), 0);
    c.layout.ZoomIn(); // both ends right of 700
    EXPECT_EQ(c.layout.FirstModule(), 1);
    EXPECT_EQ(c.layout.ModuleX(1), MscLayout::kOffLeft);
    EXPECT_EQ(c.layout.ModuleX(2), 160 + 97);
    // Once more: still right of the window, one more step only.
    c.layout.ZoomIn();
    EXPECT_EQ(c.layout.FirstModule(), 2);
    // An arrow in view does not move the modules.
    Chart d(10, 700, 500);
    d.rows.Add(1, 2, 7);
    d.Build();
    d.layout.SetSelectedRow(0);
    d.layout.ZoomIn();
    EXPECT_EQ(d.layout.FirstModule(), 0);
}

TEST(MscLayout, RowSlotsAndScrollRanges) {
    Chart c(12, 1000, 400);
    for (int i = 0; i < 30; ++i)
        c.rows.Add(1, 2, 7);
    c.Build();
    // From y 98 by 36 while above the chart's bottom (400 - 16).
    EXPECT_EQ(c.layout.RowSlots(), (std::vector<int>{98, 134, 170, 206, 242, 278, 314, 350}));
    // 30 rows - (400 - 80) / 36; 12 modules - (1000 - 160) / 150.
    EXPECT_EQ(c.layout.VScrollMax(), 30 - 8);
    EXPECT_EQ(c.layout.HScrollMax(), 12 - 5);
    EXPECT_EQ(c.layout.FirstRow(), 0);
    // A bar at its end stays at the end of a smaller range.
    EXPECT_TRUE(c.layout.ScrollRows(MscScrollCode::ThumbTrack, 22));
    c.layout.Resize(1000, 600, 16, 16);
    EXPECT_EQ(c.layout.VScrollMax(), 30 - 14);
    EXPECT_EQ(c.layout.FirstRow(), 16);
    EXPECT_TRUE(c.layout.ScrollModules(MscScrollCode::ThumbPosition, 7));
    EXPECT_EQ(c.layout.FirstModule(), 7);
    EXPECT_EQ(c.layout.ModuleX(8), 235);
    EXPECT_EQ(c.layout.ModuleX(9), 385);
    EXPECT_EQ(c.layout.ModuleX(7), MscLayout::kOffLeft);
    // Fewer rows than slots: nothing to scroll.
    Chart d(2, 1000, 600);
    d.rows.Add(1, 2, 7);
    d.Build();
    EXPECT_EQ(d.layout.VScrollMax(), 0);
    EXPECT_FALSE(d.layout.ScrollRows(MscScrollCode::LineDown));
    EXPECT_EQ(d.layout.FirstRow(), 0);
}

TEST(MscLayout, ScrollCodeTable) {
    struct Case {
        MscScrollCode code;
        int p, limit, thumb, expected;
    } cases[] = {
        {MscScrollCode::LineUp, 3, 10, 0, 2},       {MscScrollCode::LineUp, 0, 10, 0, 0},
        {MscScrollCode::LineDown, 3, 10, 0, 4},     {MscScrollCode::LineDown, 8, 10, 0, 9},
        {MscScrollCode::LineDown, 9, 10, 0, 9},     {MscScrollCode::PageUp, 7, 10, 0, 2},
        {MscScrollCode::PageUp, 3, 10, 0, 0},       {MscScrollCode::PageDown, 2, 10, 0, 7},
        {MscScrollCode::PageDown, 5, 10, 0, 9},     {MscScrollCode::Top, 6, 10, 0, 0},
        {MscScrollCode::Bottom, 2, 10, 0, 9},       {MscScrollCode::ThumbPosition, 2, 10, 6, 6},
        {MscScrollCode::ThumbTrack, 2, 10, 4, 4},   {MscScrollCode::EndScroll, 5, 10, 0, 5},
        // An empty range keeps the bar at 0 (never -1).
        {MscScrollCode::LineDown, 0, 0, 0, 0},      {MscScrollCode::Bottom, 0, 0, 0, 0},
        {MscScrollCode::ThumbTrack, 0, 10, 99, 10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MscLayout::ScrollPosition(c.code, c.p, c.limit, c.thumb), c.expected)
            << static_cast<int>(c.code) << " from " << c.p;
}

TEST(MscLayout, ModuleBoxesAndColumnsUnderThePoint) {
    Chart c(4);
    c.Build();
    EXPECT_EQ(c.layout.ModuleFromPoint(235, 40), 0);
    EXPECT_EQ(c.layout.ModuleFromPoint(385 + 64, 26), 1);
    EXPECT_EQ(c.layout.ModuleFromPoint(310, 40), -1); // between two boxes
    EXPECT_EQ(c.layout.ModuleFromPoint(235, 98), -1);
    struct Case {
        int x, box;
    } cases[] = {{100, 0}, {170, 0}, {309, 0}, {310, 1}, {700, 3}, {5000, 3}};
    for (const Case& k : cases)
        EXPECT_EQ(c.layout.ModuleAtColumn(k.x), k.box) << k.x;
}

TEST(MscLayout, DroppedBoxesSwapColumns) {
    Chart c(4);
    c.rows.Add(1, 4, 7);
    c.Build();
    auto ids = [&c] {
        std::vector<int> out;
        for (const CModuleRect& box : c.layout.Modules())
            out.push_back(box.id);
        return out;
    };
    // Onto itself: nothing changes.
    const CModuleRect second = c.layout.Modules()[1];
    EXPECT_TRUE(c.layout.DropModule(second, 1, 390));
    EXPECT_EQ(ids(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(c.layout.ModuleX(2), 385);
    // Right of the last column: swapped with the last module.
    const CModuleRect first = c.layout.Modules()[0];
    EXPECT_TRUE(c.layout.DropModule(first, 0, 5000));
    EXPECT_EQ(ids(), (std::vector<int>{4, 2, 3, 1}));
    EXPECT_EQ(c.layout.Modules()[0].name, "");
    EXPECT_EQ(c.layout.Modules()[3].name, "MOD_ONE");
    EXPECT_EQ(c.layout.ModuleX(1), 685);
    EXPECT_EQ(c.layout.ModuleX(4), 235);
    // No drag from this chart: nothing to swap.
    EXPECT_FALSE(c.layout.DropModule(CModuleRect({0, 0}, 9, "X"), -1, 300));
    EXPECT_EQ(ids(), (std::vector<int>{4, 2, 3, 1}));
}

TEST(MscLayout, ArrowsAndTheirTips) {
    Chart c(4);
    c.rows.Add(1, 3, 7);  // row 0: SHORT fits between 235 and 535
    c.rows.Add(2, 3, 8);  // row 1: a name wider than 150
    c.rows.Add(2, 2, 7);  // row 2: same module
    c.Build();
    ChartRect tip;
    EXPECT_EQ(c.layout.ArrowFromPoint(300, 95, &tip), 0);
    EXPECT_EQ(tip.left, -1000);
    EXPECT_EQ(tip.bottom, -1000);
    const int wide = 42 * 6;
    EXPECT_EQ(c.layout.ArrowFromPoint(390, 134, &tip), 1);
    EXPECT_EQ(tip.left, 385);
    EXPECT_EQ(tip.right, 385 + wide);
    EXPECT_EQ(tip.top, 134 - 12);
    // Beside the arrow, below the slot band, on a same-module arrow.
    EXPECT_EQ(c.layout.ArrowFromPoint(100, 98), -1);
    EXPECT_EQ(c.layout.ArrowFromPoint(300, 110), -1);
    EXPECT_EQ(c.layout.ArrowFromPoint(385, 170), -1);
    // An unreadable row has no arrow.
    c.rows.unreadable.insert(0);
    EXPECT_EQ(c.layout.ArrowFromPoint(300, 95), -1);
}

TEST(MscLayout, HoverLineOverTheFrameColumnTipOverALongLabel) {
    Chart c(4);
    c.rows.Add(1, 3, 7);
    c.rows.Add(2, 3, 8);
    c.Build();
    MscHover h = c.layout.MouseMove(50, 96);
    EXPECT_TRUE(h.hoverLine);
    EXPECT_EQ(h.hoverY, 98);
    EXPECT_FALSE(h.tip);
    EXPECT_EQ(c.layout.HoverY(), 98);
    // A label that fits: no tip; the old hover band is repainted.
    h = c.layout.MouseMove(300, 96);
    EXPECT_FALSE(h.hoverLine);
    EXPECT_FALSE(h.tip);
    ASSERT_EQ(h.invalidate.size(), 1u);
    EXPECT_EQ(h.invalidate[0].top, 96);
    // A shortened label: the tip below its band with the full name.
    h = c.layout.MouseMove(400, 132);
    ASSERT_TRUE(h.tip);
    EXPECT_EQ(h.tipText, "A_MESSAGE_NAME_FAR_TOO_LONG_FOR_ONE_COLUMN");
    EXPECT_EQ(h.tipX, 385 + 5);
    EXPECT_EQ(h.tipY, 134 - 12 + 24 + 5);
    // Rows past the end over the column: no line.
    h = c.layout.MouseMove(50, 170);
    EXPECT_FALSE(h.hoverLine);
}

TEST(MscLayout, SelectingARowScrollsRowsAndModules) {
    Chart c(12, 700, 400);
    for (int i = 0; i < 40; ++i)
        c.rows.Add(1, 2, 7);
    c.rows.Add(9, 11, 7); // row 40
    c.Build();
    EXPECT_TRUE(c.layout.GoToRecord(140));
    EXPECT_EQ(c.layout.SelectedRow(), 40);
    EXPECT_EQ(c.layout.FirstRow(), 41 - 8);
    // visible = (700 - 160) / 150 = 3: the left module (index 8) stays in view.
    EXPECT_EQ(c.layout.FirstModule(), 8);
    EXPECT_EQ(c.layout.ModuleX(9), 235);
    EXPECT_FALSE(c.layout.SelectRow(40)) << "already selected";
    EXPECT_FALSE(c.layout.GoToRecord(99)) << "no such record";
    EXPECT_TRUE(c.layout.SelectRow(0));
    EXPECT_EQ(c.layout.FirstRow(), 0);
    EXPECT_EQ(c.layout.FirstModule(), 0);
    c.rows.unreadable.insert(5);
    EXPECT_FALSE(c.layout.SelectRow(5));
    EXPECT_EQ(c.layout.SelectedRow(), 0);
}

TEST(MscLayout, PaintingArrowsLabelsAndColumns) {
    Chart c(3);
    c.rows.Add(1, 3, 7); // right
    c.rows.Add(3, 2, 7); // left
    c.rows.Add(2, 2, 8); // same module
    c.rows.unreadable.insert(1);
    c.Build();
    c.layout.SetSelectedRow(0);
    RecordingCanvas dc;
    c.layout.Draw(dc);
    const auto texts = dc.Of("text");
    std::vector<std::string> strings;
    for (const auto& t : texts)
        strings.push_back(t.text);
    // Column title, the boxes' names, then per readable row its label and
    // "frame : time"; the unreadable row leaves no gap.
    EXPECT_EQ(strings, (std::vector<std::string>{"Frame # : System Time", "MOD_ONE", "", "", "SHORT", "1000 : 50",
                                                  "...", "1002 : 52"}));
    EXPECT_EQ(texts[4].v, (std::vector<int>{240, 98 - 12 - 3}));
    EXPECT_EQ(texts[4].textColor, ChartRgb(155, 0, 155));
    EXPECT_EQ(texts[5].v, (std::vector<int>{10, 98 - 6 - 1}));
    EXPECT_EQ(texts[7].v[1], 134 - 6 - 1);
    // The selected label's fill, the frame column.
    bool selectedFill = false;
    bool column = false;
    for (const auto& r : dc.Of("rect")) {
        selectedFill |= r.brush == ChartRgb(181, 255, 144) && r.v == std::vector<int>{240, 83, 240 + 30, 95};
        column |= r.brush == ChartRgb(255, 255, 206) && r.v == std::vector<int>{0, 80, 160, 584};
    }
    EXPECT_TRUE(selectedFill);
    EXPECT_TRUE(column);
    // Arrow pen lines: row 0 a right head at 535 and its shaft; row 2 only
    // the left head at 385 (no shaft). Strokes end a pixel short; one of no
    // length is not drawn.
    std::vector<std::vector<int>> arrow;
    for (const auto& l : dc.Of("line"))
        if (l.pen == ChartRgb(0, 0, 255))
            arrow.push_back(l.v);
    const std::vector<std::vector<int>> expected = {
        {531, 95, 531, 100}, {532, 96, 532, 99}, {533, 97, 533, 98}, {235, 98, 534, 98},
        {389, 131, 389, 136}, {388, 132, 388, 135}, {387, 133, 387, 134}};
    EXPECT_EQ(arrow, expected);
}

TEST(MscLayout, AnEmptyChartDrawsBoxesAndLifelinesOnly) {
    Chart c(2);
    c.Build();
    RecordingCanvas dc;
    c.layout.Draw(dc);
    for (const auto& t : dc.Of("text"))
        EXPECT_NE(t.text, "Frame # : System Time");
    size_t lifelines = 0;
    for (const auto& l : dc.Of("line"))
        lifelines += l.pen == ChartRgb(180, 180, 180) ? 1 : 0;
    EXPECT_EQ(lifelines, 2u);
    EXPECT_EQ(dc.Of("line").size(), 2u);
}

} // namespace

namespace {

// The chart's look-up of a record's row gives what a scan of every row
// gives: ordered rows, rows out of order, and an index emptied and refilled.
TEST(MscRowLookup, AgreesWithAScanOfEveryRow) {
    const std::vector<std::vector<int32_t>> cases = {
        {}, {4}, {1, 1, 2, 5, 5, 5, 9}, {3, 8, 2, 8, 3, 0, -7}, {10, 11, 12, 2, 13, 10},
    };
    for (const auto& records : cases) {
        MscViewIndex index;
        MscRowLookup lookup;
        for (size_t n = 0; n < records.size(); ++n) {
            index.AddEntry(records[n], 1, 2);
            for (int32_t r = -8; r <= 14; ++r)
                ASSERT_EQ(lookup.Find(index, r), index.FindRow(r)) << r << " after " << n + 1 << " rows";
        }
        index.Clear();
        index.AddEntry(6, 1, 1);
        EXPECT_EQ(lookup.Find(index, 6), 0);
        EXPECT_EQ(lookup.Find(index, 4), -1);
    }
}

} // namespace
