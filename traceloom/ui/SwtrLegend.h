#pragma once
// The legend of the software trace's pie and percentage charts: the widest
// "<name> (100.00 %) " text and the height of its rows.
#include <QFontMetrics>
#include <QString>

#include <algorithm>
#include <string>

struct SwtrLegendSize {
    int widest = 0;
    int height = 0;
};

// names: any range of std::string; rows are 20 pixels, or the font's height
// and 5 when that is taller.
template <typename Names>
SwtrLegendSize SwtrMeasureLegend(const QFontMetrics& metrics, const Names& names) {
    SwtrLegendSize size;
    int rows = 0;
    for (const std::string& name : names) {
        size.widest = std::max(size.widest, metrics.horizontalAdvance(QString::fromStdString(name) +
                                                                        QStringLiteral(" (100.00 %) ")));
        ++rows;
    }
    const int tallest = rows ? metrics.height() : 0;
    size.height = rows * (tallest < 16 ? 20 : tallest + 5);
    return size;
}
