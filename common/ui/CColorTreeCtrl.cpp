/*
 * Keeps a tree of up to three levels whose items each have a stored on flag and, separately, a
 * check image that may be checked, unchecked or hidden. The flag survives while a parent is off;
 * the image is hidden then and redrawn from the flag when the parent is switched on. Mouse presses
 * maintain selection_, the control's own ordered selection, which SyncSelection copies into the
 * view and RunCommand later works through. With a colour source the roots are modules and their
 * children show swatches; without one the roots are groups of modules.
 */
#include "CColorTreeCtrl.h"

#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

#include <algorithm>

#include "ControlChooser.h"
#include "ControlSupport.h"

namespace {
// Holds a whole ColorTreeItem by value, so a change means reading a copy, editing it and writing
// it back, as SetItemOn does.
constexpr int kItemDataRole = Qt::UserRole + 1;
constexpr ColorRef kWhite = 0xFFFFFF;

// Null gives an empty text, so the parent of a root item can be passed without a check.
std::string TextOf(const QStandardItem* item) {
    return item ? item->text().toStdString() : std::string();
}

// The standard item with, on the PS tree, the colour swatch at the right end
// of the row.
class ColorTreeDelegate : public QStyledItemDelegate {
public:
    explicit ColorTreeDelegate(CColorTreeCtrl* tree) : QStyledItemDelegate(tree), tree_(tree) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        // The cast relies on the view showing model_ directly; a proxy model in between would
        // break it.
        const auto* model = static_cast<const QStandardItemModel*>(index.model());
        const auto color = tree_->SwatchColor(model->itemFromIndex(index));
        if (!color)
            return;
        // The swatch is a square of the row height less 2 at the view's right edge, whatever the
        // item's indentation. With a view 300 wide and rows 18 high it covers x 282 to 297.
        const int right = tree_->viewport()->width(); // the whole row, as wide as the view
        const int height = option.rect.height();
        const QRect swatch(QPoint(right - height, option.rect.top() + 1),
                           QPoint(right - 3, option.rect.bottom() - 1));
        PaintSwatch(*painter, swatch, *color);
    }

private:
    CColorTreeCtrl* tree_;
};
} // namespace

CColorTreeCtrl::CColorTreeCtrl(TraceClassColorMap* colorSource, QWidget* parent)
    : QTreeView(parent), model_(new QStandardItemModel(this)), colorSource_(colorSource),
      menu_(new QMenu(this)) {
    setModel(model_);
    setItemDelegate(new ColorTreeDelegate(this));
    setHeaderHidden(true);
    header()->setStretchLastSection(true);
    setRootIsDecorated(true);
    setUniformRowHeights(true);
    setEditTriggers(NoEditTriggers);
    // The selection is the control's own (see mousePressEvent); the view only
    // shows it.
    setSelectionMode(NoSelection);
    // Right clicks then arrive as ordinary mouse presses, and mousePressEvent opens the menu once
    // the selection is settled.
    setContextMenuPolicy(Qt::PreventContextMenu);
    QFont font("Arial");
    font.setPointSize(10);
    setFont(font);

    const auto add = [this](const char* text, int command) {
        QAction* action = menu_->addAction(text);
        // The command is stored on the action too, so an action can be found by its command
        // number.
        action->setData(command);
        connect(action, &QAction::triggered, this, [this, command] { RunCommand(command); });
        return action;
    };
    add("Only Selected On", kOnlySelectedOn);
    add("Only Selected Off", kOnlySelectedOff);
    menu_->addSeparator();
    add("All Classes On", kAllClassesOn);
    add("All Classes Off", kAllClassesOff);
    add("All Classes + Module Off", kAllClassesModuleOff);
    menu_->addSeparator();
    add("Set Color ...", kSetColor)->setEnabled(colorSource_ != nullptr);
}

CColorTreeCtrl::~CColorTreeCtrl() = default;

// ------------------------------------------------------------------ items
QStandardItem* CColorTreeCtrl::InsertCheckItem(const std::string& text, const ColorTreeItem& data,
                                               QStandardItem* parent) {
    auto* item = new QStandardItem(QString::fromStdString(text));
    // Without ItemIsUserCheckable Qt does not toggle the box itself; ClickCheckBox does, because a
    // toggle also affects other items.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setData(QVariant::fromValue(data), kItemDataRole);
    // A child of an item that is off gets no box, but its own flag is stored all the same. The
    // parent's flag therefore has to be right before its children are inserted.
    if (parent && !IsItemOn(parent))
        HideCheckImage(item);
    else
        SetCheckImage(item, data.on);
    (parent ? parent : model_->invisibleRootItem())->appendRow(item);
    return item;
}

// Returns a copy; nothing for a null item or after ReleaseItemData.
std::optional<ColorTreeItem> CColorTreeCtrl::GetItemData(const QStandardItem* item) const {
    if (!item)
        return std::nullopt;
    const QVariant value = item->data(kItemDataRole);
    if (!value.isValid())
        return std::nullopt;
    return value.value<ColorTreeItem>();
}

bool CColorTreeCtrl::IsItemOn(const QStandardItem* item) const {
    const auto data = GetItemData(item);
    return data && data->on;
}

// Changes the stored flag alone. The box on screen is set separately through SetCheckImage or
// HideCheckImage, so callers have to keep the two in step.
void CColorTreeCtrl::SetItemOn(QStandardItem* item, bool on) {
    auto data = GetItemData(item);
    if (!data)
        return;
    data->on = on;
    item->setData(QVariant::fromValue(*data), kItemDataRole);
}

void CColorTreeCtrl::SetCheckImage(QStandardItem* item, bool checked) {
    if (item)
        item->setData(checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

// An invalid check state makes the view draw no box at all, which GetCheckImage reports as None.
void CColorTreeCtrl::HideCheckImage(QStandardItem* item) {
    if (item)
        item->setData(QVariant(), Qt::CheckStateRole);
}

CColorTreeCtrl::CheckImage CColorTreeCtrl::GetCheckImage(const QStandardItem* item) const {
    const QVariant state = item ? item->data(Qt::CheckStateRole) : QVariant();
    if (!state.isValid())
        return CheckImage::None;
    return state.toInt() == Qt::Checked ? CheckImage::Checked : CheckImage::Unchecked;
}

// Strips the data from the items but leaves the rows in place; afterwards IsItemOn is false for
// them and the setters skip them. The walk uses its own stack, so it reaches items at whatever
// depth.
void CColorTreeCtrl::ReleaseItemData() {
    if (model_->rowCount() > 0)
        setCurrentIndex(model_->index(0, 0));
    std::vector<QStandardItem*> pending = Roots();
    while (!pending.empty()) {
        QStandardItem* item = pending.back();
        pending.pop_back();
        for (QStandardItem* child : Children(item))
            pending.push_back(child);
        item->setData(QVariant(), kItemDataRole);
    }
}

QStandardItem* CColorTreeCtrl::ItemAt(const QModelIndex& index) const {
    return model_->itemFromIndex(index);
}

// A snapshot of the direct children, empty for a null item.
std::vector<QStandardItem*> CColorTreeCtrl::Children(const QStandardItem* item) const {
    std::vector<QStandardItem*> children;
    if (!item)
        return children;
    for (int row = 0; row < item->rowCount(); ++row)
        if (QStandardItem* child = item->child(row))
            children.push_back(child);
    return children;
}

std::vector<QStandardItem*> CColorTreeCtrl::Roots() const {
    return Children(model_->invisibleRootItem());
}

// 0 for a root, and also for null.
int CColorTreeCtrl::GetItemDepth(const QStandardItem* item) const {
    int depth = 0;
    for (const QStandardItem* p = item ? item->parent() : nullptr; p; p = p->parent())
        ++depth;
    return depth;
}

// Level 0 is a group, 1 a module, 2 a class. A tree with a colour source has no groups, so a root
// there is depth 0 but level 1.
int CColorTreeCtrl::GetItemLevel(const QStandardItem* item) const {
    return GetItemDepth(item) + (colorSource_ ? 1 : 0);
}

// -------------------------------------------------------------- switching
void CColorTreeCtrl::SwitchOn(QStandardItem* item, bool setImage) {
    // Switches one item on and redraws the two levels below it from their stored flags. The flags
    // of those levels are not touched, so earlier choices come back.
    if (setImage)
        SetCheckImage(item, true);
    SetItemOn(item, true);
    for (QStandardItem* child : Children(item)) {
        const bool childOn = IsItemOn(child);
        SetCheckImage(child, childOn);
        // Under a child that is off the boxes stay hidden. For a group with module A on and module
        // B off, the classes of A get boxes and those of B get none.
        for (QStandardItem* grandchild : Children(child)) {
            if (childOn)
                SetCheckImage(grandchild, IsItemOn(grandchild));
            else
                HideCheckImage(grandchild);
        }
    }
}

void CColorTreeCtrl::SwitchOff(QStandardItem* item, bool setImage) {
    // Touches this item only. Boxes below it stay visible until the caller runs HideChildChecks.
    if (setImage)
        SetCheckImage(item, false);
    SetItemOn(item, false);
}

void CColorTreeCtrl::HideChildChecks(QStandardItem* item) {
    // Images only, two levels down; the flags are kept so that SwitchOn can show them again.
    for (QStandardItem* child : Children(item)) {
        HideCheckImage(child);
        for (QStandardItem* grandchild : Children(child))
            HideCheckImage(grandchild);
    }
}

void CColorTreeCtrl::ClickCheckBox(QStandardItem* item) {
    // A hidden box cannot be clicked: its parent has to be switched on first.
    if (!item || GetCheckImage(item) == CheckImage::None)
        return;
    modified_ = true;
    if (GetCheckImage(item) == CheckImage::Checked) {
        SwitchOff(item, false);
        HideChildChecks(item);
        SetCheckImage(item, false);
        return;
    }
    SwitchOn(item, false);
    SetCheckImage(item, true);
    if (!IsMmiSubmoduleName(TextOf(item)))
        return;
    // An MMI submodule brings its main module along. The siblings above are searched upwards and
    // the nearest one named kMmiModuleName is switched on if it is not yet checked. parent() is
    // null for a root, whose siblings hang on the invisible root.
    QStandardItem* parent = item->parent() ? item->parent() : model_->invisibleRootItem();
    for (int row = item->row() - 1; row >= 0; --row) {
        QStandardItem* sibling = parent->child(row);
        if (!sibling || TextOf(sibling) != kMmiModuleName)
            continue;
        if (GetCheckImage(sibling) != CheckImage::Checked) {
            SetCheckImage(sibling, true);
            SwitchOn(sibling, false);
        }
        break;
    }
}

void CColorTreeCtrl::AllOn() {
    // Flags and images are set together on three levels. No box stays hidden, since no parent is
    // left off.
    for (QStandardItem* root : Roots()) {
        SetCheckImage(root, true);
        SetItemOn(root, true);
        for (QStandardItem* child : Children(root)) {
            SetCheckImage(child, true);
            SetItemOn(child, true);
            for (QStandardItem* grandchild : Children(child)) {
                SetCheckImage(grandchild, true);
                SetItemOn(grandchild, true);
            }
        }
    }
    modified_ = true;
}

// The roots keep an unchecked box so that they can be switched on again; everything below is
// hidden, as it is under a parent that is off.
void CColorTreeCtrl::AllOff() {
    for (QStandardItem* root : Roots()) {
        SetCheckImage(root, false);
        SetItemOn(root, false);
        for (QStandardItem* child : Children(root)) {
            HideCheckImage(child);
            SetItemOn(child, false);
            for (QStandardItem* grandchild : Children(child)) {
                HideCheckImage(grandchild);
                SetItemOn(grandchild, false);
            }
        }
    }
    modified_ = true;
}

void CColorTreeCtrl::ToggleExpandAll() {
    // The flag records the last command, not what the user opened or closed by hand since.
    expanded_ = !expanded_;
    QModelIndex remembered = currentIndex();
    if (!remembered.isValid())
        remembered = model_->index(0, 0);
    if (expanded_)
        expandAll();
    else
        collapseAll();
    // scrollTo opens the collapsed ancestors of its target. Aiming at the parent after a collapse
    // keeps the remembered item's own branch closed.
    if (!expanded_ && remembered.parent().isValid())
        remembered = remembered.parent();
    if (remembered.isValid())
        scrollTo(remembered);
    viewport()->update();
}

// Starts from all off, then works upwards: a class with a tag turns on its module, and such a
// module turns on its group. Expects the three-level tree of groups, modules and classes.
void CColorTreeCtrl::SelectByLevelTag(bool withMoreTags) {
    AllOff();
    for (QStandardItem* group : Roots()) {
        bool anyModule = false;
        for (QStandardItem* module : Children(group)) {
            bool anyClass = false;
            for (QStandardItem* traceClass : Children(module)) {
                if (HasLevelTag(TextOf(traceClass), withMoreTags)) {
                    // Only the flags are set on these two levels; SwitchOn(group) below draws
                    // their boxes, so it has to come after them.
                    SetItemOn(traceClass, true);
                    anyClass = true;
                }
            }
            if (anyClass) {
                SetItemOn(module, true);
                anyModule = true;
            }
        }
        if (anyModule)
            SwitchOn(group, true);
    }
    modified_ = true;
}

// Treats the roots as modules. SwitchOn comes first and shows the class boxes from their flags,
// then the matching classes are checked; other classes keep their state.
void CColorTreeCtrl::ErrorWarningOnAll() {
    for (QStandardItem* module : Roots()) {
        SwitchOn(module, true);
        for (QStandardItem* traceClass : Children(module)) {
            if (IsErrorWarningClass(TextOf(traceClass))) {
                SetCheckImage(traceClass, true);
                SetItemOn(traceClass, true);
            }
        }
    }
    modified_ = true;
}

void CColorTreeCtrl::ErrorWarningOnActive() {
    for (QStandardItem* module : Roots()) {
        // Modules that are off are passed over, so no class box appears below an unchecked module.
        if (!IsItemOn(module))
            continue;
        for (QStandardItem* traceClass : Children(module)) {
            if (IsErrorWarningClass(TextOf(traceClass))) {
                SetCheckImage(traceClass, true);
                SetItemOn(traceClass, true);
            }
        }
    }
    modified_ = true;
}

// ---------------------------------------------------------------- colours
void CColorTreeCtrl::SetItemColor(QStandardItem* item, ColorRef color) {
    const auto data = GetItemData(item);
    if (!data)
        return;
    // TraceClassColorFor has the last word, given the module's and the class's text, so the stored
    // colour may differ from the one passed in.
    color = TraceClassColorFor(TextOf(item->parent()), TextOf(item), color);
    if (colorSource_)
        colorSource_->SetTraceClassColor(data->module, data->traceClass, static_cast<int32_t>(color));
}

void CColorTreeCtrl::SetChildrenColor(QStandardItem* item, ColorRef color) {
    for (QStandardItem* child : Children(item))
        SetItemColor(child, color);
}

// Nothing means no swatch: a tree without a colour source, or a root. An item whose data was
// released shows white.
std::optional<ColorRef> CColorTreeCtrl::SwatchColor(const QStandardItem* item) const {
    if (!colorSource_ || !item || !item->parent())
        return std::nullopt;
    const auto data = GetItemData(item);
    if (!data)
        return kWhite;
    return static_cast<ColorRef>(colorSource_->GetTraceClassColor(data->module, data->traceClass)) & 0xFFFFFF;
}

void CColorTreeCtrl::ColorsChanged() {
    viewport()->update();
    if (invalidateViews_)
        invalidateViews_();
}

void CColorTreeCtrl::ResetColors() {
    // The copy has to be taken before the loop overwrites the colours. A later reset replaces it,
    // so RestoreColors goes back to the state before the latest one.
    if (colorSource_)
        savedColors_ = *colorSource_;
    for (QStandardItem* module : Roots())
        for (QStandardItem* traceClass : Children(module))
            SetItemColor(traceClass, kWhite);
    ColorsChanged();
}

void CColorTreeCtrl::RestoreColors() {
    // Relies on an earlier ResetColors having filled savedColors_.
    if (colorSource_)
        *colorSource_ = savedColors_;
    ColorsChanged();
}

// -------------------------------------------------------------- selection
std::vector<QStandardItem*> CColorTreeCtrl::SelectedItems() const {
    // In the order of selection_, with the Shift anchor at the front. Indexes whose rows have been
    // removed are skipped.
    std::vector<QStandardItem*> items;
    for (const QPersistentModelIndex& index : selection_)
        if (QStandardItem* item = ItemAt(index))
            items.push_back(item);
    return items;
}

bool CColorTreeCtrl::IsSelected(const QStandardItem* item) const {
    if (!item)
        return false;
    const QPersistentModelIndex index(item->index());
    return std::find(selection_.begin(), selection_.end(), index) != selection_.end();
}

void CColorTreeCtrl::SelectSingle(QStandardItem* item) {
    selection_.clear();
    if (item) {
        selection_.push_back(QPersistentModelIndex(item->index()));
        // NoUpdate moves the current item without touching the view's selection, which
        // SyncSelection sets from selection_.
        selectionModel()->setCurrentIndex(item->index(), QItemSelectionModel::NoUpdate);
    }
    SyncSelection();
}

void CColorTreeCtrl::ClearItemSelection() {
    selection_.clear();
    SyncSelection();
}

// Has to follow each change of selection_, or the highlight shows the old one. Indexes of removed
// rows are dropped first, then the view's selection is replaced as a whole.
void CColorTreeCtrl::SyncSelection() {
    selection_.remove_if([](const QPersistentModelIndex& index) { return !index.isValid(); });
    QItemSelection shown;
    for (const QPersistentModelIndex& index : selection_)
        shown.select(index, index);
    selectionModel()->select(shown, QItemSelectionModel::ClearAndSelect);
}

void CColorTreeCtrl::ShiftSelect(const QModelIndex& clicked) {
    // selection_ must not be empty: its front is the anchor the range starts from.
    const QPersistentModelIndex anchor = selection_.front();
    // The walk over the visible items starts at the first child of a common
    // parent, else at the first root. A hidden anchor is never met: the range
    // then runs from the clicked item to the last visible one.
    QModelIndex walk =
        anchor.parent() == clicked.parent() ? model_->index(0, 0, clicked.parent()) : model_->index(0, 0);
    std::list<QPersistentModelIndex> range;
    QModelIndex end;
    bool inRange = false;
    for (; walk.isValid(); walk = indexBelow(walk)) {
        // Whichever of the two ends comes first opens the range and the other closes it, so clicks
        // above and below the anchor both work.
        if (!inRange) {
            if (walk == anchor) {
                inRange = true;
                end = clicked;
            } else if (walk == clicked) {
                inRange = true;
                end = anchor;
            }
        }
        if (!inRange)
            continue;
        // The anchor is left out here and put in front afterwards. With anchor row 5 and a click
        // on row 2 the range is 2, 3, 4 and the selection becomes 5, 2, 3, 4, so the next Shift
        // click still extends from row 5.
        if (walk != anchor)
            range.push_back(QPersistentModelIndex(walk));
        if (walk == end)
            break;
    }
    selection_.clear();
    selection_.push_back(anchor);
    selection_.splice(selection_.end(), range);
}

// ------------------------------------------------------------------ mouse
bool CColorTreeCtrl::HitsCheckBox(const QModelIndex& index, const QPoint& pos) const {
    QStandardItem* item = ItemAt(index);
    if (!item || GetCheckImage(item) == CheckImage::None)
        return false;
    const QRect row = visualRect(index);
    if (pos.y() < row.top() || pos.y() > row.bottom() || pos.x() < row.left())
        return false;
    // The style is asked where the text would start if the row had a check box. Everything from
    // the row's left edge up to that point counts as the box, so the target is a little larger
    // than the drawn square.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = row;
    option.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = item->text();
    const QRect text = style()->subElementRect(QStyle::SE_ItemViewItemText, &option, this);
    return pos.x() < text.left();
}

// The expand button occupies one indentation to the left of the item: with the item at x 40 and an
// indentation of 20, x 20 to 39. Items without children have none.
bool CColorTreeCtrl::HitsBranch(const QModelIndex& index, const QPoint& pos) const {
    const int left = visualRect(index).left();
    return model_->hasChildren(index) && pos.x() < left && pos.x() >= left - indentation();
}

// The place the style gives the box, in viewport coordinates; it is worked out even while the box
// is hidden.
QRect CColorTreeCtrl::CheckBoxRect(const QStandardItem* item) const {
    if (!item)
        return {};
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(item->index());
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    return style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
}

void CColorTreeCtrl::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    // Forgets a press whose release was not seen, so it cannot toggle a box later.
    pressedBox_ = QPersistentModelIndex();
    if (event->button() == Qt::RightButton) {
        const bool onItem = index.isValid() && !HitsBranch(index, pos);
        // An item outside the selection replaces it; one inside leaves it alone, so the menu can
        // act on several items. This has to happen before the menu opens, as its commands work on
        // the selection.
        if (onItem && !IsSelected(ItemAt(index)))
            SelectSingle(ItemAt(index));
        QTreeView::mousePressEvent(event);
        if (onItem)
            menu_->popup(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QTreeView::mousePressEvent(event);
        return;
    }
    if (!index.isValid()) {
        ClearItemSelection();
        QTreeView::mousePressEvent(event);
        return;
    }
    if (HitsBranch(index, pos)) { // the expand button: expanding keeps the selection
        QTreeView::mousePressEvent(event);
        return;
    }
    // Remembered here and toggled on release. The press goes on to select the item as well.
    if (HitsCheckBox(index, pos))
        pressedBox_ = index;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (modifiers & Qt::ControlModifier) {
        QTreeView::mousePressEvent(event);
        const QPersistentModelIndex clicked(index);
        const auto found = std::find(selection_.begin(), selection_.end(), clicked);
        // Ctrl adds or removes the clicked item. A new item goes to the end, so the Shift anchor
        // at the front stays.
        if (found != selection_.end())
            selection_.remove(clicked);
        else
            selection_.push_back(clicked);
        SyncSelection();
    } else if (modifiers & Qt::ShiftModifier) {
        QTreeView::mousePressEvent(event);
        // With nothing selected the clicked item becomes the anchor itself.
        if (selection_.empty())
            selection_.push_back(QPersistentModelIndex(index));
        else
            ShiftSelect(index);
        SyncSelection();
    } else {
        SelectSingle(ItemAt(index));
        QTreeView::mousePressEvent(event);
    }
}

void CColorTreeCtrl::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    // Toggles only if the button comes up over the same box it went down on, so dragging away
    // cancels. It is decided before pressedBox_ is cleared.
    const bool toggle = event->button() == Qt::LeftButton && pressedBox_.isValid() && index == pressedBox_ &&
                        HitsCheckBox(index, pos);
    pressedBox_ = QPersistentModelIndex();
    QTreeView::mouseReleaseEvent(event);
    if (toggle)
        ClickCheckBox(ItemAt(index));
}

// --------------------------------------------------------------- commands
QStandardItem* CColorTreeCtrl::ModuleOf(QStandardItem* item) const {
    // The module a command applies to: the item itself, or the parent of a class. A group has
    // none, so callers deal with level 0 first.
    switch (GetItemLevel(item)) {
    case 1:
        return item;
    case 2:
        return item->parent();
    default:
        return nullptr;
    }
}

void CColorTreeCtrl::AllClassesOn(QStandardItem* item) {
    if (GetItemLevel(item) == 0) {
        SetCheckImage(item, true);
        SetItemOn(item, true);
        for (QStandardItem* module : Children(item)) {
            // The class flags are set before SwitchOn, which draws the class boxes from them.
            for (QStandardItem* traceClass : Children(module))
                SetItemOn(traceClass, true);
            SwitchOn(module, true);
        }
        return;
    }
    if (QStandardItem* module = ModuleOf(item)) {
        for (QStandardItem* traceClass : Children(module))
            SetItemOn(traceClass, true);
        SwitchOn(module, true);
    }
}

void CColorTreeCtrl::AllClassesOff(QStandardItem* item) {
    if (GetItemLevel(item) == 0) {
        if (!IsItemOn(item))
            return;
        for (QStandardItem* module : Children(item))
            if (IsItemOn(module))
                for (QStandardItem* traceClass : Children(module))
                    SwitchOff(traceClass, true);
        return;
    }
    // A selected class stands for its whole module, so the other classes in it go off too.
    QStandardItem* module = ModuleOf(item);
    if (module && IsItemOn(module))
        for (QStandardItem* traceClass : Children(module))
            SwitchOff(traceClass, true);
}

void CColorTreeCtrl::ModuleAndClassesOff(QStandardItem* module) {
    // The order matters: SwitchOff draws an unchecked box for each class, and HideChildChecks then
    // removes it because the module is off.
    SwitchOff(module, true);
    for (QStandardItem* traceClass : Children(module))
        SwitchOff(traceClass, true);
    HideChildChecks(module);
}

void CColorTreeCtrl::AllClassesModuleOff(QStandardItem* item) {
    if (GetItemLevel(item) == 0) {
        for (QStandardItem* module : Children(item))
            ModuleAndClassesOff(module);
        return;
    }
    if (QStandardItem* module = ModuleOf(item))
        ModuleAndClassesOff(module);
}

void CColorTreeCtrl::RunCommand(int command) {
    // Taken once, before anything changes; the switching below does not alter the selection.
    const std::vector<QStandardItem*> selected = SelectedItems();
    // An item may change if it is a root, or if its parent is on or selected too. Without this an
    // item below an unselected parent that is off would get a box.
    const auto mayChange = [this](QStandardItem* item) {
        QStandardItem* parent = item->parent();
        return !parent || IsItemOn(parent) || IsSelected(parent);
    };
    switch (command) {
    case kOnlySelectedOn:
        for (QStandardItem* item : selected)
            if (mayChange(item))
                SwitchOn(item, true);
        break;
    case kOnlySelectedOff:
        for (QStandardItem* item : selected)
            if (mayChange(item))
                SwitchOff(item, true);
        // A second pass, because with a module and its class both selected the first one may draw
        // the class's box after the module went off.
        for (QStandardItem* item : selected)
            HideChildChecks(item);
        break;
    case kAllClassesOn:
        for (QStandardItem* item : selected)
            AllClassesOn(item);
        break;
    case kAllClassesOff:
        for (QStandardItem* item : selected)
            AllClassesOff(item);
        break;
    case kAllClassesModuleOff:
        for (QStandardItem* item : selected)
            AllClassesModuleOff(item);
        break;
    case kSetColor: {
        // The colour command leaves by its own returns, so it does not set modified_; that flag
        // tells of switching only.
        if (!colorSource_)
            return;
        const auto color = GetControlChooser().ChooseColor(this, 0);
        if (!color)
            return;
        for (QStandardItem* item : selected) {
            // On a root, which has no swatch, the colour goes to its children.
            if (item->parent())
                SetItemColor(item, *color);
            else
                SetChildrenColor(item, *color);
        }
        // One repaint and one callback for the whole selection, after the last colour is stored.
        ColorsChanged();
        return;
    }
    default:
        return;
    }
    modified_ = true;
}
