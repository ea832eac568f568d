/*
 * Fills the widget with its colour and, on a left click, replaces it with the one chosen; a
 * cancelled choice changes nothing.
 */
#include "CColorStatic.h"

#include <QMouseEvent>
#include <QPainter>

#include "ControlChooser.h"
#include "ControlSupport.h"

CColorStatic::CColorStatic(QWidget* parent) : QWidget(parent) {}

void CColorStatic::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintSwatch(painter, rect(), color_);
}

void CColorStatic::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && colorPick_) {
        if (const auto color = GetControlChooser().ChooseColor(this, 0)) {
            color_ = *color & 0xFFFFFF;
            update();
            // The new colour is already stored, so the callback can read it with GetColor.
            if (changed_)
                changed_();
        }
    }
    QWidget::mousePressEvent(event);
}
