/*
 * Shows a one-line field that starts with the stored name and replaces that name only on
 * acceptance, so a cancelled run leaves it unchanged.
 */
#include "CWorksheetRenameDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

CWorksheetRenameDlg::CWorksheetRenameDlg(QWidget* parent) : CommonDialog(parent) {
    setWindowTitle(QStringLiteral("Rename"));
    edit_ = MakeControl<QLineEdit>(IDC_NAME);
    edit_->setMinimumWidth(200);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Input the name of the worksheet  :"), this), 0, 0);
    grid->addWidget(edit_, 1, 0);
    grid->addWidget(MakeButton(1, "&OK"), 0, 1);
    grid->addWidget(MakeButton(2, "&Cancel"), 1, 1);
}

void CWorksheetRenameDlg::OnInitDialog() {
    edit_->setText(QString::fromStdString(name_));
}

void CWorksheetRenameDlg::accept() {
    // Read before the base class ends the dialog, so the name is current once the run returns.
    name_ = edit_->text().toStdString();
    CommonDialog::accept();
}
