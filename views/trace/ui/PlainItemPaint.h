#pragma once
// A cell of an item view that shows one line of plain text in one colour,
// painted as the style paints it through QStyledItemDelegate (nothing under
// the text, which stands inside the focus frame's margin, vertically
// centred and elided at its right), its text laid out once in a cell text
// cache instead of at every paint. A sync token shows another record in
// every open view's detail tree, and the style lays out each cell's text
// anew for each of them.
//
// Only such a cell is painted: a selected, current, hovered, edited or
// disabled cell, one of an alternate row, wrapped, otherwise aligned or
// right to left, a cell whose model gives it a decoration, a check state, a
// background, a font or an alignment, a display value other than a text, a
// text with a control character, or any cell of a view a style sheet styles
// is left to the delegate (false).
#include <QStyleOptionViewItem>

class CellTextCache;
class QModelIndex;
class QPainter;

// For a QStyledItemDelegate that keeps its initStyleOption and displayText.
// option is the view's option for the cell (before the delegate's
// initStyleOption); the cell's text and colour are its Qt::DisplayRole and
// Qt::ForegroundRole data (none, a colour or a solid brush; none takes the
// palette's text colour); texts fits as item views elide
// (CellTextCache::Fitting::ElideRight).
bool PaintPlainItem(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                    CellTextCache& texts);
