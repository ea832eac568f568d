/*
 * Edits one integer that the caller seeds with SetBaseIndex and reads with BaseIndex after
 * acceptance. OnInitDialog copies baseIndex_ into the edit, and accept parses the text back, so
 * typed text does not touch the stored value until it has passed.
 */
#include "CCompareDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <climits>

#include "DialogRules.h"

CCompareDlg::CCompareDlg(QWidget* parent) : CommonDialog(parent) {
    setWindowTitle(QStringLiteral("Compare"));
    edit_ = MakeControl<QLineEdit>(IDC_BASE_INDEX);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Base msg index :"), this), 0, 0);
    grid->addWidget(edit_, 0, 1);
    grid->addWidget(MakeButton(1, "Com&pare"), 0, 2);
    grid->addWidget(MakeButton(2, "&Cancel"), 1, 2);
}

void CCompareDlg::OnInitDialog() {
    edit_->setText(QString::number(baseIndex_));
}

void CCompareDlg::accept() {
    std::string prompt;
    // The bounds span the whole int range, negatives included; a rejected text leaves baseIndex_
    // as it was and the dialog open.
    const auto value = ParseIntInRange(edit_->text().toStdString(), INT_MIN, INT_MAX, &prompt);
    if (!value) {
        ShowDialogMessage(prompt);
        return;
    }
    baseIndex_ = *value;
    QDialog::accept();
}
