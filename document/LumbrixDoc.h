#pragma once
// The document of one connection or opened log, without its windows: it owns
// the engine, the record hub with the document's record lock, the log file
// container, the record queue and receivers, the PS module table and the
// view tables, and rebuilds the settings' tables when a target database is
// taken into the engine. Windows, dialogs and the application object are
// reached through LumbrixDocHost, which the user interface implements (tests
// fake it).
//
// A capture that was never saved is deleted when the document closes or the
// application resets (the user said not to keep it); while it is written the
// document holds a lock on its file, so that a capture file nobody holds is
// known to be left by a process that ended without closing it, and is
// offered for recovery at the next start (CaptureFiles.h).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ACriticalSection.h"
#include "CaptureFiles.h"
#include "CommentTable.h"
#include "DumpTrailer.h"
#include "FindResultMap.h"
#include "L2CoproLogReader.h"
#include "LogFileContainer.h"
#include "EngineRecordNames.h"
#include "LoggingDB.h"
#include "LumbrixDocTables.h"
#include "LumbrixTran.h"
#include "MscViewIndex.h"
#include "PsListFill.h"
#include "PsModuleTable.h"
#include "RecordIndexTable.h"
#include "RecordIntake.h"
#include "RecordHandlerHost.h"
#include "RecordRingQueue.h"
#include "EmDecoderList.h"
#include "SimReportRecord.h"
#include "ViewIndexMaps.h"
#include "WorksheetFilters.h"
#include "VirtualChannelEndpoint.h"

class CaptureCheckpoint;
class EmDecoderHost;
class WiFiEngineerDB;
class EmInfoPageTable;
class LiveLogCopy;
struct LiveCopySnapshot;
class SleepModeViewPort;
class RegData;
class SoundEffects;

// What the document needs of the application, the main frame and the
// bus-monitor viewer.
class LumbrixDocHost {
public:
    virtual ~LumbrixDocHost() = default;
    // The settings object of the application.
    virtual RegData& Settings() = 0;
    // The application's current logging mode (0: a log opened without one).
    virtual int LoggingMode() const = 0;
    // A message box.
    virtual void ShowMessage(const std::string& text) = 0;
    // The main window's caption.
    virtual void SetMainWindowText(const std::string& text) = 0;
    // The working copy of the message codec library ("" when none).
    virtual std::string CodecCopyPath() const { return {}; }
    // The engineering-mode pool page's own pool table is emptied whenever the
    // pool names are loaded.
    virtual void ClearPoolTable() {}
    // The item count of a bus-monitor view grew (key -1: the unfiltered one).
    virtual void BusMonitorInsertOrder(int viewKey, int64_t count) {
        (void)viewKey;
        (void)count;
    }

    // ------------------------------------------- application state
    // The application's logging states.
    static constexpr int kStateIdle = 0;
    static constexpr int kStateModeChosen = 1;
    static constexpr int kStateLogFileOpen = 2;
    static constexpr int kStateConnected = 3;
    static constexpr int kStateValidation = 4;
    static constexpr int kStateDisconnected = 5;
    static constexpr int kStateReplayMode = 6;
    static constexpr int kStateReplayRunning = 7;
    static constexpr int kStateReplayPaused = 8;
    virtual int LoggingState() const { return kStateIdle; }
    // A saved segment's mode byte (1 to 7) becomes the logging state's mode.
    virtual void SetLoggingStateMode(int mode) { (void)mode; }
    // The batch dump-file reader runs: no progress window is shown.
    virtual bool IsBatchDump() const { return false; }
    // The capture is fed from a file instead of a target link.
    virtual bool IsOffline() const { return false; }
    // A working mode started the document (cleared by the application reset).
    virtual bool IsDocumentStarted() const { return true; }
    // The path prefix of automatic log names ("" when none is set).
    virtual std::string DefaultLogPath() const { return {}; }
    virtual void SetDefaultLogPath(const std::string& path) { (void)path; }
    // The last automatic name given to a log or dump.
    virtual std::string CurrentSaveName() const { return {}; }
    virtual void SetCurrentSaveName(const std::string& name) { (void)name; }
    // A path was saved (the recent-log list).
    virtual void AddToRecentLogList(const std::string& path) { (void)path; }

    // ------------------------------------------- questions to the user
    enum class Answer { Yes, No, Cancel };
    virtual Answer AskYesNoCancel(const std::string& text) {
        (void)text;
        return Answer::No;
    }
    // The log path dialog of the application; false when cancelled.
    virtual bool AskSaveLogPath(std::string& path) {
        (void)path;
        return false;
    }
    // A save file dialog (filter in the "text|pattern|...||" form); false
    // when cancelled.
    virtual bool AskSaveFile(const std::string& filter, const std::string& defaultExtension,
                             std::string& path) {
        (void)filter;
        (void)defaultExtension;
        (void)path;
        return false;
    }

    // ------------------------------------------- progress window
    // Opens the document's progress window; false when it cannot be made.
    virtual bool OpenProgress() { return true; }
    virtual void CloseProgress() {}
    // The window's caption, range 1..top and position changed.
    virtual void ShowProgress(const std::string& caption, int64_t top, int64_t position) {
        (void)caption;
        (void)top;
        (void)position;
    }
    // While work that may be given up runs: the window offers Cancel (and
    // keeps the other windows from input); whether Cancel was chosen since.
    virtual void SetProgressCancellable(bool on) { (void)on; }
    virtual bool ProgressCancelled() const { return false; }
    // A timer of the main window (40059 steps the bar while a log is copied).
    virtual void StartTimer(int id, int periodMs) {
        (void)id;
        (void)periodMs;
    }
    virtual void KillTimer(int id) { (void)id; }
    // What the engineering-mode decoders ask of the main frame (page
    // switches, the measurement timer, missing enumerations); null: nothing.
    virtual EmDecoderHost* EmHost() { return nullptr; }
    // A numbered message to the main frame.
    virtual void PostToMainFrame(uint32_t message, int64_t wParam = 0, int64_t lParam = 0) {
        (void)message;
        (void)wParam;
        (void)lParam;
    }

    // ------------------------------------------- connection of the shell
    // Ends the connection (text, whether the raw dump is saved, its name);
    // false when it could not be ended.
    virtual bool Disconnect(const std::string& text, bool saveDump, const std::string& dumpName) {
        (void)text;
        (void)saveDump;
        (void)dumpName;
        return true;
    }
    // Connects again with no file; false on failure.
    virtual bool Connect() { return true; }
    // Leaves the paused state and disconnects.
    virtual void ResumeAndDisconnect() {}
    // Stops and restarts the decoding and message threads.
    virtual void StopProcessing() {}
    virtual void StartProcessing() {}

    // ---- open (section of the opening code)
    // Loads the message codec library for the database just taken into the
    // document's engine, from the source the settings choose; the copy an
    // opened log carries is read with CLumbrixDoc::ReadOpenedCodecCopy.
    virtual void LoadRUZIRU() {}
    // The GPS port dialog (modal) on the settings' gpsComPort (-1: none).
    virtual void EditGpsPort() {}
    // Prepares the replay of the log at path from its first index map, with
    // the document's engine and record receivers and the GPS port (-1:
    // none). False when it cannot be played (the replay has shown why).
    virtual bool StartLogReplay(CLumbrixDoc& doc, const std::string& path, int64_t firstIndexMapPosition,
                                int gpsPort) {
        (void)doc;
        (void)path;
        (void)firstIndexMapPosition;
        (void)gpsPort;
        return false;
    }
    // ---- end open

    // ---- save (section of the saving code)
    // The log's local times were shifted: the windows show the new times.
    virtual void LocalTimeAdjusted() {}
    // ---- end save

    // ---- commands (section of the save commands)
    // Runs the copy of a running capture (CLumbrixDoc::SaveLogCopy): starts
    // its thread and returns when it ended. The user interface keeps its
    // event loop running meanwhile and shows the progress.
    virtual void RunLiveCopy(LiveLogCopy& copy);
    // The find-result dialog of Save Log & Find, modal; true when it ended
    // with OK (the results it made are written with the info block).
    virtual bool RunFindResultDialog() { return false; }
    // The dialog "Default log path for Save / Quick Save" on the default log
    // path; true when it ended with OK (the dialog stored the path).
    virtual bool RunPathAutoDialog() { return false; }
    // A memory dump of the target runs: a log copy waits for its end.
    virtual bool IsMemoryDumpRunning() const { return false; }
    // The list of paths saved by splits, in order (application state).
    virtual void AddSplitPath(const std::string& path) { (void)path; }
    virtual std::vector<std::string> SplitPaths() const { return {}; }
    // The auto-save notice with every split path (CLumbrixDoc::
    // AutoSaveNotifyText): made modeless the first time, else its text is
    // refreshed.
    virtual void ShowAutoSaveNotify(const std::vector<std::string>& paths) { (void)paths; }
    // ---- end commands

    // ---- side files (section of the side-file code)
    // The companions of a saved log begin (the document has written its
    // event-info export).
    virtual void ExportEventInfo(const std::string& logPath) { (void)logPath; }
    // The application's ASM switch setting (bus-monitor detection on the
    // primary link).
    virtual bool AsmSwitchSetting() const { return false; }
    // The application's modem choice (2: the second modem).
    virtual int ModemChoice() const { return 1; }
    // The ASM channel runs on the second modem.
    virtual bool IsAsmOnSecondModem() const { return false; }
    // While a dump file is replayed: its current time (local FILETIME) and
    // true; false otherwise.
    virtual bool ReplayCurrentTime(uint64_t* localTime) const {
        (void)localTime;
        return false;
    }
    // Hands the bus-monitor viewer the configured item count of its view
    // (a new bus-monitor file was created).
    virtual void ApplyBusMonitorItemCount() {}
    // ---- end side files

    // ---- lifecycle
    // A logging-state event (9: leave validation); false when refused.
    virtual bool LoggingStateEvent(int event) {
        (void)event;
        return true;
    }
    // The logging state returns to the one before the last event.
    virtual void RestoreLoggingState() {}
    // No search thread runs (else closing waits).
    virtual bool CheckSearchThreadIdle() { return true; }
    // The shell's disconnect command and replay stop.
    virtual void RunDisconnectCommand() {}
    virtual void StopReplay() {}
    // The save-all-settings flag of the workspace file dialog.
    virtual void SetSaveAllSettings(bool on) { (void)on; }
    // Writes the current settings into a workspace file.
    virtual bool SaveWorkspace(const std::string& path) {
        (void)path;
        return true;
    }
    // Closes the engineering-mode frames and dialogs, resets the main
    // frame's view state, the combo box of the document and the logging
    // state, and forgets the current document.
    virtual void CloseDocumentWindows() {}
    // The application's batch flag (no progress while a batch runs) and the
    // restart flag the shell reads after a failed reset.
    virtual void ClearRestartFlag() {}
    // Views of the document: empty their rows, bring them up to date.
    virtual void ResetViews() {}
    virtual void RefreshAllViews() {}
    // The GDI Snapshot frame, when it exists, after the snapshot list was
    // emptied: its list follows the list (redrawn, nothing selected) and its
    // layer view is cleared.
    virtual void ResetGdiSnapshotView() {}
    // The register tool's dialog is deleted (a full reset): its history
    // and scenario values go with it.
    virtual void DeleteRegisterTool() {}
    // The Tcl editor's thread and flags, when it exists.
    virtual void ResetTclAssertFlag() {}
    // The script console's memory dump: finished (result), running, failed.
    virtual void FinishTclMemoryDump(int result) { (void)result; }
    virtual void SetTclDumping(bool dumping) { (void)dumping; }
    virtual void SetTclDumpError() {}
    // The list windows of the document: an L1 view of a kind reset to rows
    // rows and repainted (false when none is open); a module's PS view
    // brought up to date; the selection of the trace frame's lists cleared.
    virtual bool RefreshL1View(int kind, int64_t rows) {
        (void)kind;
        (void)rows;
        return false;
    }
    virtual void RefreshPSModuleView(int32_t module) { (void)module; }
    virtual void ClearSelectionOfTraceView() {}
    // The event and chart views: closed (result of closing the chart frame,
    // 0 when it was not open), rebuilt; the auxiliary frames hidden.
    virtual int CloseMscAndEvvViews() { return 0; }
    virtual void RebuildEvvAndMscViews() {}
    virtual void HideAllViews() {}
    // The worksheet shown in the load analysis views.
    virtual void SetCurrentWorksheet(int index) { (void)index; }
    // ---- end lifecycle

    // ---- post-process plug-ins and external commands
    // The "Log Post Process" dialog: true with first and last when its
    // "Range" option was chosen, false for the whole log.
    virtual bool AskPostProcessRange(int* first, int* last) {
        (void)first;
        (void)last;
        return false;
    }
    // An information line of the program's log (CLumbrixApp::LogLumInfo).
    virtual void LogLumInfo(const std::string& text) { (void)text; }
    // Appends to the bus-monitor viewer's note of a record (its note map).
    virtual void AppendBusMonitorNote(int64_t index, const std::string& text) {
        (void)index;
        (void)text;
    }
    // The trace views' decoded-row caches emptied and the views repainted.
    virtual void RefreshTraceViews() { RefreshAllViews(); }
    // A message-box text from a worker thread of the document (any thread):
    // posted to the main window as UM_WORKER_TEXT with the text as payload.
    virtual void ShowMessageFromWorker(const std::string& text);
    // ---- end post-process plug-ins and external commands
};

class CLumbrixDoc;
// Makes the layer-2 coprocessor reader of a document (the auxiliary logs sit
// above the document, so the program installs it). Without one a document
// has no reader and drops the target's virtual-channel-1 packets.
using L2CoproLogReaderFactory = std::function<std::unique_ptr<L2CoproLogReader>(CLumbrixDoc& doc)>;
void SetL2CoproLogReaderFactory(L2CoproLogReaderFactory factory);

class CLumbrixDoc {
public:
    // The size a log may reach before it is split, by storage format.
    static constexpr int64_t kMaxFrameStoredLogSize = 3200000000LL;
    static constexpr int64_t kMaxRecordStoredLogSize = 3600000000LL;
    // The main window's text: the program's name, with " - " and the title
    // path when there is one.
    static constexpr char kAppTitle[] = "Lumbrix";
    static constexpr char kTitlePrefix[] = "Lumbrix - ";

    explicit CLumbrixDoc(LumbrixDocHost& host);
    ~CLumbrixDoc();
    CLumbrixDoc(const CLumbrixDoc&) = delete;
    CLumbrixDoc& operator=(const CLumbrixDoc&) = delete;

    // The document the callbacks without a document argument reach (the one
    // constructed last that still lives).
    static CLumbrixDoc* Current();

    LumbrixTran& Engine() { return engine_; }
    LoggingDB& Hub() { return hub_; }
    LogFileContainer& Container() { return container_; }
    RecordRingQueue& Queue() { return queue_; }
    RecordIntake& Intake() { return intake_; }
    PSModuleTable& PsModules() { return psModules_; }
    ViewStateMap& ViewStates() { return viewStates_; }
    ViewIndexMap& SysViewIndexes() { return sysViewIndexes_; }
    // The lists of the layer-1 views (guarded by the record lock).
    L1ViewIndexMap& L1ViewIndexes() { return l1ViewIndexes_; }
    ViewIndexMap& L2CoproViewIndexes() { return l2CoproViewIndexes_; }
    // The document's layer-2 coprocessor reader for its whole life (null
    // when the program installed no factory).
    L2CoproLogReader* L2CoproReader() { return l2CoproReader_.get(); }
    // A ".l2g" file opened in the coprocessor reader, which forgets the
    // open one first: the coprocessor windows' workers stop before. False
    // without a reader or when the file cannot be used.
    bool OpenL2gFile(const std::string& path);
    const PoolNameTable& PoolNames() const { return poolNames_; }
    ACriticalSection& RecordLock() { return recordLock_; }

    // ------------------------------------------------------------ capture
    // Creates the capture file at path for the logging mode and binds the
    // stores to it; the hub and engine become the record queue's. The file
    // counts as never saved until MarkSaved.
    bool StartCapture(int mode, const std::string& path);
    // The capture was saved under path (it is no longer a never-saved one).
    void MarkSaved(const std::string& path);
    // Closes the open segment of the capture (its sections, under the record
    // lock) and begins the next one in the same file. False without a
    // writable log or when a write fails.
    bool SaveCaptureSegment();
    // Closes the log file. A capture that was never saved is deleted with
    // its side files and queued files (its checkpoints stop first); a saved
    // log with records logged after its last save gets its open segment and
    // the info block, so it opens with every record. False when such a log
    // could not be written whole.
    bool CloseLog();
    // The capture file's lock is held (a capture being written).
    bool HoldsCaptureLock() const { return captureLock_.Held(); }
    // Milliseconds between the checkpoints of a capture (CaptureCheckpoint.h),
    // taken by the next capture file; 0: none.
    void SetCheckpointInterval(int milliseconds);
    // A checkpoint of the running capture now; true when it was written or
    // nothing was new.
    bool WriteCheckpoint();
    // The capture path while a capture was never saved, else the log's path.
    std::string GetLogPath() const;
    const std::string& CapturePath() const { return capturePath_; }
    void SetTitlePath(const std::string& path);
    // "Lumbrix - " and the title path, to the main window.
    void SetTitle();

    bool IsModified() const { return modified_; }
    void SetModifiedFlag(bool modified) { modified_ = modified; }

    // True when the log file (capture path, else the document path) is
    // larger than the limit of its storage format, or is missing.
    bool IsLogFileTooLarge() const;
    // Bytes held by the record stores and the PS module table, read under
    // the record lock (the decoding threads append to them under it).
    int64_t GetMemoryUse();
    // The record counter of the record handlers (decoding threads): the
    // events counted here and the trace records the receivers (Intake) got
    // since the last take.
    void CountRecordEvent();
    int TakeAndClearCounter();

    // The store callbacks of the document (bus-monitor count) on / off.
    void RegisterStoreCallbacks();
    void UnregisterStoreCallbacks();

    // Empties the engine's database and the view and module tables; the
    // stores, the paths and the log file stay.
    void DeleteContents();

    // ---------------------------------------------- tables of a new database
    void LoadPoolNames();
    void RebuildTraceClassColors();
    void RebuildSapColors();
    void ReconcileFilterTables(int mode);
    void RebuildL1Parameters();
    // The four rebuilds above in their order, with the host's logging mode:
    // after the records of a log were read or when a logging mode starts.
    void RebuildSettingsTables();
    // The engine's master PS module at key, or null.
    const PsModuleItem* FindPSModuleEntry(int32_t key) const;
    const PsModuleItem* FindNamedFilterModule(unsigned index, int32_t key) const;
    const SapItem* FindNamedFilterSap(unsigned index, int32_t key) const;
    // The union of the named filters into the engine's five active parts.
    void MergeFilterSettings();

    // ---------------------------------------------------------- dump trailer
    bool AppendDumpTrailer(const std::string& dumpPath);
    DumpTrailerStatus ReadDumpTrailer(const std::string& dumpPath);

    // ------------------------------------------------ shared document state
    LumbrixDocHost& Host() { return host_; }
    const std::string& DocumentPath() const { return documentPath_; }
    void SetDocumentPath(const std::string& path) { documentPath_ = path; }
    void SetCapturePath(const std::string& path) { capturePath_ = path; }
    const std::string& OpenedLogPath() const { return openedLogPath_; }
    const std::string& TitlePath() const { return titlePath_; }
    int64_t OpenedLogTime() const { return openedLogTime_; }
    bool IsPaused() const { return paused_ != 0; }
    void SetPaused(bool paused) { paused_ = paused ? 1 : 0; }
    // The logging-suspended flag itself (1 while suspended), for the filter
    // pages that read it while they are shown.
    const int* PausedFlag() const { return &paused_; }
    // The default-filter files imported with "&Import..." of the
    // default-filter dialog, in the order of import; kept for the
    // document's lifetime.
    std::vector<std::string>& ImportedDefaultFilterFiles() { return importedDefaultFilterFiles_; }
    bool IsReadOnly() const { return readOnly_; }
    // Files that belong to the capture (target-file announcements); a save
    // of the capture deletes them with their folders.
    struct CFileQueueItem {
        std::string path;
        int32_t first = 0;
        int32_t second = 0;
    };
    std::vector<CFileQueueItem>& FileQueue() { return fileQueue_; }
    // Temporary files of the document, deleted at reset and close.
    std::vector<std::string>& TempFiles() { return tempFiles_; }
    // The info block (comments, find results) at the info position and the
    // trailer.
    bool WriteInfoBlock();
    // The saved-section writers and readers of the document's tables.
    // The bulk of the open segment's large sections encoded ahead of its
    // close (PreparedEntries.h): the stores' index blocks (layer-1, system
    // trace, PS), the PS module lists, the frame index and the MSC rows.
    struct PreparedSegment {
        TraceDB::PreparedIndex stores[3];
        PSModuleTable::PreparedLists psModules;
        PreparedEntries frames;
        PreparedEntries chartRows;
    };
    // With prepared, the writers take its encoded entries (CloseSegment).
    SegmentSectionWriters SectionWriters(const PreparedSegment* prepared = nullptr);
    SegmentSectionReaders SectionReaders();

    // ---- open (LumbrixDocOpen.cpp)
    // The module id of a build without "MOD_BCHS".
    static constexpr int32_t kNoBchsModule = -99;
    // SIMs a target build may declare at most.
    static constexpr int kMaxSimCount = 16;
    // Shown once when a log whose capture ended without a save was opened.
    static constexpr const char* kClosedAbnormallyText =
        "The log was not closed normally.\n\nThe records logged after its last save are not shown.";
    // The same when the capture's checkpoints gave records back.
    static constexpr const char* kRecoveredTextFormat =
        "The log was not closed normally.\n\n%lld records logged after its last save were recovered; the "
        "records of its last moments may be missing.";
    static std::string RecoveredText(int64_t records);
    // L1 module index -> message index -> report kind.
    using L1ReportIdTable = std::map<int, std::map<int, int>>;

    // Takes the file at path for the application's logging mode: 0 a saved
    // log (kept open as the log file), 6 a log to replay, others a target
    // database file (a new capture file). False (after the message) when the
    // document does not hold the file; no file handle of the opening is left
    // open then.
    bool OnOpenDocument(const std::string& path);
    // The saved sections of every segment from the first index map on, with
    // a progress display; 1 on success, 0 after the message.
    int ReadLogSections(FILE* f);
    // The modification time of the opened-log path (current time when it
    // cannot be read), kept as the opened-log time; FILETIME units.
    void GetLogFileTime(int64_t* time);
    // Keeps the relay-service settings in line with the database's
    // "LUMBRIX_DB_ON_FCORE" feature; always true.
    bool AlignFcoreFlags();
    // Binds the record databases to the document's lock, log file and
    // current index map, and the engineering-mode decoders to the main type
    // database (again after every save).
    void BindRecordStores();
    // The engine's decoders decode the stored frames of the record
    // databases again (bound when a file is opened).
    void BindEngineDecoders();
    // The GPS dialog, then the replay of the opened log; 1 when it started.
    int StartReplay(const std::string& path);
    void LoadVtEmConfigId();
    void LoadStopValidationId();
    // The value of name in the database's message-id enumeration: 1, or 0
    // after "Failed to find msg_type definition in database." or "Failed to
    // find %s in msg_type definition.".
    int GetMsgTypeValue(const std::string& name, int32_t* value);
    // Adds the Tx-power and sleep-mode report messages of the engine's L1
    // module table to the two tables; resets every SIM report record.
    void BuildL1ReportIds();
    // 1 when the logging state is 2 (log file open) and the log is 3.3 or
    // later.
    int IsLogVersionAtLeast33() const;
    // The slave database of the settings (databasePath2) into the engine;
    // false after "Failed to open slave database." or "Failed to read slave
    // database.".
    bool LoadSlaveDatabase();
    // The codec library copy the opened log's extension table carries
    // (read from the opened-log path, so it can be had before the log file
    // is open). False, bytes empty, when it has none (an empty entry) or it
    // cannot be read whole.
    bool ReadOpenedCodecCopy(std::vector<uint8_t>& bytes) const;
    // Writers of the info block's comment list and find results.
    InfoBlockWriters InfoWriters();

    // The SIM counts and one engineering-mode decoder per SIM, from the
    // engine's database (opening does it; a caller that loads the database
    // into the engine itself calls it after).
    void ConfigureSims();
    int SimCount() const { return simCount_; }
    int GsmSimCount() const { return gsmSimCount_; }
    int UmtsSimCount() const { return umtsSimCount_; }
    int32_t BchsModuleId() const { return bchsModuleId_; }
    int32_t VtEmConfigId() const { return vtEmConfigId_; }
    int64_t FirstIndexMapPosition() const { return firstIndexMapPosition_; }
    const EmDecoderList& EmDecoders() const { return emDecoders_; }
    EmDecoderList& EmDecoders() { return emDecoders_; }
    // The WiFi engineering decoder, owned by the hub (LoggingDB::SetWiFiDecoder).
    WiFiEngineerDB& WiFiDecoder() { return *wifi_; }
    const WiFiEngineerDB& WiFiDecoder() const { return *wifi_; }
    std::vector<SimReportRecord>& SimReports() { return simReports_; }
    const L1ReportIdTable& TxPowerReportIds() const { return txPowerReportIds_; }
    const L1ReportIdTable& SleepModeReportIds() const { return sleepModeReportIds_; }
    bool HasTxPowerReports() const { return txPowerReports_; }
    CommentTable& Comments() { return comments_; }
    FindResultMap& FindResults() { return findResults_; }
    // The last opening found a log whose capture ended without a save.
    bool WasClosedAbnormally() const { return closedAbnormally_; }
    // Records of the open segment that the opening took from the capture's
    // checkpoints (they count as not saved: a save writes them).
    int64_t RecoveredRecordCount() const { return recoveredRecords_; }
    // ---- end open

    // ---- save (LumbrixDocSave.cpp)
    // Naming step of a new log file: no path makes a new capture file (temp
    // or automatic name) and sets the capture path; a path opens that log.
    bool PrepareLogFile(const std::string* path);
    // PrepareLogFile, then the container's OpenLogFile with the resulting
    // path; the frame cache is attached.
    bool OpenLogFile(int mode, const std::string* path, int64_t indexMapPosition);
    // The core save under path; true when saved.
    bool OnSaveDocument(const std::string& path);
    // OnSaveDocument, then the recent-log list.
    bool DoSave(const std::string& path, bool replace);
    int CheckSaveSpace(const std::string& path);
    int CheckDiskSpace(const std::string& path, int requiredMegabytes);
    bool OpenProgress();
    void CloseProgress();
    void BeginProgress(int64_t count, int64_t* step, const std::string& text, bool computeStep);
    void BeginProgressByOne(int64_t count, const std::string& text);
    void StepProgress();
    // Gives the capture file its final name: the queued files are deleted
    // first; an existing target that cannot be replaced (read-only, a
    // folder) gives "Failed to save file.". 1 on success (nothing to do
    // without a capture path), 0 on failure; the log then stays where it is.
    // kMoveAcross when target lies on another file system: the caller
    // copies the file there with MoveCaptureAcross once the segment is
    // closed and the record lock released.
    static constexpr int kMoveAcross = 2;
    int MoveCaptureFile(const std::string& target);
    // True when the opened log's modification time still is the opened-log
    // time.
    bool IsLogFileUnchanged();
    // The progress window of the current document (null-safe): the plain
    // callbacks the record stores, writers and the PS module table take.
    static void ProgressBeginCallback(int64_t count, int64_t* step, const std::string& text,
                                      bool computeStep);
    static void ProgressStepCallback();
    // ProgressStepCallback with the step count for the L1, SYS and PS stores.
    void SetStoreProgressCallbacks(int64_t step);
    // Binds every record store to the document's record lock again (the
    // lock itself lives as long as the document: a decoding thread may hold
    // it at any time).
    void ResetRecordLock();
    // Shifts every local time of the log by offset (100 ns units); the next
    // save writes the information records again with their new times.
    void AdjustLocalTime(int64_t offset);
    int64_t LocalTimeAdjustment() const { return localTimeAdjustment_; }
    // Deletes the files of the file queue and then their folders when empty.
    // The paths come from the target: only files inside the capture's own
    // folder or the program folder are touched, and only folders strictly
    // inside those; anything else is left and noted on the debug output.
    void DeleteQueuedFiles();
    // ---- end save

    // ---- commands (LumbrixDocCommands.cpp)
    // Texts of the save commands.
    static constexpr const char* kSaveAsFailed = "Failed to save as.";
    static constexpr const char* kSaveAsFailedFormat = "Failed to save as %s.";
    static constexpr const char* kSaveFileFailed = "Failed to save file.\n\nPlease check the hard disk.";
    static constexpr const char* kProgressFailed = "Failed to create progress dialog.";
    static constexpr const char* kNoAutomaticLogName = "Failed to auto save log file. Please save manually.";
    static constexpr const char* kNoAutomaticDumpName = "Failed to auto save dump file.";
    static constexpr const char* kCopyCannotBeMadeFormat = "Failed to open filename: %s to save.";
    // A message format with one "%s" filled with a path.
    static std::string FormatPathText(const char* format, const std::string& path);
    static constexpr const char* kSplitReopenFailedFormat =
        "The log was saved as %s, but it cannot be opened again to go on logging.\n\nLogging has stopped; "
        "everything captured is in that file.";
    // Main-window timer that steps the progress bar while a log is copied.
    static constexpr int kCopyProgressTimer = 40059;
    static constexpr int kCopyProgressPeriodMs = 2000;

    // File menu commands: Save Log (57604), Save Log As... (40058), Save Log
    // & Find... (40296), Save Log As (Quick) (40175). True when a log was
    // saved. Every command (and the auto-save, split and copy below) refuses
    // while another one runs (IsSaving).
    bool AutoSave();
    bool OnSaveLogAs();
    bool OnSaveLogAndFind();
    bool OnSaveLogQuick();
    // Saves under path without asking (quick save, split, batch dump
    // reader); true when saved.
    bool SaveLogTo(const std::string& path);
    // Enable rules of the commands (Save Log & Find follows Save Log As).
    bool OnUpdateSaveLog() const;
    bool OnUpdateSaveLogAs() const;
    bool OnUpdateSaveLogQuick() const;
    // Auto-save timer tick: a quick save when connected in logging mode 1
    // or 7; true when one ran.
    bool PeriodicAutoSave();
    // The log grew too large: end the connection, finish the log where it
    // lies (a temporary one is renamed to ".lmg"), list it, reconnect.
    void SplitLog();
    // A complete log of everything captured so far under path (the raw dump
    // of a file-fed connection). While a memory dump runs the name is kept
    // and the copy waits (IsCopyPending); true when the copy was written.
    bool SaveLogCopy(const std::string& path);
    // Called on a copy's thread once the sections are prepared, before the
    // record lock is taken to close the segment (null: none): tests store
    // records there that the close must add.
    static void SetSegmentPreparedHook(std::function<void()> hook);
    bool IsCopyPending() const { return copyPending_; }
    const std::string& PendingCopyName() const { return copyName_; }
    // A save command runs.
    bool IsSaving() const { return saving_ > 0; }
    // The save commands have something to write: a log file with records,
    // connected or not, and no save running.
    bool HasRecordsToSave();
    // The text of the auto-save notice: every path followed by "\n".
    static std::string AutoSaveNotifyText(const std::vector<std::string>& paths);
    // The raw dump of a file-fed connection ("Lumbrix_Raw.dmp" in the
    // program folder, else in the temporary folder).
    static std::string RawDumpPath();
    // ---- end commands

    // ---- side files (LumbrixDocSideFiles.cpp)
    // Moves the capture's side files (named from oldPath's folder and from
    // the ASM temporary folder) beside the log saved at newPath; files
    // without data are deleted. One message lists what could not be moved.
    void SaveSideFiles(const std::string& oldPath, const std::string& newPath);
    // Deletes the transport's side files of the capture at logPath.
    void DeleteSideFiles(const std::string& logPath);
    // After every save: the log's frame cache, the event-info export, the
    // dump folders beside the log, the assert warning file.
    void WriteLogCompanions(const std::string& logPath);
    // Moves the program's MA dump text beside the saved log.
    void MoveMaDumpText(const std::string& logPath);
    // With target feature 32: (re)creates the ASM temporary files and hands
    // them to the engine (firstWithoutFiles: the engine gets none first).
    void BindAsmOutputs(bool firstWithoutFiles, bool secondModem);
    // The bus-monitor, RAZE and RARU temporary files of a new capture.
    void CreateAsmTempFiles();
    // The engine filled the RAZE (0) or RARU (1) file: the next one.
    void RollAsmTempFile(int kind);
    // The engine's file-full callback: rolls over on the current document.
    static void AsmRolloverCallback(int kind, void* context);
    // The ASM side files moved beside the log saved at logPath.
    void SaveAsmSideFiles(const std::string& logPath);
    // A copy of the running capture was written at logPath: a saved
    // bus-monitor file of the records so far beside it.
    void CopyAsmSideFiles(const std::string& logPath);
    // A saved bus-monitor file becomes the bus-monitor store's file.
    bool OpenBusMonitorFile(const std::string& path);
    // Data handlers of virtual channels 4 (AST), 5 (MiniLog) and 6 (VM).
    void WriteAstDump(int length, const uint8_t* bytes);
    void WriteMiniLogDump(int length, const uint8_t* bytes);
    void WriteVmDump(int length, const uint8_t* bytes);
    // Writes out and closes every open channel dump (reset, close,
    // disconnect) / the one of a channel kind (its client connected).
    void FlushChannelDumps();
    void FlushChannelDump(int kind);
    // The program's dump folder kind ("AST", "MiniLog", "VM") beside the log.
    void MoveDumpFolder(const std::string& logPath, const std::string& kind);
    // The assert warning text to "<log without extension>_assert_war.txt".
    void WriteAssertWarningFile(const std::string& logPath);
    // The event-info export of a saved log ("_event_info.txt", when the
    // event-info setting is on); a file that cannot be made is reported.
    void WriteEventInfo(const std::string& logPath);
    // The side-file state (assert warning text, AST relay, dump folders).
    class CaptureSideFiles& SideFiles();
    // ---- end side files

    // ---- writer (LumbrixDocWriter.cpp)
    // A complete stored-record log ("LUML" 4.0) of the running capture at
    // path: database block, header, extension table, one segment with every
    // record not yet copied by an earlier copy (all of them at the first)
    // and the tables, numbered from 0 in the copy. The running log and its
    // positions are not touched. False, after the message and with the
    // half-written file removed, when the copy could not be written whole.
    bool WriteFullLogCopy(const std::string& path);
    // Record types of the selection saves.
    enum SelectionType : int { kSelectL1 = 0, kSelectSys = 1, kSelectPs = 2, kSelectError = 3 };
    // Command 40215 of the list views: the listed records of one type (in
    // list order, up to the first number past the store) as a new log; an
    // empty path asks for one. True when the log was written whole.
    bool SaveSelectedAsLmg(int type, const std::vector<int32_t>& numbers, const std::string& path);
    // Command 40126: records first..last of one type and the records of the
    // other types inside the time window [start, end] as a new log; always
    // asks for the path.
    bool SaveRangeAsLmg(int type, int64_t first, int64_t last, FileTime start, FileTime end);
    // The layer-1 frame index ("info of Frame") and the chart index ("info
    // of Msc view") of the log.
    RecordIndexTable& RecordIndexes() { return recordIndexes_; }
    MscViewIndex& MscIndex() { return mscIndex_; }
    // Gives the record numbers the main layer-1 view (kind 2) lists, for the
    // selection saves (none set, or an empty list: every number).
    void SetMainL1ViewNumbers(std::function<std::vector<int32_t>()> numbers) {
        mainL1ViewNumbers_ = std::move(numbers);
    }
    // ---- end writer

    // ---- lifecycle (LumbrixDoc.cpp)
    // Command 32793: leaves the validation and injects the stop message to
    // the module of the running validation.
    void OnStopValidation();
    void SetRunningValidationModule(int32_t module) { runningValidationModule_ = module; }
    void SetStopValidationId(int32_t id) { stopValidationId_ = id; }
    // Asks whether the logged messages are saved; 1 go on, 0 cancelled.
    int PromptSaveModified();
    // Command 57602.
    void OnFileClose();
    // A fresh capture in the same document: every store and side file of
    // the old one cleared, the views' rows emptied (they follow the new
    // capture), a new capture file created. The old capture file is deleted
    // when it was never saved (a saved log is completed where it lies).
    void ResetApplication();
    // The dump folders of the program ("AST", "MiniLog", "VM") and the
    // decoding scratch folder.
    void DeleteDumpFolders();
    static void DeleteScratchFolder();
    // Deletes the temporary files of the document and the scratch folder.
    void DeleteTempFiles();
    // The capture's lists emptied: side-file lists, the file queue (its
    // files deleted where they lie inside the capture's folders).
    void ResetCaptureLists();
    // Services the shell and the views call: forwarded to the windows.
    int CloseMscAndEvvViews() { return host_.CloseMscAndEvvViews(); }
    void HideAllViews() { host_.HideAllViews(); }
    void RebuildEvvAndMscViews() { host_.RebuildEvvAndMscViews(); }
    void ClearSelectionOfTraceView() { host_.ClearSelectionOfTraceView(); }
    void RefreshPSModuleView(int32_t module) { host_.RefreshPSModuleView(module); }
    void FinishTclMemoryDump(int result) { host_.FinishTclMemoryDump(result); }
    void SetTclDumping(bool dumping) { host_.SetTclDumping(dumping); }
    void SetTclDumpError() { host_.SetTclDumpError(); }
    void ApplyBusMonitorItemCount() { host_.ApplyBusMonitorItemCount(); }
    void SetCurrentWorksheet(int index);
    int CurrentWorksheet() const { return currentWorksheet_; }
    // The entries of a module combo box: every name of the engine's module
    // table in table order, with its module id.
    std::vector<std::pair<std::string, int32_t>> ModuleComboEntries() const;
    // ---- end lifecycle

    // ---- handlers (LumbrixDocHandlers.cpp, LumbrixDocRefilter.cpp, LumbrixDocReports.cpp)
    // The record handlers file every stored record into the views' lists
    // (PS module table, view index maps, record-index table, view states),
    // act on target asserts and file announcements and feed the report
    // collectors. They run on the storing thread under the record lock; the
    // refiltering and the views take the same lock.
    //
    // Services of the handlers (not owned; null: the main window's).
    void SetHandlerHost(RecordHandlerHost* host);
    // The user-interface thread publishes what the handlers read: the main
    // frame's settings, and the worksheet mode with the named filters and
    // the engine's current filter (compiled from the settings and engine).
    void PublishHandlerSettings(const RecordHandlerSettings& settings);
    void PublishFilters();
    // The handlers (also called directly by tests and replays).
    void SysRecordAdded(int64_t index, int64_t count);
    void PsRecordAdded(const PS_Trc_Prim& record, int64_t index);
    void L1RecordAdded(const L1_Trace& record, int64_t index, int64_t count);
    // Record indexes of the target-file announcements (copy, under the lock).
    std::vector<int32_t> GdiAnnouncements();
    // The debug-information database a "Product:" line led to.
    std::string DebugInfoPath();
    // Scriptor's private message 101: a copy of the log under Scriptor's log
    // file name, unless a replay runs. False when nothing was saved.
    bool SaveLogForTcl(const std::string& tclLogName);
    // The lists rebuilt from every stored record with the filters in force
    // (progress "Filtering ..."). A record stored during a pass is filed by
    // the pass, exactly once; the lock is held for one chunk at a time.
    void RefilterL1Views();
    void RefilterPSModules();
    // After the main frame's "Set filter", "Set default filter" or a switch
    // of the worksheet mode: both passes, one after the other, each with its
    // progress window (the host's ShowProgress).
    void ApplyFilters();
    // PS list keys registered after records were filed get the records they
    // would have been given (an opened log, a view opened late): a list of a
    // rule (-1, -50, a module, a named worksheet filter) with nothing in it
    // while records are stored. List -1 only counts and is filled here at
    // once; the others by the returned pass, one for all of them, which the
    // caller runs (PsListFill::Run, on any thread). Null when no list needs
    // a pass (none of the keys qualifies, or a refilter runs).
    std::unique_ptr<PsListFill> PreparePsListFill(const std::vector<int32_t>& keys);
    // Prepares and runs the pass on this thread.
    void FillPsLists(const std::vector<int32_t>& keys);
    // The lists of an opened log filled behind the progress window: the pass
    // is prepared and run on a thread of its own, under the document's
    // progress window with its Cancel ("Filtering ..."), and the call
    // returns at once (user-interface thread). False when no list needed a
    // pass. A pass begun so before is ended first.
    bool BeginPsListFillThread(const std::vector<int32_t>& keys);
    // Called every so often on the user-interface thread while that pass
    // runs: shows how far it is and passes a Cancel of the window on; once
    // it ended, takes its thread and its progress window down. True while it
    // runs; false once nothing runs (ended here, or by EndPsListFillThread).
    bool PollPsListFillThread();
    bool PsListFillThreadRunning() const { return psFillThread_.joinable(); }
    // The window shows one job: a job that opens the progress window while
    // that pass runs waits for it first (the long work of the document runs
    // on the user-interface thread, which meanwhile only repaints the
    // pass's bar), then has the window to itself, with the lists whole.
    // Cancel: the pass gives up at its next chunk (the document is emptied
    // or goes). Nothing without a pass. Never with the record lock held:
    // the pass needs it.
    void EndPsListFillThread(bool cancel = false);
    // Tx-power and sleep-mode reports (record: the decoded L1 record; index
    // its number, -1 when the caller has just read it).
    void OnTxPowerReport(const L1_Trace& record, int64_t index, int kind);
    void OnSleepModeReport(const L1_Trace& record, int64_t index, int kind);
    int GetReportTime(FileTime time, unsigned sim);
    void CollectTxPowerReports();
    void CollectSleepModeReports();
    // The sleep-mode view (null when it does not exist); timer 275.
    void SetSleepModeView(SleepModeViewPort* view) { sleepModeView_ = view; }
    void RefreshSleepModeLists();
    int ResolveSleepModeCallers(const std::string& path, int first);
    void SetSleepModeDbPath(const std::string& path) { sleepModeDbPath_ = path; }
    int SleepModeResolvedCount() const { return sleepModeResolved_; }
    // The EM info page table and use counters of the loaded database.
    void BuildEmInfoPageTable();
    EmInfoPageTable& EmInfoPages() { return *emInfoPages_; }
    // ---- end handlers

    // ---- sound alerts (SoundEffects.h)
    // The sound rules, play flag and player of the document.
    SoundEffects& Sounds() { return *sounds_; }
    // Reads the sound settings path into the rules (the names of the loaded
    // target database); false, with the message shown, when the file is
    // malformed or one of its sounds cannot be read (the rules stay).
    bool LoadSoundEffectRules();
    // The PS record handler's call for every new record: matches the rules
    // while the play flag is set and hands the sound to the player thread.
    // Safe from any thread; never waits for the device.
    void PlaySoundForRecord(const PS_Trc_Prim& record);
    // ---- end sound alerts
    // ---- channels (LumbrixDocChannels.cpp)
    // The KDWP, CTI and virtual channels (DocChannels.h). Listeners bind the
    // address of the setting BIND_ADDRESS of section [LUMBRIX_SOCKET_CHANNEL]
    // in the engine configuration (127.0.0.1 by default); the KDWP flush wait
    // is its KDWP_FLUSH_WAIT_MS.
    static constexpr const char* kChannelSection = "LUMBRIX_SOCKET_CHANNEL";
    static constexpr const char* kBindAddressKey = "BIND_ADDRESS";
    static constexpr const char* kFlushWaitKey = "KDWP_FLUSH_WAIT_MS";
    class DocChannels& Channels();
    bool OpenKdwpChannel();
    bool CloseKdwpChannel();
    bool FlushKdwpBuffer();
    void OnKdwpData(int length, const uint8_t* data);
    bool OpenCtiChannel();
    bool CloseCtiChannel();
    bool ParseCtiStream(int length, const uint8_t* data);
    bool SendCtiToClient();
    void OnCtiData(int length, const uint8_t* data);
    void OnVirtualChannelData(uint8_t channel, int length, const uint8_t* data);
    void RelayTargetToSocket(int length, const uint8_t* data, uint8_t index);
    void OnPollingPacket(int length, const uint8_t* packet);
    bool SendL2CoproPacket(int length, const void* data);
    bool SendPollingPacket(int length, const void* data);
    int KdwpPort() const;
    void SetKdwpPort(int port);
    int CtiPort() const;
    void SetCtiPort(int port);
    // The virtual-channel table a connection hands to its decoders: every
    // entry calls OnVirtualChannelData with its index.
    std::vector<VirtualChannelEndpoint> VirtualChannelTable();
    // Ends the KDWP flush wait of the transport thread at once (before a
    // disconnect joins it) / lets it wait again (a new connection).
    void StopChannelWaits();
    void ResumeChannelWaits();
    // What the main window does with messages 1924, 1925 and 1926 (and
    // their wParam 0 texts): the channel actions run here; the result says
    // which status-bar text and which message-box text to show ("" none).
    struct ChannelMessageResult {
        std::string status;
        std::string box;
    };
    ChannelMessageResult OnChannelMessage(uint32_t message, uintptr_t wParam, intptr_t lParam,
                                          const std::string* text);
    // ---- end channels

    // ---- post-process plug-ins (LumbrixDocPostProcess.cpp)
    // The layer-1 view's submenu (61452 + i) and the bus-monitor viewer's
    // message 2025 (61462 + i) over the program's plug-in lists.
    void RunL1PostProcessCommand(unsigned id);
    void RunBmPostProcessCommand(unsigned id);
    // ---- end post-process plug-ins

    // ---- external commands (LumbrixDocExternal.cpp)
    // Command range 51400..51499: the command lines of external command
    // id - 51400 of the application's list, run off the UI thread.
    void OnExternalCommand(unsigned id);
    // The log path (GetLogPath) split at its last '/': the folder and the
    // file name; false when that part is empty.
    bool GetLogDirectory(std::string& folder) const;
    bool GetLogFileTitle(std::string& name) const;
    // Waits (at most timeoutMs) until the external commands started so far
    // have started every line and none is waited for; true when idle.
    bool WaitExternalCommandsIdle(int timeoutMs);
    // ---- end external commands

private:
    EngineFilterTables FilterTables();
    // The coprocessor views' workers stopped and joined (they read the
    // reader); then, for the second, the reader reset.
    void StopL2CoproWorkers();
    void ResetL2CoproReader();

    LumbrixDocHost& host_;
    LumbrixTran engine_;
    // The names the PS store writes into record texts (before the store,
    // which keeps a pointer to them).
    EngineRecordNames recordNames_{engine_};
    LoggingDB hub_;
    ACriticalSection recordLock_;
    ACriticalSection counterLock_;
    LogFileContainer container_;
    RecordRingQueue queue_;
    RecordIntake intake_;
    PSModuleTable psModules_;
    ViewStateMap viewStates_;
    ViewIndexMap sysViewIndexes_;
    L1ViewIndexMap l1ViewIndexes_;
    ViewIndexMap l2CoproViewIndexes_;
    PoolNameTable poolNames_;
    std::string capturePath_; // a capture never saved
    CaptureFileLock captureLock_;
    std::string documentPath_;
    std::string titlePath_;
    std::string openedLogPath_;
    int64_t openedLogTime_ = 0;
    std::atomic<bool> modified_{false}; // set by the record handlers on the storing threads
    bool readOnly_ = false;
    int paused_ = 0;
    std::vector<std::string> importedDefaultFilterFiles_;
    int counter_ = 0;
    // Sum of the local-time offsets applied since the last save.
    int64_t localTimeAdjustment_ = 0;
    std::vector<CFileQueueItem> fileQueue_;
    std::vector<std::string> tempFiles_;

    // ---- members open
    // The handles of one opening, closed on every way out.
    struct OpenHandles {
        struct FileDeleter {
            void operator()(FILE* f) const;
        };
        std::unique_ptr<FILE, FileDeleter> stream;  // the database stream
        std::unique_ptr<FILE, FileDeleter> reading; // the reading handle
        bool logOpened = false;                     // the log file was opened or created
    };
    bool OpenDocumentSteps(const std::string& path, int mode, OpenHandles& handles);
    // A failed opening closes the log file it opened (a new capture file is
    // removed again).
    void DiscardOpenedLogFile(int mode);
    bool ReadSavedSegments(FILE* f, std::string& failure);
    void CompleteShortIndexMap(int64_t mapPosition, int64_t size, int64_t mapEnd);
    SegmentSectionReaders ProgressSectionReaders();
    void ReadInfoBlock(FILE* f);

    EmDecoderList emDecoders_{hub_};
    WiFiEngineerDB* wifi_ = nullptr; // the hub's
    int simCount_ = 1;
    int gsmSimCount_ = 0;
    int umtsSimCount_ = 0;
    int32_t bchsModuleId_ = kNoBchsModule;
    int32_t vtEmConfigId_ = -1;
    int64_t firstIndexMapPosition_ = 0;
    std::vector<SimReportRecord> simReports_;
    L1ReportIdTable txPowerReportIds_;
    L1ReportIdTable sleepModeReportIds_;
    bool txPowerReports_ = true;
    CommentTable comments_;
    FindResultMap findResults_;
    bool closedAbnormally_ = false;
    int64_t recoveredRecords_ = 0;
    // Appends what the checkpoints of the open segment (map at mapPosition)
    // hold beyond the saved segments (LumbrixDocRecovery.cpp).
    void RecoverOpenSegment(FILE* f, int64_t mapPosition, int64_t size);
    // ---- end members open
    // ---- members save
    // The open segment's sections, mode byte and next-map slot (the caller
    // holds the record lock). False, with the message taken, when a step
    // failed; the file is then set back so that it opens with every segment
    // saved before.
    // What the application says when a segment is closed: the tables are
    // saved (a logging mode is set) and the segment's mode byte.
    struct SegmentModes {
        bool tables = false;
        uint8_t mode = 0;
    };
    SegmentModes CurrentSegmentModes();
    // Fills prepared with every entry held now, in steps of a bounded number
    // of entries each under the record lock, released between them: records
    // go on arriving and the views go on reading meanwhile. The caller must
    // not hold the record lock.
    void PrepareSegment(PreparedSegment& prepared);
    // With prepared, the sections take what it holds and encode only the
    // rest: the same bytes, with a short hold of the record lock.
    bool CloseSegment(bool withProgress, std::string* failure, const SegmentModes& modes,
                      const PreparedSegment* prepared = nullptr);
    // Bytes the sections of the open segment take (an upper estimate).
    int64_t SegmentSaveSize();
    // How far the saves and the full copy have written the stores and the
    // tables. Taken before a save or copy (under the record lock) and put
    // back when it fails: the file was cut back or removed, so the next one
    // must write the same records again.
    struct WriteMarks {
        LoggingDB::WriteMarks stores;
        PSModuleTable::WriteMarks psModules;
        int32_t recordIndexSaved = 0, recordIndexCopied = 0;
        int32_t chartRowsSaved = 0, chartRowsCopied = 0;
    };
    WriteMarks GetWriteMarks() const;
    void RewindWriteMarks(const WriteMarks& marks);
    // Lets the open FILE continue on the file at path (same FILE object, so
    // the stores never see it missing).
    bool SwitchLogFileTo(const std::string& path);
    // path names the file the log FILE is open on.
    bool IsOpenLogFile(const std::string& path) const;
    // CloseSegment under the record lock, then the next segment in the same
    // file; with snapshot, also what a byte copy of the log up to the new
    // segment takes (LiveLogCopy.h), and the sections are prepared first
    // (PrepareSegment), before the lock is taken. The container's messages go to messages,
    // for the caller to show once the lock is released. Runs on the user
    // interface thread for a save and on the copy's thread for a copy.
    bool CloseSegmentInPlace(const SegmentModes& modes, LiveCopySnapshot* snapshot,
                             std::vector<std::string>& messages);
    // CloseSegmentInPlace without a snapshot; the messages shown.
    bool SaveSegmentInPlace();
    bool progressOpen_ = false;
    std::string progressCaption_;
    int64_t progressTop_ = 0;
    int64_t progressPosition_ = 0;
    int64_t progressStep_ = 1;
    // ---- end members save
    // ---- members commands
    class SavingScope;
    // Save Log As, after the find-result dialog when findFirst is set.
    bool SaveLogAsCommand(bool findFirst);
    // The common part of Save Log As and SaveLogTo (saveAs: Save Log As).
    bool SaveUnderPath(const std::string& target, bool saveAs);
    // Copies the log file to target under the record lock and goes on with
    // the copy; false (the document unchanged) when the copy or its opening
    // failed.
    bool CopyLogTo(const std::string& target, bool showProgress);
    // What a byte copy of the log being written takes (LiveLogCopy.h): the
    // file as it is once the records stored so far are written out; the
    // open segment's map, from which on a capture changes the file, goes to
    // *openSegment.
    std::function<bool(LiveCopySnapshot&, std::vector<std::string>&)> RunningLogSnapshot(int64_t* openSegment);
    // Under the record lock, after a copy made from RunningLogSnapshot: puts
    // what changed since (from openSegment on) over target's bytes; the
    // whole of source again when a segment was closed meanwhile.
    bool CopyChangesSinceSnapshot(const std::string& source, const std::string& target, int64_t openSegment);
    // The capture file moved to target on another file system: copied by a
    // job of its own while records go on arriving, then what they changed
    // under the record lock, and logging continued on the copy; the capture
    // file is deleted. False (after the message; the capture stays where it
    // is and logging goes on there) when the copy failed; the texts for the
    // user go to messages.
    bool MoveCaptureAcross(const std::string& target, std::vector<std::string>& messages);
    // The header and positions a log opened from disk needs after a copy.
    void PrepareOpenedLogCopy(bool saveAs);
    // The info block fits what a reader of version v takes.
    bool InfoBlockReadsAs(LogVersion v);
    bool WriteHeaderVersion(LogVersion v);
    // DoSave and the info block, with no record logged between them.
    bool SaveWithInfoBlock(const std::string& path);
    // MA dump text (when asked), companions, frame cache.
    void FinishSavedLog(const std::string& path, bool maDumpText);
    void AttachFrameCache();
    void ResumeIfPaused();
    // The next automatic name when the current save name does not follow
    // the default log path; false (after the message) when none is free.
    bool TakeAutomaticSaveName();
    bool RunSaveLogCopy(const std::string& path);
    // The copy of the running capture under path: the open segment closed in
    // place and the file's prefix copied, both on a thread of its own while
    // records go on arriving (LiveLogCopy.h). True when the copy is whole.
    // withInfoBlock: the copy ends with the info block (comments and find
    // results) as a saved log does; the full copy of SaveLogCopy has none.
    bool SaveLiveCopy(const std::string& path, bool withInfoBlock);
    std::unique_ptr<LiveLogCopy> BeginLiveCopy(const std::string& path);
    bool FinishLiveCopy(LiveLogCopy& copy, bool withInfoBlock);
    bool WriteCopyInfoBlock(const LiveLogCopy& copy);
    // Closes and deletes a capture that was never saved.
    void DiscardCapture();
    int saving_ = 0;
    std::string copyName_;
    bool copyPending_ = false;
    // A copy asked for while a save ran: made when the save ends.
    bool copyAfterSave_ = false;
    // ---- end members commands
    // ---- members side files
    struct SideFilesDeleter {
        void operator()(class CaptureSideFiles* files) const;
    };
    static class CaptureSideFiles* NewSideFiles(CLumbrixDoc* doc);
    // Hands the engine the current RAZE and RARU files (or none) with the
    // document's bus-monitor receivers; the ASM lock is held.
    void HandAsmOutputs(class CaptureSideFiles& files, bool withFiles);
    void SaveAsmSideFilesInto(const std::string& logPath, std::vector<std::string>& notMoved);
    void ReportNotMoved(const std::vector<std::string>& notMoved);
    std::unique_ptr<class CaptureSideFiles, SideFilesDeleter> sideFiles_{NewSideFiles(this)};
    // ---- end members side files
    // ---- members writer
    RecordIndexTable recordIndexes_;
    MscViewIndex mscIndex_;
    std::function<std::vector<int32_t>()> mainL1ViewNumbers_;
    // ---- end members writer
    // ---- members handlers
    struct EmInfoPagesDeleter {
        void operator()(EmInfoPageTable* table) const;
    };
    static EmInfoPageTable* NewEmInfoPages();
    void RegisterRecordHandlers();
    void UnregisterRecordHandlers();
    void RunRedumpTrigger();
    void FileTargetFiles(const PS_Trc_Prim& record, int32_t index);
    void FilePsRecord(const PS_Trc_Prim& record, int32_t index, bool refiltering);
    void FileL1Record(const L1_Trace& record, int32_t index, bool refiltering);
    void FeedL1Reports(const L1_Trace& record, int64_t index);
    template <class Record, class Store, class File>
    void RefilterPass(Store& store, std::atomic<bool>& active, File file);
    void CollectReports(bool txPower);
    bool TakeReportText(const L1_Trace& record, int64_t index, std::string& text, unsigned& sim);
    RecordHandlerHost* handlerHost_ = nullptr;
    MainWindowHandlerHost mainWindowHost_;
    RecordHandlerSettings handlerSettings_;
    bool worksheetMode_ = false;
    std::vector<WorksheetFilter> worksheetFilters_;
    PsFilterPart currentPsFilter_;
    L1FilterPart currentL1Filter_;
    int psListenerId_ = 0;
    std::vector<int32_t> gdiAnnouncements_;
    struct Transfer {
        int32_t first = -1;
        uint32_t expectedPart = 0;
        int64_t value = -1;
    } transfer_;
    std::string debugInfoPath_;
    // A refilter pass runs: the handlers leave the lists to it.
    std::atomic<bool> refilteringPs_{false};
    // The PS lists a fill pass is filling (the handlers leave them to it)
    // and the number a refilter or reset moves on so that a running fill
    // stops without filing; both under the record lock.
    std::vector<int32_t> fillingPs_;
    uint64_t psFillGeneration_ = 0;
    friend class PsListFill;
    // The pass of BeginPsListFillThread and its thread (user-interface
    // thread only); whether it opened the progress window.
    std::unique_ptr<PsListFill> threadFill_;
    std::thread psFillThread_;
    bool psFillProgress_ = false;
    // The thread that made the document (the user interface's).
    const std::thread::id madeOn_ = std::this_thread::get_id();
    void ShowPsListFillProgress();
    void RunPsListFill(PsListFill& fill);
    void SupersedePsListFills();
    bool IsFillingPs(int32_t key) const;
    std::atomic<bool> refilteringL1_{false};
    // The main layer-1 list (view 2) was built by a refilter: new records are
    // appended to it too.
    bool l1MainListed_ = false;
    SleepModeViewPort* sleepModeView_ = nullptr;
    std::string sleepModeDbPath_;
    int sleepModeResolved_ = 0;
    bool txPowerCollected_ = false;
    bool sleepModeCollected_ = false;
    std::unique_ptr<EmInfoPageTable, EmInfoPagesDeleter> emInfoPages_{NewEmInfoPages()};
    // ---- end members handlers
    // ---- members lifecycle
    int32_t runningValidationModule_ = -1;
    int currentWorksheet_ = 0;
    int32_t stopValidationId_ = -1;
    // ---- end members lifecycle
    // The checkpoints of a running capture (after every part they read).
    std::unique_ptr<CaptureCheckpoint> checkpoint_;
    // Last, so that its player thread ends first.
    std::unique_ptr<SoundEffects> sounds_;
    // Made in the constructor; virtual-channel-1 packets of the channels
    // below reach it, so it goes after them.
    std::unique_ptr<L2CoproLogReader> l2CoproReader_;
    // ---- members channels
    // Last: its sockets and callbacks stop before anything they use goes.
    struct ChannelsDeleter {
        void operator()(class DocChannelSet* channels) const;
    };
    static class DocChannelSet* NewChannels(CLumbrixDoc* doc);
    std::unique_ptr<class DocChannelSet, ChannelsDeleter> channels_{NewChannels(this)};
    int ctiLossCount_ = 0;
    // ---- end members channels
    // ---- members external commands
    struct ExternalRunnerDeleter {
        void operator()(class ExternalCommandRunner* runner) const;
    };
    std::unique_ptr<class ExternalCommandRunner, ExternalRunnerDeleter> externalRunner_;
    // ---- end members external commands
};
