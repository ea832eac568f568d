/*
 * Acts as a filter followed by a short paint of one view cell. The option is checked first, then
 * the model's data, then the style, and the painter is touched only after all of these have
 * passed. A false result therefore leaves the painter unchanged, and the caller can hand the same
 * cell to its delegate. A true result means the cell is finished, even where nothing was drawn.
 */
#include "PlainItemPaint.h"

#include <QApplication>
#include <QModelIndex>
#include <QPainter>
#include <QStyle>
#include <QVariant>

#include "CellTextCache.h"

#include <array>

bool PaintPlainItem(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                    CellTextCache& texts) {
    constexpr QStyle::State kPaintedOtherwise =
        QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver | QStyle::State_Editing;
    constexpr QStyleOptionViewItem::ViewItemFeatures kShownOtherwise =
        QStyleOptionViewItem::Alternate | QStyleOptionViewItem::WrapText;
    if ((option.state & kPaintedOtherwise) || !(option.state & QStyle::State_Enabled) ||
        (option.features & kShownOtherwise) || option.direction != Qt::LeftToRight ||
        !option.showDecorationSelected || option.displayAlignment != (Qt::AlignLeft | Qt::AlignVCenter) ||
        option.textElideMode != Qt::ElideRight || option.backgroundBrush.style() != Qt::NoBrush)
        return false;
    // What the delegate's initStyleOption takes from the model, in one ask:
    // the text and its colour; anything else shows otherwise.
    std::array<QModelRoleData, 7> roles = {
        QModelRoleData(Qt::DisplayRole),    QModelRoleData(Qt::ForegroundRole), QModelRoleData(Qt::DecorationRole),
        QModelRoleData(Qt::CheckStateRole), QModelRoleData(Qt::BackgroundRole), QModelRoleData(Qt::FontRole),
        QModelRoleData(Qt::TextAlignmentRole)};
    index.multiData(roles);
    // Roles 0 and 1 are read by position below, so the loop starts at 2; a further role that has
    // to refuse the cell belongs behind them.
    for (size_t i = 2; i < roles.size(); ++i) {
        if (roles[i].data().isValid())
            return false;
    }
    const QVariant& display = roles[0].data();
    // A cell without display data passes: it becomes an empty text and, if the later checks pass
    // too, counts as painted.
    if (display.isValid() && display.typeId() != QMetaType::QString)
        return false; // numbers and dates: the delegate's locale text
    const QString text = display.toString();
    // A tab (0x09) or line feed (0x0A) refuses the cell, a space (0x20) does not.
    for (const QChar c : text) {
        if (c.unicode() < 0x20)
            return false;
    }
    const QVariant& foreground = roles[1].data();
    // The pen the style takes: the palette's text colour, which the
    // foreground replaces.
    QColor color;
    if (!foreground.isValid()) {
        // Disabled cells were refused above, so two colour groups are enough.
        color = option.palette.color(option.state & QStyle::State_Active ? QPalette::Normal : QPalette::Inactive,
                                     QPalette::Text);
    } else if (foreground.typeId() == QMetaType::QColor) {
        color = foreground.value<QColor>();
    } else if (foreground.typeId() == QMetaType::QBrush && foreground.value<QBrush>().style() == Qt::SolidPattern) {
        color = foreground.value<QBrush>().color();
    } else {
        return false;
    }
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    if (style->inherits("QStyleSheetStyle"))
        return false; // a style sheet's rules for items apply
    // With a style margin of 2 the text keeps 3 pixels from each side, so a cell 100 wide leaves
    // 94.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
    const QRect textRect = option.rect.adjusted(margin, 0, -margin, 0);
    if (text.isEmpty())
        return true; // nothing shows
    if (textRect.width() <= 0)
        return false;
    texts.SetPen(painter, color);
    texts.Draw(painter, textRect, index.column(), text, option.font, true, option.rect);
    return true;
}
