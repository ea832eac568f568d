// File connections of the application object: dump and PTD files read as a
// connection, the start and resumption of a log replay, the description of a
// connection in the information log, and clearing every record while the
// connection goes on.
#include "CLumbrixApp.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "AppCommandTexts.h"
#include "AppWindows.h"
#include "CommonHelpers.h"
#include "DumpTrailer.h"
#include "GpsReceiver.h"
#include "LogFileFormat.h"
#include "LumbrixDoc.h"
#include "MainCommandIds.h"
#include "ProgramFolder.h"
#include "SerialPorts.h"
#include "ShellServices.h"
#include "UsbPortLocator.h"

namespace {

constexpr char kGpsPortFailedText[] = "Failed to set GPS com port, please check if GPS port is correct.";
constexpr char kReplayThreadFailedText[] = "Failed to start the replay thread.";

// A port as the windows show it: its device path.
std::string PortText(int port) {
    // A port for which ComPortToDevice gives no path is shown by its bare number, so the log line
    // still tells which port was set.
    const std::string device = ComPortToDevice(port);
    return device.empty() ? std::to_string(port) : device;
}

// Two outcomes only: any value other than kHardwareFlowControl reads as "Software".
const char* FlowControlText(int flowControl) {
    return flowControl == kHardwareFlowControl ? "Hardware" : "Software";
}

// Each text ends in a space because the caller appends "Online logging." or "Offline logging."
// directly. A mode without a case adds nothing to that line.
const char* ModeText(LiveMode mode) {
    switch (mode) {
    case LiveMode::Logging:
        return "Logging mode. ";
    case LiveMode::HalvexUtLogging:
        return "UT mode. ";
    case LiveMode::UnitTestOnTarget:
        return "UT mode on target. ";
    case LiveMode::L1Validation:
        return "L1 Validation mode. ";
    case LiveMode::Replay:
        return "Replay mode. ";
    case LiveMode::Dnt:
        return "DNT mode. ";
    default:
        return "";
    }
}

// "<project>," and the hardware and software version names of a database
// part, each when the database has it; any tells whether one was there.
std::string VersionText(const TargetTypeDB& db, const char* projectEnum, const char* hardware,
                        const char* software, bool& any) {
    // With project "P1", hardware "H2" and software "S3" the result is "P1,H2 S3."; with none of
    // them in the database it is just ".". The flag any is only ever raised here, so the caller
    // must clear it before each call whose answer it needs.
    std::string text;
    if (const EnumContent* project = db.FindEnum(projectEnum)) {
        any = true;
        if (!project->enumerators.empty())
            text += project->enumerators.front().name + ",";
    }
    for (const char* name : {hardware, software}) {
        if (const FieldFormat* entry = db.Typedefs().Find(name)) {
            any = true;
            // The space goes between hardware and software names; after the project's comma, or at
            // the start of the text, none is added.
            if (!text.empty() && text.back() != ',')
                text += ' ';
            text += entry->fieldName;
        }
    }
    return text + ".";
}

} // namespace

// ---------------------------------------------------------------- dump and PTD files

void CLumbrixApp::OnOpenDumpFile() {
    if (!windows_)
        return;
    // With a log open, the dump is read only once the views are closed: a zero from CloseAllViews
    // or a child window that is still active ends the command before a file is asked for.
    if (m_loggingState.State() == LiveState::LogOpen && (CloseAllViews() == 0 || IsMdiChildActive()))
        return;
    std::string path;
    if (!windows_->AskOpenFilePath(kDumpFilter, "dmp", path))
        return;
    m_bOfflineParse = false;
    m_bReadingDumpFile = true;
    // With a document already open this block is skipped, so the database settings and the mode
    // stay as they are and the dump goes into that document.
    if (!m_pCurrentDoc) {
        // The database the dump carries, when it carries one, is the one the
        // logging mode opens.
        // (its codec library, when it carries one, lies beside it).
        std::string database;
        if (CheckDumpFileVersion(path, database)) {
            m_settings.SetDatabasePath(database);
            // "/data/db/x.db" gives the folder "/data/db"; a bare "x.db", or a file directly under
            // the root, gives an empty folder.
            const size_t slash = database.rfind('/');
            m_settings.SetDatabaseFolder(slash != std::string::npos && slash > 0 ? database.substr(0, slash)
                                                                                  : std::string());
        } else {
            // Both settings are emptied together, so the database of an earlier dump does not stay
            // in force for one that carries none.
            m_settings.SetDatabasePath("");
            m_settings.SetDatabaseFolder("");
        }
        OnModeCommand(kCmdModeLogging);
    }
    Connect(false, path, false, false);
    // The dump names the document in the title; the document's own path
    // stays its capture, so that a save never writes over the dump.
    if (CLumbrixDoc* doc = m_pCurrentDoc) {
        doc->SetTitlePath(path);
        doc->SetTitle();
    }
}

void CLumbrixApp::OnOpenPtdFile() {
    // Unlike the dump command, this one creates no document and leaves the database settings
    // alone, so a document must be open beforehand.
    if (!m_pCurrentDoc) {
        ShowMessage(kNoDocumentText);
        return;
    }
    std::string path;
    if (!windows_ || !windows_->AskOpenFilePath(kPtdFilter, "ptd", path))
        return;
    m_bOfflineParse = false;
    m_bReadingDumpFile = true;
    Connect(false, path, false, false);
}

// ---------------------------------------------------------------- replay

void CLumbrixApp::StartConnectionThreads(bool resume) {
    // A fresh start and a resumption share the checks and the state change, then part: a
    // resumption only wakes the running replay, while a fresh start connects the stores, opens the
    // GPS port and starts the replay.
    CLumbrixDoc* doc = m_pCurrentDoc;
    if (!doc || !windows_) {
        ShowMessage(kNoDocumentText);
        return;
    }
    // Clearing comes before the ReplayStart transition because ClearAndRestart chooses its steps
    // by the current state. A resumption skips it and so keeps the records read so far.
    if (!resume && windows_->IsClearWhenConnectChecked())
        ClearAndRestart();
    // Checked before the state changes, so that too little space can end the start with nothing to
    // undo.
    if (!doc->CheckDiskSpace(doc->GetLogPath(), kRequiredDiskMegabytes))
        return;
    // From here on the state has moved, which is why each failure of a fresh start below goes
    // through AbortCapture instead of simply returning.
    if (!m_loggingState.Transit(StateEvent::ReplayStart))
        return;
    TargetToolServices& tools = Services().TargetTools();
    if (resume) {
        // The threads run already: the replay goes on where it stopped.
        tools.ResumeReplay(*doc);
        replaySuspended_ = false;
        StartValidationTimers(*doc);
        return;
    }
    doc->RegisterStoreCallbacks();
    // The queue gets its hub and engine before StartReplay, so that they are in place when the
    // first replayed records arrive.
    if (!doc->Queue().SetStores(&doc->Hub(), &doc->Engine())) {
        ShowMessage(kMessageThreadFailedText);
        AbortCapture({});
        return;
    }
    doc->TakeAndClearCounter();
    // A port of -1 means that no GPS receiver is set, and the replay starts without one.
    if (m_settings.gpsComPort != -1) {
        if (!GpsReader().OpenPort(m_settings.gpsComPort, m_settings.gpsBaudRate)) {
            ShowMessage(kGpsPortFailedText);
            AbortCapture({});
            return;
        }
        m_bGpsRunning = 1;
    }
    if (!tools.StartReplay(*doc)) {
        ShowMessage(kReplayThreadFailedText);
        AbortCapture({});
        return;
    }
    // Reached only when the replay has started, so none of the failure paths above has to stop a
    // timer.
    replaySuspended_ = false;
    SetTimer(kViewRefreshTimer, kViewRefreshPeriodMs);
    StartValidationTimers(*doc);
    doc->CloseMscAndEvvViews();
}

// ---------------------------------------------------------------- connection log

void CLumbrixApp::LogConnectionDescription() {
    CLumbrixDoc* doc = m_pCurrentDoc;
    if (!doc)
        return;
    const TargetTypeDB& db = doc->Engine().primaryDb;
    bool any = false;
    LogLumInfo("DataBase version -- " + VersionText(db, "@PROJECT_NAME@CM", "TARGET_HW_VERSION_FOR_LUMBRIX",
                                                    "TARGET_SW_VERSION_FOR_LUMBRIX", any));
    // VersionText does not lower the flag itself; without this reset a hit in the first lookup
    // would log an internal version line even for a database without one.
    any = false;
    const std::string internal = VersionText(db, "@PROJECT_NAME@KVN", "KVN_TARGET_HW_VERSION_FOR_LUMBRIX",
                                             "KVN_TARGET_SW_VERSION_FOR_LUMBRIX", any);
    if (any)
        LogLumInfo("Internal DataBase version -- " + internal);
    LogLumInfo(std::string("Lumbrix version: ") + GetVersionText() + ".");

    const LiveMode mode = m_loggingState.Mode();
    LogLumInfo(std::string(ModeText(mode)) + (m_bOfflineParse ? "Offline logging." : "Online logging."));

    const RegData& s = m_settings;
    const int kind = ConnectionKindSetting();
    switch (kind) {
    case kConnRelayModem1:
        LogLumInfo("Use Smart Phone USB Logging (MD 1).");
        break;
    case kConnRelayModem2:
        LogLumInfo("Use Smart Phone USB Logging (MD 2).");
        break;
    case kConnRelayModem2Ext:
        LogLumInfo("Use Smart Phone USB Logging (MD 2 external modem).");
        break;
    case kConnKivaModem1:
    case kConnKivaModem2:
        // For kConnKivaModem2 with hardware flow control the line reads "Use Kiva mode logging (MD
        // 2), flow control: Hardware."
        LogLumInfo(std::string("Use Kiva mode logging (MD ") + (kind == kConnKivaModem1 ? "1" : "2") +
                   "), flow control: " + FlowControlText(s.flowControl) + ".");
        break;
    default:
        // Without a port, or in a mode such as Replay, no port line is written.
        if (s.comPort != -1 &&
            (mode == LiveMode::Logging || mode == LiveMode::UnitTestOnTarget || mode == LiveMode::L1Validation)) {
            // USB is tested before the split kind, so a tracked USB port is logged without baud
            // rate or flow control even when the split kind is set.
            const bool usb = PortLocator().IsTracking();
            LogDriverVersion(ComPortToDevice(s.comPort), usb);
            if (usb) {
                LogLumInfo("Use USB -- Port: " + PortText(s.comPort) + ".");
            } else if (kind == kConnSplitL1Ps) {
                LogLumInfo("Use UART (Split L1/PS) -- PS port: " + PortText(s.comPort) +
                           ", PS baudrate: " + std::to_string(s.baudRate) +
                           ", PS flow control: " + FlowControlText(s.flowControl) +
                           "; L1 port: " + PortText(s.l1ComPort) + ", L1 baudrate: " + std::to_string(s.l1BaudRate) +
                           ", L1 flow control: " + FlowControlText(s.l1FlowControl) + ".");
            } else {
                LogLumInfo("Use UART -- Port: " + PortText(s.comPort) + ", baudrate: " + std::to_string(s.baudRate) +
                           ", flow control: " + FlowControlText(s.flowControl) + ".");
            }
        }
        break;
    }
    // Stands outside the switch, so the GPS port is logged whatever the connection kind.
    if (s.gpsComPort != -1)
        LogLumInfo("GPS port: " + PortText(s.gpsComPort) + ".");
}

void CLumbrixApp::LogConnectionInfo() {
    LogConnectionDescription();
    LogSystemInfo(PortLocator().GetDisplayAdapters());
    if (m_pCurrentDoc)
        m_pCurrentDoc->SetModifiedFlag(true);
}

// ---------------------------------------------------------------- clear and restart

void CLumbrixApp::ClearAndRestart() {
    CLumbrixDoc* doc = m_pCurrentDoc;
    if (!doc || !windows_)
        return;
    // The state is kept in a local because the ValidationStop transition below changes it, and the
    // second switch must restart what the first one stopped.
    const LiveState state = m_loggingState.State();
    switch (state) {
    case LiveState::Connected:
    case LiveState::Validating:
    case LiveState::Disconnected:
    case LiveState::ReplayReady:
    case LiveState::ReplayPaused:
        break;
    default:
        return; // nothing runs that could be cleared
    }
    // A paused document is resumed for the clearing and suspended again as the last step, after
    // processing runs once more.
    const bool paused = doc->IsPaused();
    if (paused)
        windows_->RunCommand(kCmdResumeLogging);
    TargetToolServices& tools = Services().TargetTools();
    switch (state) {
    case LiveState::Connected:
        StopProcessing();
        break;
    case LiveState::Validating:
        StopProcessing();
        m_loggingState.Transit(StateEvent::ValidationStop);
        break;
    case LiveState::Disconnected:
        break;
    default:
        // Only ReplayReady and ReplayPaused get here, since the first switch let no other unlisted
        // state through. The replay dialog stays disabled while the records are cleared.
        tools.EnableReplayDialog(false);
        break;
    }
    // Sits between stopping and starting, so that processing does not run while the document is
    // being reset.
    doc->ResetApplication();
    if (!m_bModeChosen)
        return;
    int out = 0;
    switch (state) {
    case LiveState::Connected:
        StartProcessing();
        // Logged after the reset, so that the description stands with the new records.
        LogConnectionInfo();
        doc->Engine().SendConnectCommand(1, &out);
        break;
    case LiveState::Validating:
        StartProcessing();
        m_loggingState.Transit(StateEvent::ValidationStart);
        LogConnectionInfo();
        doc->Engine().SendConnectCommand(1, &out);
        break;
    case LiveState::Disconnected:
        break;
    default:
        tools.EnableReplayDialog(true);
        break;
    }
    if (paused)
        windows_->RunCommand(kCmdSuspendLogging);
}
