/*
 * Fills a two-level tree with the default filters and turns its ticks back into positions for
 * DefaultFilterList. Each filter item carries its filter's position in list_.Filters(), and that
 * number, not the item's text or place, ties the tree to the list. OnInitDialog loads the list,
 * then adds the groups, the filters and the stored ticks in that order; ImportFile adds items to
 * the filled tree. A tick by the user leads through itemChanged to UpdateSelectedNames, while
 * filling_ holds that path back during changes made by code.
 */
#include "CSetDefaultFilterDlg.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "CFileDialogEx.h"

namespace {

// Data role of column 0 that holds the filter's position in the list, or -1 on a group item.
constexpr int kPositionRole = Qt::UserRole;
// Shown in this order, not sorted. InsertFilter and ImportFile look the groups up by the same
// texts, so a caption changed here must change there too.
const char* const kGroups[] = {"MMI", "PS", "Others", "Import"};

// An item without this data would read as 0, a valid position, so every group item must be given
// its -1 explicitly.
int PositionOf(const QTreeWidgetItem* item) {
    return item ? item->data(0, kPositionRole).toInt() : -1;
}

bool IsFilterItem(const QTreeWidgetItem* item) {
    return PositionOf(item) >= 0;
}

// Inserts before the first sibling whose text is greater, without case (a
// sorted insertion among the siblings).
void InsertSorted(QTreeWidget* tree, QTreeWidgetItem* parent, QTreeWidgetItem* item) {
    const int count = parent ? parent->childCount() : tree->topLevelItemCount();
    int at = count;
    for (int i = 0; i < count; ++i) {
        const QTreeWidgetItem* sibling = parent ? parent->child(i) : tree->topLevelItem(i);
        // Strictly greater, so an equal name goes after the one already there: "bravo" put into
        // "alpha", "Bravo", "charlie" gets index 2. If no sibling is greater, at stays at count
        // and the item is appended.
        if (QString::compare(sibling->text(0), item->text(0), Qt::CaseInsensitive) > 0) {
            at = i;
            break;
        }
    }
    if (parent)
        parent->insertChild(at, item);
    else
        tree->insertTopLevelItem(at, item);
}

} // namespace

CSetDefaultFilterDlg::CSetDefaultFilterDlg(std::vector<FilterSetting>& defaultFilters, QWidget* parent)
    : CommonDialog(parent), list_(defaultFilters) {
    setWindowTitle(QStringLiteral("Default Filter List"));
    list_.SetMessageSink([](const std::string& message) { ShowDialogMessage(message); });
    tree_ = MakeControl<QTreeWidget>(kTreeId);
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    tree_->setMinimumSize(300, 320);
    selectedNames_ = MakeControl<QLabel>(kSelectedNamesId);
    selectedNames_->setWordWrap(true);
    selectedNames_->setMinimumHeight(40);
    selectedNames_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    selectedNames_->setFrameShape(QFrame::StyledPanel);
    auto* set = MakeButton(1, "&Set");
    auto* cancel = MakeButton(2, "&Cancel");
    auto* import = MakeControl<QPushButton>(kImportId, QStringLiteral("&Import..."));
    auto* clearAll = MakeControl<QPushButton>(kClearAllId, QStringLiteral("Clear &All"));
    import->setAutoDefault(false);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
    // this one instead of the default button.
    clearAll->setAutoDefault(false);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(set);
    buttons->addWidget(cancel);
    buttons->addSpacing(12);
    buttons->addWidget(import);
    buttons->addWidget(clearAll);
    buttons->addSpacing(12);
    buttons->addWidget(new QLabel(QString::fromUtf8(kInstruction), this));
    buttons->addStretch(1);
    auto* grid = new QGridLayout(this);
    grid->addWidget(tree_, 0, 0);
    grid->addLayout(buttons, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Selected default filters:"), this), 1, 0, 1, 2);
    grid->addWidget(selectedNames_, 2, 0, 1, 2);

    // itemChanged comes for every change of an item's data, including check states set by code,
    // hence the test of filling_.
    connect(tree_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem*, int) {
        if (!filling_)
            UpdateSelectedNames();
    });
    connect(clearAll, &QPushButton::clicked, this, [this] { OnClearAll(); });
    connect(import, &QPushButton::clicked, this, [this] { OnImport(); });
}

CSetDefaultFilterDlg::~CSetDefaultFilterDlg() = default;

void CSetDefaultFilterDlg::SetDocument(const TargetTypeDB* database, std::vector<std::string>* importedFiles) {
    list_.SetDocument(database, importedFiles);
}

void CSetDefaultFilterDlg::SetLogSink(std::function<void(const std::string&)> sink) {
    list_.SetLogSink(std::move(sink));
}

void CSetDefaultFilterDlg::SetFilterSources(const PsModuleMap* psModules, const PsSapMap* psSaps,
                                            const PsModuleMap* slavePsModules, const PsSapMap* slaveSaps,
                                            const std::vector<L1ModuleEntry>* l1Modules) {
    list_.SetFilterSources(psModules, psSaps, slavePsModules, slaveSaps, l1Modules);
}

QTreeWidgetItem* CSetDefaultFilterDlg::GroupItem(const QString& caption) const {
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tree_->topLevelItem(i);
        // Filter items also stand at the top level; skipping them keeps a filter named like a
        // caption from being taken for the group.
        if (!IsFilterItem(item) && item->text(0) == caption)
            return item;
    }
    return nullptr;
}

// position must be a valid index into list_.Filters(). A given parentOverride wins over the group
// the name belongs to, also for a TopLevel name; only Hidden names still get no item.
void CSetDefaultFilterDlg::InsertFilter(int position, QTreeWidgetItem* parentOverride) {
    const std::string& name = list_.Filters()[static_cast<size_t>(position)].name;
    QTreeWidgetItem* parent = parentOverride;
    switch (GroupOfDefaultFilter(name)) {
    case DefaultFilterGroup::Hidden:
        return;
    case DefaultFilterGroup::TopLevel:
        // parent stays null without an override, which makes InsertSorted place the item among the
        // groups at the top level.
        break;
    case DefaultFilterGroup::Mmi:
        parent = parent ? parent : GroupItem("MMI");
        break;
    case DefaultFilterGroup::Ps:
        parent = parent ? parent : GroupItem("PS");
        break;
    case DefaultFilterGroup::Others:
        parent = parent ? parent : GroupItem("Others");
        break;
    case DefaultFilterGroup::Import:
        parent = parent ? parent : GroupItem("Import");
        break;
    }
    auto* item = new QTreeWidgetItem(QStringList{QString::fromStdString(name)});
    item->setData(0, kPositionRole, position);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // Qt draws a check box only once a check state is set, so the flag above is not enough. The
    // item is not in the tree yet, so no itemChanged is sent.
    item->setCheckState(0, Qt::Unchecked);
    InsertSorted(tree_, parent, item);
}

void CSetDefaultFilterDlg::OnInitDialog() {
    raise();
    activateWindow();
    // Without this, each stored tick set below would rebuild the names text while the tree is only
    // partly ticked.
    filling_ = true;
    tree_->clear();
    // If loading fails the tree stays empty, without groups, and GroupItem then returns null.
    if (list_.LoadDefaultFilters()) {
        for (const char* caption : kGroups) {
            auto* group = new QTreeWidgetItem(QStringList{QString::fromUtf8(caption)});
            group->setData(0, kPositionRole, -1);
            // Enabled only: a group can be expanded but neither selected nor ticked.
            group->setFlags(Qt::ItemIsEnabled);
            tree_->addTopLevelItem(group);
        }
        for (size_t i = 0; i < list_.Filters().size(); ++i)
            InsertFilter(static_cast<int>(i), nullptr);
        for (const int position : list_.SelectedIndices()) {
            // A stored position may have no item, for example that of a Hidden filter; it is
            // passed over.
            if (QTreeWidgetItem* item = ItemOf(position)) {
                item->setCheckState(0, Qt::Checked);
                if (item->parent())
                    item->parent()->setExpanded(true);
            }
        }
    }
    filling_ = false;
    UpdateSelectedNames();
}

// Visits two levels, which is as deep as InsertFilter builds. The loops go by index on the live
// tree, so visit must not add, remove or move items.
template <class Visit> void CSetDefaultFilterDlg::ForEachInTreeOrder(Visit visit) const {
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = tree_->topLevelItem(i);
        visit(top);
        for (int j = 0; j < top->childCount(); ++j)
            visit(top->child(j));
    }
}

QTreeWidgetItem* CSetDefaultFilterDlg::ItemOf(int position) const {
    QTreeWidgetItem* found = nullptr;
    ForEachInTreeOrder([&](QTreeWidgetItem* item) {
        // The walk cannot be stopped early, so !found keeps the first match.
        if (!found && IsFilterItem(item) && PositionOf(item) == position)
            found = item;
    });
    return found;
}

// The order is that of the display, not of the list: with position 1 under "MMI" and position 0
// under "PS", both ticked, the result is {1, 0}.
std::vector<int> CSetDefaultFilterDlg::TickedPositions() const {
    std::vector<int> ticked;
    ForEachInTreeOrder([&](QTreeWidgetItem* item) {
        if (IsFilterItem(item) && item->checkState(0) == Qt::Checked)
            ticked.push_back(PositionOf(item));
    });
    return ticked;
}

void CSetDefaultFilterDlg::UpdateSelectedNames() {
    std::vector<std::string> names;
    for (const int position : TickedPositions())
        names.push_back(list_.Filters()[static_cast<size_t>(position)].name);
    selectedNames_->setText(QString::fromStdString(SelectedDefaultFiltersText(names)));
}

QString CSetDefaultFilterDlg::SelectedNamesText() const {
    return selectedNames_->text();
}

void CSetDefaultFilterDlg::OnClearAll() {
    // Holds back the update for each unticked item; the text is rebuilt once at the end.
    filling_ = true;
    ForEachInTreeOrder([](QTreeWidgetItem* item) {
        if (IsFilterItem(item))
            item->setCheckState(0, Qt::Unchecked);
    });
    filling_ = false;
    UpdateSelectedNames();
}

void CSetDefaultFilterDlg::ImportFile(const std::string& path) {
    // The returned value serves as the position of the first new filter: with 5 returned and 7
    // filters in the list, positions 5 and 6 get items. If it equals the size, no item is added.
    const size_t first = list_.ImportFile(path);
    QTreeWidgetItem* group = GroupItem("Import");
    // There is no group before the dialog has filled; the list has taken the file by then, only
    // the display is left alone.
    if (!group)
        return;
    filling_ = true;
    for (size_t i = first; i < list_.Filters().size(); ++i) {
        // New filters go under "Import" whatever group their names belong to, since the group is
        // passed as the override.
        if (GroupOfDefaultFilter(list_.Filters()[i].name) != DefaultFilterGroup::Hidden)
            InsertFilter(static_cast<int>(i), group);
    }
    // The names text needs no update here, because new items start unticked.
    filling_ = false;
    group->setExpanded(true);
    tree_->viewport()->update();
}

void CSetDefaultFilterDlg::OnImport() {
    CFileDialogEx dialog(true, "ini", "", "Filter file (*.ini)|*.ini||", this, false);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.DoModal() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    ImportFile(dialog.selectedFiles().front().toStdString());
}

void CSetDefaultFilterDlg::accept() {
    // Confirm gets the positions in tree order; on false QDialog::accept is not reached, so the
    // dialog does not close.
    if (!list_.Confirm(TickedPositions()))
        return; // the message is shown; the dialog stays
    QDialog::accept();
}
