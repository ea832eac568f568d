/*
 * Shows the engine's global variables beside the stored variable instances and turns button clicks
 * into console commands or a deletion. The constructor fills both lists once, so variable
 * instances created while the dialog is open do not appear in it. Reading and writing both go
 * through Run, while deletion changes the store directly and then the combo.
 */
#include "VarInstDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <mutex>

#include "CTclDocument.h"
#include "LumbrixTran.h"

VarInstDialog::VarInstDialog(InstanceDialogContext context, QWidget* parent)
    : QDialog(parent), context_(std::move(context)), variables_(new QListWidget(this)),
      instances_(new QComboBox(this)) {
    setWindowTitle(kTitle);
    resize(630, 470);
    variables_->setSortingEnabled(true);
    instances_->setEditable(true);
    // Enter in an editable combo would otherwise add the typed text as an item, and the list is
    // meant to hold the names of stored instances only.
    instances_->setInsertPolicy(QComboBox::NoInsert);
    auto* ok = new QPushButton("OK", this);
    ok->setDefault(true);
    auto* read = new QPushButton("Read Var", this);
    auto* write = new QPushButton("Write Var", this);
    auto* remove = new QPushButton("Delete VarInst", this);
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel("PS Global Variables", this), 0, 0);
    layout->addWidget(new QLabel("Value/Inst to Write", this), 0, 1);
    layout->addWidget(variables_, 1, 0, 4, 1);
    layout->addWidget(instances_, 1, 1, Qt::AlignTop);
    layout->addWidget(ok, 0, 2);
    layout->addWidget(read, 1, 2);
    layout->addWidget(write, 2, 2);
    layout->addWidget(remove, 3, 2);
    layout->addWidget(new QLabel("The result of readvar/writevar will be shown on the Tcl Console.", this), 5, 0, 1,
                      3);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(read, &QPushButton::clicked, this, &VarInstDialog::OnReadVar);
    connect(write, &QPushButton::clicked, this, &VarInstDialog::OnWriteVar);
    connect(remove, &QPushButton::clicked, this, &VarInstDialog::OnDeleteVarInst);

    if (context_.engine) {
        for (const auto& [name, def] : context_.engine->globalVariables)
            variables_->addItem(QString::fromStdString(name));
    }
    if (context_.variables) {
        QStringList names;
        for (const std::string& name : context_.variables->Names())
            names.push_back(QString::fromStdString(name));
        names.sort();
        instances_->addItems(names);
        if (instances_->count() > 0)
            instances_->setCurrentIndex(0);
    }
}

// Without a document, or while its idle is not 1, the command is dropped without a message; it is
// not queued for later.
void VarInstDialog::Run(const std::vector<std::string>& words) {
    CTclDocument* document = context_.document;
    if (!document || document->idle != 1)
        return;
    document->RunTclCommand(MergeTclWords(words), 0, 1);
}

void VarInstDialog::OnReadVar() {
    QListWidgetItem* variable = variables_->currentItem();
    // A list item can stay current after its selection is cleared, so both are checked before the
    // command runs.
    if (!variable || !variable->isSelected())
        return;
    Run({"readgv", variable->text().toStdString()});
}

void VarInstDialog::OnWriteVar() {
    QListWidgetItem* variable = variables_->currentItem();
    const QString value = instances_->currentText();
    if (!variable || !variable->isSelected() || value.isEmpty())
        return;
    // The combo text is passed on as typed, whether it names an instance or is a plain value:
    // variable "g" with text "5" gives the words writegv, g, 5.
    Run({"writegv", variable->text().toStdString(), value.toStdString()});
}

void VarInstDialog::OnDeleteVarInst() {
    // The text must match a listed entry; anything else typed gives -1 and deletes nothing.
    const int index = instances_->findText(instances_->currentText());
    if (index < 0 || !context_.variables)
        return;
    // The name is read before removeItem, which can change the edit text.
    context_.variables->Delete(instances_->currentText().toStdString());
    instances_->removeItem(index);
    // Removing the current entry makes Qt show a neighbouring one. Clearing the text keeps a
    // second click from deleting that instance too.
    instances_->setEditText(QString());
}
