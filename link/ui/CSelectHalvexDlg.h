#pragma once
// The "Select KVN Simulator" dialog: picks one of the running PC simulators
// and, optionally, the network simulator to register with. The lists and the
// remembered names come from the main program (FindSimulatorWindows over the
// peer windows of PeerWindows.h); the choice goes back on OK.
#include "LinkDialogSupport.h"

#include <cstdint>
#include <string>
#include <vector>

class QListWidget;

struct SimulatorChoice {
    std::vector<std::string> simulators;        // window names of the running simulators
    std::vector<std::string> networkSimulators; // window names of the running network simulators
    std::string simulatorName;                  // remembered, and the choice after OK
    std::string networkSimulatorName;           // remembered (the second word of the chosen entry)
    bool choiceMade = false;
};

class CSelectHalvexDlg : public LinkDialog {
public:
    enum { IDD = 347, IDC_SIMULATORS = 1876, IDC_NETWORK_SIMULATORS = 1877 };

    // mainWindowHandle: the value sent to the network simulator to identify
    // this program (the process id on this platform); peerFolder: where the
    // peer windows are announced (the runtime folder when empty).
    CSelectHalvexDlg(SimulatorChoice& choice, uint32_t mainWindowHandle, QWidget* parent = nullptr,
                     const std::string& peerFolder = std::string());
    // Stores the choice; with a network simulator selected, registers the
    // program and the chosen simulator with that window (copy-data 3 with the
    // 4-byte handle, then 4 with the simulator name and its terminating zero).
    void accept() override;
    QListWidget* List(int id) const;

protected:
    void OnInitDialog() override;

private:
    SimulatorChoice& choice_;
    uint32_t mainWindowHandle_;
    std::string peerFolder_;
    QListWidget *simulators_, *networkSimulators_;
};
