#pragma once
// "Config Smart Phone Logging": the buffer threshold (1 to 100 %) and time
// interval (in units of 4.615 ms) at which the target hands its buffered
// trace over. "Set" checks the values and sends them; the result is shown
// and noted in the program's information log. No OK button: the dialog
// stays until it is closed. Without the target feature
// "LUMBRIX_SP_CONFIG_SUPPORT" (flag 34) the edits and "Set" are disabled.
//
// Use: CConfigSPDlg dlg; dlg.SetEngine(&actions); dlg.SetLogLumInfo(...); dlg.exec().
#include <functional>
#include <string>

#include "CommonDialog.h"

class DialogTargetActions;
class QLineEdit;

class CConfigSPDlg : public CommonDialog {
public:
    enum { IDD = 365, IDC_THRESHOLD = 1965, IDC_INTERVAL = 1966, IDC_SET = 1967 };

    explicit CConfigSPDlg(QWidget* parent = nullptr);
    void SetEngine(DialogTargetActions* engine) { engine_ = engine; }
    void SetLogLumInfo(std::function<void(const std::string&)> log) { log_ = std::move(log); }

    // "Set".
    void OnSet();
    int Threshold() const { return threshold_; }
    int Interval() const { return interval_; }

protected:
    void OnInitDialog() override;

private:
    DialogTargetActions* engine_ = nullptr;
    std::function<void(const std::string&)> log_;
    int threshold_ = 0;
    int interval_ = 0;
    QLineEdit* thresholdEdit_;
    QLineEdit* intervalEdit_;
    QPushButton* set_;
};
