/*
 * Asks for one record index and stays open until the number passes the range check or the user
 * cancels.
 */
#include "CGotoBMDlg.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <string>

#include "BmViewCommands.h"

CGotoBMDlg::CGotoBMDlg(QWidget* parent) : CommonDialog(parent) {
    setWindowTitle(QStringLiteral("Go To "));
    edit_ = MakeControl<QLineEdit>(IDC_INDEX);
    // Limits typing to whole numbers; the range is left to accept().
    edit_->setValidator(new QIntValidator(edit_));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Go to (index):"), this));
    row->addWidget(edit_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(MakeButton(1, "OK"));
    buttons->addWidget(MakeButton(2, "Cancel"));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
}

void CGotoBMDlg::OnInitDialog() {
    edit_->setText(QString::number(value_));
    edit_->selectAll();
    edit_->setFocus();
}

void CGotoBMDlg::accept() {
    bool ok = false;
    const int value = edit_->text().trimmed().toInt(&ok);
    // An empty or overflowing entry becomes 0 and is checked like any number. The value is stored
    // even when refused, so read it only after acceptance. With bound 100, 99 passes and 100 does
    // not.
    value_ = ok ? value : 0;
    std::string message;
    if (!BmGotoCheck(value_, bound_, message)) {
        ShowDialogMessage(message);
        return;
    }
    CommonDialog::accept();
}
