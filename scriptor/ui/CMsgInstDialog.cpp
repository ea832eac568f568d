/*
 * Lists the message instances of a store, shows the selected one as a field tree and injects,
 * deletes or saves them. The constructor builds the widgets, fills the list and selects the first
 * row; from then on a selection change leads to ShowSelected, which loads the tree and applies the
 * chosen number format. The handlers work on the store in the context and do nothing when it is
 * null. The list is filled just once, so the delete handlers must change store, list and tree
 * together.
 */
#include "CMsgInstDialog.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstdio>
#include <fstream>
#include <mutex>

#include "InstanceTreeList.h"
#include "ScriptorDialogs.h"

CMsgInstDialog::CMsgInstDialog(InstanceDialogContext context, QWidget* parent)
    : QDialog(parent), context_(std::move(context)), list_(new QTreeWidget(this)), tree_(new scriptor::CTreeListCtrl(this)),
      hex_(new QRadioButton("Hex", this)), dec_(new QRadioButton("Dec", this)), char_(new QRadioButton("Char", this)) {
    setWindowTitle(kTitle);
    resize(830, 640);
    list_->setColumnCount(4);
    list_->setHeaderLabels({"Msg Instance Name", "Structure Name", "Default Instance", "Size"});
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setStyleSheet("QTreeWidget { background-color: #D8E6D2; }");
    const int widths[4] = {200, 190, 140, 60};
    for (int i = 0; i < 4; ++i)
        list_->header()->resizeSection(i, widths[i]);
    tree_->SetDatabases(context_.engine, context_.db);

    auto* ok = new QPushButton("OK", this);
    ok->setDefault(true);
    auto* inject = new QPushButton("INJECT", this);
    auto* delMsg = new QPushButton("DEL MSG", this);
    auto* delAll = new QPushButton("DEL ALL", this);
    auto* saveAll = new QPushButton("SAVE ALL", this);
    auto* value = new QGroupBox("Value", this);
    auto* valueLayout = new QVBoxLayout(value);
    // Adding the three buttons to this layout makes the group box their parent. Qt keeps radio
    // buttons with a common parent exclusive, so no button group is needed.
    valueLayout->addWidget(hex_);
    valueLayout->addWidget(dec_);
    valueLayout->addWidget(char_);
    hex_->setChecked(true);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addSpacing(40);
    buttons->addWidget(inject);
    buttons->addWidget(delMsg);
    buttons->addWidget(delAll);
    buttons->addWidget(saveAll);
    buttons->addStretch(1);
    buttons->addWidget(value);
    auto* left = new QVBoxLayout;
    left->addWidget(list_, 2);
    left->addWidget(tree_, 3);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(inject, &QPushButton::clicked, this, &CMsgInstDialog::OnInject);
    connect(delMsg, &QPushButton::clicked, this, &CMsgInstDialog::OnDelMsg);
    connect(delAll, &QPushButton::clicked, this, &CMsgInstDialog::OnDelAll);
    connect(saveAll, &QPushButton::clicked, this, &CMsgInstDialog::OnSaveAll);
    // clicked comes from the user's action and not from setChecked, so setting a button in code
    // does not reformat the tree.
    connect(hex_, &QRadioButton::clicked, this, [this] { OnFormat(kTreeHex); });
    connect(dec_, &QRadioButton::clicked, this, [this] { OnFormat(kTreeDec); });
    connect(char_, &QRadioButton::clicked, this, [this] { OnFormat(kTreeChar); });
    FillList();
    // Connected after FillList, so Select(0) below is what triggers the first load of the tree.
    connect(list_, &QTreeWidget::itemSelectionChanged, this, &CMsgInstDialog::ShowSelected);
    if (list_->topLevelItemCount() > 0)
        Select(0);
}

CMsgInstDialog::~CMsgInstDialog() {
    // Empties the tree while context_ still exists; the child widgets themselves are deleted
    // later, by the base class destructor.
    tree_->ResetContent();
}

void CMsgInstDialog::FillList() {
    if (!context_.messages)
        return;
    // Held for the whole loop, so the instance found by FindLocked cannot be changed or removed by
    // another holder of this mutex while its fields are read.
    std::lock_guard lock(context_.messages->Mutex());
    for (const std::string& name : context_.messages->Names()) {
        const MsgInstance* instance = context_.messages->FindLocked(name);
        if (!instance)
            continue;
        auto* item = new QTreeWidgetItem(list_);
        item->setText(0, QString::fromStdString(instance->name));
        item->setText(1, QString::fromStdString(instance->struct_name));
        item->setText(2, QString::fromStdString(instance->base_name));
        item->setText(3, QString::number(instance->DataLen()));
    }
}

QString CMsgInstDialog::SelectedName() const {
    const QList<QTreeWidgetItem*> selected = list_->selectedItems();
    return selected.isEmpty() ? QString() : selected.front()->text(0);
}

void CMsgInstDialog::Select(int row) {
    // Qt returns null for a row out of range, which makes such a call do nothing.
    QTreeWidgetItem* item = list_->topLevelItem(row);
    if (!item)
        return;
    list_->setCurrentItem(item);
    // OnDelMsg needs the row to be both current and selected, so both are set.
    item->setSelected(true);
}

void CMsgInstDialog::ShowSelected() {
    const QList<QTreeWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty() || !context_.messages)
        return;
    const std::string name = selected.front()->text(0).toStdString();
    const std::string structName = selected.front()->text(1).toStdString();
    // The top node has no field of its own, so the structure name serves as both type and field
    // name.
    FieldFormat type;
    type.typeName = structName;
    type.fieldName = structName;
    type.flags = FieldFormat::kStruct;
    if (!tree_->ShowInstance(*context_.messages, name, &type, 0)) {
        ScriptorMessage(context_.document, this, kInvalidText);
        return;
    }
    // Applied after each successful load, so the radio choice carries over from one instance to
    // the next. Char is what remains when neither Hex nor Dec is checked.
    tree_->SetDisplayFormat(hex_->isChecked() ? kTreeHex : dec_->isChecked() ? kTreeDec : kTreeChar);
}

void CMsgInstDialog::OnFormat(int format) {
    if (list_->topLevelItemCount() > 0)
        tree_->SetDisplayFormat(format);
}

void CMsgInstDialog::OnInject() {
    const QString name = SelectedName();
    if (name.isEmpty() || !context_.messages)
        return;
    ComposeTexts texts;
    const bool ok = context_.messages->InjectMsg(name.toStdString(), context_.inject, texts);
    const std::string text = (ok ? "Inject " + name.toStdString() + " successfully!"
                                 : "Failed to inject " + name.toStdString() + "!");
    ScriptorMessage(context_.document, this, text);
    // The dialog closes after a failed injection too, once the message has been given.
    accept();
}

void CMsgInstDialog::OnDelMsg() {
    QTreeWidgetItem* item = list_->currentItem();
    if (!item || !item->isSelected() || !context_.messages)
        return;
    // Taken before the row is removed, as it is needed afterwards to choose the next row.
    const int index = list_->indexOfTopLevelItem(item);
    context_.messages->Delete(item->text(0).toStdString());
    // takeTopLevelItem passes ownership to the caller, hence the delete.
    delete list_->takeTopLevelItem(index);
    tree_->ResetContent();
    const int rows = list_->topLevelItemCount();
    if (rows > 0) {
        list_->clearSelection();
        // The row that moved up is selected, or the first one after the last row went: of three
        // rows, deleting index 1 gives 1 % 2 = 1, and deleting index 2 gives 2 % 2 = 0. The
        // selection is cleared first so that this counts as a change and refills the emptied tree.
        Select(index % rows);
    }
}

void CMsgInstDialog::OnDelAll() {
    if (list_->topLevelItemCount() == 0 || !context_.messages)
        return;
    context_.messages->DeleteAll();
    list_->clear();
    // ShowSelected returns early when nothing is selected, so the tree has to be emptied here.
    tree_->ResetContent();
}

void CMsgInstDialog::OnSaveAll() {
    if (list_->topLevelItemCount() == 0 || !context_.messages)
        return;
    const std::string path = ScriptorChooseSaveFile(context_.document, this, "NewTcl.tcl");
    // An empty path counts as no file chosen and ends without a message.
    if (path.empty())
        return;
    std::ofstream out(path, std::ios::trunc);
    if (!out) {
        ScriptorMessage(context_.document, this, kOpenFailText);
        return;
    }
    std::string text;
    context_.messages->SaveAll(text);
    out << text;
}
