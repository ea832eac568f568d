#pragma once
// Paints the cells of a trace list view itself, as the list's owner-drawn
// rows did: the row's background (its type's colour, or the selection), one
// line of text clipped to the cell in the type's colour. Much cheaper than
// the general item painting, which lays out every cell's text.
#include <QStyledItemDelegate>

#include "CellTextCache.h"

class TraceRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    // Paints draw the texts this or another list view laid out before.
    mutable CellTextCache texts_{"trace"};
};
