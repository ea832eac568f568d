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
// disabled cell, one of an alternate row, with a background, a check mark
// or a decoration, wrapped, otherwise aligned, right to left, a text with a
// control character, or any cell of a view a style sheet styles is left to
// the delegate (false).
#include <QStyleOptionViewItem>

class CellTextCache;
class QPainter;
class QString;
class QVariant;

// option is the view's option for the cell (before the delegate's
// initStyleOption), text and foreground the cell's Qt::DisplayRole and
// Qt::ForegroundRole data (none, a colour or a solid brush; none takes the
// palette's text colour); texts fits as item views elide
// (CellTextCache::Fitting::ElideRight).
bool PaintPlainItem(QPainter& painter, const QStyleOptionViewItem& option, int column, const QString& text,
                    const QVariant& foreground, CellTextCache& texts);
