/*
 * Lays out and paints stacked scatter charts that share one time axis, cursor and scroll position,
 * and finds the point under a click. SetRecordSet fixes the start and span in milliseconds, Layout
 * turns window size and scale into chart heights and scroll limits, and zooming, drawing and hit
 * testing work from those numbers. Horizontal positions and the cursor are milliseconds after
 * start_; vertical ones are pixels of the unscrolled content, shifted only when drawn. Layout has
 * to follow a new record set, because hMax_ and hPos_ describe the old one until then.
 */
#include "TxPowerPlot.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <optional>

#include "SimReportRecord.h"

namespace {

// These overloads give the VisibleRange template one way to read the time of the three entry
// types.
int64_t PointTime(const TxPowerEntry& e) { return e.time; }
int64_t PointTime(const AgcEntry& e) { return e.time; }
int64_t PointTime(const TacEntry& e) { return e.time; }

// Draws onto another canvas moved up by the vertical scroll position.
class TxShiftedCanvas : public ChartCanvas {
public:
    TxShiftedCanvas(ChartCanvas& dc, int dy) : dc_(dc), dy_(dy) {}
    void SetPen(ChartPenStyle style, int width, ChartColor color) override { dc_.SetPen(style, width, color); }
    void SetBrush(ChartColor color) override { dc_.SetBrush(color); }
    void SetFont(const ChartFont& font) override { dc_.SetFont(font); }
    void SetTextColor(ChartColor color) override { dc_.SetTextColor(color); }
    void Line(int x1, int y1, int x2, int y2) override { dc_.Line(x1, y1 - dy_, x2, y2 - dy_); }
    void Polyline(const std::vector<ChartPoint>& points) override { dc_.Polyline(Shift(points)); }
    void Rectangle(int l, int t, int r, int b) override { dc_.Rectangle(l, t - dy_, r, b - dy_); }
    void Polygon(const std::vector<ChartPoint>& points) override { dc_.Polygon(Shift(points)); }
    void Ellipse(int l, int t, int r, int b) override { dc_.Ellipse(l, t - dy_, r, b - dy_); }
    void Pie(int l, int t, int r, int b, int x1, int y1, int x2, int y2) override {
        dc_.Pie(l, t - dy_, r, b - dy_, x1, y1 - dy_, x2, y2 - dy_);
    }
    void Text(int x, int y, std::string_view text) override { dc_.Text(x, y - dy_, text); }
    void ClippedText(int x, int y, int left, int top, int right, int bottom, std::string_view text) override {
        dc_.ClippedText(x, y - dy_, left, top - dy_, right, bottom - dy_, text);
    }
    ChartSize TextExtent(std::string_view text) override { return dc_.TextExtent(text); }
    int CharHeight() override { return dc_.CharHeight(); }
    int AverageCharWidth() override { return dc_.AverageCharWidth(); }
    int MaxCharWidth() override { return dc_.MaxCharWidth(); }
    ChartColor ButtonFaceColor() override { return dc_.ButtonFaceColor(); }

private:
    // Takes the points by value, so the caller's list keeps its unscrolled coordinates.
    std::vector<ChartPoint> Shift(std::vector<ChartPoint> points) const {
        for (ChartPoint& p : points)
            p.y -= dy_;
        return points;
    }
    ChartCanvas& dc_;
    int dy_;
};

const char* TxTypeName(int32_t type) {
    return type == 0 ? "NB" : "AB";
}
const char* RxTypeName(int32_t type) {
    switch (type) {
    case 0:
        return "S_AGCNB";
    case 1:
        return "PDTCH_TS0_AGC";
    case 2:
        return "PDTCH_TS123_AGC";
    default:
        return "";
    }
}

std::string TxPointTip(uint32_t frame, int32_t slot, const char* type, int32_t power) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "Frame = %u\r\nSlot = %d\r\nType = %s\r\nPower = %d", frame, slot, type, power);
    return buf;
}

} // namespace

TxPowerPlot::TxPowerPlot() {
    // The legend order is also the index into kColours, and it matches the burst and source values
    // that DrawPoints passes as colour index. The two numbers are the lowest and highest value on
    // the axis.
    charts_.push_back({"Tx Power", 0, 33, {"NB", "AB"}, {}});
    charts_.push_back({"Rx Power", -120, -20, {"S_AGCNB", "PDTCH_TS0_AGC", "PDTCH_TS123_AGC"}, {}});
    charts_.push_back({"TAC", -16, 16, {}, {}});
}

void TxPowerPlot::SetRecordSet(const SimReportRecord* set) {
    // Only the pointer is kept, so the record must outlive its use here or be replaced by another
    // call.
    set_ = set;
    start_ = 0;
    span_ = 0;
    if (!set)
        return;
    bool any = false;
    int64_t first = 0;
    int64_t last = 0;
    // Widens the common range by one series. Taking just the front and back of a series relies on
    // its entries being in ascending time order, as the binary searches in VisibleRange do too.
    auto take = [&](int64_t a, int64_t b) {
        first = any ? std::min(first, a) : a;
        last = any ? std::max(last, b) : b;
        any = true;
    };
    if (!set->txPower.empty())
        take(set->txPower.front().time, set->txPower.back().time);
    if (!set->agc.empty())
        take(set->agc.front().time, set->agc.back().time);
    if (!set->tac.empty())
        take(set->tac.front().time, set->tac.back().time);
    if (any) {
        start_ = first;
        span_ = std::max<int64_t>(last - first, 0);
    }
}

void TxPowerPlot::Layout(int cx, int cy, bool toEnd) {
    clientWidth_ = cx;
    clientHeight_ = cy;
    plotWidth_ = std::max(cx - 150, 0);
    const int perChart = static_cast<int>(std::floor((cy - 50) / static_cast<double>(kChartCount)));
    // At least 150 pixels of plot and 90 of margin go to each chart: a share of 300 stays 300,
    // while a share of 200 becomes 240 and the excess height is reached by vertical scrolling.
    chartHeight_ = std::max(perChart - 90, 150) + 90;
    vMax_ = std::max(chartHeight_ * kChartCount - cy + 50, 0);
    vPos_ = std::clamp(vPos_, 0, vMax_);
    // What does not fit in the window is the scroll range; it is 0 when the whole span is visible.
    hMax_ = std::max<int64_t>(span_ - static_cast<int64_t>(std::floor(VisibleSpan())), 0);
    // A position at or past the new limit is pulled back to it, so a view resting on the end stays
    // there after a resize.
    if (toEnd || hPos_ >= hMax_)
        hPos_ = hMax_;
}

void TxPowerPlot::SetVerticalPos(int pos) {
    vPos_ = std::clamp(pos, 0, vMax_);
}

void TxPowerPlot::SetHorizontalPos(int64_t pos) {
    hPos_ = std::clamp<int64_t>(pos, 0, hMax_);
}

// The scale in pixels per millisecond at which the whole span fills the plot. An empty span takes
// the largest scale and a plot without width the smallest, which avoids dividing by 0.
float TxPowerPlot::FitScale() const {
    // Never 0: the visible span is plot width / scale.
    constexpr float kSmallest = 1.0f / (1 << 30);
    if (span_ <= 0 || plotWidth_ <= 0)
        return plotWidth_ <= 0 ? kSmallest : kMaxScale;
    return std::clamp(static_cast<float>(plotWidth_ / static_cast<double>(span_)), kSmallest, kMaxScale);
}

void TxPowerPlot::ZoomIn() {
    // The visible span and the centre are taken before the scale changes. The zoom holds the
    // cursor in the middle if it is in view, else the middle of the view.
    const double visible = VisibleSpan();
    const double centre =
        cursor_ >= hPos_ && cursor_ <= hPos_ + visible ? cursor_ : hPos_ + visible / 2;
    scale_ = std::min(scale_ * 2, kMaxScale);
    hPos_ = static_cast<int64_t>(std::max(centre - VisibleSpan() / 2, 0.0));
    // The new scale changes the scroll limit, so Layout recomputes it and caps hPos_, which so far
    // is only kept from going below 0.
    Layout(clientWidth_, clientHeight_, false);
}

void TxPowerPlot::ZoomOut() {
    const double visible = VisibleSpan();
    const double centre =
        cursor_ >= hPos_ && cursor_ <= hPos_ + visible ? cursor_ : hPos_ + visible / 2;
    // Halving stops at the scale that fits the span: 0.5 with a fit of 0.4 goes to 0.4. The inner
    // minimum keeps a scale already below the fit, such as 0.3, from jumping up to it.
    scale_ = std::max(scale_ / 2, std::min(scale_, FitScale()));
    hPos_ = static_cast<int64_t>(std::max(centre - VisibleSpan() / 2, 0.0));
    Layout(clientWidth_, clientHeight_, false);
}

// Takes a window y and adds the scroll position. With a chart height of 240 the bands are 60 to
// 210, 301 to 450 and 541 to 690; the titles and time labels between them give -1.
int TxPowerPlot::ChartAt(int y) const {
    const int h = chartHeight_;
    const int yy = y + vPos_;
    if (yy >= 60 && yy <= h - 30)
        return kTx;
    if (yy > h + 60 && yy <= 2 * h - 30)
        return kRx;
    if (yy > 2 * h + 60 && yy <= 3 * h - 30)
        return kTac;
    return -1;
}

// A negative slot shows all slots. The TAC chart has no slot filter, so a call for it changes
// nothing.
void TxPowerPlot::SetSlotFilter(int chart, int slot) {
    if (chart == kTx)
        txSlot_ = slot;
    else if (chart == kRx)
        rxSlot_ = slot;
}

std::string TxPowerPlot::Click(int x, int y) {
    // The cursor moves on every click, even one that finds no point. Left of the axis it goes to
    // the left edge of the view; to the right it is held within the plot width and the span.
    if (x >= kLeft)
        cursor_ = std::min<double>(static_cast<double>(span_), hPos_ + std::min(x - kLeft, plotWidth_) / static_cast<double>(scale_));
    else
        cursor_ = static_cast<double>(hPos_);
    // HitTest reads set_ without a check of its own, so the null test has to stay ahead of it.
    if (x < kLeft || x > plotWidth_ + kLeft || !set_)
        return {};
    const int chart = ChartAt(y);
    return chart < 0 ? std::string() : HitTest(chart, x, y);
}

// Finds how many units apart labels must be so that they do not overlap: 5 pixels per unit and
// text 16 high give 4, as 2 x 5 is too little and 4 x 5 is enough. s must be above 0 or the loop
// would not end.
int TxPowerPlot::ValueLabelStep(int s, int textHeight) {
    if (s >= textHeight)
        return 1;
    int k = 2;
    while (s * k < textHeight)
        k += 2;
    return k;
}

// At 0.5 pixels per millisecond a label 82 wide needs 164 ms, which is rounded up to 165.
int64_t TxPowerPlot::TimeLabelStep(float scale, int textWidth) {
    if (textWidth <= scale)
        return 1;
    // The first multiple of 5 with d x scale at least the width.
    int64_t d = static_cast<int64_t>(std::ceil(textWidth / static_cast<double>(scale) / 5.0)) * 5;
    d = std::max<int64_t>(d, 5);
    // The two loops correct a rounding error of the division in either direction, so the step is
    // the smallest multiple of 5 that is wide enough.
    while (d > 5 && (d - 5) * static_cast<double>(scale) >= textWidth)
        d -= 5;
    while (d * static_cast<double>(scale) < textWidth)
        d += 5;
    return d;
}

// Adds the start to get a time of day and wraps it at midnight. The remainder of a negative number
// is negative in C++, hence the correction. A t of 3723004 prints as 01:02:03:004.
std::string TxPowerPlot::FormatTime(int64_t ms) const {
    int64_t t = (ms + start_) % kMsPerDay;
    if (t < 0)
        t += kMsPerDay;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d:%03d", static_cast<int>(t / 3600000),
                  static_cast<int>(t / 60000 % 60), static_cast<int>(t / 1000 % 60), static_cast<int>(t % 1000));
    return buf;
}

// Whole pixels per unit, rounded down: a chart 240 high leaves 135, so the 33 units of Tx get 4
// pixels each and the 100 of Rx get 1. The floor of 1 keeps values apart in a small chart and lets
// ValueLabelStep finish.
int TxPowerPlot::ValueScale(int chart) const {
    const ChartInfo& c = charts_[static_cast<size_t>(chart)];
    return std::max((chartHeight_ - 105) / (c.yMax - c.yMin), 1);
}

int TxPowerPlot::PointX(int64_t time) const {
    const double x = kLeft + (time - start_ - hPos_) * static_cast<double>(scale_);
    // The limit is applied while x is still a double, because converting a value outside the range
    // of int is undefined. It also leaves room for the few pixels callers add or subtract.
    return static_cast<int>(std::clamp(x, -1e9, 1e9));
}

// The indexes of the points in view as a half-open range, found by binary search, so the points
// must be sorted by time. Points exactly on either edge are included, and starting the second
// search at lo ensures that hi is never below it.
template <class Entry>
std::pair<size_t, size_t> TxPowerPlot::VisibleRange(const std::vector<Entry>& points) const {
    const int64_t from = start_ + hPos_;
    const double to = static_cast<double>(from) + VisibleSpan();
    const auto lo = std::lower_bound(points.begin(), points.end(), from,
                                     [](const Entry& e, int64_t t) { return PointTime(e) < t; });
    const auto hi = std::upper_bound(lo, points.end(), to,
                                     [](double t, const Entry& e) { return t < static_cast<double>(PointTime(e)); });
    return {static_cast<size_t>(lo - points.begin()), static_cast<size_t>(hi - points.begin())};
}

std::string TxPowerPlot::HitTest(int chart, int x, int y) const {
    const int yy = y + vPos_;
    const int base = Baseline(chart);
    const int s = ValueScale(chart);
    const int yMin = charts_[static_cast<size_t>(chart)].yMin;
    // The tolerance of 3 pixels is the half width of the squares DrawPoints paints, so a click on
    // a square finds it. Both heights are unscrolled, which is why yy includes vPos_.
    auto near = [&](int64_t time, double value) {
        const int px = PointX(time);
        const double py = base - s * (value - yMin);
        return std::abs(px - x) <= 3 && std::abs(py - yy) <= 3;
    };
    if (chart == kTx) {
        const auto [lo, hi] = VisibleRange(set_->txPower);
        // Runs backwards because later points are painted over earlier ones; the one on top is
        // reported. The decrement inside the test keeps the unsigned index from wrapping when lo
        // is 0.
        for (size_t i = hi; i-- > lo;) {
            const TxPowerEntry& e = set_->txPower[i];
            // The same filter as in DrawPoints, so a point that is not drawn gives no tip.
            if ((txSlot_ < 0 || static_cast<int>(e.sequence) == txSlot_) && (e.burst == 0 || e.burst == 1) &&
                near(e.time, e.txPower))
                return TxPointTip(e.frameNumber, static_cast<int32_t>(e.sequence), TxTypeName(e.burst), e.txPower);
        }
    } else if (chart == kRx) {
        const auto [lo, hi] = VisibleRange(set_->agc);
        for (size_t i = hi; i-- > lo;) {
            const AgcEntry& e = set_->agc[i];
            if ((rxSlot_ < 0 || static_cast<int>(e.sequence) == rxSlot_) && e.source >= 0 && e.source <= 2 &&
                near(e.time, e.antennaPower))
                return TxPointTip(e.frameNumber, static_cast<int32_t>(e.sequence), RxTypeName(e.source),
                                  e.antennaPower);
        }
    } else {
        const auto [lo, hi] = VisibleRange(set_->tac);
        for (size_t i = hi; i-- > lo;) {
            const TacEntry& e = set_->tac[i];
            if (near(e.time, e.errorRatio)) {
                char buf[96];
                std::snprintf(buf, sizeof buf, "Frame = %u\r\nRatio = %f", e.frameNumber,
                              static_cast<double>(e.errorRatio));
                return buf;
            }
        }
    }
    return {};
}

void TxPowerPlot::DrawPoints(ChartCanvas& dc, int chart) {
    if (!set_)
        return;
    const int base = Baseline(chart);
    const int s = ValueScale(chart);
    const int yMin = charts_[static_cast<size_t>(chart)].yMin;
    // Zoomed out, many points fall on one pixel: a square already drawn at
    // the same place in the same colour (since x last changed) is not drawn
    // again. Places are kept for the chart's band and a margin around it.
    constexpr int kColourCount = static_cast<int>(std::size(kColours));
    const int bandTop = base - chartHeight_;
    const int places = chartHeight_ + 64;
    // Old marks are not cleared: they carry an earlier generation number and so count as empty.
    // This spares wiping the array for each pixel column.
    marks_.resize(static_cast<size_t>(places * kColourCount));
    int markX = INT_MIN;
    ++markGeneration_;
    auto square = [&](int64_t time, double value, int colourIndex) -> std::optional<ChartPoint> {
        const ChartColor colour = kColours[colourIndex];
        const int x = PointX(time);
        const int y = static_cast<int>(std::lround(base - s * (value - yMin)));
        // Points sorted by time bring equal x values one after another, so remembering the current
        // column is enough. A new column makes the marks of the previous one stale.
        if (x != markX) {
            markX = x;
            ++markGeneration_;
        }
        const int place = y - bandTop;
        // A value far outside the axis has no place in the array; its square is drawn each time
        // without the duplicate test.
        if (place >= 0 && place < places) {
            // Each place has one mark per colour, so squares of different types at one spot do not
            // suppress each other.
            uint64_t& mark = marks_[static_cast<size_t>(place * kColourCount + colourIndex)];
            if (mark == markGeneration_)
                return std::nullopt;
            mark = markGeneration_;
        }
        dc.SetPen(ChartPenStyle::Solid, 1, colour);
        dc.SetBrush(colour);
        dc.Rectangle(x - 3, y - 3, x + 3, y + 3);
        return ChartPoint{x, y};
    };
    if (chart == kTx) {
        const auto [lo, hi] = VisibleRange(set_->txPower);
        for (size_t i = lo; i < hi; ++i) {
            const TxPowerEntry& e = set_->txPower[i];
            if ((txSlot_ < 0 || static_cast<int>(e.sequence) == txSlot_) && (e.burst == 0 || e.burst == 1))
                square(e.time, e.txPower, e.burst);
        }
    } else if (chart == kRx) {
        const auto [lo, hi] = VisibleRange(set_->agc);
        for (size_t i = lo; i < hi; ++i) {
            const AgcEntry& e = set_->agc[i];
            if ((rxSlot_ >= 0 && static_cast<int>(e.sequence) != rxSlot_) || e.source < 0 || e.source > 2)
                continue;
            const std::optional<ChartPoint> p = square(e.time, e.antennaPower, e.source);
            // A value at either end of the Rx range gets a red cross over its square. A suppressed
            // duplicate has no point and needs none, since the first square at that spot already
            // received it.
            if (p && (e.antennaPower == -20 || e.antennaPower == -120)) {
                dc.SetPen(ChartPenStyle::Solid, 2, kRed);
                dc.Line(p->x - 4, p->y - 4, p->x + 4, p->y + 4);
                dc.Line(p->x - 4, p->y + 4, p->x + 4, p->y - 4);
            }
        }
    } else {
        // The TAC points have one kind, so they all take the first colour and no filter applies.
        const auto [lo, hi] = VisibleRange(set_->tac);
        for (size_t i = lo; i < hi; ++i)
            square(set_->tac[i].time, set_->tac[i].errorRatio, 0);
    }
}

void TxPowerPlot::DrawValueAxis(ChartCanvas& dc, int chart) {
    ChartInfo& c = charts_[static_cast<size_t>(chart)];
    const int base = Baseline(chart);
    // The axis is 90 pixels shorter than the chart; the rest holds the arrow, title and legend
    // above and the time labels below.
    const int top = base - (chartHeight_ - 90);
    const int s = ValueScale(chart);
    const int textHeight = dc.TextExtent("100").cy;
    const int k = ValueLabelStep(s, textHeight);
    dc.SetPen(ChartPenStyle::Solid, 1, 0);
    for (int v = c.yMin; v <= c.yMax; v += k) {
        const int y = base - s * (v - c.yMin);
        dc.Line(kLeft - 5, y, kLeft, y);
        const std::string label = std::to_string(v);
        const ChartSize size = dc.TextExtent(label);
        dc.Text(kLeft - 7 - size.cx, y - size.cy / 2, label);
        // The axis is drawn in pieces, one upward from each tick. The last piece may reach past
        // the highest value and is cut off at the top.
        dc.Line(kLeft, y, kLeft, std::max(y - s * k, top));
    }
    dc.SetBrush(0);
    dc.Polygon({{kLeft, top - 10}, {kLeft - 5, top}, {kLeft + 5, top}});
    const ChartSize title = dc.TextExtent(c.title);
    const int lineY = top - 10 - title.cy - 4;
    dc.Text(std::max((kLeft - title.cx) / 2, 0), lineY, c.title);
    int x = kLeft + 10;
    for (size_t i = 0; i < c.legend.size(); ++i) {
        dc.SetPen(ChartPenStyle::Solid, 1, kColours[i]);
        dc.SetBrush(kColours[i]);
        dc.Rectangle(x, lineY, x + 15, lineY + 15);
        dc.Text(x + 25, lineY, c.legend[i]);
        // Moves past the text, which starts 25 pixels after the box's left edge, and leaves 35
        // pixels before the next box.
        x += 25 + dc.TextExtent(c.legend[i]).cx + 35;
    }
}

void TxPowerPlot::DrawTimeAxis(ChartCanvas& dc, int chart) {
    const int y = Baseline(chart);
    const int end = kLeft + plotWidth_;
    // The widest label, with a blank on each side and 2 pixels more, sets the distance, so
    // neighbouring times stay apart.
    const int64_t d = TimeLabelStep(scale_, dc.TextExtent(" 23:59:59:999 ").cx + 2);
    const double step = d * static_cast<double>(scale_);
    dc.SetPen(ChartPenStyle::Solid, 1, 0);
    double x = kLeft;
    // Ticks start at the scroll position, not at a round time, so their labels change while
    // scrolling. x is summed as a double because step is seldom whole, and truncating it each time
    // would let ticks drift away from the points.
    for (int64_t pos = hPos_; pos < span_ && x <= end; pos += d, x += step) {
        const int ix = static_cast<int>(x);
        dc.Line(ix, y - 3, ix, y + 10);
        const std::string label = FormatTime(pos);
        const ChartSize size = dc.TextExtent(label);
        dc.Text(ix - size.cx / 2, y + 10, label);
        dc.Line(ix, y, static_cast<int>(std::min<double>(x + step, end)), y);
    }
    // With no time left to label, the loop above draws nothing, so the bare axis is drawn here.
    if (span_ <= hPos_)
        dc.Line(kLeft, y, end, y);
    dc.SetBrush(0);
    dc.Polygon({{end + 10, y}, {end, y - 5}, {end, y + 5}});
    dc.Text(end + 10, y, "Time");
}

void TxPowerPlot::Draw(ChartCanvas& target) {
    target.SetPen(ChartPenStyle::Null, 0, 0xFFFFFF);
    target.SetBrush(0xFFFFFF);
    // The background goes straight to the target in window coordinates; through the shifted canvas
    // it would scroll away and leave part of the window unpainted.
    target.Rectangle(0, 0, std::max(clientWidth_, 1), std::max(clientHeight_, 1));
    TxShiftedCanvas dc(target, vPos_);
    dc.SetFont(ChartFont{"Arial", 12, false, 0});
    dc.SetTextColor(0);
    dc.Text(30, 10, kNote);
    if (!set_)
        return;
    const int h = chartHeight_;
    for (int j = 0; j < kChartCount; ++j) {
        const int b = kTop + j * h;
        // The rectangle is kept in unscrolled content coordinates, like the shapes handed to the
        // shifted canvas.
        charts_[static_cast<size_t>(j)].rect = {kLeft, b + 10, plotWidth_ + kLeft, b + h - 80};
        // Points come first, then the cursor line, then the axes, so the axes and their labels
        // stay readable where squares overlap them.
        DrawPoints(dc, j);
        const double visible = VisibleSpan();
        // The cursor may be scrolled out of view; the test keeps its line from being drawn over
        // the margins.
        if (cursor_ >= hPos_ && cursor_ <= hPos_ + visible) {
            const int x = static_cast<int>(kLeft + (cursor_ - hPos_) * scale_);
            dc.SetPen(ChartPenStyle::Solid, 1, kRed);
            dc.Line(x, b, x, b + h);
        }
        DrawValueAxis(dc, j);
        DrawTimeAxis(dc, j);
    }
}
