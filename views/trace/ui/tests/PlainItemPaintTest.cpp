// A plain cell of an item view painted from laid-out texts shows the pixels
// QStyledItemDelegate paints: texts that fit and texts elided, colours by
// role, brushes, empty cells, a first column spanned over the row, a tree's
// indented children; selected rows, cells with an icon, a check mark, a
// background, a font, an alignment or a number, and views a style sheet
// styles are left to the delegate.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTreeView>

#include "CellTextCache.h"
#include "PlainItemPaint.h"
#include "QtTestEnvironment.h"
#include "WidgetPixels.h"

namespace {

// Tries PaintPlainItem first and hands the cell to the base class when that returns false. The
// counter tells the test which of the two ways was taken, which the pixels alone cannot show.
class PipDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (PaintPlainItem(*painter, option, index, texts_)) {
            ++plain_;
            return;
        }
        QStyledItemDelegate::paint(painter, option, index);
    }
    int Plain() const { return plain_; }

private:
    // Mutable because paint() is const, while laying out texts fills the cache. Eliding on the
    // right matches the default of Qt's item views.
    mutable CellTextCache texts_{"", CellTextCache::Fitting::ElideRight};
    mutable int plain_ = 0;
};

// Taking a QVariant lets callers pass a colour or a brush. Without a valid one the role stays
// unset and the cell takes the palette's text colour.
QStandardItem* PipItem(const QString& text, const QVariant& foreground = {}) {
    auto* item = new QStandardItem(text);
    if (foreground.isValid())
        item->setData(foreground, Qt::ForegroundRole);
    return item;
}

// Builds six ordinary rows with two children each, then three rows of special cells. The model
// takes ownership of the items appended to it.
void PipFill(QStandardItemModel& model) {
    model.setColumnCount(4);
    const QColor red(255, 0, 0), blue(0, 0, 200);
    for (int r = 0; r < 6; ++r) {
        // Even rows have an empty text in column 2 but still a foreground brush; odd rows have a
        // hex number, such as "0x00ff" for row 1 and "0x02fd" for row 3.
        QList<QStandardItem*> row = {
            PipItem(QString("field_%1").arg(r)), PipItem(QString::number(r * 4711), blue),
            PipItem(r % 2 ? QString("0x%1").arg(r * 255, 4, 16, QChar('0')) : QString(), QBrush(QColor(0, 120, 0))),
            PipItem(QString("a value text long enough to be elided in its column %1").arg(r), red)};
        model.appendRow(row);
        for (int c = 0; c < 2; ++c)
            row[0]->appendRow({PipItem(QString("member %1.%2").arg(r).arg(c)), PipItem("12", red),
                               PipItem("g\u00e9n\u00e9ral \u00fcber", blue), PipItem("")});
    }
    // Cells the model gives more than a text and a colour.
    auto* decorated = PipItem("with an icon");
    QPixmap icon(12, 12);
    icon.fill(QColor(0, 90, 200));
    decorated->setIcon(QIcon(icon));
    auto* checked = PipItem("checked");
    // The item gets a check state as well as the flag, since the state is what makes the delegate
    // draw a check mark.
    checked->setCheckable(true);
    checked->setCheckState(Qt::Checked);
    auto* filled = PipItem("on a background");
    filled->setBackground(QColor(255, 230, 150));
    auto* bold = PipItem("in bold");
    QFont font;
    font.setBold(true);
    bold->setFont(font);
    auto* right = PipItem("right");
    right->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The display role holds an integer here, not a string. The styled delegate formats it by the
    // view's locale, for example with group separators, so a plain conversion to text could look
    // different.
    auto* number = new QStandardItem;
    number->setData(1234567, Qt::DisplayRole);
    model.appendRow({decorated, checked, filled, bold});
    // Columns 2 and 3 of this row have no item at all, which is a different case from an item with
    // an empty text.
    model.appendRow({right, number});
    // This must remain the last row, because PipArrange spans the model's last row over all
    // columns.
    model.appendRow({PipItem("a note that spans the whole row of the tree and more", QColor(255, 0, 0))});
}

// Sets up both trees in the same way, so that they can differ in their delegates alone. A null
// delegate keeps the view's default one. The model comes first, since the column widths and the
// spanned row refer to it.
void PipArrange(QTreeView& tree, QStandardItemModel& model, QAbstractItemDelegate* delegate) {
    tree.setModel(&model);
    if (delegate)
        tree.setItemDelegate(delegate);
    tree.setUniformRowHeights(true);
    // With stretching on, the last column would take up the spare width instead of keeping its 150
    // pixels.
    tree.header()->setStretchLastSection(false);
    tree.setColumnWidth(0, 160);
    tree.setColumnWidth(1, 60);
    // At 30 pixels the hex texts do not fit, so this column shows elided short texts.
    tree.setColumnWidth(2, 30);
    tree.setColumnWidth(3, 150);
    tree.setFirstColumnSpanned(model.rowCount() - 1, QModelIndex(), true);
    // The children have to be visible for their indentation to be compared.
    tree.expandAll();
    tree.resize(430, 360);
    tree.show();
    QCoreApplication::processEvents();
}

TEST(PlainItemPaint, PaintsTheCellsAsTheStyledDelegate) {
    // Both trees show this one model, so it is declared first and outlives them.
    QStandardItemModel model;
    PipFill(model);
    QTreeView styled;
    QTreeView plain;
    // Parented to the view because setItemDelegate does not take ownership.
    auto* delegate = new PipDelegate(&plain);
    PipArrange(styled, model, nullptr);
    PipArrange(plain, model, delegate);
    struct Case {
        const char* name;
        int selectedRow; // -1: none
        int column0Width;
    };
    const Case cases[] = {
        {"nothing selected", -1, 160},
        {"a row selected", 2, 160},
        {"a narrow first column", 4, 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The trees share the model, but each has its own selection model, so the selection has to
        // be made in both.
        for (QTreeView* tree : {&styled, &plain}) {
            tree->clearSelection();
            if (c.selectedRow >= 0)
                tree->selectionModel()->select(model.index(c.selectedRow, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
            // Set in every case, so that no case depends on the width an earlier one left behind.
            tree->setColumnWidth(0, c.column0Width);
        }
        const int before = delegate->Plain();
        EXPECT_EQ(PaintedPixels(plain), PaintedPixels(styled));
        // Equal pixels would prove nothing if each cell had fallen back to the base class, so some
        // must have been painted the short way.
        EXPECT_GT(delegate->Plain(), before); // painted from the laid-out texts
    }
    // Items a style sheet styles are the delegate's.
    for (QTreeView* tree : {&styled, &plain})
        tree->setStyleSheet("QTreeView::item { color: rgb(0, 128, 0); padding-left: 7px; }");
    QCoreApplication::processEvents();
    const int before = delegate->Plain();
    EXPECT_EQ(PaintedPixels(plain), PaintedPixels(styled));
    // The count must stand still here: with a style sheet on the items, not one cell may be
    // painted from the laid-out texts.
    EXPECT_EQ(delegate->Plain(), before);
}

} // namespace
