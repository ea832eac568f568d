#pragma once
// The pixels a widget paints, for tests that compare a view's own painting
// with the plain Qt widget's.
#include <QImage>
#include <QRegion>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

// The widget and its children painted into an image filled with magenta
// first (what it leaves unpainted shows), area only when given.
inline QImage PaintedPixels(QWidget& widget, const QRegion& area = QRegion()) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::magenta);
    widget.render(&image, QPoint(), area, QWidget::DrawChildren);
    return image;
}

// The largest difference of one colour channel between two images of a
// size (256 for images of different sizes).
inline int LargestChannelDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return 256;
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                             std::abs(qBlue(p) - qBlue(q))});
        }
    return most;
}
