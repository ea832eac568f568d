#pragma once
// The engineering-mode graph without a window: the built-in item table, the
// series the user plots with their styles and per-label states, the layout
// of plot and legend, scrolling, zoom, the cursor, the legend's hit test and
// the scene one painting draws.
//
// The history belongs to a decoder that appends to it on another thread:
// every call that takes an EmHistoryMap runs under that decoder's lock, and
// BuildScene copies what one painting needs (the visible samples as pixels,
// the axis and legend texts), so that painting runs without the lock.
//
//   EmGraphModel model;
//   model.ReadExtent(history);                  // under the lock
//   model.UpdateLayout(width, height, false);
//   EmGraphScene scene = model.BuildScene(history, labelWidth); // under the lock
//   ... paint scene ...
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "EmPageScroll.h"
#include "SettingsTypes.h"

class EmHistoryMap;

// One entry of the built-in item table: the series number in the decoder's
// history, the name the dialog and the legend show, and the y range in raw
// units with the raw units per shown unit.
struct EmGraphTableEntry {
    uint32_t id;
    char name[32];
    int32_t maxValue;
    int32_t minValue;
    int32_t scale;
};

inline constexpr uint32_t kEmGraphTableEnd = 0xFFFF;
inline constexpr int kEmGraphItemCount = 32;

// The 32 items in dialog order, then the end entry (id 0xFFFF).
const std::array<EmGraphTableEntry, kEmGraphItemCount + 1>& EmGraphItemTable();
// The entry of an id (0 to 32); null for 4 and any other id.
const EmGraphTableEntry* EmGraphFindItem(int64_t id);
// The items the dialog offers, in table order: without 19-22 on a database
// for TDD, without 23-32 otherwise.
std::vector<const EmGraphTableEntry*> EmGraphDialogItems(bool tdd);

enum class EmGraphMarkerShape : int32_t { Rect = 0, Circle = 1, Triangle = 2, Cross = 3, Bar = 4, None = 5 };
enum class EmGraphLineStyle : int32_t { Direct = 0, Dash = 1, Dot = 2, Edge = 3, EdgeDot = 4, None = 5 };

// Colours are COLORREF values (0x00BBGGRR).
inline constexpr int kEmGraphPaletteSize = 178;
const std::array<uint32_t, kEmGraphPaletteSize>& EmGraphPalette();
// The colour of a label: the palette entry of the sum of its character codes,
// plus the item id for the label "W".
uint32_t EmGraphLabelColor(const std::string& label, int32_t itemId);

struct EmGraphLabelState {
    uint32_t color = 0;
    int32_t sampleX = 0; // the sample at the cursor
    int32_t value = 0;
    bool visible = false; // samples inside the visible window at the last painting
};

struct EmGraphSeries {
    EmGraphMarkerShape shape = EmGraphMarkerShape::Rect;
    EmGraphLineStyle lineStyle = EmGraphLineStyle::Direct;
    std::map<std::string, EmGraphLabelState, std::less<>> labels;
};

// ------------------------------------------------------------ the scene

struct EmGraphPoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const EmGraphPoint&) const = default;
};
struct EmGraphText {
    int32_t pos = 0;  // pixel x (x axis) or y (y axis) the text belongs to
    std::string text; // empty: a tick without text
};
struct EmGraphCurve {
    std::string label;
    uint32_t color = 0;
    std::vector<EmGraphPoint> points; // the drawn samples, in pixels
};
struct EmGraphLegendRow {
    std::string label;
    uint32_t color = 0;
    std::string value; // the value at the cursor
};
struct EmGraphSceneSeries {
    int32_t itemId = 0;
    std::string name;
    bool selected = false;
    EmGraphMarkerShape shape = EmGraphMarkerShape::Rect;
    EmGraphLineStyle lineStyle = EmGraphLineStyle::Direct;
    int32_t legendY = 0;
    std::vector<EmGraphCurve> curves;
    std::vector<EmGraphLegendRow> rows; // the labels with samples in view
};
struct EmGraphScene {
    int32_t left = 50, top = 20, right = 50, bottom = 20;
    int32_t legendX = 0;       // the legend column's x
    int32_t legendHeaderY = 0; // the "+" box's baseline
    std::vector<EmGraphText> xTicks;
    bool yAxis = false;               // an item is selected: values on the y axis
    std::vector<EmGraphText> yLabels; // major ticks with their values
    std::vector<int32_t> yMinorTicks;
    std::vector<EmGraphSceneSeries> series;
    int32_t cursorY = 0;     // the horizontal cursor line
    bool cursorLine = false; // the vertical line inside the plot
    int32_t cursorPx = 0;    // its pixel x
    std::string cursorTime;  // the time label (empty: none)
    std::string cursorValue; // the selected item's value at the cursor height
};

// ------------------------------------------------------------ the model

class EmGraphModel {
public:
    static constexpr int32_t kLeft = 50;
    static constexpr int32_t kTop = 20;
    static constexpr int32_t kRowHeight = 14;
    static constexpr float kMaxZoom = 5.0f;
    // Zoom out stops here, so that the label step and the page step stay
    // finite and in range.
    static constexpr float kMinZoom = 1.0f / 4096.0f;
    static constexpr float kInitialZoom = 0.25f;

    EmGraphModel();

    // First and last x of the history (after binding and at every refresh).
    void ReadExtent(const EmHistoryMap& history);
    void SetExtent(int32_t firstX, int32_t lastX);
    // A history of another decoder: its extent; the labels' states go, the
    // items, styles and zoom stay.
    void Rebind(const EmHistoryMap* history);

    // Client size cx by cy; keepXStart keeps the left edge (zoom).
    void UpdateLayout(int32_t cx, int32_t cy, bool keepXStart);

    // Adds a series (an existing one takes only the shape and style; a new
    // one becomes the selected); false for an id without table entry.
    bool AddSeries(int32_t itemId, EmGraphMarkerShape shape, EmGraphLineStyle lineStyle);
    // A removed selected series passes the selection to the first remaining.
    void RemoveSeries(int32_t itemId);
    void SelectSeries(int32_t itemId);
    // The selected item's id; -1 when none.
    int32_t SelectedId() const { return selected_; }

    // The labels' visible rows, the curves' drawn samples, the texts: reads
    // the history (hold its lock) and updates the label states.
    EmGraphScene BuildScene(const EmHistoryMap& history, int32_t labelWidth);
    // The x-axis label step for a label width in pixels.
    static int32_t LabelStep(int32_t labelWidth, float zoom);

    // Every label state the history also has takes the sample at or last
    // before the cursor.
    void UpdateCursorValues(const EmHistoryMap& history);
    void SetCursorX(int32_t x) { cursorX_ = x; }

    // A left click.
    enum class ClickResult { None, OpenDialog, Removed, Selected, CursorMoved };
    ClickResult OnLeftButton(int32_t x, int32_t y);

    void ZoomIn();
    void ZoomOut();
    // Scroll-bar actions; the step taken (0: none).
    int32_t HScroll(EmScrollCode code, int32_t trackPos);
    int32_t VScroll(EmScrollCode code, int32_t trackPos);

    // The scroll positions and the saved items of the graph (the restore
    // message); a saved zoom outside the zoom range, an item without table
    // entry and a shape or style out of range are not taken.
    void Restore(int32_t xStart, int32_t vScrollPos, const EmGraphConfig* saved);
    // The items and zoom to keep; nothing (false) before the first restore.
    bool Store(EmGraphConfig& config) const;

    const std::map<int32_t, EmGraphSeries>& Series() const { return series_; }
    EmGraphSeries* FindSeries(int32_t itemId);

    int32_t XStart() const { return xStart_; }
    int32_t VScrollPos() const { return vScrollPos_; }
    int32_t HScrollMax() const { return hScrollMax_; }
    int32_t VScrollMax() const { return vScrollMax_; }
    int32_t CursorX() const { return cursorX_; }
    int32_t CursorY() const { return cursorY_; }
    int32_t PlotWidth() const { return plotWidth_; }
    int32_t PlotHeight() const { return plotHeight_; }
    float Zoom() const { return zoom_; }
    int32_t FirstX() const { return firstX_; }
    int32_t LastX() const { return lastX_; }
    bool Attached() const { return attached_; }
    bool FollowNewest() const { return followNewest_; }
    void SetFollowNewest(bool on) { followNewest_ = on; }
    bool UseLocalTime() const { return useLocalTime_; }
    void SetUseLocalTime(bool on) { useLocalTime_ = on; }

private:
    int32_t VisibleRows(const EmGraphSeries& series) const;
    void ApplyFollow();
    void BuildXAxis(const EmHistoryMap& history, int32_t labelWidth, EmGraphScene& scene) const;
    void BuildYAxis(const EmGraphTableEntry& entry, EmGraphScene& scene) const;
    void BuildCurves(const EmHistoryMap& history, int32_t itemId, EmGraphSeries& series,
                     EmGraphSceneSeries& out);
    void BuildCursor(const EmHistoryMap& history, EmGraphScene& scene) const;
    int32_t PixelX(int32_t x) const;

    int32_t vScrollPos_ = 0;
    int32_t xStart_ = 0;
    int32_t vScrollMax_ = 0;
    int32_t hScrollMax_ = 0;
    int32_t cursorX_ = 0;
    int32_t cursorY_ = 0;
    int32_t plotWidth_ = 0;
    int32_t plotHeight_ = 160;
    int32_t clientHeight_ = 0;
    float zoom_ = kInitialZoom;
    int32_t lastX_ = 0;
    int32_t firstX_ = 0;
    std::map<int32_t, EmGraphSeries> series_;
    int32_t selected_ = -1;
    bool followNewest_ = true;
    bool attached_ = false;
    bool useLocalTime_ = false;
};
