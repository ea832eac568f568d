#pragma once
// "Lmg2Txt Settings": which text files the batch conversion writes (L1, PS,
// SYS), whether slave traces get the "[SIM2]" prefix and whether the codec
// library at a given path decodes the PS messages ("QLN"). The application
// keeps one for the whole run, so the choices stay from batch to batch.
//
// Use: exec(); on QDialog::Accepted read Options().
#include "CommonDialog.h"
#include "Lmg2TxtArguments.h"

class QCheckBox;
class QLineEdit;

class CLmg2TxtSettingDlg : public CommonDialog {
public:
    enum {
        IDD = 257,
        IDC_SYS = 1415,
        IDC_QLN = 1416,
        IDC_PATH = 1417,
        IDC_SET_PATH = 1418,
        IDC_L1 = 1419,
        IDC_PS = 1420,
        IDC_SIM2 = 1547,
    };

    explicit CLmg2TxtSettingDlg(QWidget* parent = nullptr);

    // The choices of the last OK (all off, no path, at first).
    const Lmg2TxtOptions& Options() const { return options_; }
    void SetOptions(const Lmg2TxtOptions& options) { options_ = options; }

    // OK: "Please set the path of RUZIRU." when QLN is checked without a path.
    void accept() override;
    // "&Set Path...": the codec library chosen with a file chooser.
    void OnSetPath();

protected:
    void OnInitDialog() override;

private:
    void EnablePath();

    Lmg2TxtOptions options_;
    QCheckBox* l1_;
    QCheckBox* qln_;
    QCheckBox* ps_;
    QCheckBox* sys_;
    QCheckBox* sim2_;
    QLineEdit* path_;
    QPushButton* setPath_;
};
