/*
 * Turns the sample history into a drawable scene: axes, one group of curves per chosen item, a
 * legend and a cursor. UpdateLayout derives the plot size and scroll limits from the client size,
 * the extent and the zoom, and BuildScene then works from those. BuildCurves marks which labels
 * have samples in view, and the legend rows, the vertical scroll range and the click test all
 * depend on those marks. UpdateCursorValues fills in the values the legend prints. Restore and
 * Store carry the chosen items and the zoom from and to a saved configuration.
 */
#include "EmGraphModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "EmHistoryMap.h"

// ------------------------------------------------------------ item table

const std::array<EmGraphTableEntry, kEmGraphItemCount + 1>& EmGraphItemTable() {
    // The rows are in display order, not id order; look one up with EmGraphFindItem. The numbers
    // are the raw maximum, the raw minimum and the divisor that gives the shown unit: the first
    // row runs from -491520 / 4096 = -120 to -102400 / 4096 = -25.
    static const std::array<EmGraphTableEntry, kEmGraphItemCount + 1> table = {{
        {5, "RSCP of Active Set", -102400, -491520, 4096},
        {19, "EcN0 of Active Set", 0, -102400, 4096},
        {6, "Srxlev of Serving Cell", 204800, -409600, 4096},
        {20, "Squal of Serving Cell", 98304, -98304, 4096},
        {7, "R val of Serving Cell", 163840, -512000, 4096},
        {8, "H val of Serving Cell", 286720, -512000, 4096},
        {9, "RSCP of 3G Mon Set", -102400, -491520, 4096},
        {21, "EcN0 of 3G Mon Set", 0, -102400, 4096},
        {10, "Srxlev of 3G Nei Cells", 204800, -409600, 4096},
        {22, "Squal of 3G Nei Cells", 98304, -98304, 4096},
        {11, "R val of 3G Nei Cells", 163840, -512000, 4096},
        {12, "H val of 3G Nei Cells", 286720, -512000, 4096},
        {17, "RSCP of Det Set", -102400, -491520, 4096},
        {18, "EcN0 of Det Set", 0, -102400, 4096},
        {13, "RSSI of 2G Mon Set", -102400, -409600, 4096},
        {14, "Srxlev of 2G Nei Cells", 204800, -409600, 4096},
        {15, "R val of 2G Nei Cells", 163840, -512000, 4096},
        {16, "H val of 2G Nei Cells", 286720, -512000, 4096},
        {2, "Max BLER", 1000, 0, 1000},
        {3, "Min BLER", 1000, 0, 1000},
        {0, "PS DL data config", 512000, 0, 1000},
        {1, "PS UL data config", 512000, 0, 1000},
        {23, "DL ADM Pool 1", 400, 0, 1},
        {24, "DL ADM Pool 2", 400, 0, 1},
        {25, "DL ADM Pool 3", 400, 0, 1},
        {26, "DL ADM Pool Total", 1000, 0, 1},
        {27, "UL ADM Pool 1", 150, 0, 1},
        {28, "UL ADM Pool 2", 150, 0, 1},
        {29, "UL ADM Pool 3", 150, 0, 1},
        {30, "UL ADM Pool Total", 400, 0, 1},
        {31, "L2 PS RX Data Rate", 2800, 0, 1},
        {32, "L2 PS TX Data Rate", 400, 0, 1},
        {kEmGraphTableEnd, "", 0, 0, 0},
    }};
    return table;
}

const EmGraphTableEntry* EmGraphFindItem(int64_t id) {
    // Built once, on the first call, so that a lookup is a plain array access. The array has one
    // slot more than the item count because ids up to and including the count are accepted, and an
    // id without a table row stays null.
    static const std::array<const EmGraphTableEntry*, kEmGraphItemCount + 1> index = [] {
        std::array<const EmGraphTableEntry*, kEmGraphItemCount + 1> byId{};
        for (const EmGraphTableEntry& e : EmGraphItemTable())
            if (e.id <= static_cast<uint32_t>(kEmGraphItemCount))
                byId[e.id] = &e;
        return byId;
    }();
    // Tested on the 64-bit value before the cast, so a negative id such as the -1 of an empty
    // selection gives null instead of a huge index.
    if (id < 0 || id > kEmGraphItemCount)
        return nullptr;
    return index[static_cast<size_t>(id)];
}

// Keeps the table's order. TDD leaves out ids 19 to 22 and FDD leaves out 23 to 32; the remaining
// ids, among them 18 (EcN0 of Det Set), appear in both lists.
std::vector<const EmGraphTableEntry*> EmGraphDialogItems(bool tdd) {
    std::vector<const EmGraphTableEntry*> items;
    for (const EmGraphTableEntry& e : EmGraphItemTable()) {
        if (e.id == kEmGraphTableEnd)
            break;
        const bool tddOnlyLeftOut = e.id >= 19 && e.id <= 22;
        const bool fddLeftOut = e.id >= 23 && e.id <= 32;
        if ((tdd && tddOnlyLeftOut) || (!tdd && fddLeftOut))
            continue;
        items.push_back(&e);
    }
    return items;
}

// ------------------------------------------------------------ palette

namespace {
// Red sits in the lowest byte: (255, 0, 0) gives 0x0000FF. Each part must already be within 0 to
// 255, as nothing is masked here.
uint32_t EmGraphColorRef(int r, int g, int b) {
    return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16);
}

// A hue (0-360), saturation and value (0-1) as a COLORREF.
uint32_t EmGraphHsv(double h, double s, double v) {
    // c is the spread between the strongest and weakest channel, x the middle channel, and m the
    // amount added to all three to reach the wanted brightness. Each 60 degree sector of the hue
    // assigns c and x to a different pair. Hue 120 with s = 1 and v = 0.85 gives hp = 2, x = 0 and
    // m = 0, so green alone is lround(216.75) = 217.
    const double c = v * s;
    const double hp = std::fmod(h, 360.0) / 60.0;
    const double x = c * (1 - std::fabs(std::fmod(hp, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    if (hp < 1) {
        r = c;
        g = x;
    } else if (hp < 2) {
        r = x;
        g = c;
    } else if (hp < 3) {
        g = c;
        b = x;
    } else if (hp < 4) {
        g = x;
        b = c;
    } else if (hp < 5) {
        r = x;
        b = c;
    } else {
        r = c;
        b = x;
    }
    const double m = v - c;
    auto byte = [m](double f) { return static_cast<int>(std::lround((f + m) * 255.0)); };
    return EmGraphColorRef(byte(r), byte(g), byte(b));
}
} // namespace

const std::array<uint32_t, kEmGraphPaletteSize>& EmGraphPalette() {
    static const std::array<uint32_t, kEmGraphPaletteSize> palette = [] {
        std::array<uint32_t, kEmGraphPaletteSize> p{};
        const uint32_t first[10] = {0x241CED, 0x2265F2, 0x1D94F7, 0x00F2FF, 0x3FC68D,
                                    0x4AB539, 0x51A600, 0x9DA900, 0xEFAE00, 0xBC7200};
        std::copy(std::begin(first), std::end(first), p.begin());
        // The last slot is reserved up front, which is why the filling loop stops one short of the
        // end.
        constexpr uint32_t kLast = 0x9D009D;
        p[kEmGraphPaletteSize - 1] = kLast;
        // Bright tones, then deeper and paler ones, around the hue circle; a
        // tone already taken is passed over.
        const double levels[][2] = {{1.0, 0.85},  {0.75, 0.70}, {1.0, 0.55},  {0.55, 0.80},
                                    {0.85, 0.40}, {0.45, 0.60}, {0.70, 0.95}, {0.90, 0.30}};
        size_t next = 10;
        for (const auto& level : levels) {
            for (int step = 0; step < 21 && next < kEmGraphPaletteSize - 1; ++step) {
                // 21 hues per level, about 17.1 degrees apart. The saturation also turns the
                // circle by up to 7 degrees, so levels of different saturation do not start at the
                // same hue.
                const uint32_t c = EmGraphHsv(step * (360.0 / 21) + level[0] * 7, level[0], level[1]);
                // The search covers just the slots filled so far; kLast lies beyond them and needs
                // its own test.
                if (std::find(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(next), c) ==
                        p.begin() + static_cast<std::ptrdiff_t>(next) &&
                    c != kLast)
                    p[next++] = c;
            }
        }
        return p;
    }();
    return palette;
}

// The colour follows from the label's byte sum, so a label gets the same colour under different
// items and in each run. The label "W" is the exception: its sum, 87, also takes the item id, so
// item 5 uses 92 and item 6 uses 93 before the remainder.
uint32_t EmGraphLabelColor(const std::string& label, int32_t itemId) {
    int64_t sum = 0;
    for (char c : label)
        sum += static_cast<unsigned char>(c);
    if (label == "W")
        sum += itemId;
    // The second remainder keeps the index non-negative even if a negative item id makes the sum
    // negative.
    const int64_t index = ((sum % kEmGraphPaletteSize) + kEmGraphPaletteSize) % kEmGraphPaletteSize;
    return EmGraphPalette()[static_cast<size_t>(index)];
}

// ------------------------------------------------------------ model

namespace {
using EmGraphSamples = std::vector<EmHistorySample>;

// The first sample at or after x.
EmGraphSamples::const_iterator EmGraphFirstAtOrAfter(const EmGraphSamples& samples, int32_t x) {
    // A binary search, so the samples must be in ascending order of x; the same holds for the
    // search below.
    return std::lower_bound(samples.begin(), samples.end(), x,
                            [](const EmHistorySample& s, int32_t v) { return s.x < v; });
}
// One past the last sample at or before x.
EmGraphSamples::const_iterator EmGraphPastAtOrBefore(EmGraphSamples::const_iterator from,
                                                     const EmGraphSamples& samples, int32_t x) {
    return std::upper_bound(from, samples.end(), x,
                            [](int32_t v, const EmHistorySample& s) { return v < s.x; });
}

// A pixel coordinate kept well inside the integer range.
int32_t EmGraphClampPixel(double v) {
    constexpr double kLimit = 1 << 24;
    // Written as a negated comparison so that a NaN lands here too. Converting a NaN or an
    // out-of-range double to int32_t is undefined behaviour, so both must be caught before the
    // cast.
    if (!(v > -kLimit))
        return static_cast<int32_t>(-kLimit);
    if (v > kLimit)
        return static_cast<int32_t>(kLimit);
    return static_cast<int32_t>(v);
}

std::string EmGraphFormat(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}
std::string EmGraphFormatInt(int64_t value) {
    return std::to_string(value);
}

// The frame number ("%d") or local time ("hh:mm:ss") of x; empty when it
// has none.
std::string EmGraphTimeText(const EmHistoryMap& history, int32_t x, bool localTime) {
    // A result of 0 from FormatTimeAt means text was filled; for the frame number a negative
    // result means there is none.
    if (localTime) {
        char text[32] = {};
        return history.FormatTimeAt(x, text) == 0 ? std::string(text) : std::string();
    }
    const int32_t frame = history.FrameNumberAt(x);
    return frame < 0 ? std::string() : EmGraphFormatInt(frame);
}
} // namespace

EmGraphModel::EmGraphModel() = default;

void EmGraphModel::ReadExtent(const EmHistoryMap& history) {
    SetExtent(history.FirstX(), history.LastX());
}

void EmGraphModel::SetExtent(int32_t firstX, int32_t lastX) {
    firstX_ = firstX;
    // Never below firstX_, so the span that the scroll limits and the x axis compute cannot be
    // negative.
    lastX_ = std::max(lastX, firstX);
}

void EmGraphModel::Rebind(const EmHistoryMap* history) {
    // Colours, cursor values and visible marks belong to the old history and go, while the series
    // themselves stay with their shapes and line styles. The scroll limits still reflect the old
    // extent until UpdateLayout runs.
    for (auto& [id, series] : series_)
        series.labels.clear();
    if (history)
        ReadExtent(*history);
    else
        SetExtent(0, 0);
}

// The marks come from BuildCurves, so this counts the legend rows of the last scene built.
int32_t EmGraphModel::VisibleRows(const EmGraphSeries& series) const {
    int32_t rows = 0;
    for (const auto& [label, state] : series.labels)
        rows += state.visible ? 1 : 0;
    return rows;
}

void EmGraphModel::UpdateLayout(int32_t cx, int32_t cy, bool keepXStart) {
    (void)keepXStart; // the bar always shows xStart: taking its position keeps it
    // The 250 pixels are the width kept outside the plot; ZoomIn and ZoomOut add the same 250 to
    // get back to cx, so the three must agree. The height has a floor of 160, which may exceed a
    // small window.
    plotWidth_ = std::max(cx - 250, 0);
    plotHeight_ = std::max(cy - 50, 160);
    clientHeight_ = cy;
    int64_t rows = 0;
    // One header row per series plus its visible labels, the same count BuildScene uses to place
    // the legend.
    for (const auto& [id, series] : series_)
        rows += 1 + VisibleRows(series);
    vScrollMax_ = static_cast<int32_t>(std::max<int64_t>(rows * kRowHeight - cy + 20, 0));
    vScrollPos_ = std::clamp(vScrollPos_, 0, vScrollMax_);
    const int64_t span = static_cast<int64_t>(lastX_) - firstX_;
    // The plot's width in x units. With a width of 800 and zoom 0.5 that is 1600, so a span of
    // 5000 leaves a scroll limit of 3400; a span that fits leaves 0.
    const auto visible = static_cast<int64_t>(std::floor(plotWidth_ / zoom_));
    hScrollMax_ = static_cast<int32_t>(std::max<int64_t>(span - visible, 0));
    ApplyFollow();
}

// Needs an up-to-date hScrollMax_, so UpdateLayout calls it last. Without following, the start
// moves only when it lies beyond the limit.
void EmGraphModel::ApplyFollow() {
    if (followNewest_)
        xStart_ = hScrollMax_;
    else
        xStart_ = std::min(xStart_, hScrollMax_);
}

bool EmGraphModel::AddSeries(int32_t itemId, EmGraphMarkerShape shape, EmGraphLineStyle lineStyle) {
    if (!EmGraphFindItem(itemId))
        return false;
    // An item already present gets the new shape and line style but keeps its labels, and the
    // selection moves only for a newly added one.
    const auto [it, added] = series_.try_emplace(itemId);
    it->second.shape = shape;
    it->second.lineStyle = lineStyle;
    if (added)
        selected_ = itemId;
    return true;
}

void EmGraphModel::RemoveSeries(int32_t itemId) {
    if (series_.erase(itemId) == 0)
        return;
    // Removing the selected series passes the selection to the first one left. With none left it
    // becomes -1, for which EmGraphFindItem gives null, so the scene has no y axis or cursor
    // value.
    if (selected_ == itemId)
        selected_ = series_.empty() ? -1 : series_.begin()->first;
}

void EmGraphModel::SelectSeries(int32_t itemId) {
    if (series_.count(itemId))
        selected_ = itemId;
}

EmGraphSeries* EmGraphModel::FindSeries(int32_t itemId) {
    const auto it = series_.find(itemId);
    return it == series_.end() ? nullptr : &it->second;
}

// The number of x units between ticks so that labels do not overlap: 1 if a single unit is wide
// enough, else a multiple of 5. A width of 60 at zoom 8 gives ceil(60 / 40) = 2, so 10 units or 80
// pixels. The upper clamp keeps the product with 5 inside int32_t.
int32_t EmGraphModel::LabelStep(int32_t labelWidth, float zoom) {
    if (static_cast<float>(labelWidth) <= zoom)
        return 1;
    // k runs 5, 10, 15, ... until k x zoom reaches the width.
    const double fives = std::ceil(static_cast<double>(labelWidth) / (5.0 * zoom));
    return static_cast<int32_t>(std::clamp(fives, 1.0, 1e8)) * 5;
}

int32_t EmGraphModel::PixelX(int32_t x) const {
    // The difference is taken in double, so distant values cannot overflow. The result must not
    // decrease as x grows, because BuildCurves searches by pixel column: with xStart_ 100 and zoom
    // 0.5, x = 102 and 103 both fall in column kLeft + 1.
    return EmGraphClampPixel(kLeft + std::floor((static_cast<double>(x) - xStart_) * zoom_));
}

void EmGraphModel::BuildXAxis(const EmHistoryMap& history, int32_t labelWidth, EmGraphScene& scene) const {
    const int32_t k = LabelStep(labelWidth, zoom_);
    const double dx = static_cast<double>(k) * zoom_;
    const int64_t lastV = static_cast<int64_t>(lastX_) - firstX_;
    // The position is summed as a double and truncated per tick, so a fractional spacing does not
    // drift by a pixel at each step.
    double px = scene.left;
    for (int64_t v = xStart_; v <= lastV && static_cast<int32_t>(px) <= scene.right; v += k, px += dx)
        scene.xTicks.push_back(
            {static_cast<int32_t>(px), EmGraphTimeText(history, static_cast<int32_t>(v), useLocalTime_)});
}

void EmGraphModel::BuildYAxis(const EmGraphTableEntry& e, EmGraphScene& scene) const {
    scene.yAxis = true;
    const double d = e.scale == 0 ? 1.0 : e.scale;
    const double lo = e.minValue / d;
    const double hi = e.maxValue / d;
    if (!(hi > lo))
        return;
    const double perUnit = (scene.bottom - scene.top) / (hi - lo);
    // Grows tenfold until at most ten steps cover the range. For -120 to -25, n runs 950, 95, 9.5,
    // which makes the step 10 and the labels -120, -110 and so on up to -30.
    double step = 0.1;
    for (double n = (hi - lo) * 10; n > 10; n /= 10)
        step *= 10;
    const double major = step * perUnit;
    const double minor = major / 10;
    const char* format = e.scale == 0 ? "%.0f" : "%.1f";
    int i = 0;
    // v is recomputed from i instead of summed, so rounding errors do not build up; the small
    // margin keeps the top label when hi falls on a step.
    for (double v = lo; v < hi + 0.0001; v = lo + (++i) * step) {
        const int32_t y = scene.bottom - static_cast<int32_t>(i * major);
        scene.yLabels.push_back({y, EmGraphFormat(format, v)});
        // Minor ticks closer than 4 pixels are left out.
        if (minor < 4)
            continue;
        for (int j = 1; j <= 9; ++j) {
            const int32_t my = y - static_cast<int32_t>(j * minor);
            if (my < scene.top)
                break;
            scene.yMinorTicks.push_back(my);
        }
    }
}

void EmGraphModel::BuildCurves(const EmHistoryMap& history, int32_t itemId, EmGraphSeries& series,
                               EmGraphSceneSeries& out) {
    // Cleared before the early return below, so an item absent from the history gets no legend
    // rows. The label entries themselves stay, keeping colour and cursor value while out of view.
    for (auto& [label, state] : series.labels)
        state.visible = false;
    const auto item = history.Items().find(itemId);
    const EmGraphTableEntry* e = EmGraphFindItem(itemId);
    if (item == history.Items().end() || !e)
        return;
    const double range = static_cast<double>(e->maxValue) - e->minValue;
    const int32_t bottom = kTop + plotHeight_;
    // One x unit beyond the visible width, computed in 64 bits and then limited to int32_t, as the
    // sum can pass its range near the end.
    const int64_t endX = static_cast<int64_t>(xStart_) + static_cast<int64_t>(plotWidth_ / zoom_ + 1);
    const auto endValue = static_cast<int32_t>(std::min<int64_t>(endX, std::numeric_limits<int32_t>::max()));
    for (const auto& [label, samples] : item->second) {
        const auto first = EmGraphFirstAtOrAfter(samples, xStart_);
        if (first == samples.end())
            continue;
        const auto past = EmGraphPastAtOrBefore(first, samples, endValue);
        // Samples exist on both sides of the window or after it, but none inside: the label gets
        // neither a curve nor a legend row.
        if (past == first)
            continue;
        auto found = series.labels.find(label);
        // The colour is worked out once, when the label first comes into view. Its cursor value
        // starts at 0 until UpdateCursorValues runs.
        if (found == series.labels.end())
            found =
                series.labels.emplace(label, EmGraphLabelState{EmGraphLabelColor(label, itemId), 0, 0, false})
                    .first;
        found->second.visible = true;
        EmGraphCurve curve;
        curve.label = label;
        curve.color = found->second.color;
        // Samples that share a pixel column add nothing but that column's
        // first, lowest, highest and last point (in their order): a curve
        // keeps at most four points per column however many samples it has,
        // and a column's samples are only compared, not converted.
        const double yScale = range == 0 ? 0 : (bottom - kTop) / range;
        // Pixel y grows downwards, so the minimum maps to bottom and the maximum to kTop. In the
        // RSCP range with a plot height of 160, raw -307200 (-75 on the axis) lies floor(184320 x
        // 160 / 389120) = 75 pixels above the bottom.
        auto pixelY = [&](int32_t value) {
            return EmGraphClampPixel(bottom -
                                     std::floor((static_cast<double>(value) - e->minValue) * yScale));
        };
        curve.points.reserve(static_cast<size_t>(std::min<int64_t>(past - first, 4 * (plotWidth_ + 2))));
        for (auto s = first; s != past;) {
            const int32_t px = PixelX(s->x);
            // The first sample of the next column. The sample at s is itself in column px, so end
            // lies past s and the loop moves on each time.
            const auto end =
                std::upper_bound(s, past, px, [this](int32_t column, const EmHistorySample& sample) {
                    return column < PixelX(sample.x);
                });
            auto low = s, high = s; // the largest and the smallest value
            for (auto t = s + 1; t != end; ++t) {
                if (t->value > low->value)
                    low = t;
                if (t->value < high->value)
                    high = t;
            }
            // The four are in sample order, so duplicates are neighbours and comparing with the
            // previous one is enough. Values 5, 9, 2, 6, 4 in one column keep 5, 9, 2, 4; a single
            // sample gives one point.
            EmGraphSamples::const_iterator kept[4] = {s, std::min(low, high), std::max(low, high), end - 1};
            for (int k = 0; k < 4; ++k)
                if (k == 0 || kept[k] != kept[k - 1])
                    curve.points.push_back({px, pixelY(kept[k]->value)});
            s = end;
        }
        out.curves.push_back(std::move(curve));
    }
}

void EmGraphModel::BuildCursor(const EmHistoryMap& history, EmGraphScene& scene) const {
    scene.cursorY = scene.bottom - cursorY_;
    scene.cursorPx = PixelX(cursorX_);
    scene.cursorLine = scene.left < scene.cursorPx && scene.cursorPx < scene.left + plotWidth_;
    // The time shows at the left edge too, where the line is not drawn. It uses the opposite
    // format to the x axis: a frame number when the axis shows local time, and the reverse.
    if (scene.left <= scene.cursorPx && scene.cursorPx < scene.left + plotWidth_)
        scene.cursorTime = EmGraphTimeText(history, cursorX_, !useLocalTime_);
    const EmGraphTableEntry* e = EmGraphFindItem(selected_);
    if (!e || e->maxValue == e->minValue)
        return;
    // Pixels per raw unit, the inverse of the mapping in BuildCurves. cursorY_ counts upwards from
    // the bottom: 80 of 160 pixels in the RSCP range gives raw -296960, shown as "-72.50".
    const double perRaw =
        static_cast<double>(scene.bottom - scene.top) / (static_cast<double>(e->maxValue) - e->minValue);
    const double raw = cursorY_ / perRaw + e->minValue;
    scene.cursorValue =
        e->scale == 0 ? EmGraphFormatInt(static_cast<int64_t>(raw)) : EmGraphFormat("%.2f", raw / e->scale);
}

EmGraphScene EmGraphModel::BuildScene(const EmHistoryMap& history, int32_t labelWidth) {
    EmGraphScene scene;
    scene.left = kLeft;
    scene.top = kTop;
    scene.right = plotWidth_ + kLeft;
    scene.bottom = plotHeight_ + kTop;
    scene.legendX = plotWidth_ + 52;
    scene.legendHeaderY = kTop - vScrollPos_;
    BuildXAxis(history, labelWidth, scene);
    if (const EmGraphTableEntry* e = EmGraphFindItem(selected_))
        BuildYAxis(*e, scene);
    int32_t legendY = kTop - vScrollPos_;
    for (auto& [id, series] : series_) {
        const EmGraphTableEntry* e = EmGraphFindItem(id);
        EmGraphSceneSeries out;
        out.itemId = id;
        out.name = e ? e->name : "";
        out.selected = id == selected_;
        out.shape = series.shape;
        out.lineStyle = series.lineStyle;
        out.legendY = legendY;
        // Must come before the rows are collected, because it sets the visible marks and adds new
        // labels.
        BuildCurves(history, id, series, out);
        for (const auto& [label, state] : series.labels) {
            if (!state.visible)
                continue;
            const bool scaled = e && e->scale != 0;
            out.rows.push_back({label, state.color,
                                scaled ? EmGraphFormat("%.3f", static_cast<double>(state.value) / e->scale)
                                       : EmGraphFormatInt(state.value)});
        }
        legendY += kRowHeight * static_cast<int32_t>(out.rows.size()) + kRowHeight;
        scene.series.push_back(std::move(out));
    }
    BuildCursor(history, scene);
    return scene;
}

void EmGraphModel::UpdateCursorValues(const EmHistoryMap& history) {
    for (auto& [id, series] : series_) {
        const auto item = history.Items().find(id);
        if (item == history.Items().end())
            continue;
        // Goes through labels that BuildCurves has already added, so a label that has not yet been
        // in view gets no value here.
        for (auto& [label, state] : series.labels) {
            const auto samples = item->second.find(label);
            if (samples == item->second.end())
                continue;
            // The value holds from its sample until the next one: with samples at x 10, 20 and 30,
            // a cursor at 25 takes the one at 20.
            const auto past = EmGraphPastAtOrBefore(samples->second.begin(), samples->second, cursorX_);
            if (past == samples->second.begin())
                continue; // every sample lies after the cursor
            state.sampleX = std::prev(past)->x;
            state.value = std::prev(past)->value;
        }
    }
}

EmGraphModel::ClickResult EmGraphModel::OnLeftButton(int32_t x, int32_t y) {
    const int32_t legendLeft = plotWidth_ + kLeft;
    if (x > legendLeft) {
        if (y < kTop)
            return ClickResult::OpenDialog;
        // Walks the legend with the same offsets as BuildScene, including the scroll position; a
        // change to the row layout has to be made in both. A click on a label row matches no
        // header and ends in None.
        int32_t t = kTop - vScrollPos_;
        for (auto& [id, series] : series_) {
            if (t < y && y < t + kRowHeight) {
                // The first kRowHeight pixels of a header act as its remove button. The return
                // must follow at once, since RemoveSeries erases the element the loop stands on.
                if (x < legendLeft + kRowHeight) {
                    RemoveSeries(id);
                    return ClickResult::Removed;
                }
                selected_ = id;
                return ClickResult::Selected;
            }
            t += kRowHeight * VisibleRows(series) + kRowHeight;
        }
        return ClickResult::None;
    }
    if (x >= kLeft && y < plotHeight_ + kTop) {
        // The inverse of PixelX: 30 pixels into the plot at zoom 0.5 is 60 units after xStart_.
        const int64_t at = static_cast<int64_t>(xStart_) + static_cast<int64_t>((x - kLeft) / zoom_);
        cursorX_ =
            static_cast<int32_t>(std::clamp<int64_t>(at, firstX_, std::numeric_limits<int32_t>::max()));
        // Stored as a height above the plot's bottom; a click above the plot's top is held at the
        // full height.
        cursorY_ = std::min(plotHeight_, plotHeight_ + kTop - y);
        return ClickResult::CursorMoved;
    }
    return ClickResult::None;
}

void EmGraphModel::ZoomIn() {
    const double visible = plotWidth_ / zoom_;
    // Zooms around the cursor if it is in view, else around the middle, and puts that point at the
    // centre. With width 800, xStart_ 1000 and the cursor at 2000, going from 0.25 to 0.5 makes
    // the new start 2000 - 800 = 1200. UpdateLayout then applies the new scroll limit, or the
    // newest position when following.
    const double c = xStart_ <= cursorX_ && cursorX_ <= xStart_ + visible ? cursorX_ : xStart_ + visible / 2;
    zoom_ = std::min(2 * zoom_, kMaxZoom);
    xStart_ = static_cast<int32_t>(std::clamp(c - plotWidth_ / (2.0 * zoom_), 0.0, 2147483647.0));
    UpdateLayout(plotWidth_ + 250, clientHeight_, true);
}

void EmGraphModel::ZoomOut() {
    const double visible = plotWidth_ / zoom_;
    // Same centre as in ZoomIn, but the visible width grows, so the start moves back and is held
    // at 0 or above.
    const double c = xStart_ <= cursorX_ && cursorX_ <= xStart_ + visible ? cursorX_ : xStart_ + visible / 2;
    zoom_ = std::max(zoom_ / 2, kMinZoom);
    xStart_ = static_cast<int32_t>(std::clamp(c - plotWidth_ / (2.0 * zoom_), 0.0, 2147483647.0));
    UpdateLayout(plotWidth_ + 250, clientHeight_, true);
}

int32_t EmGraphModel::HScroll(EmScrollCode code, int32_t trackPos) {
    followNewest_ = xStart_ == hScrollMax_;
    // A page is the plot's width in x units (at most 800 x 4096).
    const auto page = static_cast<int32_t>(plotWidth_ / zoom_);
    const int32_t step = EmPageScroll::StepFor(code, xStart_, hScrollMax_, trackPos, page);
    xStart_ += step;
    return step;
}

int32_t EmGraphModel::VScroll(EmScrollCode code, int32_t trackPos) {
    // A page here is a single legend row, whereas HScroll passes the whole plot width.
    const int32_t step = EmPageScroll::StepFor(code, vScrollPos_, vScrollMax_, trackPos, kRowHeight);
    vScrollPos_ += step;
    return step;
}

void EmGraphModel::Restore(int32_t xStart, int32_t vScrollPos, const EmGraphConfig* saved) {
    // Only the lower bound is applied here; UpdateLayout brings both positions under their upper
    // limits.
    xStart_ = std::max(xStart, 0);
    vScrollPos_ = std::max(vScrollPos, 0);
    attached_ = true;
    if (!saved)
        return;
    constexpr int32_t kLastShape = static_cast<int32_t>(EmGraphMarkerShape::None);
    constexpr int32_t kLastStyle = static_cast<int32_t>(EmGraphLineStyle::None);
    for (const EmGraphItem& item : saved->items) {
        // Checked before the casts to the enums; a bad entry is skipped and the rest still load.
        // AddSeries drops unknown item ids in the same way.
        if (item.shape < 0 || item.shape > kLastShape || item.lineStyle < 0 || item.lineStyle > kLastStyle)
            continue;
        AddSeries(item.itemId, static_cast<EmGraphMarkerShape>(item.shape),
                  static_cast<EmGraphLineStyle>(item.lineStyle));
    }
    // A saved zoom outside the limits, or a NaN, fails the comparison and the current zoom stays.
    if (saved->zoom >= kMinZoom && saved->zoom <= kMaxZoom)
        zoom_ = saved->zoom;
}

bool EmGraphModel::Store(EmGraphConfig& config) const {
    // Refuses until Restore has run and leaves config untouched, so a model that was not loaded
    // cannot replace saved items with its empty list.
    if (!attached_)
        return false;
    config.items.clear();
    for (const auto& [id, series] : series_)
        config.items.insert({id, static_cast<int32_t>(series.shape), static_cast<int32_t>(series.lineStyle)});
    config.zoom = zoom_;
    return true;
}
