#pragma once
// Small drawing helpers of the usage and ratio charts.
#include <QPoint>
#include <QString>

class QPainter;

// A filled black triangle (the arrow heads of the axes).
void McuDrawArrow(QPainter& p, QPoint a, QPoint b, QPoint c);
// Text whose top is at top and whose left edge (AlignLeft), right edge
// (AlignRight) or centre (AlignHCenter) is at x.
void McuDrawText(QPainter& p, int x, int top, const QString& text, Qt::Alignment align = Qt::AlignLeft);
