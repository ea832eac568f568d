// The laid-out cell texts of the list views: a text drawn from the cache
// looks as QPainter::drawText draws it (left, vertically centred, one line,
// with an ellipsis when fitted), and a text is laid out once however often
// it is drawn, again only for a narrower width or another font.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include "CellTextCache.h"
#include "CommonUiHelpers.h"
#include "QtTestEnvironment.h"

namespace {

QImage CellImage(const QRect& cell) {
    QImage image(cell.right() + 4, cell.bottom() + 4, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

// What the views drew before the cache: drawText, fitted with an ellipsis.
QImage DrawnDirectly(const QRect& cell, const QString& text, const QFont& font, bool fit) {
    QImage image = CellImage(cell);
    QPainter painter(&image);
    painter.setClipRect(cell);
    painter.setPen(QColor(20, 30, 200));
    painter.setFont(font);
    QString shown = text;
    if (fit && QFontMetrics(font).horizontalAdvance(text) > cell.width()) {
        const QByteArray utf8 = text.toUtf8();
        shown = QString::fromUtf8(FitTextWithEllipsis(QFontMetrics(font), utf8.constData(), cell.width(), 0));
    }
    painter.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    return image;
}

QImage DrawnCached(CellTextCache& cache, const QRect& cell, const QString& text, const QFont& font, bool fit) {
    // The cache keeps the text inside the cell itself.
    QImage image = CellImage(cell);
    QPainter painter(&image);
    painter.setPen(QColor(20, 30, 200));
    cache.Draw(painter, cell, 0, text, font, fit, cell);
    return image;
}

TEST(CellTextCacheTest, DrawsAsDrawText) {
    QFont bold = QFont();
    bold.setBold(true);
    QFont large = QFont();
    large.setPixelSize(17);
    struct Case {
        QString text;
        QRect cell;
        QFont font;
        bool fit;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("Primitive"), QRect(6, 0, 120, 20), QFont(), true},
        {QStringLiteral("12:01:02.345"), QRect(3, 21, 80, 19), QFont(), false},
        {QStringLiteral("MM_EST_REQ with a long name that does not fit"), QRect(10, 3, 90, 20), QFont(), true},
        {QStringLiteral("clipped text that runs past its cell"), QRect(0, 0, 60, 17), QFont(), false},
        {QStringLiteral("a cell lower than its text"), QRect(4, 6, 120, 7), QFont(), true},
        {QStringLiteral("RRC 4711"), QRect(2, 5, 100, 23), bold, true},
        {QStringLiteral("g\u00e9n\u00e9ral \u00fcber"), QRect(1, 1, 140, 22), large, true},
        {QStringLiteral("tab\there"), QRect(1, 1, 140, 22), QFont(), true},
    };
    for (const Case& c : cases) {
        CellTextCache cache;
        EXPECT_NE(DrawnDirectly(c.cell, c.text, c.font, c.fit), CellImage(c.cell)) << c.text.toStdString();
        EXPECT_EQ(DrawnCached(cache, c.cell, c.text, c.font, c.fit), DrawnDirectly(c.cell, c.text, c.font, c.fit))
            << c.text.toStdString();
        // Drawn again from the cache.
        EXPECT_EQ(DrawnCached(cache, c.cell, c.text, c.font, c.fit), DrawnDirectly(c.cell, c.text, c.font, c.fit))
            << c.text.toStdString();
    }
}

// Cells of one painter in fonts and colours by turns (a paint draws every
// cell of the view with one painter): each in its own, as drawText draws it.
TEST(CellTextCacheTest, CellsOfOnePainterInOtherFontsAndColoursDrawAsDrawText) {
    QFont bold;
    bold.setBold(true);
    QFont large;
    large.setPixelSize(17);
    struct Cell {
        QString text;
        QFont font;
        QColor color;
    };
    const std::vector<Cell> cells = {
        {"plain first", QFont(), QColor(20, 30, 200)}, {"bold after it", bold, QColor(20, 30, 200)},
        {"plain again", QFont(), QColor(200, 0, 0)},   {"large one", large, QColor(0, 120, 0)},
        {"large twice", large, QColor(0, 120, 0)},     {"plain at last", QFont(), QColor(20, 30, 200)},
    };
    QImage cached(200, 24 * static_cast<int>(cells.size()), QImage::Format_ARGB32_Premultiplied);
    cached.fill(Qt::white);
    QImage direct = cached;
    CellTextCache cache;
    {
        QPainter a(&cached);
        QPainter b(&direct);
        for (size_t i = 0; i < cells.size(); ++i) {
            const QRect cell(4, 24 * static_cast<int>(i), 190, 24);
            cache.SetPen(a, cells[i].color);
            cache.Draw(a, cell, 0, cells[i].text, cells[i].font, true, cell);
            b.setPen(cells[i].color);
            b.setFont(cells[i].font);
            b.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, cells[i].text);
        }
    }
    EXPECT_EQ(cached, direct);
}

TEST(CellTextCacheTest, FitsATextOnlyWhenItIsWider) {
    const QFont font;
    for (const QString& text : {QStringLiteral("MSG_ID_FOO_IND"), QStringLiteral("12:01:02.345"),
                                QStringLiteral("Wide AVAWAY text"), QStringLiteral("trailing blank ")}) {
        const int advance = QFontMetrics(font).horizontalAdvance(text);
        for (const int width : {advance - 1, advance, advance + 1}) {
            const QRect cell(4, 2, width, 20);
            CellTextCache cache;
            EXPECT_EQ(DrawnCached(cache, cell, text, font, true), DrawnDirectly(cell, text, font, true))
                << text.toStdString() << " in " << width;
        }
    }
}

TEST(CellTextCacheTest, LaysOutATextOnce) {
    CellTextCache cache;
    QImage image(400, 100, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    const QFont font;
    const QString name = QStringLiteral("a message name");
    const int wide = QFontMetrics(font).horizontalAdvance(name) + 20;
    for (int row = 0; row < 5; ++row)
        cache.Draw(painter, QRect(0, row * 20, wide, 20), 8, name, font, true, QRect(0, row * 20, wide, 20));
    EXPECT_EQ(cache.Layouts(), 1);
    EXPECT_EQ(cache.Size(), 1);
    // Another column holds its own; a wider cell keeps the text.
    cache.Draw(painter, QRect(0, 0, wide, 20), 7, name, font, true, QRect(0, 0, wide, 20));
    cache.Draw(painter, QRect(0, 0, wide + 50, 20), 8, name, font, true, QRect(0, 0, wide + 50, 20));
    EXPECT_EQ(cache.Layouts(), 2);
    // A narrower cell fits it again, once; so does another font.
    cache.Draw(painter, QRect(0, 0, 30, 20), 8, name, font, true, QRect(0, 0, 30, 20));
    cache.Draw(painter, QRect(0, 20, 30, 20), 8, name, font, true, QRect(0, 20, 30, 20));
    EXPECT_EQ(cache.Layouts(), 3);
    QFont bold = font;
    bold.setBold(true);
    cache.Draw(painter, QRect(0, 0, wide, 20), 8, name, bold, true, QRect(0, 0, wide, 20));
    EXPECT_EQ(cache.Layouts(), 4);
    EXPECT_EQ(cache.Size(), 1);
}

TEST(CellTextCacheTest, StaysSmall) {
    CellTextCache cache;
    QImage image(200, 40, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    for (int i = 0; i < CellTextCache::kMaxEntries + 10; ++i)
        cache.Draw(painter, QRect(0, 0, 200, 20), 1, QString::number(i), QFont(), false, QRect(0, 0, 200, 20));
    EXPECT_LE(cache.Size(), CellTextCache::kMaxEntries);
    EXPECT_GT(cache.Size(), 0);
}

} // namespace

namespace {

TEST(CellTextCacheTest, CachesOfAGroupShareTheirTexts) {
    const QFont font;
    const QString name = QStringLiteral("a shared message name");
    const QString number = QStringLiteral("4711 0815");
    const int wide = QFontMetrics(font).horizontalAdvance(name) + 20;
    const QRect cell(4, 2, wide, 20);
    const QRect narrow(4, 2, 40, 20);
    CellTextCache first("CachesOfAGroupShareTheirTexts");
    CellTextCache second("CachesOfAGroupShareTheirTexts");
    EXPECT_EQ(DrawnCached(first, cell, name, font, true), DrawnDirectly(cell, name, font, true));
    EXPECT_EQ(DrawnCached(first, cell, number, font, true), DrawnDirectly(cell, number, font, true));
    EXPECT_EQ(first.Layouts(), 2);
    // The other cache draws what the first laid out, as drawText draws it.
    EXPECT_EQ(DrawnCached(second, cell, name, font, true), DrawnDirectly(cell, name, font, true));
    EXPECT_EQ(DrawnCached(second, cell, number, font, true), DrawnDirectly(cell, number, font, true));
    EXPECT_EQ(second.Layouts(), 0);
    EXPECT_EQ(second.Size(), 2);
    // A narrower cell of one fits the text for both.
    EXPECT_EQ(DrawnCached(second, narrow, name, font, true), DrawnDirectly(narrow, name, font, true));
    EXPECT_EQ(second.Layouts(), 1);
    EXPECT_EQ(DrawnCached(first, narrow, name, font, true), DrawnDirectly(narrow, name, font, true));
    EXPECT_EQ(first.Layouts(), 2);
    // Two views whose columns have other widths: each width is fitted once,
    // not again whenever the other view painted in between.
    const QRect narrower(4, 2, 30, 20);
    for (int paint = 0; paint < 3; ++paint) {
        EXPECT_EQ(DrawnCached(first, narrower, name, font, true), DrawnDirectly(narrower, name, font, true));
        EXPECT_EQ(DrawnCached(second, narrow, name, font, true), DrawnDirectly(narrow, name, font, true));
        EXPECT_EQ(DrawnCached(second, cell, name, font, true), DrawnDirectly(cell, name, font, true));
    }
    EXPECT_EQ(first.Layouts(), 3);
    EXPECT_EQ(second.Layouts(), 1);
    // Past the widths an entry keeps, the oldest gives way and is fitted
    // again when it comes back; every width still draws as drawText does.
    for (int round = 0; round < 2; ++round)
        for (const int width : {20, 24, 28, 32, 36, 40}) {
            const QRect r(4, 2, width, 20);
            EXPECT_EQ(DrawnCached(first, r, name, font, true), DrawnDirectly(r, name, font, true)) << width;
        }
    // Another font has texts of its own; the first font's stay while a
    // cache draws in it.
    const int64_t laidOut = first.Layouts();
    QFont bold = font;
    bold.setBold(true);
    EXPECT_EQ(DrawnCached(first, cell, name, bold, true), DrawnDirectly(cell, name, bold, true));
    EXPECT_EQ(first.Layouts(), laidOut + 1);
    EXPECT_EQ(first.Size(), 1);
    EXPECT_EQ(DrawnCached(first, cell, number, font, true), DrawnDirectly(cell, number, font, true));
    EXPECT_EQ(first.Layouts(), laidOut + 1);
}

TEST(CellTextCacheTest, OtherGroupsAndOwnCachesLayOutTheirOwn) {
    const QFont font;
    const QString name = QStringLiteral("a message name of one group");
    const QRect cell(0, 0, 300, 20);
    CellTextCache ps("OtherGroupsAndOwnCachesLayOutTheirOwn ps");
    CellTextCache l1("OtherGroupsAndOwnCachesLayOutTheirOwn l1");
    CellTextCache own;
    CellTextCache ownToo;
    for (CellTextCache* cache : {&ps, &l1, &own, &ownToo}) {
        EXPECT_EQ(DrawnCached(*cache, cell, name, font, false), DrawnDirectly(cell, name, font, false));
        EXPECT_EQ(cache->Layouts(), 1);
        EXPECT_EQ(cache->Size(), 1);
    }
    // Emptied for one, emptied for all of the group.
    CellTextCache psToo("OtherGroupsAndOwnCachesLayOutTheirOwn ps");
    DrawnCached(psToo, cell, name, font, false);
    EXPECT_EQ(psToo.Layouts(), 0);
    ps.Clear();
    EXPECT_EQ(psToo.Size(), 0);
    EXPECT_EQ(DrawnCached(psToo, cell, name, font, false), DrawnDirectly(cell, name, font, false));
    EXPECT_EQ(psToo.Layouts(), 1);
}

TEST(CellTextCacheTest, ASharedStoreStaysSmall) {
    CellTextCache cache("ASharedStoreStaysSmall");
    QImage image(200, 40, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    for (int i = 0; i < CellTextCache::kMaxSharedEntries + 10; ++i)
        cache.Draw(painter, QRect(0, 0, 200, 20), 1, QString::number(i), QFont(), false, QRect(0, 0, 200, 20));
    EXPECT_LE(cache.Size(), CellTextCache::kMaxSharedEntries);
    EXPECT_GT(cache.Size(), 0);
}

} // namespace
