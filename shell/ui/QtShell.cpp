#include "QtShell.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QLabel>
#include <QVBoxLayout>
#include <QListWidget>
#include <QMdiArea>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <cstdio>

#include "CChildFrame.h"
#include "CLumbrixApp.h"
#include "CMainFrame.h"
#include "CTwoRecentFileList.h"
#include "CommandRules.h"
#include "DialogCommands.h"
#include "LumbrixDoc.h"
#include "MainCommandIds.h"
#include "MainFrameMessages.h"
#include "MainMenus.h"
#include "QtTimerService.h"
#include "TargetCapability.h"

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

QtShell::QtShell(CLumbrixApp& app) : app_(app), docHost_(app) {}

QtShell::~QtShell() {
    // The application lets go of its document first (its readers stop),
    // then the frames (they refer to the documents), then the documents.
    for (const auto& doc : documents_)
        app_.ForgetDocument(doc.get());
    app_.SetTimers(nullptr);
    registered_.clear();
    statusDialog_.reset();
    frame_.reset();
    documents_.clear();
    gpsStatusReceiver_.reset();
}

bool QtShell::CreateMainFrame() {
    timers_ = std::make_unique<QtTimerService>();
    frame_ = std::make_unique<CMainFrame>(*this, timers_.get());
    app_.SetTimers(timers_.get());
    frame_->setWindowTitle("Lumbrix");
    frame_->setAcceptDrops(true);
    ConnectApplicationCommands();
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
    menus.Connect(kCmdAbout, [this] {
        QMessageBox::about(DialogParent(), "About Lumbrix",
                           QString("Lumbrix %1").arg(CLumbrixApp::GetVersionText()));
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
    c.suspended = IsLoggingSuspended();
    c.offlineParse = app_.m_bOfflineParse;
    c.multiFilterMode = app_.m_settings.multiFilterMode != 0;
    for (const auto& [name, reg] : registered_) {
        if (reg.frame && reg.frame->isVisible() && name.rfind("L1 ", 0) == 0)
            c.shownViewKeys.insert(std::stoi(name.substr(3)));
    }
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
    c.options.autoRetryTransfer = app_.m_bAutoRetryTransfer;
    c.options.showFrameInfo = app_.m_bShowFrameInfo != 0;
    SetCapabilities(c, TargetCapability::Global());
    return c;
}

void QtShell::UpdateCommands() {
    if (!frame_)
        return;
    RefreshRecentMenus();
    UpdateCommandStates(frame_->Menus(), CurrentCommandContext());
}

QWidget* QtShell::DialogParent() const {
    return frame_.get();
}

CChildFrame* QtShell::NewFrame(const std::string& title, int key) {
    auto* frame = new CChildFrame;
    auto* list = new QListWidget(frame);
    list->setUniformItemSizes(true);
    frame->setWidget(list);
    frame->SetTitle(key, title);
    frame->SetCloseHandler([this](CChildFrame& f, bool closing) { OnFrameClose(f, closing); });
    frame_->MdiArea()->addSubWindow(frame);
    return frame;
}

// ------------------------------------------------------------ documents

CLumbrixDoc* QtShell::OpenDocumentFile(const std::string& path) {
    auto doc = std::make_unique<CLumbrixDoc>(docHost_);
    if (!doc->OnOpenDocument(path))
        return nullptr;
    // The document's first frame: an empty list until the mode's views exist.
    CChildFrame* first = NewFrame("Lumbrix", -1);
    auto token = std::make_unique<ViewFrame>(ViewFrame{0, ViewTemplate::Layer1, true, first});
    first->SetToken(token.get());
    tokens_.push_back(std::move(token));
    first->show();
    frame_->MdiArea()->setActiveSubWindow(first);
    documents_.push_back(std::move(doc));
    return documents_.back().get();
}

void QtShell::CloseDocument(CLumbrixDoc* doc) {
    for (auto it = documents_.begin(); it != documents_.end(); ++it) {
        if (it->get() == doc) {
            app_.ForgetDocument(doc);
            documents_.erase(it);
            return;
        }
    }
}

ViewFrame* QtShell::CreateDocumentFrame(ViewTemplate kind, CLumbrixDoc& doc, bool visible) {
    (void)doc;
    CChildFrame* frame = NewFrame(TemplateTitle(kind), 2);
    auto token = std::make_unique<ViewFrame>(ViewFrame{static_cast<int>(tokens_.size()) + 1, kind, visible, frame});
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

void QtShell::RegisterL1View(CLumbrixDoc&, int key, ViewFrame* frame, bool shown) {
    Register("L1", key, frame, shown);
    if (key == -1 && FrameOf(frame))
        FrameOf(frame)->setVisible(shown);
}
void QtShell::RegisterSysView(CLumbrixDoc&, int key, ViewFrame* frame, bool shown) {
    Register("SYS", key, frame, shown);
}
void QtShell::RegisterInfoView(CLumbrixDoc&, ViewFrame* frame, bool shown) {
    Register("INFO", 1, frame, shown);
}
void QtShell::RegisterPsView(CLumbrixDoc&, int moduleKey, ViewFrame* frame, bool shown) {
    Register("PS", moduleKey, frame, shown);
    if (CChildFrame* f = FrameOf(frame)) {
        if (moduleKey == -1)
            f->setWindowTitle("PS Integrated");
        else if (moduleKey == -50)
            f->setWindowTitle("PS TracePeer");
    }
}
// The PS module windows and the filtered views come with the trace views.
void QtShell::RegisterPsModuleEntries(CLumbrixDoc&) {}
void QtShell::RefilterL1Views(CLumbrixDoc&) {}
void QtShell::RefilterPSModules(CLumbrixDoc&) {}

bool QtShell::ApplyWindowMap(CLumbrixDoc&) {
    frame_->ArrangeWindows(CMainFrame::kArrangeStored);
    return true;
}

void QtShell::FinishModeViews(CLumbrixDoc&) {}

void QtShell::CloseModeFrames() {
    for (QMdiSubWindow* w : frame_->MdiArea()->subWindowList()) {
        if (auto* child = dynamic_cast<CChildFrame*>(w))
            child->SetCloseHandler({});
        w->setAttribute(Qt::WA_DeleteOnClose, true);
        delete w;
    }
    registered_.clear();
    tokens_.clear();
    if (CLumbrixDoc* doc = app_.CurrentDocument()) {
        doc->OnFileClose();
        CloseDocument(doc);
    }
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
    return it == registered_.end() ? nullptr : it->second.frame;
}

void QtShell::OnFrameClose(CChildFrame& frame, bool closing) {
    for (auto it = registered_.begin(); it != registered_.end(); ++it) {
        if (it->second.frame != &frame)
            continue;
        if (closing) {
            registered_.erase(it);
        } else {
            // The view stays; its stored show state decides what is seen.
            frame.setVisible(it->second.shown);
        }
        return;
    }
}

// ------------------------------------------------------------ main frame

void QtShell::SetGpsStatusInvalid() {
    frame_->ShowGpsStatus(false);
}
void QtShell::ResetThroughputDisplay() {
    frame_->ResetThroughputDisplay();
}
// The auto-save bar's controls come with the command bars.
void QtShell::LoadAutoSaveBar(const RegData&) {}
void QtShell::RefreshStatusPanes() {
    frame_->ShowTargetVersions();
}
void QtShell::PrepareTimePanel(bool shownBySettings) {
    frame_->ShowTimePanel(shownBySettings);
}
void QtShell::SetWorksheetCount(size_t count) {
    QTabBar* tabs = frame_->WorksheetTabs();
    while (static_cast<size_t>(tabs->count()) < count)
        tabs->addTab(QString("Worksheet %1").arg(tabs->count() + 1));
    while (static_cast<size_t>(tabs->count()) > count && tabs->count() > 1)
        tabs->removeTab(tabs->count() - 1);
}
void QtShell::LoadInjectTemplate(const std::string&) {}
void QtShell::ShowOptionalBars(bool command, bool atCommand, bool autoClear, bool autoDump) {
    frame_->ShowCommandBars(atCommand, command, autoClear, autoDump);
}
void QtShell::RebuildViewAndValidationMenus() {}
void QtShell::OpenReplayDialog() {}
void QtShell::ShowScriptDocument() {}

void QtShell::RunCommand(int id) {
    if (app_.OnModeCommand(id) || app_.OnConnectionCommand(id))
        return;
    MainMenus& menus = frame_->Menus();
    if (QAction* action = menus.Action(id); action && menus.IsConnected(id)) {
        action->trigger();
        return;
    }
    std::fprintf(stderr, "lumbrix: command %d is not available yet\n", id);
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
    return true;
}
void QtShell::ResetConnectionFlags() {}
void QtShell::StoreAutoSaveBar(RegData&) {}
bool QtShell::IsAutoDumpOn() {
    return false;
}
void QtShell::StartXonTimer() {
    frame_->StartXonTimer();
}
void QtShell::StartAutoClearTimers() {
    frame_->StartAutoClearTimers(0);
}
void QtShell::StartThroughputTimer() {
    frame_->StartThroughputTimer();
}
// The engineering-mode windows and their timers come with those windows.
void QtShell::StartEngineeringTimers() {}
void QtShell::ShowThroughput(int kbps, bool psActive, bool l1Active) {
    frame_->ShowThroughput(kbps, psActive, l1Active);
}
void QtShell::FinishConnectedState() {
    UpdateCommands();
}
void QtShell::CancelConnectionDialog() {}
void QtShell::LeaveEngineeringMode() {}
// The statistics retrieval comes with the statistics view.
bool QtShell::StartStatisticsRetrieval() {
    return false;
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
    ShowMessage("Reading dump files in a batch is not available in this version.");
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
    if (unattended_)
        return 2;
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
    if (unattended_)
        return false;
    const QString chosen = QFileDialog::getOpenFileName(DialogParent(), "Open", RecentFolder(app_.RecentLogs()),
                                                        "Log file (*.lmg);;All files (*)");
    if (chosen.isEmpty())
        return false;
    path = chosen.toStdString();
    return true;
}

bool QtShell::AskSaveLogPath(std::string& path) {
    if (unattended_)
        return false;
    QFileDialog dialog(DialogParent(), "Save As", RecentFolder(app_.RecentLogs()), "Log file (*.lmg);;All files (*)");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("lmg");
    if (!path.empty())
        dialog.selectFile(QString::fromStdString(path));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    path = dialog.selectedFiles().front().toStdString();
    return true;
}

bool QtShell::AskYesNo(const std::string& text, const std::string& caption) {
    if (unattended_) {
        std::fprintf(stderr, "lumbrix: %s (answered No)\n", text.c_str());
        return false;
    }
    return QMessageBox::question(DialogParent(), QString::fromStdString(caption), QString::fromStdString(text),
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
    if (unattended_)
        return false;
    const QString chosen =
        QFileDialog::getOpenFileName(DialogParent(), "Open", RecentFolder(app_.RecentLogs()), QtFilter(filter));
    if (chosen.isEmpty())
        return false;
    path = chosen.toStdString();
    return true;
}

bool QtShell::AskSaveFilePath(const std::string& filter, const std::string& defaultExtension, std::string& path) {
    if (unattended_)
        return false;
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
    if (unattended_)
        return false;
    return RunDefaultLogPathDialog(DialogParent(), app_, base);
}

void QtShell::SetMainWindowText(const std::string& text) {
    frame_->setWindowTitle(QString::fromStdString(text));
}

// The database path dialog; the second database is asked for in DNT mode.
bool QtShell::RunDatabasePathDialog(RegData& settings, bool dnt) {
    if (unattended_)
        return false;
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
RegData* QtShell::Settings() {
    return &app_.m_settings;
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
