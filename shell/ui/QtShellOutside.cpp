// The main window's side of the outside programs, the statistics
// retrieval and the modem warnings (ShellOutsideHosts does the work).
#include "CLumbrixApp.h"
#include "CMainFrame.h"
#include "CSelectHalvexDlg.h"
#include "ControlChooser.h"
#include "QtShell.h"
#include "ShellOutsideHosts.h"

#include <cstdio>

void QtShell::OnStatisticsTimer() {
    if (outside_)
        outside_->OnStatisticsTimer();
}

std::string QtShell::ModemWarningText() const {
    return outside_ ? outside_->Annotations().ModemWarningText() : std::string();
}

bool QtShell::ChooseSimulator(const std::vector<std::string>& simulators,
                              const std::vector<std::string>& networkSimulators, std::string& simulatorName) {
    if (unattended_) {
        // Nobody answers: the question is told and cancelled.
        std::fprintf(stderr, "lumbrix: %s (answered Cancel)\n", "Select KVN Simulator");
        return false;
    }
    SimulatorChoice choice;
    choice.simulators = simulators;
    choice.networkSimulators = networkSimulators;
    choice.simulatorName = simulatorName;
    CSelectHalvexDlg dialog(choice, app_.MainWindowHandle(), frame_.get());
    if (GetControlChooser().RunDialog(dialog) != QDialog::Accepted || !choice.choiceMade)
        return false;
    simulatorName = choice.simulatorName;
    return true;
}
