/*
 * Collects warning texts in lines_ and mirrors them in a list widget, so messages can be added
 * before or after the dialog is shown.
 */
#include "CAssertWarningDlg.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

CAssertWarningDlg::CAssertWarningDlg(ReceiverRef mainWindow, QWidget* parent)
    : CommonDialog(parent), mainWindow_(std::move(mainWindow)) {
    setWindowTitle(QStringLiteral("Assert Warning Message"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Assert warning message in SYS trace:"), this));
    list_ = MakeControl<QListWidget>(IDC_LIST);
    list_->setMinimumSize(420, 200);
    layout->addWidget(list_);
    layout->addWidget(MakeButton(2, "&EXIT"), 0, Qt::AlignRight);
}

void CAssertWarningDlg::AddMessage(const std::string& text) {
    text_ += text;
    lines_.push_back(text);
    list_->addItem(QString::fromStdString(text));
}

void CAssertWarningDlg::OnInitDialog() {
    // Clearing first keeps messages that were added before initialisation from appearing twice.
    list_->clear();
    for (const std::string& line : lines_)
        list_->addItem(QString::fromStdString(line));
}

// Qt also routes Escape and the window's close button here, so the main window is told on those
// paths too.
void CAssertWarningDlg::reject() {
    QDialog::reject();
    PostMessageTo(mainWindow_, UM_CLOSE_AUX_FRAME_B);
}
