/*
 * Lets the user type two whole numbers and a flag that says whether they limit the range.
 * SetValues supplies the starting fields, OnInitDialog shows them, and accept checks the text and
 * stores it. The getters return the fields, so they are meaningful as a result only after the
 * dialog was accepted.
 */
#include "CDlgPostProcess.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <climits>

#include "DialogRules.h"

CDlgPostProcess::CDlgPostProcess(QWidget* parent) : CommonDialog(parent) {
    setWindowTitle(QStringLiteral("Log Post Process"));
    auto* box = new QGroupBox(QStringLiteral("Range"), this);
    auto* row = new QHBoxLayout(box);
    firstEdit_ = MakeControl<QLineEdit>(IDC_FIRST);
    lastEdit_ = MakeControl<QLineEdit>(IDC_LAST);
    range_ = MakeControl<QCheckBox>(IDC_SET_RANGE, QStringLiteral("Set range"));
    row->addWidget(firstEdit_);
    row->addWidget(new QLabel(QStringLiteral("~"), box));
    row->addWidget(lastEdit_);
    row->addWidget(range_);
    auto* grid = new QGridLayout(this);
    grid->addWidget(box, 0, 0, 2, 1);
    grid->addWidget(MakeButton(1, "OK"), 0, 1);
    grid->addWidget(MakeButton(2, "Cancel"), 1, 1);
}

void CDlgPostProcess::SetValues(int first, int last, int rangeFlag) {
    first_ = first;
    last_ = last;
    rangeFlag_ = rangeFlag;
}

void CDlgPostProcess::OnInitDialog() {
    firstEdit_->setText(QString::number(first_));
    lastEdit_->setText(QString::number(last_));
    range_->setChecked(rangeFlag_ != 0);
}

void CDlgPostProcess::accept() {
    std::string prompt;
    // Both numbers must parse even when "Set range" is off. The bounds are the full int range, so
    // only text that does not give an int is refused, with the message left in prompt.
    const auto first = ParseIntInRange(firstEdit_->text().toStdString(), INT_MIN, INT_MAX, &prompt);
    if (!first) {
        ShowDialogMessage(prompt);
        return;
    }
    const auto last = ParseIntInRange(lastEdit_->text().toStdString(), INT_MIN, INT_MAX, &prompt);
    if (!last) {
        ShowDialogMessage(prompt);
        return;
    }
    // Nothing is stored until both texts have parsed, so a bad second number leaves the first
    // field unchanged too.
    first_ = *first;
    last_ = *last;
    rangeFlag_ = range_->isChecked() ? 1 : 0;
    // The order counts only with the flag set: 9 ~ 3 is refused then but passes without it, and 5
    // ~ 5 passes either way.
    if (rangeFlag_ && last_ < first_) {
        ShowDialogMessage("Wrong range.");
        return;
    }
    QDialog::accept();
}
