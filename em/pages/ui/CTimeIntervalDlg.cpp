/*
 * Lets the user pick an interval whose length in milliseconds fits a signed 32-bit integer.
 * SetInterval comes before the dialog is run, OnInitDialog moves its values into the boxes, and
 * accept writes them back through the caller's pointers, which must stay valid until then.
 */
#include "CTimeIntervalDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <climits>

CTimeIntervalDlg::CTimeIntervalDlg(QWidget* parent) : CommonDialog(parent) {
    setWindowTitle(QStringLiteral("Time Interval Setting"));
    hoursBox_ = MakeControl<QSpinBox>(IDC_HOURS);
    hoursBox_->setRange(0, kMaxHours);
    minutesBox_ = MakeControl<QSpinBox>(IDC_MINUTES);
    minutesBox_->setRange(0, MaxMinutes(0));
    // Lowering the maximum also lowers the value: 500 minutes become 31 when the hours reach 596.
    connect(hoursBox_, &QSpinBox::valueChanged, this,
            [this](int hours) { minutesBox_->setMaximum(MaxMinutes(hours)); });
    noteLabel_ = MakeControl<QLabel>(IDC_NOTE);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Time interval :"), this), 0, 0, 1, 4);
    grid->addWidget(hoursBox_, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("hours"), this), 1, 1);
    grid->addWidget(minutesBox_, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("minutes"), this), 1, 3);
    grid->addWidget(noteLabel_, 2, 0, 1, 4);
    grid->addWidget(MakeButton(1, "&OK"), 0, 4);
    grid->addWidget(MakeButton(2, "&Cancel"), 1, 4);
}

// For 596 hours 1,883,647 ms are left, which gives 31 whole minutes; for 0 hours the result is
// 35,791. The 64-bit product keeps the arithmetic from overflowing.
int CTimeIntervalDlg::MaxMinutes(int hours) {
    const int64_t left = INT32_MAX - static_cast<int64_t>(std::clamp(hours, 0, kMaxHours)) * 3600000;
    return static_cast<int>(std::min<int64_t>(left / 60000, INT_MAX));
}

void CTimeIntervalDlg::SetInterval(int* hours, int* minutes, const std::string& note) {
    hoursOut_ = hours;
    minutesOut_ = minutes;
    hours_ = hours ? *hours : 0;
    minutes_ = minutes ? *minutes : 0;
    note_ = note;
}

void CTimeIntervalDlg::OnInitDialog() {
    hoursBox_->setValue(hours_);
    // Set by hand because valueChanged stays silent when the hours do not change. It must precede
    // the minutes, which would otherwise be cut to an old maximum.
    minutesBox_->setMaximum(MaxMinutes(hoursBox_->value()));
    minutesBox_->setValue(minutes_);
    noteLabel_->setText(QString::fromStdString(note_));
}

void CTimeIntervalDlg::accept() {
    hours_ = hoursBox_->value();
    minutes_ = minutesBox_->value();
    // Returns before the pointers are used, so a refused 0:00 leaves the caller's values alone.
    if (hours_ == 0 && minutes_ == 0) {
        ShowDialogMessage(kNoIntervalText);
        return;
    }
    if (hoursOut_)
        *hoursOut_ = hours_;
    if (minutesOut_)
        *minutesOut_ = minutes_;
    QDialog::accept();
}
