#pragma once
// "Time Interval Setting" (dialog 268): a time interval in hours and minutes
// with a note under it. The Auto GDI Snapshot command asks its period with it.
//
//   CTimeIntervalDlg dlg(parent);
//   dlg.SetInterval(&hours, &minutes, "(Please disable the target sleep mode.)");
//   dlg.exec(); // OK writes both through the pointers; Cancel writes nothing
//
// Both fields take 0 or more; hours at most 596 and, with 596 hours, minutes
// at most 31, so hours x 3,600,000 + minutes x 60,000 milliseconds fit a
// 32-bit timer.
#include <string>

#include "CommonDialog.h"

class QSpinBox;

class CTimeIntervalDlg : public CommonDialog {
public:
    enum { IDC_HOURS = 1536, IDC_MINUTES = 1537, IDC_NOTE = 1538 };
    static constexpr int kMaxHours = 596;
    static constexpr const char* kNoIntervalText = "Please specify the time interval.";

    explicit CTimeIntervalDlg(QWidget* parent = nullptr);
    // Keeps the pointers (either may be null), takes the values they point
    // to and the note.
    void SetInterval(int* hours, int* minutes, const std::string& note);
    // The largest minutes value that fits with the hours.
    static int MaxMinutes(int hours);

    // OK: with hours or minutes not 0 the values go to the caller and the
    // dialog closes; with both 0 the message comes and the dialog stays.
    void accept() override;

protected:
    void OnInitDialog() override;

private:
    int hours_ = 0;
    int minutes_ = 0;
    std::string note_;
    int* hoursOut_ = nullptr;
    int* minutesOut_ = nullptr;
    QSpinBox* hoursBox_;
    QSpinBox* minutesBox_;
    class QLabel* noteLabel_;
};
