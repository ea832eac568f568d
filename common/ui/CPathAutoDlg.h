#pragma once
// "Set Path": the default log path for Save and Quick Save (a folder and the
// start of the file name; the saves append "_<n>.lmg"). OK tests that logs
// can be written there with a file of its own, created under a free name and
// removed again, so no file of the user's is touched.
//
// Use: CPathAutoDlg dlg; dlg.SetPath(&settingString, showNote, required);
// dlg.SetRecentFolder(recent logs' folder); dlg.exec().
#include <string>

#include "CommonDialog.h"

class QLabel;
class QLineEdit;

class CPathAutoDlg : public CommonDialog {
public:
    enum { IDD = 213, IDC_PATH = 1000, IDC_BROWSE = 1002, IDC_NOTE = 1538 };

    explicit CPathAutoDlg(QWidget* parent = nullptr);

    // The string OK fills (its value is shown first), whether the QBR note is
    // shown and whether an empty path is refused.
    void SetPath(std::string* target, int showNote = 0, int required = 1);
    // The folder the file chooser opens in (the recent logs' folder; empty: none).
    void SetRecentFolder(const std::string& folder) { recentFolder_ = folder; }

    void OnBrowse();
    void accept() override;

protected:
    void OnInitDialog() override;

private:
    std::string* target_ = nullptr;
    int showNote_ = 0;
    int required_ = 1;
    std::string recentFolder_;
    QLineEdit* edit_;
    QLabel* note_;
};
