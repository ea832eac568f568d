#pragma once
// "Add Slave Prefix": whether traces from slave modules get "[SIM2]" in
// front. The answer is the result: exec() == QDialog::Accepted for "&Yes".
#include "CommonDialog.h"

class CDlgAddSlavePrefix : public CommonDialog {
public:
    enum { IDD = 270 };
    explicit CDlgAddSlavePrefix(QWidget* parent = nullptr);
};
