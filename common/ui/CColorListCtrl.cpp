/*
 * Shows one-column rows of swatch and text, and recolours the selected rows after a right click.
 * Colour and owner value are kept as data on the row's single cell, where the delegate reads the
 * colour when it paints. The modified flag is raised by the right-click path alone; AddRow and
 * SetRowColor leave it as it is.
 */
#include "CColorListCtrl.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "ControlChooser.h"
#include "ControlSupport.h"

namespace {
constexpr int kRowColorRole = Qt::UserRole + 1;
constexpr int kRowValueRole = Qt::UserRole + 2;

// The row: highlight or white, the swatch at its left end, the text after it.
class ColorListDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (index.column() != 0) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const bool highlighted = option.state & QStyle::State_Selected;
        const QRect rect = option.rect;
        painter->save();
        painter->fillRect(rect, highlighted ? option.palette.highlight() : QBrush(Qt::white));
        const int h = rect.height();
        // A square of h - 4: in a 16 pixel row it covers 2 to 13 from the row's left edge, and the
        // label starts at 13 + 6 = 19.
        const QRect swatch(QPoint(rect.left() + 2, rect.top() + 2),
                           QPoint(rect.left() + h - 3, rect.bottom() - 2));
        PaintSwatch(*painter, swatch, index.data(kRowColorRole).toUInt());
        const QRect label(QPoint(swatch.right() + 6, rect.top()), QPoint(rect.right() - 2, rect.bottom()));
        painter->setPen(highlighted ? option.palette.highlightedText().color() : QColor(Qt::black));
        // Shortened to the label's width, so a long text ends in an ellipsis instead of being cut
        // off.
        const QString text =
            option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, label.width());
        painter->drawText(label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        painter->restore();
    }
};
} // namespace

CColorListCtrl::CColorListCtrl(QWidget* parent) : QTableWidget(0, 1, parent) {
    ApplyReportListStyle(this, 16);
    horizontalHeader()->hide();
    setItemDelegate(new ColorListDelegate(this));
}

int CColorListCtrl::AddRow(const std::string& text, int value, ColorRef color) {
    const int row = rowCount();
    // The row must exist before setItem can place a cell in it; the table then owns the item.
    insertRow(row);
    auto* item = new QTableWidgetItem(QString::fromStdString(text));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setData(kRowColorRole, color & 0xFFFFFF);
    item->setData(kRowValueRole, value);
    setItem(row, 0, item);
    return row;
}

// The 0 for a missing row is also a valid colour, so a caller that must tell them apart has to
// check the row first.
ColorRef CColorListCtrl::GetRowColor(int row) const {
    const QTableWidgetItem* cell = item(row, 0);
    return cell ? cell->data(kRowColorRole).toUInt() : 0;
}

void CColorListCtrl::SetRowColor(int row, ColorRef color) {
    if (QTableWidgetItem* cell = item(row, 0))
        cell->setData(kRowColorRole, color & 0xFFFFFF);
}

int CColorListCtrl::GetRowValue(int row) const {
    const QTableWidgetItem* cell = item(row, 0);
    return cell ? cell->data(kRowValueRole).toInt() : 0;
}

void CColorListCtrl::mousePressEvent(QMouseEvent* event) {
    // The base class runs first, so the selection read below already includes what this press
    // changed.
    QTableWidget::mousePressEvent(event);
    if (event->button() != Qt::RightButton || !colorPick_)
        return;
    // The rows are collected before the chooser opens. With nothing selected there is no chooser
    // and the modified flag stays as it was.
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    if (const auto color = GetControlChooser().ChooseColor(this, 0))
        for (const QModelIndex& row : rows)
            SetRowColor(row.row(), *color);
    // Closing the chooser marks the list changed, whatever the answer.
    modified_ = true;
    viewport()->update();
}
