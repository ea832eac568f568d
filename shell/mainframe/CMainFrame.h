#pragma once
// The one top-level window of the main program: the MDI area with the view
// frames, the main toolbar, the five command bars, the status bar with its
// eight panes, and the worksheet, time and Unicode panels. It also turns
// F5 into connect or disconnect, watches device changes for the USB port
// locator, follows the power events, and runs the frame's timers.
//
// The menus and the main toolbar's buttons come from the command table
// (InstallCommands); the controls of the command bars and the contents of
// the panels are built by their own code on the empty bars and docks made
// here.
#include <QFont>
#include <QMainWindow>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "CSyncSwitch.h"
#include "CUnicodePanel.h"
#include "CWorksheetPanel.h"

class CCommandBars;
class CLumbrixDoc;
class MainFrameOwner;
class MainFrameReceiver;
class RemoteControlServer;
class ScriptConsoleServices;
class QDockWidget;
class QMdiArea;
class QMenu;
class QTabBar;
class QToolBar;
class StatusPaneStrip;
struct ShellServices;
class MainMenus;
class RuntimeMenus;
class TimerService;
class UsbPortLocator;
class UsbPortWatch;

class CMainFrame : public QMainWindow, public SyncRecordOwner {
public:
    // The window class outside programs look for.
    static constexpr const char* kClassName = "LumbrixClassName";

    // The frame's timers; every expiry reaches OnTimer.
    enum TimerId : int {
        kViewRefreshTimer = 40023,  // 300 ms: views, GDI list, pane 6
        kXonTimer = 144,            // XON to the target
        kAutoClearTimer = 115,      // clears the log
        kTrafficCheckTimer = 116,   // stops auto clear once traffic has ended
        kThroughputTimer = 124,     // panes 4 and 7
        kEmRefreshTimer = 122,      // 500 ms: engineering-mode windows
        kTbfRefreshTimer = 278,     // 200 ms: the GPRS TBF page, "3G/IRAT Status"
        kEmHistoryTimerFirst = 313, // 313 + i, 6 s: history period of EM decoder i
        kEmHistoryTimerCount = 32,
        kWiFiStateTimer = 140, // the WiFi decoder's sample tables
        kWiFiVoiceTimer = 141,
        kWiFiQueueTimer = 142,
        kAutoSaveTimer = 266,       // periodic quick save
        kGdiSnapshotTimer = 267,    // periodic GDI snapshot
        kTxPowerTimer = 274,        // 1 s: the Tx power view
        kSleepModeTimer = 275,      // 1 s: the sleep-mode view
        kMemoryWatchTimer = 294,    // 60 s: splits the log when memory runs high
        kStatisticsTimer = 349,     // 10 s: statistics retrieval retry
        kSaveProgressTimer = 40059, // 2 s: progress of the document's long saves
    };
    static constexpr int kViewRefreshPeriodMs = 300;
    static constexpr int kThroughputPeriodMs = 2000;
    static constexpr int kMemoryWatchPeriodMs = 60000;
    static constexpr int kEmHistoryPeriodMs = 6000;
    static constexpr const char* kGdiSnapshotFailedText =
        "Failed to send GDI Snapshot command. Please see [View] -> [Lumbrix information]\r\n";

    // ArrangeWindows choices.
    enum Arrangement : int { kArrangeStored = 0, kCascade = 1, kTileHorizontally = 2, kTileVertically = 3 };

    // timers may be null (nothing is started); locator null: the process's.
    CMainFrame(MainFrameOwner& owner, TimerService* timers, UsbPortLocator* locator = nullptr,
               QWidget* parent = nullptr);
    ~CMainFrame() override;
    CMainFrame(const CMainFrame&) = delete;
    CMainFrame& operator=(const CMainFrame&) = delete;

    // Builds the menus and the main toolbar's buttons from the command table.
    void InstallCommands();

    // ------------------------------------------------------------ parts
    QMdiArea* MdiArea() const { return mdi_; }
    QToolBar* MainToolBar() const { return mainToolBar_; }
    // The menus, the main toolbar's buttons and the keys, one action per command.
    MainMenus& Menus() const { return *menus_; }
    QToolBar* CommandBar() const { return commandBar_; }
    QToolBar* AtCommandBar() const { return atCommandBar_; }
    QToolBar* AutoClearBar() const { return autoClearBar_; }
    QToolBar* AutoDumpBar() const { return autoDumpBar_; }
    QToolBar* AutoSaveBar() const { return autoSaveBar_; }
    StatusPaneStrip* StatusPanes() const { return panes_; }
    CWorksheetPanel* WorksheetPanel() const { return worksheetPanel_; }
    QTabBar* WorksheetTabs() const { return worksheetPanel_->Tabs(); }
    QDockWidget* TimePanel() const { return timePanel_; }
    CUnicodePanel* UnicodePanel() const { return unicodePanel_; }
    // 9-point "Arial", for every control on the command bars.
    const QFont& BarFont() const { return barFont_; }
    // The controls of the five command bars.
    CCommandBars& CommandBarControls() const { return *barControls_; }
    // The run-time parts of the menus (validation, filter views, external
    // commands, SIM entries).
    RuntimeMenus& Runtime() const { return *runtimeMenus_; }
    // The auto-save bar and the settings' auto-save switch, path and minutes:
    // toSettings copies the bar into the settings, else the settings into
    // the bar (nothing without settings).
    void ExchangeAutoSaveBar(bool toSettings);
    // WM_CLOSE: the handler decides whether the window may close (null:
    // it always may).
    void SetCloseHandler(std::function<bool()> handler) { closeHandler_ = std::move(handler); }

    // Shows or hides the four optional bars.
    void ShowCommandBars(bool at, bool command, bool autoClear, bool autoDump);
    void ShowWorksheetPanel(bool show);
    void ShowTimePanel(bool show);
    // Shows or hides the Unicode panel and lays the window out at once.
    void ShowUnicodePanel(bool show);

    // 1 cascade (enabled windows only), 2 tile horizontally, 3 tile
    // vertically; 0 applies the stored choice. A non-zero choice is stored.
    void ArrangeWindows(int how);
    // The Window menu's list of the open frames after its commands: one
    // item each ("&1 " and the frame's title), the active one checked;
    // choosing an item activates its frame. Rebuilt each time the menu
    // opens. Ctrl+F4 closes the active frame.
    void FillWindowList(QMenu* menu);

    // Config > Appearance (32780): with a current document and settings, runs
    // the "Appearance" sheet; after OK the document applies the font.
    void OnAppearance();
    // Help > Keyboard Map (40216).
    void OnKeyboardMap();

    // ----------------------------------------------------- status panes
    // Pane 3.
    void SetStatusText(const char* text);
    void SetStatusText(int pane, const std::string& text);
    std::string StatusText(int pane) const;
    int StatusPaneWidth(int pane) const;
    void ShowGpsStatus(bool ok);
    // Panes 1 and 2: the target's hardware and software versions.
    void ShowTargetVersions();
    // Pane 4; alternates between the activity marks and the number.
    void ShowThroughput(int kbps, bool psActive, bool l1Active);
    // Starts the alternation again and shows a throughput of 0.
    void ResetThroughputDisplay();
    // A new connection: the throughput pane starts with its figure again and
    // the traffic watch of the automatic clearing forgets the last connection.
    void ResetConnectionFlags();
    // Pane 6.
    void ShowTargetFileProgress(bool reading, int remaining);
    // Pane 6 from the reading flag and the current document's queue of
    // target files still to read.
    void ShowTargetFileProgress();
    // Target files are being read (the reading flag).
    void SetTargetFileReading(bool reading) { targetFileReading_ = reading; }
    bool IsTargetFileReading() const { return targetFileReading_; }
    // Pane 7.
    void ShowByteTotals(int64_t l1Bytes, int64_t psBytes);
    void ShowParseProgress(int megabytes);

    // ----------------------------------------------------------- timers
    void StartThroughputTimer();
    // 1 s when the target forces XON, else the configured interval; not
    // started when that is 0.
    void StartXonTimer();
    // The auto-clear timers for the "Auto Clear" index (0: none), at the
    // start of a connection: traffic seen so far is forgotten.
    void StartAutoClearTimers(int periodIndex);
    // The same for the index the auto-clear bar's period list shows.
    void StartAutoClearTimers();
    // The "Auto Clear" box chose another index: connected or validating, both
    // auto-clear timers start again for it; otherwise nothing changes until
    // the next start.
    void OnAutoClearChoice(int periodIndex);
    // Sets or kills a timer (nothing without a timer service).
    void SetTimer(int id, int periodMs);
    void KillTimer(int id);
    // The handler of every timer expiry (the timer service's handler while
    // the frame lives). Each timer is killed first and set again with its
    // period at the end when its work goes on; without a current document
    // it just stays killed. Numbers that are not the frame's are left alone.
    void OnTimer(int id);

    // The neighbours the timers reach (engineering-mode decoding and pages,
    // charts, the GDI snapshot list); null: none (their neutral defaults).
    void SetServices(const ShellServices* services);
    // What the timers read of the process, replaceable for tests: its working
    // set in bytes and a millisecond tick count.
    struct ProcessProbes {
        std::function<int64_t()> workingSetBytes;
        std::function<uint32_t()> tickCount;
    };
    void SetProcessProbes(ProcessProbes probes);

    // ------------------------------------------------------ system events
    // F5 pressed: connects or disconnects as the state allows; returns the
    // command run (0: none). The key itself goes on to its window.
    int OnF5KeyDown();
    // A power-management event: writes its debugger line, follows suspend
    // and resume; always accepted.
    bool OnPowerBroadcast(int event);
    bool IsSuspending() const { return suspending_; }
    // A device was added or removed: the USB port locator re-checks.
    void OnDeviceChange();
    // The device watch: a 1 s tick and the kernel's device-change notices.
    const UsbPortWatch* PortWatch() const { return portWatch_.get(); }

    // ------------------------------------------- messages and remote control
    // (CMainFrameMessages.cpp)
    // The frame's receiver of numbered messages on the main queue; it is the
    // main window's receiver (MainWindowReceiver) while the frame lives.
    MainFrameReceiver& Messages() const;
    // Opens the remote-control sockets ("LumbrixClassName" and
    // "LumbrixClassName@<process id>"); false when neither listens.
    bool StartRemoteControl();
    void StopRemoteControl();
    const RemoteControlServer* RemoteControlSocket() const;
    // One remote-control record handled at once (the engine's own records).
    uint32_t OnCopyData(uint32_t dwData, const uint8_t* data, size_t size);
    // Command 40125 "Replay".
    void OnReplay();
    // Scriptor's console frame (its operations), null while the console has
    // no document.
    ScriptConsoleServices* GetTclFrame() const;
    // Closes engineering-mode frame n (1 to 16) of the document.
    void CloseEngineeringFrame(int n);

    // ------------------------------------------------ view synchronisation
    // (CMainFrameSync.cpp) UM_SYNC_RECORD: every view of the current
    // document follows the record (SyncDistribution); 0 without a document.
    int OnSyncRecord(size_t length, const uint8_t* record) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    class KeyFilter;

    void CreateBars();
    void InstallWindowMenu();
    void CreateStatusBar();
    void CreatePanels();
    QToolBar* CreateCommandBar(const char* name, const QString& title);
    QDockWidget* CreatePanel(const char* name, const QString& title, Qt::DockWidgetAreas areas);
    void ApplyStatusPaneWidths(int frameWidth);
    void StartAutoClearPair(int periodIndex);
    const ShellServices& Services() const;
    // The timers' work (CMainFrameTimers.cpp); each returns whether its
    // timer is set again.
    bool RefreshViews(CLumbrixDoc& doc);
    bool SendXon(CLumbrixDoc& doc);
    bool CheckTrafficWindow(CLumbrixDoc& doc);
    bool UpdateThroughput(CLumbrixDoc& doc);
    bool RefreshEmWindows(CLumbrixDoc& doc, int id);
    bool TakeGdiSnapshot(CLumbrixDoc& doc);
    bool RefreshTxPowerView();
    bool WatchMemory(CLumbrixDoc& doc);

    MainFrameOwner& owner_;
    TimerService* timers_;
    UsbPortLocator* locator_;
    QFont barFont_;
    QMdiArea* mdi_ = nullptr;
    QToolBar* mainToolBar_ = nullptr;
    std::unique_ptr<MainMenus> menus_;
    QList<QAction*> windowListItems_; // the Window menu's frame list
    QToolBar* commandBar_ = nullptr;
    QToolBar* atCommandBar_ = nullptr;
    QToolBar* autoClearBar_ = nullptr;
    QToolBar* autoDumpBar_ = nullptr;
    QToolBar* autoSaveBar_ = nullptr;
    StatusPaneStrip* panes_ = nullptr;
    CWorksheetPanel* worksheetPanel_ = nullptr;
    QDockWidget* timePanel_ = nullptr;
    CUnicodePanel* unicodePanel_ = nullptr;
    bool suspending_ = false;
    bool throughputMarksTurn_ = false;
    bool trafficSeen_ = false;
    bool targetFileReading_ = false;
    const ShellServices* services_ = nullptr;
    ProcessProbes probes_;
    std::unique_ptr<UsbPortWatch> portWatch_;
    std::unique_ptr<KeyFilter> keyFilter_;
    // Messages and remote control (CMainFrameMessages.cpp).
    struct MessageParts;
    struct MessagePartsDeleter {
        void operator()(MessageParts* parts) const;
    };
    void CreateMessageReceiver();
    void DestroyMessageReceiver();
    std::unique_ptr<MessageParts, MessagePartsDeleter> messageParts_;
    std::unique_ptr<CCommandBars> barControls_;
    std::unique_ptr<RuntimeMenus> runtimeMenus_;
    std::function<bool()> closeHandler_;
};
