/*
 * Keeps the level window of the received-level chart and copies the measurement ring into the
 * chart's series. MakeChart creates every series at full length, and Fill later overwrites points
 * in place. Zooming and panning change only the model's own numbers, so ApplyLevels has to follow
 * before the chart shows them. Fill sets the time axis but leaves the level axis alone.
 */
#include "HistoryPageModel.h"

#include <algorithm>

#include "CGraph.h"

namespace {
constexpr HistorySeriesEntry kHistorySeries[HistoryPageModel::kSeriesCount] = {
    {"Serving Cell", 0x0000FF}, {"Top 1", 0x3399FF}, {"Top 2", 0x00C000},  {"Top 3", 0xFF0000},
    {"Top 4", 0x9933FF},        {"Top 5", 0xCF9300}, {"Top 6", 0x000080},  {"Top 7", 0x007C54},
    {"Top 8", 0xC00000},        {"Top 9", 0xCC0099}, {"Top 10", 0x808080},
};
constexpr int32_t kHistoryIntervals[] = {20, 10, 5, 2, 1};
// Each span is 20 intervals of its level, so one pan step moves the window by a twentieth of its
// height at any zoom.
constexpr int32_t kHistorySpans[] = {400, 200, 100, 40, 20};
constexpr int32_t kHistorySecondsPerPoint = 5;
constexpr int32_t kHistoryWindowSeconds = 600;
} // namespace

const HistorySeriesEntry& HistoryPageModel::Series(int index) {
    return kHistorySeries[std::clamp(index, 0, kSeriesCount - 1)];
}

int32_t HistoryPageModel::Interval(int level) {
    return kHistoryIntervals[std::clamp(level, 0, kMaxZoomLevel)];
}

int32_t HistoryPageModel::Span(int level) {
    return kHistorySpans[std::clamp(level, 0, kMaxZoomLevel)];
}

std::unique_ptr<CGraph> HistoryPageModel::MakeChart() const {
    auto chart = std::make_unique<CGraph>(21);
    chart->SetTitle("History of Received Level");
    chart->SetXLabelAngle(0);
    chart->SetXAxisLabel("Time (sec)");
    chart->SetYAxisLabel("Received Level");
    ApplyLevels(*chart);
    chart->SetXTickLimits(0, kHistoryWindowSeconds, 100);
    chart->SetGridLines(1);
    for (int s = 0; s < kSeriesCount; ++s) {
        auto series = std::make_unique<CGraphSeries>();
        // All points are created here because Fill only sets existing ones by index and never adds
        // any.
        for (int i = 0; i < kPoints; ++i) {
            series->AddData(i, 0);
            series->SetDataExtra(i, 10, 0, 0, 0);
        }
        chart->AddSeries(std::move(series));
        chart->SetDataColor(s, kHistorySeries[s].color);
    }
    return chart;
}

void HistoryPageModel::XRange(int32_t count, int32_t& minimum, int32_t& maximum) {
    if (count < kPoints) {
        minimum = 0;
        maximum = kHistoryWindowSeconds;
        return;
    }
    // The product is 64 bits wide because a count above 429496729 would overflow 32 bits; both
    // ends are then capped at INT32_MAX. With 121 samples the end is 605 and the axis runs 5..605.
    const int64_t end = static_cast<int64_t>(count) * kHistorySecondsPerPoint;
    maximum = static_cast<int32_t>(std::min<int64_t>(end, INT32_MAX));
    minimum = static_cast<int32_t>(std::min<int64_t>(end - kHistoryWindowSeconds, INT32_MAX));
}

void HistoryPageModel::Fill(CGraph& chart, int32_t start, int32_t count,
                            const EMInfoDecoder::MeasurementRing& ring) const {
    int32_t minimum = 0, maximum = 0;
    XRange(count, minimum, maximum);
    chart.SetXTickLimits(minimum, maximum, 100);
    // A zero or negative count writes no points, yet the axis above is still set to 0..600.
    const int n = std::clamp<int32_t>(count, 0, kPoints);
    const int seriesCount = std::min(chart.SeriesCount(), kSeriesCount);
    for (int s = 0; s < seriesCount; ++s) {
        CGraphSeries* series = chart.Series(s);
        // Every series starts again at the same slot, so point i is the same moment in all of
        // them.
        int32_t slot = std::clamp<int32_t>(start, 0, kPoints - 1);
        for (int i = 0; i < n; ++i) {
            const EMInfoDecoder::RingSample& sample = ring[static_cast<size_t>(s)][static_cast<size_t>(slot)];
            series->SetData(i, sample.level);
            series->SetDataExtra(i, sample.arfcn, 0, 0, 0);
            slot = EMInfoDecoder::NextMeasurementSlot(slot);
        }
    }
}

void HistoryPageModel::ApplyLevels(CGraph& chart) const {
    chart.SetYTickLimits(levelBottom_, levelTop_, Interval(zoomLevel_));
}

void HistoryPageModel::ZoomIn() {
    if (zoomLevel_ >= kMaxZoomLevel)
        return;
    ++zoomLevel_;
    // The top is the fixed edge: -50..-450 becomes -50..-250 at level 1.
    levelBottom_ = levelTop_ - Span(zoomLevel_);
}

void HistoryPageModel::ZoomOut() {
    if (zoomLevel_ <= 0)
        return;
    --zoomLevel_;
    levelBottom_ = levelTop_ - Span(zoomLevel_);
    // The wider span may reach below the lower limit, so the window is lifted in whole intervals.
    // From top -60 at level 1 the bottom becomes -460, one step of 20 gives -440 with top -40, and
    // the check below settles it at -50..-450.
    while (levelBottom_ < kLevelBottomLimit) {
        levelBottom_ += Interval(zoomLevel_);
        levelTop_ += Interval(zoomLevel_);
    }
    if (levelTop_ > kLevelTopLimit) {
        levelTop_ = kLevelTopLimit;
        levelBottom_ = kLevelTopLimit - Span(zoomLevel_);
    }
}

void HistoryPageModel::PanUp(int n) {
    for (int i = 0; i < n && levelTop_ < kLevelTopLimit; ++i) {
        levelTop_ += Interval(zoomLevel_);
        levelBottom_ += Interval(zoomLevel_);
    }
}

void HistoryPageModel::PanDown(int n) {
    for (int i = 0; i < n && levelBottom_ >= kLevelBottomLimit + 1; ++i) {
        levelTop_ -= Interval(zoomLevel_);
        levelBottom_ -= Interval(zoomLevel_);
    }
}

void HistoryPageModel::Drag(int dy) {
    if (dy < 0)
        PanUp(-dy);
    else
        PanDown(dy);
}

void HistoryPageModel::SetLevels(int zoomLevel, int32_t bottom, int32_t top) {
    // Only the zoom level is clamped. The bottom and top are taken as given, and the next
    // effective zoom derives the bottom from the top again.
    zoomLevel_ = std::clamp(zoomLevel, 0, kMaxZoomLevel);
    levelBottom_ = bottom;
    levelTop_ = top;
}
