#pragma once
// The chart canvas over a QPainter: pens, brushes and fonts as the charts
// ask for them ("Arial" by name; Qt falls back to the system's sans font
// where it is missing, and every placement uses measured extents), the
// background in the palette's button colour.
#include <QFont>
#include <QPainter>

#include "CGraph.h"
#include "ChartCanvas.h"

class QImage;

class QtChartCanvas : public ChartCanvas {
public:
    explicit QtChartCanvas(QPainter& painter);

    void SetPen(ChartPenStyle style, int width, ChartColor color) override;
    void SetBrush(ChartColor color) override;
    void SetFont(const ChartFont& font) override;
    void SetTextColor(ChartColor color) override;
    void Line(int x1, int y1, int x2, int y2) override;
    void Polyline(const std::vector<ChartPoint>& points) override;
    void Rectangle(int left, int top, int right, int bottom) override;
    void Polygon(const std::vector<ChartPoint>& points) override;
    void Ellipse(int left, int top, int right, int bottom) override;
    void Pie(int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) override;
    void Text(int x, int y, std::string_view text) override;
    void ClippedText(int x, int y, int left, int top, int right, int bottom, std::string_view text) override;
    ChartSize TextExtent(std::string_view text) override;
    int CharHeight() override;
    int AverageCharWidth() override;
    int MaxCharWidth() override;
    ChartColor ButtonFaceColor() override;

    static QColor ToQColor(ChartColor color);

private:
    QPainter& painter_;
    QFont font_;
    int escapement_ = 0;
    QColor textColor_{Qt::black};
};

// Paints the chart into the image's rectangle, off screen; owners blit the
// image from their paint handler (the double-buffered paint of the pages).
void PaintChart(CGraph& graph, QImage& image, const QRect& rect);
