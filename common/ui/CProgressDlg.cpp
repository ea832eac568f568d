#include "CProgressDlg.h"

#include <QProgressBar>
#include <QVBoxLayout>

CProgressDlg::CProgressDlg(QWidget* parent) : CommonDialog(parent) {
    progress_ = MakeControl<QProgressBar>(IDC_PROGRESS);
    progress_->setMinimumWidth(300);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(progress_);
}
