#pragma once
// "Customize Expand ...": how many layers of a decoded-message tree open:
// "1" to "5" (depth 0 to 4) or "All" (depth 500).
//
// Use: CExpandDlg dlg; dlg.SetTarget(&s.detailExpandLevel); dlg.exec().
#include <cstdint>

#include "CommonDialog.h"

class QComboBox;

class CExpandDlg : public CommonDialog {
public:
    enum { IDD = 170, IDC_DEPTH = 1038 };

    explicit CExpandDlg(QWidget* parent = nullptr);
    void SetTarget(int32_t* depth) { depth_ = depth; }
    QComboBox* Depths() const { return combo_; }
    void accept() override;

protected:
    void OnInitDialog() override;

private:
    int32_t* depth_ = nullptr;
    QComboBox* combo_;
};
