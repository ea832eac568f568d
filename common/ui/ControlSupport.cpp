/*
 * Converts packed colour values to and from QColor, paints swatches, styles report lists and
 * passes keys up to a parent widget.
 */
#include "ControlSupport.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QTableWidget>

QColor ToQColor(ColorRef color) {
    // Red is the lowest byte: 0x0000FF gives red 255 with green and blue 0.
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

ColorRef ToColorRef(const QColor& color) {
    return static_cast<ColorRef>(color.red()) | (static_cast<ColorRef>(color.green()) << 8) |
           (static_cast<ColorRef>(color.blue()) << 16);
}

void PaintSwatch(QPainter& painter, const QRect& rect, ColorRef color) {
    if (rect.width() < 1 || rect.height() < 1)
        return;
    painter.save();
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(ToQColor(color));
    // With a one-pixel pen drawRect covers one pixel more than the given width and height, so the
    // rectangle is shrunk to keep the border inside rect.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.restore();
}

void ApplyReportListStyle(QTableWidget* list, int rowHeight, int pointSize) {
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setShowGrid(false);
    list->setWordWrap(false);
    list->verticalHeader()->hide();
    list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list->verticalHeader()->setDefaultSectionSize(rowHeight);
    list->verticalHeader()->setMinimumSectionSize(rowHeight);
    list->horizontalHeader()->setStretchLastSection(true);
    QFont font("Arial");
    font.setPointSize(pointSize);
    list->setFont(font);
}

void ForwardKeyToParent(QWidget* widget, int key) {
    QWidget* parent = widget ? widget->parentWidget() : nullptr;
    if (!parent)
        return;
    // sendEvent delivers before it returns and does not take ownership, so the event can live on
    // the stack. A widget without a parent sends nothing.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(parent, &press);
}
