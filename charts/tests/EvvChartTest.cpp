/*
 * Checks the event chart from pattern file to painted pixels without a window. A test adds records
 * to the source, builds the chart's rows from a small pattern file, then draws on a recording
 * canvas or calls the click, selection, swap and zoom methods and compares exact coordinates and
 * colours. The records and patterns go in before BuildRows, and a successful build comes before
 * drawing or hit testing. Rows are chart lines, one per named event, while a layer-1 row is a
 * position in the record view.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "EvvChart.h"
#include "EvvTestSource.h"
#include "RecordingCanvas.h"
#include "TempDir.h"

namespace {

class EvvChartTest : public testing::Test {
protected:
    void SetUp() override {
        path = temp.File("evv.pd");
        WritePatterns("patterns\nRACH %INTEGER%\nPCH ; -3\nSLEEP\n");
    }
    // The temporary stream truncates the file and closes at the end of the statement, so the whole
    // text is on disk before a chart opens it.
    void WritePatterns(const std::string& text) { std::ofstream(path) << text; }

    // The rectangles drawn in the blocks' band of a row index, left to right.
    static std::vector<CanvasCall> BlocksOfRow(const RecordingCanvas& dc, int row) {
        // A block starts 6 pixels below its row's top, so row 0 gives 80 + 6 = 86. The test on the
        // left edge drops rectangles drawn in the label area at the same height.
        std::vector<CanvasCall> out;
        const int top = EvvChart::kTopMargin + row * EvvChart::kRowHeight + 6;
        for (const CanvasCall& c : dc.Of("rect"))
            if (c.v[1] == top && c.v[0] >= EvvChart::kLeftMargin)
                out.push_back(c);
        return out;
    }

    TempDir temp;
    std::string path;
    EvvTestSource source;
};

// Hits of one frame sit 3 pixels apart but are 4 wide, so each overlaps the one before by a pixel.
// The six shades cover hits 0 to 5, and hit 6 falls back to white.
TEST_F(EvvChartTest, SevenHitsTakeShadesZeroToFiveThenWhite) {
    for (int i = 0; i < 7; ++i)
        source.Add(100, "RACH " + std::to_string(i));
    // Type 3 marks a time record: its text contains a RACH match, yet it adds no block, which
    // leaves 7 + 1 = 8.
    source.Add(100, "time record RACH 1", 3);
    source.Add(101, "RACH 9");
    EvvChart chart(source, EvvPatternFile(path));
    ASSERT_EQ(chart.BuildRows(), EvvChart::Build::Ok);
    EXPECT_EQ(chart.RowCount(), 3);
    EXPECT_EQ(chart.ColumnCount(), 2);
    RecordingCanvas dc;
    chart.Draw(dc);
    const auto blocks = BlocksOfRow(dc, 0);
    ASSERT_EQ(blocks.size(), 8u);
    for (int h = 0; h < 7; ++h) {
        EXPECT_EQ(blocks[h].brush, h < 6 ? EvvChart::ShadeColour(0, h) : EvvChart::kWhite) << h;
        EXPECT_EQ(blocks[h].v, (std::vector<int>{150 + 3 * h, 86, 150 + 3 * h + 4, 105})) << h;
    }
    EXPECT_EQ(blocks[1].brush, ChartRgb(51, 102, 255));
    EXPECT_EQ(blocks[5].brush, ChartRgb(204, 255, 255));
    // The next frame starts again at shade 0, one column on.
    EXPECT_EQ(blocks[7].v[0], 170);
    EXPECT_EQ(blocks[7].brush, ChartRgb(0, 0, 255));
}

// The number after the semicolon in the pattern, -3, is kept as it is by the parser, and the
// lookup must answer white for it instead of indexing the table. Index 8 is already outside, while
// index 7 with shade 5 is still a colour.
TEST_F(EvvChartTest, ColourIndexOutsideTheTableIsWhite) {
    source.Add(5, "PCH ; -3");
    EvvChart chart(source, EvvPatternFile(path));
    ASSERT_EQ(chart.BuildRows(), EvvChart::Build::Ok);
    EXPECT_EQ(chart.Parser().GetEvent(3), -3);
    RecordingCanvas dc;
    chart.Draw(dc);
    const auto blocks = BlocksOfRow(dc, 1);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].brush, EvvChart::kWhite);
    EXPECT_EQ(EvvChart::ShadeColour(8, 0), EvvChart::kWhite);
    EXPECT_EQ(EvvChart::ShadeColour(7, 5), ChartRgb(128, 255, 192));
}

// TC is the frame number divided by 51, modulo 8: 1234 / 51 = 24 gives 0, and 462 / 51 = 9 gives
// 1.
TEST_F(EvvChartTest, FrameHeaderOfFrame1234) {
    EXPECT_EQ(EvvChart::HeaderTexts(1234), (std::vector<std::string>{"1234", "10", "12", "38", "0"}));
    EXPECT_EQ(EvvChart::HeaderTexts(51 * 9 + 3), (std::vector<std::string>{"462", "3", "20", "46", "1"}));
    source.Add(1234, "SLEEP");
    EvvChart chart(source, EvvPatternFile(path));
    ASSERT_EQ(chart.BuildRows(), EvvChart::Build::Ok);
    RecordingCanvas dc;
    chart.Draw(dc);
    for (const char* t : {"Frame", "Mod51", "Mod26", "Mod52", "TC", "Layer 1 Time", "RACH", "PCH", "SLEEP"})
        EXPECT_NE(dc.FindText(t), nullptr) << t;
    const CanvasCall* frame = dc.FindText("1234");
    ASSERT_NE(frame, nullptr);
    // Centred in the 20-pixel column by the width of "A" (6 here): (20 - 24) / 2 + 1 < 0 -> 0,
    // and drawn only within one column width and one line from there.
    EXPECT_EQ(frame->op, "clippedtext");
    EXPECT_EQ(frame->v, (std::vector<int>{150, 0, 150, 0, 170, 15}));
    // Two characters are 12 pixels wide, so (20 - 12) / 2 + 1 = 5, on the second 15-pixel header
    // line.
    const CanvasCall* mod51 = dc.FindText("10");
    ASSERT_NE(mod51, nullptr);
    EXPECT_EQ(mod51->v, (std::vector<int>{150 + 5, 15}));
    EXPECT_TRUE(dc.HasLine(150, 60, 170, 60));
}

// The block index is the distance into the column divided by 3, and the layer-1 row is found from
// the nth matching record of that frame. A miss returns false and also drops the earlier
// selection.
TEST_F(EvvChartTest, ClickSelectsTheNthHitAndSelectingATimeRecordClears) {
    source.rowOffset = 0;
    source.Add(7, "SLEEP");        // row 0
    source.Add(7, "RACH 1");       // row 1
    source.Add(7, "RACH 2");       // row 2
    source.Add(8, "x", 3);         // row 3, a time record
    source.Add(8, "RACH 3");       // row 4
    EvvChart chart(source, EvvPatternFile(path));
    ASSERT_EQ(chart.BuildRows(), EvvChart::Build::Ok);
    // Second block of row 0 (RACH) in column 0: dx = 4 -> n = 1.
    EXPECT_TRUE(chart.Click(150 + 4, EvvChart::kTopMargin + 3));
    EXPECT_EQ(chart.SelectedRow(), 2);
    EXPECT_EQ(chart.CurrentColumn(), 0);
    // Column 1, first block.
    EXPECT_TRUE(chart.Click(170 + 1, EvvChart::kTopMargin + 3));
    EXPECT_EQ(chart.SelectedRow(), 4);
    EXPECT_EQ(chart.CurrentColumn(), 1);
    // No third hit in column 0.
    EXPECT_FALSE(chart.Click(150 + 7, EvvChart::kTopMargin + 3));
    EXPECT_EQ(chart.SelectedRow(), -1);

    EXPECT_TRUE(chart.SelectL1Row(1));
    EXPECT_EQ(chart.SelectedRow(), 1);
    RecordingCanvas dc;
    chart.Draw(dc);
    const auto blocks = BlocksOfRow(dc, 0);
    ASSERT_GE(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].brush, EvvChart::kSelected);
    // Selecting a time record succeeds and moves to its column, but leaves no selected row because
    // it has no block.
    EXPECT_TRUE(chart.SelectL1Row(3));
    EXPECT_EQ(chart.SelectedRow(), -1);
    EXPECT_EQ(chart.CurrentColumn(), 1);
}

// The label pointers stay valid across the swap: each keeps its name and takes over the other's id
// and rectangle. Later drawing must follow the new order, so the RACH block moves from row 0 to
// row 2.
TEST_F(EvvChartTest, DroppingALabelOnAnotherSwapsTheRowsWithTheirBlocks) {
    source.Add(1, "RACH 1");
    EvvChart chart(source, EvvPatternFile(path));
    ASSERT_EQ(chart.BuildRows(), EvvChart::Build::Ok);
    CTraceRect* rach = chart.RowLabelFromPoint(10, EvvChart::kTopMargin + 1);
    CTraceRect* sleep = chart.RowLabelFromPoint(10, EvvChart::kTopMargin + 2 * EvvChart::kRowHeight + 1);
    ASSERT_NE(rach, nullptr);
    ASSERT_NE(sleep, nullptr);
    EXPECT_EQ(rach->name, "RACH");
    EXPECT_EQ(sleep->name, "SLEEP");
    EXPECT_EQ(chart.RowLabelFromPoint(151, EvvChart::kTopMargin + 1), nullptr);
    chart.SwapRows(*rach, *sleep);
    EXPECT_EQ(rach->id, 2);
    EXPECT_EQ(sleep->id, 0);
    EXPECT_EQ(rach->rect.top, EvvChart::kTopMargin + 2 * EvvChart::kRowHeight);
    EXPECT_EQ(chart.EventOfRow(0), 4);
    RecordingCanvas dc;
    chart.Draw(dc);
    EXPECT_TRUE(BlocksOfRow(dc, 0).empty());
    EXPECT_EQ(BlocksOfRow(dc, 2).size(), 1u);
}

TEST_F(EvvChartTest, NoNamedEventsStillDrawsGridHeaderAndCorner) {
    WritePatterns("only line one\n");
    source.Add(1, "only line one");
    EvvChart chart(source, EvvPatternFile(path));
    ASSERT_EQ(chart.BuildRows(), EvvChart::Build::Ok);
    EXPECT_EQ(chart.RowCount(), 0);
    RecordingCanvas dc;
    chart.Draw(dc);
    EXPECT_NE(dc.FindText("Layer 1 Time"), nullptr);
    EXPECT_NE(dc.FindText("1"), nullptr);
    EXPECT_EQ(chart.RowLabelFromPoint(10, 100), nullptr);
}

// An unopenable file and a pattern line of 60 words are reported as different results. The full
// table leaves no rows at all, not even for NAME.
TEST_F(EvvChartTest, MissingFileAndFullTable) {
    EvvChart missing(source, EvvPatternFile(temp.File("absent.pd")));
    EXPECT_EQ(missing.BuildRows(), EvvChart::Build::NoPatternFile);
    std::string line;
    for (int i = 0; i < 60; ++i)
        line += "w" + std::to_string(i) + " ";
    WritePatterns("head\n" + line + "\nNAME\n");
    EvvChart full(source, EvvPatternFile(path));
    EXPECT_EQ(full.BuildRows(), EvvChart::Build::TableFull);
    EXPECT_EQ(full.RowCount(), 0);
}

// Selecting a row makes its column the first one even if it was in view, as with 15 among 0 to 19.
// Zooming scrolls only as far as needed: 16 - 10 + 1 = 7. Zoom stops at 5 and 1.
TEST_F(EvvChartTest, ZoomKeepsTheSelectedColumnVisible) {
    for (uint32_t f = 0; f < 100; ++f)
        source.Add(f, "RACH 1");
    EvvChart chart(source, EvvPatternFile(path));
    ASSERT_EQ(chart.BuildRows(), EvvChart::Build::Ok);
    chart.SetArea(150 + 400, 400); // 20 columns at zoom 1
    // 100 frames less the 20 visible columns.
    EXPECT_EQ(chart.UpdateScrollRanges(0, 0).columnMax, 80);
    ASSERT_TRUE(chart.SelectL1Row(15));
    EXPECT_EQ(chart.FirstColumn(), 15);
    chart.SetFirstColumn(0);
    ASSERT_TRUE(chart.SelectL1Row(16));
    EXPECT_EQ(chart.FirstColumn(), 16);
    chart.SetFirstColumn(0);
    ASSERT_TRUE(chart.ZoomIn()); // 10 columns visible: column 16 needs first column 7
    EXPECT_EQ(chart.FirstColumn(), 7);
    for (int i = 0; i < 3; ++i)
        chart.ZoomIn();
    EXPECT_EQ(chart.Zoom(), 5);
    EXPECT_FALSE(chart.ZoomIn());
    while (chart.ZoomOut()) {
    }
    EXPECT_EQ(chart.Zoom(), 1);
    EXPECT_LE(chart.FirstColumn(), 80);
}

} // namespace
