/*
 * Paints a log row cell by cell from two model roles: the user role gives the row type, from which
 * colour and image follow, and the display role gives the text. The background is filled first,
 * then the type column draws its images and moves the text rectangle to the right of them, and
 * last the text goes through the cell text cache. The images are drawn once into a list shared by
 * the delegates and indexed by the kPsImage numbers.
 */
#include "PsRowDelegate.h"

#include <QPainter>
#include <QPainterPath>

#include <array>

#include "CommonUiHelpers.h"
#include "PsRowFormat.h"

namespace {

// Red is the lowest byte: 0x0000FF gives pure red, 0xFF0000 pure blue.
QColor FromColorRef(ColorRef c) {
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

// A number without a case below yields a fully transparent pixmap, so it still fills its place in
// the list and the numbers after it stay aligned.
QPixmap MakeImage(int image) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The box runs from 1.5 to 14.5, which centres the one pixel outline on whole pixels; at whole
    // coordinates antialiasing would spread its straight edges over two.
    auto box = [&](const QColor& fill, const QColor& edge) {
        p.setPen(edge);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 2, 2);
    };
    auto letter = [&](const char* text, const QColor& color) {
        QFont font = p.font();
        font.setPixelSize(10);
        font.setBold(true);
        p.setFont(font);
        p.setPen(color);
        p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString::fromLatin1(text));
    };
    switch (image) {
    case kPsImageTrace:
        box(QColor(230, 230, 230), QColor(110, 110, 110));
        letter("T", QColor(60, 60, 60));
        break;
    case kPsImagePrimitive: {
        p.setPen(QPen(QColor(30, 80, 200), 2));
        p.drawLine(QPointF(2, 8), QPointF(13, 8));
        QPainterPath head;
        head.moveTo(14, 8);
        head.lineTo(9, 4);
        head.lineTo(9, 12);
        head.closeSubpath();
        p.fillPath(head, QColor(30, 80, 200));
        break;
    }
    case kPsImageVariable:
        box(QColor(210, 240, 210), QColor(40, 130, 40));
        letter("V", QColor(20, 100, 20));
        break;
    case kPsImageGps:
        p.setPen(QColor(20, 110, 160));
        p.setBrush(QColor(190, 225, 245));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.drawLine(QPointF(8, 2), QPointF(8, 14));
        p.drawLine(QPointF(2, 8), QPointF(14, 8));
        break;
    case kPsImageError:
        p.setPen(QPen(QColor(200, 20, 20), 2.5));
        p.drawLine(QPointF(3, 3), QPointF(13, 13));
        p.drawLine(QPointF(13, 3), QPointF(3, 13));
        break;
    case kPsImageComment:
        p.setPen(QColor(160, 130, 0));
        p.setBrush(QColor(255, 235, 110));
        p.drawRect(QRectF(2.5, 2.5, 11, 9));
        p.drawLine(QPointF(5, 11.5), QPointF(4, 14.5));
        break;
    case kPsImageSnapshot:
        box(QColor(220, 220, 245), QColor(80, 80, 150));
        p.setBrush(QColor(80, 80, 150));
        p.drawEllipse(QRectF(5, 5, 6, 6));
        break;
    case kPsImageFileBlock:
        p.setPen(QColor(150, 110, 30));
        p.setBrush(QColor(245, 210, 120));
        p.drawRect(QRectF(1.5, 4.5, 13, 9));
        p.drawRect(QRectF(1.5, 2.5, 5, 2));
        break;
    case kPsImageUnmarked:
    case kPsImageMarked:
        p.setPen(QColor(70, 70, 70));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(2.5, 2.5, 11, 11));
        // Both compare marks share the white box, and only the tick tells them apart, so switching
        // a mark does not shift anything.
        if (image == kPsImageMarked) {
            p.setPen(QPen(QColor(0, 120, 0), 2));
            p.drawLine(QPointF(4, 8), QPointF(7, 11));
            p.drawLine(QPointF(7, 11), QPointF(12, 4));
        }
        break;
    default:
        break;
    }
    return pixmap;
}

// A number outside the image list draws nothing, so callers need not check what they pass.
void DrawImage(QPainter* painter, int x, int y, int image, bool highlighted) {
    const std::vector<QPixmap>& images = PsRowDelegate::Images();
    if (image < 0 || image >= static_cast<int>(images.size()))
        return;
    if (!highlighted) {
        painter->drawPixmap(x, y, images[static_cast<size_t>(image)]);
        return;
    }
    // Opacity is painter state: without the restore, the text of this cell and the cells painted
    // after it would be dimmed too.
    painter->save();
    painter->setOpacity(0.75); // blended with the selection
    painter->drawPixmap(x, y, images[static_cast<size_t>(image)]);
    painter->restore();
}

} // namespace

// Built on the first call rather than at program start, because a QPixmap needs the running GUI
// application. Entry i is MakeImage(i), the numbering DrawImage relies on.
const std::vector<QPixmap>& PsRowDelegate::Images() {
    static const std::vector<QPixmap> images = [] {
        std::vector<QPixmap> list;
        for (int i = 0; i < kPsImageCount; ++i)
            list.push_back(MakeImage(i));
        return list;
    }();
    return images;
}

PsRowDelegate::PsRowDelegate(bool tracePeer, Marks marks, QObject* parent)
    : QStyledItemDelegate(parent), tracePeer_(tracePeer), marks_(std::move(marks)) {}

void PsRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The row's type and the cell's text with one look at the row.
    std::array<QModelRoleData, 2> roles = {QModelRoleData(Qt::UserRole), QModelRoleData(Qt::DisplayRole)};
    index.multiData(roles);
    const QVariant& typeValue = roles[0].data();
    const bool highlighted = option.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
    // Without a valid type nothing more is drawn, not even the display text. An unselected cell is
    // not filled either and keeps what the view painted under it.
    if (!typeValue.isValid()) {
        if (highlighted)
            painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
        return; // a row without a record stays blank
    }
    const int32_t type = typeValue.toInt();
    const QColor rowColor = FromColorRef(PsRowTypeColor(type));
    QColor textColor;
    // The selection comes before the row colour in both kinds of view, so a selected row does not
    // show its type's colour.
    if (highlighted) {
        painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
        textColor = option.palette.color(group, QPalette::HighlightedText);
    } else if (tracePeer_) {
        painter->fillRect(option.rect, Qt::white);
        textColor = rowColor;
    } else {
        painter->fillRect(option.rect, rowColor);
        textColor = Qt::black;
    }
    const QRect& cell = option.rect;
    // In a row 20 pixels high the 16 pixel image starts 2 below the top.
    const int top = cell.top() + (cell.height() - 16) / 2;
    QRect textRect = cell.adjusted(kCellMargin, 0, -kCellMargin, 0);
    if (index.column() == kPsColType) {
        // Each of the three callbacks may be empty, which counts as no: without compareMode there
        // is neither mark nor shift, and without isMarked a primitive row shows the empty box.
        const bool compareMode = marks_.compareMode && marks_.compareMode();
        const int iconLeft = cell.left() + kIconLeft;
        const int labelLeft = iconLeft + (compareMode ? kCompareShift : 0);
        // The marks are looked up by the number the index column displays, not by the view row.
        // That column has to show a plain number, since toLongLong gives 0 for what it cannot
        // convert.
        const int64_t record = index.siblingAtColumn(kPsColIndex).data(Qt::DisplayRole).toLongLong();
        // The comment mark starts at the cell's left edge and, unlike the other images, is not
        // blended with the selection.
        if (marks_.hasComment && marks_.hasComment(record))
            DrawImage(painter, iconLeft - kIconLeft, top, kPsImageComment, false);
        if (compareMode && PsRowTypeIsPrimitive(type))
            DrawImage(painter, iconLeft, top,
                      marks_.isMarked && marks_.isMarked(record) ? kPsImageMarked : kPsImageUnmarked, highlighted);
        DrawImage(painter, labelLeft, top, PsRowTypeImage(type), highlighted);
        // For a cell starting at 0 the image stands at 18 and the text at 38; in compare mode they
        // move to 34 and 54. The shift applies to every row then, primitive or not, so the labels
        // stay aligned.
        textRect = QRect(QPoint(labelLeft + kImageToText, cell.top()), QPoint(cell.right() - 2, cell.bottom()));
    }
    const QString text = roles[1].data().toString();
    // A very narrow column can leave no width for the text; background and images are already
    // painted by then.
    if (text.isEmpty() || textRect.width() <= 0)
        return;
    texts_.SetPen(*painter, textColor);
    texts_.Draw(*painter, textRect, index.column(), text, option.font, true, cell);
}
