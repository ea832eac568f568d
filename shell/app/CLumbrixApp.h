#pragma once
// The application object of the main program: the settings, the logging
// state machine, the current document and the mode start. It is windowless:
// windows are reached through AppWindows (the Qt shell's frame factory and
// main frame), the workspace commands through WorkspaceCommands.
#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CSyncSwitch.h"
#include "DumpFileReading.h"
#include "LoggingState.h"
#include "ProgramVersion.h"
#include "RegData.h"

class AppRuzIruHost;
class AppWindows;
class CLumbrixDoc;
class RecordHandlerHost;
struct RecordHandlerSettings;
class CTwoRecentFileList;
class DumpFileReading;
class GpsReceiver;
class RuzIruLibrary;
class TimerService;
class UsbPortLocator;
struct ShellServices;

// Loading a workspace file into the settings.
class WorkspaceCommands {
public:
    virtual ~WorkspaceCommands() = default;
    // Opens the workspace at path into the application's settings; with
    // applyToDocument the current document takes the settings; showErrors
    // reports failures to the user. False when it could not be read.
    virtual bool OpenWorkspace(const std::string& path, bool applyToDocument, bool showErrors) = 0;
    // Reads an automation settings file into the settings; returns its mode
    // word ("OpenDump", "UnitTestonTarget", "L1Validation", "DNT", "" for
    // logging) or an error text, and may clear autoConnect.
    virtual std::string ParseSettingFile(const std::string& path, bool& autoConnect) = 0;
    // Writes the settings into a workspace file; report: failures are told.
    virtual void SaveWorkspace(const std::string& path, bool report) {
        (void)path;
        (void)report;
    }
};

// The working copy of the codec library that a log carried: a file whose
// path holds "ruziru_" and lies in the program folder. Deleted at exit.
bool IsExtractedCodecCopy(const std::string& path, const std::string& programFolder);


// The connection kinds of the settings' connMode (the port dialog's "Conn.
// mode"); a value outside 0..6 counts as kind 0.
enum ConnectionKind : int {
    kConnOnePort = 0,        // one port for all traces
    kConnSplitL1Ps = 1,      // separate PS and layer-1 ports
    kConnRelayModem1 = 2,    // smart-phone USB logging through Relayon, first modem
    kConnRelayModem2 = 3,    // second modem
    kConnRelayModem2Ext = 4, // second modem, external
    kConnKivaModem1 = 5,     // the Kiva tool's shared memory, first modem
    kConnKivaModem2 = 6,     // second modem
};
inline bool IsRelayKind(int kind) {
    return kind >= kConnRelayModem1 && kind <= kConnRelayModem2Ext;
}
inline bool IsKivaKind(int kind) {
    return kind == kConnKivaModem1 || kind == kConnKivaModem2;
}

class CLumbrixApp {
public:
    static constexpr int kMainResourceId = 132;
    static constexpr char kDefaultOfflineWorkspace[] = "Workspace/!Default_offline.csw";
    static constexpr char kDefaultOnlineWorkspace[] = "Workspace/!Default_online.csw";
    static constexpr char kInjectTemplateFile[] = "tst_inject_string_template.txt";
    static constexpr char kNoDocumentText[] = "Lumbrix Document doesn't exist.";
    static constexpr char kSearchRunningText[] =
        "The search thread is still running.\n\nPlease wait for its termination.";

    CLumbrixApp();
    virtual ~CLumbrixApp();
    CLumbrixApp(const CLumbrixApp&) = delete;
    CLumbrixApp& operator=(const CLumbrixApp&) = delete;

    void SetWindows(AppWindows* windows) { windows_ = windows; }
    void SetWorkspaceCommands(WorkspaceCommands* workspaces) { workspaces_ = workspaces; }
    AppWindows* Windows() const { return windows_; }
    // The window timers of the main frame (40023, 294, 266, 140 to 142 are
    // set and killed here; the frame's own handler does their work). Null:
    // no timer is set.
    void SetTimers(TimerService* timers) { timers_ = timers; }
    TimerService* Timers() const { return timers_; }
    // The neighbours (Scriptor, target tools, engineering-mode decoding);
    // null: their neutral defaults.
    void SetServices(const ShellServices* services) { services_ = services; }
    const ShellServices& Services() const;
    // The USB port locator of the connections; null: the process's.
    void SetUsbPortLocator(UsbPortLocator* locator) { locator_ = locator; }
    UsbPortLocator& PortLocator() const;
    WorkspaceCommands* Workspaces() const { return workspaces_; }

    // ------------------------------------------------------------ modes
    // Starts the mode of a mode event (0..5, 10, 14): checks the transition,
    // loads the default workspace of the new state unless a workspace was
    // chosen, opens the mode's document, creates and registers its views,
    // arranges them by the current worksheet.
    void ChooseMode(int event);
    // The document of the current mode: the pending or chosen log (no mode,
    // replay), the database (logging modes). Null when none was chosen or
    // the document could not be opened.
    CLumbrixDoc* OpenDocumentForMode();
    // The database path when the file (and a second database, if named)
    // exists; else the path dialog until the paths are good or the user
    // cancels (false).
    bool GetDatabasePath(std::string& path);
    CLumbrixDoc* CurrentDocument() const { return m_pCurrentDoc; }
    // The document is gone (closed by the windows).
    void ForgetDocument(CLumbrixDoc* doc);

    // ------------------------------------------------------------ recent files, information log
    // The three recent-file lists ("Log%d" x4, "Workspace%d" x4, "DB%d" x1
    // in the profile's "Recent File List"), made and read.
    void CreateRecentLists();
    void AddToRecentWorkspaceList(const std::string& path);
    void AddToRecentDatabaseList(const std::string& path);
    CTwoRecentFileList* RecentLogs() const { return m_pRecentLogs.get(); }
    CTwoRecentFileList* RecentWorkspaces() const { return m_pRecentWorkspaces.get(); }
    CTwoRecentFileList* RecentDatabases() const { return m_pRecentDatabases.get(); }
    // "[LumInfo] " lines in the current document's information stores.
    void LogLumInfo(const std::string& text);
    void LogSystemInfo(const std::string& displayAdapters = {});
    void LogDriverVersion(const std::string& device, bool targetPort);
    static const char* GetVersionText() { return kLumbrixVersionText; }

    // ------------------------------------------------------------ commands
    // A mode command (open, or one of the mode commands): every view is
    // closed first; when one stays open (a search runs, or the user kept the
    // log), nothing happens. Else the mode chooser of the command runs.
    // False when id is no mode command.
    bool OnModeCommand(int id);
    // Runs the actions of the command line in order (start-up).
    void RunStartActions(const std::vector<struct StartAction>& actions);
    // The updater's "never check" setting and the layer-1 parse option of
    // "config.ini", both in the program folder.
    void ReadUpdateConfig();
    // 40477 "[Option] Filter L1 trace when opening files" and 40417
    // "Disable Uplift": the file of the option ("config.ini", the updater's
    // "Uplift/Uplift.ini") is rewritten with the inverted value, which the
    // option takes only when the file was written. A failure keeps the old
    // value (the updater's file tells the user why); false then.
    bool OnFilterL1Option();
    bool OnDisableUpdaterOption();
    // 40314 "[Option] Master Mode - QBR (v3.0830.00 later)": toggles the QBR
    // master switch; switched on without a default log path, the
    // default-log-path dialog asks for one, and when none is given the
    // switch goes off again with "Failed to set to Master Mode.".
    void OnQbrMasterOption();
    static constexpr const char* kMasterModeFailedText = "Failed to set to Master Mode.";
    // 40174 "&Open Dump File (Batch)...": with a log open its views close
    // first (nothing happens when one stays); then the batch dialog reads
    // dump files with the conversion type. RunDumpBatchFromSettings: the
    // same for the dump files of the settings file (mode "OpenDump"), which
    // the dialog starts on by itself. A settings file whose list named
    // something that cannot be read (a missing path, a device, a FIFO, a
    // folder without dump files) gets kDumpFileFailedText; when nothing
    // of the list can be read the run ends as the batch's end ends it,
    // without a dialog that would wait for a person.
    void OnOpenDumpFileBatch();
    void RunDumpBatchFromSettings();
    static constexpr char kDumpFileFailedText[] = "Failed to open dump file!";
    // 40277 "[Option] Auto GDI Snapshot...": the option flips; off, timer 267
    // stops; on, askInterval gets the hours and minutes (false: cancelled,
    // the option goes off again) and the timer runs with that period. An
    // interval of 0 counts as cancelled.
    void OnAutoGdiSnapshot(const std::function<bool(int& hours, int& minutes)>& askInterval);
    static constexpr int kGdiSnapshotTimer = 267;
    static constexpr char kGdiSnapshotNote[] = "(Please disable the target sleep mode.)";
    int m_nGdiSnapshotHours = 0;
    int m_nGdiSnapshotMinutes = 0;
    // Start-up after the windows exist: the capture files that runs ended
    // without closing are offered (OfferOrphanCaptures), then the command
    // line's actions, then the updater configuration.
    void InitInstance(const std::vector<std::string>& argv);
    // The capture files in the capture folder that no running instance
    // holds, in one question (AppWindows::AskOrphanCaptures): the ones to
    // delete are deleted; each one to open and save gets a log name from
    // the save dialog (cancelled: it is left), is moved there, opened (its
    // checkpoints give its records back) and saved. The last one opened
    // stays the open log. Returns how many were opened.
    enum OrphanChoice : int { kOrphanLeave = 0, kOrphanOpenAndSave = 1, kOrphanDelete = 2 };
    int OfferOrphanCaptures();
    // Shutdown: the extracted codec copy and the temporary files go.
    void ExitInstance();
    // Registers the main window with the program owning a window of the
    // class (tried as given, then with "ClassName"): that program gets the
    // main window's handle (data word 3 for the network simulator's class,
    // else 0). False after telling the user there is none.
    bool RegisterWithWindow(const std::string& windowClass);
    // What identifies the main window to other programs: the process id;
    // the main window announces its remote-control socket under it.
    uint32_t MainWindowHandle() const;

    // ------------------------------------------------------------ connect and disconnect
    // (CLumbrixAppConnect.cpp)
    // The commands 32775 (connect), 40171 (connect for off-line parse),
    // 32776 (disconnect), 40172 (open dump file) and 40328 (open PTD file);
    // false when id is none of them.
    bool OnConnectionCommand(int id);
    void OnConnect();
    void OnConnectOffline();
    void OnDisconnect();
    // Starts the flow of records into the current document: from the ports
    // of the settings (dumpPath empty) or by reading the dump or PTD file at
    // dumpPath. True only when the records flow: the engine connected (or,
    // after a failed synchronisation, the user kept the connection and that
    // connect succeeded), a GPS-only connection was made, or the file was
    // read. Every failure after the state machine accepted the connect puts
    // it back where it was.
    bool Connect(bool sendConnectCommand, const std::string& dumpPath, bool checkPorts, bool reconnect);
    // Ends it (dumpPath: the reading of that file). An off-line parse gives
    // the recorded raw dump its final name: saveAsPath (with chooseName), a
    // pending save-as name, the automatic name or the user's choice; when no
    // name is chosen the file keeps its raw name and the user is told where
    // it is. False when the state machine refuses or the engine cannot stop.
    bool Disconnect(const std::string& dumpPath, bool chooseName, const std::string& saveAsPath);
    // Engine connection type of a port connection for the live mode and
    // connection kind; -1 when the mode cannot connect to a port.
    static int EngineModeFor(LiveMode mode, int kind, bool relayVariant);
    // Target index of the engine (2 for the second Kiva modem).
    static int TargetIndexFor(LiveMode mode, int kind);
    // The trace channel name of the relay and Kiva kinds ("" for others).
    static std::string TraceChannelNameFor(int kind, bool relayVariant);
    // The connection kind of the settings (0 for values outside 0..6).
    int ConnectionKindSetting() const;
    // Relayon's commands: 0 connect the first modem, 1 disconnect, 2 create
    // client, 3 connect the other modem, 4 "SP ASM". The relay window of the
    // connection kind ("Relayon - Modem 1" for kind 2, else "Relayon - Modem
    // 2", else a plain "Relayon"); none running: Relayon is started from
    // beside the program (or the program folder) and looked for every 300 ms
    // (11 times) while the windows stay alive; a window found then closes
    // with this program. The command goes as a record with data word 3 for
    // the relay variant (else 0) whose size field is the command (no data).
    // True when sent. (CLumbrixAppOutside.cpp)
    virtual bool SendRelayCommand(int command);
    // The simulator window of a Halvex UT connection (m_strSimulatorName)
    // among the running simulators: one is taken, several are offered in the
    // picker; false only when the user cancels the choice.
    virtual bool FindSimulatorWindow();
    // 40408 "Multiple Halvex and Quadle...": the picker over the running
    // simulators.
    void OnMultipleSimulators();
    // 40413 "Uplift": starts the updater from "Uplift/Uplift" beside the
    // program (or in the program folder) with the server configuration of
    // its settings; the token goes through a pipe ("-token-fd"). False when
    // it did not start ("Failed to execute: %s\n").
    bool LaunchUpdater(bool verbose);
    static constexpr char kRelayClass[] = "RelayonClassName";
    static constexpr char kRelayProgram[] = "Relayon";
    static constexpr char kUpdaterProgram[] = "Uplift/Uplift";
    static constexpr int kRelayPollMs = 300;
    static constexpr int kRelayPolls = 11;
    // The received layer-1 and PS bytes of the current connection (the
    // splitters' atomic totals; any thread).
    static void ReceivedByteCounts(int64_t& l1Bytes, int64_t& psBytes);
    // The dump or PTD file being read runs (the batch reader polls it).
    bool IsDumpReadingActive() const;
    // The reading of the dump file the document is connected to (null: none).
    DumpFileReading* DumpReading() const { return dumpReading_.get(); }
    // Stops the dump reading and joins it (nothing when none runs).
    void EndDumpReading();
    static constexpr char kModeIncorrectText[] = "MODE is incorrect.";
    static constexpr char kConnectFailedText[] = "Failed to connect.\n\nPlease check the connection.";
    static constexpr char kSyncFailedText[] =
        "Failed to sync.\n\nIf the Target has already booted, click YES to keep the connection.\n\nOr please "
        "click NO, and boot the Target.";
    static constexpr char kDatabaseModifiedText[] =
        "The database has been modified !\nDo you want to create new project? ";

    // ------------------------------------------------------------ file connections
    // (CLumbrixAppFiles.cpp)
    void OnOpenDumpFile();
    void OnOpenPtdFile();
    // The replay dialog: start (false) or resume (true) the replay.
    void StartConnectionThreads(bool resume);
    void LogConnectionDescription();
    void LogConnectionInfo();
    void ClearAndRestart();

    // ------------------------------------------------------------ capture control
    // (CLumbrixAppCapture.cpp)
    void StartProcessing();
    void StopProcessing();
    void StopGps();
    void PauseReplay();
    void StopReplay();
    // Rolls a failed capture start back (path empty: a port connection).
    void AbortCapture(const std::string& path);
    void ResumeAndDisconnect();
    bool IsMdiChildActive();
    void ApplyUsbPortDefaults(int port, int& baud, int& flowControl, bool& ask);
    bool UsesRelayConnection() const;
    bool IsAsmOnSecondModem() const;
    // The GPS reader of the connection (replays write their GPS records to it).
    GpsReceiver& GpsReader();
    // Window timers of the capture (the frame's TimerId numbers).
    static constexpr int kViewRefreshTimer = 40023;
    static constexpr int kViewRefreshPeriodMs = 300;
    static constexpr int kXonTimer = 144;
    static constexpr int kAutoClearTimer = 115;
    static constexpr int kTrafficCheckTimer = 116;
    static constexpr int kThroughputTimer = 124;
    static constexpr int kMemoryWatchTimer = 294;
    static constexpr int kMemoryWatchPeriodMs = 60000;
    static constexpr int kAutoSaveTimer = 266;
    static constexpr int kWiFiStateTimer = 140;
    static constexpr int kWiFiVoiceTimer = 141;
    static constexpr int kWiFiQueueTimer = 142;
    // Main-frame messages: target files pending (UM_TARGET_FILE_START) and
    // their reading stopped (UM_TARGET_FILE_STOP).
    static constexpr uint32_t kTargetFileStartMessage = 1136;
    static constexpr uint32_t kTargetFileStopMessage = 1137;

    // 0 when a search runs, else 1 (the views of the mode are closed when
    // the document may close).
    int CloseAllViews();
    bool CheckSearchThreadIdle();
    // 0 (no base), 1..9999, or -1 after telling the user every name is taken.
    int NextAutoSaveIndex(const std::string& extension);
    // Tells the DSP logging program (window class "DSPLoggingClassName")
    // that logging moved on: a record with data word 4, carrying the current
    // raw dump's index when withIndex. False when that program does not run.
    bool NotifyDspLogging(bool withIndex);
    static constexpr char kDspLoggingClass[] = "DSPLoggingClassName";
    // Data word of the record that asks a peer window to close.
    static constexpr uint32_t kPeerCloseWindow = 0x10;
    // Time a peer program gets to take a record.
    int m_nPeerTimeoutMs = 2000;
    // The mode command of the current mode, of the remembered mode (0: none).
    int RepostModeCommand() const;
    int PostStoredModeCommand() const;

    // ------------------------------------------------------------ script document
    // (CLumbrixAppViews.cpp)
    // The debugger line of a script document that could not be made.
    static constexpr char kScriptDocumentFailedText[] = "Warning: failed to create new document.\n";
    // Scriptor's document of a live or replay mode (nothing in state 2 or
    // outside the modes 1 to 7): its console frame takes the placement of
    // key 3 in the current worksheet and is hidden; Scriptor gets the type
    // tables, the engine, the record hub and the codec library.
    void CreateScriptDocument();
    // Command 40246 "[Option] Compare Structure": the option flips and the
    // PS log views of the current document are repainted.
    void OnCompareStructure();

    // ------------------------------------------------------------ codec library
    // (CLumbrixAppCodec.cpp)
    // The library for the current document by the "RUZIRU Options" (a
    // library a log or dump carries only after the user agreed); the trees
    // and the script console get the module.
    void LoadRUZIRU();
    // The options dialog (40404) stored new values: reload when the source
    // or the path changed.
    void OnRuzIruOptionsChanged(int oldSource, const std::string& oldPath);
    // The dump's extension block: the database (and the library) extracted.
    bool CheckDumpFileVersion(const std::string& dumpPath, std::string& databasePath);
    RuzIruLibrary& RuzIru();
    AppRuzIruHost& RuzIruHost();
    // The script console's CTclDocument::ResetRUZIRU.
    void ResetScriptConsoleCodec(void* module, const std::string& errorText);
    // ------------------------------------------------------------ record handlers
    // (CLumbrixAppViews.cpp)
    // The document's record handlers post to the main window through a host
    // of their own (kept until the document is forgotten).
    void RegisterRecordHandlerHost(CLumbrixDoc& doc);
    // What the handlers read of the application and the main frame, as now.
    RecordHandlerSettings HandlerSettings() const;
    // The snapshot and the filters published to the current document (at
    // open, connect, when Scriptor's document comes and when the filters
    // change); nothing without a document.
    void PublishHandlerSettings();
    // "Disable auto convert when logging" of the caller-address conversion.
    bool m_bDisableAutoConvert = false;

    // ------------------------------------------------------------ members
    RegData m_settings;
    // The default filters, rebuilt by every use of the default-filter dialog
    // and of a default filter by name.
    std::vector<FilterSetting> m_defaultFilters;
    LoggingState m_loggingState;
    CLumbrixDoc* m_pCurrentDoc = nullptr;
    int m_bModeChosen = 0;
    std::string m_strCmdLineLogPath;
    std::unique_ptr<CTwoRecentFileList> m_pRecentLogs;
    std::unique_ptr<CTwoRecentFileList> m_pRecentWorkspaces;
    std::unique_ptr<CTwoRecentFileList> m_pRecentDatabases;
    std::string m_strRuzIruPath;
    bool m_bRuzIruLoaded = false;
    std::unique_ptr<AppRuzIruHost> m_ruzIruHost;
    std::unique_ptr<RuzIruLibrary> m_ruzIru;
    int m_bGpsRunning = 0;
    bool m_bReadingDumpFile = false;
    bool m_bOfflineParse = false;
    bool m_bBatchDumpReading = false;
    int m_nConversionType = 0;
    // How each file of a dump batch is read: the batch's conversion type
    // (set by the batch dialog's host) and the pause after each parse.
    DumpFileReadingOptions m_batchDumpReading{0, DumpFileReadingOptions::kBatchPauseMs};
    std::vector<std::string> m_dumpFiles;
    std::string m_strAutoSaveBase;
    std::string m_strRawDumpFile;
    std::string m_strPendingSaveAs;
    int m_bStatsPending = 0;
    int m_nStatsRetries = 0;
    bool m_bParseL1Offline = false;
    bool m_bLabLogging = false;
    bool m_bNewLogFormat = true;
    bool m_bWorkspaceChosen = false;
    bool m_bSaveAllSettings = false;
    std::map<int, std::string> m_simulatorWindows;
    std::map<int, std::string> m_networkSimulatorWindows;
    std::string m_strSimulatorName;
    std::string m_strRegisterClass;
    bool m_bUpdateCheckDisabled = false;
    // Peer sockets of the relay windows this program started; each is told
    // to close at exit.
    std::list<std::string> m_relayWindows;
    bool m_bParseL1 = true;
    bool m_bCompareStructure = false;
    bool m_bAutoGdiSnapshot = false;
    // The GDI Snapshot list: its pane's width (kept on every resize, used
    // when a frame is made) and its three column widths.
    int m_nGdiListWidth = 0;
    std::vector<int> m_gdiColumnWidths;
    // While off, the views of this program ignore every sync record.
    bool m_bSyncViews = true;
    // "[Option] Meridian": registered with the synchronisation hub.
    bool m_bHubRegistration = false;
    // The views' synchronisation switch (the main frame is its owner).
    CSyncSwitch m_syncSwitch;
    // 40190: toggles the hub option and registers (under the local time)
    // or unregisters; on failure the message and the option as it was.
    void OnHubRegistration();
    // Reading target files retries a failed transfer.
    bool m_bAutoRetryTransfer = false;
    // The master and slave switches of the Options pop-up: QBR master
    // (40314), Relayon master (40415), Kiva mode logging slave (40481).
    bool m_bQbrMaster = false;
    bool m_bRelayMaster = false;
    bool m_bKivaSlave = false;
    // "Show Frame Info in PS View": the switch and its GSM and UMTS SIM flags.
    uint8_t m_bShowFrameInfo = 0;
    uint8_t m_showFrameInfoGsm[16] = {};
    uint8_t m_showFrameInfoUmts[16] = {};
    // The Relayon build that serves a relay kind as one link (engine mode 0,
    // channel names without the modem suffix, data word 3 of its commands).
    bool m_bRelayVariant = false;
    // Roots of the port-kind tests (tests point them at a fake tree).
    std::string m_strSysRoot = "/sys";
    std::string m_strDevRoot = "/dev";

    // The recent-log list took a path.
    virtual void AddToRecentLogList(const std::string& path);

protected:
    // Frees the loaded codec library and removes its private copies.
    virtual void FreeCodecLibrary();
    void ShowMessage(const std::string& text);

private:
    // Connect's chunks (CLumbrixAppConnect.cpp).
    struct ConnectPlan;
    bool PrepareRawDumpNames(CLumbrixDoc& doc, LiveMode mode, ConnectPlan& plan);
    void SetUpDnt(CLumbrixDoc& doc, const ConnectPlan& plan);
    uint8_t FlowControlSchemeFor(CLumbrixDoc& doc, LiveMode mode, int port, int& baud, int& flowControl);
    void FinishConnected(CLumbrixDoc& doc, bool sendConnectCommand);
    bool ReadDumpFile(CLumbrixDoc& doc, const std::string& dumpPath);
    // Names the raw dump of an off-line parse at disconnect.
    void NameRawDump(CLumbrixDoc& doc, bool chooseName, const std::string& saveAsPath);
    void LogByteCounts();
    // The connect clean-up; restore: the state machine goes back.
    void AbortCaptureSteps(const std::string& path, bool restore);
    // Capture helpers (CLumbrixAppCapture.cpp).
    void SetTimer(int id, int periodMs);
    void KillTimer(int id);
    void KillCaptureTimers();
    void StartValidationTimers(CLumbrixDoc& doc);
    void StopValidationTimers(CLumbrixDoc& doc);
    void RefreshDocumentViews(CLumbrixDoc& doc);
    bool StartGpsReader(CLumbrixDoc& doc);

    AppWindows* windows_ = nullptr;
    WorkspaceCommands* workspaces_ = nullptr;
    TimerService* timers_ = nullptr;
    const ShellServices* services_ = nullptr;
    UsbPortLocator* locator_ = nullptr;
    std::unique_ptr<GpsReceiver> gps_;
    std::unique_ptr<DumpFileReading> dumpReading_;
    bool replaySuspended_ = false;
    std::map<CLumbrixDoc*, std::unique_ptr<RecordHandlerHost>> handlerHosts_;
};
