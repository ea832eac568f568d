#pragma once
// "Sim Editor" (dialog 176), the simple SIM editor of older target loads:
// the "SIM access interface" (file information, read and write of a file by
// its 2-byte id, a 13 x 20 grid of bytes) and the "Editor of specific files"
// (the eleven standard GSM files as one-row grids, read by "Connect", six of
// them with Write and Reset). Made for one showing; registers itself as the
// hub's SIM window and takes the SIM CNFs as UM_SIM_CNF.
#include <array>
#include <vector>

#include "SimDialogCommon.h"
#include "SimEditor.h"

class QPushButton;
class QTableWidget;

class CSimDlg : public SimEditorDialog {
public:
    // The access group's controls have the ids of SimAccessId.
    enum {
        IDD = 176,
        IDC_CONNECT = 1098,
        IDC_SIM = 1877,
    };
    static constexpr const char* kTitle = "Sim Editor";
    // The grids of the specific files and their Write / Reset buttons (0: none).
    static constexpr std::array<int, 11> kSpecificGridIds{1105, 1100, 1121, 1102, 1108, 1109,
                                                          1110, 1113, 1114, 1115, 1116};
    static constexpr std::array<int, 11> kWriteIds{0, 1103, 0, 1111, 0, 1117, 1146, 0, 0, 1155, 1158};
    static constexpr std::array<int, 11> kResetIds{0, 1104, 0, 1112, 0, 1118, 1147, 0, 0, 1156, 1159};

    // The editor holds the requests and the database; the dialog shows it.
    CSimDlg(SimEditor& editor, SimWindowRegistration registerWindow, QWidget* parent = nullptr);

    void OnSend();
    void OnConnect();

protected:
    void Pull() override;
    void Push() override;
    void HandleCnf(const PS_Trc_Prim* record) override { editor_.OnSimCnf(record); }
    void HandleTimer() override { editor_.OnTimer(); }
    QWidget* FocusAfterTimeout() override;

private:
    SimEditor& editor_;
    SimAccessControls c_;
    QPushButton* connect_;
    std::array<QTableWidget*, 11> specific_{};
    std::vector<QPushButton*> specificButtons_;
};
