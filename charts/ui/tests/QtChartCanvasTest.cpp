// The charts painted with QPainter into images, offscreen: the colours at
// points the layout computes, and the demonstration sheet.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <memory>

#include "CGraph.h"
#include "ChartTestSeries.h"
#include "ChartDemo.h"
#include "QtChartCanvas.h"
#include "QtTestEnvironment.h"
#include "TempDir.h"

namespace {

constexpr ChartColor kFace = ChartRgb(220, 40, 40);

QRgb Rgb(ChartColor c) { return qRgb(ChartRed(c), ChartGreen(c), ChartBlue(c)); }

QImage Painted(CGraph& g, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    PaintChart(g, image, QRect(0, 0, width, height));
    return image;
}

TEST(QtChartCanvas, BarFaceOfTheVideoTelephonyBars) {
    CGraph g(0);
    g.SetGraphSubType(6);
    g.SetYTickLimits(0, 100, 10);
    g.AddSeries(SeriesOf({50}));
    g.SetDataColor(0, kFace);
    const QImage image = Painted(g, 400, 300);
    // One category as wide as the plot; its single bar starts at the
    // category's centre and is 0.6 of it wide; 50 is 5 tick spacings high.
    const int c = g.PlotWidth();
    const int left = g.OriginX() + c - c / 2;
    const int b = static_cast<int>(c * 0.6);
    const int top = g.OriginY() - 5 * ((g.PlotHeight() - 10) / 10);
    EXPECT_EQ(image.pixel(left + b / 2, (top + g.OriginY()) / 2), Rgb(kFace));
    EXPECT_NE(image.pixel(left + b / 2, top - 5), Rgb(kFace)); // above the bar
    EXPECT_NE(image.pixel(left - 3, (top + g.OriginY()) / 2), Rgb(kFace));
}

TEST(QtChartCanvas, CellChartWallAndBarFace) {
    CGraph g(30);
    g.SetYTickLimits(-450, -50, 20);
    auto s = std::make_unique<CGraphSeries>();
    s->AddData(0, -100);
    g.AddSeries(std::move(s));
    g.SetDataColor(0, kFace);
    const QImage image = Painted(g, 600, 400);
    // The left wall: from 2 pixels left of the origin to the frame's depth
    // right of it, pale yellow between the dotted grid lines.
    int wall = 0, samples = 0;
    for (int y = g.OriginY() - g.PlotHeight() + 20; y < g.OriginY() - 20; ++y, ++samples)
        wall += image.pixel(g.OriginX() + 4, y) == Rgb(CGraph::kWallColor);
    EXPECT_GT(wall, samples * 3 / 4);
    // The bar's front face just above the floor, and its darker side.
    const int c = g.PlotWidth();
    const int b = static_cast<int>(c * 0.7);
    const int x0 = g.OriginX() + c - b;
    EXPECT_EQ(image.pixel(x0 + 3, g.OriginY() - 8), Rgb(kFace));
    EXPECT_EQ(image.pixel(x0 + b + 3, g.OriginY() - 30), Rgb(CGraph::Darker(kFace, 35)));
}

TEST(QtChartCanvas, CursorLineOfTheTimeChart) {
    CGraph g(21);
    g.SetGraphSubType(4);
    g.SetYTickLimits(0, 100, 10);
    g.SetXTickLimits(0, 100, 10);
    g.AddSeries(SeriesOf({20, 20, 20}));
    g.SetDataColor(0, kFace);
    int cursor = 30;
    g.SetCursorPosition(cursor);
    const QImage image = Painted(g, 558, 300);
    const int sx = (g.PlotWidth() - 10) / 10;
    const int x = g.OriginX() + 3 * sx;
    for (int y : {g.OriginY() - g.PlotHeight() + 5, g.OriginY() - g.PlotHeight() / 2, g.OriginY() - 5})
        EXPECT_EQ(image.pixel(x, y), qRgb(0, 0, 0)) << y;
    EXPECT_NE(image.pixel(x + 3, g.OriginY() - g.PlotHeight() / 2), qRgb(0, 0, 0));
    // The curve at 20 (two tick spacings up) in its colour, between its
    // first samples (a tenth of a tick apart: one x unit, interval 10).
    EXPECT_EQ(image.pixel(g.OriginX() + 3, g.OriginY() - 2 * ((g.PlotHeight() - 10) / 10)), Rgb(kFace));
}

TEST(QtChartCanvas, ClippedTextStaysInItsRectangle) {
    // The same text drawn whole and clipped: inside the rectangle the pixels
    // agree, outside it the clipped one left the background.
    auto paint = [](bool clipped) {
        QImage image(200, 40, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QtChartCanvas dc(painter);
        dc.SetTextColor(ChartRgb(0, 0, 0));
        if (clipped)
            dc.ClippedText(10, 5, 10, 0, 30, 40, "100102104106");
        else
            dc.Text(10, 5, "100102104106");
        return image;
    };
    const QImage whole = paint(false);
    const QImage clipped = paint(true);
    int inked = 0, inkedOutside = 0;
    for (int y = 0; y < whole.height(); ++y) {
        for (int x = 0; x < whole.width(); ++x) {
            const bool inside = x >= 10 && x < 30;
            if (inside) {
                EXPECT_EQ(clipped.pixel(x, y), whole.pixel(x, y)) << x << "," << y;
                inked += clipped.pixel(x, y) != qRgb(255, 255, 255);
            } else {
                EXPECT_EQ(clipped.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
                inkedOutside += whole.pixel(x, y) != qRgb(255, 255, 255);
            }
        }
    }
    EXPECT_GT(inked, 0);
    EXPECT_GT(inkedOutside, 0) << "the whole text reaches past the rectangle";
}

TEST(QtChartCanvas, BackgroundIsThePalettesButtonColour) {
    CGraph g(21);
    const QImage image = Painted(g, 300, 200);
    const QColor face = QApplication::palette().color(QPalette::Button);
    EXPECT_EQ(image.pixel(2, 2), face.rgb());
}

TEST(ChartDemo, WritesOneChartOfEveryKind) {
    const auto charts = MakeDemoCharts();
    std::vector<std::pair<int, int>> kinds;
    for (const auto& c : charts)
        kinds.emplace_back(c.graph->GraphType(), c.graph->GraphSubType());
    for (auto kind : std::vector<std::pair<int, int>>{{21, 0}, {21, 1}, {21, 2}, {21, 3}, {21, 4}, {21, 7},
                                                      {0, 5},  {0, 6},  {30, 0}, {30, 1}, {1, 0},  {3, 0},
                                                      {4, 0},  {20, 0}, {2, 0},  {32, 0}, {31, 0}, {320, 0}})
        EXPECT_NE(std::find(kinds.begin(), kinds.end(), kind), kinds.end()) << kind.first << "/" << kind.second;
    TempDir dir("chart-demo");
    const QString path = QString::fromStdString(dir.Path() + "/charts.png");
    ASSERT_TRUE(WriteChartDemo(path));
    QImage written(path);
    ASSERT_FALSE(written.isNull());
    EXPECT_EQ(written.width(), 4 * 480);
    EXPECT_FALSE(WriteChartDemo(QString::fromStdString(dir.Path() + "/missing/charts.png")));
}

} // namespace
