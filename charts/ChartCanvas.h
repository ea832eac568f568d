#pragma once
// The drawing surface of the chart component: a small device context with
// the few operations the charts use. The Qt side implements it over a
// QPainter (charts/ui/QtChartCanvas); the tests record every call.
//
// Conventions (those of a Windows device context, which the chart layout
// rules are written for): coordinates are device pixels, y grows downwards;
// Rectangle, Ellipse and Pie cover left .. right - 1 and top .. bottom - 1,
// filled with the brush and outlined with the pen; Text is placed by its
// top-left corner on a transparent background; a font's escapement is in
// tenths of a degree, counter-clockwise.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// 0x00BBGGRR.
using ChartColor = uint32_t;

constexpr ChartColor ChartRgb(int r, int g, int b) {
    return static_cast<ChartColor>(r & 0xFF) | (static_cast<ChartColor>(g & 0xFF) << 8) |
           (static_cast<ChartColor>(b & 0xFF) << 16);
}
constexpr int ChartRed(ChartColor c) { return static_cast<int>(c & 0xFF); }
constexpr int ChartGreen(ChartColor c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int ChartBlue(ChartColor c) { return static_cast<int>((c >> 16) & 0xFF); }

struct ChartPoint {
    int x = 0;
    int y = 0;
    bool operator==(const ChartPoint&) const = default;
};

struct ChartSize {
    int cx = 0;
    int cy = 0;
};

struct ChartRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

enum class ChartPenStyle { Solid, Dot, Null };

struct ChartFont {
    std::string face = "Arial";
    int height = 12;      // character cell height in pixels
    bool bold = true;
    int escapement = 0;   // tenths of a degree, counter-clockwise
    bool operator==(const ChartFont&) const = default;
};

class ChartCanvas {
public:
    virtual ~ChartCanvas() = default;

    virtual void SetPen(ChartPenStyle style, int width, ChartColor color) = 0;
    virtual void SetBrush(ChartColor color) = 0;
    virtual void SetFont(const ChartFont& font) = 0;
    virtual void SetTextColor(ChartColor color) = 0;

    virtual void Line(int x1, int y1, int x2, int y2) = 0;
    virtual void Polyline(const std::vector<ChartPoint>& points) = 0;
    virtual void Rectangle(int left, int top, int right, int bottom) = 0;
    virtual void Polygon(const std::vector<ChartPoint>& points) = 0;
    virtual void Ellipse(int left, int top, int right, int bottom) = 0;
    // A pie segment of the ellipse in the rectangle, counter-clockwise from
    // the radial through (x1, y1) to the radial through (x2, y2).
    virtual void Pie(int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) = 0;
    virtual void Text(int x, int y, std::string_view text) = 0;
    // Text drawn as Text does, only what falls inside the rectangle (right
    // and bottom excluded).
    virtual void ClippedText(int x, int y, int left, int top, int right, int bottom, std::string_view text) = 0;

    // Metrics of the selected font.
    virtual ChartSize TextExtent(std::string_view text) = 0;
    virtual int CharHeight() = 0;
    virtual int AverageCharWidth() = 0;
    virtual int MaxCharWidth() = 0;

    // The platform's button-face colour (background of every chart).
    virtual ChartColor ButtonFaceColor() = 0;
};
