#pragma once
// The "Mailrun" dialog: the choices of a connection through the relay
// service. The master ("ARM" or "Fcore") decides which trace switches the
// user may change. The caller copies the results back on OK.
#include "LinkDialogSupport.h"

#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
struct ConnectionSettings;

class CMailrunDlg : public LinkDialog {
public:
    enum {
        IDD = 309,
        IDC_MASTER = 1778,
        IDC_ARM = 1772,
        IDC_FCORE = 1773,
        IDC_L2COPRO = 1777,
        IDC_ARM_TEXT = 1774,
        IDC_FCORE_TEXT = 1776,
    };

    explicit CMailrunDlg(QWidget* parent = nullptr);
    // thirdText is not used.
    void Init(int masterIndex, bool arm, bool fcore, bool l2Copro, const std::string& armText,
              const std::string& fcoreText, const std::string& thirdText = std::string());
    void Init(const ConnectionSettings& settings);
    // Takes the controls' values and the master list's selection, closes with OK.
    void accept() override;
    // Copies the results into the settings (the caller does this after OK).
    void CopyTo(ConnectionSettings& settings) const;

    int MasterIndex() const { return master_; }
    bool Arm() const { return arm_; }
    bool Fcore() const { return fcore_; }
    bool L2Copro() const { return l2Copro_; }
    const std::string& ArmText() const { return armText_; }
    const std::string& FcoreText() const { return fcoreText_; }

protected:
    void OnInitDialog() override;

private:
    void ReadControls();
    void RefreshControls();
    void ApplyMasterRule();

    QComboBox* masterList_;
    QCheckBox *armBox_, *fcoreBox_, *l2Box_;
    QLineEdit *armEdit_, *fcoreEdit_;
    int master_ = -1;
    bool arm_ = false, fcore_ = false, l2Copro_ = false;
    std::string armText_, fcoreText_;
    bool refreshing_ = false;
};
