#pragma once
// "Status Dialog": two lines of text ("Loading :" and what is loaded) shown
// while the program connects to the target. Shown modeless; the caller sets
// the texts.
#include <string>

#include "CommonDialog.h"

class QLabel;

class CStatusDlg : public CommonDialog {
public:
    enum { IDD = 137, IDC_FIRST = 1008, IDC_SECOND = 1009 };
    explicit CStatusDlg(QWidget* parent = nullptr);
    void SetTexts(const std::string& first, const std::string& second);
    QLabel* First() const { return first_; }
    QLabel* Second() const { return second_; }

private:
    QLabel* first_;
    QLabel* second_;
};
