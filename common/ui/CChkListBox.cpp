/*
 * Paints list rows by hand as check box, text and swatch, and turns mouse presses into changes of
 * the row's record. A record is spread over four item-data roles: SetRecord writes them, GetRecord
 * reads them back, and the delegate paints from them, so storing a record also repaints its row.
 * mousePressEvent works out its hit columns from the same row height the delegate draws with, so
 * the two have to change together.
 */
#include "CChkListBox.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "ControlChooser.h"
#include "ControlSupport.h"

namespace {
constexpr int kHasRecordRole = Qt::UserRole + 1;
constexpr int kRecordValueRole = Qt::UserRole + 2;
constexpr int kCheckedRole = Qt::UserRole + 3;
constexpr int kRecordColorRole = Qt::UserRole + 4;
constexpr ColorRef kNoSwatch = 0xFFFFFF;

// A square of the row height less 4 at the row's right end. For a row 200 wide and 20 high at x 0,
// right is 200 and the swatch covers x 181 to 196, 16 pixels, and 16 pixels in height.
QRect SwatchIn(const QRect& row) {
    const int right = row.right() + 1;
    return QRect(QPoint(right - row.height() + 1, row.top() + 2), QPoint(right - 4, row.bottom() - 2));
}

class ChkRowDelegate : public QStyledItemDelegate {
public:
    explicit ChkRowDelegate(CChkListBox* list) : QStyledItemDelegate(list), list_(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QRect rect = option.rect;
        const bool enabled = list_->isEnabled();
        const bool highlighted = (option.state & QStyle::State_Selected) &&
                                 list_->selectionMode() != QAbstractItemView::NoSelection && enabled;
        painter->save();
        painter->fillRect(rect, highlighted ? option.palette.highlight() : option.palette.base());
        const bool hasRecord = index.data(kHasRecordRole).toBool();
        const int h = rect.height();
        if (list_->CheckBoxes() && hasRecord) {
            QStyleOptionButton box;
            box.initFrom(list_);
            // With h = 20 and a 13 pixel indicator the box starts 4 + 3 / 2 = 5 from the left and
            // 7 / 2 = 3 from the top. The cap of h - 2 keeps a large indicator inside a low row.
            const int side =
                std::min(h - 2, list_->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, list_));
            box.rect = QRect(rect.left() + 4 + (h - 4 - side) / 2, rect.top() + (h - side) / 2, side, side);
            box.state = (enabled ? QStyle::State_Enabled : QStyle::State_None) |
                        (index.data(kCheckedRole).toInt() ? QStyle::State_On : QStyle::State_Off);
            list_->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, list_);
        }
        const QPalette::ColorRole textRole = highlighted ? QPalette::HighlightedText : QPalette::Text;
        painter->setPen(option.palette.color(enabled ? QPalette::Active : QPalette::Disabled, textRole));
        QString text = index.data().toString();
        if (text.isEmpty())
            text = QString("Item %1 is null !").arg(index.row());
        const int x = rect.left() + (list_->CheckBoxes() ? h + 3 : 3);
        painter->drawText(QRect(QPoint(x, rect.top()), rect.bottomRight()),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        painter->restore();
        // A row without a record reads as colour 0, which is a real colour, so hasRecord has to be
        // tested as well.
        const ColorRef color = index.data(kRecordColorRole).toUInt();
        if (hasRecord && color != kNoSwatch)
            PaintSwatch(*painter, SwatchIn(rect), color);
    }

private:
    CChkListBox* list_;
};
} // namespace

CChkListBox::CChkListBox(QWidget* parent) : QListWidget(parent) {
    setItemDelegate(new ChkRowDelegate(this));
    // RowHeight measures row 0 on behalf of the whole list, which relies on this.
    setUniformItemSizes(true);
}

int CChkListBox::AddItem(const std::string& text, std::optional<ChkListRecord> record) {
    auto* item = new QListWidgetItem(QString::fromStdString(text), this);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    const int row = count() - 1;
    if (record)
        SetRecord(row, *record);
    return row;
}

// Empty for a row without a record and for a row outside the list, including the -1 that RowAt
// gives for a miss.
std::optional<ChkListRecord> CChkListBox::GetRecord(int row) const {
    const QListWidgetItem* cell = item(row);
    if (!cell || !cell->data(kHasRecordRole).toBool())
        return std::nullopt;
    return ChkListRecord{cell->data(kRecordValueRole).toInt(), cell->data(kCheckedRole).toInt(),
                         cell->data(kRecordColorRole).toUInt()};
}

void CChkListBox::SetRecord(int row, const ChkListRecord& record) {
    QListWidgetItem* cell = item(row);
    if (!cell)
        return;
    cell->setData(kHasRecordRole, true);
    cell->setData(kRecordValueRole, record.value);
    cell->setData(kCheckedRole, record.checked);
    // The mask drops the top byte, so that the comparison with kNoSwatch holds whatever the caller
    // left there.
    cell->setData(kRecordColorRole, record.color & 0xFFFFFF);
}

int CChkListBox::GetCheck(int row) const {
    const auto record = GetRecord(row);
    return record ? record->checked : 0;
}

// Rows and texts stay; an invalid kHasRecordRole then reads as false, which makes GetRecord return
// nothing.
void CChkListBox::DeleteAllItemData() {
    for (int row = 0; row < count(); ++row)
        for (int role : {kHasRecordRole, kRecordValueRole, kCheckedRole, kRecordColorRole})
            item(row)->setData(role, QVariant());
}

void CChkListBox::SetCheckBoxes(bool on) {
    checkBoxes_ = on;
    viewport()->update();
}

int CChkListBox::RowHeight() const {
    const QListWidgetItem* first = item(0);
    return first ? visualItemRect(first).height() : 0;
}

QRect CChkListBox::SwatchRect(int row) const {
    const QListWidgetItem* cell = item(row);
    return cell ? SwatchIn(visualItemRect(cell)) : QRect();
}

int CChkListBox::RowAt(int y) const {
    const QListWidgetItem* cell = itemAt(QPoint(1, y));
    return cell ? row(cell) : -1;
}

void CChkListBox::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const int h = RowHeight();
    const bool left = event->button() == Qt::LeftButton;
    // x from 3 to h + 1 is the check column, 3 to 21 for a 20 pixel row. An empty list has height
    // 0 and is skipped.
    if (left && h > 0 && pos.x() > 2 && pos.x() <= h + 1) {
        const int row = RowAt(pos.y());
        if (auto record = GetRecord(row)) {
            record->checked = record->checked ? 0 : 1;
            SetRecord(row, *record);
            if (toggled_)
                toggled_(row, record->checked);
        }
    }
    // The toggle and its callback come before the list's own handling, so the callback runs before
    // this press moves the current row.
    QListWidget::mousePressEvent(event);
    if (!left || !colorPick_ || h <= 0)
        return;
    // Rows share their left and right edges, so row 0 gives the swatch column for the whole list.
    const QRect column = SwatchRect(0);
    if (pos.x() < column.left() || pos.x() > column.right())
        return;
    const int row = RowAt(pos.y());
    // Read afresh, since the callback above may have changed the record.
    auto record = GetRecord(row);
    if (!record)
        return;
    if (const auto color = GetControlChooser().ChooseColor(this, 0)) {
        record->color = *color & 0xFFFFFF;
        SetRecord(row, *record);
    }
    viewport()->update();
}
