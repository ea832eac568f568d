/*
 * Shows an instance as a tree in which each item carries the address of its row inside root_.
 * Showing an instance builds the rows first and the items after them, and a format change rewrites
 * the rows in place and repaints. Choosing a union member replaces the rows and items below that
 * union. The rows must therefore not move or disappear while an item that points to them is still
 * in use.
 */
#include "InstanceTreeList.h"

#include <QComboBox>
#include <QHeaderView>
#include <QMouseEvent>

#include "ControlSupport.h"

namespace {
// One source serves all lists. Being a local static, it is created at first use and can be
// installed before a list exists.
std::function<uint32_t(int)>& TypeColourSource() {
    static std::function<uint32_t(int)> source;
    return source;
}
constexpr int kRowRole = Qt::UserRole + 1;

void DumpRows(const TreeListItem& row, int depth, std::string& out) {
    out += std::string(static_cast<size_t>(depth) * 2, ' ') + row.label + " | " + row.value + "\n";
    for (const TreeListItem& child : row.children)
        DumpRows(child, depth + 1, out);
}
} // namespace

namespace scriptor {

void CTreeListCtrl::SetTypeColourSource(std::function<uint32_t(int kind)> source) {
    TypeColourSource() = std::move(source);
}

CTreeListCtrl::CTreeListCtrl(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(2);
    setHeaderLabels({"Element", "Value"});
    header()->resizeSection(0, 300);
    header()->resizeSection(1, 200);
    setRootIsDecorated(true);
    setUniformRowHeights(true);
    setTextElideMode(Qt::ElideRight);
    setStyleSheet("QTreeWidget { background-color: #FAFEDA; }");
    // Expanding or scrolling moves the cells under the combo, so it is taken away rather than left
    // over the wrong row.
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem*) { HideCombo(); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int) { HideCombo(); });
}

CTreeListCtrl::~CTreeListCtrl() = default;

void CTreeListCtrl::SetDatabases(LumbrixTran* engine, const TargetTypeDB* db) {
    engine_ = engine;
    db_ = db;
}

bool CTreeListCtrl::ShowInstance(MsgInstanceList& list, const std::string& name, const FieldFormat* type,
                                 int passOn) {
    auto copy = std::make_shared<InstanceSnapshot>();
    if (!TakeInstanceSnapshot(list, name, *copy))
        return false;
    // The image is copied before the snapshot is moved into the next call, which keeps the two as
    // separate members.
    std::vector<uint8_t> image = copy->data;
    ShowInstance(std::move(copy), name, type, std::move(image), passOn);
    return true;
}

void CTreeListCtrl::ShowInstance(std::shared_ptr<const InstanceSnapshot> instance, const std::string& name,
                                 const FieldFormat* type, std::vector<uint8_t> image, int passOn) {
    ResetContent();
    instance_ = std::move(instance);
    image_ = std::move(image);
    passOn_ = passOn;
    InstanceRowBuilder rows(db_, engine_);
    // The rows go to their final place in root_ before Rebuild takes their addresses.
    root_ = rows.Build(instance_.get(), name, type, image_);
    Rebuild();
    if (QTreeWidgetItem* root = topLevelItem(0)) {
        // The root and its first child start open, so the fields of a structure are visible at
        // once.
        root->setExpanded(true);
        if (root->childCount() > 0)
            root->child(0)->setExpanded(true);
        scrollToItem(root, QAbstractItemView::PositionAtTop);
    }
}

void CTreeListCtrl::ResetContent() {
    // The combo goes first because comboItem_ points to an item that clear() deletes. The items go
    // before root_, since they hold addresses of its rows.
    HideCombo();
    clear();
    root_ = TreeListItem();
    instance_.reset();
    image_.clear();
}

void CTreeListCtrl::Rebuild() {
    clear();
    auto* root = new QTreeWidgetItem(this);
    AddItems(root, root_);
}

void CTreeListCtrl::AddItems(QTreeWidgetItem* item, TreeListItem& row) {
    // The address stays valid only while the vector holding the row is not resized or replaced;
    // code that does so has to recreate the items below.
    item->setData(0, kRowRole, QVariant::fromValue(reinterpret_cast<quintptr>(&row)));
    Paint(item, row);
    for (TreeListItem& child : row.children)
        AddItems(new QTreeWidgetItem(item), child);
}

const TreeListItem* CTreeListCtrl::RowOf(const QTreeWidgetItem* item) const {
    return item ? reinterpret_cast<const TreeListItem*>(item->data(0, kRowRole).value<quintptr>()) : nullptr;
}

void CTreeListCtrl::Paint(QTreeWidgetItem* item, const TreeListItem& row) {
    item->setText(0, QString::fromStdString(row.label));
    item->setText(1, QString::fromStdString(row.value));
    item->setForeground(0, row.red ? QColor(Qt::red) : QColor(Qt::black));
    const auto& source = TypeColourSource();
    // Without an installed source the colour value is 0, which is black.
    item->setForeground(1, ToQColor(source ? source(row.kind) : 0));
}

void CTreeListCtrl::Refresh(QTreeWidgetItem* item) {
    if (const TreeListItem* row = RowOf(item))
        Paint(item, *row);
    for (int i = 0; i < item->childCount(); ++i)
        Refresh(item->child(i));
}

void CTreeListCtrl::SetDisplayFormat(int format) {
    QTreeWidgetItem* root = topLevelItem(0);
    if (!root)
        return;
    // Only texts and formats change here, not the row vectors, so the items stay usable and the
    // user's expanded branches stay open.
    InstanceRowBuilder::SetDisplayFormat(root_, format, image_);
    Refresh(root);
}

bool CTreeListCtrl::ShowCombo(QTreeWidgetItem* item) {
    const TreeListItem* row = RowOf(item);
    // Kind 14 is a union. Its row carries a copy of the union's definition, from which the entries
    // come in member order, so an entry's index is also the member's index.
    if (!row || row->kind != 14 || !row->editable || !row->unionDef)
        return false;
    HideCombo();
    comboItem_ = item;
    auto* combo = new QComboBox;
    for (const FieldFormat& member : row->unionDef->fields)
        combo->addItem(QString::fromStdString(member.fieldName));
    combo->setCurrentIndex(0);
    setItemWidget(item, 1, combo);
    combo_ = combo;
    // activated is sent for a choice by the user, not for setCurrentIndex, so opening the combo
    // leaves the shown member alone.
    connect(combo, &QComboBox::activated, this, [this](int index) { ChooseComboEntry(index); });
    return true;
}

void CTreeListCtrl::HideCombo() {
    // combo_ turns null by itself when Qt deletes the widget, so a combo that is already gone is
    // not removed twice.
    if (comboItem_ && combo_)
        removeItemWidget(comboItem_, 1);
    combo_ = nullptr;
    comboItem_ = nullptr;
}

void CTreeListCtrl::ChooseComboEntry(int index) {
    // With the combo hidden this is null, RowOf then gives null and nothing happens.
    QTreeWidgetItem* item = comboItem_;
    auto* row = const_cast<TreeListItem*>(RowOf(item));
    if (!row || row->kind != 14)
        return;
    InstanceRowBuilder rows(db_, engine_);
    if (!rows.ChooseUnionMember(*row, index, instance_.get(), image_))
        return;
    // ChooseUnionMember has already dropped the old child rows, so these items hold dead
    // addresses. They are deleted before anything can look up their rows.
    for (QTreeWidgetItem* child : item->takeChildren())
        delete child;
    for (TreeListItem& child : row->children)
        AddItems(new QTreeWidgetItem(item), child);
    Paint(item, *row);
}

void CTreeListCtrl::mousePressEvent(QMouseEvent* event) {
    // The combo is hidden before the base class handles the press, which may expand or collapse
    // rows. A press on a union's value cell then opens a new one.
    HideCombo();
    QTreeWidget::mousePressEvent(event);
    QTreeWidgetItem* item = itemAt(event->position().toPoint());
    if (item && columnAt(event->position().toPoint().x()) == 1)
        ShowCombo(item);
}

std::string CTreeListCtrl::Dump() const {
    std::string out;
    // An emptied list still has a default root_, so the item decides whether there is anything to
    // write.
    if (topLevelItem(0))
        DumpRows(root_, 0, out);
    return out;
}

} // namespace scriptor
