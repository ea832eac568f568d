#pragma once
// The Tx power window's three stacked scatter charts without a window: Tx
// power (0..33 dBm), Rx power (-120..-20 dBm) and TAC (-16..16) of one SIM's
// record set over a common time axis, with their geometry, scales, zoom,
// cursor, slot filters, hit test and tooltips. It draws through a
// ChartCanvas; the window (CTxPowerView) owns the scroll bars, the menu and
// the tooltip.
//
// Geometry: the plot starts at x = 100 and is the window width less 150
// wide; chart j occupies the band 50 + j h .. 50 + (j + 1) h (h at least
// 240), its baseline (the lowest value) at (j + 1) h - 30. Times are
// milliseconds from the record set's first point; the scale is pixels per
// millisecond (at most 50; zooming out stops where the whole set fits the
// plot). Points are in time order: the visible ones are found by binary
// search, for painting and for hit tests.
#include <cstdint>
#include <string>
#include <vector>

#include "ChartCanvas.h"

struct SimReportRecord;

class TxPowerPlot {
public:
    static constexpr int kLeft = 100;
    static constexpr int kTop = 50;
    static constexpr int kChartCount = 3;
    static constexpr float kMaxScale = 50.0f;
    static constexpr int64_t kMsPerDay = 86400000;
    static constexpr ChartColor kRed = 0x0000FF;
    static constexpr ChartColor kColours[5] = {0x005D3F, 0xFF0000, 0x2697EA, 0x9D9D00, 0x0000FF};
    static constexpr const char* kNote = "Note: If Pairon 3G switchable feature is enabled, please check the "
                                         "latest [SIM Switch Info] in System Trace View.";
    enum Chart { kTx = 0, kRx = 1, kTac = 2 };

    struct ChartInfo {
        const char* title;
        int yMin;
        int yMax;
        std::vector<const char*> legend;
        ChartRect rect; // as last drawn
    };

    TxPowerPlot();

    // The record set shown (null: none); start, end and span from its points.
    void SetRecordSet(const SimReportRecord* set);
    const SimReportRecord* RecordSet() const { return set_; }
    // The same record set at another address (start and end stay).
    void Rebind(const SimReportRecord* set) { set_ = set; }
    int64_t Start() const { return start_; }
    int64_t Span() const { return span_; }

    // Sizes from the client size; toEnd: the horizontal position at its
    // maximum; keepHorizontal: the position stays as set (else it comes from
    // the scroll bar: the same value here).
    void Layout(int cx, int cy, bool toEnd);
    int PlotWidth() const { return plotWidth_; }
    int ChartHeight() const { return chartHeight_; }
    int VerticalMax() const { return vMax_; }
    int VerticalPos() const { return vPos_; }
    int64_t HorizontalMax() const { return hMax_; }
    int64_t HorizontalPos() const { return hPos_; }
    void SetVerticalPos(int pos);
    void SetHorizontalPos(int64_t pos);
    float Scale() const { return scale_; }
    // The scale at which the whole record set fills the plot (at most 50).
    float FitScale() const;
    // The milliseconds the plot shows at the scale.
    double VisibleSpan() const { return plotWidth_ / static_cast<double>(scale_); }

    // Doubling (up to 50) or halving (down to the fit) the scale around the
    // cursor when it is visible, else around the middle of the window.
    void ZoomIn();
    void ZoomOut();

    double Cursor() const { return cursor_; }
    // A left click: the cursor moves; the tooltip text of the point hit ("" none).
    std::string Click(int x, int y);
    // The chart whose plot a context menu at y addresses; -1 between charts.
    int ChartAt(int y) const;

    int SlotFilter(int chart) const { return chart == kTx ? txSlot_ : chart == kRx ? rxSlot_ : -1; }
    void SetSlotFilter(int chart, int slot);
    bool autoScroll = true;

    // Label steps: values per label of the value axis (s pixels per unit),
    // milliseconds per label of the time axis.
    static int ValueLabelStep(int s, int textHeight);
    static int64_t TimeLabelStep(float scale, int textWidth);
    // (ms + start) modulo a day as "hh:mm:ss:mmm".
    std::string FormatTime(int64_t ms) const;

    const std::vector<ChartInfo>& Charts() const { return charts_; }
    int Baseline(int chart) const { return (chart + 1) * chartHeight_ - 30; }
    // Pixels per unit of the chart's values.
    int ValueScale(int chart) const;

    // The whole view; the caller holds the record set still.
    void Draw(ChartCanvas& dc);

private:
    template <class Entry>
    std::pair<size_t, size_t> VisibleRange(const std::vector<Entry>& points) const;
    void DrawPoints(ChartCanvas& dc, int chart);
    void DrawValueAxis(ChartCanvas& dc, int chart);
    void DrawTimeAxis(ChartCanvas& dc, int chart);
    std::string HitTest(int chart, int x, int y) const;
    int PointX(int64_t time) const;

    const SimReportRecord* set_ = nullptr;
    std::vector<ChartInfo> charts_;
    int64_t start_ = 0;
    int64_t span_ = 0;
    int plotWidth_ = 0;
    int chartHeight_ = 240;
    int vPos_ = 0;
    int vMax_ = 0;
    int64_t hPos_ = 0;
    int64_t hMax_ = 0;
    float scale_ = kMaxScale;
    double cursor_ = 0;
    int txSlot_ = -1;
    int rxSlot_ = -1;
    int clientWidth_ = 0;
    int clientHeight_ = 0;
    // The squares drawn at the current x: per y of the band being drawn and
    // colour, the generation of the x that drew one.
    std::vector<uint64_t> marks_;
    uint64_t markGeneration_ = 0;
};
