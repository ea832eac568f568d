/*
 * Fills a dialog from the type database and the message list, then writes a cinst skeleton into
 * the editor. Both constructors end in Build, which lists the base structures once. Every change
 * of the base combo runs OnBaseChanged, which refills the parent combo, and accept reads the three
 * fields. A context without a database or a message list leaves the matching combo empty.
 */
#include "TclNewMsgDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <mutex>

#include "ScriptorDialogs.h"
#include "TargetTypeDB.h"

TclNewMsgDlg::TclNewMsgDlg(CTclDocument* document, QPlainTextEdit* target, QWidget* parent)
    : TclNewMsgDlg(InstanceDialogContext::FromScriptor(document), target, parent) {}

TclNewMsgDlg::TclNewMsgDlg(InstanceDialogContext context, QPlainTextEdit* target, QWidget* parent)
    : QDialog(parent), context_(std::move(context)), target_(target) {
    Build();
}

void TclNewMsgDlg::Build() {
    setWindowTitle(kTitle);
    name_ = new QLineEdit("InstName", this);
    base_ = new QComboBox(this);
    parentCombo_ = new QComboBox(this);
    auto* fields = new QVBoxLayout;
    fields->addWidget(new QLabel("Instance Name", this));
    fields->addWidget(name_);
    fields->addWidget(new QLabel("Base Structure", this));
    fields->addWidget(base_);
    fields->addWidget(new QLabel("Parent Instance (Option)", this));
    fields->addWidget(parentCombo_);
    fields->addStretch(1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical, this);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(fields, 1);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TclNewMsgDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    QStringList names;
    if (const TargetTypeDB* db = context_.db) {
        for (const auto& [name, def] : db->Structs())
            names.push_back(QString::fromStdString(name));
        // Typedefs of a structure, directly or along their alias chain; a
        // chain that resolves to nothing is left out.
        for (const auto& [alias, type] : db->Typedefs().Entries()) {
            const FieldFormat* resolved = db->Typedefs().Resolve(alias, false);
            if (resolved && resolved->IsStruct())
                names.push_back(QString::fromStdString(alias));
        }
    }
    names.sort();
    base_->addItems(names);
    // Connected after addItems, so filling the combo does not trigger the slot. Qt has by then
    // already selected the first entry, so setCurrentIndex(0) signals no change and the direct
    // call at the end is what fills the parent combo the first time.
    connect(base_, &QComboBox::currentIndexChanged, this, [this](int) { OnBaseChanged(); });
    if (base_->count() > 0)
        base_->setCurrentIndex(0);
    OnBaseChanged();
}

void TclNewMsgDlg::OnBaseChanged() {
    parentCombo_->clear();
    if (base_->currentIndex() < 0 || !context_.messages)
        return;
    // Instances are matched by structure name, so a chosen typedef is first replaced by the type
    // it resolves to: if "Foo_t" resolves to "Foo", instances whose struct_name is "Foo" are
    // listed. A name that does not resolve is compared as it stands.
    std::string structName = base_->currentText().toStdString();
    if (context_.db) {
        if (const FieldFormat* resolved = context_.db->Typedefs().Resolve(structName, false))
            structName = resolved->typeName;
    }
    QStringList parents;
    {
        // Held over the name list and the lookups, because the instance pointers are read in
        // place. Only the names are copied out, and the combo is filled after the lock is
        // released.
        std::lock_guard lock(context_.messages->Mutex());
        for (const std::string& name : context_.messages->Names()) {
            const MsgInstance* instance = context_.messages->FindLocked(name);
            if (instance && instance->struct_name == structName)
                parents.push_back(QString::fromStdString(name));
        }
    }
    parents.removeDuplicates();
    parents.sort();
    parentCombo_->addItems(parents);
    if (parentCombo_->count() > 0)
        parentCombo_->setCurrentIndex(0);
}

void TclNewMsgDlg::accept() {
    const std::string name = name_->text().toStdString();
    // Returning without QDialog::accept keeps the dialog open, so the user can enter a name.
    if (name.empty()) {
        ScriptorMessage(context_.document, this, kNoNameText);
        return;
    }
    // With nothing selected, base and parent are each passed as a single space, not as an empty
    // string.
    const std::string base = base_->currentIndex() >= 0 ? base_->currentText().toStdString() : " ";
    const std::string parent = parentCombo_->currentIndex() >= 0 ? parentCombo_->currentText().toStdString() : " ";
    if (target_) {
        // textCursor returns a copy, so the insertion changes the document but the editor takes
        // over the cursor, now behind the inserted text, only through setTextCursor.
        QTextCursor cursor = target_->textCursor();
        cursor.insertText(QString::fromStdString(BuildCinstSkeleton(context_.db, name, base, parent)));
        target_->setTextCursor(cursor);
    }
    QDialog::accept();
}
