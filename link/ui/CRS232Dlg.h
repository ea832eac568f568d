#pragma once
// The "PORT" dialog: ports, baud rates, flow control and connection mode of a
// serial or USB link, with the L1 panel of a split L1/PS connection. It edits
// eight settings through pointers and writes them back on OK only.
//
// Ports are shown by their device path ("/dev/ttyACM0 (USB)" for the
// auto-connect ports). The PS list leaves out /dev/ttyS0: its number, 0, is
// the "USB Auto Connect" entry's.
#include <array>
#include <utility>
#include <vector>

#include "LinkDialogSupport.h"

class QComboBox;
class QLabel;
class QPushButton;
class UsbPortLocator;
struct ConnectionSettings;

class CRS232Dlg : public LinkDialog {
public:
    enum {
        IDD = 138,
        IDC_PORT = 2008,
        IDC_BAUD = 2009,
        IDC_FLOW = 2010,
        IDC_GPS_PORT = 2011,
        IDC_CONN_MODE = 2012,
        IDC_L1_PORT = 1405,
        IDC_L1_BAUD = 2013,
        IDC_L1_FLOW = 2014,
        IDC_PS_HEADING = 1403,
        IDC_L1_HEADING = 1404,
    };

    // locator: the ports and which are auto-connect ports (the process-wide one by default).
    explicit CRS232Dlg(UsbPortLocator* locator = nullptr, QWidget* parent = nullptr);

    // Where the settings live; loads the baud-rate and flow-control selections.
    void Init(int* psPort, int* l1Port, int* psBaud, int* l1Baud, int* psFlow, int* l1Flow, int* gpsPort,
              int* connectionMode);
    // The same with the members of the program's connection settings.
    void Init(ConnectionSettings& settings);

    // Writes the settings back (when all eight were given) and closes with OK.
    void accept() override;

    bool IsL1PanelShown() const { return l1Shown_; }
    QComboBox* Combo(int id) const;

protected:
    void OnInitDialog() override;

private:
    // Each list with the member that holds its selection.
    std::array<std::pair<QComboBox*, int*>, 8> Bindings();
    // Fills a port list ("USB Auto Connect" first when asked, then "None" and
    // the ports) and answers the index of the stored port; when it is not
    // listed, stored becomes fallback and entry 0 is answered.
    int FillPortList(QComboBox* combo, bool autoConnect, const std::vector<int>& ports, int& stored,
                     int fallback);
    void ReadControls();
    void RefreshControls();
    void ApplyModeRule();
    void ApplyPortRule();
    void OnModeChanged();
    void ShowL1Panel(bool show);

    UsbPortLocator* locator_;
    QComboBox *port_, *baud_, *flow_, *gps_, *mode_, *l1Port_, *l1Baud_, *l1Flow_;
    QLabel *psHeading_, *l1Heading_;
    QPushButton *ok_, *cancel_;

    int* psPortOut_ = nullptr;
    int* l1PortOut_ = nullptr;
    int* psBaudOut_ = nullptr;
    int* l1BaudOut_ = nullptr;
    int* psFlowOut_ = nullptr;
    int* l1FlowOut_ = nullptr;
    int* gpsPortOut_ = nullptr;
    int* modeOut_ = nullptr;

    // The values behind the controls (list indexes) and the stored ports.
    int psPortValue_ = 0, l1PortValue_ = -1, gpsPortValue_ = -1, storedMode_ = 0;
    int portSel_ = -1, l1PortSel_ = -1, gpsSel_ = -1, modeSel_ = -1;
    int baudSel_ = -1, l1BaudSel_ = -1, flowSel_ = -1, l1FlowSel_ = -1;

    int panelDistance_ = 0;
    bool l1Shown_ = true;
    bool refreshing_ = false;
};
