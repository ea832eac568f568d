#pragma once
// Paints the rows of the layer-1 trace view: the colours of the record's
// type, or of its SIM when the message begins with "[SIMn]" (drawn without
// that prefix); column 0 only on frame rows, 2 pixels in, the others 6
// pixels in, shortened with an ellipsis; a comment mark left of the first
// column's text of a commented record. Plain: the system trace view's rows.
#include <QStyledItemDelegate>

#include <functional>

#include "CellTextCache.h"

class L1TraceRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Whether the record shown at a table row has a comment.
    void SetCommented(std::function<bool(int item)> commented) { commented_ = std::move(commented); }
    // Plain rows (the system trace view): white with black text, every
    // column's text shown, no SIM prefix.
    void SetPlain(bool plain) { plain_ = plain; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    std::function<bool(int item)> commented_;
    bool plain_ = false;
    // Each text shown is laid out once, for all the layer-1 views (see
    // CellTextCache).
    mutable CellTextCache texts_{"l1"};
};

// A colour 0x00BBGGRR as Qt's.
QColor ColorOfColorRef(uint32_t colorRef);
