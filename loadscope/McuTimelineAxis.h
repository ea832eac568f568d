#pragma once
// The tick steps, labels and zoom limits of the RAZE timeline's axes, as
// plain functions the timeline paints from and tests drive directly.
//
// The QBit and execution-time axes share a minor step (QBits between small
// ticks, so that ticks stay at least 2 pixels apart) and a label step (QBits
// between labelled ticks, so that labels keep 10 pixels of space).
#include <cstdint>
#include <string>
#include <vector>

class McuTimelineGeometry;

// 1 at 2 or more pixels per QBit; else the smallest power of two m with
// m x pixelsPerQBit >= 2.
uint64_t McuMinorStep(float pixelsPerQBit);
// QBit axis: max(minor, clockBase), raised until it is a multiple of 5 whose
// width leaves labelWidth + 10 pixels.
uint64_t McuClockLabelStep(uint64_t minor, int clockBase, float pixelsPerQBit, int labelWidth);
// Execution-time axis: the smallest multiple of minor whose width leaves
// labelWidth + 10 pixels.
uint64_t McuTimeLabelStep(uint64_t minor, float pixelsPerQBit, int labelWidth);

// The label of a tick time on the QBit axis ("%I64d" of t / clockBase).
std::string McuClockLabel(uint64_t t, int clockBase);
// The label on the execution-time axis: milliseconds times timeBase ("%f").
std::string McuTimeLabel(uint64_t t, int timeBase);
// "QBit (x%d)" and "Execute Time (x1/%.1fE%I64d ms)".
std::string McuClockUnitText(int clockBase);
std::string McuTimeUnitText(int timeBase);

// The ticks of a QBit or execution-time axis over the geometry's window:
// the x of every minor tick (the axis line runs to the last), and the time
// and x of every labelled tick.
struct McuAxisTicks {
    int lineStartX = 0; // the axis line from the left end to here, then on through the minor ticks
    std::vector<int> minorX;
    std::vector<std::pair<uint64_t, int>> labels;
};
McuAxisTicks McuComputeAxisTicks(const McuTimelineGeometry& geo, uint64_t minor, uint64_t labelStep);

// The three label lanes of the count axis: the lane (0-2) a label of width
// at lx goes to, -1 when all three would overlap it. lanes holds the ends.
struct McuCountLanes {
    int ends[3] = {-1, -1, -1};
    int Place(int lx, int width);
};

// The zoom commands' limits: zoom in while the level is at most 100, zoom
// out while it is at least 0.00001.
inline bool McuCanZoomIn(float level) {
    return level <= 100.0f;
}
inline bool McuCanZoomOut(float level) {
    return level >= 0.00001f;
}
