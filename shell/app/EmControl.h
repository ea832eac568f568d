#pragma once
// The main frame's engineering mode: entering and leaving it on the target,
// the per-item requests of targets that switch each EM info on its own (the
// document's EM info page table keeps one use count per item), the refresh
// timers of the EM windows, the EM windows themselves (sixteen kinds, graphs,
// the EM dialog) with their close handling and SIM choice, and the Tx power
// and sleep-mode commands.
//
// Two regimes, by target feature flag 4: without it (shared) engineering
// mode is one switch for all windows; with it (independent) every window
// switches the items it needs.
#include <cstdint>
#include <string>
#include <vector>

class EmControlHost;
class PS_Trc_Prim;
class TimerService;
struct WindowMap;

class EmControl {
public:
    enum : int {
        kEmRefreshTimer = 122,     // 500 ms
        kTbfRefreshTimer = 278,    // 200 ms
        kEmHistoryTimerFirst = 313, // 313 + decoder, 6 s
        kTxPowerTimer = 274,       // 1 s
        kSleepModeTimer = 275,     // 1 s
    };
    static constexpr int kEmRefreshPeriodMs = 500;
    static constexpr int kTbfRefreshPeriodMs = 200;
    static constexpr int kEmHistoryPeriodMs = 6000;
    static constexpr int kViewTimerPeriodMs = 1000;
    // UM_CLOSE_EM_FRAME types beside the kinds and graph ids.
    static constexpr int32_t kEmDialog = 0;
    static constexpr int32_t kAllEmWindows = 0x10101;
    static constexpr int32_t kFirstGraphId = 0x10000;
    static constexpr int32_t kLastGraphId = 0x100FF;
    static constexpr int kKindCount = 16;
    static constexpr int kTop10PowerLevelKind = 3;
    static constexpr int kVtConfigKind = 14;
    static constexpr int kIratKind = 12; // "3G/IRAT Status"
    static constexpr int kFirstSimCommand = 40387;
    static constexpr int kLastSimCommand = 40402;
    static constexpr int kFirstTxPowerCommand = 52060;
    static constexpr int kGraphWidth = 800;
    static constexpr int kGraphHeight = 600;

    static constexpr const char* kEnterFailedText =
        "Failed to enter engineering mode. Please see [View] -> [Lumbrix information]";
    static constexpr const char* kReenterFailedText =
        "Failed to re-enter engineering mode. Please see [View] -> [Lumbrix information]";
    static constexpr const char* kUpdateFailedText =
        "Failed to update engineering mode info! Please see [View] -> [Lumbrix information]";
    static constexpr const char* kLeaveFailedText =
        "Failed to leave engineering mode. Please see [View] -> [Lumbrix information]";
    static constexpr const char* kSapFailedText = "Failed to set visible filter for EM_PS_SAP automatically.";
    static constexpr const char* kNoPdpEnumText =
        "Failed to find tcm_em_max_pdp_support_enum or sm_em_max_pdp_support_enum in database.";
    static constexpr const char* kSimNoteText =
        "Note: If Pairon 3G switchable feature is enabled,\nplease check the latest [SIM Switch Info] in System "
        "Trace View.";
    static constexpr const char* kGraphFailedText = "Failed to create EM Graph frame.";
    static constexpr const char* kLogVersionText =
        "This function is only supported for log file whose version is newer than LUML 3.3.";

    // One engineering kind's window.
    struct Kind {
        int kind;
        int command;
        const char* title;
        const char* failure;
        int width;
        int height;
    };
    // The sixteen kinds, kind 1 first.
    static const std::vector<Kind>& Kinds();
    // The kind of a command (0: none), a kind's entry (null: none).
    static int KindOfCommand(int command);
    static const Kind* FindKind(int kind);

    EmControl(EmControlHost& host, TimerService* timers);

    bool IsEmEntered() const { return emEntered_; }
    bool IsEmIdle() const { return emIdle_; }
    // The document's SIM choice: the selection mask sent to the target (bit
    // n for SIM n + 1) and the current SIM index (0-based).
    uint32_t SimMask() const { return simMask_; }
    int SimIndex() const { return simIndex_; }
    // A new current document starts with SIM 1.
    void ResetSimChoice();
    // The current document goes with its windows: the refresh and history
    // timers stop, engineering mode counts as left and idle, and the next
    // document's first window enters it on its own target again.
    void ResetForDocument();

    // ------------------------------------------------ switching
    void EnterEmLegacy();
    void ChangeEmItems(int32_t id, bool on);
    void LeaveEm();
    // UM_EM_STOPPED; its result.
    int OnEmStopped();
    // The request list of ReenterEngineeringMode from the use counts alone:
    // 1 (stop) where the count is 0 or less, else 0 (report).
    static std::vector<uint8_t> RequestFromUses(const std::vector<int>& uses);

    // ------------------------------------------------ windows
    void ShowEngineeringFrame(int kind);
    // UM_CLOSE_EM_FRAME.
    intptr_t OnCloseEmFrame(int64_t type);
    void OnEnableAllEmInfo();
    void ReenterEngineeringMode();
    void OnSelectEmSim(int id);
    // Command 40092.
    void OnEngineeringModeDialog();
    // Command 40310; the id of the new graph (0: none made).
    int32_t OnNewEmGraph();
    // The smallest graph id that is neither open nor in the current
    // worksheet's EM map; 0 when all are taken.
    int32_t FreeGraphId();
    void RestoreEmGraph(int32_t id);
    // A "MSG_ID_MMI_VT_EM_GET_CONFIG_RSP" record.
    void ForwardVtEmConfig(const PS_Trc_Prim& record);
    // UM_EM_SET_PAGE: page `page` of the "3G/IRAT Status" frame (0 "3G
    // Common", 1 "3G Dedicated", 2 "2G Reselect", 3 "2G Dedicated") comes to
    // the front, when the frame exists.
    void SetIratPage(int page);
    // CLumbrixApp::SetWiFiEmValue.
    void SetWiFiEmValue(int value);

    // ------------------------------------------------ Tx power, sleep mode
    // Commands 52060 + set and 40280.
    void OnTxPowerCommand(int set);
    void OnSleepMode();

private:
    void SetTimer(int id, int periodMs);
    void KillTimer(int id);
    void MarkDecoders(bool active);
    void RecordNewPlacement(WindowMap* map, int32_t id);
    void EnterIfShared();
    bool Offline() const;
    bool TargetTalks(bool excludeReplay) const;
    // The document's font and the view bound to the document and SIM.
    void FinishFrame(int32_t id);
    void CloseAllEmWindows();
    bool AnyEmWindow() const;

    EmControlHost& host_;
    TimerService* timers_;
    bool emEntered_ = false;
    bool emIdle_ = true;
    uint32_t simMask_ = 1;
    int simIndex_ = 0;
};
