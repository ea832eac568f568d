#include "McuTextFit.h"

#include <QFontMetrics>

QString FitTextToWidth(const QString& text, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    static const QString kEllipsis = QStringLiteral("...");
    const int ellipsis = metrics.horizontalAdvance(kEllipsis);
    // The longest prefix that fits with the ellipsis (widths grow with length).
    qsizetype low = 0;
    qsizetype high = text.size();
    while (low < high) {
        const qsizetype mid = (low + high + 1) / 2;
        if (metrics.horizontalAdvance(text.left(mid)) + ellipsis <= width)
            low = mid;
        else
            high = mid - 1;
    }
    return text.left(low) + kEllipsis;
}
