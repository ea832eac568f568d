/*
 * Turns drawing into data that a test can search. The setters only change the current state; each
 * drawing call goes through Add, which copies that state into a new CanvasCall, so a later pen or
 * font change leaves earlier entries as they were. The query methods scan the calls in drawing
 * order, and nothing here empties the list, so a second drawing on the same canvas adds to the
 * first.
 */
#pragma once
// A canvas that lists every drawing call with its coordinates and the pen,
// brush, font and text colour in effect. Text metrics are fixed: every
// character is `charWidth` pixels wide and as high as the font.
#include <string>
#include <vector>

#include "ChartCanvas.h"

struct CanvasCall {
    std::string op; // "line", "polyline", "rect", "polygon", "ellipse", "pie", "text", "clippedtext"
    // Integer arguments in the order of the drawing call: left, top, right, bottom for a rect, and
    // x, y followed by the clip rectangle for a clipped text. Empty for polyline and polygon,
    // which fill points instead.
    std::vector<int> v;
    std::vector<ChartPoint> points;
    std::string text;
    ChartPenStyle penStyle = ChartPenStyle::Solid;
    int penWidth = 1;
    ChartColor pen = 0;
    ChartColor brush = 0;
    ChartColor textColor = 0;
    ChartFont font;
};

class RecordingCanvas : public ChartCanvas {
public:
    int charWidth = 6;
    ChartColor face = ChartRgb(240, 240, 240);
    std::vector<CanvasCall> calls;

    void SetPen(ChartPenStyle style, int width, ChartColor color) override {
        style_ = style;
        width_ = width;
        pen_ = color;
    }
    void SetBrush(ChartColor color) override { brush_ = color; }
    void SetFont(const ChartFont& font) override { font_ = font; }
    void SetTextColor(ChartColor color) override { text_ = color; }
    void Line(int x1, int y1, int x2, int y2) override { Add("line", {x1, y1, x2, y2}); }
    void Polyline(const std::vector<ChartPoint>& points) override { Add("polyline", {}, points); }
    void Rectangle(int l, int t, int r, int b) override { Add("rect", {l, t, r, b}); }
    void Polygon(const std::vector<ChartPoint>& points) override { Add("polygon", {}, points); }
    void Ellipse(int l, int t, int r, int b) override { Add("ellipse", {l, t, r, b}); }
    void Pie(int l, int t, int r, int b, int x1, int y1, int x2, int y2) override {
        Add("pie", {l, t, r, b, x1, y1, x2, y2});
    }
    // The view is copied into a string, so the entry outlives the caller's buffer.
    void Text(int x, int y, std::string_view text) override { Add("text", {x, y}, {}, std::string(text)); }
    void ClippedText(int x, int y, int l, int t, int r, int b, std::string_view text) override {
        Add("clippedtext", {x, y, l, t, r, b}, {}, std::string(text));
    }
    ChartSize TextExtent(std::string_view text) override {
        // With charWidth 6 and the starting font, "abcd" measures 24 by 12. Bytes are counted, so
        // a multi-byte character is wider than one cell.
        return {static_cast<int>(text.size()) * charWidth, font_.height};
    }
    int CharHeight() override { return font_.height; }
    int AverageCharWidth() override { return charWidth; }
    int MaxCharWidth() override { return charWidth + 4; }
    ChartColor ButtonFaceColor() override { return face; }

    std::vector<CanvasCall> Of(const std::string& op) const {
        std::vector<CanvasCall> out;
        for (const auto& c : calls)
            if (c.op == op)
                out.push_back(c);
        return out;
    }
    // Returns the first match as a pointer into calls; the next drawing call may reallocate the
    // vector and leave it dangling.
    const CanvasCall* FindText(const std::string& text) const {
        for (const auto& c : calls)
            if ((c.op == "text" || c.op == "clippedtext") && c.text == text)
                return &c;
        return nullptr;
    }
    // Counts plain text only, whereas FindText also accepts clipped text.
    int CountText(const std::string& text) const {
        int n = 0;
        for (const auto& c : calls)
            n += c.op == "text" && c.text == text;
        return n;
    }
    // The direction counts: a line drawn from (0, 0) to (5, 0) is not found as (5, 0) to (0, 0).
    bool HasLine(int x1, int y1, int x2, int y2) const {
        for (const auto& c : calls)
            if (c.op == "line" && c.v == std::vector<int>{x1, y1, x2, y2})
                return true;
        return false;
    }

private:
    void Add(const char* op, std::vector<int> v, std::vector<ChartPoint> points = {}, std::string text = {}) {
        CanvasCall c;
        c.op = op;
        c.v = std::move(v);
        c.points = std::move(points);
        c.text = std::move(text);
        c.penStyle = style_;
        c.penWidth = width_;
        c.pen = pen_;
        c.brush = brush_;
        c.textColor = text_;
        c.font = font_;
        calls.push_back(std::move(c));
    }
    // The state in effect before the first setter call. Add overwrites the matching defaults in
    // CanvasCall, so an entry made before SetBrush has the white brush from here and not 0.
    ChartPenStyle style_ = ChartPenStyle::Solid;
    int width_ = 1;
    ChartColor pen_ = 0;
    ChartColor brush_ = ChartRgb(255, 255, 255);
    ChartColor text_ = 0;
    ChartFont font_{"System", 12, false, 0};
};
