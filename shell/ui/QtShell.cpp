#include "QtShell.h"

#include "DebugOutput.h"
#include "NoticeBox.h"
#include "SingleNotice.h"
#include "FindAllFlags.h"
#include "L1ValidationRunner.h"
#include "MainFrameClose.h"
#include "MainFrameMessages.h"
#include "MainFrameReceiver.h"
#include "RuntimeMenus.h"
#include "ToolCommands.h"
#include "ValidationMenuBuilder.h"
#include "ShellFrameHosts.h"
#include "EmFrames.h"
#include "GdiSnapshotFrames.h"
#include "VisibleFilterRequest.h"
#include "CCommandBars.h"
#include "TraceFilterSet.h"
#include "FilterSetting.h"

#include <QThread>
#include <QProgressBar>
#include <QApplication>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "AppRuzIruHost.h"
#include "ActiveViewCommands.h"
#include "AppWorkspaces.h"
#include "CProgressDlg.h"
#include "DocumentWorkRunner.h"
#include "CRecoverCapturesDlg.h"
#include "CChildFrame.h"
#include "CDlgAutoSaveNotify.h"
#include "CDlgPostProcess.h"
#include "CDlgTimePanel.h"
#include "CFindResultDlg.h"
#include "ControlChooser.h"
#include "ChartSleepModeView.h"
#include "CLumbrixApp.h"
#include "CMainFrame.h"
#include "CTwoRecentFileList.h"
#include "CommandRules.h"
#include "DialogCommands.h"
#include "FramePlacement.h"
#include "DocChannels.h"
#include "DocViewWindow.h"
#include "ExternalCommand.h"
#include "CCommentChildFrame.h"
#include "LumbrixDoc.h"
#include "LumbrixDocViews.h"
#include "MainCommandIds.h"
#include "MainFrameMessages.h"
#include "MainFrameNavigation.h"
#include "MainMenus.h"
#include "PowerEvents.h"
#include "PsModuleTable.h"
#include "QtTimerService.h"
#include "ShellOutsideHosts.h"
#include "ScriptSearchViews.h"
#include "ShellServices.h"
#include "SoftwareTraceServices.h"
#include "TargetToolCommands.h"
#include "ShellTraceFilters.h"
#include "SaveCommands.h"
#include "ShellViewFrame.h"
#include "SoundEffects.h"
#include "TargetCapability.h"
#include "TargetCommands.h"
#include "TraceViewAdapters.h"
#include "TraceViewShellServices.h"
#include "WorksheetLists.h"
#include "PsRecordSource.h"
#include "PsRowFormat.h"
#include "PsTextExport.h"
#include "PsViewContext.h"
#include "PsViewFactory.h"

namespace {
const char* TemplateTitle(ViewTemplate kind) {
    switch (kind) {
    case ViewTemplate::SystemTrace:
        return "SYS Trace";
    case ViewTemplate::PsLog:
        return "PS Log";
    case ViewTemplate::Information:
        return "Lumbrix Information";
    case ViewTemplate::Layer1:
        return "L1 Trace";
    case ViewTemplate::TclEditor:
        return "Tcl Editor";
    case ViewTemplate::Engineer:
        return "Engineering Mode";
    case ViewTemplate::EngineerGraph:
        return "Engineering Mode Graph";
    }
    return "";
}
CChildFrame* FrameOf(ViewFrame* token) {
    return token ? static_cast<CChildFrame*>(token->window) : nullptr;
}
} // namespace

namespace {
// The document host of the windows: the application's, and the document's
// views refreshed and reset through the document's window side.
class QtShellDocHost : public ShellDocHost {
public:
    QtShellDocHost(CLumbrixApp& app, QtShell& shell) : ShellDocHost(app), app_(app), shell_(shell) {}

    void RefreshAllViews() override {
        if (LumbrixDocViews* views = shell_.CurrentDocViews()) {
            views->RefreshAllViews(false);
            views->RefreshPSModuleViews(nullptr);
        }
    }
    // After a refilter: the view takes its new row count and draws its rows
    // again from the rebuilt list.
    bool RefreshL1View(int kind, int64_t rows) override {
        LumbrixDocViews* views = shell_.CurrentDocViews();
        DocViewWindow* view = views ? views->L1View(kind) : nullptr;
        if (!view)
            return false;
        RefreshRows(*view, rows);
        return true;
    }
    void RefreshPSModuleView(int32_t module) override {
        LumbrixDocViews* views = shell_.CurrentDocViews();
        DocViewWindow* view = views ? views->PSView(module) : nullptr;
        if (!view)
            return;
        int64_t rows = 0;
        {
            CLumbrixDoc& doc = views->Document();
            ALockGuard guard(doc.RecordLock());
            const PSModuleEntry* entry = doc.PsModules().Find(module);
            rows = entry ? entry->messageCount : 0;
        }
        RefreshRows(*view, rows);
    }
    void ResetViews() override {
        if (LumbrixDocViews* views = shell_.CurrentDocViews()) {
            views->ResetTraceViews();
            views->ResetPSViews();
        }
    }
    void ResetGdiSnapshotView() override {
        if (GdiSnapshotFrames* gdi = shell_.GdiSnapshots())
            gdi->OnDocumentReset();
    }
    void LocalTimeAdjusted() override {
        if (LumbrixDocViews* views = shell_.CurrentDocViews())
            views->OnLocalTimeAdjusted();
    }
    void RunLiveCopy(LiveLogCopy& copy) override { RunLiveCopyWithProgress(shell_, copy); }
    // Loadscope's frames follow the worksheet.
    void SetCurrentWorksheet(int index) override { app_.Services().LoadAnalysis().SetCurTab(index); }
    // The "Log Post Process" dialog: a range only when accepted with "Set
    // range" checked; unattended runs take the whole log.
    bool AskPostProcessRange(int* first, int* last) override {
        if (shell_.IsUnattended() || !first || !last)
            return false;
        CDlgPostProcess dialog(shell_.MainFrame());
        if (GetControlChooser().RunDialog(dialog) != QDialog::Accepted || dialog.RangeFlag() == 0)
            return false;
        *first = dialog.First();
        *last = dialog.Last();
        return true;
    }

    // The split notice: made the first time, else its list refreshed.
    void ShowAutoSaveNotify(const std::vector<std::string>& paths) override { shell_.ShowAutoSaveNotice(paths); }
    bool RunFindResultDialog() override { return shell_.RunFindResultDialog(); }
    // A save under the default log path asks for it first when there is none.
    bool RunPathAutoDialog() override { return shell_.AskAutoSaveBase(app_.m_strAutoSaveBase); }
    // The views' "Save to Lmg" and the side files ask where to save.
    bool AskSaveFile(const std::string& filter, const std::string& defaultExtension, std::string& path) override {
        return shell_.AskSaveFilePath(filter, defaultExtension, path);
    }

private:
    static void RefreshRows(DocViewWindow& view, int64_t rows) {
        view.ClearCache();
        view.SetRowCount(rows);
        view.Repaint();
    }

    CLumbrixApp& app_;
    QtShell& shell_;
};
} // namespace

void QtShell::ShowAutoSaveNotice(const std::vector<std::string>& paths) {
    if (!frame_)
        return;
    if (!autoSaveNotice_) {
        autoSaveNotice_ = new CDlgAutoSaveNotify(::MainWindowReceiver(), frame_.get());
        autoSaveNotice_->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    autoSaveNotice_->FillFileList(paths);
    autoSaveNotice_->show();
    autoSaveNotice_->raise();
}

bool QtShell::RunFindResultDialog() {
    LumbrixDocViews* views = CurrentDocViews();
    if (!views)
        return false;
    if (unattended_ && !IsControlChooserInstalled()) {
        // Nobody answers: the question is told and cancelled.
        std::fprintf(stderr, "lumbrix: %s (answered Cancel)\n", "Select Find Results to Save");
        return false;
    }
    std::vector<CFindResultDlg::Result> results;
    for (const LumbrixDocViews::FindResultWindow& window : views->FindResultWindows())
        results.push_back({window.key, window.title});
    CFindResultDlg dialog(DialogParent());
    dialog.SetResults(std::move(results));
    if (GetControlChooser().RunDialog(dialog) != QDialog::Accepted)
        return false;
    FillFindResults(views->Document().FindResults(), dialog.Chosen(),
                    [views](int32_t key) { return views->FindResultRecords(key); });
    return true;
}

CDlgAutoSaveNotify* QtShell::AutoSaveNotice() const {
    return autoSaveNotice_.data();
}

QtShell::QtShell(CLumbrixApp& app) : app_(app), docHost_(std::make_unique<QtShellDocHost>(app, *this)) {}

QtShell::~QtShell() {
    // The application lets go of its document first (its readers stop),
    // then the frames (they refer to the documents), then the documents.
    for (const auto& doc : documents_) {
        app_.ForgetDocument(doc.get());
        DetachSleepModeView(*doc);
    }
    app_.SetTimers(nullptr);
    app_.RuzIruHost().releaseDetailDecoders = nullptr;
    app_.RuzIruHost().rebindDetailDecoders = nullptr;
    // The hub forgets this window as the last step before the frame goes.
    if (app_.m_syncSwitch.IsRegistered())
        app_.m_syncSwitch.Unregister();
    app_.m_syncSwitch.SetOwner(nullptr);
    SetTraceViewLinks({});
    SetTraceSearchStatusSink({});
    navigation_.reset();
    registered_.clear();
    statusDialog_.reset();
    // The reading's worker ends before the documents go.
    gdiFrames_.reset();
    emFrames_.reset();
    frame_.reset();
    views_.reset();
    for (const auto& doc : documents_)
        ReleaseTraceViews(*doc);
    documents_.clear();
    gpsStatusReceiver_.reset();
}

bool QtShell::CreateMainFrame() {
    timers_ = std::make_unique<QtTimerService>();
    frame_ = std::make_unique<CMainFrame>(*this, timers_.get());
    app_.SetTimers(timers_.get());
    frame_->setWindowTitle("Lumbrix");
    frame_->setAcceptDrops(true);
    views_ = std::make_unique<MainFrameViews>(*frame_, *this);
    RegisterTraceViewMakers(views_->Factory());
    // The views' tokens go through the application's switch to this frame
    // (and the hub); their positions make the navigation history.
    navigation_ = std::make_unique<MainFrameNavigation>(*frame_, *this);
    app_.m_syncSwitch.SetOwner(frame_.get());
    {
        CSyncSwitch::HubOptions hub;
        hubNotice_ = std::make_unique<SingleNotice>(
            [this](const std::string& text, std::function<void()> closed) {
                messages_.push_back(text);
                if (unattended_) {
                    std::fprintf(stderr, "lumbrix: %s\n", text.c_str());
                    closed();
                    return;
                }
                OpenNoticeBox(DialogParent(), QString::fromStdString(text), std::move(closed));
            },
            [this](const std::string& text) {
                OutputDebugString("Sync: " + text + "\n");
                app_.LogLumInfo(text);
            });
        hub.showMessage = [this](const std::string& text) { hubNotice_->Show(text); };
        app_.m_syncSwitch.SetHubOptions(hub);
        TraceViewLinks links;
        links.sync = &app_.m_syncSwitch;
        links.reportPosition = [this](const TracePosition& position) {
            if (navigation_)
                navigation_->ReportPosition(position);
        };
        links.recordNavigation = [this] {
            if (navigation_)
                navigation_->History().AddHistoryEntry();
        };
        // Result windows, find by filter, the panels and the settings the
        // views keep.
        traceFilters_ = std::make_unique<ShellTraceFilters>(
            [this]() -> FilterServices& { return app_.Services().Filters(); }, app_.m_settings);
        traceServices_ = std::make_unique<TraceViewShellServices>(
            [this](CLumbrixDoc& doc) { return views_ ? views_->DocViews(&doc) : nullptr; }, app_.m_settings,
            traceFilters_.get());
        traceServices_->SetUnicodePanel(frame_->UnicodePanel());
        traceServices_->SetCompareMarkMode([this] { return app_.m_bCompareStructure; });
        traceServices_->SetTimePanel(
            [this]() -> CDlgTimePanel* {
                QDockWidget* dock = frame_ ? frame_->TimePanel() : nullptr;
                return dock ? dynamic_cast<CDlgTimePanel*>(dock->widget()) : nullptr;
            },
            [this] { return app_.CurrentDocument(); });
        links.completeServices = [this](CLumbrixDoc& doc, TraceViewKind kind, TraceViewServices& services) {
            traceServices_->Complete(doc, kind, services);
        };
        links.completePsHooks = [this](CLumbrixDoc& doc, PsViewHooks& hooks) {
            traceServices_->Complete(doc, hooks);
        };
        SetTraceViewLinks(links);
        // A running search shows how far it has come in the first pane.
        SetTraceSearchStatusSink([this](const std::string& text) {
            if (frame_)
                frame_->SetStatusText(0, text);
        });
    }
    // The codec library is unloaded and loaded again under the detail
    // trees: they let go of its decoders first and bind anew afterwards.
    app_.RuzIruHost().releaseDetailDecoders = [this] {
        for (const auto& doc : documents_)
            if (LumbrixDocViews* views = views_ ? views_->DocViews(doc.get()) : nullptr)
                views->ReleaseDetailDecoders();
    };
    app_.RuzIruHost().rebindDetailDecoders = [this] {
        for (const auto& doc : documents_)
            if (LumbrixDocViews* views = views_ ? views_->DocViews(doc.get()) : nullptr)
                views->RebindDetailDecoders();
    };
    RegisterExceptionViewMaker(views_->Factory(),
                               [this]() -> TargetToolServices& { return app_.Services().TargetTools(); });
    // One worksheet to start with; the panel shows once there are more.
    frame_->WorksheetPanel()->SetOwner(this);
    frame_->WorksheetPanel()->Reset();
    ConnectApplicationCommands();
    targetCommands_ = std::make_unique<TargetCommands>(app_, *this);
    targetCommands_->Install(frame_->Menus());
    emFrames_ = std::make_unique<EmFrames>(app_, *this);
    emFrames_->InstallCommands(frame_->Menus());
    gdiFrames_ = std::make_unique<GdiSnapshotFrames>(app_, *this);
    gdiFrames_->InstallCommands(frame_->Menus());
    // The command bars, the close and the run-time menus.
    frameHosts_ = std::make_unique<ShellFrameHosts>(app_, *this);
    closer_ = std::make_unique<MainFrameClose>(*frameHosts_);
    frame_->CommandBarControls().SetHost(frameHosts_.get());
    outside_ = std::make_unique<ShellOutsideHosts>(app_, *this);
    outside_->ConnectCommands(frame_->Menus());
    frame_->SetCloseHandler([this] {
        // The batch reader's exit (UM_EXIT_AFTER_BATCH) closes without the
        // save question.
        if (frame_->Messages().ExitAfterBatch())
            closer_->SetNoSaveQuestion(true);
        return closer_->OnClose();
    });
    frame_->Runtime().SetOnMenuShow([this] { UpdateCommands(); });
    frame_->Runtime().SetCommandHandler([this](int id) {
        if (!OnRuntimeCommand(id))
            std::fprintf(stderr, "lumbrix: command %d is not available yet\n", id);
    });
    // Suspend and resume of the system reach the frame as power events.
    {
        CMainFrame* frame = frame_.get();
        new PowerEvents([frame](int event) { frame->OnPowerBroadcast(event); }, frame);
    }
    // Other programs of this user reach the main window through its socket.
    if (!frame_->StartRemoteControl())
        std::fprintf(stderr, "lumbrix: the remote-control socket could not be opened\n");
    // Idle-time update of the commands' states, as the toolbar needs it.
    auto* idle = new QTimer(frame_.get());
    QObject::connect(idle, &QTimer::timeout, frame_.get(), [this] { UpdateCommands(); });
    idle->start(250);
    for (QAction* menu : frame_->menuBar()->actions()) {
        if (menu->menu())
            QObject::connect(menu->menu(), &QMenu::aboutToShow, frame_.get(), [this] { UpdateCommands(); });
    }
    UpdateCommands();
    return true;
}

void QtShell::ConnectApplicationCommands() {
    MainMenus& menus = frame_->Menus();
    for (int id : {kCmdOpen, kCmdModeLogging, kCmdModeHalvexUt, kCmdModeReplay, kCmdModeUnitTestOnTarget,
                   kCmdModeSplitSystem, kCmdModeL1Validation, kCmdModeDnt}) {
        menus.Connect(id, [this, id] { app_.OnModeCommand(id); });
    }
    // The framework's open (Ctrl+O) closes the open log first, as the menu's
    // Open does, so that no document is left without its windows.
    menus.Connect(kCmdChooseOpenLog, [this] { app_.OnModeCommand(kCmdOpen); });
    for (int id : {kCmdConnect, kCmdConnectOfflineParse, kCmdDisconnect, kCmdOpenDumpFile, kCmdOpenPtdFile})
        menus.Connect(id, [this, id] { app_.OnConnectionCommand(id); });
    for (int i = 0; i < 4; ++i) {
        menus.Connect(kCmdRecentLogFirst + i, [this, i] {
            if (CTwoRecentFileList* logs = app_.RecentLogs()) {
                app_.m_strCmdLineLogPath = i < logs->GetSize() ? (*logs)[i] : std::string();
                app_.OnModeCommand(kCmdOpen);
            }
        });
    }
    views_->InstallCommands(menus);
    // The Edit menu goes to the active view.
    InstallActiveViewCommands(menus, frame_.get(),
                              [this]() -> QWidget* { return frame_->MdiArea()->activeSubWindow(); });
    navigation_->InstallCommands(menus);
    menus.Connect(kCmdOptMeridian, [this] { app_.OnHubRegistration(); });
    // The View menu's bar toggles; the settings keep which bars show.
    const struct {
        int id;
        QToolBar* (CMainFrame::*bar)() const;
        int32_t RegData::*shown;
    } bars[] = {{kCmdCommandBar, &CMainFrame::CommandBar, &RegData::commandBarShown},
                {kCmdAtCommandBar, &CMainFrame::AtCommandBar, &RegData::atCommandBarShown},
                {kCmdAutoClearBar, &CMainFrame::AutoClearBar, &RegData::autoClearBarShown},
                {kCmdAutoDumpBar, &CMainFrame::AutoDumpBar, &RegData::autoDumpBarShown}};
    for (const auto& b : bars) {
        menus.Connect(b.id, [this, b] {
            QToolBar* bar = (frame_.get()->*b.bar)();
            const bool show = bar->isHidden();
            bar->setVisible(show);
            app_.m_settings.*b.shown = show ? 1 : 0;
        });
    }
    menus.Connect(kCmdFileClose, [this] { app_.CloseAllViews(); });
    menus.Connect(kCmdSaveAllPsAsText, [this] { OnSaveAllPsAsText(); });
    InstallSaveCommands(menus, app_);
    // The option itself flips with the other options (DialogCommands); the
    // PS log views draw it anew.
    menus.Connect(kCmdOptCompareStructure, [this] {
        if (CLumbrixDoc* doc = app_.CurrentDocument())
            InvalidatePSModuleViews(*doc);
    });
    menus.Connect(kCmdAbout, [this] {
        QMessageBox box(QMessageBox::Information, "About Lumbrix",
                        QString("Lumbrix %1").arg(CLumbrixApp::GetVersionText()), QMessageBox::Ok, DialogParent());
        // The box is as wide as its title with the window buttons beside it.
        if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
            const int width = box.fontMetrics().horizontalAdvance(box.windowTitle()) + 160;
            grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0,
                          1, grid->columnCount());
        }
        box.exec();
    });
}

void QtShell::RefreshRecentMenus() {
    MainMenus& menus = frame_->Menus();
    const auto fill = [&](int firstId, const CTwoRecentFileList* list) {
        std::vector<QString> paths;
        if (list) {
            for (int i = 0; i < list->GetSize() && !(*list)[i].empty(); ++i)
                paths.push_back(QString::fromStdString((*list)[i]));
        }
        menus.SetRecentEntries(firstId, paths);
    };
    fill(kCmdRecentLogFirst, app_.RecentLogs());
    fill(kCmdRecentWorkspaceFirst, app_.RecentWorkspaces());
}

CommandContext QtShell::CurrentCommandContext() const {
    CommandContext c;
    c.state = app_.m_loggingState.StateNumber();
    c.mode = app_.m_loggingState.ModeNumber();
    c.hasDocument = app_.CurrentDocument() != nullptr;
    if (CLumbrixDoc* doc = app_.CurrentDocument())
        c.hasPsRecords = PsViewsOf(*doc, doc->Host().Settings()).Source().RecordCount() > 0;
    c.suspended = IsLoggingSuspended();
    c.offlineParse = app_.m_bOfflineParse;
    c.multiFilterMode = app_.m_settings.multiFilterMode != 0;
    if (CLumbrixDoc* doc = app_.CurrentDocument()) {
        // The layer-2 coprocessor commands follow the document's database.
        c.databaseHasL2Copro = DatabaseHasL2Coprocessor(doc->Engine().primaryDb);
        c.docHasRecordsToSave = doc->HasRecordsToSave();
        c.docModified = doc->IsModified();
        c.docQuickSaveAllowed = doc->OnUpdateSaveLogQuick();
        c.soundEffectsOn = doc->Sounds().IsPlaying();
        // The socket channels' switches.
        DocChannels& channels = doc->Channels();
        c.kdwpChannelOpen = channels.Kdwp().GetState() != KdwpChannel::kNoConnection;
        c.ctiChannelState = channels.Cti().GetState();
        c.channelStates.clear();
        for (int i = 0; i < DocChannels::kChannelCount; ++i)
            c.channelStates.push_back(channels.Channel(i)->GetState());
        // The View menu's check marks: the trace views (not the default
        // frame, -1) and the PS views of the fixed keys that are shown.
        for (const auto& [key, entry] : doc->ViewStates().Entries()) {
            if (key != LumbrixDocViews::kDefaultKey && entry.showState == kShowStateShown)
                c.shownViewKeys.insert(key);
        }
        for (const auto& [key, entry] : doc->PsModules().Entries()) {
            if (key < 0 && key >= LumbrixDocViews::kPsTracePeerKey && entry.showState == kShowStateShown)
                c.shownViewKeys.insert(key);
        }
    }
    c.tclConsoleVisible = app_.Services().ScriptConsole().IsFrameVisible();
    c.tclFrameActive = app_.Services().ScriptConsole().IsFrameActive();
    c.tclDocument = app_.Services().ScriptConsole().HasDocument();
    c.tclIdle = app_.Services().ScriptConsole().IsIdle();
    c.busMonitorViewShown = views_->IsBusMonitorTraceShown();
    c.worksheetPanelVisible = frame_->WorksheetPanel()->isVisible();
    c.worksheetCount = frame_->WorksheetTabs()->count();
    c.toolbarVisible = frame_->MainToolBar()->isVisible();
    c.commandBarVisible = frame_->CommandBar()->isVisible();
    c.atCommandBarVisible = frame_->AtCommandBar()->isVisible();
    c.autoClearBarVisible = frame_->AutoClearBar()->isVisible();
    c.autoDumpBarVisible = frame_->AutoDumpBar()->isVisible();
    c.recentLogCount = app_.RecentLogs() ? app_.RecentLogs()->GetSize() : 0;
    c.recentWorkspaceCount = app_.RecentWorkspaces() ? app_.RecentWorkspaces()->GetSize() : 0;
    c.options.compareStructure = app_.m_bCompareStructure;
    c.options.autoGdiSnapshot = app_.m_bAutoGdiSnapshot;
    c.options.parseL1Offline = app_.m_bParseL1Offline;
    c.options.labLogging = app_.m_bLabLogging;
    c.options.onDemandDecoding = app_.m_bNewLogFormat;
    c.options.disableUpdater = app_.m_bUpdateCheckDisabled;
    c.options.filterL1OnOpen = app_.m_bParseL1;
    c.options.autoReadStatistics = app_.m_settings.autoReadStatistics != 0;
    c.options.autoSave = app_.m_settings.autoSaveEnabled != 0;
    c.options.autoSaveAbnormalEvent = app_.m_settings.autoSaveAbnormalEventInfo != 0;
    c.options.usbAutoReconnect = app_.m_settings.usbReconnectSamePort != 0;
    c.options.addThroughputInfo = app_.m_settings.addThroughputInfo != 0;
    c.options.allEmInfo = app_.m_settings.enableAllEmInfo != 0;
    c.options.syncViews = app_.m_bSyncViews;
    c.options.hubRegistration = app_.m_bHubRegistration;
    if (navigation_) {
        const NavigationHistory& history = navigation_->History();
        c.currentViewKind = history.CurrentKind();
        c.historyStarted = history.Started();
        c.historyCursor = history.Cursor();
        c.historyCount = history.Count();
        c.historyFirstIsCurrent = history.FirstIsCurrent();
    }
    c.options.autoRetryTransfer = app_.m_bAutoRetryTransfer;
    c.options.qbrMaster = app_.m_bQbrMaster;
    c.options.relayMaster = app_.m_bRelayMaster;
    c.options.kivaSlave = app_.m_bKivaSlave;
    if (emFrames_)
        emFrames_->FillContext(c);
    c.gdiFrameVisible = gdiFrames_ && gdiFrames_->IsFrameVisible();
    c.options.showFrameInfo = app_.m_bShowFrameInfo != 0;
    SetCapabilities(c, TargetCapability::Global());
    // The commands of a neighbour the program has no implementation of are
    // disabled.
    const ShellServices& services = app_.Services();
    // The filter windows come one by one.
    const auto filterWindow = [&services](FilterWindow window) -> const void* {
        return services.filters && services.filters->Offers(window) ? services.filters : nullptr;
    };
    // So do the chart windows.
    const auto chartWindow = [&services](ChartWindow window) -> const void* {
        return services.charts && services.charts->Offers(window) ? services.charts : nullptr;
    };
    const void* otherCharts = chartWindow(ChartWindow::EventView);
    if (!otherCharts)
        otherCharts = chartWindow(ChartWindow::SleepMode);
    if (!otherCharts)
        otherCharts = chartWindow(ChartWindow::TxPower);
    const std::pair<const void*, CommandService> wired[] = {
        {filterWindow(FilterWindow::FilterSheet), CommandService::Filters},
        {filterWindow(FilterWindow::DefaultFilter), CommandService::DefaultFilter},
        {filterWindow(FilterWindow::FindByFilter), CommandService::FindByFilter},
        {services.targetTools, CommandService::TargetTools},
        {services.emPages, CommandService::EmPages},
        {otherCharts, CommandService::Charts},
        {chartWindow(ChartWindow::Msc), CommandService::MscChart},
        {services.auxLogs, CommandService::AuxLogs},
        {services.scriptConsole, CommandService::ScriptConsole},
        {services.loadAnalysis, CommandService::LoadAnalysis},
        {services.softwareTrace, CommandService::SoftwareTrace},
        {services.busMonitor, CommandService::BusMonitor},
    };
    for (const auto& [implementation, service] : wired) {
        if (!implementation)
            c.absentServices.insert(service);
    }
    // The target tools and the engineering-mode dialogs come command by
    // command.
    const TargetToolServices* tools = services.targetTools;
    const EmPageServices* pages = services.emPages;
    const LoadAnalysisServices* loadAnalysis = services.loadAnalysis;
    const SoftwareTraceServices* softwareTrace = services.softwareTrace;
    if (tools || pages || loadAnalysis || softwareTrace) {
        c.offered = [tools, pages, loadAnalysis, softwareTrace](int id) {
            switch (ServiceOfCommand(id)) {
            case CommandService::TargetTools:
                return !tools || tools->OffersCommand(id);
            case CommandService::EmPages:
                return !pages || pages->OffersCommand(id);
            case CommandService::LoadAnalysis:
                // "RAZE - Expand..." also serves the software trace's timeline.
                return !loadAnalysis || loadAnalysis->OffersCommand(id) ||
                       (id == kCmdRazeExpand && softwareTrace && softwareTrace->OffersCommand(id));
            case CommandService::SoftwareTrace:
                return !softwareTrace || softwareTrace->OffersCommand(id);
            default:
                return true;
            }
        };
    }
    return c;
}

void QtShell::UpdateCommands() {
    if (!frame_)
        return;
    RefreshRecentMenus();
    const CommandContext context = CurrentCommandContext();
    UpdateCommandStates(frame_->Menus(), context);
    DisableUnroutedViewCommands(frame_->Menus(), frame_.get(), frame_->MdiArea()->activeSubWindow());
    frame_->CommandBarControls().UpdateEnabling(context);
}

QWidget* QtShell::DialogParent() const {
    return frame_.get();
}

LumbrixDocViews* QtShell::CurrentDocViews() const {
    return views_ ? views_->CurrentDocViews() : nullptr;
}

void QtShell::RefreshInformationView() {
    if (LumbrixDocViews* views = CurrentDocViews())
        views->AppendInformationRows();
}

// ------------------------------------------------------------ documents

CLumbrixDoc* QtShell::OpenDocumentFile(const std::string& path) {
    auto doc = std::make_unique<CLumbrixDoc>(*docHost_);
    // The bus-monitor views start over with the new log.
    app_.Services().BusMonitor().Reset();
    if (!doc->OnOpenDocument(path))
        return nullptr;
    // An opened log is saved under its own name (a capture has its file).
    if (doc->CapturePath().empty() && doc->DocumentPath().empty())
        doc->SetDocumentPath(path);
    views_->AttachDocument(*doc);
    if (outside_)
        outside_->AttachDocument(*doc);
    // The document's first frame: an empty list until the mode's views exist.
    const DocViewFrame made = views_->NewViewFrame(DocViewTemplate::L1Trace, *doc);
    if (auto* first = static_cast<CChildFrame*>(made.frame)) {
        first->SetTitle(-1, "Lumbrix");
        auto token = std::make_unique<ViewFrame>(ViewFrame{0, ViewTemplate::Layer1, true, first});
        first->SetToken(token.get());
        tokens_.push_back(std::move(token));
        first->show();
        frame_->MdiArea()->setActiveSubWindow(first);
    }
    documents_.push_back(std::move(doc));
    return documents_.back().get();
}

void QtShell::CloseDocument(CLumbrixDoc* doc) {
    for (auto it = documents_.begin(); it != documents_.end(); ++it) {
        if (it->get() == doc) {
            if (doc == app_.CurrentDocument()) {
                if (gdiFrames_)
                    gdiFrames_->OnDocumentClosing();
                if (emFrames_) {
                    emFrames_->Control().ResetForDocument();
                    emFrames_->ReleaseTxPowerView();
                }
            }
            // The capture's download calls the target through this document.
            if (doc == TargetToolCommands::CallbackDocument()) {
                app_.Services().SoftwareTrace().OnDocumentClosing();
                TargetToolCommands::SetCallbackDocument(nullptr);
            }
            app_.ForgetDocument(doc);
            DetachSleepModeView(*doc);
            // The chart reads the document (a find may run): its frame goes first.
            if (LumbrixDocViews* views = views_->DocViews(doc)) {
                if (QMdiSubWindow* chart = views->AuxFrame(kAuxMsc)) {
                    if (auto* frame = dynamic_cast<ShellViewFrame*>(chart))
                        frame->SetCloseRule({});
                    delete chart;
                }
            }
            if (outside_)
                outside_->DetachDocument(*doc);
            views_->DetachDocument(*doc);
            ReleaseTraceViews(*doc);
            documents_.erase(it);
            return;
        }
    }
}

namespace {
DocViewTemplate DocTemplateOf(ViewTemplate kind) {
    switch (kind) {
    case ViewTemplate::SystemTrace:
        return DocViewTemplate::SysTrace;
    case ViewTemplate::PsLog:
        return DocViewTemplate::PsLog;
    case ViewTemplate::Information:
        return DocViewTemplate::Information;
    default:
        // The script console and the engineering-mode windows bring their
        // own frames; until then a plain list stands in.
        return DocViewTemplate::L1Trace;
    }
}
} // namespace

ViewFrame* QtShell::CreateDocumentFrame(ViewTemplate kind, CLumbrixDoc& doc, bool visible) {
    const DocViewFrame made = views_->NewViewFrame(DocTemplateOf(kind), doc);
    auto* frame = static_cast<CChildFrame*>(made.frame);
    if (!frame)
        return nullptr;
    frame->SetTitle(2, TemplateTitle(kind));
    auto token =
        std::make_unique<ViewFrame>(ViewFrame{static_cast<int>(tokens_.size()) + 1, kind, visible, frame});
    frame->SetToken(token.get());
    tokens_.push_back(std::move(token));
    frame->setVisible(visible);
    return tokens_.back().get();
}

ViewFrame* QtShell::ActiveChildFrame() {
    QMdiSubWindow* active = frame_->MdiArea()->activeSubWindow();
    if (!active) {
        const auto list = frame_->MdiArea()->subWindowList();
        for (QMdiSubWindow* w : list) {
            if (w->isVisible()) {
                active = w;
                break;
            }
        }
    }
    auto* child = dynamic_cast<CChildFrame*>(active);
    return child ? child->Token() : nullptr;
}

void QtShell::BringToTop(ViewFrame* token) {
    if (CChildFrame* frame = FrameOf(token); frame && frame->isVisible()) {
        frame->raise();
        frame_->MdiArea()->setActiveSubWindow(frame);
    }
}

void QtShell::Register(const char* kind, int key, ViewFrame* token, bool shown) {
    CChildFrame* frame = FrameOf(token);
    if (frame)
        frame->SetViewKey(key);
    registered_[std::string(kind) + " " + std::to_string(key)] = Registration{frame, shown};
}

// The document sets the frames up: its view tables, titles, fonts and the
// first show state.
void QtShell::RegisterL1View(CLumbrixDoc& doc, int key, ViewFrame* frame, bool shown) {
    Register("L1", key, frame, shown);
    if (LumbrixDocViews* views = views_->DocViews(&doc))
        views->SetUpViewWindow(key, FrameOf(frame), shown ? kSwShow : kSwHide);
}
void QtShell::RegisterSysView(CLumbrixDoc& doc, int key, ViewFrame* frame, bool shown) {
    Register("SYS", key, frame, shown);
    if (LumbrixDocViews* views = views_->DocViews(&doc))
        views->SetUpViewWindow(key, FrameOf(frame), shown ? kSwShow : kSwHide);
}
void QtShell::RegisterInfoView(CLumbrixDoc& doc, ViewFrame* frame, bool shown) {
    Register("INFO", 1, frame, shown);
    if (LumbrixDocViews* views = views_->DocViews(&doc))
        views->SetUpViewWindow(LumbrixDocViews::kInfoKey, FrameOf(frame), shown ? kSwShow : kSwHide);
}
void QtShell::RegisterPsView(CLumbrixDoc& doc, int moduleKey, ViewFrame* frame, bool shown) {
    Register("PS", moduleKey, frame, shown);
    // The lists are filled with the module entries' (RegisterPsModuleEntries
    // comes last): one pass for all.
    if (LumbrixDocViews* views = views_->DocViews(&doc))
        views->SetUpPSModuleView(moduleKey, FrameOf(frame), shown ? kSwShow : kSwHide,
                                 LumbrixDocViews::PsListFilling::Later);
}
// An entry without window for every PS module of the database; its window
// opens when a worksheet shows it. Then the lists registered so far get the
// stored records (an opened log), in one pass off this thread behind the
// progress window: the open goes on meanwhile.
void QtShell::RegisterPsModuleEntries(CLumbrixDoc& doc) {
    LumbrixDocViews* views = views_->DocViews(&doc);
    if (!views)
        return;
    for (const auto& [key, module] : doc.Engine().filterSet.psModules) {
        if (!doc.PsModules().Contains(key))
            views->SetUpPSModuleView(key, nullptr, kSwHide, LumbrixDocViews::PsListFilling::Later);
    }
    views->FillPendingPsLists();
}
// The lists of the named filters' views rebuilt from the stored records.
void QtShell::RefilterL1Views(CLumbrixDoc& doc) {
    doc.RefilterL1Views();
}
void QtShell::RefilterPSModules(CLumbrixDoc& doc) {
    doc.RefilterPSModules();
}

TxPowerViewHandle* QtShell::TxPowerView() const {
    return emFrames_ ? emFrames_->TxPowerView() : nullptr;
}

bool QtShell::RefreshSleepModeLists() {
    CLumbrixDoc* doc = CurrentDocument();
    LumbrixDocViews* views = CurrentDocViews();
    if (!doc || !views || !views->AuxFrame(kAuxSleepMode))
        return false;
    AttachSleepModeView(*doc);
    doc->RefreshSleepModeLists();
    return true;
}

void QtShell::AttachSleepModeView(CLumbrixDoc& doc) {
    if (sleepModeViews_.count(&doc))
        return;
    ChartServices& charts = app_.Services().Charts();
    SleepModeAttachment& a = sleepModeViews_[&doc];
    a.handle = charts.CreateSleepModeView(doc);
    a.port = std::make_unique<ChartSleepModeView>(charts, a.handle);
    doc.SetSleepModeView(a.port.get());
}

void QtShell::DetachSleepModeView(CLumbrixDoc& doc) {
    const auto it = sleepModeViews_.find(&doc);
    if (it == sleepModeViews_.end())
        return;
    doc.SetSleepModeView(nullptr);
    if (it->second.handle)
        app_.Services().Charts().DestroyView(it->second.handle);
    sleepModeViews_.erase(it);
}

bool QtShell::ApplyWindowMap(CLumbrixDoc& doc) {
    LumbrixDocViews* views = views_->DocViews(&doc);
    if (!views || views->ApplyWindowMap() != 1)
        return false;
    // A worksheet that never recorded its windows gets the stored arrangement.
    const size_t ws = static_cast<size_t>(doc.CurrentWorksheet());
    if (app_.m_settings.viewMaps[ws].views.empty())
        frame_->ArrangeWindows(CMainFrame::kArrangeStored);
    return true;
}

void QtShell::FinishModeViews(CLumbrixDoc& doc) {
    // The command bar offers the modules of the database just loaded.
    if (frame_) {
        std::vector<std::pair<std::string, int>> modules;
        for (const auto& [id, name] : doc.Engine().moduleNames)
            modules.emplace_back(name, id);
        frame_->CommandBarControls().SetModules(modules);
    }
    LumbrixDocViews* views = views_->DocViews(&doc);
    if (!views)
        return;
    views->SyncPSModuleViews();
    views->RestoreWindowPlacements();
    views->RefreshPSModuleViews(nullptr);
    views->FillInformationView();
    // The result windows of find all that the opened log carries.
    views->ShowSavedFindResults();
    views->ApplyFont();
}

void QtShell::CloseModeFrames() {
    // The document closes first (it records its windows into the default
    // workspace); its frames go once it has let go of them.
    if (CLumbrixDoc* doc = app_.CurrentDocument()) {
        doc->OnFileClose();
        if (app_.CurrentDocument() == doc)
            return; // it stays (a search still runs)
        CloseDocumentFrames();
        CloseDocument(doc);
        return;
    }
    CloseDocumentFrames();
}

void QtShell::CloseDocumentFrames() {
    for (QMdiSubWindow* w : frame_->MdiArea()->subWindowList()) {
        if (auto* child = dynamic_cast<CChildFrame*>(w))
            child->SetCloseHandler({});
        if (auto* frame = dynamic_cast<ShellViewFrame*>(w))
            frame->SetCloseRule({});
        delete w;
    }
    registered_.clear();
    tokens_.clear();
}

ViewFrame* QtShell::FindL1Frame(CLumbrixDoc&, int key) {
    CChildFrame* f = RegisteredFrame("L1 " + std::to_string(key));
    return f ? f->Token() : nullptr;
}
ViewFrame* QtShell::FindPsFrame(CLumbrixDoc&, int moduleKey) {
    CChildFrame* f = RegisteredFrame("PS " + std::to_string(moduleKey));
    return f ? f->Token() : nullptr;
}

CChildFrame* QtShell::RegisteredFrame(const std::string& name) const {
    const auto it = registered_.find(name);
    return it == registered_.end() ? nullptr : it->second.frame.data();
}

// ------------------------------------------------------------ main frame

void QtShell::SetGpsStatusInvalid() {
    frame_->ShowGpsStatus(false);
}
void QtShell::ResetThroughputDisplay() {
    frame_->ResetThroughputDisplay();
}
// The auto-save bar's controls come with the command bars.
void QtShell::LoadAutoSaveBar(const RegData& settings) {
    RegData copy = settings;
    frame_->CommandBarControls().ExchangeAutoSaveBar(copy, false);
}
void QtShell::RefreshStatusPanes() {
    frame_->ShowTargetVersions();
}
void QtShell::PrepareTimePanel(bool shownBySettings) {
    frame_->ShowTimePanel(shownBySettings);
}
void QtShell::SetWorksheetCount(size_t count) {
    CWorksheetPanel* panel = frame_->WorksheetPanel();
    panel->LoadTabs(static_cast<int>(count));
    if (CLumbrixDoc* doc = app_.CurrentDocument())
        panel->SelectTab(doc->CurrentWorksheet());
}
void QtShell::LoadInjectTemplate(const std::string& path) {
    frame_->CommandBarControls().LoadCommandList(path, false);
}
void QtShell::ShowOptionalBars(bool command, bool atCommand, bool autoClear, bool autoDump) {
    frame_->ShowCommandBars(atCommand, command, autoClear, autoDump);
}
void QtShell::RebuildViewAndValidationMenus() {
    BuildRuntimeMenus();
}
void QtShell::OpenReplayDialog() {}
void QtShell::ShowScriptDocument() {
    app_.CreateScriptDocument();
}
void QtShell::PlaceScriptFrame(CLumbrixDoc& doc) {
    views_->PlaceScriptFrame(doc);
}
void QtShell::InvalidatePSModuleViews(CLumbrixDoc& doc) {
    if (LumbrixDocViews* views = views_->DocViews(&doc))
        views->InvalidatePSModuleViews();
}

void QtShell::RunCommand(int id) {
    if (app_.OnModeCommand(id) || app_.OnConnectionCommand(id))
        return;
    MainMenus& menus = frame_->Menus();
    if (QAction* action = menus.Action(id); action && menus.IsConnected(id)) {
        // As a menu choice would, by the command's state now (the idle-time
        // update may not have run since the state changed).
        const CommandState state = EvaluateCommand(id, CurrentCommandContext());
        action->setEnabled(state.enabled);
        if (state.enabled)
            action->trigger();
        return;
    }
    if (OnRuntimeCommand(id))
        return;
    // A command of the active view's own menu (the software-trace
    // timeline's display commands), as its context menu would run it.
    if (!menus.Action(id) && RunActiveViewCommand(frame_->MdiArea()->activeSubWindow(), id))
        return;
    // A command of the menus whose handler is not there (a neighbour that is
    // not installed) is greyed: it is ignored as its menu item would be.
    if (menus.Action(id))
        return;
    std::fprintf(stderr, "lumbrix: command %d is not available yet\n", id);
}

bool QtShell::OnRuntimeCommand(int id) {
    if (id >= kCmdValidationItemFirst && id <= kCmdValidationItemLast) {
        if (validationCommand_)
            validationCommand_(id);
        return validationCommand_ != nullptr;
    }
    // One layer-1 or PS view per filter of multi-filter mode.
    if ((id >= kCmdPsFilterViewFirst && id <= kCmdPsFilterViewLast) ||
        (id >= kCmdL1FilterViewFirst && id <= kCmdL1FilterViewLast)) {
        views_->OnTraceViewCommand(id);
        return true;
    }
    // The user's outside commands run on the current log.
    if (id >= kCmdExternalFirst && id <= kCmdExternalLast) {
        if (CLumbrixDoc* doc = app_.CurrentDocument())
            doc->OnExternalCommand(static_cast<unsigned>(id));
        return true;
    }
    // Engineering pages, their SIM entries and the Tx power sets.
    return emFrames_ && emFrames_->OnRuntimeCommand(id);
}

void QtShell::PostCommand(int id) {
    QTimer::singleShot(0, frame_.get(), [this, id] { RunCommand(id); });
}

// ------------------------------------------------------------ connection

namespace {
// Shows the GPS reader's fix reports while no main-window receiver of the
// frame's own is registered.
class GpsStatusReceiver : public MessageReceiver {
public:
    explicit GpsStatusReceiver(CMainFrame& frame) : frame_(frame) {}
    ~GpsStatusReceiver() override { DetachReceiver(); }
    void OnMessage(WindowMessage& message) override {
        if (message.id == UM_GPS_STATUS)
            frame_.ShowGpsStatus(message.wParam == 1);
    }

private:
    CMainFrame& frame_;
};
} // namespace

// The command bars' controls (the "Clear when Connect" box, the auto-save
// and auto-dump bars) come with the bars; until then their defaults hold:
// the box is checked, the auto-save bar leaves the settings as they are and
// the auto-dump option is off.
bool QtShell::IsClearWhenConnectChecked() {
    return frame_->CommandBarControls().IsClearWhenConnectChecked();
}

void QtShell::SetClearWhenConnectChecked(bool on) {
    frame_->CommandBarControls().SetClearWhenConnectChecked(on);
}
void QtShell::ResetConnectionFlags() {
    frame_->ResetConnectionFlags();
}
void QtShell::StoreAutoSaveBar(RegData& settings) {
    frame_->CommandBarControls().ExchangeAutoSaveBar(settings, true);
}
bool QtShell::IsAutoDumpOn() {
    return frame_->CommandBarControls().IsAutoDumpOn();
}
void QtShell::StartXonTimer() {
    frame_->StartXonTimer();
}
void QtShell::StartAutoClearTimers() {
    frame_->StartAutoClearTimers();
}
void QtShell::StartThroughputTimer() {
    frame_->StartThroughputTimer();
}
// A new connection tells the target again what the open windows need.
void QtShell::StartEngineeringTimers() {
    if (emFrames_)
        emFrames_->Control().ReenterEngineeringMode();
}
void QtShell::ShowThroughput(int kbps, bool psActive, bool l1Active) {
    frame_->ShowThroughput(kbps, psActive, l1Active);
}
void QtShell::FinishConnectedState() {
    UpdateCommands();
}
bool QtShell::IsDumpBusy() const {
    return app_.Services().TargetTools().MemoryDumpInProgress();
}

// The memory dump reads the target over the connection that goes: its
// dialog is cancelled (which ends the dump).
void QtShell::CancelConnectionDialog() {
    TargetToolServices& tools = app_.Services().TargetTools();
    if (tools.IsDialogOpen(ToolDialog::MemoryDump))
        tools.MemoryDumpOnCancel();
}
void QtShell::LeaveEngineeringMode() {
    if (emFrames_)
        emFrames_->Control().LeaveEm();
}
bool QtShell::StartStatisticsRetrieval() {
    return outside_ && outside_->StartStatisticsRetrieval();
}

void QtShell::DeliverMainFrameMessage(uint32_t id, bool synchronous) {
    const ReceiverRef window = ::MainWindowReceiver();
    if (!window)
        return;
    if (synchronous)
        SendMessageTo(window, id);
    else
        PostMessageTo(window, id);
}

// The document's long work runs on this thread. Only the progress window is
// repainted while it runs: no events are processed, so no timer, posted
// message or command can reach the document in the middle of its work.
bool QtShell::OpenDocumentProgress() {
    if (QThread::currentThread() != qApp->thread())
        return true;
    if (!documentProgress_) {
        documentProgress_ = new CProgressDlg(frame_.get());
        QObject::connect(documentProgress_.data(), &QDialog::rejected, documentProgress_.data(),
                         [this] { documentProgressCancelled_ = true; });
    }
    documentProgress_->Restart();
    documentProgress_->show();
    documentProgress_->repaint();
    return true;
}

void QtShell::ShowDocumentProgress(const std::string& caption, int64_t top, int64_t position) {
    if (!documentProgress_ || QThread::currentThread() != qApp->thread())
        return;
    if (documentProgress_->ShowStep(QString::fromStdString(caption), top, position))
        documentProgress_->repaint();
}

void QtShell::CloseDocumentProgress() {
    if (documentProgress_) {
        documentProgress_->SetCancellable(false);
        documentProgress_->hide();
    }
}

void QtShell::SetDocumentProgressCancellable(bool on) {
    if (!documentProgress_)
        return;
    documentProgressCancelled_ = false;
    documentProgress_->SetCancellable(on);
}

bool QtShell::DocumentProgressCancelled() const {
    return documentProgressCancelled_;
}

RecordHandlerHost* QtShell::DocumentHandlerHost(CLumbrixDoc& doc) {
    return outside_ ? outside_->HandlerHostOf(doc) : nullptr;
}

ReceiverRef QtShell::MainWindowReceiver() {
    if (ReceiverRef window = ::MainWindowReceiver())
        return window;
    if (!gpsStatusReceiver_)
        gpsStatusReceiver_ = std::make_unique<GpsStatusReceiver>(*frame_);
    return gpsStatusReceiver_->Ref();
}

void QtShell::ShowStatusDialog(const std::string& text, const std::string& secondLine) {
    if (unattended_)
        return;
    auto dialog = std::make_unique<QWidget>(frame_.get(), Qt::Dialog);
    dialog->setWindowTitle("Lumbrix");
    auto* layout = new QVBoxLayout(dialog.get());
    layout->addWidget(new QLabel(QString::fromStdString(text)));
    layout->addWidget(new QLabel(QString::fromStdString(secondLine)));
    dialog->show();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    statusDialog_ = std::move(dialog);
}

void QtShell::CloseStatusDialog() {
    statusDialog_.reset();
}

void QtShell::WaitKeepingUiAlive(int ms) {
    // The windows paint and timers run; what the user types waits, so that
    // no command starts in the middle of the one that waits.
    QElapsedTimer clock;
    clock.start();
    do {
        const qint64 left = ms - clock.elapsed();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents,
                                        static_cast<int>(left > 0 ? std::min<qint64>(left, 50) : 0));
    } while (clock.elapsed() < ms);
}

void QtShell::StartDumpBatch() {
    app_.RunDumpBatchFromSettings();
}

// ------------------------------------------------------------ dialogs

void QtShell::ShowMessage(const std::string& text) {
    messages_.push_back(text);
    if (unattended_) {
        std::fprintf(stderr, "lumbrix: %s\n", text.c_str());
        return;
    }
    QMessageBox::information(DialogParent(), "Lumbrix", QString::fromStdString(text));
}

int QtShell::AskYesNoCancel(const std::string& text) {
    if (unattended_) {
        // Nobody answers: the question is told and cancelled.
        std::fprintf(stderr, "lumbrix: %s (answered Cancel)\n", text.c_str());
        return 2;
    }
    const auto answer = QMessageBox::question(DialogParent(), "Lumbrix", QString::fromStdString(text),
                                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    return answer == QMessageBox::Yes ? 0 : answer == QMessageBox::No ? 1 : 2;
}

namespace {
QString RecentFolder(const CTwoRecentFileList* list) {
    return list ? QString::fromStdString(list->GetRecentFolder()) : QString();
}
} // namespace

bool QtShell::AskOpenLogPath(std::string& path) {
    if (unattended_) {
        // Nobody answers: the question is told and cancelled.
        std::fprintf(stderr, "lumbrix: %s (answered Cancel)\n", "Open (log file)");
        return false;
    }
    const QString chosen = QFileDialog::getOpenFileName(
        DialogParent(), "Open", RecentFolder(app_.RecentLogs()),
        "Log file (*.lmg);;Capture left by an ended run (Lum*.TMP Lum*.tmp);;All files (*)");
    if (chosen.isEmpty())
        return false;
    path = chosen.toStdString();
    return true;
}

std::vector<int> QtShell::AskOrphanCaptures(const std::vector<OrphanCapture>& files) {
    std::vector<int> choices(files.size(), CLumbrixApp::kOrphanLeave);
    if (unattended_ && !IsControlChooserInstalled()) {
        for (const OrphanCapture& f : files)
            std::fprintf(stderr, "lumbrix: capture left by an ended run: %s\n", f.path.c_str());
        return choices;
    }
    CRecoverCapturesDlg dialog(DialogParent(), files);
    if (GetControlChooser().RunDialog(dialog) == QDialog::Accepted)
        choices = dialog.Choices();
    return choices;
}

bool QtShell::AskSaveLogPath(std::string& path) {
    if (unattended_ && !IsControlChooserInstalled()) {
        // Nobody answers: the question is told and cancelled.
        std::fprintf(stderr, "lumbrix: %s (answered Cancel)\n", "Save As (log file)");
        return false;
    }
    QFileDialog dialog(DialogParent(), "Save As", RecentFolder(app_.RecentLogs()),
                       "Log file (*.lmg);;All files (*)");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("lmg");
    if (!path.empty())
        dialog.selectFile(QString::fromStdString(path));
    if (GetControlChooser().RunDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    path = dialog.selectedFiles().front().toStdString();
    return true;
}

bool QtShell::AskYesNo(const std::string& text, const std::string& caption) {
    if (unattended_) {
        std::fprintf(stderr, "lumbrix: %s (answered No)\n", text.c_str());
        return false;
    }
    return QMessageBox::question(DialogParent(), QString::fromStdString(caption),
                                 QString::fromStdString(text),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

namespace {
// "Dump file (*.dmp)|*.dmp||" -> "Dump file (*.dmp)" (the description
// carries the pattern).
QString QtFilter(const std::string& filter) {
    QStringList parts = QString::fromStdString(filter).split('|', Qt::SkipEmptyParts);
    QStringList names;
    for (int i = 0; i < parts.size(); i += 2)
        names << parts[i];
    return names.join(";;");
}
} // namespace

bool QtShell::AskOpenFilePath(const std::string& filter, const std::string&, std::string& path) {
    if (unattended_ && !IsControlChooserInstalled()) {
        // Nobody answers: the question is told and cancelled.
        std::fprintf(stderr, "lumbrix: %s (answered Cancel)\n", "Open");
        return false;
    }
    QFileDialog dialog(DialogParent(), "Open", RecentFolder(app_.RecentLogs()), QtFilter(filter));
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (GetControlChooser().RunDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    path = dialog.selectedFiles().front().toStdString();
    return true;
}

bool QtShell::AskSaveFilePath(const std::string& filter, const std::string& defaultExtension,
                              std::string& path) {
    if (unattended_) {
        // Nobody answers: the question is told and cancelled.
        std::fprintf(stderr, "lumbrix: %s (answered Cancel)\n", "Save As");
        return false;
    }
    QFileDialog dialog(DialogParent(), "Save As", RecentFolder(app_.RecentLogs()), QtFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QString::fromStdString(defaultExtension));
    if (!path.empty())
        dialog.selectFile(QString::fromStdString(path));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    path = dialog.selectedFiles().front().toStdString();
    return true;
}

// The base of automatic names, from the default-log-path dialog.
bool QtShell::AskAutoSaveBase(std::string& base) {
    if (unattended_) {
        // Nobody answers: the question is told and cancelled.
        std::fprintf(stderr, "lumbrix: %s (answered Cancel)\n", "Default log path");
        return false;
    }
    return RunDefaultLogPathDialog(DialogParent(), app_, base);
}

void QtShell::SetMainWindowText(const std::string& text) {
    frame_->setWindowTitle(QString::fromStdString(text));
}

// The database path dialog; the second database is asked for in DNT mode.
bool QtShell::RunDatabasePathDialog(RegData& settings, bool dnt) {
    if (unattended_) {
        // Nobody answers: the question is told and cancelled.
        std::fprintf(stderr, "lumbrix: %s (answered Cancel)\n", "Set Database Path");
        return false;
    }
    return ::RunDatabasePathDialog(DialogParent(), app_, settings, dnt);
}

// ------------------------------------------------------------ main frame owner

LiveState QtShell::State() const {
    return app_.m_loggingState.State();
}
LiveMode QtShell::Mode() const {
    return app_.m_loggingState.Mode();
}
CLumbrixDoc* QtShell::CurrentDocument() const {
    return app_.CurrentDocument();
}
void QtShell::ClearAndRestart() {
    app_.ClearAndRestart();
}
bool QtShell::AutoGdiSnapshotOn() const {
    return app_.m_bAutoGdiSnapshot;
}
// The options remote control reads and sets are the menu's check marks.
bool QtShell::IsOptionOn(int commandId) const {
    return EvaluateCommand(commandId, CurrentCommandContext()).checked;
}
void QtShell::SetOption(int commandId, bool on) {
    if (IsOptionOn(commandId) == on)
        return;
    if (QAction* action = frame_->Menus().Action(commandId); action && frame_->Menus().IsConnected(commandId))
        action->trigger();
}
bool QtShell::IsOfflineParse() const {
    return app_.m_bOfflineParse;
}
void QtShell::SetPendingSaveAs(const std::string& path) {
    app_.m_strPendingSaveAs = path;
}
void QtShell::SetLinkVariant(int variant) {
    app_.m_settings.flowControl = variant;
}
void QtShell::SetConnectionKind(int kind) {
    app_.m_settings.connMode = kind;
}
void QtShell::SetReconnectSamePort(bool on) {
    app_.m_settings.usbReconnectSamePort = on ? 1 : 0;
}
void QtShell::StopReplay() {
    app_.StopReplay();
}
RegData* QtShell::Settings() {
    return &app_.m_settings;
}
bool QtShell::SaveAllPsAsText(const std::string& path) {
    CLumbrixDoc* doc = app_.CurrentDocument();
    if (!doc)
        return false;
    PsViewContext& views = PsViewsOf(*doc, doc->Host().Settings());
    PsTextExportRequest request;
    request.path = path;
    return ::SaveAllPsAsText(views.Source(), &doc->Engine(),
                             MakePsFormatOptions(doc->Host().Settings(), false, views.Source().MessageIdOf(kPsGpdMessageName)),
                             request);
}

void QtShell::OnSaveAllPsAsText() {
    CLumbrixDoc* doc = app_.CurrentDocument();
    if (!doc || PsViewsOf(*doc, doc->Host().Settings()).Source().RecordCount() <= 0)
        return;
    std::string path;
    if (!AskSaveFilePath("Text file (*.txt)|*.txt|All files (*.*)|*.*||", "txt", path))
        return;
    SaveAllPsAsTextShown(path);
}

bool QtShell::SaveAllPsAsTextShown(const std::string& path) {
    CLumbrixDoc* doc = app_.CurrentDocument();
    if (!doc)
        return false;
    PsViewContext& views = PsViewsOf(*doc, doc->Host().Settings());
    // The records are written on a thread of their own under the document's
    // progress window, which offers Cancel; the main queue's messages wait
    // meanwhile, so no remote command or script request reaches the document
    // in the middle of the export. Its messages are shown once it ended.
    std::vector<std::string> texts;
    std::atomic<int64_t> written{0};
    std::atomic<bool> stop{false};
    const int64_t total = views.Source().RecordCount();
    PsTextExportRequest request;
    request.path = path;
    request.message = [&texts](const std::string& text) { texts.push_back(text); };
    request.progress = [&written, &stop](int64_t done, int64_t) {
        written.store(done, std::memory_order_relaxed);
        return !stop.load();
    };
    const PsFormatOptions options =
        MakePsFormatOptions(doc->Host().Settings(), false, views.Source().MessageIdOf(kPsGpdMessageName));
    bool ok = false;
    DocumentWork work;
    work.caption = kSavingPsText;
    work.run = [&] { ok = ::SaveAllPsAsText(views.Source(), &doc->Engine(), options, request); };
    work.total = [total] { return total; };
    work.done = [&written] { return written.load(std::memory_order_relaxed); };
    work.cancel = [&stop] { stop = true; };
    work.holdMessages = true;
    RunDocumentWork(*doc, work);
    for (const std::string& text : texts)
        ShowMessage(text);
    return ok;
}

bool QtShell::HasCurrentDocument() const {
    return app_.CurrentDocument() != nullptr;
}
bool QtShell::IsLoggingSuspended() const {
    return app_.CurrentDocument() && app_.CurrentDocument()->IsPaused();
}
int QtShell::ArrangementChoice() const {
    return app_.m_settings.windowArrangement;
}
void QtShell::SetArrangementChoice(int how) {
    app_.m_settings.windowArrangement = how;
}
bool QtShell::AddThroughputInfo() const {
    return app_.m_settings.addThroughputInfo != 0;
}
void QtShell::LogLumInfo(const std::string& text) {
    app_.LogLumInfo(text);
}
void QtShell::ApplyFont() {
    if (LumbrixDocViews* views = CurrentDocViews())
        views->ApplyFont();
}

void QtShell::InstallWorkspaceHooks(AppWorkspaces& workspaces) {
    workspaces.recordWindowPlacements = [this](CLumbrixDoc& doc) {
        if (LumbrixDocViews* views = views_->DocViews(&doc))
            views->RecordWindowPlacements();
    };
    workspaces.applyWorkspaceViews = [this](CLumbrixDoc& doc) {
        // The opened workspace's worksheets: its first one is shown.
        frame_->WorksheetPanel()->LoadTabs(static_cast<int>(app_.m_settings.viewMaps.size()));
        doc.SetCurrentWorksheet(0);
        LumbrixDocViews* views = views_->DocViews(&doc);
        if (!views || !views->ApplyWindowMap())
            return;
        views->SyncPSModuleViews();
        views->RestoreWindowPlacements();
        views->RefreshPSModuleViews(nullptr);
    };
}

// ------------------------------------------------------------ views owner

RegData& QtShell::ViewSettings() {
    return app_.m_settings;
}
const ShellServices& QtShell::ViewServices() const {
    return app_.Services();
}
int QtShell::ViewLoggingState() const {
    return app_.m_loggingState.StateNumber();
}
int QtShell::ViewLoggingMode() const {
    return app_.m_loggingState.ModeNumber();
}
void QtShell::CreateScriptDocument() {
    app_.CreateScriptDocument();
}
RegData& QtShell::WorksheetSettings() {
    return app_.m_settings;
}
LumbrixDocViews* QtShell::WorksheetDocViews() {
    return CurrentDocViews();
}
ScriptConsoleServices& QtShell::WorksheetConsole() {
    return app_.Services().ScriptConsole();
}

void QtShell::SyncRecord(const uint8_t* data, size_t size) {
    app_.m_syncSwitch.OnHubData(size, data);
}

SyncOtherViews QtShell::SyncFrames() const {
    SyncOtherViews others;
    const ShellServices& services = app_.Services();
    // The comment frame of the current log, when it is shown.
    if (CLumbrixDoc* doc = app_.CurrentDocument()) {
        if (CCommentChildFrame* comments = CCommentChildFrame::VisibleFrameOf(&doc->Comments())) {
            others.comments.exists = true;
            others.comments.visible = true;
            others.comments.sync = [comments](const SyncToken_Struct& token) {
                comments->View()->SyncFromToken(token);
            };
        }
    }
    // The message sequence chart of the current log, when it is shown.
    if (CLumbrixDoc* doc = app_.CurrentDocument()) {
        ChartServices& charts = services.Charts();
        if (MscViewHandle* msc = charts.MscViewOf(*doc); msc && charts.IsMscViewVisible(msc)) {
            others.mscChart.exists = true;
            others.mscChart.visible = true;
            others.mscChart.sync = [&services, msc](const SyncToken_Struct& token) {
                services.Charts().SyncTo(msc, token);
            };
        }
    }
    // Every bus-monitor view (a view ignores the token it sends itself).
    others.busMonitor = [&services](const SyncToken_Struct& token) {
        BusMonitorServices& monitor = services.BusMonitor();
        for (BmViewHandle* view : monitor.Views())
            monitor.SyncBySyncToken(view, token);
    };
    // The load analysis's timeline (it ignores the token it sends itself).
    others.loadAnalysis = [&services](const SyncToken_Struct& token) { services.LoadAnalysis().OnSyncToken(token); };
    // The software trace's timeline (it ignores the token it sends itself).
    others.softwareTrace = [&services](const SyncToken_Struct& token) { services.SoftwareTrace().OnSyncToken(token); };
    if (GdiSnapshotHandle* gdi = VisibleGdiSnapshotView()) {
        others.gdiSnapshot.exists = true;
        others.gdiSnapshot.visible = true;
        others.gdiSnapshot.sync = [&services, gdi](const SyncToken_Struct& token) {
            services.AuxLogs().SyncBySyncToken(gdi, token);
        };
    }
    return others;
}

// ---------------------------------------------------------------- run-time menus, scripts

void QtShell::BuildRuntimeMenus() {
    if (!frame_)
        return;
    RuntimeMenuInputs inputs;
    CLumbrixDoc* doc = app_.CurrentDocument();
    inputs.hasDocument = doc != nullptr;
    inputs.mode = static_cast<int>(app_.m_loggingState.Mode());
    inputs.state = static_cast<int>(app_.m_loggingState.State());
    if (doc) {
        for (const L1ValidationDef& entry : doc->Engine().filterSet.l1Validations)
            inputs.validationNames.push_back(entry.name);
        inputs.simCount = doc->SimCount();
    }
    inputs.multiFilterMode = app_.m_settings.multiFilterMode != 0;
    for (const FilterSetting& filter : app_.m_settings.namedFilters)
        inputs.filters.emplace_back(filter.name, filter.viewSlot);
    ValidationMenuBuilder inserter;
    const std::optional<std::vector<ExternalMenuCommand>> external = ReadExternalCommandFile();
    // The document runs item 51400 + i as command i of the same file.
    if (external)
        ReloadExternalCommandTable();
    frame_->Runtime().Build(frame_->menuBar(), inputs, inserter, external);
}

int QtShell::OnTclL1Validation(const std::string& casePath, const std::string& parameters) {
    if (!frame_ || !frameHosts_)
        return 0;
    MenuBarValidationTree tree(frame_->menuBar());
    L1ValidationRunner runner(tree, *frameHosts_);
    return runner.OnTclL1Validation(casePath, parameters);
}

std::vector<EmFrameView> QtShell::VisibleEmFrames() const {
    return emFrames_ ? emFrames_->VisibleFrames() : std::vector<EmFrameView>{};
}

GdiSnapshotHandle* QtShell::VisibleGdiSnapshotView() const {
    return gdiFrames_ ? gdiFrames_->VisibleView() : nullptr;
}

bool QtShell::EngineeringModeEntered() const {
    return emFrames_ && emFrames_->Control().IsEmEntered();
}

void QtShell::RestoreEmGraph(int32_t id) {
    if (emFrames_)
        emFrames_->Control().RestoreEmGraph(id);
}

void QtShell::ForwardVtEmConfig(const PS_Trc_Prim& record) {
    if (emFrames_)
        emFrames_->Control().ForwardVtEmConfig(record);
}

void QtShell::ActivateEngineeringPage(int page) {
    if (emFrames_)
        emFrames_->Control().SetIratPage(page);
}

void QtShell::CloseEngineeringFrame(int n) {
    if (emFrames_)
        emFrames_->DestroyFrame(n);
}

bool QtShell::OnFrameMessage(WindowMessage& message) {
    if (emFrames_ && emFrames_->OnMessage(message))
        return true;
    switch (message.id) {
    case UM_TCL_L1VALIDATION: {
        const auto* request = static_cast<const L1ValidationRequest*>(message.payload.Get());
        message.result = request ? OnTclL1Validation(request->casePath, request->parameters) : 0;
        return true;
    }
    case UM_TCL_SETVISIBLEFILTER: {
        CLumbrixDoc* doc = app_.CurrentDocument();
        // The name comes as the message's own text (a bounded send from
        // another thread) or, from this thread, as a pointer.
        const auto* owned = static_cast<const std::string*>(message.payload.Get());
        const char* name = owned ? owned->c_str() : reinterpret_cast<const char*>(message.lParam);
        // The visible-messages filter parts of the settings.
        VisibleFilterSources sources{&app_.m_settings.extraPsModuleFilters, &app_.m_settings.extraSapFilters,
                                     {}, {}, {}};
        if (doc) {
            sources.slavePsModules = doc->Engine().slaveFilterSet.psModules;
            sources.slaveSaps = doc->Engine().slaveFilterSet.psSaps;
            sources.l1Modules = doc->Engine().filterSet.l1Modules;
        }
        message.result = OnTclSetVisibleFilter(doc != nullptr, app_.m_loggingState.State(),
                                               app_.Services().Filters(), sources, name ? name : "");
        return true;
    }
    case UM_TCL_SETDEFAULTFILTER: {
        const auto* owned = static_cast<const std::string*>(message.payload.Get());
        const char* name = owned ? owned->c_str() : reinterpret_cast<const char*>(message.lParam);
        message.result = targetCommands_ && name ? targetCommands_->OnSetDefaultFilterByName(name) : 0;
        return true;
    }
    case UM_INJECT_ASSERT_CALLBACK:
        message.result = targetCommands_ ? targetCommands_->OnInjectAssertCallback() : 0;
        return true;
    case UM_AUTOSAVE_NOTICE_CLOSED:
        // "&EXIT": the list starts again and the notice goes.
        docHost_->ClearSplitPaths();
        if (autoSaveNotice_)
            autoSaveNotice_->deleteLater();
        autoSaveNotice_ = nullptr;
        message.result = 1;
        return true;
    default:
        return outside_ && outside_->OnMessage(message);
    }
}

ScriptSearchView* QtShell::SearchView(ScriptView view) {
    if (!app_.CurrentDocument())
        return nullptr;
    if (!scriptSearch_)
        scriptSearch_ = std::make_unique<ScriptSearchViews>();
    const char* name = view == ScriptView::SystemTrace ? "SYS 0" : view == ScriptView::PsIntegrated ? "PS -1" : "INFO 1";
    return scriptSearch_->Find(view, RegisteredFrame(name));
}

bool QtShell::SendFilters() {
    return targetCommands_ && targetCommands_->SendFilters();
}

void QtShell::SetSleepMode(bool enabled) {
    if (targetCommands_)
        targetCommands_->SetSleepMode(enabled);
}
