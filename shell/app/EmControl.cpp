/*
 * Switches engineering mode on the target through the host and keeps the local flags, timers and
 * decoders in step with it. EnterEmLegacy serves targets with one shared switch; ChangeEmItems
 * serves those that switch items singly, through the use counts of the page table. Both take back
 * their flags and timers when the command fails. Stopping runs through OnEmStopped, which calls
 * LeaveEm before it stops timers. emIdle_ decides whether the next entry resets decoders and
 * starts history, while emEntered_ tells whether the mode is in use now.
 */
#include "EmControl.h"

#include "EmControlHost.h"
#include "EmInfoPageTable.h"
#include "TimerService.h"

namespace {
constexpr int kStateLogOpen = 2;
constexpr int kStateConnected = 3;
constexpr int kModeHalvexUt = 2;
constexpr int kModeL1Validation = 4;
constexpr int kModeReplay = 6;
} // namespace

// FindKind indexes this list with kind - 1, so the entries must stay in kind order without gaps,
// and their number must equal kKindCount.
const std::vector<EmControl::Kind>& EmControl::Kinds() {
    static const std::vector<Kind> kinds = {
        {1, 40220, "Serving Cell", "Failed to create Serving Cell frame.", 800, 600},
        {2, 40219, "Neighbor Cell + Serving Cell", "Failed to create Neighbor Cell frame.", 830, 600},
        {3, 40221, "Top 10 Power Level", "Failed to create Top 10 Power Level frame.", 800, 600},
        {4, 40222, "Power Level History", "Failed to create Power Level History frame.", 800, 600},
        {5, 40223, "CC/MM/RR Information", "Failed to create CC/MM/RR Information frame.", 800, 600},
        {6, 40229, "GPRS TBF Status", "Failed to create GPRS TBF Status frame.", 800, 600},
        {7, 40230, "GPRS TBF Status", "Failed to create GPRS TBF Status frame.", 800, 600},
        {8, 40224, "GPRS Real Time Graph", "Failed to create GPRS Real Time Graph frame.", 800, 600},
        {9, 40225, "GPRS NAS Layer", "Failed to create GPRS NAS Layer frame.", 800, 600},
        {10, 40226, "FLC Pool Status", "Failed to create FLC Pool Status frame.", 800, 600},
        {11, 40227, "FLS - PS Statistics II", "Failed to create FLS - PS Statistics II frame.", 800, 600},
        {12, 40228, "3G/IRAT Status", "Failed to create 3G/IRAT Status frame.", 1000, 650},
        {13, 40274, "Video Telephony", "Failed to create Video Telephony frame.", 800, 600},
        {14, 40275, "Video Telephony (Config)", "Failed to create Video Telephony (Config) frame.", 800, 600},
        {15, 40309, "3G Measurement Parameters", "Failed to create 3G Measurement Parameters frame.", 800, 600},
        {16, 40380, "UMAC/URLC Status", "Failed to create UMAC/URLC Status frame.", 800, 600},
    };
    return kinds;
}

int EmControl::KindOfCommand(int command) {
    for (const Kind& k : Kinds())
        if (k.command == command)
            return k.kind;
    return 0;
}

const EmControl::Kind* EmControl::FindKind(int kind) {
    return kind >= 1 && kind <= kKindCount ? &Kinds()[static_cast<size_t>(kind - 1)] : nullptr;
}

EmControl::EmControl(EmControlHost& host, TimerService* timers) : host_(host), timers_(timers) {}

void EmControl::ResetSimChoice() {
    simMask_ = 1;
    simIndex_ = 0;
}

void EmControl::ResetForDocument() {
    KillTimer(kEmRefreshTimer);
    KillTimer(kTbfRefreshTimer);
    for (int i = 0; i < host_.DecoderCount(); ++i)
        KillTimer(kEmHistoryTimerFirst + i);
    emEntered_ = false;
    emIdle_ = true;
    ResetSimChoice();
}

void EmControl::SetTimer(int id, int periodMs) {
    if (timers_)
        timers_->SetTimer(id, periodMs);
}

void EmControl::KillTimer(int id) {
    if (timers_)
        timers_->KillTimer(id);
}

void EmControl::MarkDecoders(bool active) {
    for (int i = 0; i < host_.DecoderCount(); ++i)
        host_.SetDecoderActive(i, active);
}

bool EmControl::Offline() const {
    return host_.IsOfflineParse() && host_.Mode() != kModeReplay && host_.Mode() != kModeHalvexUt;
}

// Gate for the commands of EnterEmLegacy, ChangeEmItems and LeaveEm. The first two pass true, so
// replay sends nothing; LeaveEm passes false, so replay mode alone does not hold its command back.
bool EmControl::TargetTalks(bool excludeReplay) const {
    const int mode = host_.Mode();
    return host_.State() == kStateConnected && mode != kModeHalvexUt && !(excludeReplay && mode == kModeReplay);
}

// ------------------------------------------------------------ switching

void EmControl::EnterEmLegacy() {
    if (!host_.HasDocument())
        return;
    emEntered_ = true;
    host_.SetDecoderActive(0, true);
    bool leftIdle = false;
    // Only the step out of idle resets decoder 0 and starts its history timer. Entering again
    // while history still runs skips this, and leftIdle tells the failure branch whether there is
    // a start to undo.
    if (emIdle_) {
        host_.ResetDecoder(0, -1, -1);
        SetTimer(kEmHistoryTimerFirst, kEmHistoryPeriodMs);
        emIdle_ = false;
        leftIdle = true;
        if (Offline() && !host_.MakeEmPsSapVisible())
            host_.ShowMessage(kSapFailedText);
    }
    // When the target takes no commands the test ends before EnableEmMode and entry counts as
    // done, so an opened log still gets its refresh timers.
    if (TargetTalks(true) && !host_.EnableEmMode()) {
        host_.ShowMessage(kEnterFailedText);
        // Back to where the attempt started, so that the next window tries
        // again from the beginning.
        emEntered_ = false;
        host_.SetDecoderActive(0, false);
        if (leftIdle) {
            KillTimer(kEmHistoryTimerFirst);
            emIdle_ = true;
        }
        return;
    }
    SetTimer(kEmRefreshTimer, kEmRefreshPeriodMs);
    SetTimer(kTbfRefreshTimer, kTbfRefreshPeriodMs);
}

void EmControl::ChangeEmItems(int32_t id, bool on) {
    if (!host_.HasDocument())
        return;
    if (on) {
        bool leftIdle = false;
        if (emIdle_) {
            int32_t flcPool = -1;
            if (!host_.EnumValue("flc2_pool_id_enum", "FLC2_POOL_TOTAL", &flcPool))
                flcPool = -1;
            int32_t maxPdp = -1;
            // The tcm enumeration wins when both exist. If it is there but lacks the name, the sm
            // one is not tried and the decoders get -1; a missing enumeration brings a message but
            // does not stop the entry.
            if (host_.HasEnum("tcm_em_max_pdp_support_enum")) {
                if (!host_.EnumValue("tcm_em_max_pdp_support_enum", "TCM_EM_MAX_PDP_SUPPORT", &maxPdp))
                    maxPdp = -1;
            } else if (host_.HasEnum("sm_em_max_pdp_support_enum")) {
                if (!host_.EnumValue("sm_em_max_pdp_support_enum", "SM_EM_MAX_PDP_SUPPORT", &maxPdp))
                    maxPdp = -1;
            } else {
                host_.ShowMessage(kNoPdpEnumText);
            }
            for (int i = 0; i < host_.DecoderCount(); ++i)
                host_.ResetDecoder(i, flcPool, maxPdp);
            host_.BuildEmInfoPageTable();
            for (int i = 0; i < host_.DecoderCount(); ++i)
                SetTimer(kEmHistoryTimerFirst + i, kEmHistoryPeriodMs);
            emIdle_ = false;
            leftIdle = true;
            if (Offline() && !host_.MakeEmPsSapVisible())
                host_.ShowMessage(kSapFailedText);
        }
        EmInfoPageTable* pages = host_.EmInfoPages();
        if (!pages || pages->Count() == 0)
            return;
        // The use is counted before the target is asked, because the request is made from the
        // returned states. That is why the failure branch has to switch the same id off again.
        const std::vector<int> states = pages->Switch(id, true);
        if (TargetTalks(true) &&
            !host_.ConfigureEmInfo(std::vector<uint8_t>(states.begin(), states.end()), simMask_)) {
            host_.ShowMessage(kEnterFailedText);
            // The target was not told: the window's items are not in use, and
            // an idle engineering mode stays idle for the next try.
            pages->Switch(id, false);
            if (leftIdle) {
                for (int i = 0; i < host_.DecoderCount(); ++i)
                    KillTimer(kEmHistoryTimerFirst + i);
                emIdle_ = true;
            }
            return;
        }
        if (!emEntered_) {
            SetTimer(kEmRefreshTimer, kEmRefreshPeriodMs);
            SetTimer(kTbfRefreshTimer, kTbfRefreshPeriodMs);
        }
        emEntered_ = true;
        MarkDecoders(true);
        return;
    }
    EmInfoPageTable* pages = host_.EmInfoPages();
    if (!pages || pages->Count() == 0)
        return;
    const std::vector<int> states = pages->Switch(id, false);
    if (TargetTalks(true) &&
        !host_.ConfigureEmInfo(std::vector<uint8_t>(states.begin(), states.end()), simMask_))
        host_.ShowMessage(kUpdateFailedText);
    // emIdle_ must be set before OnEmStopped, which stops the history timers only when idle;
    // LeaveEm does not set it for independent targets. The "Enable All EM Info" setting keeps the
    // mode in use even with no view shown.
    if (!emIdle_ && host_.NoEmViewShownAnywhere() && !host_.EnableAllEmInfo()) {
        emIdle_ = true;
        OnEmStopped();
    }
}

// An independent target gets 1 (stop) for each page, so three pages give {1, 1, 1}. The use counts
// stay untouched, which lets ReenterEngineeringMode rebuild the request from them. A shared target
// is switched off only on the step to idle with no view shown in any worksheet; with emIdle_
// already set nothing is sent.
void EmControl::LeaveEm() {
    if (!host_.HasDocument())
        return;
    if (host_.IndependentUpdate()) {
        EmInfoPageTable* pages = host_.EmInfoPages();
        if (pages && pages->Count() > 0 && TargetTalks(false) &&
            !host_.ConfigureEmInfo(std::vector<uint8_t>(static_cast<size_t>(pages->Count()), 1), simMask_))
            host_.ShowMessage(kLeaveFailedText);
        return;
    }
    if (!emIdle_ && host_.NoEmViewShownAnywhere()) {
        emIdle_ = true;
        if (TargetTalks(false) && !host_.DisableEmMode())
            host_.ShowMessage(kLeaveFailedText);
    }
}

int EmControl::OnEmStopped() {
    if (!host_.HasDocument())
        return 0;
    // Replay returns before LeaveEm, so the target gets no command and the timers stay as they
    // are.
    if (host_.Mode() == kModeReplay) {
        host_.ClearReplayedEmRecords();
        emEntered_ = false;
        MarkDecoders(false);
        return 0;
    }
    // Runs before the emIdle_ test below, since LeaveEm may set that flag itself. If it stays
    // false, the history timers run on and only the refresh timers stop.
    LeaveEm();
    KillTimer(kEmRefreshTimer);
    KillTimer(kTbfRefreshTimer);
    if (emIdle_)
        for (int i = 0; i < host_.DecoderCount(); ++i)
            KillTimer(kEmHistoryTimerFirst + i);
    emEntered_ = false;
    MarkDecoders(false);
    return 1;
}

// Uses {2, 0, -1} give {0, 1, 1}.
std::vector<uint8_t> EmControl::RequestFromUses(const std::vector<int>& uses) {
    std::vector<uint8_t> request(uses.size());
    for (size_t j = 0; j < uses.size(); ++j)
        request[j] = uses[j] <= 0 ? 1 : 0;
    return request;
}

void EmControl::ReenterEngineeringMode() {
    if (!host_.HasDocument() || host_.Mode() == kModeL1Validation)
        return;
    if (!host_.IndependentUpdate()) {
        if (emEntered_ && !host_.EnableEmMode())
            host_.ShowMessage(kReenterFailedText);
        return;
    }
    // From idle the decoders and the page table need the full entry of ChangeEmItems. Otherwise
    // the request is only sent again and no use count changes.
    if (host_.EnableAllEmInfo() && emIdle_) {
        ChangeEmItems(kAllEmWindows, true);
        return;
    }
    EmInfoPageTable* pages = host_.EmInfoPages();
    if (pages && pages->Count() > 0 && !host_.ConfigureEmInfo(RequestFromUses(pages->Uses()), simMask_))
        host_.ShowMessage(kReenterFailedText);
}

// The setting is stored first because ChangeEmItems reads it when switching off; with the old
// value still in place the mode would not go idle.
void EmControl::OnEnableAllEmInfo() {
    const bool on = !host_.EnableAllEmInfo();
    host_.SetEnableAllEmInfo(on);
    ChangeEmItems(kAllEmWindows, on);
}

// Command 40389 gives mask 4 and index 2, which is SIM 3. The mask holds a single bit, so choosing
// the current SIM again returns early without a note or a command.
void EmControl::OnSelectEmSim(int id) {
    if (!host_.HasDocument() || id < kFirstSimCommand || id > kLastSimCommand)
        return;
    const uint32_t mask = 1u << (id - kFirstSimCommand);
    if (simMask_ & mask)
        return;
    host_.ShowMessage(kSimNoteText);
    // Must run while simMask_ still holds the old SIM, because an independent target gets its stop
    // list with that mask.
    LeaveEm();
    simMask_ = mask;
    simIndex_ = id - kFirstSimCommand;
    ReenterEngineeringMode();
    for (int kind : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15, 16, 13, 14})
        if (host_.HasFrame(kind))
            host_.SetSimIndex(kind, simIndex_);
    for (int32_t graph : host_.GraphIds())
        host_.SetSimIndex(graph, simIndex_);
}

void EmControl::SetWiFiEmValue(int value) {
    if (!host_.HasDocument())
        return;
    host_.SetWiFiSampleInterval(value);
    host_.RefreshWiFiDialogs();
}

// ------------------------------------------------------------ Tx power, sleep mode

void EmControl::OnTxPowerCommand(int set) {
    if (!host_.HasDocument())
        return;
    if (!host_.IsLogVersionAtLeast33()) {
        host_.ShowMessage(kLogVersionText);
        return;
    }
    // An opened log has its record sets built before the frame first appears, and the set is
    // selected at once. In other states the one-second timer is started instead.
    const bool logOpen = host_.State() == kStateLogOpen;
    if (logOpen && !host_.HasTxPowerFrame())
        host_.BuildTxPowerRecordSets();
    if (set < 0 || set >= host_.TxPowerSetCount())
        return;
    host_.ShowTxPowerFrame(set, logOpen);
    if (!logOpen)
        SetTimer(kTxPowerTimer, kViewTimerPeriodMs);
}

void EmControl::OnSleepMode() {
    if (!host_.HasDocument())
        return;
    // With a log open the lists are built before the frame first appears and refreshed after it is
    // shown; otherwise the timer is started.
    const bool logOpen = host_.State() == kStateLogOpen;
    if (logOpen && !host_.HasSleepModeFrame())
        host_.BuildSleepModeLists();
    host_.ShowSleepModeFrame();
    if (logOpen)
        host_.RefreshSleepModeLists();
    else
        SetTimer(kSleepModeTimer, kViewTimerPeriodMs);
}
