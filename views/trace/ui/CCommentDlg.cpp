/*
 * Lets the user edit a comment's text and pick its group. The text goes in through SetText, is put
 * into the controls by OnInitDialog and is read back by accept; Run wraps that sequence for
 * callers.
 */
#include "CCommentDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "CommentTable.h"
#include "ControlChooser.h"

CCommentDlg::CCommentDlg(CommentTable* table, const std::string& recordText, QWidget* parent)
    : CommonDialog(parent), table_(table) {
    setWindowTitle(QStringLiteral("Comment"));
    auto* layout = new QVBoxLayout(this);
    if (!recordText.empty()) {
        auto* record = new QLabel(QString::fromStdString(recordText), this);
        record->setWordWrap(true);
        layout->addWidget(record);
    }
    edit_ = MakeControl<QPlainTextEdit>(IDC_COMMENT);
    layout->addWidget(edit_);
    layout->addWidget(new QLabel(QStringLiteral("(Type to add a group)"), this));
    group_ = MakeControl<QComboBox>(IDC_GROUP);
    group_->setEditable(true);
    // Enter in the box adds no entry to its list; a typed group reaches the table only through
    // accept.
    group_->setInsertPolicy(QComboBox::NoInsert);
    layout->addWidget(group_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(MakeButton(1, "OK"));
    buttons->addWidget(MakeButton(2, "Cancel"));
    layout->addLayout(buttons);
}

void CCommentDlg::OnInitDialog() {
    edit_->setPlainText(QString::fromStdString(text_));
    group_->clear();
    if (!table_)
        return;
    for (const auto& [name, positions] : table_->Groups())
        group_->addItem(QString::fromStdString(name));
    int at = group_->findText(QString::fromStdString(table_->CurrentGroup()));
    // The current group may not be among the table's groups. It is then reset and the default
    // group selected instead.
    if (at < 0) {
        table_->ResetCurrentGroup();
        at = group_->findText(QString::fromLatin1(CommentTable::kDefaultGroup));
    }
    group_->setCurrentIndex(at);
    edit_->setFocus();
}

void CCommentDlg::accept() {
    // Read before the base class closes the dialog, so that Text() is current when the caller sees
    // the result.
    text_ = edit_->toPlainText().toStdString();
    if (table_)
        table_->SetCurrentGroup(group_->currentText().toStdString());
    CommonDialog::accept();
}

bool CCommentDlg::Run(CommentTable* table, const std::string& recordText, std::string& text, QWidget* parent) {
    CCommentDlg dialog(table, recordText, parent);
    dialog.SetText(text);
    // On Cancel the caller's text stays untouched.
    if (GetControlChooser().RunDialog(dialog) != QDialog::Accepted)
        return false;
    text = dialog.Text();
    return true;
}
