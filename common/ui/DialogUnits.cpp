/*
 * Turns dialog units into pixels: BaseUnitsOf measures a font, and MulDiv scales by the result.
 */
#include "DialogUnits.h"

#include <QFont>
#include <QFontMetrics>

namespace {
int MulDiv(int a, int b, int c) {
    const long long p = static_cast<long long>(a) * b;
    // Half the divisor is added away from zero before the division truncates: 7 * 6 / 4 becomes 44
    // / 4 = 11, and -7 gives -11.
    return static_cast<int>(p >= 0 ? (p + c / 2) / c : (p - c / 2) / c);
}
} // namespace

DialogBaseUnits BaseUnitsOf(const QFont& font) {
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The 52 letters divided by 26 give twice the average, so adding 1 and halving rounds it: 338
    // pixels give 13, then 7.
    return {(width / 26 + 1) / 2, metrics.height()};
}

QFont ArialDialogFont() {
    return QFont(QStringLiteral("Arial"), 8);
}

DialogBaseUnits ArialDialogBaseUnits() {
    static const DialogBaseUnits units = BaseUnitsOf(ArialDialogFont());
    return units;
}

QSize DialogUnitsToPixels(int width, int height, DialogBaseUnits base) {
    return {MulDiv(width, base.x, 4), MulDiv(height, base.y, 8)};
}

QRect MapDialogRect(const QRect& units, DialogBaseUnits base) {
    return {MulDiv(units.x(), base.x, 4), MulDiv(units.y(), base.y, 8), MulDiv(units.width(), base.x, 4),
            MulDiv(units.height(), base.y, 8)};
}
