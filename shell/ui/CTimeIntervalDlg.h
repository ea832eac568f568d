#pragma once
// The interval of "[Option] Auto GDI Snapshot...": hours and minutes, with a
// note under them.
//
// Use: CTimeIntervalDlg dlg(note); dlg.SetInterval(h, m); on Accepted dlg.Hours(), dlg.Minutes().
#include <string>

#include "CommonDialog.h"

class QSpinBox;

class CTimeIntervalDlg : public CommonDialog {
public:
    enum { IDC_HOURS = 1001, IDC_MINUTES = 1002 };

    explicit CTimeIntervalDlg(const std::string& note, QWidget* parent = nullptr);
    void SetInterval(int hours, int minutes) {
        hours_ = hours;
        minutes_ = minutes;
    }
    int Hours() const { return hours_; }
    int Minutes() const { return minutes_; }
    void accept() override;

protected:
    void OnInitDialog() override;

private:
    int hours_ = 0;
    int minutes_ = 0;
    QSpinBox* hoursBox_;
    QSpinBox* minutesBox_;
};
