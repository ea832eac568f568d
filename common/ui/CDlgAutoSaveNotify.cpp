/*
 * Lists saved files in a read-only box without blocking the program, and notifies the main window
 * when the user leaves. The owner fills the list through FillFileList before showing it; no copy
 * of the file names is kept besides the edit's text.
 */
#include "CDlgAutoSaveNotify.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

CDlgAutoSaveNotify::CDlgAutoSaveNotify(ReceiverRef mainWindow, QWidget* parent)
    : CommonDialog(parent), mainWindow_(std::move(mainWindow)) {
    setWindowTitle(QStringLiteral("Dialog"));
    setModal(false);
    edit_ = MakeControl<QPlainTextEdit>(IDC_FILES);
    edit_->setReadOnly(true);
    edit_->setMinimumSize(420, 120);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Due to the log file size limitation,\nLumbrix has saved the "
                                                "logged data in the following path :"),
                                 this));
    layout->addWidget(edit_);
    layout->addWidget(MakeButton(1, "&EXIT"), 0, Qt::AlignRight);
}

void CDlgAutoSaveNotify::FillFileList(const std::vector<std::string>& files) {
    std::string text;
    for (const std::string& file : files)
        text += file + "\n";
    // Replaces the whole text, so callers pass the complete list each time; an empty vector clears
    // the box.
    edit_->setPlainText(QString::fromStdString(text));
}

std::string CDlgAutoSaveNotify::ShownText() const {
    return edit_->toPlainText().toStdString();
}

void CDlgAutoSaveNotify::accept() {
    // The handler destroys this window, so it must not run until accept below has returned.
    PostMessageTo(mainWindow_, kMsgClosed);
    QDialog::accept();
}
