// The row scroll bar of the list views paints in bands: the same pixels the
// plain scroll bar paints, at every size, position and painted area.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include "BandedScrollBar.h"
#include "QtTestEnvironment.h"
#include "WidgetPixels.h"

namespace {

void Set(QScrollBar& bar, const QSize& size, int maximum, int page, int value) {
    bar.resize(size);
    bar.setRange(0, maximum);
    bar.setPageStep(page);
    bar.setValue(value);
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
        const QImage expected = PaintedPixels(plain, all);
        const int64_t bands = banded.BandsPainted();
        EXPECT_EQ(PaintedPixels(banded, all), expected) << c.size.height() << " " << c.value;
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
        EXPECT_EQ(PaintedPixels(banded, part), PaintedPixels(plain, part)) << c.size.height() << " " << c.value;
        if (c.size == QSize(14, 396))
            EXPECT_NE(expected, previous) << c.value; // the slider shows where the view is
        previous = expected;
    }
}

// A bar moved again and again (a sync token moves it in every view) paints
// as the plain bar each time; a move paints only the bands about the
// slider's old and new places, anything else about the bar changed paints
// it whole. A bar first painted at the top of its list (where a log opens)
// moves its slider alone too once it has left the top.
TEST(BandedScrollBar, AMovedSliderPaintsItsPlacesAgainAndTheBarAsThePlainOne) {
    const QSize size(14, 396);
    const QRect all(QPoint(), size);
    const int whole = (size.height() + BandedScrollBar::kBandHeight - 1) / BandedScrollBar::kBandHeight;
    struct Step {
        const char* name;
        int maximum;
        int page;
        int value;
        int mostBands; // -1: the whole bar
    };
    auto paintSteps = [&](QScrollBar& plain, BandedScrollBar& banded, const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            Set(plain, size, step.maximum, step.page, step.value);
            Set(banded, size, step.maximum, step.page, step.value);
            const int64_t before = banded.BandsPainted();
            EXPECT_EQ(PaintedPixels(banded, all), PaintedPixels(plain, all));
            const int64_t bands = banded.BandsPainted() - before;
            if (step.mostBands < 0)
                EXPECT_EQ(bands, whole);
            else
                EXPECT_LE(bands, step.mostBands);
            if (step.mostBands > 0)
                EXPECT_GT(bands, 0);
        }
    };
    QScrollBar plain(Qt::Vertical);
    BandedScrollBar banded(Qt::Vertical);
    paintSteps(plain, banded,
               {
                   {"first paint", 9999975, 25, 4711000, -1},
                   {"moved far", 9999975, 25, 123456, 2},
                   {"moved a line", 9999975, 25, 123456 + 30000, 2},
                   {"moved within the slider's lines", 9999975, 25, 123456 + 30001, 2},
                   {"not moved", 9999975, 25, 123456 + 30001, 0},
                   {"to the first row", 9999975, 25, 0, -1},
                   {"away from it", 9999975, 25, 8000000, -1},
                   {"to the last row", 9999975, 25, 9999975, -1},
                   {"another range", 9999000, 25, 5000000, -1},
                   {"another page", 9999000, 40, 5000000, -1},
                   {"a short list: a long slider", 100, 40, 20, -1},
                   {"its slider moved", 100, 40, 55, 4},
               });
    QScrollBar plainAtTop(Qt::Vertical);
    BandedScrollBar bandedAtTop(Qt::Vertical);
    paintSteps(plainAtTop, bandedAtTop,
               {
                   {"a long list at its top", 9999975, 25, 0, -1},
                   {"off the top", 9999975, 25, 2000000, -1},
                   {"moved on from there", 9999975, 25, 7000000, 2},
               });
    // A paint after the palette changed paints the bar whole, as the plain one.
    QPalette palette = banded.palette();
    palette.setColor(QPalette::Button, QColor(200, 80, 80));
    plain.setPalette(palette);
    banded.setPalette(palette);
    const int64_t before = banded.BandsPainted();
    EXPECT_EQ(PaintedPixels(banded, all), PaintedPixels(plain, all));
    EXPECT_EQ(banded.BandsPainted() - before, whole);
}

TEST(BandedScrollBar, ADisabledOrHorizontalBarPaintsAsThePlainOne) {
    QScrollBar plain(Qt::Vertical);
    BandedScrollBar banded(Qt::Vertical);
    Set(plain, {14, 300}, 500, 20, 120);
    Set(banded, {14, 300}, 500, 20, 120);
    plain.setEnabled(false);
    banded.setEnabled(false);
    EXPECT_EQ(PaintedPixels(banded, QRect(0, 0, 14, 300)), PaintedPixels(plain, QRect(0, 0, 14, 300)));
    QScrollBar plainAcross(Qt::Horizontal);
    BandedScrollBar bandedAcross(Qt::Horizontal);
    Set(plainAcross, {400, 14}, 500, 20, 120);
    Set(bandedAcross, {400, 14}, 500, 20, 120);
    EXPECT_EQ(PaintedPixels(bandedAcross, QRect(0, 0, 400, 14)), PaintedPixels(plainAcross, QRect(0, 0, 400, 14)));
}

// A bar in a window whose background shows where the bar leaves it.
struct InWindow {
    explicit InWindow(QScrollBar* bar) : bar(bar) {
        window.resize(40, 420);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, Qt::magenta);
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        bar->setParent(&window);
        bar->setGeometry(10, 10, 14, 396);
        bar->setRange(0, 9999975);
        bar->setPageStep(25);
        bar->setValue(123456);
    }
    QImage Painted() {
        QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        window.render(&image);
        return image;
    }
    QWidget window;
    QScrollBar* bar;
};

TEST(BandedScrollBar, PaintsOverWhatIsBelowOnlyWhileNothingHoversIt) {
    InWindow plain(new QScrollBar(Qt::Vertical));
    auto* bar = new BandedScrollBar(Qt::Vertical);
    InWindow banded(bar);
    const QImage expected = plain.Painted();
    EXPECT_EQ(banded.Painted(), expected);
    EXPECT_TRUE(bar->testAttribute(Qt::WA_OpaquePaintEvent));
    EXPECT_EQ(banded.Painted(), expected); // the window not painted under it
    bar->setValue(9000000);
    plain.bar->setValue(9000000);
    EXPECT_EQ(banded.Painted(), plain.Painted());
    // The pointer over it: painted on what is below, as the plain bar.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(bar, &enter);
    EXPECT_FALSE(bar->testAttribute(Qt::WA_OpaquePaintEvent));
    EXPECT_EQ(banded.Painted(), plain.Painted());
    // Another size is checked again.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(bar, &leave);
    banded.Painted();
    EXPECT_TRUE(bar->testAttribute(Qt::WA_OpaquePaintEvent));
    bar->resize(14, 300);
    plain.bar->resize(14, 300);
    EXPECT_EQ(banded.Painted(), plain.Painted());
    bar->resize(14, 120); // too low for bands
    plain.bar->resize(14, 120);
    EXPECT_EQ(banded.Painted(), plain.Painted());
    EXPECT_FALSE(bar->testAttribute(Qt::WA_OpaquePaintEvent));
}

} // namespace
