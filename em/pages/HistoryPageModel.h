#pragma once
// The received-level history page without a window: the series table, the
// level axis's zoom and panning between -450 and -50 quarter dBm, the time
// axis's range by the ring's count, and the chart (type 21) filled from the
// measurement ring of a decoder.
//
//   HistoryPageModel model;
//   std::unique_ptr<CGraph> chart = model.MakeChart();
//   model.Fill(*chart, state.start, state.count, ring);  // each timer tick
//   model.ZoomIn(); model.ApplyLevels(*chart);
#include <cstdint>
#include <memory>

#include "EMInfoDecoder.h"

class CGraph;

struct HistorySeriesEntry {
    const char* name;
    uint32_t color; // COLORREF
};

class HistoryPageModel {
public:
    static constexpr int kSeriesCount = EMInfoDecoder::kRingSeries;
    static constexpr int kPoints = EMInfoDecoder::kRingSlots;
    static constexpr int32_t kLevelTopLimit = -50;
    static constexpr int32_t kLevelBottomLimit = -450;
    static constexpr int kMaxZoomLevel = 4;

    static const HistorySeriesEntry& Series(int index);
    // The zoom table: tick interval and visible span of a level (0 to 4).
    static int32_t Interval(int level);
    static int32_t Span(int level);

    // The chart with its titles, ranges, series and colours; null when it
    // cannot be made.
    std::unique_ptr<CGraph> MakeChart() const;
    // The time axis for a ring count: 0..600 before 121 samples, else the
    // last 600 seconds of 5 per sample.
    static void XRange(int32_t count, int32_t& minimum, int32_t& maximum);
    // One timer tick: the x range and the first min(count, 121) points of
    // every series from the ring's slots, oldest first.
    void Fill(CGraph& chart, int32_t start, int32_t count, const EMInfoDecoder::MeasurementRing& ring) const;
    // The level window and interval into the chart.
    void ApplyLevels(CGraph& chart) const;

    void ZoomIn();
    void ZoomOut();
    // Pans the level window n intervals (up: towards -50).
    void PanUp(int n);
    void PanDown(int n);
    // A drag of dy pixels (negative: up) pans by |dy| steps.
    void Drag(int dy);

    bool ZoomInEnabled() const { return zoomLevel_ < kMaxZoomLevel; }
    bool ZoomOutEnabled() const { return zoomLevel_ > 0; }
    // Where the keyboard focus goes: Zoom Out once the level passes 3.
    bool FocusOnZoomOut() const { return zoomLevel_ > 3; }

    int ZoomLevel() const { return zoomLevel_; }
    int32_t LevelTop() const { return levelTop_; }
    int32_t LevelBottom() const { return levelBottom_; }
    void SetLevels(int zoomLevel, int32_t bottom, int32_t top);

private:
    int zoomLevel_ = 0;
    int32_t levelTop_ = kLevelTopLimit;
    int32_t levelBottom_ = kLevelBottomLimit;
};
