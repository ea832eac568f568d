#pragma once
// The RAZE timeline's state without a window: the canvas geometry, the
// mapping of QBit times to pixels, the visible index range of every job
// list, the two scroll ranges and the rows of the relative outlook. The
// timeline window (CMcuView) keeps one and paints from it; its scroll bars
// show the positions kept here.
//
// Time to x: x(t) = leftMargin + (t - timeOffset) x pixelsPerQBit, the
// difference unsigned, the product in double and truncated. An x above
// 2^31 - 1 is off the canvas (XOf gives kOffCanvasX for any such product,
// never forming an integer from a product that does not fit).
#include <cstdint>
#include <string>
#include <vector>

class McuJobList;

class McuTimelineGeometry {
public:
    static constexpr int kLeftMargin = 80;
    static constexpr int kTopMargin = 30;
    static constexpr int kRightMargin = 30;
    static constexpr int kRowHeight = 20;
    static constexpr int kHScrollPage = 30;
    static constexpr int64_t kMaxCanvasX = 0x7FFFFFFF;
    static constexpr int64_t kOffCanvasX = kMaxCanvasX + 1;

    // ------------------------------------------------------------ mapping
    int64_t XOf(uint64_t t) const;
    // The width of a span, kOffCanvasX when it passes 2^31 - 1.
    int64_t WidthOf(uint64_t span) const;
    static bool OffCanvas(int64_t x) { return x > kMaxCanvasX; }
    int RightEnd() const { return leftMargin + axisWidth; }
    // The QBit time under a pixel column (before the axis: timeOffset).
    uint64_t TimeAtX(int x) const;

    // ------------------------------------------------------------ layout
    // The geometry of a client area with a horizontal bar of barHeight.
    void InitCanvas(int clientWidth, int clientHeight, int barHeight);
    // Back to the start of the log: idle ratio, cursor, indices, ranges, rows.
    void Init(const McuJobList& list);
    // Interrupt names (by number), task names, function and source-mark
    // names of the list, each in its order.
    static void GetJobNameList(const McuJobList& list, std::vector<std::string>& irqs,
                               std::vector<std::string>& tasks, std::vector<std::string>& functions,
                               std::vector<std::string>& sourceMarks);
    // Tasks first, then interrupts.
    void InitRelativeList(const McuJobList& list);
    void Cal_VisibleIndex(const McuJobList& list);
    void SetHScrollRange(const McuJobList& list);
    void SetVScrollRange(const McuJobList& list);
    void Cal_HScrollPos(const McuJobList& list);
    void Cal_HTimeOffset(const McuJobList& list);
    void Cal_VScrollPos();
    void Cal_VTimeOffset() { firstRow = vScrollMin - vScrollPos + vScrollMax; }
    // A resize: layout, both ranges, the offset and the row clamped.
    void OnSize(const McuJobList& list, int clientWidth, int clientHeight, int barHeight);
    // The bars moved by the user: true when the position changed.
    bool HScrollTo(const McuJobList& list, int position);
    bool VScrollTo(int position);
    // Rows of the relative outlook (shown names only).
    int RowCount(const McuJobList& list) const;
    // The zoom level (pixels per QBit = 2 x level); keeps the left time.
    void SetZoom(const McuJobList& list, float level);
    // The zoom commands after zoomLevel changed: the cursor stays where it is
    // when it is in the window, else the middle of the window stays in the
    // middle; the offset never goes below 0.
    void Zoom(const McuJobList& list);
    // The cursor to t (limited to the log); the window is centred on t when t
    // lies outside it. True when the window moved.
    bool GoTo(const McuJobList& list, uint64_t t);
    // The window holds t.
    bool InWindow(uint64_t t) const { return timeOffset <= t && t <= timeOffset + visibleQBits; }

    // ------------------------------------------------------------ state
    int hScrollPos = 0;
    int vScrollPos = 0;
    int hScrollMax = 0;
    int vScrollMax = 0;
    int hScrollMin = 0;
    int vScrollMin = 0;
    int idleRatio = 0;
    int axisWidth = 0;
    int axisHeight = 0;
    uint64_t visibleQBits = 0;
    float zoomLevel = 1.0f;
    float baseScale = 2.0f;
    float pixelsPerQBit = 2.0f;
    uint64_t timeOffset = 0;
    int firstRow = 0;
    int leftMargin = kLeftMargin;
    int canvasBottom = 100;
    int firstJob = 0, lastJob = 0;
    int firstCustomJob = 0, lastCustomJob = 0;
    int firstSourceMark = 0, lastSourceMark = 0;
    int firstExtraInfo = 0, lastExtraInfo = 0;
    std::vector<int> firstHWJob, lastHWJob;
    std::vector<int> firstCustomJobCS, lastCustomJobCS;
    uint64_t curTime = 100;
    int selectedMarker = -1;
    int rangeSelection[2] = {-1, -1};
    int pixelMarker[2] = {0, 0};
    std::vector<std::string> relativeList;
    std::vector<bool> extraInfoShown;
    std::vector<int> extraInfoValues;
    bool showCustomLogging = true;
    bool contextSwitch = true;

private:
    void FitVisibleQBits();
};

// The line the timeline shows while it is at its start (zoom level 1, the
// log's beginning) and the log runs past the window: where the rest is and
// how to reach it. Empty otherwise.
std::string McuStartHint(const McuTimelineGeometry& g, uint64_t endTime);
