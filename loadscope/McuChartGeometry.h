#pragma once
// The geometry of the usage and ratio charts: row and plot sizes, scroll
// ranges, the sample step and its zoom, the selected sample of a time, the
// band levels of the stacked distribution and the extra-information scale.
// Pure arithmetic, so the charts' layouts are checked without a window.
#include <cstdint>

// ------------------------------------------------------------ history
inline constexpr int kMcuChartLeft = 100;        // x of every plot area
inline constexpr int kMcuChartOutside = 130;     // width kept outside the plot
inline constexpr int kMcuMaxSampleStep = 50;
inline constexpr int kMcuMinSampleStep = 2;

struct McuHistoryLayout {
    int plotWidth = 0;
    int rowHeight = 0;
    int verticalMax = 0;
    int horizontalMax = 0;
};
// One row per task, each plot a multiple of 100 pixels high (at least 100).
McuHistoryLayout McuHistoryLayoutOf(int cx, int cy, int rows, int sampleCount, int step);
// Whether the row whose top is y0 shows in a client cy high scrolled down
// by verticalPos; reach is how far the row's texts stand out above and below
// it (the axis title, the sample labels).
bool McuHistoryRowVisible(int y0, int rowHeight, int reach, int verticalPos, int cy);
int McuHistoryZoomIn(int step);
int McuHistoryZoomOut(int step);
// The sample a zoom keeps in the middle: the selected one when visible.
int McuZoomCentre(int selected, int firstVisible, int plotWidth, int step);
// The first visible sample after a zoom to newStep around centre.
int McuZoomFirstVisible(int centre, int plotWidth, int newStep);
// The sample under x (clicks left of the plot pick the first visible).
int McuSampleAt(int x, int plotWidth, int step, int firstVisible, int sampleCount);
// The sample of a synchronised time: 0 before the range, the last after it.
// period 0 (a chart without samples) gives -1: nothing to select.
int McuSampleOfTime(uint64_t time, uint64_t start, uint64_t end, uint64_t period, int sampleCount);
// The first of 1, 5, 10, 15, ... with step x unit >= need.
int McuLabelStep(int unit, int need);

// ------------------------------------------------------------ distribution
struct McuAreaLayout {
    int plotWidth = 0;
    int plotHeight = 0;
    int step = 0;
    int verticalMax = 0;
    int horizontalMax = 0;
};
// The plot takes the client's height less 60 pixels, and at least this
// much: a frame of a usual size shows the whole plot (with the baseline,
// where the bands begin) without scrolling.
inline constexpr int kMcuLeastAreaPlotHeight = 200;
// fit: the step that shows every sample (at least 50 pixels); otherwise
// the current step, widened until the samples fill the plot.
McuAreaLayout McuAreaLayoutOf(int cx, int cy, int legendWidth, int legendHeight, int sampleCount, int step,
                              bool fit);
int McuAreaZoomIn(int step, int plotWidth);
// Stops where every sample fits the width.
int McuAreaZoomOut(int step, int plotWidth, int sampleCount);
// A band's upper level: never below 0 when the rows overshoot.
inline float McuBandLevel(float cumulative, float ratio) {
    const float level = cumulative + ratio;
    return level < 0.0f ? 0.0f : level;
}
// The span of the extra-information scale (2 when max - min is below 3).
int64_t McuOverlaySpan(int lo, int hi);
// y of an extra-information value v over [lo, lo + span] on a plot of height
// h with baseline b; false for a value below lo (no point).
bool McuOverlayY(int v, int lo, int64_t span, int h, int b, int& y);

// ------------------------------------------------------------ ratio bars
struct McuBarLayout {
    int barWidth = 1;   // pixels of a 100 % bar
    float scale = 0.0f; // pixels per percent
};
// The bars of a window cx wide whose "100.00%" label is textWidth wide.
McuBarLayout McuBarLayoutOf(int cx, int textWidth);
// The average chart: bottom of the bars for n of them, vertical range.
int McuAverageChartBottom(int n);
int McuAverageVerticalMax(int n, int cy);
// The task/function chart: blocks of entries bars each.
int McuTaskChartVerticalMax(int blocks, int entries, int cy);
// A bar's length: the scaled ratio, at least 2 pixels.
int McuBarLength(double ratio, float scale);
