/*
 * Shows a layer-1 filter as a check tree of modem type, module and class, and writes the check
 * marks back to the caller's module list. The sources and context_ have to be set before
 * OnInitDialog, which builds the rows. Rows hold indices into the module list, not pointers, so
 * the list must keep its order while the page is open. The buttons and ReloadFromFilter change the
 * tree alone; the list changes in SaveToFilter, which OnOK runs and OnCancel does not.
 */
#include "CL1FilterPage.h"

#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <cstdio>
#include <string>

#include "CColorTreeCtrl.h"
#include "CommonUiHelpers.h"
#include "DebugDump.h"

namespace {

// Changes ASCII letters only, whatever the locale; other bytes, including those of UTF-8
// sequences, pass through.
std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Formats in two passes: the first measures, the second writes. The format must take a string and
// then an int. For "\t%s: %d\n" with "A" and 1 the first pass gives 6, and the size + 1 in the
// second lets the terminator land on the string's own null. A negative count leaves the text
// empty.
std::string Format(const char* format, const std::string& name, int value) {
    const int n = std::snprintf(nullptr, 0, format, name.c_str(), value);
    std::string text(static_cast<size_t>(n > 0 ? n : 0), '\0');
    std::snprintf(text.data(), text.size() + 1, format, name.c_str(), value);
    return text;
}

} // namespace

CL1FilterPage::CL1FilterPage(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("L1 Filter"));
    setObjectName(QStringLiteral("107"));
    group_ = new QGroupBox(QStringLiteral("L1 Module / Class"), this);
    group_->setObjectName(QString::number(kGroupBoxId));
    auto* buttons = new QVBoxLayout;
    const auto add = [&](int id, const char* text) {
        auto* button = new QPushButton(QString::fromUtf8(text), group_);
        button->setObjectName(QString::number(id));
        button->setAutoDefault(false);
        // The id is captured by value because the lambda outlives this call of add.
        connect(button, &QPushButton::clicked, this, [this, id] { OnCommand(id); });
        buttons->addWidget(button);
        return button;
    };
    add(kAllOnId, "All Filter O&n");
    add(kAllOffId, "All Filter O&ff");
    add(kAllHId, "All &H On");
    add(kAllHMId, "All &H+M On");
    expand_ = add(kExpandId, "&Expand");
    buttons->addStretch(1);
    // The tree fills the box, 20 pixels in on the left, top and bottom; the
    // buttons take the right side.
    auto* inside = new QHBoxLayout(group_);
    inside->setContentsMargins(20, 20, 10, 20);
    inside->addStretch(1); // replaced by the tree at OnInitDialog
    inside->addLayout(buttons);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(group_);
}

// Once OnInitDialog has put the tree into the group box, Qt deletes it with its parent, so
// deleting it here is needed only while it has none.
CL1FilterPage::~CL1FilterPage() {
    // A tree made before the page was shown has no parent.
    if (tree_ && !tree_->parent())
        delete tree_;
}

// Keeps the pointers without copying, so the list and the flag must outlive their use by the page.
// A null list leaves the tree empty, and a null flag counts as not suspended.
void CL1FilterPage::SetFilterSources(std::vector<L1ModuleEntry>* l1Part, const int32_t* suspendedFlag,
                                     int filterIndex, TraceClassColorMap* colourTable) {
    l1Part_ = l1Part;
    suspendedFlag_ = suspendedFlag;
    filterIndex_ = filterIndex;
    colourTable_ = colourTable;
}

// Looks the button up by the object name given in the constructor; an id without a button gives
// null.
QPushButton* CL1FilterPage::Button(int id) const {
    return findChild<QPushButton*>(QString::number(id));
}

void CL1FilterPage::EnsureTree() {
    // The layer-1 tree has no colour swatches: its levels are modem type,
    // module and class.
    if (!tree_)
        tree_ = new CColorTreeCtrl(nullptr);
}

// May be called before the page is shown, so it creates the tree to have somewhere to keep the
// flag.
void CL1FilterPage::SetModified(bool modified) {
    EnsureTree();
    tree_->SetModified(modified);
}

bool CL1FilterPage::IsModified() const {
    return tree_ && tree_->IsModified();
}

// Uses the tree unchecked, so callers first make sure that it exists.
std::vector<QStandardItem*> CL1FilterPage::Roots() const {
    std::vector<QStandardItem*> roots;
    QStandardItemModel* model = tree_->Model();
    for (int i = 0; i < model->rowCount(); ++i)
        roots.push_back(model->item(i));
    return roots;
}

std::vector<QStandardItem*> CL1FilterPage::Children(QStandardItem* item) const {
    std::vector<QStandardItem*> children;
    for (int i = 0; i < item->rowCount(); ++i)
        children.push_back(item->child(i));
    return children;
}

void CL1FilterPage::OnInitDialog() {
    SetWindowFont(this, QFont(QStringLiteral("Arial"), 8));
    const std::vector<L1ModuleEntry> none;
    // Fills modemTypes_ with module names grouped by modem type; the result selects the FT layout
    // of the buttons. A missing active part is passed as an empty list.
    ftMode_ = BuildModemTypeTable(context_.database, context_.activeL1Part ? *context_.activeL1Part : none,
                                  modemTypes_);
    if (ftMode_) {
        Button(kAllHId)->setEnabled(false);
        Button(kAllHMId)->setText(QStringLiteral("All FT On"));
    }
    EnsureTree();
    if (!tree_->parent()) {
        tree_->setParent(group_);
        auto* inside = static_cast<QHBoxLayout*>(group_->layout());
        // takeAt hands over ownership of the layout item, so it is deleted here. Removing it first
        // leaves position 0 free for the tree.
        delete inside->takeAt(0); // the stretch standing in for the tree
        inside->insertWidget(0, tree_, 1);
        tree_->show();
    }
    // The flag and the logging state are read once, here; later changes do not enable or disable
    // the tree.
    const bool suspended = suspendedFlag_ && *suspendedFlag_ == 1;
    const bool runningMode3 = context_.loggingState == 3 && context_.loggingMode == 3;
    tree_->setEnabled(!suspended && !runningMode3);
    if (!l1Part_)
        return;
    for (const auto& [key, modules] : modemTypes_) {
        const std::string caption = key == kOtherModemTypeKey ? kOtherModemTypeCaption : Upper(key);
        // The pair -1, -1 marks a row with no entry in the list. Type rows start checked because
        // the list has no on/off value for a modem type.
        QStandardItem* typeRow = tree_->InsertCheckItem(caption, ColorTreeItem(-1, -1, true), nullptr);
        for (const std::string& name : modules) {
            for (size_t m = 0; m < l1Part_->size(); ++m) {
                const L1ModuleEntry& entry = (*l1Part_)[m];
                if (entry.name != name)
                    continue;
                // The row remembers the entry's place in l1Part_, not its place in the tree: the
                // module at index 2 gets (2, -1) and its first class (2, 0). A name missing from
                // the list gets no row.
                QStandardItem* moduleRow =
                    tree_->InsertCheckItem(entry.name, ColorTreeItem(static_cast<int>(m), -1, entry.on != 0), typeRow);
                for (size_t c = 0; c < entry.classes.size(); ++c) {
                    tree_->InsertCheckItem(entry.classes[c].name,
                                           ColorTreeItem(static_cast<int>(m), static_cast<int>(c),
                                                         entry.classes[c].on != 0),
                                           moduleRow);
                }
                break; // the first entry of that name
            }
        }
    }
}

// An unchecked parent wins over its children. With the type checked, the module unchecked and a
// class checked, module and class are both stored as 0, so the class's own mark is not kept.
void CL1FilterPage::SaveToFilter() {
    if (!tree_ || !l1Part_)
        return;
    for (QStandardItem* typeRow : Roots()) {
        const bool typeOn = tree_->IsItemOn(typeRow);
        for (QStandardItem* moduleRow : Children(typeRow)) {
            const auto data = tree_->GetItemData(moduleRow);
            // Skips rows without data or with an index outside the list, for example after the
            // list has become shorter.
            if (!data || data->module < 0 || static_cast<size_t>(data->module) >= l1Part_->size())
                continue;
            L1ModuleEntry& entry = (*l1Part_)[static_cast<size_t>(data->module)];
            entry.on = typeOn && tree_->IsItemOn(moduleRow) ? 1 : 0;
            const std::vector<QStandardItem*> classRows = Children(moduleRow);
            // Class rows are matched by position, which works because OnInitDialog adds them in
            // the order of entry.classes. The double bound covers lists of different length.
            for (size_t c = 0; c < classRows.size() && c < entry.classes.size(); ++c)
                entry.classes[c].on = entry.on == 1 && tree_->IsItemOn(classRows[c]) ? 1 : 0;
        }
    }
}

void CL1FilterPage::OnOK() {
    if (!tree_)
        return;
    // Has to come before ReleaseItemData, because saving finds the entries through the item data.
    SaveToFilter();
    tree_->ReleaseItemData();
    if (!l1Part_ || !IsDebugDumpOpen())
        return;
    std::string text;
    for (const L1ModuleEntry& entry : *l1Part_) {
        text += Format("\nL1 Trace - %s: %d\n", entry.name, entry.on);
        for (const L1TraceClass& c : entry.classes)
            text += Format("\t%s: %d\n", c.name, c.on);
    }
    DebugDumpWrite(text);
}

void CL1FilterPage::OnCancel() {
    if (tree_)
        tree_->ReleaseItemData();
}

// Sets the check marks from the filter stored under filterIndex_. l1Part_ is untouched until the
// next SaveToFilter.
void CL1FilterPage::ReloadFromFilter() {
    if (!tree_ || !context_.filterPart)
        return;
    const std::vector<L1ModuleEntry>* named = context_.filterPart(filterIndex_);
    if (!named)
        return;
    // Works on a copy, so the values stay the same throughout the loop even if the source changes.
    const std::vector<L1ModuleEntry> part = *named;
    for (QStandardItem* typeRow : Roots()) {
        // The type goes on without losing anything: modules saved under an unchecked type hold 0
        // themselves and come back unchecked.
        tree_->SetItemOn(typeRow, true);
        tree_->SetCheckImage(typeRow, true);
        for (QStandardItem* moduleRow : Children(typeRow)) {
            const auto data = tree_->GetItemData(moduleRow);
            if (!data || data->module < 0 || static_cast<size_t>(data->module) >= part.size())
                continue;
            // The index was taken from l1Part_, so this part must list its modules in the same
            // order. Rows past its end keep their present marks.
            const L1ModuleEntry& entry = part[static_cast<size_t>(data->module)];
            tree_->SetItemOn(moduleRow, entry.on != 0);
            tree_->SetCheckImage(moduleRow, entry.on != 0);
            const std::vector<QStandardItem*> classRows = Children(moduleRow);
            for (size_t c = 0; c < classRows.size() && c < entry.classes.size(); ++c) {
                tree_->SetItemOn(classRows[c], entry.classes[c].on != 0);
                tree_->SetCheckImage(classRows[c], entry.classes[c].on != 0);
            }
        }
    }
}

void CL1FilterPage::OnCommand(int id) {
    if (!tree_)
        return;
    switch (id) {
    case kAllOnId:
        tree_->AllOn();
        break;
    case kAllOffId:
        tree_->AllOff();
        break;
    case kAllHId:
        tree_->SelectByLevelTag(false);
        break;
    case kAllHMId:
        tree_->SelectByLevelTag(true);
        break;
    case kExpandId:
        tree_->ToggleExpandAll();
        // Read after the toggle, so the caption names what the next click will do.
        expand_->setText(tree_->IsExpanded() ? QStringLiteral("Collapse All") : QStringLiteral("Expand All"));
        // Returns before SetModified, since expanding rows does not change the filter.
        return;
    default:
        return;
    }
    tree_->SetModified(true);
}
