// Connect and disconnect of the application object: the flow of records into
// the current document from the target's ports, the relay and Kiva links, the
// PC simulator or a dump file, with the off-line parse that records the raw
// byte stream, and its end.
#include "CLumbrixApp.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <map>
#include <set>

#include "AppCommandTexts.h"
#include "AppWindows.h"
#include "CaptureSideFiles.h"
#include "CommonHelpers.h"
#include "DumpFileDecoding.h"
#include "DumpFileReading.h"
#include "EngineConfig.h"
#include "IniFile.h"
#include "L1Statistics.h"
#include "LumbrixDoc.h"
#include "MainCommandIds.h"
#include "PSStatistics.h"
#include "ProgramFolder.h"
#include "ShellServices.h"
#include "SystemError.h"
#include "TargetCapability.h"
#include "TimerService.h"
#include "UsbPortLocator.h"
#include "commModule.h"

namespace {

constexpr char kGpsFailedText[] = "Failed to start GPS, please check if GPS port is correct.";
constexpr char kAutoSavePathText[] = "The path of auto save does not exist.";
constexpr char kRawFolderFailedFormat[] =
    "The raw data of the off-line parse cannot be recorded: the program folder %s cannot be written.";
constexpr char kRawDumpKeptFormat[] = "The recorded dump file is kept as %s.";
constexpr char kSaveAsFailedFormat[] = "Failed to save as %s.";
constexpr char kDisconnectFailedText[] = "Failed to disconnect.";
constexpr char kProcessingQueuedText[] = "Processing queued messages ...";

constexpr int kRelayWaitMs = 1000;
constexpr int kSoftwareFlowControl = 2;

// Relayon's commands.
constexpr int kRelayConnectFirst = 0;
constexpr int kRelayDisconnect = 1;
constexpr int kRelayCreateClient = 2;
constexpr int kRelayConnectOther = 3;
constexpr int kRelaySpAsm = 4;

// The relay-service (DNT) channels.
constexpr int kDccBlockSize = 65536;
constexpr int kDccQueueLength = 4;
constexpr int kTraceBlockSize = 300;
constexpr int kTraceQueueLength = 100000;

std::string Formatted(const char* format, const std::string& text) {
    const int n = std::snprintf(nullptr, 0, format, text.c_str());
    if (n <= 0)
        return format;
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), format, text.c_str());
    out.resize(static_cast<size_t>(n));
    return out;
}

// "<base>_<n>.<extension>" and "<base>_<infix>_<n>.<extension>".
std::string NumberedName(const std::string& base, int n, const std::string& extension,
                         const std::string& infix = {}) {
    return base + "_" + (infix.empty() ? "" : infix + "_") + std::to_string(n) + "." + extension;
}

// The program folder when it can take the raw files ("" otherwise).
std::string WritableProgramFolder() {
    std::string folder = GetProgramFolder();
    struct stat info {};
    if (folder.empty() || ::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        ::access(folder.c_str(), W_OK | X_OK) != 0)
        return {};
    if (folder.back() == '/')
        folder.pop_back();
    return folder;
}

// The raw name of an off-line parse without an automatic base: "Lumbrix_Raw"
// with the suffix, and from the second on "_<n>" (a raw dump kept from an
// earlier connection is never written over).
std::string DefaultRawName(const std::string& folder, bool ptd, const char* suffix = "", int n = 1) {
    std::string name = folder + "/Lumbrix_Raw" + suffix;
    if (n > 1)
        name.append(1, '_').append(std::to_string(n));
    return name + (ptd ? ".ptd" : ".dmp");
}

// The folder part of a path ("" without one).
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The auto-save folder takes files: a test file "<base>_10000.lmg" can be
// created (and goes again). One that already exists proves the folder and is
// left alone.
bool AutoSaveFolderWritable(const std::string& base) {
    if (base.empty())
        return false;
    const std::string probe = base + "_10000.lmg";
    FILE* f = std::fopen(probe.c_str(), "wx");
    if (!f)
        return errno == EEXIST;
    std::fclose(f);
    ::unlink(probe.c_str());
    return true;
}

// The layer-2 coprocessor traces of a DNT connection, by the coprocessor
// version the database names (the first enumerator of "DntUl2CoproVersion"):
// the two known versions are the config.ini settings the dump decoding uses;
// any other (or none) selects no trace.
std::string DntTraceNameList(const TargetTypeDB& db) {
    const EnumContent* versions = db.FindEnum(kL2CoproVersionEnum);
    if (!versions || versions->enumerators.empty())
        return {};
    const std::string ini = ProgramFilePath("config.ini");
    const std::string first = versions->enumerators.front().name;
    if (first == GetPrivateProfileString(kDumpDecodingSection, kL2CoproVersionBKey, kDefaultL2CoproVersionB, ini))
        return kL2CoproQueueListB;
    if (first == GetPrivateProfileString(kDumpDecodingSection, kL2CoproVersionCKey, kDefaultL2CoproVersionC, ini))
        return kL2CoproQueueListC;
    return {};
}

// The decode filters of the visible-messages (off-line) filter: module id ->
// its 16 trace-class flags as a mask, for every module that is on; the SAP
// ids whose level is set.
void VisibleMessageFilters(const RegData& settings, std::map<uint32_t, uint16_t>& modules,
                           std::set<uint32_t>& saps) {
    for (const auto& [key, item] : settings.extraPsModuleFilters) {
        (void)key;
        if (!item.on)
            continue;
        uint16_t mask = 0;
        for (size_t bit = 0; bit < item.classOn.size(); ++bit)
            if (item.classOn[bit])
                mask = static_cast<uint16_t>(mask | (1u << bit));
        modules[static_cast<uint32_t>(item.moduleId)] = mask;
    }
    for (const auto& [key, item] : settings.extraSapFilters) {
        (void)key;
        if (item.flags & 0x07)
            saps.insert(static_cast<uint32_t>(item.sapValue));
    }
}

bool IsPortLoggingMode(LiveMode mode) {
    return mode == LiveMode::Logging || mode == LiveMode::UnitTestOnTarget || mode == LiveMode::L1Validation;
}

} // namespace

// What one Connect decided on the way.
struct CLumbrixApp::ConnectPlan {
    bool portConnection = true;
    int kind = kConnOnePort;
    int engineMode = 0;
    std::string rawPtd;  // mode 7 off-line parse: the raw PTD file
    std::string dntBase; // mode 7: the base of the relay service's side files
};

// ---------------------------------------------------------------- tables

int CLumbrixApp::EngineModeFor(LiveMode mode, int kind, bool relayVariant) {
    switch (mode) {
    case LiveMode::Logging:
    case LiveMode::L1Validation:
        if (kind == kConnSplitL1Ps)
            return kConnectSplit;
        if (IsRelayKind(kind))
            return relayVariant ? kConnectSerial : kConnectSplit;
        if (IsKivaKind(kind))
            return kConnectKiva;
        return kConnectSerial;
    case LiveMode::HalvexUtLogging:
        return kConnectSimulator;
    case LiveMode::UnitTestOnTarget:
        return kConnectSerial;
    case LiveMode::SplitSystem:
        return kConnectSerialWithSlave;
    case LiveMode::Dnt:
        return kConnectMailrun;
    default:
        return -1;
    }
}

int CLumbrixApp::TargetIndexFor(LiveMode mode, int kind) {
    const bool byKind = mode == LiveMode::Logging || mode == LiveMode::L1Validation;
    return byKind && kind == kConnKivaModem2 ? 2 : 1;
}

std::string CLumbrixApp::TraceChannelNameFor(int kind, bool relayVariant) {
    if (IsKivaKind(kind))
        return "KIVA_LUMBRIX";
    if (!IsRelayKind(kind))
        return {};
    std::string name = "LUMBRIX_ADB_TRC";
    if (!relayVariant)
        name += kind == kConnRelayModem1 ? "_M1" : kind == kConnRelayModem2 ? "_M2" : "_M2_Ext";
    return name;
}

void CLumbrixApp::ReceivedByteCounts(int64_t& l1Bytes, int64_t& psBytes) {
    l1Bytes = L1Statistics::Global().Bytes();
    psBytes = PSStatistics::Global().Bytes();
}

void CLumbrixApp::LogByteCounts() {
    int64_t l1 = 0, ps = 0;
    ReceivedByteCounts(l1, ps);
    char line[160];
    std::snprintf(line, sizeof line, "Get L1 bytes: %" PRId64 ", PS bytes: %" PRId64 " during this connection.",
                  l1, ps);
    LogLumInfo(line);
}

// ---------------------------------------------------------------- commands

bool CLumbrixApp::OnConnectionCommand(int id) {
    switch (id) {
    case kCmdConnect:
        OnConnect();
        return true;
    case kCmdConnectOfflineParse:
        OnConnectOffline();
        return true;
    case kCmdDisconnect:
        OnDisconnect();
        return true;
    case kCmdOpenDumpFile:
        OnOpenDumpFile();
        return true;
    case kCmdOpenPtdFile:
        OnOpenPtdFile();
        return true;
    default:
        return false;
    }
}

void CLumbrixApp::OnConnect() {
    m_bReadingDumpFile = false;
    m_bOfflineParse = false;
    Connect(true, {}, true, false);
}

void CLumbrixApp::OnConnectOffline() {
    m_bReadingDumpFile = false;
    m_bOfflineParse = true;
    Connect(true, {}, true, false);
}

void CLumbrixApp::OnDisconnect() {
    if (CLumbrixDoc* doc = m_pCurrentDoc) {
        int out = 0;
        doc->Engine().SendConnectCommand(0, &out);
    }
    if (windows_)
        windows_->CancelConnectionDialog();
    if (m_loggingState.Mode() == LiveMode::Logging && m_settings.autoReadStatistics && windows_ &&
        windows_->StartStatisticsRetrieval())
        return; // the retrieval disconnects when it ends
    Disconnect({}, false, {});
}

// ---------------------------------------------------------------- connect

bool CLumbrixApp::Connect(bool sendConnectCommand, const std::string& dumpPath, bool checkPorts, bool reconnect) {
    CLumbrixDoc* doc = m_pCurrentDoc;
    if (!doc || !windows_) {
        ShowMessage(kNoDocumentText);
        return false;
    }
    AppWindows& w = *windows_;
    ConnectPlan plan;
    plan.portConnection = dumpPath.empty();
    plan.kind = ConnectionKindSetting();

    // 2-4. A fresh connection count, the records, the frame's flags.
    doc->TakeAndClearCounter();
    PublishHandlerSettings();
    if (w.IsClearWhenConnectChecked() && !reconnect)
        ClearAndRestart();
    else
        doc->BindAsmOutputs(true, IsAsmOnSecondModem());
    w.ResetConnectionFlags();

    // 5-6. The database must be the one the document loaded; room on the disk.
    if (!doc->IsLogFileUnchanged()) {
        if (w.AskYesNo(kDatabaseModifiedText, "ERROR")) {
            if (const int command = RepostModeCommand())
                w.PostCommand(command);
        }
        return false;
    }
    if (!doc->CheckDiskSpace(doc->GetLogPath(), kRequiredDiskMegabytes))
        return false;

    // 7. From here every failure puts the state machine back, when this
    // call moved it (a reconnect goes on in the state it found).
    const bool transited = m_loggingState.Transit(StateEvent::Connect);
    if (!transited && !reconnect)
        return false;
    auto restore = [&] {
        if (transited)
            m_loggingState.RestorePrevious();
    };
    auto abort = [&] { AbortCaptureSteps(dumpPath, transited); };
    const LiveMode mode = m_loggingState.Mode();

    // 8. The PS port: 0 stands for the first USB port found.
    if (checkPorts && !IsRelayKind(plan.kind) && !IsKivaKind(plan.kind) && IsPortLoggingMode(mode)) {
        int chosen = m_settings.comPort;
        if (!PortLocator().SelectPort(m_settings.comPort, &chosen)) {
            restore();
            return false;
        }
        m_settings.comPort = chosen;
    }

    // 9. Engine mode and target index.
    if (plan.portConnection) {
        if (mode == LiveMode::HalvexUtLogging && !FindSimulatorWindow()) {
            restore();
            return false;
        }
        plan.engineMode = EngineModeFor(mode, plan.kind, m_bRelayVariant);
        if (plan.engineMode < 0) {
            ShowMessage(kModeIncorrectText);
            restore();
            return false;
        }
        doc->Engine().SetTargetIndex(TargetIndexFor(mode, plan.kind));
        // The channel dumps of the last connection are written out and closed.
        doc->FlushChannelDumps();
    }

    // 10. The document's stores take the records.
    doc->RegisterStoreCallbacks();
    doc->Container().host.frameStoredLogs = m_bNewLogFormat;
    // The engine stores records the way the open capture file holds them.
    doc->Engine().SetLogFileFlag(doc->Container().LogFile() ? doc->Container().FrameStored() : m_bNewLogFormat);
    if (!doc->Queue().SetStores(&doc->Hub(), &doc->Engine())) {
        ShowMessage(kMessageThreadFailedText);
        abort();
        return false;
    }

    // 11. GPS.
    if (plan.portConnection && m_settings.gpsComPort != -1) {
        if (!StartGpsReader(*doc)) {
            ShowMessage(kGpsFailedText);
            abort();
            return false;
        }
        m_bGpsRunning = 1;
    }

    // 12.
    doc->TakeAndClearCounter();
    if (!plan.portConnection) {
        const bool read = ReadDumpFile(*doc, dumpPath);
        if (ScriptConsoleServices& script = Services().ScriptConsole(); script.HasDocument())
            script.ResetAssertFlag();
        return read;
    }

    // 13. Auto-save.
    if (m_settings.autoSaveEnabled) {
        w.StoreAutoSaveBar(m_settings);
        if (!AutoSaveFolderWritable(m_settings.autoSaveBase)) {
            ShowMessage(kAutoSavePathText);
            abort();
            return false;
        }
        m_strAutoSaveBase = m_settings.autoSaveBase;
        if (m_settings.autoSaveMinutes > 0)
            SetTimer(kAutoSaveTimer, m_settings.autoSaveMinutes * 60000);
    }

    // 14-15. Raw dump names, the relay service.
    if (!PrepareRawDumpNames(*doc, mode, plan)) {
        abort();
        return false;
    }
    if (mode == LiveMode::Dnt)
        SetUpDnt(*doc, plan);

    // 16. Escape schemes of the two channels; a missing port connects nothing.
    LumbrixTran& engine = doc->Engine();
    uint8_t psScheme = 0, l1Scheme = 0;
    int result = commModule::kFailed;
    bool startEngine = true;
    if (IsKivaKind(plan.kind)) {
        psScheme = m_settings.flowControl == kSoftwareFlowControl ? 1 : 0;
    } else if (!IsRelayKind(plan.kind)) {
        if (m_settings.comPort == -1 || (plan.kind == kConnSplitL1Ps && m_settings.l1ComPort == -1)) {
            startEngine = false;
            result = m_settings.gpsComPort == -1 ? commModule::kFailed : commModule::kRunning;
        } else {
            psScheme = FlowControlSchemeFor(*doc, mode, m_settings.comPort, m_settings.baudRate,
                                            m_settings.flowControl);
            if (plan.kind == kConnSplitL1Ps)
                l1Scheme = FlowControlSchemeFor(*doc, mode, m_settings.l1ComPort, m_settings.l1BaudRate,
                                                m_settings.l1FlowControl);
        }
    }

    std::string linkName;
    if (startEngine) {
        // 17. The decode filters of the visible-messages filter.
        std::map<uint32_t, uint16_t> moduleFilter;
        std::set<uint32_t> sapFilter;
        VisibleMessageFilters(m_settings, moduleFilter, sapFilter);

        // 18. The bus monitor on the second modem.
        if (TargetCapability::Global().IsSupported(TargetCapability::kTarskEnabled) &&
            plan.kind == kConnRelayModem1) {
            doc->BindAsmOutputs(true, IsAsmOnSecondModem());
            if (!SendRelayCommand(kRelaySpAsm))
                ShowMessage("Failed to send \"SP ASM\" command to Relayon.");
        }
        // 19. The trace channel of the relay and Kiva links; Relayon connects.
        if (IsRelayKind(plan.kind) || IsKivaKind(plan.kind))
            m_strSimulatorName = TraceChannelNameFor(plan.kind, m_bRelayVariant);
        if (IsRelayKind(plan.kind) && mode == LiveMode::Logging && m_settings.relayConnectNotify) {
            if (!SendRelayCommand(plan.kind == kConnRelayModem1 ? kRelayConnectFirst : kRelayConnectOther))
                ShowMessage("Failed to send \"Connect\" command to Relayon.");
            w.WaitKeepingUiAlive(kRelayWaitMs);
        }
        // A link by name only where the connection has one: the simulator's
        // window, the relay or Kiva channel.
        if (IsRelayKind(plan.kind) || IsKivaKind(plan.kind) || mode == LiveMode::HalvexUtLogging)
            linkName = m_strSimulatorName;

        // 20. The engine connects.
        RecordIntake& intake = doc->Intake();
        doc->ResumeChannelWaits();
        const int psPort = m_settings.comPort, l1Port = m_settings.l1ComPort;
        const int psBaud = m_settings.baudRate, l1Baud = m_settings.l1BaudRate;
        result = engine.Connect(&plan.engineMode, &psPort, &l1Port, &psBaud, &l1Baud, &intake, &intake, &intake,
                                &intake, &intake.FirstInfo(), &intake.SecondInfo(), moduleFilter, sapFilter,
                                doc->VirtualChannelTable(), 0,
                                psScheme, l1Scheme, linkName);
        if (result == commModule::kFailed) {
            doc->Hub().GetInfoDB().Clear();
            doc->Hub().GetSecondInfoDB().Clear();
        }
        if (m_bOfflineParse && moduleFilter.empty() && sapFilter.empty() && w.IsAutoDumpOn())
            engine.SetVisibleFilter(true);
    }

    // 21. The connection log and the outcome.
    if (doc->Hub().GetInfoDB().GetCount() == 0)
        LogConnectionInfo();
    LogLumInfo(std::string("Connect") + (m_bOfflineParse ? " (offline)." : " (online)."));
    w.RefreshStatusPanes();

    bool connected = false;
    const bool relayCommands =
        mode == LiveMode::Logging && IsRelayKind(plan.kind) && m_settings.relayConnectNotify != 0;
    auto relayDisconnect = [&] {
        if (!relayCommands)
            return;
        if (!SendRelayCommand(kRelayDisconnect))
            ShowMessage("Failed to send \"Disconnect\" command to Relayon.");
        w.WaitKeepingUiAlive(kRelayWaitMs);
    };
    if (result == commModule::kRunning) {
        FinishConnected(*doc, sendConnectCommand);
        connected = true;
    } else if (result == commModule::kFailed) {
        ShowMessage(kConnectFailedText);
        abort();
        relayDisconnect();
    } else {
        abort();
        relayDisconnect();
        // The user may know better: a target that has booted already never
        // sends the synchronisation again.
        if (w.AskYesNo(kSyncFailedText, "Lumbrix"))
            connected = Connect(true, dumpPath, false, false);
    }
    DiagnosticLog& diagnostics = EngineConfig::Global().Log();
    if (diagnostics.HasStream(CT_INFO)) {
        char line[96];
        std::snprintf(line, sizeof line, "Connect - Mode: %d, Port: %d, Rate: %d\n", plan.engineMode,
                      m_settings.comPort, m_settings.baudRate);
        diagnostics.WriteText(CT_INFO, line);
    }

    // 23.
    if (ScriptConsoleServices& script = Services().ScriptConsole(); script.HasDocument())
        script.ResetAssertFlag();
    return connected;
}

bool CLumbrixApp::PrepareRawDumpNames(CLumbrixDoc& doc, LiveMode mode, ConnectPlan& plan) {
    m_strRawDumpFile.clear();
    const bool dnt = mode == LiveMode::Dnt;
    if (!m_bOfflineParse) {
        if (dnt) {
            const std::string folder = FolderOf(doc.GetLogPath());
            plan.dntBase = (folder.empty() ? std::string(".") : folder) + "/Lumbrix";
        }
        return true;
    }
    const char* extension = dnt ? "ptd" : "dmp";
    std::string ps, l1, asmName;
    if (!m_strAutoSaveBase.empty()) {
        const int n = NextAutoSaveIndex(extension);
        if (n < 1)
            return false;
        ps = NumberedName(m_strAutoSaveBase, n, extension);
        l1 = NumberedName(m_strAutoSaveBase, n, "dmp", "L1");
        asmName = NumberedName(m_strAutoSaveBase, n, "dmp", "ASM");
    } else {
        // Without an automatic base the raw files go to the program folder,
        // which must take them: a raw stream that cannot be written is lost.
        const std::string folder = WritableProgramFolder();
        if (folder.empty()) {
            ShowMessage(Formatted(kRawFolderFailedFormat, GetProgramFolder()));
            return false;
        }
        for (int n = 1; n <= 9999 && ps.empty(); ++n) {
            ps = DefaultRawName(folder, dnt, "", n);
            l1 = DefaultRawName(folder, false, "_L1", n);
            asmName = DefaultRawName(folder, false, "_ASM", n);
            if (FileExists(ps) || FileExists(l1) || FileExists(asmName))
                ps.clear();
        }
        if (ps.empty()) {
            ShowMessage(std::string("Failed to auto save ") + extension + " file. Please save manually.");
            return false;
        }
    }
    m_strRawDumpFile = ps;
    if (dnt)
        plan.rawPtd = ps;
    else
        doc.Engine().SetRawDumpFiles(ps, l1, asmName, m_bParseL1Offline);
    return true;
}

void CLumbrixApp::SetUpDnt(CLumbrixDoc& doc, const ConnectPlan& plan) {
    LumbrixTran& engine = doc.Engine();
    // The Mailrun section of config.ini overrides the built-in channel
    // settings where it names a value.
    const EngineConfig& config = EngineConfig::Global();
    auto text = [](const std::string& configured, const char* builtIn) {
        return configured.empty() ? std::string(builtIn) : configured;
    };
    auto number = [](int32_t configured, int builtIn) { return configured > 0 ? configured : builtIn; };
    engine.SetRelayDccConfig(text(config.dccArm0Description, "DCC_ARM11_0"), "DCC_FCORE4_0",
                             text(config.dccArm0Id, "LUMBRIX_DCC_ARM"), "LUMBRIX_DCC_FCORE4",
                             number(config.dccArm0BlockSize, kDccBlockSize),
                             number(config.dccArm0BlockCount, kDccQueueLength));
    engine.SetRelayTraceConfig(m_settings.mailrunArm, m_settings.mailrunFcore, m_settings.mailrunL2Copro,
                               config.traceArm0Description.empty() ? m_settings.mailrunArmTrace
                                                                   : config.traceArm0Description,
                               m_settings.mailrunFcoreTrace, DntTraceNameList(engine.primaryDb),
                               text(config.traceShmId, "LUMBRIX_TRC"),
                               number(config.traceShmBlockSize, kTraceBlockSize),
                               number(config.traceShmBlockCount, kTraceQueueLength));
    engine.SetRelayDumpFile(plan.rawPtd, plan.dntBase);
}

uint8_t CLumbrixApp::FlowControlSchemeFor(CLumbrixDoc& doc, LiveMode mode, int port, int& baud, int& flowControl) {
    bool software = flowControl == kSoftwareFlowControl;
    if (mode == LiveMode::HalvexUtLogging || mode == LiveMode::Dnt)
        software = false;
    else
        ApplyUsbPortDefaults(port, baud, flowControl, software);
    // Lab logging forces the first escape alphabet without asking the database.
    if (m_bLabLogging)
        return 1;
    return SelectFlowControlScheme(doc.Engine().primaryDb, software);
}

void CLumbrixApp::FinishConnected(CLumbrixDoc& doc, bool sendConnectCommand) {
    AppWindows& w = *windows_;
    const LiveMode mode = m_loggingState.Mode();
    if ((mode == LiveMode::Logging || mode == LiveMode::Dnt) && m_settings.qbrConnectNotify &&
        !NotifyDspLogging(true))
        ShowMessage("Failed to send \"Connect\" command to QBR.");
    if (mode == LiveMode::Logging && UsesRelayConnection()) {
        if (!SendRelayCommand(kRelayCreateClient))
            ShowMessage("Failed to send \"Create Client\" command to Relayon.");
        w.WaitKeepingUiAlive(kRelayWaitMs);
    }
    if (sendConnectCommand) {
        int out = 0;
        doc.Engine().SendConnectCommand(1, &out);
    }
    SetTimer(kViewRefreshTimer, kViewRefreshPeriodMs);
    w.StartXonTimer();
    w.StartAutoClearTimers();
    w.StartThroughputTimer();
    w.StartEngineeringTimers();
    SetTimer(kMemoryWatchTimer, kMemoryWatchPeriodMs);
    StartValidationTimers(doc);
    doc.CloseMscAndEvvViews();
    if (ScriptConsoleServices& script = Services().ScriptConsole(); script.HasDocument())
        script.ConnectState(true);
    if (!m_bOfflineParse && !doc.FileQueue().empty())
        w.DeliverMainFrameMessage(kTargetFileStartMessage, false);
    w.FinishConnectedState();
}

bool CLumbrixApp::ReadDumpFile(CLumbrixDoc& doc, const std::string& dumpPath) {
    AppWindows& w = *windows_;
    SetTimer(kViewRefreshTimer, kViewRefreshPeriodMs);
    StartValidationTimers(doc);
    doc.CloseMscAndEvvViews();

    // The notes the dump carries come back first, then its records.
    EndDumpReading();
    doc.ReadDumpTrailer(dumpPath);
    dumpReading_ = std::make_unique<DumpFileReading>(
        doc, dumpPath, m_bBatchDumpReading ? m_batchDumpReading : DumpFileReadingOptions{});
    bool read = dumpReading_->Start();
    if (m_bBatchDumpReading)
        return read; // the batch reader disconnects when the file is done
    // The dialog shows the reading; its Cancel stops the document's channel.
    if (read)
        read = Services().TargetTools().RunReadDumpFile(doc, dumpPath);
    while (!dumpReading_->WaitFinished(50))
        w.WaitKeepingUiAlive(0);
    read = read && dumpReading_->Succeeded();
    Disconnect(dumpPath, false, {});
    return read;
}

// ---------------------------------------------------------------- disconnect

bool CLumbrixApp::Disconnect(const std::string& dumpPath, bool chooseName, const std::string& saveAsPath) {
    PortLocator().Forget();
    CLumbrixDoc* doc = m_pCurrentDoc;
    if (!doc || !windows_) {
        ShowMessage(kNoDocumentText);
        return false;
    }
    AppWindows& w = *windows_;
    m_bAutoGdiSnapshot = false;
    const bool portConnection = dumpPath.empty();
    const LiveMode mode = m_loggingState.Mode();

    // 3-5. The outside programs and the target's engineering mode.
    if (portConnection && (mode == LiveMode::Logging || mode == LiveMode::Dnt) && m_settings.qbrConnectNotify &&
        !NotifyDspLogging(false))
        ShowMessage("Failed to send \"Disconnect\" command to QBR.");
    if (mode == LiveMode::Logging && UsesRelayConnection() && m_settings.relayConnectNotify &&
        !SendRelayCommand(kRelayDisconnect))
        ShowMessage("Failed to send \"Disconnect\" command to Relayon.");
    if (portConnection)
        w.LeaveEngineeringMode();

    // 6.
    if (!m_loggingState.Transit(StateEvent::Disconnect))
        return false;

    if (!portConnection) {
        // 7. The end of a file's reading.
        EndDumpReading();
        w.RefreshStatusPanes();
        LogByteCounts();
        doc->UnregisterStoreCallbacks();
        KillTimer(kViewRefreshTimer);
        StopValidationTimers(*doc);
        w.DeliverMainFrameMessage(kTargetFileStopMessage, false);
        RefreshDocumentViews(*doc);
    } else {
        // 8. The end of a port connection.
        LogLumInfo(std::string("Disconnect") + (m_bOfflineParse ? " (offline)." : " (online)."));
        if (!m_bOfflineParse) {
            w.RefreshStatusPanes();
            LogByteCounts();
        }
        LumbrixTran& engine = doc->Engine();
        bool psSeen = false, l1Seen = false;
        engine.GetThroughput(psSeen, l1Seen);
        const uint32_t elapsed = engine.throughputLastTicks - engine.throughputFirstTicks;
        if (engine.throughputFirstTicks != 0 && elapsed != 0 && elapsed < 0x80000000u) {
            const uint64_t kbps = engine.throughputTotal / elapsed;
            LogLumInfo("Average throughput: " + std::to_string(kbps) + "KBps");
        }
        w.DeliverMainFrameMessage(kTargetFileStopMessage, true);
        // A KDWP flush wait of the transport thread ends before it is joined.
        doc->StopChannelWaits();
        if (!engine.Disconnect()) {
            ShowMessage(kDisconnectFailedText);
            m_loggingState.RestorePrevious();
            return false;
        }
        StopGps();
        w.ShowStatusDialog(kProcessingQueuedText, "");
        w.CloseStatusDialog();
        doc->UnregisterStoreCallbacks();
        KillCaptureTimers();
        KillTimer(kAutoSaveTimer);
        w.ResetThroughputDisplay();
        StopValidationTimers(*doc);
        RefreshDocumentViews(*doc);
        if (doc->IsPaused())
            doc->SetPaused(false);
        if (ScriptConsoleServices& script = Services().ScriptConsole(); script.HasDocument())
            script.ConnectState(false);
        if (m_bOfflineParse)
            NameRawDump(*doc, chooseName, saveAsPath);
    }

    // 10.
    doc->FlushChannelDumps();
    m_strPendingSaveAs.clear();
    return true;
}

void CLumbrixApp::NameRawDump(CLumbrixDoc& doc, bool chooseName, const std::string& saveAsPath) {
    AppWindows& w = *windows_;
    const bool ptd = m_loggingState.Mode() == LiveMode::Dnt;
    const char* extension = ptd ? "ptd" : "dmp";
    std::string recorded = m_strRawDumpFile;
    if (recorded.empty()) {
        const std::string folder = WritableProgramFolder();
        if (!folder.empty())
            recorded = DefaultRawName(folder, ptd);
    }
    // Nothing was recorded (a connection without a transport).
    if (recorded.empty() || !FileExists(recorded))
        return;

    auto numbered = [&]() -> std::string {
        const int n = NextAutoSaveIndex(extension);
        return n >= 1 ? NumberedName(m_strAutoSaveBase, n, extension) : std::string();
    };
    std::string target;
    if (!m_strPendingSaveAs.empty()) {
        target = m_strPendingSaveAs;
        m_strPendingSaveAs.clear();
    } else if (chooseName) {
        if (!saveAsPath.empty()) {
            target = saveAsPath;
        } else {
            std::string base = m_strAutoSaveBase;
            if (!base.empty() || w.AskAutoSaveBase(base)) {
                m_strAutoSaveBase = base;
                target = numbered();
            }
        }
    } else {
        if (!m_strAutoSaveBase.empty()) {
            const size_t underscore = recorded.rfind('_');
            if (underscore == std::string::npos || recorded.substr(0, underscore) == m_strAutoSaveBase)
                target = recorded;
            else
                target = numbered();
        }
        if (target.empty())
            w.AskSaveFilePath(ptd ? kPtdFilter : kDumpFilter, extension, target);
    }

    // No name chosen: the file stays where it was recorded, and the user is
    // told where that is.
    bool kept = target.empty();
    if (!kept && target != recorded) {
        if (const int error = MoveFileReplacing(recorded, target); error != 0) {
            ShowMessage(SystemErrorText(error));
            ShowMessage(Formatted(kSaveAsFailedFormat, target));
            kept = true;
        }
    }
    const std::string final = kept ? recorded : target;
    if (kept)
        ShowMessage(Formatted(kRawDumpKeptFormat, recorded));
    doc.AppendDumpTrailer(final);
    if (final != recorded)
        doc.SaveSideFiles(recorded, final);
    if (TargetCapability::Global().IsSupported(TargetCapability::kTarskEnabled))
        doc.SaveAsmSideFiles(final);
    m_strRawDumpFile = final;
}
