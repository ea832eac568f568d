#pragma once
// "Adjust Local Time": the local time of a record split into hour, minute,
// second, millisecond, year, month and day. OK checks every field (several
// messages may follow one another) and converts the fields back; the dialog
// stays open while anything fails.
//
// Use: CDlgAdjustLocaltime dlg(shownTime); on Accepted dlg.Time().
#include "CommonDialog.h"
#include "LocalTimeEntry.h"

class QLineEdit;

class CDlgAdjustLocaltime : public CommonDialog {
public:
    enum { IDD = 358, IDC_FIRST_FIELD = 1536 }; // 1536 to 1542 in LocalTimeField order

    explicit CDlgAdjustLocaltime(FileTime time, QWidget* parent = nullptr);
    FileTime Time() const { return time_; }
    QLineEdit* Field(LocalTimeField field) const { return edits_[field]; }
    void accept() override;

protected:
    void OnInitDialog() override;

private:
    FileTime time_;
    LocalTimeTexts texts_;
    QLineEdit* edits_[kLocalTimeFieldCount];
};
