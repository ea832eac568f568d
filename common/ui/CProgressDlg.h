#pragma once
// The progress window of long reads and saves: one progress bar whose range
// and position the caller sets. Shown modeless (show()) while the work runs.
#include <cstdint>

#include "CommonDialog.h"

class QProgressBar;

class CProgressDlg : public CommonDialog {
public:
    enum { IDD = 147, IDC_PROGRESS = 1011 };
    explicit CProgressDlg(QWidget* parent = nullptr);
    QProgressBar* Progress() const { return progress_; }
    // From the start: the bar in hundredths at 0.
    void Restart();
    // The title and the bar at position of top, in hundredths (so a bar over
    // millions of steps changes 100 times); false when neither changed.
    bool ShowStep(const QString& title, int64_t top, int64_t position);
    // Work that may be given up: a Cancel button (it rejects the dialog)
    // and no input to the other windows meanwhile.
    void SetCancellable(bool on);
    bool IsCancellable() const;

private:
    QProgressBar* progress_;
    int64_t shownStep_ = -1;
    class QPushButton* cancel_;
};
