/*
 * Fills an editable combo box with the table's group names and a last entry for all groups, and on
 * OK passes the box's text, picked or typed, to the table as the shown group.
 */
#include "CCommentViewGroupDlg.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "CommentTable.h"

CCommentViewGroupDlg::CCommentViewGroupDlg(CommentTable* table, QWidget* parent)
    : CommonDialog(parent), table_(table) {
    setWindowTitle(QStringLiteral("View Group"));
    auto* layout = new QVBoxLayout(this);
    group_ = MakeControl<QComboBox>(IDC_GROUP);
    group_->setEditable(true);
    group_->setInsertPolicy(QComboBox::NoInsert);
    layout->addWidget(group_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(MakeButton(1, "OK"));
    buttons->addWidget(MakeButton(2, "Cancel"));
    layout->addLayout(buttons);
}

void CCommentViewGroupDlg::OnInitDialog() {
    group_->clear();
    if (!table_)
        return;
    for (const auto& [name, positions] : table_->Groups())
        group_->addItem(QString::fromStdString(name));
    group_->addItem(QString::fromLatin1(CommentTable::kAllGroups));
    int at = group_->findText(QString::fromStdString(table_->ShownGroup()));
    // A shown group that is not in the list resets the table's choice and selects the entry added
    // last: with two groups that is index 2, count() - 1.
    if (at < 0) {
        table_->ResetShownGroup();
        at = group_->count() - 1;
    }
    group_->setCurrentIndex(at);
}

void CCommentViewGroupDlg::accept() {
    if (table_)
        table_->SetShownGroup(group_->currentText().toStdString());
    CommonDialog::accept();
}
