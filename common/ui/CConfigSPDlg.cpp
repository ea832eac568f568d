/*
 * Shows two logging parameters and sends them to the target each time the user presses the set
 * button. OnInitDialog loads the edits from the members and enables them only if the target has
 * the needed feature; OnSet reads the edits back, checks them, sends them through the engine and
 * reports the outcome. The engine and the log are both optional and are supplied by the caller.
 */
#include "CConfigSPDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "DialogRules.h"
#include "DialogTargetActions.h"
#include "TargetCapability.h"

CConfigSPDlg::CConfigSPDlg(QWidget* parent) : CommonDialog(parent) {
    setWindowTitle(QStringLiteral("Config Smart Phone Logging"));
    thresholdEdit_ = MakeControl<QLineEdit>(IDC_THRESHOLD);
    intervalEdit_ = MakeControl<QLineEdit>(IDC_INTERVAL);
    set_ = MakeControl<QPushButton>(IDC_SET, QStringLiteral("Set"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Buffer threshold: "), this), 0, 0);
    grid->addWidget(thresholdEdit_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("%   (1~100)"), this), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("and time interval:  "), this), 1, 0);
    grid->addWidget(intervalEdit_, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("* 4.615 ms"), this), 1, 2);
    grid->addWidget(set_, 0, 3, 2, 1);
    grid->addWidget(
        new QLabel(QStringLiteral("Default value: \n   Buffer threshold: 50% (SD card), 25% (USB)\n   "
                                  "Time interval: 10*4.615 ms"),
                   this),
        2, 0, 1, 4);
    // This button is wired to OnSet rather than to accept, so sending does not close the dialog
    // and can be repeated.
    connect(set_, &QPushButton::clicked, this, [this] { OnSet(); });
}

void CConfigSPDlg::OnInitDialog() {
    thresholdEdit_->setText(QString::number(threshold_));
    intervalEdit_->setText(QString::number(interval_));
    const bool supported = TargetCapability::Global().IsSupported(TargetCapability::kSpConfigSupport);
    thresholdEdit_->setEnabled(supported);
    intervalEdit_->setEnabled(supported);
    set_->setEnabled(supported);
}

void CConfigSPDlg::OnSet() {
    // Text that does not parse becomes 0 and goes on to the check below as that number. Both
    // members are overwritten before the check, so Threshold and Interval return the last values
    // tried, even refused ones.
    threshold_ = ParseDecimalInt(thresholdEdit_->text().toStdString()).value_or(0);
    interval_ = ParseDecimalInt(intervalEdit_->text().toStdString()).value_or(0);
    const std::string problem = SpConfigCheck(threshold_, interval_);
    if (!problem.empty()) {
        ShowDialogMessage(problem);
        return;
    }
    // Without an engine the checked values stay in the members, but nothing is sent, shown or
    // logged.
    if (!engine_)
        return;
    int status = 0;
    const bool ok = engine_->SendSpConfig(threshold_, interval_, &status);
    const std::string text = SpConfigResultText(ok, status);
    ShowDialogMessage(text);
    if (log_)
        log_(text);
}
