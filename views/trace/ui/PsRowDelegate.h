#pragma once
// Paints the rows of a PS log view as its owner-drawn list did: the row in
// its kind's colour (the TracePeer view: white, the text in the row colour),
// the selection highlighted; in column 0 the comment mark (18 pixels left of
// the icon place), the compare mark of "Primitive" rows (at the icon place,
// while the compare-mark mode is on, which moves the label 16 pixels right),
// the row image at the label's left and the type text 20 pixels after it;
// every other cell's text 6 pixels inside the cell. Texts that do not fit
// end in an ellipsis.
#include <QPixmap>
#include <QStyledItemDelegate>

#include <cstdint>
#include <functional>
#include <vector>

#include "CellTextCache.h"

class PsRowDelegate : public QStyledItemDelegate {
public:
    struct Marks {
        std::function<bool()> compareMode;
        std::function<bool(int64_t record)> isMarked;
        std::function<bool(int64_t record)> hasComment;
    };
    // Left edge of the icon place in column 0, and the pixels the text
    // keeps from a cell's edges.
    static constexpr int kIconLeft = 18;
    static constexpr int kCompareShift = 16;
    static constexpr int kImageToText = 20;
    static constexpr int kCellMargin = 6;

    PsRowDelegate(bool tracePeer, Marks marks, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The view's image list (16 x 16): the kind images, the comment mark (5)
    // and the compare marks (8 unmarked, 9 marked).
    static const std::vector<QPixmap>& Images();

private:
    bool tracePeer_;
    Marks marks_;
    // Paints draw the texts this or another PS view laid out before.
    mutable CellTextCache texts_{"ps"};
};
