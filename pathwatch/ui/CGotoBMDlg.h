#pragma once
// "Go To " of a bus-monitor view: one record index. OK refuses a number
// outside 0 .. bound - 1 with "Error: The index is between 0 ~ %d." and
// stays open. The view keeps the dialog, so the number stays.
//
// Use: SetBound, exec(), then Value() on QDialog::Accepted.
#include "CommonDialog.h"

class QLineEdit;

class CGotoBMDlg : public CommonDialog {
public:
    enum { IDD = 3006, IDC_INDEX = 3000 };

    explicit CGotoBMDlg(QWidget* parent = nullptr);

    // The numbers accepted are 0 .. bound - 1.
    void SetBound(int bound) { bound_ = bound; }
    int Value() const { return value_; }

    void accept() override;

protected:
    void OnInitDialog() override;

private:
    int value_ = 1;
    int bound_ = 0;
    QLineEdit* edit_;
};
