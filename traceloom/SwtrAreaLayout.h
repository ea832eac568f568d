#pragma once
// The percentage chart's layout without a window: plot size, column width,
// zoom, scroll limits, the column under the pointer and the column a
// synchronised unit selects.
//
// The plot starts at x 100; it is chartWidth = client width - legend width -
// 130 (at least 100) wide and chartHeight = client height - 60 (at least 500)
// high; column i lies at 100 + (i - firstColumn) x columnWidth.
#include <cstdint>

class SwtrAreaLayout {
public:
    static constexpr int kX0 = 100;
    // The chart takes the client's height less 60 pixels, and at least
    // this much: a frame of a usual size shows the whole chart.
    static constexpr int kLeastChartHeight = 200;

    // Sizes, column width (fit: every column on the width, at least 50
    // pixels each), scroll limits, positions clamped.
    void Layout(int clientWidth, int clientHeight, bool fit);
    void ZoomIn();
    void ZoomOut();
    // The column under x (firstColumn left of the plot).
    int ColumnAt(int x) const;
    // The current column of unit u of a range [start, end) of period-unit
    // columns; the window moves when the column is not well inside it.
    void SyncToUnit(int unit, int start, int end, int period);
    // The last unit of the current column.
    int64_t LastUnitOfCurrent(int start, int period) const;
    // Columns that fit on the plot.
    int VisibleColumns() const;
    double XOf(int column) const { return kX0 + (column - firstColumn) * static_cast<double>(columnWidth); }

    int vScrollPos = 0;
    int vScrollMax = 0;
    int firstColumn = 0;
    int hScrollMax = 0;
    int chartWidth = 0;
    int chartHeight = 0;
    float columnWidth = 2.0f;
    int curSample = 0;
    int legendWidth = 0;
    int legendHeight = 0;
    int columnCount = 0;

private:
    int clientWidth_ = 0;
    int clientHeight_ = 0;
};
