/*
 * Paints chart details with the caller's painter, whose pen and brush are unchanged afterwards.
 */
#include "McuChartPaint.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>

void McuDrawArrow(QPainter& p, QPoint a, QPoint b, QPoint c) {
    p.save();
    p.setPen(Qt::black);
    p.setBrush(Qt::black);
    p.drawPolygon(QPolygon({a, b, c}));
    p.restore();
}

void McuDrawText(QPainter& p, int x, int top, const QString& text, Qt::Alignment align) {
    const QFontMetrics fm(p.font());
    const int w = fm.horizontalAdvance(text);
    int left = x;
    // For a text 30 pixels wide at x 100, right alignment starts it at 70 and centring at 85.
    if (align & Qt::AlignRight)
        left = x - w;
    else if (align & Qt::AlignHCenter)
        left = x - w / 2;
    p.drawText(QRect(left, top, w + 1, fm.height()), Qt::AlignLeft | Qt::AlignTop, text);
}
