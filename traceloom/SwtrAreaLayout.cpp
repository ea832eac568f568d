/*
 * Computes plot size, column width and scroll limits from the client size, and maps between
 * pixels, columns and units. The zoom calls change the column width and run Layout again with the
 * client size of its last call, so Layout has to come first.
 */
#include "SwtrAreaLayout.h"

#include <algorithm>
#include <cmath>

void SwtrAreaLayout::Layout(int clientWidth, int clientHeight, bool fit) {
    clientWidth_ = clientWidth;
    clientHeight_ = clientHeight;
    chartWidth = std::max(clientWidth - legendWidth - 130, 100);
    chartHeight = std::max(clientHeight - 60, kLeastChartHeight);
    // Columns are points with columnCount - 1 gaps between them; below two there is no gap to
    // divide by. Fitting 41 columns into 1000 pixels gives 25, raised to 50, so 20 gaps show and
    // hScrollMax becomes 20.
    if (columnCount < 2)
        columnWidth = static_cast<float>(chartWidth);
    else if (fit)
        columnWidth = static_cast<float>(std::max(50, chartWidth / (columnCount - 1)));
    else
        columnWidth = std::min(static_cast<float>(chartWidth),
                               std::max(static_cast<float>(chartWidth / (columnCount - 1)), columnWidth));
    vScrollMax = std::max(std::max(legendHeight + 10, chartHeight + 60) - clientHeight, 0);
    hScrollMax = std::max((columnCount - 1) - VisibleColumns(), 0);
    vScrollPos = std::clamp(vScrollPos, 0, vScrollMax);
    firstColumn = std::clamp(firstColumn, 0, hScrollMax);
}

int SwtrAreaLayout::VisibleColumns() const {
    return columnWidth > 0 ? static_cast<int>(std::floor(chartWidth / static_cast<double>(columnWidth))) : 0;
}

void SwtrAreaLayout::ZoomIn() {
    columnWidth = std::min(2 * columnWidth, static_cast<float>(chartWidth));
    Layout(clientWidth_, clientHeight_, false);
}

void SwtrAreaLayout::ZoomOut() {
    const int all = columnCount < 2 ? chartWidth : chartWidth / (columnCount - 1);
    // Halves to whole pixels, 75 becoming 37, but not below 2 nor below the width at which the
    // whole range fits.
    columnWidth = static_cast<float>(
        std::max(static_cast<int>(std::trunc(std::max(columnWidth / 2, 2.0f))), all));
    Layout(clientWidth_, clientHeight_, false);
}

int SwtrAreaLayout::ColumnAt(int x) const {
    if (x < kX0 || columnWidth <= 0)
        return firstColumn;
    const double at = std::min(x - kX0, chartWidth) / static_cast<double>(columnWidth) + firstColumn;
    return std::min(columnCount - 1, static_cast<int>(std::trunc(at)));
}

void SwtrAreaLayout::SyncToUnit(int unit, int start, int end, int period) {
    int column;
    if (unit < start || period <= 0)
        column = 0;
    else if (unit > end)
        column = columnCount - 1;
    else
        column = (unit - start) / period;
    curSample = column;
    const int n = VisibleColumns();
    // The first visible column counts as outside too. With 20 visible columns, column 50 moves
    // firstColumn to 40 if the scroll range allows.
    if (firstColumn >= column || column >= firstColumn + n)
        firstColumn = std::clamp(column - n / 2, 0, std::max(hScrollMax, 0));
}

int64_t SwtrAreaLayout::LastUnitOfCurrent(int start, int period) const {
    // With start 100, period 10 and current column 2 this is 3 * 10 + 100 - 1 = 129.
    return (static_cast<int64_t>(curSample) + 1) * period + start - 1;
}
