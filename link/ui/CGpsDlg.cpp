/*
 * Offers a combo box whose item data, not its text, carries the chosen port number: -1 for none, a
 * serial port's number, or the marker kVirtualComPort. The virtual pair is opened in accept, not
 * when its entry is picked.
 */
#include "CGpsDlg.h"

#include <QComboBox>
#include <QLabel>

#include "ConnectionSettings.h"
#include "LinkDialogSupport.h"
#include "UsbPortLocator.h"
#include "VirtualComPort.h"

CGpsDlg::CGpsDlg(UsbPortLocator* locator, QWidget* parent)
    : LinkDialog(parent), locator_(locator ? locator : &UsbPortLocator::Instance()) {
    setWindowTitle(QStringLiteral("GPS"));
    auto* label = new QLabel(QStringLiteral("GPS Port :"), this);
    label->setGeometry(10, 15, 80, 24);
    combo_ = new QComboBox(this);
    combo_->setObjectName(QString::number(IDC_GPS_PORT));
    combo_->setGeometry(95, 15, 190, 24);
    AddDialogButton(this, 1, "OK", 295, 13);
    AddDialogButton(this, 2, "Cancel", 295, 47);
    setFixedSize(385, 85);
}

void CGpsDlg::OnInitDialog() {
    combo_->clear();
    combo_->addItem(QStringLiteral("None"), -1);
    FillComPortCombo(combo_, PortsForLists(*locator_));
    combo_->addItem(QStringLiteral("Virtual COM"), kVirtualComPort);
    combo_->setCurrentIndex(0);
}

void CGpsDlg::accept() {
    int value = CurrentItemData(combo_);
    if (value == kVirtualComPort) {
        std::string notice;
        // A notice is shown whether or not the pair opened. 0 means failure and leaves the marker
        // in value; otherwise the real port number replaces it.
        const int port = VcomOpenPair(&notice);
        if (!notice.empty())
            ShowLinkMessage(this, notice);
        if (port == 0)
            ShowLinkMessage(this, "Failed to open Virtual Com Port.");
        else
            value = port;
    }
    if (setting_)
        *setting_ = value;
    QDialog::accept();
}
