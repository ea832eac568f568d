/*
 * Builds sample charts from made-up data and paints them onto one sheet, four to a row, which can
 * be saved as a PNG. Each builder makes one graph, sets its limits, adds its series and returns it
 * with a short caption. The renderer paints each graph into a shared cell image and copies that to
 * the graph's place on the sheet. The data are constants and sine curves, with nothing random, so
 * each run builds the same charts.
 */
#include "ChartDemo.h"

#include <QPainter>

#include <cmath>

#include "QtChartCanvas.h"

namespace {

constexpr int kCellWidth = 480;
constexpr int kCellHeight = 320;
constexpr int kColumns = 4;

const ChartColor kPalette[] = {ChartRgb(220, 40, 40),  ChartRgb(30, 120, 220), ChartRgb(40, 160, 60),
                               ChartRgb(230, 150, 20), ChartRgb(140, 60, 180), ChartRgb(20, 170, 170),
                               ChartRgb(120, 120, 120), ChartRgb(200, 90, 150)};

std::unique_ptr<CGraph> Chart(int type, int subtype, const char* title) {
    auto g = std::make_unique<CGraph>(type);
    g->SetGraphSubType(subtype);
    g->SetTitle(title);
    return g;
}

// The count follows what a chart colours. The type 21 charts pass their number of series, while
// the other callers pass the number of points in a series: TbfBars has three series of four points
// and asks for four colours. The ninth colour is the first again.
void Colours(CGraph& g, int count) {
    for (int i = 0; i < count; ++i)
        g.SetDataColor(i, kPalette[i % 8]);
}

std::unique_ptr<CGraphSeries> Series(std::initializer_list<int> values, const char* label = "") {
    auto s = std::make_unique<CGraphSeries>();
    // A value's place in the list becomes its group, from 0: {60, 35} is stored as 60 in group 0
    // and 35 in group 1. A -1 is stored like any other value.
    int group = 0;
    for (int v : values)
        s->AddData(group++, v);
    s->SetLabel(label);
    return s;
}

// A smooth made-up curve of n samples between lo and hi.
std::unique_ptr<CGraphSeries> Wave(int n, int lo, int hi, double phase, double period) {
    auto s = std::make_unique<CGraphSeries>();
    for (int j = 0; j < n; ++j) {
        // t swings between 0 and 1. With lo 20, hi 80, phase 0 and period 40, sample 0 is 50,
        // sample 10 is 80 and sample 30 is 20. The cast drops the fraction.
        const double t = 0.5 + 0.5 * std::sin(phase + j * 2 * M_PI / period);
        s->AddData(j, lo + static_cast<int>(t * (hi - lo)));
    }
    return s;
}

DemoChart History() {
    auto g = Chart(21, 0, "History of Received Level");
    g->SetXAxisLabel("Time (sec)");
    g->SetYAxisLabel("Received Level");
    g->SetXTickLimits(0, 600, 100);
    g->SetYTickLimits(-110, -40, 10);
    g->SetGridLines(1);
    for (int n = 0; n < 2; ++n) {
        auto s = std::make_unique<CGraphSeries>();
        for (int j = 0; j <= 120; ++j) {
            // The first curve stays within 10 of -90 and the second within 10 of -78, so both fit
            // the axis from -110 to -40.
            const int level = -90 + n * 12 + static_cast<int>(10 * std::sin(j / 9.0 + n));
            // The channel changes once in each series: from 10 to 12 at sample 50, and from 512 to
            // 600 at sample 80.
            const int channel = n == 0 ? (j < 50 ? 10 : 12) : (j < 80 ? 512 : 600);
            s->AddDataWithRange(j, level, channel);
            // Repeats the sample's values to add a flag, which is set just for the second series
            // from sample 80 on, where its channel is 600.
            s->SetDataRange(j, level, channel, n == 1 && j >= 80);
        }
        g->AddSeries(std::move(s));
    }
    Colours(*g, 2);
    return {std::move(g), "21/0"};
}

DemoChart PsHistory() {
    auto g = Chart(21, 1, "PS throughput (cursor read-out)");
    g->SetXTickLimits(0, 60, 10);
    g->SetYTickLimits(0, 100, 20);
    g->SetGridLines(1);
    auto s = std::make_unique<CGraphSeries>();
    for (int j = 0; j <= 60; ++j) {
        // Sample 20 is set to 130, above the axis end of 100, to show a value that does not fit.
        // The others lie between 10 and 70.
        const int v = j == 20 ? 130 : 40 + static_cast<int>(30 * std::sin(j / 6.0));
        s->AddDataWithRange(j, v, v * 8);
    }
    g->AddSeries(std::move(s));
    Colours(*g, 1);
    return {std::move(g), "21/1"};
}

DemoChart PsNonNegative() {
    auto g = Chart(21, 2, "PS history (gaps bridged)");
    g->SetXTickLimits(0, 60, 10);
    g->SetYTickLimits(0, 100, 20);
    g->SetGridLines(1);
    auto s = Wave(61, 0, 90, 0, 30);
    // Overwrites samples 25 to 29 with -1 to make the gap. The second curve has none, for
    // comparison.
    for (int j = 25; j < 30; ++j)
        s->SetData(j, -1);
    g->AddSeries(std::move(s));
    g->AddSeries(Wave(61, 10, 60, 2, 20));
    Colours(*g, 2);
    return {std::move(g), "21/2"};
}

DemoChart States() {
    auto g = Chart(21, 3, "WiFi state");
    g->SetXTickLimits(0, 30, 5);
    g->SetYTickLimits(0, 3, 1);
    g->AddAxisLabel("Radio OFF");
    g->AddAxisLabel("Radio ON");
    g->AddAxisLabel("Scan");
    g->SetYLabelWidth(70);
    g->SetGridLines(1);
    // Thirty samples, at 0 to 29, on an axis that runs to 30.
    g->AddSeries(Series({1, 1, 2, 2, 3, 3, 3, 2, 2, 1, 1, 2, 2, 2, 3, 3, 2, 2, 2, 1, 1, 1, 2, 3, 3, 2, 2, 1, 1, 1}));
    Colours(*g, 1);
    return {std::move(g), "21/3"};
}

DemoChart CursorLine() {
    auto g = Chart(21, 4, "RSSI (cursor line)");
    g->SetXTickLimits(0, 100, 10);
    g->SetYTickLimits(0, 100, 20);
    g->SetGridLines(1);
    g->AddSeries(Wave(100, 20, 80, 0, 40));
    g->AddSeries(Wave(100, 10, 50, 1.5, 25));
    Colours(*g, 2);
    int cursor = 30;
    // Set before any paint, unlike the cursor of the 21/1 chart, which RenderChartDemo places
    // after a first one.
    g->SetCursorPosition(cursor);
    return {std::move(g), "21/4"};
}

DemoChart VideoStatistics() {
    auto g = Chart(21, 7, "Video frames per second");
    g->SetXTickLimits(0, 60, 10);
    g->SetYTickLimits(0, 30, 5);
    g->SetGridLines(1);
    auto s = Wave(61, 5, 28, 0, 15);
    s->SetData(45, -1); // the series ends here
    g->AddSeries(std::move(s));
    Colours(*g, 1);
    return {std::move(g), "21/7"};
}

DemoChart TbfBars() {
    auto g = Chart(0, 5, "Temporary block flows");
    g->SetYTickLimits(0, 100, 20);
    g->AddSeries(Series({60, 35, 80, 20}, "UL"));
    // The third group has -1 here, while the series before and after it have real values there.
    g->AddSeries(Series({45, 70, -1, 55}, "DL"));
    g->AddSeries(Series({90, 10, 40, 65}, "Both"));
    Colours(*g, 4);
    return {std::move(g), "0/5"};
}

DemoChart VtBars() {
    auto g = Chart(0, 6, "Video telephony rates");
    g->SetYTickLimits(0, 64, 8);
    g->AddSeries(Series({48, 32}, "Audio"));
    g->AddSeries(Series({56, 12}, "Video"));
    Colours(*g, 2);
    return {std::move(g), "0/6"};
}

DemoChart QuadrantBars() {
    auto g = Chart(0, 0, "Bars below zero");
    // The axis runs on both sides of zero, and two of the series change sign between their groups.
    g->SetYTickLimits(-50, 50, 10);
    g->AddSeries(Series({-20, 30}, "A"));
    g->AddSeries(Series({40, -35}, "B"));
    g->AddSeries(Series({10, 25}, "C"));
    Colours(*g, 2);
    return {std::move(g), "0 (q3)"};
}

DemoChart Cells() {
    auto g = Chart(30, 0, "Information of Neighbor Cell and Serving Cell");
    g->SetYAxisLabel("Received Level");
    g->SetYTickLimits(-450, -50, 20);
    auto s = std::make_unique<CGraphSeries>();
    const int levels[] = {-180, -260, -300, -350, -400, -420};
    const int channels[] = {62, 70, 512, 600, 21, 83};
    for (int j = 0; j < 6; ++j) {
        // The numbers are made from j so that each cell differs. For j = 3 they are 18, 16, 14, 9,
        // 21 and 1, and the first flag turns 0 from there on.
        GraphDetails d{{30 - j * 4, 25 - j * 3, 20 - j * 2, j * 3, j * 7, j % 2}, {j < 3, 1, 1}};
        s->AddDataDetail(j, levels[j], d);
        // The sample is added first and then given its channel. The flag is true for 512 and 600
        // and false for the other four.
        s->SetDataRange(j, levels[j], channels[j], channels[j] >= 512 && channels[j] <= 810);
    }
    g->AddSeries(std::move(s));
    Colours(*g, 6);
    return {std::move(g), "30/0"};
}

DemoChart CompactCells() {
    auto g = Chart(30, 1, "Cells (compact)");
    g->SetYTickLimits(-110, -30, 10);
    auto s = std::make_unique<CGraphSeries>();
    const int levels[] = {-60, -75, -90, -100};
    for (int j = 0; j < 4; ++j) {
        s->AddData(j, levels[j]);
        // All four cells get the same pair, -95 and -50. The last level, -100, lies below both,
        // the others between them.
        s->SetDataExtra(j, -95, -50, j + 1, 10 * j);
    }
    g->AddSeries(std::move(s));
    Colours(*g, 4);
    return {std::move(g), "30/1"};
}

DemoChart LinesChart() {
    auto g = Chart(1, 0, "Lines across categories");
    g->SetYTickLimits(0, 100, 20);
    g->AddSeries(Series({20, 60}));
    // This line's second point is -1, while the other three lines have two real values.
    g->AddSeries(Series({45, -1}));
    g->AddSeries(Series({70, 30}));
    g->AddSeries(Series({55, 80}));
    Colours(*g, 2);
    return {std::move(g), "1"};
}

DemoChart ScatterChart() {
    auto g = Chart(3, 0, "Scatter of first points");
    g->SetXAxisLabel("Group");
    g->SetYTickLimits(0, 100, 20);
    const int points[][2] = {{10, 20}, {25, 60}, {40, 35}, {60, 80}, {80, 50}, {95, 90}};
    // One series for each point, as the chart's title says it plots first points. No colours are
    // set.
    for (const auto& p : points) {
        auto s = std::make_unique<CGraphSeries>();
        s->AddData(p[0], p[1]);
        g->AddSeries(std::move(s));
    }
    return {std::move(g), "3"};
}

DemoChart BoxChart() {
    auto g = Chart(4, 0, "Box plots");
    g->SetYTickLimits(0, 10, 1);
    // The values are unsorted and the lengths differ. Sorted, the seven here have their middle at
    // 4, while the six and four below have an even count and so no single middle value.
    g->AddSeries(Series({1, 5, 3, 4, 6, 2, 8}));
    g->AddSeries(Series({3, 4, 4, 5, 7, 9}));
    g->AddSeries(Series({2, 2, 3, 6}));
    return {std::move(g), "4"};
}

DemoChart Stacked() {
    auto g = Chart(20, 0, "Stacked bars");
    g->SetYTickLimits(0, 100, 20);
    // The groups add up to 45, 70 and 60 and the series to 45, 65 and 65, so no stack passes the
    // axis end of 100.
    g->AddSeries(Series({10, 20, 15}));
    g->AddSeries(Series({30, 10, 25}));
    g->AddSeries(Series({5, 40, 20}));
    Colours(*g, 3);
    return {std::move(g), "20"};
}

DemoChart FlatPies() {
    auto g = Chart(2, 0, "Pie");
    // The values add up to 100, so each is its own percentage. The two slices of 2 test very
    // narrow ones.
    g->AddSeries(Series({25, 2, 2, 30, 41}, "Cells"));
    Colours(*g, 5);
    return {std::move(g), "2"};
}

DemoChart ThickPies() {
    auto g = Chart(32, 0, "Three-dimensional pies");
    g->SetPieDepth(0.12);
    // These add up to 10, not 100: the shares are 30, 20, 40 and 10 percent.
    g->AddSeries(Series({3, 2, 4, 1}, "Shares"));
    Colours(*g, 4);
    return {std::move(g), "32"};
}

DemoChart RibbonChart() {
    auto g = Chart(31, 0, "Ribbons");
    g->SetYTickLimits(0, 100, 20);
    g->AddSeries(Series({20, 50, 35}));
    g->AddSeries(Series({40, 70, 45}));
    g->AddSeries(Series({30, 60, 80}));
    g->AddSeries(Series({55, 40, 60}));
    Colours(*g, 3);
    return {std::move(g), "31"};
}

DemoChart Stacked3D() {
    auto g = Chart(320, 0, "Three-dimensional stacked bars");
    g->SetYTickLimits(0, 100, 20);
    // Here the groups add up to 65, 70 and 60, again below the axis end.
    g->AddSeries(Series({20, 15, 30}));
    g->AddSeries(Series({35, 25, 10}));
    g->AddSeries(Series({10, 30, 20}));
    Colours(*g, 3);
    return {std::move(g), "320"};
}

} // namespace

std::vector<DemoChart> MakeDemoCharts() {
    std::vector<DemoChart> charts;
    // This order is the order on the sheet. A new builder appears only once it is listed here, and
    // it must have the same signature for the list to compile.
    for (auto make : {History, PsHistory, PsNonNegative, States, CursorLine, VideoStatistics, TbfBars, VtBars,
                      QuadrantBars, Cells, CompactCells, LinesChart, ScatterChart, BoxChart, Stacked, FlatPies,
                      ThickPies, RibbonChart, Stacked3D})
        charts.push_back(make());
    return charts;
}

QImage RenderChartDemo() {
    std::vector<DemoChart> charts = MakeDemoCharts();
    // Rounds up: 19 charts give (19 + 3) / 4 = 5 rows and leave the last cell white. The sheet is
    // then 1920 by 1600.
    const int rows = (static_cast<int>(charts.size()) + kColumns - 1) / kColumns;
    QImage sheet(kCellWidth * kColumns, kCellHeight * rows, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QImage cell(kCellWidth, kCellHeight, QImage::Format_RGB32);
    for (size_t i = 0; i < charts.size(); ++i) {
        CGraph& g = *charts[i].graph;
        // Four pixels short each way, which leaves a white gap between neighbours.
        const QRect rect(0, 0, kCellWidth - 4, kCellHeight - 4);
        // The cursor read-out is placed against the plot of a first paint,
        // as a page's mouse handler would.
        if (g.GraphType() == 21 && g.GraphSubType() == 1) {
            // The origin and plot width are read after this paint, which works them out. With a
            // width of 360 the cursor lands 120 right of the origin.
            PaintChart(g, cell, rect);
            int cursor = g.OriginX() + g.PlotWidth() / 3;
            g.SetCursorPosition(cursor);
        }
        // The cell image is shared, so this removes the chart before it and, for 21/1, the trial
        // paint.
        cell.fill(Qt::white);
        PaintChart(g, cell, rect);
        QPainter painter(&sheet);
        // Chart 6 goes to column 2 of row 1, at (960, 320). The caption is drawn afterwards, or
        // the cell would cover it.
        painter.drawImage(static_cast<int>(i % kColumns) * kCellWidth, static_cast<int>(i / kColumns) * kCellHeight,
                          cell);
        painter.setPen(Qt::darkGray);
        QFont font = painter.font();
        font.setPixelSize(11);
        painter.setFont(font);
        painter.drawText(static_cast<int>(i % kColumns) * kCellWidth + 4,
                         static_cast<int>(i / kColumns) * kCellHeight + 12, QString::fromUtf8(charts[i].caption));
    }
    return sheet;
}

// False when the image cannot be written. Drawing the texts needs a running Qt GUI application.
bool WriteChartDemo(const QString& path) { return RenderChartDemo().save(path, "PNG"); }
