/*
 * Paints the data of a chart, one group of methods per graph type, from the origin, plot size,
 * limits and tick counts already stored in the CGraph behind g_, so the layout has to be done
 * before. Heights are subtracted from originY_ because y grows downwards. In the bar, line and
 * ribbon charts a series is a category and the group number picks the colour; in the time charts a
 * series is one line with its own colour. Points are looked up by group, and a missing group reads
 * as 0, which the loops up to largestPointCount_ rely on. TimeOffset, CellHeight and ScaledHeight
 * turn values into heights, each by its own scale.
 */
#include "ChartKinds.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string Number(int value) { return std::to_string(value); }

std::string Channel(int rangeValue, int rangeFlag) {
    return rangeFlag ? "PCS" + Number(rangeValue) : Number(rangeValue);
}

// Pi to five decimals is enough here: the sine of 180 degrees comes out near 0.000003, far less
// than a pixel at the radius of a pie.
constexpr double kDegree = 3.14159 / 180;

} // namespace

void ChartKinds::DefaultPenAndBrush() {
    dc_.SetPen(ChartPenStyle::Solid, 1, CGraph::kBlack);
    dc_.SetBrush(CGraph::kWhite);
}

// ------------------------------------------------------------- time charts

std::optional<double> ChartKinds::TimeOffset(int v, bool lifted) const {
    // Height of v above the x axis in pixels, by two scales. A value on a tick uses the tick
    // spacing in whole pixels, other values the unrounded linear scale. With a plot height of 215,
    // ten ticks and limits 0 to 100 in steps of 10, sy is 20: 50 gives 100, where the linear scale
    // would give 102.5, and 55 gives 112.75.
    const int sy = g_.yTickCount_ > 0 ? (g_.plotHeight_ - 10) / g_.yTickCount_ : 1;
    // Widened before subtracting, because the difference of two int limits far apart does not fit
    // an int.
    const long long d = static_cast<long long>(v) - g_.yMin_;
    double f;
    if (g_.yInterval_ > 0 && d % g_.yInterval_ == 0) {
        // On a tick line: exactly on the tick mark.
        f = static_cast<double>(d / g_.yInterval_) * sy;
    } else {
        // Equal limits leave no linear scale and would divide by zero. The value at the minimum
        // has already been answered by the tick branch when the interval is positive.
        if (g_.yMax_ == g_.yMin_)
            return std::nullopt;
        f = static_cast<double>(d) / (static_cast<double>(g_.yMax_) - g_.yMin_) * (g_.plotHeight_ - 10);
    }
    // Raises a value that sits exactly at the minimum by two pixels, so that its line does not
    // coincide with the x axis.
    if (lifted && f == 0)
        f = 2;
    return f;
}

void ChartKinds::TimeChart() {
    switch (g_.subtype_) {
    case 1: TimeClipped(); break;
    case 2: TimeSampleLines(false); break;
    case 3: TimeState(false); break;
    case 4: TimeState(true); break;
    case 7: TimeSampleLines(true); break;
    default: TimeLevelHistory(); break;
    }
    // The subtypes leave the pen and text colour of their last series selected; this puts both
    // back to black for whatever is painted next. Font and brush are not reset here.
    dc_.SetPen(ChartPenStyle::Solid, 1, CGraph::kBlack);
    dc_.SetTextColor(CGraph::kBlack);
}

void ChartKinds::TimeLevelHistory() {
    const double span = static_cast<double>(g_.xMax_) - g_.xMin_;
    if (span == 0)
        return; // no x scale: no sample has a place
    dc_.SetFont({"Arial", g_.titleSize_, true, 0});
    // Distance from a point up to the top of its text, so that the channel stands just above the
    // curve.
    const int raise = dc_.TextExtent("A").cy - 1;
    for (int n = 0; n < g_.SeriesCount(); ++n) {
        const CGraphSeries& s = *g_.series_[static_cast<size_t>(n)];
        if (!s.IsVisible())
            continue;
        const ChartColor color = g_.GetDataColor(n);
        dc_.SetPen(ChartPenStyle::Solid, 1, color);
        dc_.SetTextColor(color);
        int lastChannel = -1;
        ChartPoint prev;
        for (int j = 0; j < g_.largestPointCount_; ++j) {
            const int v = s.GetData(j);
            // The levels drawn here are negative. GetData answers 0 for a group the series lacks,
            // so this one test also ends the line after the last sample.
            if (v >= 0)
                break;
            const auto f = TimeOffset(v, false);
            if (!f)
                break;
            // A sample takes five units of the x axis: with a span of 100 and a plot width of 510,
            // sample 4 lies at 4 * 5 / 100 * 500 = 100 pixels from the origin.
            const ChartPoint p{ChartCoord(g_.originX_ + std::trunc(j * 5.0 / span * (g_.plotWidth_ - 10))),
                               ChartCoord(g_.originY_ - *f)};
            if (j > 0)
                dc_.Line(prev.x, prev.y, p.x, p.y);
            int range = 0, flag = 0;
            s.GetDataRange(j, range, flag);
            // Marks the first point and each later change of channel. lastChannel starts at -1, so
            // a first point with channel 0 is marked too.
            if (range != lastChannel) {
                dc_.Text(p.x, p.y - raise, Channel(range, flag));
                dc_.Ellipse(p.x - 3, p.y - 3, p.x + 3, p.y + 3);
                lastChannel = range;
            }
            prev = p;
        }
    }
}

// Draws each visible series sample by sample, cutting its line at the top of the plot, then adds
// the value under the cursor and the cursor line. Both belong to the series loop, so a chart
// without a visible series shows no cursor.
void ChartKinds::TimeClipped() {
    const double span = static_cast<double>(g_.xMax_) - g_.xMin_;
    const int ty = g_.originY_ - g_.plotHeight_;
    for (int n = 0; n < g_.SeriesCount(); ++n) {
        const CGraphSeries& s = *g_.series_[static_cast<size_t>(n)];
        if (!s.IsVisible())
            continue;
        dc_.SetPen(ChartPenStyle::Solid, 1, g_.GetDataColor(n));
        ChartPoint prev;
        for (int j = 0; j < g_.largestPointCount_ && span != 0; ++j) {
            const int v = s.GetData(j);
            // A negative value is the end mark of a series. A group that is simply absent reads as
            // 0 and is drawn at that height.
            if (v < 0)
                break;
            const auto f = TimeOffset(v, true);
            if (!f)
                break;
            const ChartPoint p{ChartCoord(g_.originX_ + std::trunc(j / span * (g_.plotWidth_ - 15))),
                               ChartCoord(g_.originY_ - *f)};
            if (j > 0) {
                const int px = prev.x, py = prev.y, x = p.x, y = p.y;
                // Horizontal segments are handled apart because the crossing point below divides
                // by y - py. Such a segment is either wholly drawn or wholly left out.
                if (py == y) {
                    if (y >= ty)
                        dc_.Line(px, py, x, y);
                } else {
                    // Where the segment meets the top line, by linear interpolation. From (100,
                    // 80) to (120, 30) with ty at 50 the share is -30 / -50 = 0.6, so xc is 112
                    // and the part from (100, 80) to (112, 50) is drawn. For a segment that does
                    // not cross, xc is not used.
                    const int xc = ChartCoord(static_cast<double>(ty - py) / (y - py) * (x - px) + px);
                    if (py < ty && ty < y)
                        dc_.Line(xc, ty, x, y); // coming down through the top line
                    else if (y < ty && ty < py)
                        dc_.Line(px, py, xc, ty); // leaving through the top line
                    else if (py >= ty || y >= ty)
                        dc_.Line(px, py, x, y);
                }
            }
            prev = p;
        }
        // Cursor read-out and line.
        int a = g_.cursor_ - g_.originX_;
        if (a < 1)
            a = 0;
        const int widthForSamples = g_.plotWidth_ - 20;
        // Turns the cursor's distance from the origin into a sample number: with a plot width of
        // 520 and a span of 100, 250 pixels give sample 50. A cursor left of the origin counts as
        // sample 0.
        const int k = widthForSamples != 0 ? ChartCoord(a / static_cast<double>(widthForSamples) * span) : 0;
        // GetDataRange leaves its outputs alone when the group has no point, so starting at -1
        // suppresses the yellow box where there is no sample under the cursor.
        int range = -1, flag = 0;
        s.GetDataRange(k, range, flag);
        if (range >= 0) {
            dc_.SetPen(ChartPenStyle::Solid, 1, CGraph::kYellow);
            dc_.SetBrush(CGraph::kYellow);
            dc_.SetFont(CGraph::CursorFont());
            dc_.SetTextColor(CGraph::kBlack);
            const std::string text = Number(range);
            const ChartSize size = dc_.TextExtent(text);
            const int left = g_.cursor_ + 1;
            const int top = g_.originY_ - g_.plotHeight_ * 5 / 6;
            dc_.Rectangle(left, top, left + size.cx, top + size.cy);
            dc_.Text(left, top, text);
            dc_.SetBrush(CGraph::kWhite);
        }
        dc_.SetPen(ChartPenStyle::Solid, 1, CGraph::kCursorColor);
        dc_.Line(g_.cursor_, g_.originY_, g_.cursor_, g_.originY_ - g_.plotHeight_);
    }
}

// Subtype 2 (stopAtNegative false): negative samples are skipped and the
// next line bridges them, the minimum lifted. Subtype 7 (true): the first
// negative sample ends the series, no lift.
void ChartKinds::TimeSampleLines(bool stopAtNegative) {
    const double span = static_cast<double>(g_.xMax_) - g_.xMin_;
    if (span == 0)
        return;
    for (int n = 0; n < g_.SeriesCount(); ++n) {
        const CGraphSeries& s = *g_.series_[static_cast<size_t>(n)];
        if (!s.IsVisible())
            continue;
        dc_.SetPen(ChartPenStyle::Solid, 1, g_.GetDataColor(n));
        // Starting at the origin matters when negative samples are skipped: if sample 0 is
        // negative, the first line comes from the origin. When they end the series instead, a
        // sample after the first always finds its predecessor here.
        ChartPoint prev{g_.originX_, g_.originY_};
        for (int j = 0; j < g_.largestPointCount_; ++j) {
            const int v = s.GetData(j);
            // An empty result stands for a negative sample as well as for a value without a scale,
            // and the loop treats both alike.
            const auto f = v < 0 ? std::nullopt : TimeOffset(v, !stopAtNegative);
            if (!f) {
                if (stopAtNegative)
                    break;
                continue;
            }
            const ChartPoint p{ChartCoord(g_.originX_ + std::trunc(j / span * (g_.plotWidth_ - 10))),
                               ChartCoord(g_.originY_ - *f)};
            if (j > 0 && (stopAtNegative || prev.x > 0))
                dc_.Line(prev.x, prev.y, p.x, p.y);
            prev = p;
        }
    }
}

// Draws each visible series as one polyline from the origin. xInterval_ samples take one tick
// spacing, rounded down to whole pixels: with a plot width of 510, ten ticks and an interval of
// 20, sx is 50 and sample 30 lies at 75. Negative values are not skipped, and the groups have to
// run from 0 without gaps for every point to be found.
void ChartKinds::TimeState(bool cursorLine) {
    const double sx = g_.xTickCount_ > 0 ? static_cast<double>((g_.plotWidth_ - 10) / g_.xTickCount_) : 1.0;
    const int interval = g_.xInterval_;
    for (int n = 0; n < g_.SeriesCount() && interval != 0; ++n) {
        const CGraphSeries& s = *g_.series_[static_cast<size_t>(n)];
        if (!s.IsVisible())
            continue;
        dc_.SetPen(ChartPenStyle::Solid, 1, g_.GetDataColor(n));
        std::vector<ChartPoint> line{{g_.originX_, g_.originY_}};
        for (int j = 0; j < s.GetDataCount(); ++j) {
            const auto f = TimeOffset(s.GetData(j), true);
            if (!f)
                continue;
            line.push_back({ChartCoord(g_.originX_ + std::trunc(j / static_cast<double>(interval) * sx)),
                            ChartCoord(g_.originY_ - *f)});
        }
        // The origin alone is no line; it takes at least one sample with a scale.
        if (line.size() > 1)
            dc_.Polyline(line);
    }
    if (cursorLine && interval != 0) {
        dc_.SetPen(ChartPenStyle::Solid, 1, CGraph::kBlack);
        // The cursor is scaled like a sample number here, so cursor 30 stands where sample 30
        // does. TimeClipped takes the same field as a pixel position.
        const int x = ChartCoord(g_.originX_ + std::trunc(g_.cursor_ / static_cast<double>(interval) * sx));
        dc_.Line(x, g_.originY_, x, g_.originY_ - g_.plotHeight_);
    }
}

// ------------------------------------------------------------ grouped bars

void ChartKinds::GroupedBars() {
    // Both counts are divisors further down, here and in QuadrantBars, so an empty chart has to
    // leave before them.
    if (g_.series_.empty() || g_.largestPointCount_ <= 0)
        return;
    if (g_.quadrant_ != 1) {
        QuadrantBars();
        return;
    }
    const int count = g_.largestPointCount_;
    const int c = g_.plotWidth_ / g_.SeriesCount();
    // The bars of a category share 60 percent of its width. With a plot width of 600, four series
    // and three groups, c is 150 and a bar 30 wide; the first category has its centre at 75 and
    // its bars from 30 to 120. Under subtype 6 a bar is min(30, 25) = 25 wide and they run from 75
    // to 150.
    const int shared = static_cast<int>(c * 0.6 / count);
    // Subtype 6 runs its bars right from the category's centre: they are
    // narrowed to the category's right half, so the last category's bars end
    // inside the plot.
    const int b = g_.subtype_ == 6 ? std::min(shared, c / 2 / count) : shared;
    const int groupWidth = count * b;
    const double s = g_.yTickCount_ > 0 ? static_cast<double>((g_.plotHeight_ - 10) / g_.yTickCount_) : 1.0;
    dc_.SetPen(ChartPenStyle::Solid, 1, CGraph::kBlack);
    for (int k = 1; k <= g_.SeriesCount(); ++k) {
        const CGraphSeries& series = *g_.series_[static_cast<size_t>(k - 1)];
        const int xc = g_.originX_ + k * c - c / 2;
        for (int i = 0; i < count; ++i) {
            const int v = series.GetData(i);
            if (v < 0)
                continue; // the slot stays empty
            const int left = g_.subtype_ == 6 ? xc + i * b : xc + i * b - groupWidth / 2;
            const long long d = static_cast<long long>(v) - g_.yMin_;
            // Whole intervals and the rest are scaled separately by the same tick spacing, so bars
            // agree with the tick marks between ticks too: with 20 pixels per interval of 10 and a
            // minimum of 0, a value of 55 gives 100 + 10 = 110 pixels.
            const double h = s * static_cast<double>(d / g_.yInterval_) +
                             s * static_cast<double>(d % g_.yInterval_) / g_.yInterval_;
            dc_.SetBrush(g_.GetDataColor(i));
            dc_.Rectangle(left, ChartCoord(g_.originY_ - h), left + b, g_.originY_);
        }
    }
    dc_.SetBrush(CGraph::kWhite);
}

// Bars of the quadrants 2 to 4 (the data's first points have a negative
// group or value). The axes of these quadrants put "0" at the moved origin
// and one y interval per tick spacing, so a bar stands on the x axis and
// reaches v * spacing / interval pixels above it (below it for a negative
// v): each value ends at the height of its label. Heights are limited to
// half the plot height where the y axis is centred (quadrants 3 and 4),
// else to the plot height. Categories: quadrant 3 spreads them from the y
// axis to the right as quadrant 1 does; quadrants 2 and 4 spread them over
// the whole centred x axis, the k-th at the same x as its tick mark.
void ChartKinds::QuadrantBars() {
    const int count = g_.largestPointCount_;
    const int categories = g_.SeriesCount();
    const int c = g_.plotWidth_ / categories;
    const int b = static_cast<int>(c * 0.6 / count);
    const int groupWidth = count * b;
    const int sy = g_.yTickCount_ > 0 ? (g_.plotHeight_ - 10) / g_.yTickCount_ : 1;
    const bool centredY = g_.quadrant_ == 3 || g_.quadrant_ == 4;
    // Half the plot height is taken in whole pixels, matching the integer arithmetic of the
    // centred start position below.
    const double limit = centredY ? g_.plotHeight_ / 2 : g_.plotHeight_;
    const int start = g_.quadrant_ == 3 ? g_.originX_ : g_.originX_ - g_.plotWidth_ / 2;
    dc_.SetPen(ChartPenStyle::Solid, 1, CGraph::kBlack);
    for (int k = 1; k <= categories; ++k) {
        const CGraphSeries& series = *g_.series_[static_cast<size_t>(k - 1)];
        const int xc = start + k * c - c / 2;
        for (int i = 0; i < count; ++i) {
            const int v = series.GetData(i);
            if (v < 0 && !centredY)
                continue; // no room below the axis
            const int left = g_.subtype_ == 6 ? xc + i * b : xc + i * b - groupWidth / 2;
            // The product is formed in floating point, so large values cannot overflow before they
            // are limited. With 20 pixels per interval of 10, a value of -30 gives h = -60 and the
            // bar spans the 60 pixels below the axis.
            const double h = std::clamp(static_cast<double>(v) * sy / g_.yInterval_, -limit, limit);
            dc_.SetBrush(g_.GetDataColor(i));
            dc_.Rectangle(left, ChartCoord(g_.originY_ - h), left + b, g_.originY_);
        }
    }
    dc_.SetBrush(CGraph::kWhite);
}

// -------------------------------------------------------------- cell chart

int ChartKinds::CellHeight(int v, bool compact) const {
    // Scales over the full plot height, without the 10 pixels the other helpers leave free: height
    // 200 and limits 0 to 100 give 2 pixels per unit, so 30 becomes 60. Equal limits give a scale
    // of 0 and a flat bar.
    const double range = static_cast<double>(g_.yMax_) - g_.yMin_;
    const double scale = range != 0 ? g_.plotHeight_ / range : 0.0;
    int h = v > g_.yMin_ ? ChartCoord((static_cast<double>(v) - g_.yMin_) * scale) : 0;
    // The two cell charts differ below the minimum: the compact one raises such a value to one
    // unit's height, the main one leaves it at 0.
    const bool raised = compact ? v != g_.yMin_ : v > g_.yMin_;
    if (h < 1 && raised)
        h = static_cast<int>(scale);
    return std::min(h, g_.plotHeight_);
}

void ChartKinds::CellChart() {
    if (g_.largestPointCount_ <= 0)
        return;
    for (const auto& series : g_.series_) {
        if (g_.subtype_ == 1)
            CellCompact(*series);
        else
            CellMain(*series);
    }
    dc_.SetTextColor(CGraph::kBlack);
    DefaultPenAndBrush();
}

namespace {
// Paints a box as front, right side and top, the last two shifted right and up by depth. The pen
// takes the colour of the face it outlines, so the edges show through the shades alone. The front
// keeps its full width, and depth is added outside it.
void DrawFaces(ChartCanvas& dc, int x0, int top, int b, int bottom, int depth, ChartColor color) {
    const ChartColor side = CGraph::Darker(color, 35);
    const ChartColor lit = CGraph::Lighter(color, 35);
    dc.SetPen(ChartPenStyle::Solid, 1, color);
    dc.SetBrush(color);
    dc.Rectangle(x0, top, x0 + b, bottom);
    dc.SetPen(ChartPenStyle::Solid, 1, side);
    dc.SetBrush(side);
    dc.Polygon({{x0 + b, top}, {x0 + b, bottom}, {x0 + b + depth, bottom - depth}, {x0 + b + depth, top - depth}});
    dc.SetPen(ChartPenStyle::Solid, 1, lit);
    dc.SetBrush(lit);
    dc.Polygon({{x0, top}, {x0 + b, top}, {x0 + b + depth, top - depth}, {x0 + depth, top - depth}});
}

void CentredText(ChartCanvas& dc, int xc, int y, const std::string& text, int shift = 0) {
    dc.Text(xc - dc.TextExtent(text).cx / 2 - shift, y, text);
}
} // namespace

// Paints one cell after the other: grid line, bar, value box, channel, table rows. The rows are
// collected before the box is placed, because it has to avoid them, and written after it, so their
// text lies on top. The row labels at the left edge follow once the cells are done.
void ChartKinds::CellMain(const CGraphSeries& series) {
    dc_.SetFont(CGraph::TableFont());
    const int depth = 8;
    const int count = g_.largestPointCount_;
    const int c = g_.plotWidth_ / std::max(1, g_.SeriesCount());
    const int b = static_cast<int>(c * 0.7 / count);
    const int slot = c / count;
    const int hw = static_cast<int>(b * 0.45);
    const int lift = dc_.TextExtent("A").cx == 7 ? -2 : 0;
    const int oy = g_.originY_;
    int channelRight = INT_MIN / 2; // the right edge of the channel before
    bool channelLowered = false;
    for (int j = 0; j < count; ++j) {
        const int v = series.GetData(j);
        // Bars end at the right edge of their slot. With a plot width of 500, one series and five
        // cells, a slot is 100 and a bar 70 wide, so the first bar runs from 30 to 100.
        const int x0 = g_.originX_ + (j + 1) * slot - b;
        const int top = oy - CellHeight(v, false) + lift;
        const int xc = x0 + b / 2 + 3;
        const int q = top - depth / 2;
        dc_.SetPen(ChartPenStyle::Dot, 1, CGraph::kGrey);
        dc_.Line(xc + depth, oy, xc + depth, oy - depth - g_.plotHeight_);
        DrawFaces(dc_, x0, top, b, oy, depth, g_.GetDataColor(j));
        // The table rows of this cell, lowest first (an empty text shows
        // nothing).
        GraphDetails d;
        series.GetDataDetail(j, d.details, d.flags);
        const bool seriesFlag = series.GetSeriesFlag() != 0;
        struct Row {
            int y;
            std::string text;
            ChartFont font;
        };
        std::vector<Row> rows;
        std::string gprs;
        if (d.flags[2])
            gprs = d.details[5] > 0 ? "Yes" : "No";
        rows.push_back({oy - 25, gprs, CGraph::TableFont()});
        rows.push_back({oy - 50, d.flags[0] ? Number(d.details[4]) : "", CGraph::OffsetFont()});
        rows.push_back({oy - 75, d.flags[0] ? Number(d.details[3]) : "", CGraph::OffsetFont()});
        // details[1] has two possible places: the C32 row when the series flag is set, the C2 row
        // when it is not. The C31 row is filled only together with the C32 row.
        if (d.flags[1] && seriesFlag) {
            rows.push_back({oy - 100, Number(d.details[1]), CGraph::TableFont()});
            rows.push_back({oy - 125, Number(d.details[2]), CGraph::TableFont()});
        }
        rows.push_back({oy - 150, d.flags[1] && !seriesFlag ? Number(d.details[1]) : "", CGraph::TableFont()});
        rows.push_back({oy - 175, d.flags[1] ? Number(d.details[0]) : "", CGraph::TableFont()});
        // Value box on its stem. A box that would cover a row's text of its
        // cell rises above that row, its stem with it.
        dc_.SetFont(CGraph::TableFont());
        const int th = dc_.CharHeight();
        int boxBottom = q - 15;
        // Repeats until no row with text touches the box, since rising above one row may bring it
        // into the next. With a text height of 15, a box bottom at 210 and a row at 200, the box
        // spans 194 to 210 and moves to 199. Each move goes strictly upwards past a row, so the
        // loop ends.
        for (bool covered = true; covered;) {
            covered = false;
            for (const Row& r : rows) {
                if (!r.text.empty() && r.y < boxBottom && boxBottom - 16 < r.y + th) {
                    boxBottom = r.y - 1;
                    covered = true;
                }
            }
        }
        dc_.SetPen(ChartPenStyle::Solid, 1, CGraph::kWhite);
        dc_.Line(xc, q, xc, boxBottom);
        dc_.SetPen(ChartPenStyle::Solid, 1, CGraph::kBlack);
        dc_.SetBrush(CGraph::kWallColor);
        // The box is at least as wide as its value.
        const std::string value = Number(v);
        const int half = std::max(hw, dc_.TextExtent(value).cx / 2 + 2);
        dc_.Rectangle(xc - half, boxBottom - 15, xc + half, boxBottom);
        dc_.SetTextColor(CGraph::kBlack);
        CentredText(dc_, xc, boxBottom - 16, value);
        // Channel under the axis; one that would run into the one before
        // goes a line lower.
        int range = 0, flag = 0;
        series.GetDataRange(j, range, flag);
        const std::string channel = Channel(range, flag);
        const int channelWidth = dc_.TextExtent(channel).cx;
        const int channelLeft = xc - channelWidth / 2;
        // A channel drops a line when it comes within two pixels of its left neighbour, but never
        // twice running: crowded labels alternate between two lines. channelRight starts far to
        // the left, which keeps the first cell on the upper line.
        const bool lower = channelLeft < channelRight + 2 && !channelLowered;
        CentredText(dc_, xc, oy + 5 + (lower ? th : 0), channel);
        channelLowered = lower;
        channelRight = channelLeft + channelWidth;
        for (const Row& r : rows) {
            dc_.SetFont(r.font);
            CentredText(dc_, xc, r.y, r.text, 1);
        }
    }
    // Row labels.
    dc_.SetFont(CGraph::TableFont());
    dc_.SetTextColor(CGraph::kRed);
    // Order and the step of 25 pixels have to match the rows built above: index 3, C32, is written
    // at oy - 100, where the loop put that value.
    static const char* const kRows[] = {"GPRS", "Ebit offset", "Frame offset", "C32", "C31", "C2", "C1"};
    for (int r = 0; r < 7; ++r)
        dc_.Text(10, oy - 25 * (r + 1), kRows[r]);
    dc_.Text(10, oy + 5, "Arfcn");
    dc_.SetTextColor(CGraph::kBlack);
}

// Centres narrower bars in their slots and has no table. The first two extra values of a cell
// become horizontal lines over the whole plot width, the other two become numbers at the foot of
// the bar. The value itself is written last, so its box covers what lies beneath.
void ChartKinds::CellCompact(const CGraphSeries& series) {
    dc_.SetFont(CGraph::TableFont());
    const int depth = 8;
    const int count = g_.largestPointCount_;
    const int c = g_.plotWidth_ / std::max(1, g_.SeriesCount());
    const int b = static_cast<int>(c * 0.5 / count);
    const int slot = c / count;
    const int lift = dc_.TextExtent("A").cx == 7 ? 2 : 0;
    const int oy = g_.originY_;
    for (int j = 0; j < count; ++j) {
        const int v = series.GetData(j);
        const int x0 = g_.originX_ + slot / 2 - b / 2 + j * slot;
        const int xc = x0 + b / 2 + 3;
        const int top = oy + lift - CellHeight(v, true);
        dc_.SetPen(ChartPenStyle::Dot, 1, CGraph::kGrey);
        dc_.Line(xc + depth, oy, xc + depth, oy - depth - g_.plotHeight_);
        DrawFaces(dc_, x0, top, b, oy, depth, g_.GetDataColor(j));
        int e1 = 0, e2 = 0, e3 = 0, e4 = 0;
        series.GetDataExtra(j, e1, e2, e3, e4);
        const int y1 = oy - CellHeight(e1, true);
        const int y2 = oy - CellHeight(e2, true);
        dc_.SetPen(ChartPenStyle::Solid, 2, ChartRgb(0, 192, 192));
        dc_.Line(g_.originX_, y1, g_.originX_ + g_.plotWidth_, y1);
        dc_.SetPen(ChartPenStyle::Solid, 2, CGraph::kYellow);
        dc_.Line(g_.originX_, y2, g_.originX_ + g_.plotWidth_, y2);
        dc_.SetTextColor(CGraph::kBlack);
        dc_.SetFont(CGraph::TableFont());
        CentredText(dc_, xc, oy - 17, Number(e4));
        CentredText(dc_, xc, oy - 32, Number(e3));
        const std::string value = Number(v);
        const ChartSize size = dc_.TextExtent(value);
        const int left = xc - size.cx / 2;
        int textTop = top - depth / 2 + 8;
        // On a low bar the value would reach below the axis. It then goes to oy - 47, one 15 pixel
        // step above the two numbers at oy - 32 and oy - 17.
        if (textTop + size.cy > oy)
            textTop = oy - 47;
        dc_.SetPen(ChartPenStyle::Solid, 1, CGraph::kWallColor);
        dc_.SetBrush(CGraph::kWallColor);
        dc_.Rectangle(left - 2, textTop, left + size.cx + 2, textTop + size.cy);
        dc_.Text(left, textTop, value);
    }
}

// ----------------------------------------------------- further 2-D charts

int ChartKinds::ScaledHeight(int v) const {
    // Linear height with the top 10 pixels left free: a plot height of 210 and limits 0 to 100
    // give a factor of 2, so 30 becomes 60. Values below the minimum come out negative, and the
    // callers deal with the upper bound themselves.
    const double range = static_cast<double>(g_.yMax_) - g_.yMin_;
    if (range == 0)
        return 0;
    const double factor = (g_.plotHeight_ - 10) / range;
    int h = ChartCoord(std::trunc((static_cast<double>(v) - g_.yMin_) * factor));
    if (v > g_.yMin_ && h <= 0)
        h = static_cast<int>(factor);
    return h;
}

// Draws one curve per group, with a point in the middle of each category. A negative value is left
// out, and because prev keeps the last drawn point, the next line bridges the gap.
void ChartKinds::Lines() {
    const int categories = g_.SeriesCount();
    if (categories == 0)
        return;
    const int c = g_.plotWidth_ / categories;
    const double range = static_cast<double>(g_.yMax_) - g_.yMin_;
    const double factor = range != 0 ? (g_.plotHeight_ - 10) / range : 0.0;
    for (int i = 0; i < g_.largestPointCount_; ++i) {
        const ChartColor color = g_.GetDataColor(i);
        dc_.SetPen(ChartPenStyle::Solid, 1, color);
        dc_.SetBrush(color);
        std::optional<ChartPoint> prev;
        for (int k = 1; k <= categories; ++k) {
            const int v = g_.series_[static_cast<size_t>(k - 1)]->GetData(i);
            if (v < 0)
                continue;
            int h = ScaledHeight(v);
            // Such a point would lie above y = 0. It is put 5 pixels over full scale instead, at
            // 205 for a plot height of 210, so the curve still shows that the value is out of
            // range.
            if (h > g_.originY_)
                h = ChartCoord(range * factor) + 5;
            const ChartPoint p{g_.originX_ + k * c - c / 2, g_.originY_ - h};
            // The ends are pulled in by 2 and 3 pixels so that the line meets the marker circles
            // near their rims and not in their centres.
            if (prev)
                dc_.Line(prev->x + 2, prev->y - 1, p.x - 3, p.y - 1);
            dc_.Ellipse(p.x - 3, p.y - 3, p.x + 3, p.y + 3);
            prev = p;
        }
    }
    DefaultPenAndBrush();
}

// Places one dot per series, from its first point: the group is x, the value is y. The last tick
// of either axis stands for yMax_: with the origin at 50, the last x tick at 250 and a maximum of
// 100, group 30 lands at 50 + 60 = 110.
void ChartKinds::Scatter() {
    if (g_.yMax_ == 0)
        return; // no scale
    const double fx = static_cast<double>(g_.lastXTick_ - g_.originX_) / g_.yMax_;
    const double fy = static_cast<double>(g_.originY_ - g_.lastYTick_) / g_.yMax_;
    dc_.SetPen(ChartPenStyle::Solid, 1, CGraph::kBlack);
    dc_.SetBrush(CGraph::kBlack);
    for (const auto& s : g_.series_) {
        if (s->GetDataCount() == 0)
            continue;
        const int x = g_.originX_ + ChartCoord(std::trunc(s->GetFirstGroup() * fx));
        const int y = g_.originY_ - ChartCoord(std::trunc(s->GetFirstValue() * fy));
        dc_.Ellipse(x - 3, y - 3, x + 3, y + 3);
    }
    dc_.SetBrush(CGraph::kWhite);
}

namespace {
// Median of a[from .. to), halving the difference of the middle pair.
int MedianOf(const std::vector<int>& a, size_t from, size_t to) {
    const size_t n = to - from;
    if (n == 0)
        return 0;
    if (n % 2 == 1)
        return a[from + n / 2];
    const int lo = a[from + n / 2 - 1];
    const int hi = a[from + n / 2];
    // Rounds down: 3 and 6 give 4. Taking the difference first avoids the overflow of lo + hi, and
    // the difference fits because BoxOf has raised negative values to 0.
    return lo + ((hi - lo) >> 1);
}
} // namespace

// Quartiles: the medians of the lower and the upper half of the sorted
// values, by the median's own rule; with an odd count the middle element
// (the median) belongs to neither half. A single value is its own
// quartiles.
ChartKinds::BoxValues ChartKinds::BoxOf(std::vector<int> values) {
    // Works on its own copy, which it may sort. For 9, 1, 6, 3 the order is 1, 3, 6, 9: the median
    // is 4, the middle pair 3 and 6, the quartiles 2 and 7. For 1, 3, 5, 7, 9 the median is 5 and
    // the quartiles, without it, are 2 and 8.
    BoxValues box;
    if (values.empty())
        return box;
    for (int& v : values)
        v = std::max(v, 0);
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    box.minimum = values.front();
    box.maximum = values.back();
    box.median = MedianOf(values, 0, n);
    box.lowMiddle = values[(n - 1) / 2];
    box.highMiddle = values[n / 2];
    if (n == 1) {
        box.lowerQuartile = box.upperQuartile = values.front();
        return box;
    }
    box.lowerQuartile = MedianOf(values, 0, n / 2);
    box.upperQuartile = MedianOf(values, (n + 1) / 2, n);
    return box;
}

void ChartKinds::BoxPlots() {
    const int categories = g_.SeriesCount();
    if (categories == 0)
        return;
    const int c = g_.plotWidth_ / categories;
    const int s = g_.yTickCount_ > 0 ? (g_.plotHeight_ - 10) / g_.yTickCount_ : 1;
    // A value unit is one tick spacing high, counted from 0 at the axis. The product is a double,
    // so a large value is clamped by ChartCoord and does not overflow.
    auto y = [&](int value) { return ChartCoord(g_.originY_ - static_cast<double>(value) * s); };
    const int w = static_cast<int>(c * 0.8);
    for (int k = 1; k <= categories; ++k) {
        const CGraphSeries& series = *g_.series_[static_cast<size_t>(k - 1)];
        // The series' own point count (not the chart's largest one).
        std::vector<int> values;
        for (int i = 0; i < series.GetDataCount(); ++i)
            values.push_back(series.GetData(i));
        if (values.empty())
            continue;
        const BoxValues box = BoxOf(values);
        const int xk = g_.originX_ + k * c - c / 2;
        const int left = xk - w / 2;
        dc_.SetPen(ChartPenStyle::Solid, 1, CGraph::kBlack);
        dc_.SetBrush(CGraph::kBlack);
        // Black parts first: the end bars at maximum and minimum, both 3 pixels thick and growing
        // inwards, the stem between them, then the box of the quartiles. The red median has to
        // come afterwards or the box would hide it.
        dc_.Rectangle(left, y(box.maximum), left + w, y(box.maximum) + 3);
        dc_.Rectangle(left, y(box.minimum), left + w, y(box.minimum) - 3);
        dc_.Rectangle(xk - 2, y(box.maximum), xk + 2, y(box.minimum) - 3);
        dc_.Rectangle(left, y(box.upperQuartile), left + w, y(box.lowerQuartile));
        dc_.SetPen(ChartPenStyle::Solid, 1, CGraph::kRed);
        // With an even count the line goes midway between the pixels of the middle pair, which
        // avoids the rounding of the median. At 20 pixels per unit, 3 and 6 give 90, where the
        // rounded 4 would give 80.
        const int median = box.lowMiddle == box.highMiddle ? y(box.median)
                                                           : (y(box.lowMiddle) + y(box.highMiddle)) / 2;
        dc_.Line(left, median, left + w, median);
    }
    DefaultPenAndBrush();
}

// Stacks the groups of a category upwards from the axis, each segment starting where the one
// before ended. At 2 pixels per unit, values 10 and 20 cover 0 to 20 and 20 to 60. The limit to
// the plot height applies to a single segment, not to the sum.
void ChartKinds::StackedBars() {
    const int categories = g_.SeriesCount();
    if (categories == 0)
        return;
    const int c = g_.plotWidth_ / categories;
    const int w = static_cast<int>(c * 0.6);
    dc_.SetPen(ChartPenStyle::Solid, 1, CGraph::kBlack);
    for (int k = 1; k <= categories; ++k) {
        const CGraphSeries& series = *g_.series_[static_cast<size_t>(k - 1)];
        const int left = g_.originX_ + k * c - c / 2 - w / 2;
        int base = g_.originY_;
        for (int i = 0; i < g_.largestPointCount_; ++i) {
            const int v = series.GetData(i);
            if (v < 0)
                continue;
            const int h = std::min(ScaledHeight(v), g_.plotHeight_);
            dc_.SetBrush(g_.GetDataColor(i));
            dc_.Rectangle(left, base - h, left + w, base);
            base -= h;
        }
    }
    dc_.SetBrush(CGraph::kWhite);
}

// -------------------------------------------------------------------- pies

void ChartKinds::ResolveLabelOverlaps(std::vector<CGraphPieLabel>& labels, int mw, int th) {
    // Labels of the lower half (quarters 0 and 1) are moved down and those of the upper half up,
    // so they leave the pie and their line ends go with them. The first label keeps its place.
    const int line = th + 6;
    // Each move takes a label one line further away; the bound keeps a
    // pathological layout from looping.
    const size_t maxMoves = labels.size() * labels.size() + 1;
    size_t moves = 0;
    for (size_t i = 1; i < labels.size() && moves < maxMoves; ++i) {
        bool moved = false;
        for (size_t e = 0; e < i; ++e) {
            const CGraphPieLabel& earlier = labels[e];
            CGraphPieLabel& l = labels[i];
            // A label's box is mw + 10 wide, or as wide as its text when that
            // is wider, and a line high; two boxes that share a pixel overlap,
            // whichever of the two starts first.
            const auto width = [mw](const CGraphPieLabel& x) {
                // Counts each character at the maximum width, so the estimate errs on the wide
                // side and no text needs measuring here.
                return std::max(mw + 10, static_cast<int>(x.text.size()) * mw);
            };
            if (l.textX < earlier.textX + width(earlier) && earlier.textX < l.textX + width(l) &&
                l.textY < earlier.textY + line && earlier.textY < l.textY + line) {
                const int step = (l.quarter == 2 || l.quarter == 3) ? -line : line;
                l.textY += step;
                l.lineEndY += step;
                moved = true;
                ++moves;
                break;
            }
        }
        // The loop's increment turns this into 1. The restart is needed because the new place may
        // overlap a label that had already been compared.
        if (moved)
            i = 0; // start again from the first label
    }
}

void ChartKinds::Pies() {
    const int count = g_.SeriesCount();
    for (int k = 1; k <= count; ++k)
        Pie(*g_.series_[static_cast<size_t>(k - 1)], k, g_.graphType_ == 32);
}

// Paints one pie in three passes: the sides of a thick pie, the slices, then the labels with their
// lines. Labels wait until the slices are done, so that they can be moved apart first and no slice
// covers them.
void ChartKinds::Pie(const CGraphSeries& series, int k, bool thick) {
    const int count = g_.SeriesCount();
    dc_.SetFont({"Arial", g_.tickLabelSize_, true, 0});
    const int th = dc_.CharHeight();
    const int mw = dc_.MaxCharWidth();
    // Keeps room around the pie for labels: a plot of 400 by 300, one pie and a character width of
    // 10 give (300 - 30 - 30) / 3 = 80.
    const int r = (std::min(g_.plotWidth_, g_.plotHeight_) / count - 3 * mw - 30) / 3;
    const int cy = (g_.plotHeight_ + 60) / 2;
    // Several pies share the width evenly: for two pies on 400 pixels the centres are 100 and 300
    // from the origin, moved right by 15.
    const int left = count == 1 ? g_.plotWidth_ / 2 + g_.originX_ - r
                                : (g_.plotWidth_ / count / 2) * (2 * k - 1) + g_.originX_ - r + 15;
    // Series label under the pie.
    const std::string& label = series.GetLabel();
    dc_.SetTextColor(CGraph::kBlack);
    dc_.Text(left + r - static_cast<int>(label.size()) * 4, cy + th + 6 + static_cast<int>(r * 1.5) + 15, label);
    if (r <= 0)
        return; // no room for a pie
    long long total = 0;
    for (int i = 0; i < g_.largestPointCount_; ++i)
        total += std::max(0, series.GetData(i)); // only positive values get a slice
    if (total <= 0)
        return; // nothing to share out
    const int cx = left + r;
    // Boundary point of an angle counted from 9 o'clock, counter-clockwise
    // (downwards first).
    auto diamond = [&](int a) -> ChartPoint {
        // A full turn returns the very point where the first slice starts, so the last slice
        // closes the pie without a gap.
        if (a >= 360)
            return {left, cy - 1};
        const int q = a / 90;
        // The points run along the diamond through the circle's four outermost points, as the
        // canvas needs only a direction from the centre. With r = 80 and 45 degrees, e is 40 and
        // the point is 40 right of the left edge and 40 below the centre.
        const int e = r * a / 90;
        switch (q) {
        case 0: return {left + e, cy + e};
        case 1: return {left + e, cy + 2 * r - e};
        case 2: return {left + 4 * r - e, cy + 2 * r - e};
        default: return {left + 4 * r - e, cy + e - 4 * r};
        }
    };
    auto circle = [&](double a, double radius) -> ChartPoint {
        return {ChartCoord(cx - radius * std::cos(a * kDegree)), ChartCoord(cy + radius * std::sin(a * kDegree))};
    };
    auto boundary = [&](int a) -> ChartPoint {
        if (!thick)
            return diamond(a);
        if (a >= 360)
            return {left, cy - 1};
        return circle(a, r);
    };
    const int thickness = static_cast<int>(r * g_.pieDepthRatio_);
    if (thick) {
        dc_.SetBrush(CGraph::kWhite);
        dc_.SetPen(ChartPenStyle::Solid, 1, CGraph::kBlack);
    }
    // The thick pie's sides first, so that no side covers a neighbour's top:
    // for each slice of the lower half, the slice moved down by the
    // thickness and the band between the two rims, darkened.
    if (thick && thickness > 0) {
        long long sum = 0;
        ChartPoint from{left, cy - 1};
        int fromAngle = 0;
        for (int i = 0; i < g_.largestPointCount_; ++i) {
            const int v = series.GetData(i);
            if (v <= 0)
                continue;
            sum += v;
            // Has to be the same formula as in the slice loop below, or the sides would not line
            // up with the slices above them.
            const int angle = static_cast<int>(static_cast<double>(sum) / total * 360);
            const ChartPoint to = boundary(angle);
            // Angles 0 to 180 are the lower half, the part of the rim that stays visible below the
            // top. A slice crossing 180 degrees has its band cut off there.
            if (fromAngle < 180 && angle > fromAngle) {
                const ChartColor side = CGraph::Darker(g_.GetDataColor(i), 35);
                dc_.SetPen(ChartPenStyle::Solid, 1, side);
                dc_.SetBrush(side);
                dc_.Pie(left, cy - r + thickness, left + 2 * r, cy + r + thickness, from.x, from.y + thickness, to.x,
                        to.y + thickness);
                std::vector<ChartPoint> band;
                const int last = std::min(angle, 180);
                for (int a = fromAngle; a <= last; ++a)
                    band.push_back(circle(a, r));
                for (int a = last; a >= fromAngle; --a) {
                    ChartPoint p = circle(a, r);
                    p.y += thickness;
                    band.push_back(p);
                }
                dc_.Polygon(band);
            }
            from = to;
            fromAngle = angle;
        }
    }
    std::vector<CGraphPieLabel> labels;
    long long cumulative = 0;
    ChartPoint start{left, cy - 1};
    int startAngle = 0;
    for (int i = 0; i < g_.largestPointCount_; ++i) {
        const int v = series.GetData(i);
        if (v <= 0)
            continue;
        cumulative += v;
        // Angles come from the running sum, so rounding does not build up and the last slice ends
        // at 360. For the values 1, 2, 1 the slices end at 90, 270 and 360, and their middles are
        // 45, 180 and 315, in quarters 0, 2 and 3.
        const int angle = static_cast<int>(static_cast<double>(cumulative) / total * 360);
        const int middle = static_cast<int>((cumulative - v / 2.0) / total * 360);
        const ChartPoint end = boundary(angle);
        const ChartColor color = g_.GetDataColor(i);
        dc_.SetPen(ChartPenStyle::Solid, 1, color);
        dc_.SetBrush(color);
        // Equal start and end points stand for the whole ellipse, which is right for a sole value.
        // A slice of less than a degree, such as 1 in 1000, may have equal points too and would
        // paint over the others, so it gets just its label.
        if (angle > startAngle || v == total)
            dc_.Pie(left, cy - r, left + 2 * r, cy + r, start.x, start.y, end.x, end.y);
        // Label.
        CGraphPieLabel l;
        l.quarter = std::min(middle / 90, 3);
        // The percentage is cut off, not rounded, so three equal slices read 33% each. The product
        // is formed in 64 bits because v * 100 can exceed an int.
        l.text = Number(static_cast<int>(static_cast<long long>(v) * 100 / total)) + "%";
        if (thick) {
            const ChartPoint s = circle(middle, r);
            const ChartPoint e = circle(middle, r * 1.5);
            l.lineStartX = s.x;
            l.lineStartY = s.y;
            l.lineEndX = e.x;
            l.lineEndY = e.y;
        } else {
            // For a flat pie the line starts halfway between the centre and the slice's boundary
            // point on the diamond and ends r / 2 beyond that point in both directions. With r =
            // 80 and a middle of 45, m is 40: the line runs from (left + 60, cy + 20) to (left, cy
            // + 80). The other quarters mirror this.
            const int m = r * middle / 90;
            switch (l.quarter) {
            case 0:
                l.lineStartX = left + m + (r - m) / 2;
                l.lineStartY = cy + m - m / 2;
                l.lineEndX = left + m - r / 2;
                l.lineEndY = cy + m + r / 2;
                break;
            case 1:
                l.lineStartX = left + m - (m - r) / 2;
                l.lineStartY = cy + 2 * r - m - (2 * r - m) / 2;
                l.lineEndX = left + m + r / 2;
                l.lineEndY = cy + 2 * r - m + r / 2;
                break;
            case 2:
                l.lineStartX = left + 4 * r - m - (3 * r - m) / 2;
                l.lineStartY = cy + 2 * r - m + (m - 2 * r) / 2;
                l.lineEndX = left + 4 * r - m + r / 2;
                l.lineEndY = cy + 2 * r - m - r / 2;
                break;
            default:
                l.lineStartX = left + 4 * r - m + (m - 3 * r) / 2;
                l.lineStartY = cy + m - 4 * r + (4 * r - m) / 2;
                l.lineEndX = left + 4 * r - m - r / 2;
                l.lineEndY = cy + m - 4 * r - r / 2;
                break;
            }
        }
        // The text continues outwards from the line's end: to its right on the right half,
        // otherwise to its left, and a line higher on the upper half.
        l.textX = (l.quarter == 1 || l.quarter == 2) ? l.lineEndX + 5 : l.lineEndX - (mw + 10);
        l.textY = (l.quarter == 2 || l.quarter == 3) ? l.lineEndY - (th + 6) : l.lineEndY;
        labels.push_back(l);
        start = end;
        startAngle = angle;
    }
    ResolveLabelOverlaps(labels, mw, th);
    dc_.SetBrush(CGraph::kBlack);
    dc_.SetPen(ChartPenStyle::Solid, 1, CGraph::kBlack);
    dc_.SetTextColor(CGraph::kBlack);
    for (const CGraphPieLabel& l : labels) {
        dc_.Line(l.lineStartX, l.lineStartY, l.lineEndX, l.lineEndY);
        dc_.Text(l.textX, l.textY, l.text);
    }
    dc_.SetBrush(CGraph::kWhite);
}

// ------------------------------------------------------ three-dimensional

// Ribbons: each group is its curve across the categories drawn as a band
// extruded backwards by the set-back step, set back (up and right) the
// further the smaller its index and drawn from the back to the front: the
// band's upper surface lightened by 35, its front edge (a strip of the
// frame's floor thickness below the curve) darkened by 55, the curve
// outlined in black.
void ChartKinds::Ribbons() {
    const int categories = g_.SeriesCount();
    const int groups = g_.largestPointCount_;
    if (categories == 0 || groups == 0)
        return;
    const int ox = g_.originX_ + g_.reserved1_;
    const int oy = g_.originY_ - g_.reserved2_;
    const double range = static_cast<double>(g_.yMax_) - g_.yMin_;
    const double f = range != 0 ? g_.plotHeight_ / range : 1.0;
    const int step = g_.depth_ / groups;
    // With many groups the step shrinks to 1 or 0; two pixels keep the upper surface visible. A
    // depth of 30 and three groups give steps of 10, setting the groups back by 30, 20 and 10.
    const int band = std::max(2, step);
    const int edge = 3;
    const int dx = g_.plotWidth_ / categories + 1;
    for (int i = 0; i < groups; ++i) {
        const int back = step * (groups - i);
        std::vector<ChartPoint> curve;
        for (int k = 0; k < categories; ++k) {
            // No value is skipped here, negative or missing, so a curve has one point per category
            // and neighbouring points can be joined by index.
            const int v = g_.series_[static_cast<size_t>(k)]->GetData(i);
            int h = ChartCoord(std::trunc((static_cast<double>(v) - g_.yMin_) * f));
            if (v > g_.yMin_ && h < static_cast<int>(f))
                h = static_cast<int>(f);
            // As in Lines, a point that would leave the top of the canvas is held 5 pixels above
            // full scale.
            if (h > oy)
                h = ChartCoord(range * f) + 5;
            curve.push_back({ox + dx * k + back, oy - h - back});
        }
        const ChartColor color = g_.GetDataColor(i);
        const ChartColor side = CGraph::Darker(color, 55);
        const ChartColor top = CGraph::Lighter(color, 35);
        for (size_t k = 0; k + 1 < curve.size(); ++k) {
            const ChartPoint a = curve[k], b = curve[k + 1];
            dc_.SetPen(ChartPenStyle::Solid, 1, top);
            dc_.SetBrush(top);
            dc_.Polygon({a, b, {b.x + band, b.y - band}, {a.x + band, a.y - band}});
            dc_.SetPen(ChartPenStyle::Solid, 1, side);
            dc_.SetBrush(side);
            dc_.Polygon({a, b, {b.x, b.y + edge}, {a.x, a.y + edge}});
        }
        // The outline follows after the segments, since a later segment's surfaces would paint
        // over the black line at the joints.
        dc_.SetPen(ChartPenStyle::Solid, 2, CGraph::kBlack);
        if (curve.size() > 1)
            dc_.Polyline(curve);
    }
    DefaultPenAndBrush();
}

// Stacks like StackedBars, but over the full plot height and with three faces per segment. Working
// from the bottom up matters: the front of a segment covers the top face of the one below, so the
// lighter top stays fully visible only on the last.
void ChartKinds::StackedBars3D() {
    const int categories = g_.SeriesCount();
    if (categories == 0)
        return;
    const int c = g_.plotWidth_ / categories;
    const int w = static_cast<int>(c * 0.8);
    const double range = static_cast<double>(g_.yMax_) - g_.yMin_;
    const double scale = range != 0 ? g_.plotHeight_ / range : 0.0;
    for (int k = 1; k <= categories; ++k) {
        const CGraphSeries& series = *g_.series_[static_cast<size_t>(k - 1)];
        const int left = g_.originX_ + k * c - c / 2 - w / 2;
        int base = g_.originY_;
        for (int i = 0; i < g_.largestPointCount_; ++i) {
            const int v = series.GetData(i);
            if (v < 0)
                continue;
            int h = ChartCoord(std::trunc((static_cast<double>(v) - g_.yMin_) * scale));
            if (v > g_.yMin_ && h < static_cast<int>(scale))
                h = static_cast<int>(scale);
            h = std::min(h, g_.plotHeight_);
            DrawFaces(dc_, left, base - h, w, base, g_.depth_, g_.GetDataColor(i));
            base -= h;
        }
    }
    DefaultPenAndBrush();
}
