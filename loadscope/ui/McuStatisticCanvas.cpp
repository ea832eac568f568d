/*
 * Keeps the bar, the stored offset and the picture in step. A bar move from outside SetScrollPos
 * reaches OnScrolled first, while vScrollPos still holds the old position, then SetScrollPos,
 * which requests a repaint. Render shifts the painter up by that offset before Draw.
 */
#include "McuStatisticCanvas.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPolygon>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

McuStatisticCanvas::McuStatisticCanvas(QWidget* parent) : QWidget(parent), vBar_(new QScrollBar(Qt::Vertical, this)) {
    vBar_->setSingleStep(1);
    vBar_->setPageStep(5);
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(vBar_, &QScrollBar::valueChanged, this, [this](int value) {
        // setRange and setValue inside SetScrollPos emit valueChanged as well; without this check
        // they would re-enter OnScrolled.
        if (syncingBar_)
            return;
        OnScrolled();
        SetScrollPos(value);
    });
}

void McuStatisticCanvas::SetScrollPos(int position) {
    // A negative vScrollMax counts as 0, because std::clamp is undefined when its upper bound is
    // below the lower.
    vScrollPos = std::clamp(position, 0, std::max(vScrollMax, 0));
    syncingBar_ = true;
    vBar_->setRange(0, std::max(vScrollMax, 0));
    vBar_->setValue(vScrollPos);
    syncingBar_ = false;
    update();
}

void McuStatisticCanvas::TextAt(QPainter& p, int x, int y, const QString& text) {
    p.drawText(x, y + p.fontMetrics().ascent(), text);
}

void McuStatisticCanvas::Arrow(QPainter& p, const QPolygon& head) {
    p.save();
    p.setBrush(Qt::black);
    p.setPen(Qt::black);
    p.drawPolygon(head);
    p.restore();
}

void McuStatisticCanvas::Render(QPainter& p, const QRect& rect) {
    p.fillRect(rect, Qt::white);
    p.save();
    p.translate(0, -vScrollPos);
    Draw(p);
    p.restore();
}

void McuStatisticCanvas::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setClipRect(event->rect());
    Render(painter, rect());
}

void McuStatisticCanvas::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    vBar_->setGeometry(width() - bar, 0, bar, height());
    if (initialised)
        Layout(width(), height());
}
