/*
 * Asks for one line of text under a prompt and title the caller may replace. The constructor sets
 * the default texts, and OnInitDialog puts the caller's over them where they are not empty. The
 * entered text reaches value_ only on OK, so after Cancel Value() still returns the initial one.
 */
#include "CDlgRegisterWindow.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CDlgRegisterWindow::CDlgRegisterWindow(const std::string& value, const std::string& prompt,
                                       const std::string& caption, QWidget* parent)
    : CommonDialog(parent), value_(value), prompt_(prompt), caption_(caption) {
    setWindowTitle(QStringLiteral("Register"));
    promptLabel_ = MakeControl<QLabel>(
        IDC_PROMPT, QStringLiteral("Please input the application name that Lumbrix will register to :"));
    edit_ = MakeControl<QLineEdit>(IDC_VALUE);
    auto* grid = new QGridLayout(this);
    grid->addWidget(promptLabel_, 0, 0);
    grid->addWidget(edit_, 1, 0);
    grid->addWidget(MakeButton(1, "&OK"), 0, 1);
    grid->addWidget(MakeButton(2, "&Cancel"), 1, 1);
}

void CDlgRegisterWindow::OnInitDialog() {
    if (!prompt_.empty())
        promptLabel_->setText(QString::fromStdString(prompt_));
    if (!caption_.empty())
        setWindowTitle(QString::fromStdString(caption_));
    edit_->setText(QString::fromStdString(value_));
    // Focus with all text selected lets the user type over the offered value at once.
    edit_->setFocus();
    edit_->selectAll();
}

void CDlgRegisterWindow::accept() {
    // Any text is taken, an empty one included; a caller that needs a name has to check for it.
    value_ = edit_->text().toStdString();
    QDialog::accept();
}
