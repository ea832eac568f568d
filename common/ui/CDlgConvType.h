#pragma once
// "Conversion Type": what the split L1/PS connection mode converts: 0 all
// messages, 1 only PS, 2 only L1.
//
// Use: CDlgConvType dlg; dlg.SetConversionType(kept); on Accepted keep dlg.ConversionType().
#include "CommonDialog.h"

class QRadioButton;

class CDlgConvType : public CommonDialog {
public:
    enum { IDD = 280, IDC_ONLY_L1 = 1568, IDC_ONLY_PS = 1569, IDC_ALL = 1570 };

    explicit CDlgConvType(QWidget* parent = nullptr);
    void SetConversionType(int type) { type_ = type; }
    // -1 at construction and when no button is chosen.
    int ConversionType() const { return type_; }
    void accept() override;

protected:
    void OnInitDialog() override;

private:
    int type_ = -1;
    QRadioButton* buttons_[3];
};
