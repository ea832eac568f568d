/*
 * Shows the progress of long work as a percentage and skips redundant updates by remembering the
 * last one in shownStep_. Cancel exists from the start but hidden, and its hidden state is also
 * the record of whether the work can be cancelled.
 */
#include "CProgressDlg.h"

#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

CProgressDlg::CProgressDlg(QWidget* parent) : CommonDialog(parent) {
    progress_ = MakeControl<QProgressBar>(IDC_PROGRESS);
    progress_->setMinimumWidth(300);
    cancel_ = MakeButton(2, "Cancel");
    cancel_->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(progress_);
    layout->addWidget(cancel_, 0, Qt::AlignRight);
}

void CProgressDlg::Restart() {
    // No percentage equals -1, so the next ShowStep updates even at 0.
    shownStep_ = -1;
    progress_->setRange(0, 100);
    progress_->setValue(0);
}

bool CProgressDlg::ShowStep(const QString& title, int64_t top, int64_t position) {
    // Multiplying first keeps the integer division useful: 1500000 of 6000000 gives 25. A top of 0
    // or less shows 0.
    const int64_t shown = top > 0 ? std::clamp<int64_t>(position * 100 / top, 0, 100) : 0;
    if (shown == shownStep_ && windowTitle() == title)
        return false;
    shownStep_ = shown;
    setWindowTitle(title);
    progress_->setValue(static_cast<int>(shown));
    return true;
}

void CProgressDlg::SetCancellable(bool on) {
    if (IsCancellable() == on)
        return;
    cancel_->setVisible(on);
    // The modality of a shown window changes when it is shown again.
    const bool shown = isVisible();
    if (shown)
        hide();
    setWindowModality(on ? Qt::ApplicationModal : Qt::NonModal);
    if (shown)
        show();
}

bool CProgressDlg::IsCancellable() const {
    // Tests the button's own hidden flag, as isVisible would be false whenever the dialog is not
    // shown.
    return !cancel_->isHidden();
}
