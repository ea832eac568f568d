/*
 * Edits a pair of hours and minutes in two spin boxes. OnInitDialog copies the stored pair into
 * the boxes and accept copies it back, so SetInterval has to come before initialisation, and a
 * cancelled dialog keeps the pair it was given.
 */
#include "CTimeIntervalDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

CTimeIntervalDlg::CTimeIntervalDlg(const std::string& note, QWidget* parent) : CommonDialog(parent) {
    setWindowTitle(QStringLiteral("Time Interval"));
    hoursBox_ = MakeControl<QSpinBox>(IDC_HOURS);
    // The period in milliseconds fits a timer.
    hoursBox_->setRange(0, 596);
    minutesBox_ = MakeControl<QSpinBox>(IDC_MINUTES);
    minutesBox_->setRange(0, 59);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Hours:"), this), 0, 0);
    grid->addWidget(hoursBox_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Minutes:"), this), 1, 0);
    grid->addWidget(minutesBox_, 1, 1);
    grid->addWidget(new QLabel(QString::fromStdString(note), this), 2, 0, 1, 2);
    grid->addWidget(MakeButton(1, "&OK"), 0, 2);
    grid->addWidget(MakeButton(2, "&Cancel"), 1, 2);
}

void CTimeIntervalDlg::OnInitDialog() {
    // A spin box clamps to its range: 75 minutes would show, and be accepted, as 59.
    hoursBox_->setValue(hours_);
    minutesBox_->setValue(minutes_);
}

void CTimeIntervalDlg::accept() {
    hours_ = hoursBox_->value();
    minutes_ = minutesBox_->value();
    QDialog::accept();
}
