/*
 * Measures the whole text first, so only a label that is too wide takes the UTF-8 round trip.
 */
#include "McuTextFit.h"

#include <QByteArray>
#include <QFontMetrics>

#include "CommonUiHelpers.h"

QString FitTextToWidth(const QString& text, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    const QByteArray utf8 = text.toUtf8();
    return QString::fromUtf8(FitTextWithEllipsis(metrics, utf8.constData(), width, 0));
}
