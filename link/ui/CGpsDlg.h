#pragma once
// The "GPS" dialog: the port that a replay writes its GPS positions to.
// "None", the serial ports present (by device path) and "Virtual COM", the
// virtual port pair that map software on this machine can open (see
// VirtualComPort.h). The first entry is selected; OK writes the choice to the
// setting the caller gave.
#include "LinkDialogSupport.h"

class QComboBox;
class UsbPortLocator;

class CGpsDlg : public LinkDialog {
public:
    enum { IDD = 200, IDC_GPS_PORT = 2011 };

    explicit CGpsDlg(UsbPortLocator* locator = nullptr, QWidget* parent = nullptr);
    // The setting to fill on OK.
    void Init(int* gpsPort) { setting_ = gpsPort; }
    // "Virtual COM" opens the pair and tells the user which device to open;
    // when that fails the setting keeps kVirtualComPort (the replay then
    // reports that the port cannot be opened).
    void accept() override;
    QComboBox* PortCombo() const { return combo_; }

protected:
    void OnInitDialog() override;

private:
    UsbPortLocator* locator_;
    QComboBox* combo_;
    int* setting_ = nullptr;
};
