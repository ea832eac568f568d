/*
 * Shows one table row per SAP, with the id kept in the item under a private role and the level
 * held in flags_ under that id. The delegate reads level, name and colour afresh on each paint, so
 * a changed level or colour needs only a viewport repaint. A real combo box exists only while a
 * row is being edited; its choice passes through setModelData to OnSapLevelChange, which marks the
 * list modified and stores the level. Menu commands reach the same method for the selected rows.
 * Rows that share an id share one level and one colour.
 */
#include "CComboListCtrl.h"

#include <QComboBox>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

#include "ControlChooser.h"
#include "ControlSupport.h"

namespace {
constexpr int kSapIdRole = Qt::UserRole + 1;
constexpr int kRowHeight = 20;
constexpr int kComboWidth = 50;
// The level box covers pixels 1 to 50 of the cell, so text starting at 53 leaves a gap of two
// pixels. Change this together with kComboWidth.
constexpr int kTextLeft = 53;
constexpr ColorRef kWhiteBackground = 0xFFFFFF;

QFont ComboFont() {
    QFont font("Arial");
    font.setPointSize(7);
    return font;
}

// Paints a row (level chooser, name, swatch) and opens the level chooser.
class SapRowDelegate : public QStyledItemDelegate {
public:
    explicit SapRowDelegate(CComboListCtrl* list) : QStyledItemDelegate(list), list_(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const int row = index.row();
        const QRect rect = option.rect;
        const bool highlighted = option.state & QStyle::State_Selected;
        painter->save();
        painter->fillRect(rect, highlighted ? option.palette.highlight() : QBrush(Qt::white));

        // Only a picture of a combo box, styled after the list. The enabled flag is forced, so the
        // box looks active even while the list is disabled.
        QStyleOptionComboBox combo;
        combo.initFrom(list_);
        combo.rect = list_->LevelComboRect(row);
        combo.currentText = QString::number(list_->GetSapLevel(list_->GetRowSapId(row)));
        combo.editable = false;
        combo.frame = true;
        combo.state |= QStyle::State_Enabled;
        painter->setFont(ComboFont());
        list_->style()->drawComplexControl(QStyle::CC_ComboBox, &combo, painter, list_);
        list_->style()->drawControl(QStyle::CE_ComboBoxLabel, &combo, painter, list_);

        painter->setFont(option.font);
        painter->setPen(highlighted ? option.palette.highlightedText().color() : QColor(Qt::black));
        QString text = index.data().toString();
        if (text.isEmpty())
            text = QString("Item %1 is null !").arg(row);
        const QRect label(QPoint(rect.left() + kTextLeft, rect.top()), rect.bottomRight());
        painter->drawText(label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        painter->restore();

        if (list_->HasColorSource()) {
            // QRect::right() is the last pixel inside, hence the + 1. A row 200 wide and 20 high
            // gives a swatch from x 180 to 197 and 18 pixels high, a square with a thin margin.
            const int right = rect.right() + 1;
            const QRect swatch(QPoint(right - rect.height(), rect.top() + 1),
                               QPoint(right - 3, rect.bottom() - 1));
            PaintSwatch(*painter, swatch, list_->GetRowColor(row));
        }
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* combo = new QComboBox(parent);
        combo->setFont(ComboFont());
        // Levels are added in ascending order from 0, so the combo index equals the level.
        // setEditorData and setModelData both rely on this.
        for (int level = 0; level <= kSapMaxLevel; ++level)
            combo->addItem(QString::number(level));
        // activated comes only from a user's choice, not from setCurrentIndex, so code can update
        // an open chooser without storing anything. The commit must come before the close, while
        // the editor still exists to be read.
        connect(combo, &QComboBox::activated, this, [this, combo] {
            emit const_cast<SapRowDelegate*>(this)->commitData(combo);
            emit const_cast<SapRowDelegate*>(this)->closeEditor(combo);
        });
        return combo;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        static_cast<QComboBox*>(editor)->setCurrentIndex(list_->GetSapLevel(list_->GetRowSapId(index.row())));
    }

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        const int level = static_cast<QComboBox*>(editor)->currentIndex();
        // A combo without a current entry reports -1, which is dropped here.
        if (level >= 0 && level <= kSapMaxLevel)
            list_->OnSapLevelChange(list_->GetRowSapId(index.row()), level);
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem&,
                              const QModelIndex& index) const override {
        // Places the editor exactly over the painted box; the default geometry would cover the
        // name as well.
        editor->setGeometry(list_->LevelComboRect(index.row()));
    }

private:
    CComboListCtrl* list_;
};
} // namespace

CComboListCtrl::CComboListCtrl(SapColorMap* colorSource, QWidget* parent)
    : QTableWidget(0, 1, parent), colorSource_(colorSource), menu_(new QMenu(this)) {
    ApplyReportListStyle(this, kRowHeight);
    auto* header = new QTableWidgetItem("SAP");
    header->setTextAlignment(Qt::AlignCenter);
    setHorizontalHeaderItem(0, header);
    setItemDelegate(new SapRowDelegate(this));
    // Right clicks then arrive in mousePressEvent, which opens the menu itself.
    setContextMenuPolicy(Qt::PreventContextMenu);

    const auto add = [this](const char* text, int command) {
        QAction* action = menu_->addAction(text);
        // The id is stored in the action so that PrepareContextMenu can recognise the entries it
        // enables or greys.
        action->setData(command);
        connect(action, &QAction::triggered, this, [this, command] { RunCommand(command); });
    };
    add("Level  0", kLevel0);
    add("Level  1", kLevel1);
    add("Level  2", kLevel2);
    add("Level  3", kLevel3);
    add("Level  4", kLevel4);
    menu_->addSeparator();
    add("Set Color ...", kSetColor);
    add("Set Partial Logging Size ...", kSetPartialLogging);
}

CComboListCtrl::~CComboListCtrl() = default;

bool CComboListCtrl::HasColorSource() const {
    return colorSource_ != nullptr;
}

int CComboListCtrl::AddSapRow(int row, const std::string& name, int sapId, uint8_t flags) {
    // insertRow ignores positions outside 0 to rowCount(), so -1 becomes the first row and too
    // large a value appends.
    row = std::clamp(row, 0, rowCount());
    insertRow(row);
    auto* item = new QTableWidgetItem(QString::fromStdString(name));
    // Without the editable flag, edit() in OpenLevelCombo would create no chooser. The name stays
    // unchanged, because setModelData writes no text to the model.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    item->setData(kSapIdRole, sapId);
    setItem(row, 0, item);
    flags_.Add(sapId, flags);
    return 1;
}

void CComboListCtrl::SetSapLevel(int sapId, int level) {
    flags_.SetLevel(sapId, level);
    // The level is not part of the table model, so no model signal would trigger this repaint.
    viewport()->update();
}

void CComboListCtrl::SetSapPartialLogging(int sapId, uint8_t value) {
    flags_.SetPartialLogging(sapId, value);
}

void CComboListCtrl::SetRowLevel(int row, int level) {
    // indexWidget gives null unless the row has an open editor. This changes only what that editor
    // shows; callers store the level separately through OnSapLevelChange.
    if (auto* combo = qobject_cast<QComboBox*>(indexWidget(model()->index(row, 0))))
        combo->setCurrentIndex(level);
    viewport()->update();
}

int CComboListCtrl::GetRowSapId(int row) const {
    const QTableWidgetItem* cell = item(row, 0);
    return cell ? cell->data(kSapIdRole).toInt() : -1;
}

ColorRef CComboListCtrl::GetRowColor(int row) const {
    if (!colorSource_ || !item(row, 0))
        return 0;
    // Keeps the low 24 bits: a stored 0xFF112233 is returned as 0x112233.
    return static_cast<ColorRef>(IntMapLookupOrZero(colorSource_->colors, GetRowSapId(row))) & 0xFFFFFF;
}

int CComboListCtrl::SetRowColor(int row, ColorRef color) {
    if (!colorSource_ || !item(row, 0))
        return 0;
    return IntMapSetExisting(colorSource_->colors, GetRowSapId(row), static_cast<int32_t>(color));
}

int CComboListCtrl::OnSapLevelChange(int sapId, int level) {
    modified_ = true;
    SetSapLevel(sapId, level);
    return 1;
}

int CComboListCtrl::SetAllLevels(int level) {
    for (int row = 0; row < rowCount(); ++row) {
        SetRowLevel(row, level);
        OnSapLevelChange(GetRowSapId(row), level);
    }
    return rowCount();
}

void CComboListCtrl::RepositionCombos() {
    for (int row = 0; row < rowCount(); ++row)
        if (auto* combo = qobject_cast<QComboBox*>(indexWidget(model()->index(row, 0))))
            combo->setCurrentIndex(GetSapLevel(GetRowSapId(row)));
    viewport()->update();
}

void CComboListCtrl::ColorsChanged() {
    viewport()->update();
    if (invalidateViews_)
        invalidateViews_();
}

void CComboListCtrl::ResetColors() {
    // The copy must be taken before the loop overwrites the colours. It holds the whole map, while
    // the loop whitens only SAPs that have a row.
    if (colorSource_)
        savedColors_ = *colorSource_;
    for (int row = 0; row < rowCount(); ++row)
        SetRowColor(row, kWhiteBackground);
    ColorsChanged();
}

void CComboListCtrl::RestoreColors() {
    if (colorSource_)
        *colorSource_ = savedColors_;
    ColorsChanged();
}

std::vector<int> CComboListCtrl::SelectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.push_back(index.row());
    // The selection model promises no order. Sorting makes front() the topmost selected row, on
    // which the menu state and the partial-logging command depend.
    std::sort(rows.begin(), rows.end());
    return rows;
}

QRect CComboListCtrl::LevelComboRect(int row) const {
    const QRect cell = visualRect(model()->index(row, 0));
    return QRect(cell.left() + 1, cell.top(), kComboWidth, cell.height());
}

int CComboListCtrl::WidthForNames() const {
    int longest = 0;
    for (int row = 0; row < rowCount(); ++row)
        longest = std::max(longest, fontMetrics().horizontalAdvance(model()->index(row, 0).data().toString()));
    // With a longest name of 100 pixels and a colour source this gives 53 + 100 + 4 + 20 = 177.
    // The swatch is as wide as the row is high, hence kRowHeight.
    return kTextLeft + longest + 4 + (HasColorSource() ? kRowHeight : 0);
}

void CComboListCtrl::OpenLevelCombo(int row) {
    const QModelIndex index = model()->index(row, 0);
    if (!index.isValid())
        return;
    // edit() creates the combo through the delegate at once, so it can be looked up and dropped
    // down right after.
    edit(index);
    if (auto* combo = qobject_cast<QComboBox*>(indexWidget(index)))
        combo->showPopup();
}

void CComboListCtrl::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    if (event->button() == Qt::LeftButton && index.isValid() && LevelComboRect(index.row()).contains(pos)) {
        OpenLevelCombo(index.row()); // the chooser sits on the row: the selection stays
        return;
    }
    // The base class goes first so that a right click can update the selection before the menu is
    // prepared from it.
    QTableWidget::mousePressEvent(event);
    if (event->button() == Qt::RightButton)
        if (QMenu* menu = PrepareContextMenu())
            menu->popup(event->globalPosition().toPoint());
}

QMenu* CComboListCtrl::PrepareContextMenu() {
    const std::vector<int> rows = SelectedRows();
    if (rows.empty())
        return nullptr;
    // The topmost selected row decides: with levels 1 and 3 selected in that order, the
    // partial-logging entry is greyed.
    const int level = GetSapLevel(GetRowSapId(rows.front()));
    for (QAction* action : menu_->actions()) {
        const int command = action->data().toInt();
        if (command == kSetColor)
            action->setEnabled(colorSource_ != nullptr);
        else if (command == kSetPartialLogging)
            action->setEnabled(partialLogging_ && level >= 2);
    }
    return menu_;
}

void CComboListCtrl::ApplyLevelToSelection(int level) {
    for (int row : SelectedRows()) {
        SetRowLevel(row, level);
        OnSapLevelChange(GetRowSapId(row), level);
    }
    RepositionCombos();
}

void CComboListCtrl::RunCommand(int command) {
    const std::vector<int> rows = SelectedRows();
    // Relies on the level ids being consecutive: 40074 - 40071 gives level 3.
    if (command >= kLevel0 && command <= kLevel4) {
        ApplyLevelToSelection(command - kLevel0);
        return;
    }
    if (rows.empty())
        return;
    if (command == kSetColor) {
        if (!colorSource_)
            return;
        // The colour is asked for once and given to all selected rows; a cancelled choice changes
        // nothing.
        const auto color = GetControlChooser().ChooseColor(this, 0);
        if (!color)
            return;
        for (int row : rows)
            SetRowColor(row, *color);
        ColorsChanged();
    } else if (command == kSetPartialLogging) {
        if (!partialLogging_)
            return;
        // Unlike the colour, the partial-logging value goes only to the SAP of the topmost
        // selected row. An empty answer from the hook leaves the stored byte as it is.
        const int sapId = GetRowSapId(rows.front());
        if (const auto value = partialLogging_(PartialLoggingChoiceFor(flags_.GetFlags(sapId))))
            SetSapPartialLogging(sapId, *value);
    }
}
