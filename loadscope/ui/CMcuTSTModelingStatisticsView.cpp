/*
 * Draws one bar chart per extra-information channel, stacked vertically. CreateGroups prepares the
 * groups, Calculate fills stats_ for a range, UpdateScrollSizes derives the shared chart height
 * and the percent scale from the result, and Draw places each chart with those numbers. A change
 * of data therefore has to pass through calculation, layout and repaint in that order.
 */
#include "CMcuTSTModelingStatisticsView.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygon>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

#include "CMcuView.h"
#include "RazeUiDoc.h"


CMcuTSTModelingStatisticsView::CMcuTSTModelingStatisticsView(McuJobList& list, RAZEUIDoc& doc, QWidget* parent)
    : McuStatisticCanvas(parent), list_(list), doc_(doc) {
    setObjectName("McuTSTModelingStatisticsView");
}

// The groups must exist before Calculate, and the layout needs the size of the first one. Setting
// initialised opens the way for ReloadView.
void CMcuTSTModelingStatisticsView::OnInitialUpdate() {
    stats_.CreateGroups(list_);
    Calculate(list_.tstModelling.rangeStart, list_.tstModelling.rangeEnd);
    initialised = true;
    UpdateScrollSizes(width(), height());
    update();
}

// A reload that arrives before OnInitialUpdate is ignored, since the groups have not been created
// yet.
void CMcuTSTModelingStatisticsView::ReloadView() {
    if (!initialised)
        return;
    Calculate(list_.tstModelling.rangeStart, list_.tstModelling.rangeEnd);
    UpdateScrollSizes(width(), height());
    update();
}

void CMcuTSTModelingStatisticsView::Calculate(uint64_t rangeStart, uint64_t rangeEnd) {
    SetScrollPos(0);
    stats_.Calculate(list_, rangeStart, rangeEnd);
}

void CMcuTSTModelingStatisticsView::UpdateScrollSizes(int clientWidth, int clientHeight) {
    // The first group's row count sets the height of each chart, so they are evenly spaced. Four
    // names give 4 * 25 + 10 = 110 pixels.
    groupHeight = stats_.groups.empty() ? 10 : static_cast<int>(stats_.groups[0].size()) * kRowHeight + 10;
    // Each chart takes its height plus 50 pixels for the axis labels and title. Three charts of
    // 110 need 480, so a 400-pixel client area gives a scroll maximum of 480 - 400 + 30 = 110.
    vScrollMax = std::max(0, (groupHeight + 50) * std::max(list_.extraInfoCount, 0) - clientHeight + 30);
    SetScrollPos(vScrollPos);
    // Room for a very wide label is kept free to the right of the bars. If it measures 250 pixels,
    // a width of 1000 leaves an axis of 643, or 6.43 pixels per percent. The lower limit of 1
    // keeps the scale positive, without which the search for the label spacing in DrawChart would
    // not end.
    const int w = QFontMetrics(font()).horizontalAdvance("100.00%(Denominator:11111111111111111111)");
    axisLength = std::max(1, clientWidth - w - 107);
    scale = static_cast<float>(axisLength) / 100.0f;
}

void CMcuTSTModelingStatisticsView::Draw(QPainter& p) {
    for (size_t a = 0; a < stats_.groups.size(); ++a) {
        // The baseline of chart a: with a height of 110 the first lies at 140 and the second at
        // 300.
        const int y0 = groupHeight * static_cast<int>(a + 1) + 50 * static_cast<int>(a) + 30;
        DrawChart(p, a, y0);
    }
}

void CMcuTSTModelingStatisticsView::DrawChart(QPainter& p, size_t channel, int y0) {
    const QFontMetrics metrics = p.fontMetrics();
    int y = y0;
    for (const auto& [name, share] : stats_.groups[channel]) {
        // The share is a fraction, so 0.25 at 6.43 pixels per percent gives a bar of 160. Shares
        // of next to nothing, zero included, still get 2 pixels and remain visible.
        const double width = static_cast<double>(share) * 100.0 * scale;
        const int bar = width <= 2 ? 2 : static_cast<int>(width);
        p.fillRect(kLeftMargin, y - 20, bar, 15, McuQColor(doc_.taskColors.ColorOf(name)));
        p.setPen(Qt::black);
        p.drawText(QRect(0, y - kRowHeight, kLeftMargin, kRowHeight), Qt::AlignCenter, QString::fromStdString(name));
        TextAt(p, bar + 90, y - 20,
                 QString::asprintf("%.2f%%(%lld)", static_cast<double>(share) * 100.0,
                                   static_cast<long long>(stats_.SumOf(name, channel))));
        y -= kRowHeight;
    }
    // The category axis with the channel's name above its arrow.
    const int top = y0 - groupHeight;
    p.setPen(Qt::black);
    p.drawLine(kLeftMargin, y0, kLeftMargin, top);
    Arrow(p, QPolygon({QPoint(kLeftMargin, top), QPoint(kLeftMargin - 5, top + 10), QPoint(kLeftMargin + 5, top + 10)}));
    const QString title =
        channel < list_.extraInfoNames.size() ? QString::fromStdString(list_.extraInfoNames[channel]) : QString();
    TextAt(p, kLeftMargin - metrics.horizontalAdvance(title) / 2, top - metrics.height() - 2, title);
    // The percent axis.
    int step = 1;
    // Doubles the tick distance until ticks are at least 2 pixels apart. On a very narrow axis it
    // stops at 128, which is above 100, so no minor ticks are drawn.
    while (step * scale < 2 && step < 128)
        step <<= 1;
    int x = kLeftMargin;
    for (int v = step; v <= 100; v += step) {
        const int next = kLeftMargin + static_cast<int>(v * scale);
        if (next > kLeftMargin + axisLength)
            break;
        p.drawLine(next, y0, next, y0 + 5);
        x = next;
    }
    const double need = metrics.horizontalAdvance("100") + 10;
    int n = step;
    // Finds the first multiple of 5, not below the minor step, whose labels fit side by side. At 2
    // pixels per percent and a need of 31 pixels this is 20, as 15 gives just 30.
    while (n * scale < need || n % 5 != 0)
        ++n;
    for (int v = 0; v <= 100; v += n) {
        const int tx = kLeftMargin + static_cast<int>(v * scale);
        // The limit is 10 pixels past the axis length, so the label at 100 is still drawn.
        if (tx >= axisLength + 90)
            break;
        p.drawLine(tx, y0 - 3, tx, y0 + 10);
        const QString label = QString::number(v);
        TextAt(p, tx - metrics.horizontalAdvance(label) / 2, y0 + 10, label);
    }
    // The line runs past the 100 mark by the width of "100%" plus 10 pixels, which keeps the arrow
    // and the denominator text clear of the last label.
    const int end = axisLength + metrics.horizontalAdvance("100%") + 90;
    p.drawLine(kLeftMargin, y0, std::max(end, x), y0);
    Arrow(p, QPolygon({QPoint(end + 10, y0), QPoint(end, y0 - 5), QPoint(end, y0 + 5)}));
    const uint64_t denominator = channel < stats_.denominators.size() ? stats_.denominators[channel] : 0;
    TextAt(p, end, y0 + 10, QString::asprintf("%%(Denominator: %lld)", static_cast<long long>(denominator)));
}
