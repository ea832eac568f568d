#include "CProgressDlg.h"

#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

CProgressDlg::CProgressDlg(QWidget* parent) : CommonDialog(parent) {
    progress_ = MakeControl<QProgressBar>(IDC_PROGRESS);
    progress_->setMinimumWidth(300);
    cancel_ = MakeButton(2, "Cancel");
    cancel_->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(progress_);
    layout->addWidget(cancel_, 0, Qt::AlignRight);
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
    return !cancel_->isHidden();
}
