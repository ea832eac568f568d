#pragma once
// "Log Statistics Accounting": whether the frame splitters write layer-1 and
// PS statistics, where the report goes (beside the log as
// "<LmgFileName>_sts.log", or a file of the user's) and whether it shows
// average, minimum and maximum bytes. The dialog reads and writes the
// engine's diagnostic-log settings ("config.ini", section LUMBRIX_TRACE).
//
// Use: CDlgLogStatistics dlg(EngineConfig::Global().Log()); dlg.exec().
#include "CommonDialog.h"

class DiagnosticLog;
class QCheckBox;
class QLineEdit;
class QRadioButton;

class CDlgLogStatistics : public CommonDialog {
public:
    enum {
        IDD = 351,
        IDC_PATH = 1877,
        IDC_L1 = 1883,
        IDC_ENABLE = 1898,
        IDC_PS = 1899,
        IDC_SAME_FOLDER = 1900,
        IDC_SAVE_TO = 1901,
        IDC_SHOW_BYTES = 1902,
        IDC_BROWSE = 1418,
    };

    explicit CDlgLogStatistics(DiagnosticLog& log, QWidget* parent = nullptr);

    void OnBrowse();
    // OK: writes the settings; a write that fails is reported and the dialog stays.
    void accept() override;

protected:
    void OnInitDialog() override;

private:
    void EnableOptions(bool on);

    DiagnosticLog& log_;
    QCheckBox* enable_;
    QCheckBox* l1_;
    QCheckBox* ps_;
    QRadioButton* sameFolder_;
    QRadioButton* saveTo_;
    QLineEdit* path_;
    QPushButton* browse_;
    QCheckBox* bytes_;
};
