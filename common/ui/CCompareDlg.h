#pragma once
// "Compare": the base message index of "Compare All" in the PS list view.
//
// Use: CCompareDlg dlg; dlg.SetBaseIndex(n); if (dlg.exec() == Accepted) dlg.BaseIndex().
#include "CommonDialog.h"

class QLineEdit;

class CCompareDlg : public CommonDialog {
public:
    enum { IDD = 254, IDC_BASE_INDEX = 1410 };

    explicit CCompareDlg(QWidget* parent = nullptr);
    void SetBaseIndex(int index) { baseIndex_ = index; }
    int BaseIndex() const { return baseIndex_; }
    // "Com&pare": "Please enter an integer." for text that is no number.
    void accept() override;

protected:
    void OnInitDialog() override;

private:
    int baseIndex_ = 0;
    QLineEdit* edit_;
};
