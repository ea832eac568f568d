#pragma once
// "Set Path": the target database (master, optional slave) and the folder of
// the DbgInfo database. OK needs an existing master and a slave that is
// empty or exists; it then fills the caller's strings and adds the master to
// the recent-database list.
//
// Use: CPathDlg dlg; dlg.SetPaths(&master, &slave, &dbgInfo, showSlave);
// dlg.SetRecentFolder(recent databases' folder);
// dlg.SetAddToRecent([app](const std::string& p) { app->AddToRecentDatabaseList(p); });
// dlg.exec().
#include <functional>
#include <string>

#include "CommonDialog.h"

class QGroupBox;
class QLabel;
class QLineEdit;

class CPathDlg : public CommonDialog {
public:
    enum {
        IDD = 134,
        IDC_MASTER = 1000,
        IDC_MASTER_BROWSE = 1002,
        IDC_DBGINFO_BROWSE = 1418,
        IDC_DBGINFO = 1750,
        IDC_SLAVE = 1779,
        IDC_SLAVE_BROWSE = 1781,
        IDC_SLAVE_LABEL = 1806,
    };

    explicit CPathDlg(QWidget* parent = nullptr);

    void SetPaths(std::string* master, std::string* slave, std::string* dbgInfo, int showSlave);
    // The folder the database choosers open in (empty: none).
    void SetRecentFolder(const std::string& folder) { recentFolder_ = folder; }
    // Called with the master path after a successful OK.
    void SetAddToRecent(std::function<void(const std::string&)> add) { addToRecent_ = std::move(add); }

    // The three "..." buttons.
    void OnBrowseMaster();
    void OnBrowseSlave();
    void OnBrowseDbgInfo();
    // OK: "File does not exist !" (caption "Error") and the master and slave
    // edits restored, or the caller's strings filled.
    void accept() override;

protected:
    void OnInitDialog() override;

private:
    // The database chosen in an open-file chooser; empty when cancelled.
    std::string ChooseDatabase();

    std::string* master_ = nullptr;
    std::string* slave_ = nullptr;
    std::string* dbgInfo_ = nullptr;
    int showSlave_ = 1;
    std::string recentFolder_;
    std::function<void(const std::string&)> addToRecent_;
    // The edits' values as last set by the dialog (restored after a failed OK).
    std::string masterValue_;
    std::string slaveValue_;
    QLineEdit* masterEdit_;
    QLineEdit* slaveEdit_;
    QLineEdit* dbgInfoEdit_;
    QLabel* slaveLabel_;
    QPushButton* slaveBrowse_;
};
