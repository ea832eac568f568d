#pragma once
// "Log Post Process": an optional range of record indexes (first ~ last)
// the post-process works on. With "Set range" checked the last index may not
// lie below the first ("Wrong range.").
//
// Use: CDlgPostProcess dlg; on Accepted read First(), Last(), RangeFlag().
#include "CommonDialog.h"

class QCheckBox;
class QLineEdit;

class CDlgPostProcess : public CommonDialog {
public:
    enum { IDD = 359, IDC_FIRST = 1559, IDC_LAST = 1560, IDC_SET_RANGE = 1561 };

    explicit CDlgPostProcess(QWidget* parent = nullptr);
    void SetValues(int first, int last, int rangeFlag);
    int First() const { return first_; }
    int Last() const { return last_; }
    int RangeFlag() const { return rangeFlag_; }
    void accept() override;

protected:
    void OnInitDialog() override;

private:
    int first_ = 0;
    int last_ = 0;
    int rangeFlag_ = 0;
    QLineEdit* firstEdit_;
    QLineEdit* lastEdit_;
    QCheckBox* range_;
};
