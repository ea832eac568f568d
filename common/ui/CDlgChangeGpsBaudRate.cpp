/*
 * Takes a baud rate from the user, starting from the one set by SetBaudRate, and keeps it only if
 * it parses within the limits. The 4800 in the label is plain text; without SetBaudRate the edit
 * starts at 0.
 */
#include "CDlgChangeGpsBaudRate.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "DialogRules.h"

CDlgChangeGpsBaudRate::CDlgChangeGpsBaudRate(QWidget* parent) : CommonDialog(parent) {
    setWindowTitle(QStringLiteral("Change GPS Port Baud Rate"));
    edit_ = MakeControl<QLineEdit>(IDC_BAUD_RATE);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Change baud rate of GPS port to :"), this), 0, 0);
    grid->addWidget(edit_, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("(The default value is 4800.)"), this), 2, 0);
    grid->addWidget(MakeButton(1, "&OK"), 0, 1);
    grid->addWidget(MakeButton(2, "&Cancel"), 1, 1);
}

void CDlgChangeGpsBaudRate::OnInitDialog() {
    edit_->setText(QString::number(baudRate_));
}

void CDlgChangeGpsBaudRate::accept() {
    std::string prompt;
    // Only the range is checked, not whether the rate is a customary one: 0 and 4801 both pass.
    const auto rate = ParseIntInRange(edit_->text().toStdString(), 0, kMaxBaudRate, &prompt);
    if (!rate) {
        ShowDialogMessage(prompt);
        return;
    }
    baudRate_ = *rate;
    QDialog::accept();
}
