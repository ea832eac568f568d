/*
 * Turns the charts' device-context style drawing calls into QPainter calls. The painter holds the
 * current pen and brush; the font, its escapement and the text colour are kept beside it, since
 * measuring and writing text need them apart from the shapes' pen. What a setter chooses holds for
 * the drawing calls after it. PaintChart ties this together: it opens a painter on an image, wraps
 * it in a canvas and lets the chart draw itself.
 */
#include "QtChartCanvas.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPalette>
#include <QPolygon>

#include <algorithm>
#include <cmath>

namespace {

QString Utf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The rectangle a device-context call covers: left .. right - 1, top .. bottom - 1.
QRect Covered(int left, int top, int right, int bottom) {
    // Corners in the wrong order are swapped: left 30 and right 10 cover x 10 to 29.
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    return QRect(left, top, right - left, bottom - top);
}

QPolygon ToPolygon(const std::vector<ChartPoint>& points) {
    QPolygon polygon;
    polygon.reserve(static_cast<qsizetype>(points.size()));
    for (const ChartPoint& p : points)
        polygon << QPoint(p.x, p.y);
    return polygon;
}

// Angle of a point seen from the centre, in degrees counter-clockwise from
// 3 o'clock (y grows downwards on the device).
double AngleOf(double cx, double cy, int x, int y) {
    // For a centre of (50, 50) the point (50, 0) gives atan2(50, 0), which is 90 degrees.
    return std::atan2(cy - y, x - cx) * 180.0 / M_PI;
}

} // namespace

QtChartCanvas::QtChartCanvas(QPainter& painter) : painter_(painter) {
    // Without antialiasing the shapes keep their exact colours, which the pixel comparisons in the
    // tests need.
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setBackgroundMode(Qt::TransparentMode);
    painter_.setPen(QPen(Qt::black, 1));
    painter_.setBrush(Qt::white);
    font_ = QFont(QStringLiteral("Arial"));
    font_.setPixelSize(12);
    painter_.setFont(font_);
}

QColor QtChartCanvas::ToQColor(ChartColor color) { return QColor(ChartRed(color), ChartGreen(color), ChartBlue(color)); }

void QtChartCanvas::SetPen(ChartPenStyle style, int width, ChartColor color) {
    if (style == ChartPenStyle::Null) {
        painter_.setPen(Qt::NoPen);
        return;
    }
    QPen pen(ToQColor(color));
    // Qt takes width 0 as a cosmetic pen that ignores scaling, so 1 is the least.
    pen.setWidth(std::max(1, width));
    pen.setStyle(style == ChartPenStyle::Dot ? Qt::DotLine : Qt::SolidLine);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter_.setPen(pen);
}

void QtChartCanvas::SetBrush(ChartColor color) { painter_.setBrush(ToQColor(color)); }

void QtChartCanvas::SetFont(const ChartFont& font) {
    font_ = QFont(QString::fromStdString(font.face));
    font_.setPixelSize(std::max(1, font.height));
    font_.setBold(font.bold);
    // QFont has no angle, so Text applies it; TextExtent measures the text unrotated.
    escapement_ = font.escapement;
    painter_.setFont(font_);
}

void QtChartCanvas::SetTextColor(ChartColor color) { textColor_ = ToQColor(color); }

void QtChartCanvas::Line(int x1, int y1, int x2, int y2) { painter_.drawLine(x1, y1, x2, y2); }

void QtChartCanvas::Polyline(const std::vector<ChartPoint>& points) { painter_.drawPolyline(ToPolygon(points)); }

void QtChartCanvas::Rectangle(int left, int top, int right, int bottom) {
    const QRect r = Covered(left, top, right, bottom);
    if (r.isEmpty())
        return;
    // Filled and outlined inside the covered pixels, as a device context does.
    painter_.fillRect(r, painter_.brush());
    // QRect's outline runs one pixel past its size, hence the -1: for 10 to 20 the fill and the
    // outline both cover 10 to 19. A wider pen would spill over the edge, so it is narrowed to 1
    // and restored afterwards.
    if (painter_.pen().style() != Qt::NoPen) {
        painter_.save();
        painter_.setBrush(Qt::NoBrush);
        QPen pen = painter_.pen();
        pen.setWidth(1);
        pen.setStyle(Qt::SolidLine);
        painter_.setPen(pen);
        painter_.drawRect(r.adjusted(0, 0, -1, -1));
        painter_.restore();
    }
}

void QtChartCanvas::Polygon(const std::vector<ChartPoint>& points) { painter_.drawPolygon(ToPolygon(points)); }

void QtChartCanvas::Ellipse(int left, int top, int right, int bottom) {
    const QRect r = Covered(left, top, right, bottom);
    painter_.drawEllipse(r.adjusted(0, 0, -1, -1));
}

void QtChartCanvas::Pie(int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) {
    const QRect r = Covered(left, top, right, bottom).adjusted(0, 0, -1, -1);
    const double cx = (r.left() + r.right() + 1) / 2.0;
    const double cy = (r.top() + r.bottom() + 1) / 2.0;
    const double start = AngleOf(cx, cy, x1, y1);
    // The pie runs counter-clockwise from the first radial to the second: from 90 to 0 degrees the
    // difference -90 becomes 270. Qt wants sixteenths of a degree, here 1440 and 4320.
    double span = AngleOf(cx, cy, x2, y2) - start;
    while (span <= 0)
        span += 360; // same radials: the whole ellipse
    painter_.drawPie(r, static_cast<int>(std::lround(start * 16)), static_cast<int>(std::lround(span * 16)));
}

void QtChartCanvas::Text(int x, int y, std::string_view text) {
    if (text.empty())
        return;
    const QFontMetrics metrics(font_);
    painter_.save();
    painter_.setPen(textColor_);
    // With the origin at the text's top left corner, the rotation turns about that corner and the
    // ascent leads down to the baseline drawText expects. Escapement 900 becomes -90 degrees,
    // which reads upwards.
    painter_.translate(x, y);
    if (escapement_ != 0)
        painter_.rotate(-escapement_ / 10.0);
    painter_.drawText(0, metrics.ascent(), Utf8(text));
    painter_.restore();
}

void QtChartCanvas::ClippedText(int x, int y, int left, int top, int right, int bottom, std::string_view text) {
    if (right <= left || bottom <= top)
        return;
    painter_.save();
    painter_.setClipRect(QRect(left, top, right - left, bottom - top), Qt::IntersectClip);
    Text(x, y, text);
    painter_.restore();
}

ChartSize QtChartCanvas::TextExtent(std::string_view text) {
    const QFontMetrics metrics(font_);
    return {metrics.horizontalAdvance(Utf8(text)), metrics.height()};
}

int QtChartCanvas::CharHeight() { return QFontMetrics(font_).height(); }
int QtChartCanvas::AverageCharWidth() { return QFontMetrics(font_).averageCharWidth(); }
int QtChartCanvas::MaxCharWidth() {
    // The widest character the charts write (digits, letters, signs): the
    // font's own maximum counts glyphs of every script, far wider.
    const QFontMetrics metrics(font_);
    int widest = 0;
    for (char16_t c = 0x20; c < 0x7F; ++c)
        widest = std::max(widest, metrics.horizontalAdvance(QChar(c)));
    return widest;
}

ChartColor QtChartCanvas::ButtonFaceColor() {
    const QColor c = QApplication::palette().color(QPalette::Button);
    return ChartRgb(c.red(), c.green(), c.blue());
}

void PaintChart(CGraph& graph, QImage& image, const QRect& rect) {
    QPainter painter(&image);
    QtChartCanvas canvas(painter);
    // QRect::right() is left + width - 1, while the canvas takes exclusive edges, so the sums are
    // written out.
    graph.DrawGraph(canvas, {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()});
}
