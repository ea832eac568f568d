#pragma once
// "Select Range": more than 50 messages are selected for comparison; the
// user picks one block of 50 ("1 - 50", "51 - 100", ..., the last one shorter).
//
// Use: CCompareIndexDlg dlg; dlg.SetMessageCount(n); on Accepted dlg.ChosenBlock().
#include "CommonDialog.h"

class QComboBox;

class CCompareIndexDlg : public CommonDialog {
public:
    enum { IDD = 255, IDC_RANGES = 1411 };

    explicit CCompareIndexDlg(QWidget* parent = nullptr);
    void SetMessageCount(int count) { messageCount_ = count; }
    // The chosen block: -1 at construction, 0 once the list was filled.
    int ChosenBlock() const { return chosen_; }
    QComboBox* Ranges() const { return combo_; }
    void accept() override;

protected:
    void OnInitDialog() override;

private:
    int messageCount_ = 0;
    int chosen_ = -1;
    QComboBox* combo_;
};
