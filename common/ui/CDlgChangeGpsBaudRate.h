#pragma once
// "Change GPS Port Baud Rate": 0 to 1,500,000 (the default is 4800).
//
// Use: CDlgChangeGpsBaudRate dlg; dlg.SetBaudRate(current); on Accepted dlg.BaudRate().
#include "CommonDialog.h"

class QLineEdit;

class CDlgChangeGpsBaudRate : public CommonDialog {
public:
    enum { IDD = 300, IDC_BAUD_RATE = 1724 };
    static constexpr int kMaxBaudRate = 1500000;

    explicit CDlgChangeGpsBaudRate(QWidget* parent = nullptr);
    void SetBaudRate(int rate) { baudRate_ = rate; }
    int BaudRate() const { return baudRate_; }
    // "&OK": the framework's prompt for text that is no rate in range.
    void accept() override;

protected:
    void OnInitDialog() override;

private:
    int baudRate_ = 0;
    QLineEdit* edit_;
};
