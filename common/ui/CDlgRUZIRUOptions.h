#pragma once
// "RUZIRU Options": whether the codec library is saved into each log and
// where it is taken from (0 auto, 1 only the log file, 2 only the database
// or log folder, 3 only the given path). The dialog only records the choice;
// the loader decides what is loaded and run.
//
// Use: CDlgRUZIRUOptions dlg(s.saveRuzIruToLog, s.ruzIruSource, s.ruzIruPath);
// on exec() == Accepted store SaveToLog(), Source(), Path() and reload the
// library when ReloadNeeded(old source, old path).
#include <string>

#include "CommonDialog.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;

class CDlgRUZIRUOptions : public CommonDialog {
public:
    enum {
        IDD = 348,
        IDC_PATH = 1877,
        IDC_AUTO = 1878,      // source 0
        IDC_LOG_ONLY = 1879,  // 1
        IDC_DB_ONLY = 1880,   // 2
        IDC_PATH_ONLY = 1881, // 3
        IDC_SAVE = 1882,
        IDC_BROWSE = 1418,
    };

    CDlgRUZIRUOptions(int saveToLog, int source, const std::string& path, QWidget* parent = nullptr);

    int SaveToLog() const { return saveToLog_; }
    int Source() const { return source_; }
    const std::string& Path() const { return path_; }
    // After OK: whether the library must be loaded again.
    bool ReloadNeeded(int oldSource, const std::string& oldPath) const;

    // "...": a library chosen in a file chooser; the source becomes 3.
    void OnBrowse();
    void accept() override;

protected:
    void OnInitDialog() override;

private:
    int saveToLog_;
    int source_;
    std::string path_;
    QCheckBox* save_;
    QRadioButton* sources_[4];
    QLineEdit* pathEdit_;
};
