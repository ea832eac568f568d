// What the charts write stays readable in the sizes the windows give them:
// tick labels apart from each other, bars inside the plot, the cell chart's
// value boxes and titles clear of its table, small pie slices' labels apart
// and a box plot's median inside its box. On the recording canvas, whose
// texts are 6 pixels a character and as high as their font.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "CGraph.h"
#include "ChartTestSeries.h"
#include "RecordingCanvas.h"

namespace {

struct Box {
    int left, top, right, bottom;
    bool Meets(const Box& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
};

Box TextBox(const RecordingCanvas& dc, const CanvasCall& text) {
    const int width = static_cast<int>(text.text.size()) * dc.charWidth;
    if (text.font.escapement == 900) // bottom to top, starting at y
        return {text.v[0], text.v[1] - width, text.v[0] + text.font.height, text.v[1]};
    return {text.v[0], text.v[1], text.v[0] + width, text.v[1] + text.font.height};
}

bool IsNumber(const std::string& text) {
    return !text.empty() && text.find_first_not_of("-0123456789") == std::string::npos;
}

// The y axis's tick labels: numbers written left of the axis (once each:
// the time charts draw their axes a second time over the first).
std::vector<CanvasCall> YLabels(const RecordingCanvas& dc, const CGraph& g) {
    std::vector<CanvasCall> out;
    for (const CanvasCall& c : dc.Of("text")) {
        const bool again = std::any_of(out.begin(), out.end(),
                                       [&c](const CanvasCall& o) { return o.text == c.text && o.v == c.v; });
        if (IsNumber(c.text) && TextBox(dc, c).right <= g.OriginX() && !again)
            out.push_back(c);
    }
    return out;
}

TEST(ChartReadable, TickLabelsOfDenseScalesDoNotRunIntoEachOther) {
    struct Case {
        const char* name;
        int type, subtype, yMin, yMax, yStep;
        ChartRect rect;
        size_t labels; // written labels
    } cases[] = {
        // The GPRS page's BEP chart in its pane: 31 ticks in about 90 pixels.
        {"bep", 0, 5, 0, 31, 1, {0, 0, 110, 150}, 8},
        {"coding scheme", 0, 5, 0, 9, 1, {0, 0, 150, 150}, 10},
        {"cells", 30, 0, -450, -50, 20, {0, 0, 476, 316}, 11},
        {"time", 21, 0, -110, -40, 1, {0, 0, 476, 316}, 18},
    };
    for (const Case& c : cases) {
        CGraph g(c.type);
        g.SetGraphSubType(c.subtype);
        g.SetYTickLimits(c.yMin, c.yMax, c.yStep);
        g.SetXTickLimits(0, 10, 1);
        g.AddSeries(SeriesOf({c.yMin + c.yStep}));
        RecordingCanvas dc;
        g.DrawGraph(dc, c.rect);
        std::vector<CanvasCall> labels = YLabels(dc, g);
        EXPECT_EQ(labels.size(), c.labels) << c.name;
        ASSERT_FALSE(labels.empty()) << c.name;
        EXPECT_EQ(labels.front().text, std::to_string(c.yMin)) << c.name;
        for (size_t i = 0; i < labels.size(); ++i)
            for (size_t j = i + 1; j < labels.size(); ++j)
                EXPECT_FALSE(TextBox(dc, labels[i]).Meets(TextBox(dc, labels[j])))
                    << c.name << ": " << labels[i].text << " and " << labels[j].text;
        // Every tick keeps its mark.
        if (c.type == 0) {
            int marks = 0;
            for (const CanvasCall& line : dc.Of("line"))
                marks += line.v[0] == g.OriginX() - 3 && line.v[2] == g.OriginX() + 3 && line.v[1] == line.v[3];
            EXPECT_EQ(marks, (c.yMax - c.yMin) / c.yStep) << c.name;
        }
    }
}

TEST(ChartReadable, BarsRunningRightFromTheCentreEndInsideThePlot) {
    for (int categories : {1, 2, 3}) {
        CGraph g(0);
        g.SetGraphSubType(6);
        g.SetYTickLimits(0, 64, 8);
        for (int k = 0; k < categories; ++k)
            g.AddSeries(SeriesOf({48, 32}));
        g.SetDataColor(0, ChartRgb(200, 0, 0));
        g.SetDataColor(1, ChartRgb(0, 0, 200));
        RecordingCanvas dc;
        g.DrawGraph(dc, {0, 0, 476, 316});
        int bars = 0;
        const int c = g.PlotWidth() / categories;
        for (const CanvasCall& r : dc.Of("rect")) {
            if (r.brush != ChartRgb(200, 0, 0) && r.brush != ChartRgb(0, 0, 200))
                continue;
            ++bars;
            EXPECT_LE(r.v[2], g.OriginX() + g.PlotWidth()) << categories;
            // Each starts at or right of its category's centre and stays in it.
            const int k = (r.v[0] - g.OriginX()) / c;
            EXPECT_GE(r.v[0], g.OriginX() + k * c + c / 2) << categories;
            EXPECT_LE(r.v[2], g.OriginX() + (k + 1) * c) << categories;
        }
        EXPECT_EQ(bars, 2 * categories);
    }
}

// The cell chart of the neighbour cells: levels from high to low, every
// table row filled.
std::unique_ptr<CGraph> CellChart() {
    auto g = std::make_unique<CGraph>(30);
    g->SetYAxisLabel("Received Level");
    g->SetYTickLimits(-450, -50, 20);
    auto s = std::make_unique<CGraphSeries>();
    const int levels[] = {-60, -180, -260, -300, -350, -420};
    for (int j = 0; j < 6; ++j) {
        GraphDetails d{{30 - j * 4, 25 - j * 3, 20 - j * 2, j * 3, j * 7, j % 2}, {1, 1, 1}};
        s->AddDataDetail(j, levels[j], d);
        s->SetDataRange(j, levels[j], j < 2 ? 62 + j : 512 + 50 * j, j >= 2); // "PCS612" and so on
    }
    g->AddSeries(std::move(s));
    for (int j = 0; j < 6; ++j)
        g->SetDataColor(j, ChartRgb(40 * j, 100, 200));
    return g;
}

TEST(ChartReadable, CellChartValueBoxesAndTitleClearTheTable) {
    for (const ChartRect rect : {ChartRect{0, 0, 476, 316}, ChartRect{0, 0, 700, 420}}) {
        std::unique_ptr<CGraph> g = CellChart();
        RecordingCanvas dc;
        g->DrawGraph(dc, rect);
        std::vector<Box> boxes;
        for (const CanvasCall& r : dc.Of("rect"))
            if (r.brush == CGraph::kWallColor)
                boxes.push_back({r.v[0], r.v[1], r.v[2], r.v[3]});
        ASSERT_EQ(boxes.size(), 6u);
        std::vector<CanvasCall> texts;
        for (const CanvasCall& t : dc.Of("text"))
            if (!t.text.empty())
                texts.push_back(t);
        for (const Box& box : boxes) {
            for (const CanvasCall& t : texts) {
                const Box text = TextBox(dc, t);
                const bool own = t.v[1] == box.top - 1 && text.left < box.right && box.left < text.right;
                if (own) { // the box's own value, inside it
                    EXPECT_GE(text.left, box.left) << t.text;
                    EXPECT_LE(text.right, box.right) << t.text;
                    continue;
                }
                EXPECT_FALSE(box.Meets(text)) << rect.right << ": \"" << t.text << "\" under a value box";
            }
        }
        // The channels under the axis stand apart.
        std::vector<Box> channels;
        for (const CanvasCall& t : texts)
            if (t.v[1] > g->OriginY() && t.text != "Arfcn")
                channels.push_back(TextBox(dc, t));
        ASSERT_EQ(channels.size(), 6u);
        for (size_t i = 0; i < channels.size(); ++i)
            for (size_t j = i + 1; j < channels.size(); ++j)
                EXPECT_FALSE(channels[i].Meets(channels[j])) << rect.right << ": channels " << i << " and " << j;
        // The y title stays off the row labels and the tick labels.
        const CanvasCall* title = dc.FindText("Received Level");
        ASSERT_NE(title, nullptr);
        for (const CanvasCall& t : texts)
            if (t.text != title->text)
                EXPECT_FALSE(TextBox(dc, *title).Meets(TextBox(dc, t))) << rect.right << ": title and " << t.text;
    }
}

TEST(ChartReadable, LabelsOfSmallPieSlicesStandApart) {
    for (int type : {2, 32}) {
        CGraph g(type);
        g.AddSeries(SeriesOf({25, 2, 2, 30, 41}));
        RecordingCanvas dc;
        g.DrawGraph(dc, {0, 0, 476, 316});
        std::vector<CanvasCall> labels;
        for (const CanvasCall& t : dc.Of("text"))
            if (!t.text.empty() && t.text.back() == '%')
                labels.push_back(t);
        ASSERT_EQ(labels.size(), 5u) << type;
        for (size_t i = 0; i < labels.size(); ++i)
            for (size_t j = i + 1; j < labels.size(); ++j)
                EXPECT_FALSE(TextBox(dc, labels[i]).Meets(TextBox(dc, labels[j])))
                    << type << ": " << labels[i].text << " (" << i << ") and " << labels[j].text << " (" << j << ")";
    }
}

TEST(ChartReadable, BoxPlotMedianStandsInsideItsBox) {
    // Medians that the halving puts on a quartile (4.5 on 4, 2.5 on 2) and
    // one in the middle of its box.
    const std::vector<std::vector<int>> series = {{3, 4, 4, 5, 7, 9}, {2, 2, 3, 6}, {1, 5, 3, 4, 6, 2, 8}};
    CGraph g(4);
    g.SetYTickLimits(0, 10, 1);
    for (const auto& values : series) {
        auto s = std::make_unique<CGraphSeries>();
        for (size_t i = 0; i < values.size(); ++i)
            s->AddData(static_cast<int>(i), values[i]);
        g.AddSeries(std::move(s));
    }
    RecordingCanvas dc;
    g.DrawGraph(dc, {0, 0, 476, 316});
    // Each category: two caps, the whisker, the box, then the red median.
    std::vector<CanvasCall> boxes;
    const CanvasCall* last = nullptr;
    std::vector<int> medians;
    for (const CanvasCall& c : dc.calls) {
        if (c.op == "rect" && c.brush == CGraph::kBlack)
            last = &c;
        if (c.op == "line" && c.pen == CGraph::kRed && last) {
            boxes.push_back(*last);
            medians.push_back(c.v[1]);
        }
    }
    ASSERT_EQ(medians.size(), series.size());
    for (size_t k = 0; k < medians.size(); ++k) {
        const int top = std::min(boxes[k].v[1], boxes[k].v[3]);
        const int bottom = std::max(boxes[k].v[1], boxes[k].v[3]);
        EXPECT_GT(medians[k], top) << k;
        EXPECT_LT(medians[k], bottom) << k;
    }
}

} // namespace
