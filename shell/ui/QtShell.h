#pragma once
// The windows of the running program: the main frame, the view frames in its
// MDI area and the documents they show, as the application object and the
// main frame ask for them.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QPointer>

#include "AppWindows.h"
#include "CWorksheetPanel.h"
#include "MainFrameOwner.h"
#include "MainFrameViews.h"
#include "ShellDocHost.h"

class CChildFrame;
class CLumbrixApp;
class CMainFrame;
class MainFrameClose;
class ShellFrameHosts;
class QWidget;
class TimerService;

class MainFrameNavigation;

class QtShell : public AppWindows,
                public MainFrameOwner,
                public MainFrameViewsOwner,
                public WorksheetPanelOwner {
public:
    explicit QtShell(CLumbrixApp& app);
    ~QtShell() override;
    QtShell(const QtShell&) = delete;
    QtShell& operator=(const QtShell&) = delete;

    // Creates the main frame (and its timers); false when it cannot be made.
    bool CreateMainFrame();
    CMainFrame* MainFrame() const { return frame_.get(); }
    TimerService* Timers() const { return timers_.get(); }
    ShellDocHost& DocHost() { return *docHost_; }
    // The views of the main frame and the window side of every document
    // (null before the main frame exists).
    MainFrameViews* Views() const { return views_.get(); }
    LumbrixDocViews* CurrentDocViews() const;
    // The workspace commands record the current document's windows into the
    // settings before they are saved, and bring the windows in line with a
    // workspace opened while a document is open.
    void InstallWorkspaceHooks(class AppWorkspaces& workspaces);
    // Messages go to standard error and every question is answered with
    // cancel (unattended runs, such as a screenshot).
    void SetUnattended(bool unattended) { unattended_ = unattended; }
    bool IsUnattended() const { return unattended_; }
    const std::vector<std::string>& MessagesShown() const { return messages_; }

    // ------------------------------------------------------ AppWindows
    CLumbrixDoc* OpenDocumentFile(const std::string& path) override;
    ViewFrame* CreateDocumentFrame(ViewTemplate kind, CLumbrixDoc& doc, bool visible) override;
    ViewFrame* ActiveChildFrame() override;
    void BringToTop(ViewFrame* frame) override;
    void RegisterL1View(CLumbrixDoc& doc, int key, ViewFrame* frame, bool shown) override;
    void RegisterSysView(CLumbrixDoc& doc, int key, ViewFrame* frame, bool shown) override;
    void RegisterInfoView(CLumbrixDoc& doc, ViewFrame* frame, bool shown) override;
    void RegisterPsView(CLumbrixDoc& doc, int moduleKey, ViewFrame* frame, bool shown) override;
    void RegisterPsModuleEntries(CLumbrixDoc& doc) override;
    void RefilterL1Views(CLumbrixDoc& doc) override;
    void RefilterPSModules(CLumbrixDoc& doc) override;
    bool ApplyWindowMap(CLumbrixDoc& doc) override;
    void FinishModeViews(CLumbrixDoc& doc) override;
    void CloseModeFrames() override;
    ViewFrame* FindL1Frame(CLumbrixDoc& doc, int key) override;
    ViewFrame* FindPsFrame(CLumbrixDoc& doc, int moduleKey) override;
    void SetGpsStatusInvalid() override;
    void ResetThroughputDisplay() override;
    void LoadAutoSaveBar(const RegData& settings) override;
    void RefreshStatusPanes() override;
    void PrepareTimePanel(bool shownBySettings) override;
    void SetWorksheetCount(size_t count) override;
    void LoadInjectTemplate(const std::string& path) override;
    void ShowOptionalBars(bool command, bool atCommand, bool autoClear, bool autoDump) override;
    void RebuildViewAndValidationMenus() override;
    void OpenReplayDialog() override;
    void ShowScriptDocument() override;
    void PlaceScriptFrame(CLumbrixDoc& doc) override;
    void InvalidatePSModuleViews(CLumbrixDoc& doc) override;
    bool IsClearWhenConnectChecked() override;
    void SetClearWhenConnectChecked(bool on) override;
    void ResetConnectionFlags() override;
    void StoreAutoSaveBar(RegData& settings) override;
    bool IsAutoDumpOn() override;
    void StartXonTimer() override;
    void StartAutoClearTimers() override;
    void StartThroughputTimer() override;
    void StartEngineeringTimers() override;
    void ShowThroughput(int kbps, bool psActive, bool l1Active) override;
    void FinishConnectedState() override;
    void CancelConnectionDialog() override;
    void LeaveEngineeringMode() override;
    bool StartStatisticsRetrieval() override;
    void DeliverMainFrameMessage(uint32_t id, bool synchronous) override;
    ReceiverRef MainWindowReceiver() override;
    RecordHandlerHost* DocumentHandlerHost(CLumbrixDoc& doc) override;
    bool OpenDocumentProgress() override;
    void ShowDocumentProgress(const std::string& caption, int64_t top, int64_t position) override;
    void CloseDocumentProgress() override;
    void SetDocumentProgressCancellable(bool on) override;
    bool DocumentProgressCancelled() const override;
    void ShowStatusDialog(const std::string& text, const std::string& secondLine) override;
    void CloseStatusDialog() override;
    void WaitKeepingUiAlive(int ms) override;
    void RunCommand(int id) override;
    // The items of the run-time menus (validation entries, filter views,
    // external commands, SIM entries); false for an id of none of them.
    bool OnRuntimeCommand(int id);
    void PostCommand(int id) override;
    bool AskYesNo(const std::string& text, const std::string& caption) override;
    bool AskOpenFilePath(const std::string& filter, const std::string& defaultExtension,
                         std::string& path) override;
    bool AskSaveFilePath(const std::string& filter, const std::string& defaultExtension,
                         std::string& path) override;
    bool AskAutoSaveBase(std::string& base) override;
    void StartDumpBatch() override;
    void ShowMessage(const std::string& text) override;
    int AskYesNoCancel(const std::string& text) override;
    bool AskSaveLogPath(std::string& path) override;
    void SetMainWindowText(const std::string& text) override;
    bool AskOpenLogPath(std::string& path) override;
    std::vector<int> AskOrphanCaptures(const std::vector<OrphanCapture>& files) override;
    bool RunDatabasePathDialog(RegData& settings, bool dnt) override;

    // ------------------------------------------------------ MainFrameOwner
    LiveState State() const override;
    LiveMode Mode() const override;
    bool HasCurrentDocument() const override;
    // The script's "Save All PS as Text": silent; false when there is no
    // document, no PS record or the file cannot be written.
    bool SaveAllPsAsText(const std::string& path) override;
    // "Save All PS as Text..." (40188): nothing without PS records; else the
    // path from a save dialog, then the export with the document's progress
    // window (no event reaches the program until it ends), and its messages
    // shown.
    void OnSaveAllPsAsText();
    // The export of the menu command to path: on a thread of its own under
    // the progress window with Cancel, messages shown after; the tests call
    // it without the dialog.
    bool SaveAllPsAsTextShown(const std::string& path);
    CLumbrixDoc* CurrentDocument() const override;
    void ClearAndRestart() override;
    bool AutoGdiSnapshotOn() const override;
    bool IsOptionOn(int commandId) const override;
    void SetOption(int commandId, bool on) override;
    bool IsOfflineParse() const override;
    void SetPendingSaveAs(const std::string& path) override;
    void SetLinkVariant(int variant) override;
    void SetConnectionKind(int kind) override;
    void SetReconnectSamePort(bool on) override;
    void StopReplay() override;
    RegData* Settings() override;
    bool IsLoggingSuspended() const override;
    bool IsDumpBusy() const override;
    int ArrangementChoice() const override;
    void SetArrangementChoice(int how) override;
    bool AddThroughputInfo() const override;
    void LogLumInfo(const std::string& text) override;
    void ApplyFont() override;
    // View synchronisation: records from the hub, the frames outside the
    // view tables that follow them.
    void SyncRecord(const uint8_t* data, size_t size) override;
    SyncOtherViews SyncFrames() const override;
    // The navigation history of the main frame (null before it exists).
    MainFrameNavigation* Navigation() const { return navigation_.get(); }
    bool RefreshSleepModeLists() override;
    TxPowerViewHandle* TxPowerView() const override;

    // ------------------------------------------------------ MainFrameViewsOwner
    RegData& ViewSettings() override;
    const ShellServices& ViewServices() const override;
    int ViewLoggingState() const override;
    int ViewLoggingMode() const override;
    void CreateScriptDocument() override;
    bool EngineeringModeEntered() const override;
    void RestoreEmGraph(int32_t id) override;

    // ------------------------------------------------------ WorksheetPanelOwner
    RegData& WorksheetSettings() override;
    LumbrixDocViews* WorksheetDocViews() override;
    ScriptConsoleServices& WorksheetConsole() override;

    // The frames of the current mode by view (e.g. "L1 2", "PS -1").
    CChildFrame* RegisteredFrame(const std::string& name) const;
    // What the command rules look at, from the application's state.
    struct CommandContext CurrentCommandContext() const;
    // Menu items and toolbar buttons follow the state (at idle time and
    // when a menu opens).
    void UpdateCommands();
    size_t DocumentCount() const { return documents_.size(); }

    // ------------------------------------------ command bars, close, run-time menus
    // Rebuilds the run-time menus from the current document and settings.
    void BuildRuntimeMenus();
    // The command of a validation item (the L1 validation commands set it;
    // until then the items do nothing).
    void SetValidationItemCommand(std::function<void(int id)> command) { validationCommand_ = std::move(command); }
    // UM_TCL_L1VALIDATION with its request; 1 when the test case started.
    int OnTclL1Validation(const std::string& casePath, const std::string& parameters);
    bool OnFrameMessage(WindowMessage& message) override;
    // The filter and logging commands and the target actions (null before
    // the main frame exists).
    class TargetCommands* Targets() const { return targetCommands_.get(); }
    bool SendFilters() override;
    // Scriptor's searches and text requests: the system trace (key 0), the
    // integrated PS view and the information view of the current log.
    ScriptSearchView* SearchView(ScriptView view) override;
    void SetSleepMode(bool enabled) override;
    ShellFrameHosts* FrameHosts() const { return frameHosts_.get(); }
    // The statistics retrieval, the annotations and the outside programs'
    // commands (null before the main frame exists).
    class ShellOutsideHosts* Outside() const { return outside_.get(); }
    void OnStatisticsTimer() override;
    std::string ModemWarningText() const override;
    // The information view takes the records it does not show yet.
    void RefreshInformationView() override;
    bool ChooseSimulator(const std::vector<std::string>& simulators, const std::vector<std::string>& networkSimulators,
                         std::string& simulatorName) override;
    // The engineering-mode windows and the GDI snapshot frame with the
    // target-file reading (null before the main frame exists).
    class EmFrames* EmWindows() const { return emFrames_.get(); }
    class GdiSnapshotFrames* GdiSnapshots() const { return gdiFrames_.get(); }
    std::vector<EmFrameView> VisibleEmFrames() const override;
    GdiSnapshotHandle* VisibleGdiSnapshotView() const override;
    void CloseEngineeringFrame(int n) override;
    void ForwardVtEmConfig(const PS_Trc_Prim& record) override;
    void ActivateEngineeringPage(int page) override;
    MainFrameClose* Closer() const { return closer_.get(); }
    // The auto-save split notice (modeless) with the paths saved so far;
    // null while it is not shown.
    void ShowAutoSaveNotice(const std::vector<std::string>& paths);
    // "Select Find Results to Save" over the current document's result
    // windows (Save Log & Find); OK keeps the checked results with their
    // records in the document's find results and returns true.
    bool RunFindResultDialog();
    class CDlgAutoSaveNotify* AutoSaveNotice() const;

private:
    struct Registration {
        QPointer<CChildFrame> frame;
        bool shown = false;
    };
    void Register(const char* kind, int key, ViewFrame* frame, bool shown);
    // The document's sleep-mode view (the charts' view behind its frame)
    // given to it, and taken back before the document goes.
    void AttachSleepModeView(CLumbrixDoc& doc);
    void DetachSleepModeView(CLumbrixDoc& doc);
    void CloseDocument(CLumbrixDoc* doc);
    // Every frame of the MDI area deleted without its close rules.
    void CloseDocumentFrames();
    void ConnectApplicationCommands();
    void RefreshRecentMenus();
    QWidget* DialogParent() const;

    CLumbrixApp& app_;
    // What the trace views get of the main window besides the links (kept
    // until everything that might call them is gone).
    std::unique_ptr<class ShellTraceFilters> traceFilters_;
    std::unique_ptr<class TraceViewShellServices> traceServices_;
    std::unique_ptr<ShellDocHost> docHost_;
    std::unique_ptr<TimerService> timers_;
    std::unique_ptr<CMainFrame> frame_;
    std::unique_ptr<MainFrameViews> views_;
    std::unique_ptr<MainFrameNavigation> navigation_;
    std::vector<std::unique_ptr<CLumbrixDoc>> documents_;
    std::vector<std::unique_ptr<ViewFrame>> tokens_;
    std::map<std::string, Registration> registered_;
    std::vector<std::string> messages_;
    bool unattended_ = false;
    // The hub's notices ("Got a sync structure with wrong header."): one box at a time.
    std::unique_ptr<class SingleNotice> hubNotice_;
    // The main window's receiver while no other one is registered: it shows
    // the GPS reader's fix reports in the status bar.
    std::unique_ptr<class MessageReceiver> gpsStatusReceiver_;
    std::unique_ptr<class QWidget> statusDialog_;
    std::unique_ptr<ShellFrameHosts> frameHosts_;
    std::unique_ptr<MainFrameClose> closer_;
    std::function<void(int)> validationCommand_;
    struct SleepModeAttachment {
        struct SleepModeViewHandle* handle = nullptr;
        std::unique_ptr<class ChartSleepModeView> port;
    };
    std::map<CLumbrixDoc*, SleepModeAttachment> sleepModeViews_;
    std::unique_ptr<class TargetCommands> targetCommands_;
    std::unique_ptr<class ShellOutsideHosts> outside_;
    // Owned by the main frame.
    QPointer<class CProgressDlg> documentProgress_;
    bool documentProgressCancelled_ = false;
    std::unique_ptr<class EmFrames> emFrames_;
    std::unique_ptr<class GdiSnapshotFrames> gdiFrames_;
    QPointer<class CDlgAutoSaveNotify> autoSaveNotice_;
    std::unique_ptr<class ScriptSearchViews> scriptSearch_;
};
