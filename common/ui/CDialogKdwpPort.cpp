/*
 * Asks for a port number, starting from the one given to SetPort, and stores it only once it has
 * passed the range check.
 */
#include "CDialogKdwpPort.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "DialogRules.h"

CDialogKdwpPort::CDialogKdwpPort(QWidget* parent) : CommonDialog(parent) {
    setWindowTitle(QStringLiteral("Socket Port"));
    edit_ = MakeControl<QLineEdit>(IDC_PORT);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Specify the port to listen:"), this), 0, 0);
    grid->addWidget(edit_, 1, 0);
    grid->addWidget(MakeButton(1, "&OK"), 1, 1);
}

void CDialogKdwpPort::OnInitDialog() {
    edit_->setText(QString::number(port_));
}

void CDialogKdwpPort::accept() {
    std::string prompt;
    // The default port_ of 0 is shown as "0" but lies below kMinPort, so pressing OK without
    // SetPort or typing brings up the prompt.
    const auto port = ParseUnsignedInRange(edit_->text().toStdString(), kMinPort, kMaxPort, &prompt);
    if (!port) {
        ShowDialogMessage(prompt);
        return;
    }
    port_ = *port;
    QDialog::accept();
}
