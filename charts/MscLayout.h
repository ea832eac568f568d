#pragma once
// The arithmetic of the message sequence chart, without a window: module
// columns with their zoom, row slots, the two scroll ranges and the scroll
// code table, the hit tests (row, arrow with its tip, module box, column),
// selecting a row, zoom, swapping two columns by a dropped box, the hover
// line and tip, and the painting onto a ChartCanvas. CMscView (charts/ui)
// wraps it with scroll bars, mouse, keys, the tip and the clipboard.
//
//   MscLayout layout(rows);
//   layout.SetMeasure(...);          // the view's font
//   layout.BuildModules();
//   layout.Resize(width, height, vbarWidth, hbarHeight);
//   layout.Draw(canvas);
//
// Geometry: module boxes centred at y 40; lifelines 150 x zoom apart right
// of the 160-pixel frame/time column; rows 36 apart from y 80 (the first
// slot at y 98). A module scrolled off to the left has x -100.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "ChartBlocks.h"
#include "ChartCanvas.h"
#include "MscRowSource.h"

enum class MscScrollCode { LineUp, LineDown, PageUp, PageDown, Top, Bottom, ThumbPosition, ThumbTrack, EndScroll };

// What a mouse move asks of the view.
struct MscHover {
    bool hoverLine = false; // the dotted line is shown at hoverY
    int hoverY = -1;
    bool tip = false;       // show text at (x, y) of the view
    int tipX = 0;
    int tipY = 0;
    std::string tipText;
    // Bands of the view to repaint (the old and the new hover line).
    std::vector<ChartRect> invalidate;
};

class MscLayout {
public:
    static constexpr int kColumnWidth = 150;
    static constexpr int kRowHeight = 36;
    static constexpr int kBoxCentreY = 40;
    static constexpr int kLeftMargin = 160;
    static constexpr int kRowTop = 80;
    static constexpr int kOffLeft = -100;
    static constexpr double kZoomInStep = 0.3;
    static constexpr double kZoomOutStep = 0.2;

    static constexpr ChartColor kColumnPen = ChartRgb(108, 108, 108);
    static constexpr ChartColor kColumnBrush = ChartRgb(255, 255, 206);
    static constexpr ChartColor kArrowPen = ChartRgb(0, 0, 255);
    static constexpr ChartColor kLifelinePen = ChartRgb(180, 180, 180);
    static constexpr ChartColor kHoverPen = ChartRgb(180, 180, 180);
    static constexpr ChartColor kMessageColor = ChartRgb(155, 0, 155);
    static constexpr ChartColor kSelectedLabel = ChartRgb(181, 255, 144);
    static constexpr ChartColor kBackground = ChartRgb(255, 255, 255);
    static constexpr const char* kColumnTitle = "Frame # : System Time";

    using Measure = std::function<ChartSize(std::string_view text)>;

    explicit MscLayout(MscRowSource& rows);

    // The text extents of the view's font (Arial 9 pt); without one, 6
    // pixels a character and 12 high.
    void SetMeasure(Measure measure) { measure_ = std::move(measure); }

    // Module boxes from the source's module set (ascending ids), the row
    // count, and the first visible module back to the start.
    void BuildModules();
    // BuildModules afresh, then the scroll ranges.
    void Reload();
    // Boxes before the first module at x -100; the others from the left
    // margin on, 2 x half apart.
    void LayoutModules();
    void SetFirstModule(int n);

    // A new client size: chart area, scroll ranges and row slots.
    void Resize(int width, int height, int vbarWidth, int hbarHeight);
    void BuildRowSlots();
    void UpdateScrollRanges();

    // The bar's new position for a scroll code from position p and limit L
    // (kept inside 0 .. L, as the bar keeps it).
    static int ScrollPosition(MscScrollCode code, int p, int limit, int thumb = 0);
    // Vertical and horizontal scrolling; true when the position changed.
    bool ScrollRows(MscScrollCode code, int thumb = 0);
    bool ScrollModules(MscScrollCode code, int thumb = 0);

    // Hit tests in view coordinates.
    int RowFromPoint(int x, int y, int* slotY = nullptr) const;
    int ArrowFromPoint(int x, int y, ChartRect* tip = nullptr);
    // Index into Modules(); -1 for none.
    int ModuleFromPoint(int x, int y) const;
    int ModuleAtColumn(int x) const;

    // Selects the row and scrolls it and its left module into view; false
    // (nothing changes) when it is selected already or cannot be read.
    bool SelectRow(int row);
    // SelectRow of the record's row; false when the chart has no such row.
    bool GoToRecord(int32_t record);
    // The click selection: the arrow under the point, or none (-1).
    int ClickRow(int x, int y);

    bool CanZoomIn() const { return zoom_ < 3.0; }
    bool CanZoomOut() const { return zoom_ > 1.0; }
    void ZoomIn();
    void ZoomOut();

    // The dropped box onto the column at x, swapped with the box dragged
    // from this chart (dragSource, an index into Modules()); false when
    // there was nothing to swap.
    bool DropModule(const CModuleRect& dropped, int dragSource, int x);

    MscHover MouseMove(int x, int y);

    void Draw(ChartCanvas& dc);
    void DrawArrow(ChartCanvas& dc, int y, const MscRow& row, bool selected);

    // ---- state
    const std::vector<CModuleRect>& Modules() const { return modules_; }
    // x of the module's lifeline; -100 for none.
    int ModuleX(int32_t id) const;
    const std::vector<int>& RowSlots() const { return rowSlots_; }
    int FirstModule() const { return firstModule_; }
    int FirstRow() const { return firstRow_; }
    void SetFirstRow(int row) { firstRow_ = row; }
    int RowCount() const { return rowCount_; }
    int ModuleCount() const { return moduleCount_; }
    int SelectedRow() const { return selectedRow_; }
    void SetSelectedRow(int row) { selectedRow_ = row; }
    double Zoom() const { return zoom_; }
    int Half() const;
    int HoverY() const { return hoverY_; }
    ChartRect ChartArea() const { return chart_; }
    int VScrollMax() const { return vMax_; }
    int VScrollPos() const { return vPos_; }
    int HScrollMax() const { return hMax_; }
    int HScrollPos() const { return hPos_; }
    MscRowSource& Rows() { return rows_; }

private:
    ChartSize Extent(std::string_view text) const;
    bool ReadRow(int row, MscRow& out) { return rows_.ReadRow(row, out); }
    int IndexOfModule(int32_t id) const;
    void SetModuleX(int32_t id, int x) { moduleX_[id] = x; }

    MscRowSource& rows_;
    Measure measure_;
    ChartRect chart_{0, 0, 1000, 1000};
    int clientWidth_ = 1000;
    int clientHeight_ = 1000;
    int vbarWidth_ = 0;
    std::vector<CModuleRect> modules_;
    std::map<int32_t, int> moduleX_;
    std::vector<int> rowSlots_;
    int firstModule_ = 0;
    int firstRow_ = 0;
    int moduleCount_ = 0;
    int rowCount_ = 0;
    double zoom_ = 1.0;
    int selectedRow_ = -1;
    int hoverY_ = -1;
    int vMax_ = 0;
    int vPos_ = 0;
    int hMax_ = 0;
    int hPos_ = 0;
};
