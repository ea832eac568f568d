#pragma once
// The progress window of long reads and saves: one progress bar whose range
// and position the caller sets. Shown modeless (show()) while the work runs.
#include "CommonDialog.h"

class QProgressBar;

class CProgressDlg : public CommonDialog {
public:
    enum { IDD = 147, IDC_PROGRESS = 1011 };
    explicit CProgressDlg(QWidget* parent = nullptr);
    QProgressBar* Progress() const { return progress_; }
    // Work that may be given up: a Cancel button (it rejects the dialog)
    // and no input to the other windows meanwhile.
    void SetCancellable(bool on);
    bool IsCancellable() const;

private:
    QProgressBar* progress_;
    class QPushButton* cancel_;
};
