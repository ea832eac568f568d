/*
 * Paints the share of each task or function per column as stacked areas, with scale, cursor and
 * legend, and handles the scrolling, zooming and picking in it. Data flows one way: Recalculate
 * cuts the list's chosen range into columns_, MeasureLegend and Layout turn that into geometry in
 * the layout member, and OnDraw paints from both. The three must run in that order, because the
 * legend is measured from the new series and the layout needs its size. Pointer, scroll and zoom
 * handlers change only the layout member and ask for a repaint.
 */
#include "CSWTRAreaView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "CSWTRView.h"
#include "ControlSupport.h"
#include "McuColors.h"
#include "RARUJobList.h"
#include "SWTRUIDoc.h"
#include "SwtrLegend.h"
#include "TraceloomSharedData.h"

CSWTRAreaView::CSWTRAreaView(RARUJobList& list, SWTRUIDoc* doc, QWidget* parent)
    : QAbstractScrollArea(parent), list_(list), doc_(doc) {
    setObjectName("CSWTRAreaView");
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    OnInitialUpdate();
}

// Runs from the constructor, before the widget has its final size, so it lays out without fitting.
// The fit is left to the first resize event after isReady is set, since fitOnNextSize starts as
// true.
void CSWTRAreaView::OnInitialUpdate() {
    Recalculate();
    MeasureLegend();
    isReady = true;
    Layout(false);
    viewport()->update();
}

// The viewport already has its size here, so the new columns are fitted at once.
void CSWTRAreaView::Reload() {
    Recalculate();
    MeasureLegend();
    Layout(true);
    viewport()->update();
}

void CSWTRAreaView::Recalculate() {
    layout.vScrollPos = 0;
    layout.firstColumn = 0;
    // The cursor goes to column 100 whatever the column count is. In a trace with 40 columns the
    // legend then shows no shares, because OnDraw checks the index against each series before it
    // reads a value.
    layout.curSample = 100;
    columns_ = SwtrCalcColumns(list_, list_.areaStartUnit, list_.areaEndUnit, list_.areaPeriod,
                               list_.areaByFunction != 0);
    layout.columnCount = columns_.columnCount;
}

void CSWTRAreaView::MeasureLegend() {
    std::vector<std::string> names;
    for (const auto& entry : columns_.series)
        names.push_back(entry.first);
    const SwtrLegendSize legend = SwtrMeasureLegend(QFontMetrics(font()), names);
    // OnDraw uses 20 of these 45 pixels for the colour box and the gap in front of a name.
    layout.legendWidth = 45 + legend.widest;
    layout.legendHeight = legend.height;
}

void CSWTRAreaView::Layout(bool fit) {
    layout.Layout(viewport()->width(), viewport()->height(), fit);
    SyncBars();
}

void CSWTRAreaView::SyncBars() {
    // Setting a range or value makes Qt call scrollContentsBy at once. With a bar at 40 and a new
    // firstColumn of 10, setRange(0, 30) would clamp the bar to 30 and write 30 back into
    // firstColumn before setValue reads it. The flag blocks that way back.
    syncingBars_ = true;
    horizontalScrollBar()->setRange(0, layout.hScrollMax);
    horizontalScrollBar()->setPageStep(5);
    horizontalScrollBar()->setValue(layout.firstColumn);
    verticalScrollBar()->setRange(0, layout.vScrollMax);
    verticalScrollBar()->setPageStep(5);
    verticalScrollBar()->setValue(layout.vScrollPos);
    syncingBars_ = false;
}

void CSWTRAreaView::scrollContentsBy(int, int) {
    if (syncingBars_)
        return;
    // The position is taken from the bars, not from the deltas: one horizontal step is a whole
    // column, while one vertical step is a pixel.
    layout.firstColumn = std::clamp(horizontalScrollBar()->value(), 0, layout.hScrollMax);
    layout.vScrollPos = std::clamp(verticalScrollBar()->value(), 0, layout.vScrollMax);
    viewport()->update();
}

void CSWTRAreaView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    if (!isReady)
        return;
    // Just the first resize fits the columns to the width; later ones keep fit off.
    Layout(fitOnNextSize);
    fitOnNextSize = false;
}

void CSWTRAreaView::OnZoomIn() {
    layout.ZoomIn();
    SyncBars();
    viewport()->update();
}

void CSWTRAreaView::OnZoomOut() {
    layout.ZoomOut();
    SyncBars();
    viewport()->update();
}

bool CSWTRAreaView::RunCommand(int id) {
    if (id == kCmdZoomIn)
        OnZoomIn();
    else if (id == kCmdZoomOut)
        OnZoomOut();
    else
        return false;
    return true;
}

void CSWTRAreaView::SyncToUnit(int unit) {
    // The range and period are read from the list now, so they must still be those the columns
    // were computed with. After a change to them, Reload has to come first.
    layout.SyncToUnit(unit, list_.areaStartUnit, list_.areaEndUnit, list_.areaPeriod);
    SyncBars();
    viewport()->update();
}

void CSWTRAreaView::OnLButtonDown(const QPoint& point) {
    dragging = true;
    // A press is handled as a move, so a plain click also picks a column.
    OnMouseMove(point);
}

void CSWTRAreaView::OnMouseMove(const QPoint& point) {
    if (!dragging)
        return;
    layout.curSample = layout.ColumnAt(point.x());
    viewport()->update();
}

void CSWTRAreaView::OnKeyDown(int virtualKey) {
    if (virtualKey != 0x4A && virtualKey != 0x6A)
        return;
    // The cast gives null for an absent frame as well as for one of another class, and the key
    // then does nothing.
    auto* frame = dynamic_cast<CSWTRChildFrame*>(traceloom_shared_data.timelineFrame);
    if (CSWTRView* timeline = frame ? frame->TimelineView() : nullptr)
        timeline->SendSyncToken(static_cast<int>(layout.LastUnitOfCurrent(list_.areaStartUnit, list_.areaPeriod)));
}

void CSWTRAreaView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(event->pos());
}

void CSWTRAreaView::mouseMoveEvent(QMouseEvent* event) {
    OnMouseMove(event->pos());
}

void CSWTRAreaView::mouseReleaseEvent(QMouseEvent*) {
    OnLButtonUp();
}

void CSWTRAreaView::keyPressEvent(QKeyEvent* event) {
    // Qt key codes become the virtual key codes OnKeyDown expects. The asterisk counts only with
    // the keypad modifier, so the one on the main keys is left out.
    if (event->key() == Qt::Key_J)
        OnKeyDown(0x4A);
    else if (event->key() == Qt::Key_Asterisk && (event->modifiers() & Qt::KeypadModifier))
        OnKeyDown(0x6A);
    QAbstractScrollArea::keyPressEvent(event);
}

QColor CSWTRAreaView::ColorOf(const std::string& text) const {
    if (!doc_)
        return Qt::black;
    // The table has to match the way the series were named: areaByFunction selects both. A name
    // missing from the table is drawn in black.
    const auto& table = list_.areaByFunction != 0 ? doc_->functionColor : doc_->taskColor;
    const auto it = table.find(text);
    return it == table.end() ? QColor(Qt::black) : ToQColor(it->second);
}

QString CSWTRAreaView::BaseText() const {
    // The column length counts sampling periods.
    return QStringLiteral("Base(%1 Units)").arg(static_cast<unsigned>(list_.areaPeriod));
}

QString CSWTRAreaView::CurSampleText() const {
    return QStringLiteral("CurSample: %1").arg(layout.curSample);
}

void CSWTRAreaView::OnDraw(QPainter& p) {
    // The shift moves the whole picture, axes and legend included. Horizontal scrolling instead
    // starts the loops at firstColumn.
    p.translate(0, -layout.vScrollPos);
    p.setBackgroundMode(Qt::TransparentMode);
    const QFontMetrics metrics(p.font());
    const int count = layout.columnCount;
    const int first = layout.firstColumn;
    const double right = layout.chartWidth + SwtrAreaLayout::kX0;
    const double yb = layout.chartHeight + 10;
    // The drawn width is cut to whole pixels: 7.8 gives 7.
    const double step = std::trunc(layout.columnWidth);
    // 1. The stacked areas, the last series at the bottom.
    std::vector<double> base(static_cast<size_t>(std::max(count - first, 0)) + 1, 0.0);
    double lastX = SwtrAreaLayout::kX0;
    // base[k] holds the top of the stack so far in column first + k. With shares of 0.3 for the
    // last series and 0.5 for the one before it, the first pass fills 0 to 0.3 and the second 0.3
    // to 0.8. Going backwards makes the stack read from top to bottom in legend order.
    for (auto it = columns_.series.rbegin(); it != columns_.series.rend(); ++it) {
        const std::vector<float>& values = it->second;
        const QColor color = ColorOf(it->first);
        for (int i = first; i < count; ++i) {
            const double x = layout.XOf(i);
            const double x2 = x + step;
            const size_t k = static_cast<size_t>(i - first);
            if (x2 > right) {
                // The column past the edge keeps its top: the next series
                // stacks its last area on it.
                base[k] = std::max(0.0, values[static_cast<size_t>(i)] + base[k]);
                break;
            }
            lastX = std::max(lastX, x2);
            const bool lastColumn = i + 1 >= count;
            const double top = std::max(0.0, values[static_cast<size_t>(i)] + base[k]);
            // base[k + 1] still holds the top left by the previous series, as this pass reaches
            // that column later. The area therefore slopes towards the next column's values, and
            // the last column, having no neighbour, ends flat.
            const double nextBase = lastColumn ? base[k] : base[k + 1];
            const double nextTop =
                lastColumn ? top : std::max(0.0, values[static_cast<size_t>(i + 1)] + nextBase);
            // An area without height at both ends is skipped, or its outline would draw a black
            // line over its neighbours.
            if (!(base[k] == top && nextBase == nextTop)) {
                QPainterPath path;
                path.moveTo(x, YOf(top));
                path.lineTo(x2, YOf(nextTop));
                path.lineTo(x2, YOf(nextBase));
                path.lineTo(x, YOf(base[k]));
                path.closeSubpath();
                p.fillPath(path, color);
                p.setPen(QPen(Qt::black, 1));
                p.drawLine(QLineF(x, YOf(top), x2, YOf(nextTop)));
                p.drawLine(QLineF(x, YOf(base[k]), x2, YOf(nextBase)));
            }
            base[k] = top;
        }
    }
    p.setPen(QPen(Qt::black, 1));
    if (!columns_.series.empty())
        p.drawLine(QLineF(SwtrAreaLayout::kX0, YOf(1.0), lastX, YOf(1.0)));
    // 2. The cursor.
    if (layout.columnWidth > 0 && first <= layout.curSample &&
        layout.curSample <= first + layout.chartWidth / layout.columnWidth) {
        p.setPen(QPen(QColor(255, 0, 0), 1));
        // The cursor stands on the left edge of its column.
        const double x = layout.XOf(layout.curSample);
        p.drawLine(QLineF(x, 10, x, yb));
    }
    // 3. The vertical scale.
    p.setPen(QPen(Qt::black, 1));
    // The loop draws the ticks for 0 to 99 %, and the one for 100 % follows it. With a chartHeight
    // of 200, YOf puts 10 % at y 190 and 100 % at y 10.
    for (int c = 0; c < 100; ++c) {
        const double y = YOf(c / 100.0);
        if (c % 10 == 0) {
            const QString label = QStringLiteral("%1 %").arg(c);
            p.drawText(QPointF(90 - metrics.horizontalAdvance(label), y - metrics.height() / 2.0 + metrics.ascent()),
                       label);
            p.drawLine(QLineF(100, y, 90, y));
        } else {
            p.drawLine(QLineF(100, y, 95, y));
        }
        p.drawLine(QLineF(100, y, 100, YOf((c + 1) / 100.0)));
    }
    const QString top = QStringLiteral("100 %");
    p.drawText(QPointF(90 - metrics.horizontalAdvance(top), YOf(1.0) - metrics.height() / 2.0 + metrics.ascent()), top);
    p.drawLine(QLineF(100, YOf(1.0), 90, YOf(1.0)));
    // 4. The column axis.
    const int widest = layout.columnWidth > 0
                           ? std::min(count - 1, first + static_cast<int>(layout.chartWidth / layout.columnWidth))
                           : 0;
    const int w = metrics.horizontalAdvance(QString::number(widest)) + 2;
    int k = 1;
    // Labels that don't fit are thinned out in steps of five. With columns 4 pixels wide and w at
    // 22, k = 5 gives 20, which is too narrow, so k becomes 10. A width of zero has to stay out,
    // as the loop would never end.
    if (w > layout.columnWidth && layout.columnWidth > 0)
        for (k = 5; k * layout.columnWidth < w; k += 5) {
        }
    double x = SwtrAreaLayout::kX0;
    for (int i = first; i < count; ++i) {
        const double X = layout.XOf(i);
        if (X > right)
            break;
        p.drawLine(QLineF(x, yb, X, yb));
        x = X;
        // The test uses the column number, not the place on screen, so labels stay with their
        // columns while scrolling.
        if (i % k == 0) {
            p.drawLine(QLineF(X, yb - 3, X, yb + 10));
            const QString label = QString::number(i);
            p.drawText(QPointF(X - metrics.horizontalAdvance(label) / 2.0, yb + 10 + metrics.ascent()), label);
        } else {
            p.drawLine(QLineF(X, yb, X, yb + 5));
        }
    }
    p.drawLine(QLineF(x, yb, right, yb));
    QPainterPath arrow;
    arrow.moveTo(right + 10, yb);
    arrow.lineTo(right, yb - 5);
    arrow.lineTo(right, yb + 5);
    arrow.closeSubpath();
    p.fillPath(arrow, Qt::black);
    const QString baseText = BaseText();
    p.drawText(QPointF(right - metrics.horizontalAdvance(baseText), yb + 25 + metrics.ascent()), baseText);
    p.drawText(QPointF(100, yb + 25 + metrics.ascent()), CurSampleText());
    // 5. The legend, with the shares at the current column.
    const int xl = layout.chartWidth + 130;
    int y = 10;
    for (const auto& [text, values] : columns_.series) {
        p.fillRect(xl, y, 15, 15, ColorOf(text));
        p.setPen(Qt::black);
        const QString name = QString::fromStdString(text);
        p.drawText(xl + 20, y + metrics.ascent(), name);
        const int cur = layout.curSample;
        // The current column may lie outside the series, so it is checked first. A share of 0.125
        // shows as 12.50 %, and a share of zero shows the name alone.
        if (cur >= 0 && static_cast<size_t>(cur) < values.size() && values[static_cast<size_t>(cur)] > 0) {
            char share[32];
            std::snprintf(share, sizeof share, " (%.2f %%) ", values[static_cast<size_t>(cur)] * 100.0);
            p.setPen(QColor(150, 150, 150));
            p.drawText(xl + 20 + metrics.horizontalAdvance(name), y + metrics.ascent(), QString::fromLatin1(share));
        }
        y += std::max(metrics.height(), 15) + 5;
    }
}

void CSWTRAreaView::paintEvent(QPaintEvent*) {
    // Qt doesn't erase the viewport because of WA_OpaquePaintEvent, so the image has to cover all
    // of it, white ground included. Drawing into it first also avoids flicker.
    QImage image(viewport()->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        // A painter on an image doesn't take over the widget's font, and the legend was measured
        // with that font.
        p.setFont(font());
        OnDraw(p);
    }
    QPainter p(viewport());
    p.drawImage(0, 0, image);
}
