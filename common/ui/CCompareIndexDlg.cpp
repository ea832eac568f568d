/*
 * Offers the blocks that CompareRangeItems derives from the message count and reports the pick as
 * a zero-based number. SetMessageCount has to come before OnInitDialog, which builds the list from
 * it.
 */
#include "CCompareIndexDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "DialogRules.h"

CCompareIndexDlg::CCompareIndexDlg(QWidget* parent) : CommonDialog(parent) {
    setWindowTitle(QStringLiteral("Select Range"));
    combo_ = MakeControl<QComboBox>(IDC_RANGES);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Number of selected messages is more than 50."), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Please select the range of  comparison :"), this), 1, 0);
    grid->addWidget(combo_, 2, 0);
    grid->addWidget(MakeButton(1, "&OK"), 0, 1);
    grid->addWidget(MakeButton(2, "&Cancel"), 1, 1);
}

void CCompareIndexDlg::OnInitDialog() {
    combo_->clear();
    for (const std::string& item : CompareRangeItems(messageCount_))
        combo_->addItem(QString::fromStdString(item));
    combo_->setCurrentIndex(0);
    // From here chosen_ is 0 even if the user cancels, so the dialog result must be checked too.
    chosen_ = 0;
}

void CCompareIndexDlg::accept() {
    // The row is the block number: picking "51 - 100" gives 1.
    chosen_ = combo_->currentIndex();
    QDialog::accept();
}
