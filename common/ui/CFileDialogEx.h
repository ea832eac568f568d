#pragma once
// The save dialog of "Save Workspace...": a file dialog with one more check
// box, "Save all setting including non-UI part (DB path, mode...)". Its state
// is read when the user confirms a file name; the caller keeps it for the
// next save.
#include <QFileDialog>

class QCheckBox;

class CFileDialogEx : public QFileDialog {
public:
    static constexpr int kCheckBoxId = 40;
    static constexpr const char* kCheckBoxText = "Save all setting including non-UI part (DB path, mode...)";

    // filter in the "Description|pattern|...||" form (see FilterFromPairs).
    CFileDialogEx(bool openFileDialog, const std::string& defaultExtension, const std::string& fileName,
                  const std::string& filter, QWidget* parent, bool checked);

    // Adds the check box below the dialog's own controls (once).
    void AddSettingsCheckBox();
    // Runs the dialog through the control chooser; QDialog::Accepted or Rejected.
    int DoModal();
    // The check state: the constructor's, then the one read at the last
    // confirmed file name.
    bool GetCheckState() const { return checked_; }
    QCheckBox* SettingsCheckBox() const { return box_; }

    // "Workspace file (*.csw)|*.csw||" -> "Workspace file (*.csw)": one name
    // filter per pair, the description followed by its patterns in
    // parentheses (";" between patterns becomes a blank).
    static QString FilterFromPairs(const std::string& filter);

    void accept() override;

private:
    QCheckBox* box_ = nullptr;
    bool checked_;
};
