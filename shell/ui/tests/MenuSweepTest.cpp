// The menu sweep: the main window built as the program builds it (its real
// services, no fakes), then every command of the menus, the toolbar, the
// run-time menus and the views' context menus triggered in turn, with no log,
// with a small log open, over a saved capture, connected to the simulated
// target and after its disconnect. Modal windows are closed by a timer. A
// command fails the sweep when it reports "not available yet", when it is
// enabled and changes none of what it should (a window, a dialog, a message,
// a check mark or enabling, a setting, a file, a view's switch or place, a
// frame of its kind to the target: listed per command), or when a menu item
// has no handler. The process crashing names the command it was running on
// standard output.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QHash>
#include <QImage>
#include <QDockWidget>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <typeinfo>
#include <utility>
#include <vector>

#include <unistd.h>

#include "ByteStream.h"
#include "CLumbrixApp.h"
#include "CMainFrame.h"
#include "CommandPass.h"
#include "CommandRules.h"
#include "CommonHelpers.h"
#include "CDetailView.h"
#include "CEmGraphView.h"
#include "CErrorMsgView.h"
#include "CMscView.h"
#include "CSummaryView.h"
#include "CTraceDocView.h"
#include "CTreeListCtrl.h"
#include "CTxPowerView.h"
#include "LoopbackTarget.h"
#include "LumbrixDoc.h"
#include "MainCommandIds.h"
#include "MainMenus.h"
#include "ProgramFolder.h"
#include "ProgramWindows.h"
#include "QtShell.h"
#include "QtTestEnvironment.h"
#include "SampleLogOpen.h"
#include "SampleTargetConnect.h"
#include "SimTarget.h"
#include "UiWait.h"
#include "TempDir.h"
#include "UiMessagePump.h"
#include "WidgetSearch.h"
#include "WiredProgram.h"
#include "WorkspaceFile.h"

namespace {

namespace fs = std::filesystem;

// Standard error into a file while the sweep runs, read back bit by bit.
class StderrCapture {
public:
    explicit StderrCapture(const std::string& path) : path_(path) {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        std::FILE* file = std::fopen(path.c_str(), "w");
        dup2(fileno(file), STDERR_FILENO);
        std::fclose(file);
    }
    ~StderrCapture() {
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
    // What was written since the last call.
    std::string Take() {
        std::fflush(stderr);
        std::ifstream in(path_, std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string fresh = all.size() > read_ ? all.substr(read_) : std::string();
        read_ = all.size();
        return fresh;
    }

private:
    std::string path_;
    int saved_ = -1;
    size_t read_ = 0;
};

// Closes every modal window and popup menu as soon as it shows, and counts them.
class ModalCloser {
public:
    ModalCloser() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { CloseOpen(); });
        timer_.start();
    }
    std::vector<std::string> Take() { return std::exchange(seen_, {}); }
    void CloseOpen() {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            seen_.push_back(std::string("popup ") + popup->metaObject()->className());
            popup->close();
        }
        if (QWidget* modal = QApplication::activeModalWidget()) {
            seen_.push_back(std::string(modal->metaObject()->className()) + " \"" +
                            modal->windowTitle().toStdString() + "\"");
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        }
    }

private:
    QTimer timer_;
    std::vector<std::string> seen_;
};

// The anchors the run-time menus replace by their popups (no command of
// their own; disabled until replaced).
const std::set<int> kRuntimeAnchors{kCmdTxPower, kCmdValidationMenu, kCmdExternalMenu, kCmdExternalMenuFull,
                                    kCmdEmConfiguration};

// The choices of which one entry is made (the engineering-mode SIM):
// choosing the one made changes nothing, so when the entry made comes to its
// turn another entry is swept first, and the first one then chooses back.
const std::set<int> kChoiceEntries = [] {
    std::set<int> ids;
    for (int id = kCmdEmSimFirst; id < kCmdEmSimFirst + 16; ++id)
        ids.insert(id);
    return ids;
}();

// The parts of what a person sees or finds that a command changes.
constexpr unsigned kPhase = 1;      // the logging state or mode, the document
constexpr unsigned kWindow = 2;     // a window, frame, dock or toolbar (shown, placed, titled)
constexpr unsigned kDialog = 4;     // a modal dialog or popup
constexpr unsigned kMessage = 8;    // a message told, the status bar
constexpr unsigned kView = 16;      // a view's position, selection, font or switches
constexpr unsigned kCommands = 32;  // other commands' enabling, check marks
constexpr unsigned kClipboard = 64; // the clipboard
constexpr unsigned kSetting = 128;  // the program's settings
constexpr unsigned kFile = 256;     // a file of the program's folders
constexpr unsigned kTarget = 512;   // a frame of the command's kind sent to the target
constexpr unsigned kPlace = 1024;   // a view's current row, selection, scroll position, rows

std::string PartNames(unsigned parts) {
    static const std::vector<std::pair<unsigned, const char*>> names{
        {kPhase, "phase"},   {kWindow, "window"},       {kDialog, "dialog"},   {kMessage, "message"},
        {kView, "view"},     {kCommands, "commands"},   {kClipboard, "clipboard"}, {kSetting, "setting"},
        {kFile, "file"},     {kTarget, "target"},       {kPlace, "place"}};
    std::string out;
    for (const auto& [part, name] : names) {
        if (parts & part)
            out += (out.empty() ? "" : "|") + std::string(name);
    }
    return out.empty() ? "nothing" : out;
}

// What each command of the menus should change (in any state it is swept in).
const std::map<int, unsigned> kEffects = [] {
    std::map<int, unsigned> effects;
    const auto put = [&effects](unsigned parts, std::initializer_list<int> ids) {
        for (int id : ids)
            effects[id] |= parts;
    };
    // The logging state, the mode or the document; refused with a message
    // where the state does not allow it.
    put(kPhase | kMessage | kDialog,
        {kCmdConnect, kCmdDisconnect, kCmdConnectOfflineParse, kCmdOpen, kCmdChooseOpenLog, kCmdFileClose,
         kCmdModeLogging, kCmdModeHalvexUt, kCmdModeL1Validation, kCmdModeUnitTestOnTarget, kCmdModeSplitSystem,
         kCmdModeReplay, kCmdModeDnt, kCmdOpenDumpFile, kCmdOpenDumpFileBatch, kCmdRecentLogFirst});
    // Saves: the file, or the question for its name.
    put(kFile | kPhase | kMessage | kDialog,
        {kCmdSaveLog, kCmdSaveLogAs, kCmdSaveLogAsQuick, kCmdSaveLogAndFind, kCmdSaveAllPsAsText});
    // A dialog (or the question for a file) of its own.
    put(kDialog | kMessage,
        {kCmdSetFilter, kCmdSetDatabasePath, kCmdConfigurePort, kCmdAppearance, kCmdPsModuleStyle,
         kCmdTclRunScript, kCmdTclReset, kCmdSaveWorkspace, kCmdOpenWorkspace, kCmdSimEditor, kCmdGoTo,
         kCmdKdwpChannelOn, kCmdSetDefaultFilter, kCmdFindByFilter, kCmdSetDefaultLogPath, kCmdConfigLoadAnalysis,
         kCmdSimUsimEditor, kCmdConfigSoftwareTracer, kCmdKeyboardMap, kCmdVisibleMessagesFilter, kCmdLmg2TxtBatch,
         kCmdRenameWorksheet, kCmdGpsChannel, kCmdOptAutoSave, kCmdOptAutoGdiSnapshot, kCmdRegisterHandler,
         kCmdConversionType, kCmdPlaySoundEffects, kCmdOptGpsBaudRate, kCmdFileTransfer, kCmdConvertCallerAddress,
         kCmdL2CoproFilter, kCmdOptRuziru, kCmdGdbChannel, kCmdOptLogStatistics, kCmdAstChannel,
         kCmdSmartPhoneLogging, kCmdFind, kCmdAbout, kCmdDisplayLoadAnalysis, kCmdDisplaySoftwareTracer,
         kCmdL2CoproView, kCmdDisplayLoadAnalysisOtherHeader, kCmdOpenPtdFile, kCmdMultipleHalvexQuadle,
         kCmdRecentWorkspaceFirst, kCmdConfigBusMonitor});
    // A recent log or workspace reopened: the log, its windows, its settings.
    for (int id = kCmdRecentLogFirst; id <= kCmdRecentLogLast; ++id)
        put(kPhase | kWindow | kMessage | kDialog | kSetting, {id});
    for (int id = kCmdRecentWorkspaceFirst; id <= kCmdRecentWorkspaceLast; ++id)
        put(kWindow | kSetting | kMessage | kDialog, {id});
    // Options that only tell (their switch lives with the outside program).
    put(kMessage, {kCmdOptMeridian, kCmdOptMasterQbr, kCmdUplift, kCmdDisableUplift});
    // A window, frame, dock or toolbar shown, hidden, placed or made.
    put(kWindow | kDialog | kMessage,
        {kCmdShowEvvWindow, kCmdShowMscView, kCmdL1TraceView, kCmdSysTraceView, kCmdPsIntegratedView,
         kCmdAtCommandBar, kCmdCommandBar, kCmdTclEditor, kCmdRetrieveStatistics, kCmdShowStatistics,
         kCmdReadTargetVariable, kCmdShowCommentTable, kCmdRetrieveException, kCmdShowException, kCmdMultiFilterMode, kCmdPsTracePeerView,
         kCmdGdiSnapshotView, kCmdWiFiEmViews, kCmdWiFiVoiceDriver, kCmdEmServingCell, kCmdEmNeighborCell,
         kCmdEmTop10PowerLevel, kCmdEmPowerLevelHistory, kCmdEmCcMmRrInfo, kCmdEmGprsRealTimeGraph,
         kCmdEmGprsNasLayer, kCmdEmFlcPoolStatus, kCmdEm3gIratStatus, kCmdEmGprsTbfOld, kCmdEmGprsTbfNew,
         kCmdAutoClearBar, kCmdAutoDumpBar, kCmdNewWorksheet, kCmdEmVideoTelephony, kCmdEmVideoTelephonyConfig,
         kCmdSleepMode, kCmdEm3gMeasurement, kCmdEmGraph, kCmdInfoView, kCmdEmUmacUrlcStatus,
         kCmdStaticRegisterRw, kCmdMemoryDump, kCmdBusMonitorTrace, kCmdPsFilterViewFirst, kCmdL1FilterViewFirst,
         kCmdTxPowerSimFirst, kCmdWindowCascade, kCmdWindowTileHorz, kCmdWindowTileVert, kCmdToolbar,
         kCmdLoadAnalysisStatistics, kCmdUsageDistribution, kCmdUsageHistory, kCmdRaruPieChart,
         kCmdRaruPercentageChart, kCmdDisplayBusMonitor});
    // Switches whose check mark their rule takes from what they switch.
    put(kCommands | kSetting,
        {kCmdOptSyncViews, kCmdOptAutoReadStatistics, kCmdOptCompareStructure, kCmdDeleteWorksheet,
         kCmdOptAutoRetry, kCmdOptParseL1Offline, kCmdLabLogging, kCmdOptAutoSaveAbnormal,
         kCmdOptOnDemandDecoding, kCmdOptMasterRelayon, kCmdOptUsbAutoReconnect, kCmdOptAddThroughputInfo,
         kCmdOptFilterL1OnOpen, kCmdEmEnableAllInfo, kCmdOptSlaveKiva, kCmdOptShowFrameInfo});
    // Tx power's SIM choice: the view follows, or it tells why it cannot.
    put(kCommands | kSetting | kMessage, {kCmdTxPowerSimFirst + 1});
    // Frames sent to the target.
    put(kTarget | kMessage,
        {kCmdKdwpChannelOff, kCmdGdiSnapshotCapture, kCmdWatchdogEnable, kCmdWatchdogDisable, kCmdEmReenter,
         kCmdScreenCapture, kCmdEmSimFirst, kCmdEmSimFirst + 1});
    // Zoom: the active chart's or view's scale.
    put(kView | kPlace | kWindow, {kCmdZoomIn, kCmdZoomOut});
    // Clear All empties the views (and tells the target while it streams).
    put(kView | kPlace | kWindow | kTarget, {kCmdClearAll});
    // The outside command of the run-time "E&xternal" menu writes its file.
    put(kFile, {kCmdExternalFirst});
    return effects;
}();

// The kinds of frame that a command with a frame to the target sends (the
// program sends frames of its own as well: the sleep-mode view's polls, a
// file transfer's chunks, so the sweep counts only the command's kinds).
const std::map<int, std::set<std::string>> kFramesSent{
    {kCmdKdwpChannelOff, {"TST_KDWP_CONTROL_CMD"}},
    {kCmdGdiSnapshotCapture, {"TST_GDI_SNAPSHOT_CMD"}},
    {kCmdWatchdogEnable, {"TST_WDT_IRQ_ENABLE_CMD"}},
    {kCmdWatchdogDisable, {"TST_WDT_IRQ_ENABLE_CMD"}},
    {kCmdEmReenter, {"TST_EM_MODE_CONFIG"}},
    {kCmdEmSimFirst, {"TST_EM_MODE_CONFIG"}},
    {kCmdEmSimFirst + 1, {"TST_EM_MODE_CONFIG"}},
    {kCmdScreenCapture, {"TST_QUICK_CAPTURE_SCREEN_CMD"}},
    {kCmdClearAll, {"TST_LUMBRIX_CONNECT_CMD"}},
};

// What each command of the views' context menus should change. None of
// them moves a view's place (which moves by itself while the target
// streams): their effects are dialogs, messages, files, the clipboard and
// the views' own switches.
const std::map<int, unsigned> kContextEffects{
    {40018, kView},                      // Scroll: the view's own switch
    {40020, kDialog | kMessage | kFile}, // Save to Text
    {40057, kDialog | kMessage | kFile}, // Save All to Text
    {40316, kDialog | kMessage | kFile}, // the PS view's Save Info to Text
    {40126, kDialog | kMessage | kFile}, // Save to Lmg
    {40215, kDialog | kMessage | kFile}, // Only Save Selected to Lmg
    {40158, kDialog | kMessage | kWindow}, // Add / Delete Comment
    {40160, kDialog | kMessage | kWindow}, // Modify Comment
    {40429, kDialog | kMessage},         // Adjust Local Time
    {40354, kDialog | kMessage},         // Convert Caller Address
    {40063, kDialog},                    // Customize
    {40080, kDialog},                    // the detail tree's Customize Expand
    {40193, kClipboard | kMessage},      // Copy Content (or why it cannot)
    {40255, kClipboard | kMessage},      // Copy Raw Data
    {40261, kClipboard | kMessage},      // Copy Structure
    {40315, kView},                      // Save in Decimal: a switch
    {40066, kView},                      // the detail tree's Expand
    {40106, kView},                      // Decode Always: a switch
    {40256, kView},                      // ASCII Always: a switch
    {40128, kView},                      // Set Scrollbar Anchor
    {40129, kView},                      // Clear Scrollbar Anchor
};

// How long a command is given to show an effect that comes late.
constexpr std::chrono::seconds kEffectWait{5};

const std::set<int> kArrangeCommands{kCmdWindowCascade, kCmdWindowTileHorz, kCmdWindowTileVert};

// The command lines of "Lumbrix_ExternalCommand.ini": one writes a file.
void WriteExternalCommands(const std::string& folder, const std::string& marker) {
    std::ofstream out(folder + "/Lumbrix_ExternalCommand.ini");
    out << "[(o)Mark the log]\n+/usr/bin/touch " << marker << "\n";
}

// Where a sweep starts: no log, a log of no record, connected to the
// simulated target, after its disconnect, a saved capture's log.
enum class SweepState { Empty, Log, Live, Disconnected, Records };

class MenuSweepTest : public testing::Test, protected WiredProgram {
protected:
    void SetUp() override {
        log = temp.File("small.lmg");
        marker = temp.File("external-ran");
        WriteExternalCommands(GetProgramFolder(), marker);
        capture = std::make_unique<StderrCapture>(temp.File("stderr.txt"));
        PrintMessagesToStderr();
    }
    void TearDown() override {
        StopProgram();
        target.reset();
        RestoreMessagesToBoxes();
        std::error_code error;
        fs::remove(GetProgramFolder() + "/Lumbrix_ExternalCommand.ini", error);
        const std::string rest = capture->Take();
        capture.reset();
        if (HasFailure())
            std::fprintf(stderr, "%s", rest.c_str());
    }

    // A fresh program: no log, or the small log of the sample database open
    // in multi-filter mode with one named filter (so that the run-time menus
    // have their items).
    void Start(SweepState state) {
        target.reset();
        ASSERT_NO_FATAL_FAILURE(StartProgram());
        if (state == SweepState::Log || state == SweepState::Records) {
            if (state == SweepState::Log) {
                ASSERT_NO_FATAL_FAILURE(OpenSampleLog(*app, log));
            } else {
                app->m_strCmdLineLogPath = recordsLog;
                app->OnModeCommand(kCmdOpen);
                ASSERT_NE(app->CurrentDocument(), nullptr);
            }
            if (!shell->IsOptionOn(kCmdMultiFilterMode))
                shell->RunCommand(kCmdMultiFilterMode);
            shell->BuildRuntimeMenus();
        }
        if (state == SweepState::Live || state == SweepState::Disconnected) {
            ASSERT_NO_FATAL_FAILURE(ConnectAndCapture());
            if (state == SweepState::Disconnected) {
                ASSERT_TRUE(app->Disconnect("", false, ""));
            }
        }
        Pump();
        baseline = Phase();
    }
    // Connected to a fresh simulated target, its records coming in.
    void ConnectAndCapture() {
        std::string slave;
        ASSERT_NO_FATAL_FAILURE(StartSampleTarget(targetDb, 0, target, slave));
        ASSERT_NO_FATAL_FAILURE(ConnectToSampleTarget(*app, *shell, slave));
        ASSERT_TRUE(PumpUntil([&] { return app->CurrentDocument()->Hub().GetL1DB().GetCount() > 100; }, 30000));
    }
    // A capture of the simulated target saved as it disconnects: a log with records.
    void SaveCapture() {
        ASSERT_NO_FATAL_FAILURE(StartProgram());
        ASSERT_NO_FATAL_FAILURE(ConnectAndCapture());
        recordsLog = temp.File("capture.lmg");
        ASSERT_TRUE(app->Disconnect("", false, ""));
        ASSERT_TRUE(app->CurrentDocument()->SaveLogTo(recordsLog));
        ASSERT_TRUE(fs::exists(recordsLog));
        StopProgram();
        target.reset();
    }
    // Everything posted so far runs (commands post commands; the outside
    // commands run on a worker).
    void Pump() {
        for (int i = 0; i < 8; ++i) {
            // A chart's find has reported before its answer is looked for.
            if (shell && shell->MainFrame()) {
                for (QMdiSubWindow* sub : shell->MainFrame()->MdiArea()->subWindowList())
                    if (CMscView* chart = FindWidgetOf<CMscView>(sub))
                        chart->WaitForSearch();
            }
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (app && app->CurrentDocument())
                app->CurrentDocument()->WaitExternalCommandsIdle(5000);
        }
        closer.CloseOpen();
    }

    // Where the program is: state, mode, the document, and whether the
    // connection counts as reading a dump file.
    std::string Phase() const { return ProgramPhase(*app, *shell); }

    // What a person could see or find afterwards, by what a command changes:
    // the text of each part. While the target streams, the parts that move
    // by themselves (the views' places, the status panes, the growing
    // capture file) are left out; of the frames sent to the target only
    // those of the triggered command's kinds count.
    std::map<unsigned, std::string> Snapshot(int triggered) const {
        std::map<unsigned, std::ostringstream> out;
        CMainFrame* frame = shell->MainFrame();
        const bool streaming = app->m_loggingState.State() == LiveState::Connected;
        out[kPhase] << Phase();
        out[kWindow] << "title " << frame->windowTitle().toStdString() << "\n";
        out[kMessage] << "status " << frame->statusBar()->currentMessage().toStdString() << "\n";
        if (!streaming) {
            for (QLabel* label : frame->statusBar()->findChildren<QLabel*>())
                out[kMessage] << "pane " << label->text().toStdString() << "\n";
        }
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible())
                out[kWindow] << "window " << top->metaObject()->className() << " " << top->windowTitle().toStdString()
                             << "\n";
        }
        for (QMdiSubWindow* sub : frame->MdiArea()->subWindowList()) {
            const QRect g = sub->geometry();
            out[kWindow] << "frame " << sub->windowTitle().toStdString() << " " << sub->isVisible() << " " << g.x()
                         << "," << g.y() << "," << g.width() << "," << g.height() << " " << sub->isMaximized()
                         << (sub == frame->MdiArea()->activeSubWindow() ? " active" : "") << "\n";
            // The lists of a frame in an order of their own (a refreshing
            // engineering-mode page makes its tables again, in another order).
            const std::string title = sub->windowTitle().toStdString();
            std::vector<std::string> lists, places;
            for (QAbstractItemView* list : sub->findChildren<QAbstractItemView*>()) {
                const std::string name = title + " " + list->metaObject()->className();
                std::ostringstream line;
                line << "list " << name << " font " << list->font().pointSizeF() << "\n";
                lists.push_back(line.str());
                if (streaming)
                    continue;
                const QModelIndex at = list->currentIndex();
                std::ostringstream place;
                place << "list " << name << " at " << at.row() << "," << at.column() << " sel "
                      << (list->selectionModel() ? list->selectionModel()->selectedIndexes().size() : 0) << " scroll "
                      << list->verticalScrollBar()->value() << "," << list->horizontalScrollBar()->value() << " rows "
                      << (list->model() ? list->model()->rowCount() : -1) << "\n";
                places.push_back(place.str());
            }
            std::sort(lists.begin(), lists.end());
            std::sort(places.begin(), places.end());
            for (const std::string& line : lists)
                out[kView] << line;
            for (const std::string& line : places)
                out[kPlace] << line;
            // The charts' scales (zoom), the detail tree's scroll anchor and
            // expanded rows.
            if (CEmGraphView* graph = FindWidgetOf<CEmGraphView>(sub))
                out[kView] << "graph " << title << " zoom " << graph->Model().Zoom() << "\n";
            if (CTxPowerView* tx = FindWidgetOf<CTxPowerView>(sub))
                out[kView] << "tx power " << title << " scale " << tx->Plot().Scale() << "\n";
            if (CDetailView* detail = FindWidgetOf<CDetailView>(sub))
                out[kView] << "detail " << title << " anchor " << detail->Tree()->IsScrollAnchorSet() << " expanded "
                           << ExpandedRows(*detail->Tree()->View(), QModelIndex()) << "\n";
        }
        // The views' own switches show as check marks of their menus.
        for (QMdiSubWindow* sub : frame->MdiArea()->subWindowList()) {
            for (ViewMenu& view : MenusOf(sub)) {
                if (!view.menu)
                    continue;
                for (QAction* a : view.menu->actions()) {
                    if (a->isCheckable())
                        out[kView] << view.where << " " << a->text().toStdString() << " " << a->isChecked() << "\n";
                }
            }
        }
        for (QDockWidget* dock : frame->findChildren<QDockWidget*>())
            out[kWindow] << "dock " << dock->windowTitle().toStdString() << " " << dock->isVisible() << "\n";
        for (QToolBar* bar : frame->findChildren<QToolBar*>())
            out[kWindow] << "bar " << bar->windowTitle().toStdString() << " " << bar->isVisible() << "\n";
        // The other commands' enabling and check marks, and the triggered
        // one's check mark where its rule sets it from what it stands for
        // (a trigger flips any checkable action's mark by itself). While the
        // target streams, the enabling follows the views by itself (a live
        // view that clears loses its selection, the active chart changes)
        // and only the check marks count.
        const CommandContext context = shell->CurrentCommandContext();
        for (const auto& [id, action] : frame->Menus().Actions()) {
            if (!action)
                continue;
            const bool ownMark = id == triggered && !EvaluateCommand(id, context).checkable;
            out[kCommands] << "cmd " << id << " " << (streaming ? 0 : action->isEnabled())
                           << (ownMark ? false : action->isChecked()) << " " << action->text().toStdString() << "\n";
        }
        out[kMessage] << "messages " << shell->MessagesShown().size() << "\n";
        out[kClipboard] << "clipboard " << QApplication::clipboard()->text().toStdString() << "\n";
        const QImage image = QApplication::clipboard()->image();
        out[kClipboard] << "clipboard image " << image.width() << "x" << image.height() << " "
                        << (image.isNull() ? 0u : qHashBits(image.constBits(), static_cast<size_t>(image.sizeInBytes())))
                        << "\n";
        std::vector<uint8_t> settings;
        ByteWriter writer(&settings);
        WriteWorkspace(writer, app->m_settings);
        out[kSetting] << std::string(settings.begin(), settings.end());
        for (const std::string& folder : {GetProgramFolder(), temp.Path()}) {
            std::error_code error;
            for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::end(it);
                 it.increment(error)) {
                if (it->path().filename() == "stderr.txt")
                    continue;
                // What the capture keeps beside its file (a screen capture's
                // picture) comes as the target's answers do.
                if (streaming && it->path().string().find(".TMP.files") != std::string::npos)
                    continue;
                std::error_code e;
                out[kFile] << "file " << it->path().string();
                if (!streaming || it->path().extension() != ".TMP")
                    out[kFile] << " " << (it->is_regular_file(e) ? static_cast<long long>(it->file_size(e)) : -1LL)
                               << " " << fs::last_write_time(it->path(), e).time_since_epoch().count();
                out[kFile] << "\n";
            }
        }
        if (target)
            out[kTarget] << FramesOfKind(triggered);
        std::map<unsigned, std::string> parts;
        for (auto& [part, text] : out)
            parts[part] = text.str();
        return parts;
    }

    // Zoom command id has nothing to do on the active chart.
    bool ActiveChartAtZoomLimit(int id) const {
        if (id != kCmdZoomIn && id != kCmdZoomOut)
            return false;
        QMdiSubWindow* active = shell->MainFrame()->MdiArea()->activeSubWindow();
        if (!active)
            return false;
        if (CTxPowerView* tx = FindWidgetOf<CTxPowerView>(active)) {
            const TxPowerPlot& plot = tx->Plot();
            return id == kCmdZoomIn ? plot.Scale() >= TxPowerPlot::kMaxScale : plot.Scale() <= plot.FitScale();
        }
        if (CEmGraphView* graph = FindWidgetOf<CEmGraphView>(active)) {
            const float zoom = graph->Model().Zoom();
            return id == kCmdZoomIn ? zoom >= EmGraphModel::kMaxZoom : zoom <= EmGraphModel::kMinZoom;
        }
        return false;
    }
    // Frames of the kinds command id sends that the target has received.
    size_t FramesOfKind(int id) const {
        const auto kinds = kFramesSent.find(id);
        if (!target || kinds == kFramesSent.end())
            return 0;
        size_t count = 0;
        for (const TstCommand& frame : target->Commands())
            count += kinds->second.count(frame.name);
        return count;
    }
    // The expanded rows under parent, all levels.
    static int ExpandedRows(const QTreeView& tree, const QModelIndex& parent) {
        int count = 0;
        const QAbstractItemModel* model = tree.model();
        if (!model)
            return 0;
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            if (tree.isExpanded(index))
                count += 1 + ExpandedRows(tree, index);
        }
        return count;
    }

    // The parts that differ between two snapshots.
    static unsigned ChangedParts(const std::map<unsigned, std::string>& a, const std::map<unsigned, std::string>& b) {
        unsigned changed = 0;
        for (const auto& [part, text] : b) {
            const auto other = a.find(part);
            if (other == a.end() || other->second != text)
                changed |= part;
        }
        return changed;
    }

    // Triggers one command as the user would and judges what it did; false
    // when the program changed phase (the next command needs a fresh start).
    bool Sweep(const std::string& where, int id, const std::function<void()>& trigger, bool menuCommand) {
        closer.CloseOpen();
        Pump();
        // The frames the last command sent are counted before this one runs
        // (the simulated target takes them on its own thread).
        if (target) {
            const auto until = std::chrono::steady_clock::now() + kEffectWait;
            while (!target->HostInputTaken() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        capture->Take();
        closer.Take();
        shell->UpdateCommands();
        const std::map<unsigned, std::string> before = Snapshot(id);
        std::printf("sweeping %s command %d\n", where.c_str(), id);
        std::fflush(stdout);
        trigger();
        Pump();
        std::vector<std::string> modals = closer.Take();
        std::string printed = capture->Take();
        ++swept;
        sweptIds.insert(id);
        if (!shell->MainFrame())
            return false;
        // What the command should change.
        const std::map<int, unsigned>& effects = menuCommand ? kEffects : kContextEffects;
        const auto listed = effects.find(id);
        EXPECT_NE(listed, effects.end()) << where << " command " << id << " has no effect listed";
        const unsigned expected = listed == effects.end() ? 0 : listed->second;
        // Cascade and Tile stay enabled by their rule; with no window open
        // there is nothing to arrange. Zoom stays enabled on a chart at its
        // limit (the Tx power chart starts at its closest; once all its
        // points fit, it zooms out no further).
        const bool nothingToArrange =
            (kArrangeCommands.count(id) && shell->MainFrame()->MdiArea()->subWindowList().isEmpty()) ||
            ActiveChartAtZoomLimit(id);
        // An effect may come later than the posted events: from another
        // thread (the simulated target reads what was sent on a thread of its
        // own, a save or transfer runs on a worker) or after a timer. Until
        // the command shows one of its effects, the sweep looks again, for a
        // bounded time.
        unsigned changed = 0;
        int waited = 0;
        const auto deadline = std::chrono::steady_clock::now() + kEffectWait;
        for (; shell->MainFrame(); ++waited) {
            shell->UpdateCommands();
            changed = ChangedParts(before, Snapshot(id));
            if (!modals.empty())
                changed |= kDialog;
            if (printed.find("lumbrix:") != std::string::npos)
                changed |= kMessage;
            if ((changed & expected) != 0 || nothingToArrange || std::chrono::steady_clock::now() > deadline)
                break;
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            closer.CloseOpen();
            for (std::string& modal : closer.Take())
                modals.push_back(std::move(modal));
            printed += capture->Take();
        }
        EXPECT_EQ(printed.find("not available yet"), std::string::npos) << where << " command " << id;
        std::printf("  changed %s (looked again %d times)\n", PartNames(changed).c_str(), waited);
        EXPECT_TRUE((changed & expected) != 0 || nothingToArrange)
            << where << " command " << id << " is enabled and changes nothing it should (" << PartNames(expected)
            << "); it changed: " << PartNames(changed);
        return shell->MainFrame() && Phase() == baseline;
    }

    // Every item of the menus (run-time items included) has a handler, but
    // for the commands of a neighbour the program has no implementation of,
    // which are disabled.
    void ExpectEveryItemHandled() {
        const MainMenus& menus = shell->MainFrame()->Menus();
        const CommandContext context = shell->CurrentCommandContext();
        for (const auto& [id, action] : menus.Actions()) {
            if (!action || menus.IsConnected(id))
                continue;
            if (kRuntimeAnchors.count(id)) {
                EXPECT_FALSE(action->isEnabled()) << "anchor " << id;
                continue;
            }
            const CommandService service = ServiceOfCommand(id);
            // A service present but not offering the command counts as absent for it.
            const bool absent = service != CommandService::None &&
                                (context.absentServices.count(service) != 0 || (context.offered && !context.offered(id)));
            EXPECT_TRUE(absent) << "command " << id << " \"" << action->text().toStdString() << "\" has no handler";
            if (absent) {
                EXPECT_FALSE(EvaluateCommand(id, context).enabled) << "command " << id;
            }
        }
    }

    // The enabled commands of the menus, the toolbar and the run-time menus,
    // each triggered in a program in the phase of start.
    void SweepMenus(SweepState state) {
        const bool withLog = state != SweepState::Empty;
        const char* where = state == SweepState::Empty          ? "empty"
                            : state == SweepState::Log          ? "log"
                            : state == SweepState::Records      ? "records"
                            : state == SweepState::Live         ? "live"
                                                                : "disconnected";
        ASSERT_NO_FATAL_FAILURE(Start(state));
        ExpectEveryItemHandled();
        // Exit last, below.
        CommandPass{
            [this] { return shell.get(); },
            [this, &where](int id, QAction* action) { return Sweep(where, id, [action] { action->trigger(); }, true); },
            [this, state] { Start(state); },
            [] { return testing::Test::HasFatalFailure(); },
            kChoiceEntries,
        }.Run();
        if (HasFatalFailure())
            return;
        // The views' context menus.
        if (withLog) {
            ASSERT_NO_FATAL_FAILURE(SweepContextMenus(state));
        }
        shell->UpdateCommands();
        QAction* exit = shell->MainFrame()->Menus().Action(kCmdExit);
        ASSERT_TRUE(exit && exit->isEnabled());
        sweptIds.insert(kCmdExit);
        capture->Take();
        exit->trigger();
        // With records never saved, Exit asks first (nobody answers here).
        const bool mayAsk = state != SweepState::Empty && state != SweepState::Log;
        std::string printed;
        const bool ended = PumpUntil(
            [&] {
                printed += capture->Take();
                return !shell->MainFrame()->isVisible() || (mayAsk && printed.find("lumbrix:") != std::string::npos);
            },
            5000);
        EXPECT_TRUE(ended) << "Exit leaves the main window open";
    }

    // A view's context menu as it would show now, and how its commands run.
    struct ViewMenu {
        std::string kind;
        std::string where;
        std::unique_ptr<QMenu> menu;
        std::function<void(int id)> run;
    };
    static std::vector<ViewMenu> MenusOf(QMdiSubWindow* sub) {
        std::vector<ViewMenu> menus;
        const std::string title = sub->windowTitle().toStdString();
        if (QPointer<CTraceDocView> view = FindWidgetOf<CTraceDocView>(sub))
            menus.push_back({std::string("trace ") + typeid(*view).name(), "context " + title, view->BuildContextMenu(), [view](int id) {
                                 if (view)
                                     view->RunCommand(id);
                             }});
        if (QPointer<CSummaryView> view = FindWidgetOf<CSummaryView>(sub))
            menus.push_back({"ps", "context " + title, std::unique_ptr<QMenu>(view->BuildContextMenu()), [view](int id) {
                                 if (view)
                                     view->OnCommand(id);
                             }});
        if (QPointer<CDetailView> view = FindWidgetOf<CDetailView>(sub))
            menus.push_back({"detail", "detail " + title, std::unique_ptr<QMenu>(view->BuildContextMenu()), [view](int id) {
                                 if (view)
                                     view->OnCommand(id);
                             }});
        if (QPointer<CErrorMsgView> view = FindWidgetOf<CErrorMsgView>(sub))
            menus.push_back({"info", "context " + title, view->BuildContextMenu(), [view](int id) {
                                 if (view)
                                     view->RunCommand(id);
                             }});
        return menus;
    }

    // Every enabled item of every view's context menu, once per view and
    // id; the windows are looked at again after each.
    void SweepContextMenus(SweepState state) {
        std::set<std::string> done;
        for (bool more = true; more;) {
            more = false;
            for (QMdiSubWindow* sub : shell->MainFrame()->MdiArea()->subWindowList()) {
                if (!sub->isVisible())
                    continue;
                // A row is selected, as when the user right-clicks one.
                for (QAbstractItemView* list : sub->findChildren<QAbstractItemView*>()) {
                    if (list->model() && list->model()->rowCount() > 0)
                        list->setCurrentIndex(list->model()->index(0, 0));
                }
                for (ViewMenu& view : MenusOf(sub)) {
                    if (!view.menu)
                        continue;
                    std::vector<int> ids;
                    std::function<void(QMenu*)> collect = [&](QMenu* m) {
                        for (QAction* a : m->actions()) {
                            if (a->menu())
                                collect(a->menu());
                            else if (a->isEnabled() && a->data().isValid())
                                ids.push_back(a->data().toInt());
                        }
                    };
                    collect(view.menu.get());
                    view.menu.reset();
                    for (int id : ids) {
                        // Once per kind of view and command (result windows make more).
                        if (!done.insert(view.kind + " " + std::to_string(id)).second)
                            continue;
                        if (!Sweep(view.where, id, [&view, id] { view.run(id); }, false)) {
                            ASSERT_NO_FATAL_FAILURE(Start(state));
                        }
                        more = true;
                        break;
                    }
                    if (more)
                        break;
                }
                if (more)
                    break;
            }
        }
    }

    TempDir temp;
    std::string log;
    std::string marker;
    UiMessagePump pump;
    ModalCloser closer;
    std::unique_ptr<StderrCapture> capture;
    LumbrixTran targetDb;
    std::unique_ptr<SimTarget> target;
    std::string recordsLog;
    std::string baseline;
    int swept = 0;
    std::set<int> sweptIds;
};

TEST_F(MenuSweepTest, EveryCommandWithoutALogDoesWhatItShows) {
    SweepMenus(SweepState::Empty);
    EXPECT_GT(swept, 20);
}

TEST_F(MenuSweepTest, EveryCommandWithALogDoesWhatItShows) {
    SweepMenus(SweepState::Log);
    EXPECT_GT(swept, 60);
    // The outside command of the run-time "E&xternal" menu ran on the log.
    EXPECT_TRUE(fs::exists(marker));
}

// The commands with a handler that no swept state enables, with what they
// wait for: disabled everywhere (their rule or service is missing: shrink
// these), or enabled only with something the sweep does not set up.
const std::map<int, std::string> kDisabledEverywhere = [] {
    std::map<int, std::string> listed{
        {kCmdDumpNvramToPc, "disabled everywhere: filed under a service that does not offer it"},
        {kCmdCut, "disabled everywhere: no view handles it"},
        {kCmdPaste, "disabled everywhere: no view handles it"},
        {kCmdUndo, "disabled everywhere: no view handles it"},
        {kCmdEngineeringMode, "the toolbar button its rule keeps disabled"},
        {kCmdEmGprsTbfOld, "both sample databases have the new TBF structure"},
        {kCmdOptShowFrameInfo, "never enabled in these states; why not looked into yet"},
        {kCmdOptShowL1TimeInfo, "never enabled in these states; why not looked into yet"},
        {kCmdReplayDialog, "replay mode only, which the sweep leaves at once (a new phase)"},
        {kCmdRecentLogFirst + 2, "a third recent log"},
        {kCmdRecentLogLast, "a fourth recent log"},
        {kCmdRecentWorkspaceFirst + 2, "a third recent workspace"},
        {kCmdRecentWorkspaceLast, "a fourth recent workspace"},
        {kCmdConfigBusMonitor, "a database that declares the bus monitor (the window tour's)"},
        {kCmdDisplayBusMonitor, "a database that declares the bus monitor (the window tour's)"},
        {kCmdBusMonitorTrace, "a database that declares the bus monitor (the window tour's)"},
        {kCmdFindNext, "a find made before"},
        {kCmdFindPrevious, "a find made before"},
        {kCmdBackward, "a navigation history"},
        {kCmdForward, "a navigation history"},
        {kCmdSetAnchor, "a navigation history"},
        {kCmdCopy, "a selection in the focused view"},
        {kCmdSelectAll, "a focused view"},
    };
    // The idle Tcl console (the live-mode Tcl sweep below reaches two).
    for (int id : {kCmdTclRunScript, kCmdTclReset, kCmdTclViewMsgDatabase, kCmdTclPsGlobals, kCmdTclInjectMessage})
        listed[id] = "the idle Tcl console";
    // The load-analysis and software-trace windows (the window tour opens
    // them over the sample files).
    for (int id : {kCmdLoadAnalysisStatistics, kCmdRazeSetMarker, kCmdRazeExpand, kCmdUsageHistory,
                   kCmdUsageDistribution, kCmdLoadAnalysisExtraInfo, kCmdRaruPercentageChart, kCmdRaruPieChart,
                   kCmdAverageEmiUsage, kCmdTaskFunctionEmiUsage, kCmdIpcUsageRatio})
        listed[id] = "a load-analysis or software-trace window";
    return listed;
}();


// Connected to the simulated target while it streams, after its
// disconnect, and over a saved capture (a log that holds records), beside
// no log and a log of no record: every command some state enables is swept,
// and those none enables although they have a handler are listed.
TEST_F(MenuSweepTest, EveryCommandOfEveryStateDoesWhatItShows) {
    ASSERT_NO_FATAL_FAILURE(SaveCapture());
    std::map<SweepState, int> counts;
    for (SweepState state : {SweepState::Live, SweepState::Disconnected, SweepState::Records, SweepState::Empty,
                             SweepState::Log}) {
        const int before = swept;
        ASSERT_NO_FATAL_FAILURE(SweepMenus(state));
        counts[state] = swept - before;
    }
    EXPECT_GT(counts[SweepState::Live], 100);
    EXPECT_GT(counts[SweepState::Disconnected], 80);
    EXPECT_GT(counts[SweepState::Records], 80);
    ASSERT_NO_FATAL_FAILURE(Start(SweepState::Empty));
    // Zoom is enabled by the active chart, here the engineering-mode chart a
    // live command opened: whether it is still the active frame when the
    // sweep comes to zoom depends on how fast its frames come up (under
    // ThreadSanitizer they may not), so zoom is neither required nor listed.
    const std::set<int> activeChartOnly = {kCmdZoomIn, kCmdZoomOut};
    std::map<int, std::string> never;
    for (const auto& [id, action] : shell->MainFrame()->Menus().Actions()) {
        if (action && shell->MainFrame()->Menus().IsConnected(id) && !sweptIds.count(id) &&
            !activeChartOnly.count(id))
            never[id] = action->text().toStdString();
    }
    std::set<int> listed, found;
    for (const auto& entry : kDisabledEverywhere)
        listed.insert(entry.first);
    for (const auto& entry : never)
        found.insert(entry.first);
    std::string texts;
    for (const auto& [id, text] : never)
        texts += " " + std::to_string(id) + " \"" + text + "\"";
    EXPECT_EQ(found, listed) << "never enabled:" << texts;
}

// A live mode: Tcl Editor opens the script console, and the Tcl menu then
// offers Reset and, once the console is idle, Run the Script.
TEST_F(MenuSweepTest, TheTclMenuOfALiveModeDoesWhatItShows) {
    Start(SweepState::Empty);
    app->m_settings.databasePath = LUMBRIX_SAMPLE_DB;
    app->ChooseMode(1);
    ASSERT_NE(app->CurrentDocument(), nullptr);
    Pump();
    baseline = Phase();
    for (int id : {kCmdTclEditor, kCmdTclReset, kCmdTclRunScript}) {
        QAction* action = shell->MainFrame()->Menus().Action(id);
        ASSERT_NE(action, nullptr);
        for (int turn = 0; turn < 600; ++turn) {
            shell->UpdateCommands();
            if (action->isEnabled())
                break;
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        ASSERT_TRUE(action->isEnabled()) << "command " << id << " was never enabled";
        Sweep("live", id, [action] { action->trigger(); }, true);
    }
    EXPECT_EQ(swept, 3);
}

} // namespace
