#pragma once
// The software-trace timeline without a window: its scroll and zoom state,
// the canvas geometry, the rows (tasks, or task-function pairs) and the lines
// each row is drawn with. The timeline window (CSWTRView) keeps one and
// paints what it computes.
//
// Geometry (client pixels): the X axis starts at x0 = 160 and is
// chartWidth = client width - 190 long; the plot runs from y 30 down to the
// axis at chartHeight + 30 (chartHeight = client height - 130, or 100 for a
// client lower than 230). Unit u lies at x0 + (u - firstUnit) x pixelsPerUnit;
// row k has its base line at chartHeight + 25 - 20 k while that is below 50
// (row 0 always), low at base - 5 and high at base - 15.
//
// A row's lines are those of walking every job from the first visible one,
// low for the jobs of other rows and high for its own; the row walks only its
// own jobs (the stretches between them are low) and leaves out what another
// line of the same pixel column already covers, so that a page of many jobs
// per pixel costs little.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "RARUJobList.h"

// One straight line of a row's step curve.
struct SwtrLine {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool operator==(const SwtrLine&) const = default;
};

// A frame boundary: its x and the frame number shown under it.
struct SwtrFrameMark {
    double x = 0;
    int32_t frame = 0;
};

class SwtrTimelineGeometry {
public:
    static constexpr int kX0 = 160;
    static constexpr int kTop = 30;
    static constexpr int kRowHeight = 20;
    // Width a row name may take in the left margin.
    static constexpr int kRowNameWidth = 155;

    // ------------------------------------------------------------ layout
    // Both row lists from the list's names, each in reverse order of its set.
    void InitRelativeList(const RARUJobList& list);
    // The rows of the active display.
    int RowCount() const;
    // chartWidth, chartHeight, visibleUnits, both limits, both positions
    // clamped to them.
    void UpdateScrollRange(const RARUJobList& list, int clientWidth, int clientHeight);
    // Positions, firstUnit back to 0 and the cursor to 100.
    void ResetScrollbar();
    void Cal_VisibleIndex(const RARUJobList& list);
    // The state of a new or reloaded window (before the layout).
    void Init(const RARUJobList& list);

    int AxisY() const { return chartHeight + kTop; }
    double XOf(double unit) const { return kX0 + (unit - firstUnit) * static_cast<double>(pixelsPerUnit); }
    int XEnd() const { return kX0 + chartWidth; }
    // Base line of row k, and whether row k is drawn at all.
    int RowY(int k) const { return chartHeight + 25 - kRowHeight * k; }
    bool RowShown(int k) const { return k == 0 || RowY(k) > 50; }
    // Index into the active row list of row k (may be out of range).
    int RowEntry(int k) const { return vScrollMax - vScrollPos + k; }

    // ------------------------------------------------------------ scrolling
    // A step of a scroll bar as the window's bars report it: the new
    // position clamped to 0..limit; true when it changed (a horizontal move
    // also finds the first visible job again).
    bool HScrollTo(const RARUJobList& list, int position);
    bool VScrollTo(int position);
    // Zoom: doubles or halves pixelsPerUnit.
    void ZoomIn(const RARUJobList& list) { pixelsPerUnit *= 2; AfterZoom(list); }
    void ZoomOut(const RARUJobList& list) { pixelsPerUnit /= 2; AfterZoom(list); }
    // Expand to the units a and b (nothing when equal).
    void Expand(const RARUJobList& list, int a, int b);

    // ------------------------------------------------------------ drawing
    // The lines of a task row at base line y (DrawJob_Task).
    std::vector<SwtrLine> TaskRowLines(const RARUJobList& list, const std::string& task, int y) const;
    // The lines of a task-function row (DrawJob_Function).
    std::vector<SwtrLine> FunctionRowLines(const RARUJobList& list, const std::string& task,
                                           const std::string& function, int y) const;
    // Tick step t and label step m of the X axis for labels labelWidth wide.
    void XAxisSteps(int labelWidth, int& tick, int& label) const;
    // The frame boundaries of the visible units.
    std::vector<SwtrFrameMark> FrameMarks(const RARUJobList& list) const;
    // The label text of a row of the function display: "[%s] %s", or "[IDLE]".
    static std::string FunctionRowLabel(const std::string& task, const std::string& function);

    // ------------------------------------------------------------ state
    int vScrollPos = 0;
    int vScrollMax = 0;
    int firstUnit = 0;
    int hScrollMax = 0;
    int firstJobIndex = 0;
    bool displayByFunction = false;
    int chartWidth = 0;
    int chartHeight = 0;
    int visibleUnits = 0;
    float pixelsPerUnit = 2.0f;
    bool showFrameInfo = false;
    float unitsPerFrame = 0;
    int curUnit = 100;
    int selectedMarker = -1;
    int rangeStartMarker = -1;
    int rangeEndMarker = -1;
    std::vector<std::string> visibleTasks;
    std::vector<std::pair<std::string, std::string>> visibleFunctions;

private:
    // The positions of the jobs of every task and of every task-function
    // row, so that a row walks its own jobs only; made again when the list
    // changed since.
    // A row's job: its position in the list, its first unit and the unit
    // after its last. A row walks these alone, in order, without reading the
    // list, and steps over a pixel column's jobs by their ends.
    struct RowJob {
        int at = 0;
        int32_t start = 0;
        int64_t end = 0;
    };
    using RowJobs = std::vector<RowJob>;
    struct RowIndex {
        const RARUJobList* list = nullptr;
        size_t jobs = 0;
        int totalUnits = 0;
        // Every job starts where the one before it ended or later, and ends
        // no earlier than it starts (not so after a negative or saturated
        // unit count): only then may a row step over a column's jobs.
        bool ordered = true;
        std::map<std::string, RowJobs> byTask;
        std::map<std::pair<std::string, std::string>, RowJobs> byFunction;
    };
    const RowIndex& Index(const RARUJobList& list) const;
    void AfterZoom(const RARUJobList& list);
    std::vector<SwtrLine> RowLines(int y, bool ownEdges, bool ordered, const RowJobs& own) const;
    int clientWidth_ = 0;
    int clientHeight_ = 0;
    mutable RowIndex index_;
};
