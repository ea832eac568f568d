// The row scroll bar of the list views paints in bands: the same pixels the
// plain scroll bar paints, at every size, position and painted area.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include "BandedScrollBar.h"
#include "QtTestEnvironment.h"

namespace {

void Set(QScrollBar& bar, const QSize& size, int maximum, int page, int value) {
    bar.resize(size);
    bar.setRange(0, maximum);
    bar.setPageStep(page);
    bar.setValue(value);
}

QImage Painted(QScrollBar& bar, const QRegion& area) {
    QImage image(bar.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::magenta);
    bar.render(&image, QPoint(), area, QWidget::DrawChildren);
    return image;
}

TEST(BandedScrollBar, PaintsAsThePlainBar) {
    QScrollBar plain(Qt::Vertical);
    BandedScrollBar banded(Qt::Vertical);
    struct Case {
        QSize size;
        int maximum;
        int page;
        int value;
    };
    const std::vector<Case> cases = {
        {{14, 396}, 9999975, 25, 0},       {{14, 396}, 9999975, 25, 4711000}, {{14, 396}, 9999975, 25, 9999975},
        {{14, 1000}, 100, 30, 37},         {{16, 63}, 10, 5, 5},              {{14, 65}, 10, 5, 9},
        {{14, 128}, 0, 1, 0},              {{20, 777}, 1000, 300, 650},
    };
    QImage previous;
    for (const Case& c : cases) {
        Set(plain, c.size, c.maximum, c.page, c.value);
        Set(banded, c.size, c.maximum, c.page, c.value);
        const QRect all(QPoint(), c.size);
        const QImage expected = Painted(plain, all);
        const int64_t bands = banded.BandsPainted();
        EXPECT_EQ(Painted(banded, all), expected) << c.size.height() << " " << c.value;
        // Bars as tall as two bands or taller are painted in bands.
        if (c.size.height() >= 2 * BandedScrollBar::kBandHeight)
            EXPECT_EQ(banded.BandsPainted() - bands, (c.size.height() + BandedScrollBar::kBandHeight - 1) /
                                                         BandedScrollBar::kBandHeight)
                << c.size.height();
        else
            EXPECT_EQ(banded.BandsPainted(), bands) << c.size.height();
        // A part of the bar painted alone.
        const QRegion part = QRegion(0, c.size.height() / 3, c.size.width(), c.size.height() / 2) +
                             QRegion(0, 0, c.size.width() / 2, 10);
        EXPECT_EQ(Painted(banded, part), Painted(plain, part)) << c.size.height() << " " << c.value;
        if (c.size == QSize(14, 396))
            EXPECT_NE(expected, previous) << c.value; // the slider shows where the view is
        previous = expected;
    }
}

TEST(BandedScrollBar, ADisabledOrHorizontalBarPaintsAsThePlainOne) {
    QScrollBar plain(Qt::Vertical);
    BandedScrollBar banded(Qt::Vertical);
    Set(plain, {14, 300}, 500, 20, 120);
    Set(banded, {14, 300}, 500, 20, 120);
    plain.setEnabled(false);
    banded.setEnabled(false);
    EXPECT_EQ(Painted(banded, QRect(0, 0, 14, 300)), Painted(plain, QRect(0, 0, 14, 300)));
    QScrollBar plainAcross(Qt::Horizontal);
    BandedScrollBar bandedAcross(Qt::Horizontal);
    Set(plainAcross, {400, 14}, 500, 20, 120);
    Set(bandedAcross, {400, 14}, 500, 20, 120);
    EXPECT_EQ(Painted(bandedAcross, QRect(0, 0, 400, 14)), Painted(plainAcross, QRect(0, 0, 400, 14)));
}

} // namespace
