// The list table paints its rows itself and its header keeps its sections
// as images: both show the same pixels as the plain Qt widgets, whatever is
// selected or current, and a header section is painted anew exactly when
// something it shows changes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>


#include "QtTestEnvironment.h"
#include "RowTableView.h"
#include "SectionImageHeader.h"
#include "WidgetPixels.h"

namespace {

// Fills each cell whole (the row's colour or the selection) and writes its
// text, as the list views' delegates do.
class RpWholeCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        painter->fillRect(option.rect, selected ? option.palette.brush(QPalette::Highlight)
                                                : QBrush(QColor(200, 230 - 10 * (index.row() % 3), 255)));
        painter->setPen(selected ? option.palette.color(QPalette::HighlightedText) : QColor(Qt::black));
        painter->drawText(option.rect.adjusted(3, 0, -3, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          index.data().toString() + (option.state & QStyle::State_HasFocus ? "*" : ""));
    }
};

void RpFill(QStandardItemModel& model, int rows, int columns) {
    model.setRowCount(rows);
    model.setColumnCount(columns);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            model.setItem(r, c, new QStandardItem(QString("r%1 c%2 %3").arg(r).arg(c).arg(r * 37 % 11)));
    for (int c = 0; c < columns; ++c)
        model.setHeaderData(c, Qt::Horizontal, QString("Column %1").arg(c));
}

void RpArrange(QTableView& table, QStandardItemModel& model) {
    table.setModel(&model);
    table.setItemDelegate(new RpWholeCellDelegate(&table));
    table.setShowGrid(false);
    table.setWordWrap(false);
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    table.setSelectionMode(QAbstractItemView::ExtendedSelection);
    table.verticalHeader()->hide();
    table.verticalHeader()->setDefaultSectionSize(18);
    table.resize(420, 200);
    table.horizontalHeader()->resizeSection(1, 140);
    table.horizontalHeader()->moveSection(3, 0);
    table.setColumnHidden(2, true);
    table.show();
    QCoreApplication::processEvents();
}

TEST(RowTableView, PaintsTheRowsAsTheTableView) {
    QStandardItemModel model;
    RpFill(model, 40, 5);
    QTableView plain;
    RowTableView rows;
    RpArrange(plain, model);
    RpArrange(rows, model);
    // Both share nothing but the model: each its own selection.
    struct Case {
        const char* name;
        std::vector<int> selected;
        int current;
        int scrollTo;
    };
    const Case cases[] = {
        {"nothing selected", {}, -1, 0},
        {"one row, current", {3}, 3, 0},
        {"rows apart, current elsewhere", {1, 2, 6}, 9, 0},
        {"scrolled, a row at the bottom edge", {20, 29}, 25, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (QTableView* t : {&plain, static_cast<QTableView*>(&rows)}) {
            t->clearSelection();
            for (int r : c.selected)
                t->selectionModel()->select(model.index(r, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
            if (c.current >= 0)
                t->selectionModel()->setCurrentIndex(model.index(c.current, 1), QItemSelectionModel::NoUpdate);
            t->scrollTo(model.index(c.scrollTo, 0), QAbstractItemView::PositionAtTop);
        }
        const int64_t before = rows.CellsPainted();
        EXPECT_EQ(PaintedPixels(rows), PaintedPixels(plain));
        EXPECT_GT(rows.CellsPainted(), before); // its own loop painted
    }
    // A table it does not paint itself (a grid) paints as the table view.
    plain.setShowGrid(true);
    rows.setShowGrid(true);
    const int64_t before = rows.CellsPainted();
    EXPECT_EQ(PaintedPixels(rows), PaintedPixels(plain));
    EXPECT_EQ(rows.CellsPainted(), before);
}

// What the window shows: the pixels its backing store holds.
QImage RpShown(QWidget& widget) {
    return widget.screen()->grabWindow(widget.winId()).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

TEST(RowTableView, AScrollAfterALayoutPaintsTheViewportInsteadOfMovingItsPixels) {
    QStandardItemModel model;
    RpFill(model, 300, 5);
    RowTableView rows;
    RpArrange(rows, model);
    QScrollBar* bar = rows.verticalScrollBar();
    struct Step {
        const char* name;
        bool layout; // the rows laid out again first
        int scrollTo;
        bool pixelsMoved;
    };
    const Step steps[] = {
        {"a scroll of a few rows", false, 3, true},
        {"laid out, then scrolled a few rows", true, 6, false},
        {"laid out, then scrolled far", true, 200, false},
        {"a scroll after the paint", false, 198, true},
        {"laid out, painted, then scrolled", true, 150, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const int64_t before = rows.PixelScrolls();
        if (step.layout) {
            // Texts of the rows shown change with the layout (a moved window).
            for (int r = 0; r < model.rowCount(); ++r)
                model.item(r, 0)->setText(QString("%1 %2").arg(step.name).arg(r));
            rows.doItemsLayout();
            if (step.pixelsMoved)
                QCoreApplication::processEvents();
        }
        bar->setValue(step.scrollTo);
        QCoreApplication::processEvents();
        EXPECT_EQ(rows.PixelScrolls() - before, step.pixelsMoved ? 1 : 0);
        // What shows is the table painted afresh at its new place.
        EXPECT_EQ(LargestChannelDifference(RpShown(rows), PaintedPixels(rows)), 0);
    }
}

TEST(SectionImageHeader, PaintsAsTheHeaderAndPaintsASectionAgainOnlyWhenItChanges) {
    QStandardItemModel model;
    RpFill(model, 5, 4);
    QTableView plain;
    QTableView kept;
    auto* header = new SectionImageHeader(Qt::Horizontal, &kept);
    header->setSectionsClickable(true);
    kept.setHorizontalHeader(header);
    for (QTableView* t : {&plain, &kept}) {
        t->setModel(&model);
        t->resize(400, 150);
        t->horizontalHeader()->resizeSection(0, 120);
        t->setSortingEnabled(false);
        t->show();
    }
    QCoreApplication::processEvents();
    // The pixels, within rounding of the image's blending.
    EXPECT_LE(LargestChannelDifference(PaintedPixels(*kept.horizontalHeader()), PaintedPixels(*plain.horizontalHeader())), 2);
    const int64_t painted = header->SectionsPainted();
    EXPECT_GT(painted, 0);
    // A model reset shows the same sections: none painted again.
    model.setRowCount(6);
    PaintedPixels(*kept.horizontalHeader());
    EXPECT_EQ(header->SectionsPainted(), painted);
    // A section's text, width or sort mark: that section again, the same as the plain header.
    struct Change {
        const char* name;
        void (*apply)(QTableView&, QStandardItemModel&);
    };
    const Change changes[] = {
        {"text", [](QTableView&, QStandardItemModel& m) { m.setHeaderData(1, Qt::Horizontal, "Renamed"); }},
        {"width", [](QTableView& t, QStandardItemModel&) { t.horizontalHeader()->resizeSection(0, 90); }},
        {"sort mark",
         [](QTableView& t, QStandardItemModel&) {
             t.horizontalHeader()->setSortIndicatorShown(true);
             t.horizontalHeader()->setSortIndicator(2, Qt::DescendingOrder);
         }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        const int64_t before = header->SectionsPainted();
        c.apply(plain, model);
        c.apply(kept, model);
        QCoreApplication::processEvents();
        const QImage shown = PaintedPixels(*kept.horizontalHeader());
        EXPECT_GT(header->SectionsPainted(), before);
        EXPECT_LE(LargestChannelDifference(shown, PaintedPixels(*plain.horizontalHeader())), 2);
    }
}

} // namespace
