/*
 * Displays a read-only warning without blocking the program and tells the main window when it is
 * dismissed. The text passes through message_, which lets it survive until OnInitDialog fills the
 * edit again.
 */
#include "CDBWarningDlg.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The edit breaks lines at '\n'; the texts carry "\r\n".
QString DisplayText(const std::string& text) {
    return QString::fromStdString(text).remove('\r');
}
} // namespace

CDBWarningDlg::CDBWarningDlg(ReceiverRef mainWindow, QWidget* parent)
    : CommonDialog(parent), mainWindow_(std::move(mainWindow)) {
    setWindowTitle(QStringLiteral("Database Warning"));
    setModal(false);
    edit_ = MakeControl<QPlainTextEdit>(IDC_TEXT);
    edit_->setReadOnly(true);
    edit_->setMinimumSize(420, 120);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Database warning:"), this));
    layout->addWidget(edit_);
    layout->addWidget(MakeButton(2, "&EXIT"), 0, Qt::AlignRight);
}

void CDBWarningDlg::OnInitDialog() {
    edit_->setPlainText(DisplayText(kDefaultText));
    // An empty message_ leaves the default text in place, so the edit is not blank before the
    // first SetMessage.
    if (!message_.empty())
        edit_->setPlainText(DisplayText(message_));
}

void CDBWarningDlg::SetMessage(const std::string& text) {
    message_ = text;
    edit_->setPlainText(DisplayText(text));
}

std::string CDBWarningDlg::ShownText() const {
    return edit_->toPlainText().toStdString();
}

void CDBWarningDlg::reject() {
    // Close first, post last: the receiver's handler destroys this window, so no member should be
    // used after the post.
    QDialog::reject();
    PostMessageTo(mainWindow_, kMsgClosed);
}
