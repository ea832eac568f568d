/*
 * Computes the pixel layout, scroll ranges and zoom steps of the history, distribution and
 * ratio-bar charts from plain integers, keeping no state between calls. A layout function turns
 * the client size and sample count into plot sizes and scroll limits, and the zoom and hit-test
 * functions then work on the plot width and step it produced. When a zoom changes the step, the
 * centre sample has to be taken with the old step before the first visible sample is derived with
 * the new one.
 */
#include "McuChartGeometry.h"

#include <algorithm>
#include <cmath>

McuHistoryLayout McuHistoryLayoutOf(int cx, int cy, int rows, int sampleCount, int step) {
    McuHistoryLayout l;
    l.plotWidth = std::max(0, cx - kMcuChartOutside);
    if (rows > 0) {
        // Each row gives up 60 pixels around its plot, and the plot is rounded down to a multiple
        // of 100. With cy 500 and 4 rows, 480 / 4 - 60 = 60 is raised to 100, so rowHeight is 160
        // and verticalMax 640 - 480 = 160.
        double h = std::floor(static_cast<double>(cy - 20) / rows) - 60;
        if (h < 100)
            h = 100;
        l.rowHeight = 100 * static_cast<int>(std::floor(h / 100)) + 60;
        l.verticalMax = std::max(0, l.rowHeight * rows - cy + 20);
    }
    l.horizontalMax = std::max(0, sampleCount - l.plotWidth / std::max(step, 1));
    return l;
}

bool McuHistoryRowVisible(int y0, int rowHeight, int reach, int verticalPos, int cy) {
    // Widened to 64 bits so that adding the reach or the scroll position cannot overflow. A row
    // that only touches an edge of the client does not count as visible.
    const int64_t top = static_cast<int64_t>(y0) - reach;
    const int64_t bottom = static_cast<int64_t>(y0) + rowHeight + reach;
    return bottom > verticalPos && top < static_cast<int64_t>(verticalPos) + cy;
}

int McuHistoryZoomIn(int step) {
    return std::min(2 * step, kMcuMaxSampleStep);
}

int McuHistoryZoomOut(int step) {
    return std::max(step / 2, kMcuMinSampleStep);
}

int McuZoomCentre(int selected, int firstVisible, int plotWidth, int step) {
    const int visible = plotWidth / std::max(step, 1);
    if (selected >= firstVisible && selected <= firstVisible + visible)
        return selected;
    return (visible + 2 * firstVisible) / 2;
}

int McuZoomFirstVisible(int centre, int plotWidth, int newStep) {
    return std::max(0, centre - (plotWidth / std::max(newStep, 1)) / 2);
}

int McuSampleAt(int x, int plotWidth, int step, int firstVisible, int sampleCount) {
    if (x < kMcuChartLeft)
        return firstVisible;
    const int sample = std::min(x - kMcuChartLeft, plotWidth) / std::max(step, 1) + firstVisible;
    return std::max(0, std::min(sample, sampleCount - 1));
}

int McuSampleOfTime(uint64_t time, uint64_t start, uint64_t end, uint64_t period, int sampleCount) {
    if (period == 0 || sampleCount <= 0)
        return -1;
    // Times outside the range are settled first, since the unsigned subtraction below would wrap
    // for a time before start.
    if (time < start)
        return 0;
    if (time > end)
        return sampleCount - 1;
    const uint64_t sample = (time - start) / period;
    // The end itself can divide to one past the last sample: over 0 to 1000 with period 100 and 10
    // samples, time 1000 gives 10 and is held at 9.
    return static_cast<int>(std::min<uint64_t>(sample, static_cast<uint64_t>(sampleCount - 1)));
}

int McuLabelStep(int unit, int need) {
    if (unit >= need)
        return 1;
    int step = 5;
    // The bound on step ends the loop even when unit is 0 or negative. With unit 4 and need 50 the
    // products are 20, 40, 60, so the step is 15.
    while (static_cast<int64_t>(step) * unit < need && step < (1 << 28))
        step += 5;
    return step;
}

McuAreaLayout McuAreaLayoutOf(int cx, int cy, int legendWidth, int legendHeight, int sampleCount, int step,
                              bool fit) {
    McuAreaLayout l;
    l.plotWidth = std::max(100, cx - legendWidth - 130);
    l.plotHeight = std::max(kMcuLeastAreaPlotHeight, cy - 60);
    const int n = sampleCount;
    if (fit)
        l.step = n >= 2 ? std::max(50, l.plotWidth / (n - 1)) : l.plotWidth;
    else
        l.step = n >= 2 ? std::min(l.plotWidth, std::max(step, l.plotWidth / (n - 1))) : l.plotWidth;
    l.step = std::max(l.step, 1);
    l.verticalMax = std::max(0, std::max(l.plotHeight + 60, legendHeight + 10) - cy);
    // Samples sit on both borders of the plot, hence the + 1: 600 pixels at step 60 show 11
    // samples.
    l.horizontalMax = std::max(0, n - (l.plotWidth / l.step + 1));
    return l;
}

int McuAreaZoomIn(int step, int plotWidth) {
    return std::min(plotWidth, 2 * step);
}

int McuAreaZoomOut(int step, int plotWidth, int sampleCount) {
    const int h = std::max(step / 2, kMcuMinSampleStep);
    if (sampleCount < 2)
        return std::max(plotWidth, h);
    return std::max(h, plotWidth / (sampleCount - 1));
}

int64_t McuOverlaySpan(int lo, int hi) {
    const int64_t span = static_cast<int64_t>(hi) - lo;
    return span < 3 ? 2 : span;
}

bool McuOverlayY(int v, int lo, int64_t span, int h, int b, int& y) {
    // Only values below lo are refused, and y is then left as it was; a value above lo + span gets
    // a y above the plot.
    if (v < lo || span <= 0)
        return false;
    const int64_t offset = (static_cast<int64_t>(v) - lo) * h / span;
    y = static_cast<int>(b - offset);
    return true;
}

McuBarLayout McuBarLayoutOf(int cx, int textWidth) {
    McuBarLayout l;
    l.barWidth = std::max(1, cx - textWidth - 107);
    l.scale = static_cast<float>(l.barWidth) / 100.0f;
    return l;
}

int McuAverageChartBottom(int n) {
    return 25 * std::max(n, 1) + 40;
}

int McuAverageVerticalMax(int n, int cy) {
    return std::max(0, 25 * n - cy + 90);
}

int McuTaskChartVerticalMax(int blocks, int entries, int cy) {
    return std::max(0, 25 * entries * blocks + 60 * blocks - cy + 30);
}

int McuBarLength(double ratio, float scale) {
    const double length = static_cast<double>(scale) * ratio;
    // Written as a negation so that a NaN ratio also gives 2 pixels; the cap below keeps the
    // conversion within int.
    if (!(length >= 2.0))
        return 2;
    return length > 1e9 ? 1000000000 : static_cast<int>(length);
}
