/*
 * Gives the connection dialogs their shared behaviour. A LinkDialog fills its controls on the
 * first show event, using the port list and combo helpers, where item data carries the port number
 * and the text is only for display. Messages go through one process-wide hook when it is set,
 * otherwise to a modal box.
 */
#include "LinkDialogSupport.h"

#include <QComboBox>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>

#include "SerialPorts.h"
#include "UsbPortLocator.h"

namespace {
std::function<void(const std::string&)>& Hook() {
    // A function-local static is constructed on first use, so the hook can be set at any point of
    // start-up.
    static std::function<void(const std::string&)> hook;
    return hook;
}
} // namespace

void LinkDialog::showEvent(QShowEvent* event) {
    if (!initialised_) {
        // Showing a hidden dialog again skips the fill, so the user's selections survive.
        initialised_ = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

void ShowLinkMessage(QWidget* parent, const std::string& text) {
    if (Hook()) {
        Hook()(text);
        return;
    }
    QMessageBox::information(parent, QStringLiteral("Lumbrix"), QString::fromStdString(text));
}

void SetLinkMessageHook(std::function<void(const std::string&)> hook) {
    Hook() = std::move(hook);
}

QPushButton* AddDialogButton(QDialog* dialog, int id, const char* text, int x, int y) {
    auto* button = new QPushButton(QString::fromLatin1(text), dialog);
    button->setObjectName(QString::number(id));
    button->setGeometry(x, y, 80, 28);
    if (id == 1) {
        button->setDefault(true);
        QObject::connect(button, &QPushButton::clicked, dialog, [dialog] { dialog->accept(); });
    } else {
        QObject::connect(button, &QPushButton::clicked, dialog, [dialog] { dialog->reject(); });
    }
    return button;
}

void FillComPortCombo(QComboBox* combo, const std::vector<int>& ports, const UsbPortLocator* locator) {
    for (const int port : ports) {
        QString text = QString::fromStdString(ComPortToDevice(port));
        if (locator && locator->IsAutoConnectPort(port))
            text += QStringLiteral(" (USB)");
        combo->addItem(text, port);
    }
}

std::vector<int> PortsForLists(const UsbPortLocator& locator) {
    std::vector<int> ports;
    locator.EnumComPorts(ports);
    if (ports.empty())
        ports = {0, 1};
    return ports;
}

int CurrentItemData(const QComboBox* combo) {
    // Without the index check an empty selection would give 0, which is a real port number.
    return combo->currentIndex() < 0 ? -1 : combo->currentData().toInt();
}
