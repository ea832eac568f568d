/*
 * Draws one table cell at a time in three layers: row background, comment mark, then text through
 * the shared text cache. The background comes from the record's type, unless a SIM prefix on the
 * message overrides it, so cells of other columns also read the message. Plain mode skips both
 * lookups and keeps black on white.
 */
#include "L1TraceRowDelegate.h"

#include <QPainter>

#include "L1TraceText.h"

namespace {
constexpr int kFirstColumnMargin = 2;
constexpr int kColumnMargin = 6;
constexpr int kMarkOffset = 18;
} // namespace

// The lowest byte is red: 0x00C0FF gives red 0xFF, green 0xC0, blue 0.
QColor ColorOfColorRef(uint32_t colorRef) {
    return QColor(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF);
}

void L1TraceRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorGroup group =
        option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
    const QVariant typeValue = index.data(Qt::UserRole);
    const int32_t type = typeValue.isValid() ? typeValue.toInt() : 0;
    QString message;
    size_t prefix = 0;
    L1RowColors colors{0xFFFFFF, 0x000000};
    if (!plain_) {
        message = index.sibling(index.row(), kL1ColMessage).data(Qt::DisplayRole).toString();
        const QByteArray head = message.left(16).toUtf8();
        const int sim =
            L1SimPrefix(std::string_view(head.constData(), static_cast<size_t>(head.size())), &prefix);
        colors = L1ColorsOfType(type);
        if (prefix > 0)
            colors.background = L1SimBackground(sim);
    }
    if (selected)
        painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
    else if (typeValue.isValid())
        painter->fillRect(option.rect, ColorOfColorRef(colors.background));

    QString text;
    int margin = kColumnMargin;
    if (index.column() == kL1ColIndex) {
        margin = kFirstColumnMargin;
        // On other rows the text stays empty, so painting ends after the background and mark.
        if (plain_ || IsL1FrameType(type))
            text = index.data(Qt::DisplayRole).toString();
        if (commented_ && commented_(index.row()) && option.rect.width() > 0) {
            const int size = std::max(4, option.rect.height() / 2);
            // The offset fixes the mark's right edge: in a row 20 high the mark is 10 wide and
            // starts 8 pixels into the cell.
            const QRect mark(option.rect.left() + kMarkOffset - size, option.rect.center().y() - size / 2,
                             size, size);
            painter->fillRect(mark, QColor(0xFF, 0xC0, 0x00));
        }
    } else if (!plain_ && index.column() == kL1ColMessage) {
        text = prefix > 0 ? message.mid(static_cast<int>(prefix)) : message;
    } else {
        text = index.data(Qt::DisplayRole).toString();
    }
    if (text.isEmpty())
        return;
    const QRect rect = option.rect.adjusted(margin, 0, -margin, 0);
    if (rect.width() <= 0)
        return;
    const QColor color =
        selected ? option.palette.color(group, QPalette::HighlightedText) : ColorOfColorRef(colors.text);
    // The pen must be set first, since Draw takes the text colour from the painter.
    texts_.SetPen(*painter, color);
    texts_.Draw(*painter, rect, index.column(), text, option.font, true, option.rect);
}
