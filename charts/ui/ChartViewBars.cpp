/*
 * Sizes and places a view's two scroll bars from the widget style's bar extent, leaving their
 * ranges, values and visibility to the caller.
 */
#include "ChartViewBars.h"

#include <QScrollBar>
#include <QStyle>
#include <QWidget>

int PlaceViewScrollBars(QWidget& view, QScrollBar& horizontal, QScrollBar& vertical) {
    const int w = view.width();
    const int h = view.height();
    if (w <= 0 || h <= 0)
        return 0;
    const int bar = view.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &view);
    horizontal.setGeometry(0, h - bar, w - bar, bar);
    vertical.setGeometry(w - bar, 0, bar, h - bar);
    return bar;
}
