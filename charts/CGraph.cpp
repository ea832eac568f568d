/*
 * Holds the data of a chart (series of points, legend texts, colours, tick scales) and paints it
 * onto a ChartCanvas. A paint starts in DrawGraph: Layout turns the rectangle into an origin and a
 * plot extent, then the axes, the curves of the chart's type and the title are drawn from those
 * numbers. The origin, extent and quadrant are members that later steps read and the 3D axes even
 * shift, so each paint has to begin with Layout. Position queries such as PointToDataIndex and
 * SetCursorPosition read the same members and so answer for the last paint.
 */
#include "CGraph.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>

#include "ChartKinds.h"
#include "CommonHelpers.h"

namespace {

// The precision argument is needed because a string_view need not end in a null character.
void LogToStandardError(std::string_view text) {
    std::fprintf(stderr, "lumbrix: chart: %.*s\n", static_cast<int>(text.size()), text.data());
}

// One log function shared by all charts of the process. Returning a reference lets SetMessageLog
// replace it in place, and the local static is built on first use, so a chart painted during
// start-up finds it ready.
std::function<void(std::string_view)>& MessageLog() {
    static std::function<void(std::string_view)> log = LogToStandardError;
    return log;
}

// A template so that the const and the non-const FindData share one search. It scans from the
// front, so the first of several points with the same group is the one found, and the result is
// null when the group is absent.
template <typename Points>
auto FirstOfGroup(Points& points, int group) -> decltype(points.front().get()) {
    for (auto& p : points)
        if (p->group_ == group)
            return p.get();
    return nullptr;
}

// Tick values are worked out in 64 bits: the scales may span the whole int range.
std::string Number(long long value) { return std::to_string(value); }

// Counts bytes, not characters: "é" in UTF-8 counts as 2. The widths estimated from it therefore
// come out larger than the drawn text when a title or legend is not plain ASCII.
int Length(std::string_view text) { return static_cast<int>(text.size()); }

// Reverses a UTF-8 text character by character.
std::string ReverseUtf8(std::string_view text) {
    // Works from the end: continuation bytes have the form 10xxxxxx, so stepping back over them
    // finds the lead byte, and the whole character is appended unsplit. For the bytes 61 C3 A9
    // ("aé") the result is C3 A9 61. Reversing twice gives valid text back unchanged.
    std::string out;
    out.reserve(text.size());
    size_t end = text.size();
    while (end > 0) {
        size_t start = end - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            --start;
        out.append(text.substr(start, end - start));
        end = start;
    }
    return out;
}

constexpr const char* kNoGraphType = "No graph type to display.";

// Ticks drawn along an axis of `pixels`: more than one a pixel cannot be
// told apart, and a scale of millions of ticks would stall the paint.
int DrawnTicks(int count, int pixels) { return std::min(count, std::max(1, pixels)); }

// Every how many ticks a label is written along an axis whose ticks lie
// `spacing` pixels apart, so that labels `extent` pixels long (the font's
// height on the y axis) do not run into each other; the ticks themselves stay.
int LabelStride(double spacing, int extent) {
    // An extent of 0 or less cannot collide with anything, so every tick gets its label.
    if (extent <= 0)
        return 1;
    // With less than a pixel between ticks only tick 0 keeps its label, because i % INT_MAX is 0
    // just there. The test also keeps a spacing of 0 out of the division below.
    if (spacing < 1.0)
        return INT_MAX;
    // Rounded up so that labels never overlap: ticks 7 pixels apart with labels 16 high give 16 /
    // 7 = 2.29, so every third tick is labelled.
    return std::max(1, static_cast<int>(std::ceil(extent / spacing)));
}

} // namespace

// Turns a computed position into an int that is fit for drawing. Casting a double outside the
// range of int is undefined, so the value is limited first; up to seven limited values can be
// added before an int overflows.
int ChartCoord(double value) {
    // Far outside any device; keeps sums of coordinates inside int.
    constexpr double kLimit = 1 << 28;
    // NaN passes through std::clamp unchanged, so it has to be caught before the cast.
    if (std::isnan(value))
        return 0;
    return static_cast<int>(std::clamp(value, -kLimit, kLimit));
}

// ------------------------------------------------------------------ series

void CGraphSeries::AddData(int group, int value) {
    // Appends without looking for an existing point of that group. A second point with the same
    // group is stored, but the Set and Get methods keep reaching the first one.
    auto point = std::make_unique<CGraphDataSet>();
    point->group_ = group;
    point->value_ = value;
    points_.push_back(std::move(point));
}

// Writes through back() and not through FindData, so that the range lands on the new point even
// when an older one has the same group.
void CGraphSeries::AddDataWithRange(int group, int value, int rangeValue) {
    AddData(group, value);
    points_.back()->rangeValue_ = rangeValue;
}

namespace {
// Spreads the two arrays over the separate fields of a point. Adding and setting both go through
// here, so the order of details and flags agrees with what GetDataDetail reads back.
void WriteDetails(CGraphDataSet& p, int value, const GraphDetails& details) {
    p.value_ = value;
    p.detail1_ = details.details[0];
    p.detail2_ = details.details[1];
    p.detail3_ = details.details[2];
    p.detail4_ = details.details[3];
    p.detail5_ = details.details[4];
    p.detail6_ = details.details[5];
    p.flag1_ = details.flags[0];
    p.flag2_ = details.flags[1];
    p.flag3_ = details.flags[2];
}
} // namespace

void CGraphSeries::AddDataDetail(int group, int value, const GraphDetails& details) {
    AddData(group, value);
    WriteDetails(*points_.back(), value, details);
}

const CGraphDataSet* CGraphSeries::FindData(int group) const { return FirstOfGroup(points_, group); }
CGraphDataSet* CGraphSeries::FindData(int group) { return FirstOfGroup(points_, group); }

// Changes an existing point; a group that is not there is ignored and no point is created. The
// other Set methods below keep to the same rule.
void CGraphSeries::SetData(int group, int value) {
    if (CGraphDataSet* p = FindData(group))
        p->value_ = value;
}

void CGraphSeries::SetDataRange(int group, int value, int rangeValue, int rangeFlag) {
    if (CGraphDataSet* p = FindData(group)) {
        p->value_ = value;
        p->rangeValue_ = rangeValue;
        p->rangeFlag_ = rangeFlag;
    }
}

void CGraphSeries::SetDataDetail(int group, int value, const GraphDetails& details) {
    if (CGraphDataSet* p = FindData(group))
        WriteDetails(*p, value, details);
}

void CGraphSeries::SetDataExtra(int group, int e1, int e2, int e3, int e4) {
    if (CGraphDataSet* p = FindData(group)) {
        p->extra1_ = e1;
        p->extra2_ = e2;
        p->extra3_ = e3;
        p->extra4_ = e4;
    }
}

// A missing group gives 0, the same as a stored 0; a caller that must tell them apart uses
// FindData.
int CGraphSeries::GetData(int group) const {
    const CGraphDataSet* p = FindData(group);
    return p ? p->value_ : 0;
}

// Leaves both outputs untouched when the group is missing, so the caller has to give them starting
// values. GetDataDetail and GetDataExtra do the same.
void CGraphSeries::GetDataRange(int group, int& rangeValue, int& rangeFlag) const {
    if (const CGraphDataSet* p = FindData(group)) {
        rangeValue = p->rangeValue_;
        rangeFlag = p->rangeFlag_;
    }
}

// The array sizes in the signature are not enforced by the language: the caller must supply room
// for six details and three flags.
void CGraphSeries::GetDataDetail(int group, int details[6], int flags[3]) const {
    const CGraphDataSet* p = FindData(group);
    if (!p)
        return;
    const int d[6] = {p->detail1_, p->detail2_, p->detail3_, p->detail4_, p->detail5_, p->detail6_};
    const int f[3] = {p->flag1_, p->flag2_, p->flag3_};
    std::copy(d, d + 6, details);
    std::copy(f, f + 3, flags);
}

void CGraphSeries::GetDataExtra(int group, int& e1, int& e2, int& e3, int& e4) const {
    if (const CGraphDataSet* p = FindData(group)) {
        e1 = p->extra1_;
        e2 = p->extra2_;
        e3 = p->extra3_;
        e4 = p->extra4_;
    }
}

// ------------------------------------------------------------------ legend

void CGraphLegend::AddLegendText(std::string text) {
    // Kept as the texts arrive so that DrawLegend can size its box without measuring every entry.
    longest_ = std::max(longest_, Length(text));
    texts_.push_back(std::move(text));
}

// An index out of range gives an empty text. DrawLegend depends on this, since it draws one row
// per point position and there may be fewer texts than that.
std::string CGraphLegend::GetLegendText(int index) const {
    if (index < 0 || index >= GetCount())
        return {};
    return texts_[static_cast<size_t>(index)];
}

// ------------------------------------------------------------------- model

CGraph::CGraph(int graphType) : graphType_(graphType), fixedQuadrant_(graphType == 0 ? 0 : 1) {}

// Replaces the log for every chart, not for one. An empty function puts standard error back, so
// the stored function can always be called.
void CGraph::SetMessageLog(std::function<void(std::string_view)> log) {
    MessageLog() = log ? std::move(log) : LogToStandardError;
}

void CGraph::RemoveAll() {
    RemoveAllSeries();
    RemoveAllLegendEntries();
    RemoveAllColors();
}

// The length is taken before the move, which may leave the argument empty. Text and length must
// change together, because the layout and the title positions are computed from the stored length.
void CGraph::SetXAxisLabel(std::string text) {
    xTitleLength_ = Length(text);
    xTitle_ = std::move(text);
}

void CGraph::SetYAxisLabel(std::string text) {
    yTitleLength_ = Length(text);
    yTitle_ = std::move(text);
}

namespace {
// The number of intervals needed to cover the scale, with a started one counted whole: 0 to 95 by
// 10 gives 9 and a remainder of 5, so 10. The subtraction is done in 64 bits because the full int
// range does not fit in an int. The interval must not be 0, which both callers see to.
int CeilTicks(int minimum, int maximum, int interval) {
    const long long span = static_cast<long long>(maximum) - minimum;
    long long count = span / interval;
    if (span % interval != 0)
        ++count;
    return static_cast<int>(std::clamp<long long>(count, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
}
} // namespace

void CGraph::SetXTickLimits(int minimum, int maximum, int interval) {
    // An interval of 0 or less would divide by zero: taken as 10, as the y
    // axis does.
    if (interval <= 0)
        interval = 10;
    xMin_ = minimum;
    xMax_ = maximum;
    xInterval_ = interval;
    // May be 0, for instance with equal limits; unlike the y axis there is no fallback here, so
    // code dividing by this count tests it first.
    xTickCount_ = CeilTicks(minimum, maximum, interval);
}

void CGraph::SetYTickLimits(int minimum, int maximum, int interval) {
    if (interval <= 0)
        interval = 10;
    yMin_ = minimum;
    yMax_ = maximum;
    yInterval_ = interval;
    yTickCount_ = CeilTicks(minimum, maximum, interval);
    // Equal limits such as 5 and 5 give a count of 0; ten ticks are drawn then, running up from
    // the minimum in steps of the interval.
    if (yTickCount_ <= 0)
        yTickCount_ = 10;
}

// The argument goes both ways: the caller gets back the position actually used. One time chart
// subtype stores it as it comes; for the rest it is held inside the plot of the last layout.
void CGraph::SetCursorPosition(int& x) {
    if (graphType_ == 21 && subtype_ == 4) {
        cursor_ = x;
        return;
    }
    // The inner max keeps the upper bound from falling below the lower one when the plot width is
    // negative, as std::clamp requires.
    x = std::clamp(x, originX_, std::max(originX_, originX_ + plotWidth_));
    cursor_ = x;
}

// Takes ownership and ignores null. The point count is read at this moment and sets the number of
// legend rows, so a series should be filled before it is handed over.
void CGraph::AddSeries(std::unique_ptr<CGraphSeries> series) {
    if (!series)
        return;
    largestPointCount_ = std::max(largestPointCount_, series->GetDataCount());
    series_.push_back(std::move(series));
}

// The order of the calls matters: GetDataColor looks a colour up by its position in this list and
// not by the group stored with it.
void CGraph::SetDataColor(int group, ChartColor color) {
    auto entry = std::make_unique<CGraphDataColor>();
    entry->group = group;
    entry->color = color;
    colors_.push_back(std::move(entry));
}

ChartColor CGraph::GetDataColor(int position) const {
    if (position < 0 || position >= static_cast<int>(colors_.size()))
        return 0;
    return colors_[static_cast<size_t>(position)]->color;
}

// An index out of range is moved to the nearest series instead of being refused: with three
// series, -1 acts on the first and 9 on the last.
void CGraph::SetSeriesVisible(int index, int visible) {
    if (series_.empty())
        return;
    const size_t at = index < 0 ? 0 : std::min(static_cast<size_t>(index), series_.size() - 1);
    series_[at]->SetVisible(visible);
}

int CGraph::PointToDataIndex(int x) const {
    double perTick = 1.0;
    // Whole pixels, as in the tick spacing of DrawAxes2D, so that a position maps to the tick
    // drawn there. A plot 510 wide with 50 ticks has 10 pixels per tick; with an interval of 5, a
    // point 40 pixels right of the origin gives 5 * 40 / 10 = 20.
    if (xTickCount_ > 0)
        perTick = (plotWidth_ - 10) / xTickCount_;
    // The upper bound is the point count of the first series, or the span of the x scale when
    // there is no series. The span is taken in 64 bits and limited to int below.
    const long long limit = series_.empty() ? 1LL * xMax_ - xMin_ : series_.front()->GetDataCount();
    // A plot narrower than its tick count leaves no pixels per tick: every
    // position maps to the first sample.
    if (perTick <= 0)
        return 0;
    const double index = static_cast<double>(xInterval_) * (static_cast<double>(x) - originX_) / perTick;
    return std::clamp(ChartCoord(index), 0, static_cast<int>(std::clamp<long long>(limit, 0, INT_MAX)));
}

// Each channel stops at 0 on its own, so the hue can shift: (30, 100, 200) darkened by 50 becomes
// (0, 50, 150). Lighter stops at 255 in the same way.
ChartColor CGraph::Darker(ChartColor color, int by) {
    auto channel = [by](int c) { return c < by ? 0 : c - by; };
    return ChartRgb(channel(ChartRed(color)), channel(ChartGreen(color)), channel(ChartBlue(color)));
}

ChartColor CGraph::Lighter(ChartColor color, int by) {
    auto channel = [by](int c) { return std::min(255, c + by); };
    return ChartRgb(channel(ChartRed(color)), channel(ChartGreen(color)), channel(ChartBlue(color)));
}

// ------------------------------------------------------------------ layout

bool CGraph::TightLayout() const {
    // These kinds get a margin of 10 pixels on the left and right in place of 50 on the left
    // alone. Layout asks twice, for the area and for the extent, and both answers have to agree.
    return (graphType_ == 21 && (subtype_ == 3 || subtype_ == 4 || subtype_ == 7)) ||
           (graphType_ == 0 && (subtype_ == 5 || subtype_ == 6));
}

bool CGraph::KnownType() const {
    // Must list the same types as the switch in DrawByType: a type added there alone would still
    // be painted as unknown, and one added here alone would get axes but no data.
    switch (graphType_) {
    case 0: case 1: case 2: case 3: case 4: case 20: case 21: case 30: case 31: case 32: case 320:
        return true;
    default:
        return false;
    }
}

// Either limit can have the longer label because the minus sign counts: -100 to 50 gives 4. Layout
// reserves room left of the y axis from this.
int CGraph::LongestLimitLength() const {
    const int lo = Length(Number(yMin_));
    const int hi = Length(Number(yMax_));
    return std::max(lo, hi);
}

// Recomputes everything from the rectangle and the canvas font, and paints the background and the
// legend on the way. The steps build on each other: area, origin, extent, legend, quadrant, and
// last the shift by the rectangle's top.
void CGraph::Layout(ChartCanvas& dc, ChartRect rect) {
    const int L = rect.left, T = rect.top, R = rect.right, B = rect.bottom;
    // 1. Area.
    if (TightLayout()) {
        areaLeft_ = L + 10;
        areaTop_ = T + 10;
        areaRight_ = R - 10;
    } else {
        areaLeft_ = L + 50;
        areaTop_ = T + 10;
        areaRight_ = R;
    }
    areaBottom_ = B;
    rectLeft_ = L;
    // 2. Background.
    const ChartColor face = dc.ButtonFaceColor();
    dc.SetPen(ChartPenStyle::Solid, 1, face);
    dc.SetBrush(face);
    dc.Rectangle(L, T, R, B);
    dc.SetPen(ChartPenStyle::Solid, 1, kBlack);
    dc.SetBrush(kWhite);
    // 3.
    areaHeight_ = areaBottom_ - areaTop_ - 10;
    areaWidth_ = areaRight_ - areaLeft_ - 5;
    // Reset on every layout, since step 8 sets it for bar charts alone and a value from an earlier
    // paint would move the axes.
    quadrant_ = 1;
    if (graphType_ == 2 || graphType_ == 32) {
        // 4. Pies.
        originX_ = 5;
        originY_ = areaHeight_ - 5;
        plotHeight_ = areaHeight_ - 50;
        plotWidth_ = areaWidth_ - 10;
    } else {
        // 5.
        const int h = dc.CharHeight();
        const int w = dc.AverageCharWidth();
        const int allowance = yTitle_.empty() ? 0 : h + 10;
        const int longest = LongestLimitLength();
        const int half = tickLabelSize_ / 2;
        int F = 40;
        // 6. Origin.
        if (graphType_ == 3) {
            originY_ = areaHeight_ - h - 15;
            originX_ = allowance + xTitleLength_ * w + 5;
        } else if (graphType_ == 30 && subtype_ == 1) {
            originX_ = longest * half + 25;
            originY_ = areaHeight_ + 5;
            // Gives back the 50 pixels of left margin taken in step 1, so the width becomes R - L
            // - 5. The legend is placed from this width too.
            areaWidth_ += 50;
            F = 20;
        } else if (graphType_ == 30) {
            originX_ = longest * half + 115;
            originY_ = areaHeight_ - 15;
        } else if (graphType_ == 21 && (subtype_ == 3 || subtype_ == 7)) {
            originX_ = yTextWidth_ + areaLeft_ + 10;
            originY_ = B - 15;
        } else if (graphType_ == 21) {
            originX_ = longest * half + areaLeft_ + 10;
            originY_ = B - 15;
        } else if (graphType_ == 0 && (subtype_ == 5 || subtype_ == 6)) {
            originX_ = longest * half + areaLeft_ + 5;
            originY_ = B - 15;
        } else {
            // Example for a line chart in a rectangle of 600 by 400 at 0, 0, with labels up to
            // three characters and a label size of 16: the area is 545 by 380, the origin is 3 * 8
            // + 40 = 64 and 385, and the plot is 476 wide and 345 high.
            originX_ = longest * half + 40;
            originY_ = areaHeight_ + 5;
        }
        // Extent.
        if (graphType_ == 3) {
            plotHeight_ = originY_ - 40;
            plotWidth_ = areaWidth_ - originX_ - 5;
        } else if (graphType_ == 21 && (subtype_ == 1 || subtype_ == 2)) {
            plotHeight_ = B - areaTop_ - 15;
            plotWidth_ = areaRight_ - originX_ - 30;
        } else if (TightLayout()) {
            plotHeight_ = B - areaTop_ - 15;
            plotWidth_ = areaRight_ - originX_;
        } else {
            // The time charts' origin is B - 15 already: their height counts
            // from the rectangle's top (the same when the top is 0).
            plotHeight_ = (graphType_ == 21 ? originY_ - T : originY_) - F;
            plotWidth_ = areaWidth_ - originX_ - 5;
        }
    }
    // 7. Legend.
    if (legendShown_) {
        // The plot ends 10 pixels left of the legend box. This has to come before the quadrant
        // step, which halves the plot width to centre the origin.
        const int legendLeft = DrawLegend(dc);
        plotWidth_ = legendLeft - originX_ - 10;
    }
    // 8. Quadrant of the bar chart, from the first point of every series.
    if (graphType_ == 0 && fixedQuadrant_ == 0) {
        // Both minima start at 0, so they tell whether any first point is negative. First points
        // (1, -5) and (2, 3) leave the group at 0 and the value at -5: quadrant 3, with the x axis
        // moved up to half the plot height.
        int minGroup = 0, minValue = 0;
        for (const auto& s : series_) {
            if (s->GetDataCount() == 0)
                continue;
            minGroup = std::min(minGroup, s->GetFirstGroup());
            minValue = std::min(minValue, s->GetFirstValue());
        }
        quadrant_ = minGroup < 0 ? (minValue < 0 ? 4 : 2) : (minValue < 0 ? 3 : 1);
        if (quadrant_ == 2 || quadrant_ == 4)
            originX_ += plotWidth_ / 2;
        if (quadrant_ == 3 || quadrant_ == 4)
            originY_ -= plotHeight_ / 2;
    }
    // 9. Origin y into the rectangle, unless it was taken from the
    // rectangle's bottom already: every time chart (subtypes 0 and 2
    // included, whose origin is B - 15 as well; moving them down by the top
    // would put their axis below the rectangle) and the tight bar layouts.
    const bool absolute = graphType_ == 21 || (graphType_ == 0 && (subtype_ == 5 || subtype_ == 6));
    if (!absolute)
        originY_ += T;
}

void CGraph::DrawGraph(ChartCanvas& dc, ChartRect rect) {
    // Needed for unknown types as well: it clears the background and sets the area in which the
    // message is centred.
    Layout(dc, rect);
    if (!KnownType()) {
        // A paint cannot ask anybody: the text stands in the title's place
        // and is logged once.
        if (!reportedUnknownType_) {
            reportedUnknownType_ = true;
            MessageLog()(std::string(kNoGraphType) + " (graph type " + Number(graphType_) + ")");
        }
        DrawTitle(dc, kNoGraphType);
        return;
    }
    // 10, 11.
    if (graphType_ != 2 && graphType_ != 32)
        DrawAxes(dc, gridLines_ != 0);
    DrawByType(dc);
    // 12. Cut what the curves drew outside the plot, then axes again without grid.
    if (graphType_ == 21 && subtype_ != 3 && subtype_ != 4 && subtype_ != 7) {
        const ChartColor face = dc.ButtonFaceColor();
        dc.SetPen(ChartPenStyle::Solid, 1, face);
        dc.SetBrush(face);
        // The same whole-pixel spacing as in DrawAxes2D, so the cut falls on the top tick and not
        // on the plot height: a height of 300 with 7 ticks gives 290 / 7 = 41, and the cut lies
        // 287 pixels above the origin.
        const int s = yTickCount_ > 0 ? (plotHeight_ - 10) / yTickCount_ : 1;
        const int plotTop = originY_ - s * yTickCount_;
        const int L = rect.left, T = rect.top, R = rect.right, B = rect.bottom;
        dc.Rectangle(originX_, originY_, R - L, B + 100);
        dc.Rectangle(originX_, T, R - L, plotTop);
        dc.SetPen(ChartPenStyle::Solid, 1, kBlack);
        dc.SetBrush(kWhite);
        // The filled rectangles have covered part of the axes and labels, which is why they are
        // drawn again; a second grid would run over the curves.
        DrawAxes(dc, false);
    }
    // 13.
    DrawTitle(dc, title_);
}

void CGraph::DrawByType(ChartCanvas& dc) {
    ChartKinds kinds(*this, dc);
    switch (graphType_) {
    case 0: kinds.GroupedBars(); break;
    case 1: kinds.Lines(); break;
    case 2: case 32: kinds.Pies(); break;
    case 3: kinds.Scatter(); break;
    case 4: kinds.BoxPlots(); break;
    case 20: kinds.StackedBars(); break;
    case 21: kinds.TimeChart(); break;
    case 30: kinds.CellChart(); break;
    case 31: kinds.Ribbons(); break;
    case 320: kinds.StackedBars3D(); break;
    default: break;
    }
}

// -------------------------------------------------------------------- axes

void CGraph::DrawAxes(ChartCanvas& dc, bool grid) {
    if (graphType_ == 30 || graphType_ == 31 || graphType_ == 320)
        DrawAxes3D(dc);
    else
        DrawAxes2D(dc, grid);
    // The axes leave their own pen, brush and text colour behind; the chart kinds start from this
    // fixed state instead.
    dc.SetPen(ChartPenStyle::Solid, 1, kBlack);
    dc.SetBrush(kWhite);
    dc.SetTextColor(kBlack);
}

void CGraph::DrawAxes2D(ChartCanvas& dc, bool grid) {
    const int ox = originX_, oy = originY_, pw = plotWidth_, ph = plotHeight_;
    const int half = tickLabelSize_ / 2;
    const ChartFont tickFont{"Arial", tickLabelSize_, true, 0};
    auto axisPen = [&] { dc.SetPen(ChartPenStyle::Solid, 2, kBlack); };
    auto gridPen = [&] { dc.SetPen(ChartPenStyle::Dot, 1, kGrey); };
    auto solidGrey = [&] { dc.SetPen(ChartPenStyle::Solid, 1, kGrey); };
    // 1. Axis lines.
    dc.SetTextColor(kBlack);
    axisPen();
    const bool centredY = quadrant_ == 3 || quadrant_ == 4;
    const bool centredX = quadrant_ == 2 || quadrant_ == 4;
    // In the centred quadrants Layout has put the origin in the middle of the plot, so the line
    // runs half the extent to each side of it.
    if (centredY)
        dc.Line(ox, oy + ph / 2, ox, oy - ph / 2);
    else
        dc.Line(ox, oy, ox, oy - ph);
    if (centredX)
        dc.Line(ox - pw / 2, oy, ox + pw / 2, oy);
    else
        dc.Line(ox, oy, ox + pw, oy);
    // 2. Y-axis title, bottom to top.
    if (!yTitle_.empty()) {
        dc.SetFont(VerticalFont());
        dc.SetTextColor(kBlue);
        const int w = dc.AverageCharWidth();
        // The text is written upwards, so it starts half its length below the middle of the axis.
        // With ten characters of width 8, an origin at 385 and a height of 345, that is 385 + 40 -
        // 172 = 253.
        const int y = centredY ? oy + yTitleLength_ * w / 2 : oy + yTitleLength_ * w / 2 - ph / 2;
        dc.Text(10, y, yTitle_);
    }
    // 3. X-axis title.
    if (!xTitle_.empty()) {
        dc.SetFont(TitleFont());
        dc.SetTextColor(kBlue);
        const int w = dc.AverageCharWidth();
        if (quadrant_ == 1)
            dc.Text(ox + pw / 2 - (xTitleLength_ / 2) * w, areaTop_ + areaHeight_ + 20, xTitle_);
        else if (quadrant_ == 3)
            dc.Text(ox + pw / 2 - (xTitleLength_ / 2) * w, areaHeight_ - 15, xTitle_);
        else
            dc.Text(ox - (xTitleLength_ / 2) * w, areaHeight_ - 15, xTitle_);
    }
    dc.SetTextColor(kBlack);
    dc.SetFont(tickFont);
    // 4. Tick spacing.
    const double sy = yTickCount_ > 0 ? static_cast<double>((ph - 10) / yTickCount_) : 1.0;
    // Both spacings divide as integers before the cast, which keeps the ticks evenly apart: a
    // height of 345 with 10 ticks gives 33 pixels, not 33.5. More ticks than pixels give 0.
    const double sx = xTickCount_ > 0 ? static_cast<double>((pw - 10) / xTickCount_) : 1.0;
    // Places the label by an estimated width of half the font size per character, so that it ends
    // about 10 pixels left of the axis: "100" at size 16 starts 34 pixels left of it.
    auto yLabel = [&](long long value, int y, int leftOfAxis) {
        const std::string text = Number(value);
        dc.Text(leftOfAxis - Length(text) * half - 10, y - 6, text);
    };
    auto tickMarkY = [&](int y) {
        axisPen();
        dc.Line(ox - 3, y, ox + 3, y);
    };
    // 5-8. Y ticks; a label where it does not cover the one before.
    const int yTicks = DrawnTicks(yTickCount_, ph);
    const int xTicks = DrawnTicks(xTickCount_, pw);
    const int yStride = LabelStride(sy, tickLabelSize_);
    const auto labelled = [yStride](int i) { return i % yStride == 0; };
    if (quadrant_ == 1) {
        for (int i = 0; i <= yTicks; ++i) {
            const int y = ChartCoord(oy - i * sy);
            // Tick 0 lies on the x axis itself: it gets a label but neither a mark nor a grid
            // line.
            if (i > 0) {
                tickMarkY(y);
                if (grid) {
                    gridPen();
                    dc.Line(ox, y, ox + pw, y);
                }
            }
            if (subtype_ == 3) {
                // Text i - 1 belongs to tick i, so the origin has none, and ticks beyond the last
                // text stay bare.
                if (i - 1 >= 0 && i - 1 < static_cast<int>(yTexts_.size()))
                    dc.Text(ox - yTextWidth_ - 10, y - 6, yTexts_[static_cast<size_t>(i - 1)]);
            } else if (labelled(i)) {
                yLabel(1LL * yInterval_ * i + yMin_, y, ox);
            }
            lastYTick_ = y;
        }
    } else if (quadrant_ == 2) {
        for (int i = 1; i <= yTicks; ++i) {
            const int y = ChartCoord(oy - i * sy);
            tickMarkY(y);
            if (grid) {
                solidGrey();
                dc.Line(ox - pw / 2, y, ox + pw / 2, y);
            }
            if (labelled(i))
                yLabel(1LL * yInterval_ * i + yMin_, y, ox - pw / 2);
            lastYTick_ = y;
        }
        dc.Text(ox - pw / 2 - half - 10, oy - 6, "0");
    } else if (quadrant_ == 3) {
        for (int i = 0; i <= yTicks; ++i) {
            // Runs downwards from the top here. With a scale of -50 to 50 by 10 and a height of
            // 210, the spacing is 20: tick 0 is labelled 50, tick 5 falls exactly on the x axis
            // with 0, and tick 6 gives (10 - 6) * 10 - 50 = -10.
            const int y = ChartCoord(oy - ph / 2 + 5 + i * sy);
            tickMarkY(y);
            if (grid) {
                solidGrey();
                dc.Line(ox, y, ox + pw, y);
            }
            if (labelled(i))
                yLabel(i <= yTickCount_ / 2 ? 1LL * yMax_ - 1LL * i * yInterval_
                                            : (1LL * yTickCount_ - i) * yInterval_ + yMin_,
                       y, ox);
            lastYTick_ = y;
        }
        dc.Text(ox - half - 10, oy - 6, "0");
    } else {
        const int left = ox - pw / 2;
        for (int i = 1; i <= yTicks; ++i) {
            const bool upper = i <= yTickCount_ / 2;
            const int y = upper ? ChartCoord(oy - i * sy) : ChartCoord(oy - ph / 2 + i * sy);
            tickMarkY(y);
            if (grid) {
                solidGrey();
                dc.Line(left, y, ox + pw / 2, y);
            }
            if (labelled(i))
                yLabel(upper ? 1LL * i * yInterval_ + yMin_ : (1LL * yTickCount_ - i) * yInterval_ + yMin_, y,
                       left);
            lastYTick_ = y;
        }
        dc.Text(left - half - 10, oy - 6, "0");
    }
    // 9-12. X ticks.
    if (quadrant_ == 1) {
        if (graphType_ == 3) {
            // No x ticks: the end of the x axis stands for the last one.
            lastXTick_ = ox + pw;
        } else {
            for (int i = 0; i <= xTicks; ++i) {
                const int x = ChartCoord(ox + i * sx);
                if (i > 0) {
                    axisPen();
                    dc.Line(x, oy - 3, x, oy + 3);
                    if (grid) {
                        gridPen();
                        dc.Line(x, oy, x, oy - ph);
                    }
                }
                const std::string text = Number(1LL * xInterval_ * i + xMin_);
                dc.Text(x - dc.TextExtent(text).cx / 2, oy + 5, text);
                lastXTick_ = x;
            }
        }
    } else if (graphType_ == 0 && !series_.empty()) {
        const int count = static_cast<int>(series_.size());
        const int c = pw / count;
        const int start = quadrant_ == 3 ? ox : ox - pw / 2;
        for (int k = 1; k <= count; ++k) {
            // The middle of the slot of series k. A width of 400 for four series makes slots of
            // 100, so from a start of 100 the marks stand at 150, 250, 350 and 450.
            const int x = start + k * c - c / 2;
            axisPen();
            dc.Line(x, oy - 3, x, oy + 3);
            const std::string& label = series_[static_cast<size_t>(k - 1)]->GetLabel();
            if (xLabelAngle_ == 0) {
                dc.SetFont({"Arial", titleSize_, true, 0});
                dc.Text(x - Length(label) * 4, oy + 8, label);
            } else {
                dc.SetFont({"Arial", titleSize_, true, xLabelAngle_ * 10});
                if (xLabelAngle_ > 179)
                    dc.Text(x + 2, oy + 8, label);
                else
                    dc.Text(x - 8, oy + 8 + xTitleLength_ * dc.AverageCharWidth(), label);
            }
            lastXTick_ = x;
        }
    }
}

// Moves the origin and shrinks the plot for the depth of the frame, and the chart kinds then draw
// from the changed values. It may therefore run once per Layout; a second call would shift
// everything again.
void CGraph::DrawAxes3D(ChartCanvas& dc) {
    // 1. The frame's depth.
    const int depth = subtype_ == 1 ? 5 : 10;
    originY_ -= depth;
    plotWidth_ -= depth;
    // The rectangle's left edge is added here because the origin that Layout computes for these
    // types does not contain it.
    originX_ += rectLeft_ + depth;
    plotHeight_ -= depth;
    depth_ = depth;
    // 2. Floor and left wall.
    const int d = static_cast<int>(depth * 0.2);
    // The front edge of the frame, left of and below the back edge. For a depth of 10, d is 2 and
    // the edge lies 12 pixels left of the back corner.
    const int xb = originX_ - d - depth;
    dc.SetPen(ChartPenStyle::Solid, 1, kBlack);
    dc.Polygon({{originX_, originY_},
                {xb, originY_ + depth},
                {xb + plotWidth_, originY_ + depth},
                {originX_ + plotWidth_, originY_}});
    dc.SetBrush(kWallColor);
    dc.Polygon({{originX_, originY_},
                {xb, originY_ + depth},
                {xb, originY_ + depth + d - plotHeight_},
                {originX_, originY_ - plotHeight_}});
    // 3.
    originY_ += depth;
    // Back to the front corner, where the data starts. For a depth of 10 the whole sequence leaves
    // the origin's y as it was, moves its x by the rectangle's left edge alone, and makes the plot
    // 10 smaller each way.
    originX_ -= depth;
    // 4. Titles.
    if (!yTitle_.empty()) {
        dc.SetFont(VerticalFont());
        dc.SetTextColor(kBlue);
        const int w = dc.AverageCharWidth();
        // The cell chart writes its table's row labels from x = 10: its title
        // stands right of them, just left of the tick labels.
        int x = 65;
        if (graphType_ == 30 && subtype_ != 1)
            x = std::max(x, originX_ - LongestLimitLength() * (tickLabelSize_ / 2) - 10 - dc.CharHeight() - 3);
        dc.Text(x, originY_ + yTitleLength_ * w / 2 - plotHeight_ / 2, yTitle_);
    }
    if (!xTitle_.empty()) {
        dc.SetFont(SmallFont());
        dc.SetTextColor(kBlue);
        const int w = dc.AverageCharWidth();
        dc.Text(originX_ + plotWidth_ / 2 - (xTitleLength_ / 2) * w, areaHeight_ - 11, xTitle_);
    }
    // 5. Y ticks along the wall.
    dc.SetTextColor(kBlack);
    dc.SetFont({"Arial", tickLabelSize_, true, 0});
    dc.SetPen(ChartPenStyle::Dot, 1, kGrey);
    const int s = yTickCount_ > 0 ? plotHeight_ / yTickCount_ : 1;
    const int ticks = DrawnTicks(yTickCount_, plotHeight_);
    const int stride = LabelStride(s, tickLabelSize_);
    for (int i = 0; i <= ticks; ++i) {
        const int y = originY_ - i * s;
        if (i > 0) {
            dc.Line(originX_ - 1, y + 1, originX_ - 6, y + 1);
            // A grid line has two parts: a slanted one along the side wall to the back, then a
            // level one across the back wall.
            dc.Line(originX_, y, originX_ + depth_, y - depth_);
            dc.Line(originX_ + depth_, y - depth_, originX_ + depth_ + plotWidth_, y - depth_);
        }
        if (i % stride == 0) {
            const std::string text = Number(1LL * yInterval_ * i + yMin_);
            dc.Text(originX_ - Length(text) * (tickLabelSize_ / 2) - 10, y - 6, text);
        }
        lastYTick_ = y;
    }
}

// ------------------------------------------------------------ title, legend

void CGraph::DrawTitle(ChartCanvas& dc, const std::string& title) {
    if (title.empty())
        return;
    dc.SetFont(TitleFont());
    dc.SetTextColor(kBlue);
    const int o = (graphType_ == 30 && subtype_ == 1) ? -2 : 15;
    const ChartSize size = dc.TextExtent(title);
    // Centred if it fits: an area from 50 to 600 and a title 200 wide start the text at 225.
    if (areaRight_ - areaLeft_ >= size.cx) {
        dc.Text(areaLeft_ + (areaRight_ - areaLeft_ - size.cx) / 2, areaTop_ + o, title);
    } else {
        // The end of the title stays; "..." stands at its start.
        const std::string reversed = ReverseUtf8(title);
        const char* fitted = FitTextWithEllipsis(
            [&dc](std::string_view text) { return dc.TextExtent(text).cx; }, reversed.c_str(),
            areaRight_ - (rectLeft_ + 5), 0);
        const std::string shown = ReverseUtf8(fitted);
        // Measured again after the text is turned back, so that the shortened title ends exactly
        // at the right edge of the area.
        const int width = dc.TextExtent(shown).cx;
        dc.Text(areaRight_ - width, areaTop_ + o, shown);
    }
    dc.SetTextColor(kBlack);
}

int CGraph::DrawLegend(ChartCanvas& dc) {
    // One row per point position, not per series. Three rows make a box 18 * 3 + 26 = 80 high,
    // centred on the area height. It is filled with the white brush that Layout has just selected.
    const int rows = largestPointCount_;
    const int boxHeight = 18 * rows + 26;
    const int boxTop = areaHeight_ / 2 - boxHeight / 2;
    const int boxRight = areaWidth_ - 5;
    // An estimate of the text width: at size 14 the factor is cut from 9.24 to 9, so a longest
    // text of 8 takes 72 pixels and the box 97.
    const int textWidth = legend_.LongestText() * static_cast<int>(legendTextSize_ * 0.66);
    const int boxLeft = boxRight - textWidth - 25;
    legendWidth_ = textWidth + 25;
    dc.Rectangle(boxLeft, boxTop, boxRight, boxTop + boxHeight);
    dc.SetTextColor(kBlack);
    dc.SetFont({"Arial", 16, true, 0});
    dc.Text(boxLeft + legendWidth_ / 2 - 3 * dc.AverageCharWidth(), boxTop + 3, "Legend");
    dc.SetFont({"Arial", legendTextSize_, true, 0});
    for (int i = 0; i < rows; ++i) {
        const int y = boxTop + 25 + 18 * i;
        dc.Text(boxLeft + 5, y, legend_.GetLegendText(i));
        dc.SetBrush(GetDataColor(i));
        dc.Rectangle(boxLeft + 10 + (legendTextSize_ / 2) * legendBoxColumn_, y, areaWidth_ - 10, y + 12);
    }
    // The rows leave the brush in the last data colour; white is put back for whatever is drawn
    // next.
    dc.SetBrush(kWhite);
    return boxLeft;
}
