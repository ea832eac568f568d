/*
 * Paints a cell in two layers: first the selection or type background, then the text through the
 * shared text cache. Selection wins over the type's colours, so a selected cell never asks the
 * model for them.
 */
#include "TraceRowDelegate.h"

#include <QPainter>

namespace {
// Pixels between a cell's edge and its text.
constexpr int kTextMargin = 3;
} // namespace

void TraceRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorGroup group =
        option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
    if (selected) {
        painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
    } else {
        const QVariant background = index.data(Qt::BackgroundRole);
        // Without a colour function the model returns an empty variant, which does not convert,
        // and nothing is filled here.
        if (background.canConvert<QColor>())
            painter->fillRect(option.rect, background.value<QColor>());
    }
    const QString text = index.data(Qt::DisplayRole).toString();
    // Leaving only now keeps the background of blank cells painted.
    if (text.isEmpty())
        return;
    QColor color = option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    if (!selected) {
        const QVariant foreground = index.data(Qt::ForegroundRole);
        if (foreground.canConvert<QColor>())
            color = foreground.value<QColor>();
    }
    // A cell 100 pixels wide leaves 94 for text; the full cell rectangle is passed to the cache as
    // well.
    const QRect textRect = option.rect.adjusted(kTextMargin, 0, -kTextMargin, 0);
    texts_.SetPen(*painter, color);
    texts_.Draw(*painter, textRect, index.column(), text, option.font, false, option.rect);
}
