/*
 * Gives the main window's tool commands their handlers and takes the files dropped on it.
 * InstallToolCommands() creates one ToolCommandState as a child of the frame; it holds the command
 * objects and the hosts through which they reach the application, the shell and the documents.
 * Handlers ask for the current document and the logging mode when a command runs, not when it is
 * connected. The port command edits copies of the settings and stores them after OK. The exception
 * and statistics commands first show their window, then send it the records selected in the
 * integrated PS view.
 */
#include "ToolCommands.h"

#include <QDragEnterEvent>
#include <QMessageBox>
#include <QDropEvent>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QObject>
#include <QUrl>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CDialogKdwpPort.h"
#include "CErrorView.h"
#include "ChannelSwitches.h"
#include "CLumbrixApp.h"
#include "CMailrunDlg.h"
#include "CMainFrame.h"
#include "CommandLineDispatch.h"
#include "ConnectionSettings.h"
#include "ControlChooser.h"
#include "CPSChildFrame.h"
#include "CRS232Dlg.h"
#include "CSummaryView.h"
#include "FilterSetting.h"
#include "LumbrixDoc.h"
#include "LumbrixDocViews.h"
#include "MainCommandIds.h"
#include "MainFrameMessages.h"
#include "MainFrameViews.h"
#include "MainMenus.h"
#include "PsRecordSource.h"
#include "PsViewContext.h"
#include "PsViewFactory.h"
#include "QtShell.h"
#include "RegData.h"
#include "ShellFrameHosts.h"
#include "ShellOutsideHosts.h"
#include "ShellServices.h"
#include "TargetToolServices.h"
#include "TargetCapability.h"
#include "TargetToolCommands.h"
#include "TraceViewAdapters.h"
#include "WorksheetLists.h"

namespace {

// Longest dropped file name taken.
constexpr size_t kMaxDroppedName = 1023;

// What the tool commands reach in the running program.
class QtToolHost : public TargetToolHost {
public:
    QtToolHost(CLumbrixApp& app, QtShell& shell) : app_(app), shell_(shell) {}

    CLumbrixDoc* Document() override { return app_.CurrentDocument(); }
    // emplace() destroys the adapter of the previous call and builds one for this document's
    // engine, so the returned reference is good until the next Target() call.
    ToolTargetActions& Target(CLumbrixDoc& doc) override {
        actions_.emplace(doc.Engine());
        return *actions_;
    }
    void ShowMessage(const std::string& text) override { shell_.ShowMessage(text); }
    bool AskOpenFilePath(const std::string& filter, std::string& path) override {
        return shell_.AskOpenFilePath(filter, std::string(), path);
    }
    ReceiverRef MainFrame() override { return shell_.MainWindowReceiver(); }
    std::string AutoDumpFolder() override {
        return shell_.FrameHosts() ? shell_.FrameHosts()->DumpOutputFolder() : std::string();
    }
    CSyncSwitch* SyncSwitch() override { return &app_.m_syncSwitch; }
    const TargetCapability* Capability() override { return &TargetCapability::Global(); }
    std::vector<WindowMap>* AuxWindowMaps() override { return &app_.m_settings.auxViewMaps; }
    // Returns a pointer into the application's settings, not a copy, so it must not be used after
    // namedFilters changes. Names have to match exactly, the first of several equal names wins,
    // and null means there is none.
    const FilterSetting* NamedFilter(const std::string& name) override {
        for (const FilterSetting& filter : app_.m_settings.namedFilters) {
            if (filter.name == name)
                return &filter;
        }
        return nullptr;
    }
    bool OpenBusMonitorFile(CLumbrixDoc& doc, const std::string& path) override {
        return doc.OpenBusMonitorFile(path);
    }
    void ShowBusMonitorTrace() override {
        if (MainFrameViews* views = shell_.Views())
            views->ShowBusMonitorTrace(false);
    }
    int64_t L2CoproRecordCount(CLumbrixDoc& doc) override {
        // The file view lists no record numbers: it shows every record.
        const L2CoproLogReader* reader = doc.L2CoproReader();
        return reader ? reader->GetRecordCount() : 0;
    }

private:
    CLumbrixApp& app_;
    QtShell& shell_;
    std::optional<LumbrixTranToolActions> actions_;
};

// The result is whatever code the dialog ends with: QDialog::Accepted for the dialogs here, but a
// button value such as QMessageBox::Ok for a message box. Callers have to compare with the one
// that fits.
int RunToolDialog(QDialog& dialog) { return GetControlChooser().RunDialog(dialog); }

// What the channel switches reach: the shared port dialog, OK/Cancel
// questions, the document's engine and the main window's queue.
class QtChannelHost : public ChannelSwitchHost {
public:
    QtChannelHost(CMainFrame& frame, QtShell& shell) : frame_(frame), shell_(shell) {}

    // port carries the proposed value in and the chosen one out; a cancelled dialog leaves it
    // untouched and gives false.
    bool AskPort(uint32_t& port) override {
        CDialogKdwpPort dialog(&frame_);
        dialog.SetPort(port);
        if (RunToolDialog(dialog) != QDialog::Accepted)
            return false;
        port = dialog.Port();
        return true;
    }
    bool AskOkCancel(const std::string& text, const std::string& caption) override {
        // An unattended run has nobody to answer, so no box is opened and the question counts as
        // cancelled.
        if (shell_.IsUnattended())
            return false;
        QMessageBox box(QMessageBox::Question, QString::fromStdString(caption), QString::fromStdString(text),
                        QMessageBox::Ok | QMessageBox::Cancel, &frame_);
        return RunToolDialog(box) == QMessageBox::Ok;
    }
    void ShowMessage(const std::string& text) override { shell_.ShowMessage(text); }
    bool SendKdwpControl(CLumbrixDoc& doc, int control, int* status) override {
        return doc.Engine().SendKdwpControl(static_cast<uint8_t>(control), status);
    }
    void PostChannelStatus(uintptr_t kind, intptr_t index) override {
        PostMessageTo(shell_.MainWindowReceiver(), UM_CHANNEL_STATUS, kind, index);
    }

private:
    CMainFrame& frame_;
    QtShell& shell_;
};

// Keeps the host and the commands with the frame, and takes the frame's
// drag-and-drop events.
class ToolCommandState : public QObject {
public:
    // Passing the frame as QObject parent hands over ownership: the frame deletes this object when
    // it is destroyed. Members are built in declaration order, so host and channelHost exist
    // before the command objects that take them; reordering the members below would break that.
    ToolCommandState(CMainFrame& frame, CLumbrixApp& app, QtShell& shell)
        : QObject(&frame), app(app), host(app, shell), commands(host, app.Services()), channelHost(frame, shell),
          channels(channelHost) {}

    // Returning true ends the handling of the event here. Drags and drops without URLs, and all
    // other events, go to the base class, which lets the frame handle them as usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::DragEnter) {
            auto* drag = static_cast<QDragEnterEvent*>(event);
            if (drag->mimeData() && drag->mimeData()->hasUrls()) {
                // Qt sends the Drop event to a widget that accepted the drag as it entered, so
                // without this the branch below would not be reached.
                drag->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            if (drop->mimeData() && drop->mimeData()->hasUrls()) {
                drop->acceptProposedAction();
                OnDroppedUrls(drop->mimeData()->urls());
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

    void OnDroppedUrls(const QList<QUrl>& urls) {
        if (urls.isEmpty())
            return;
        // Only the first file counts.
        std::string name = urls.front().toLocalFile().toStdString();
        // The limit counts UTF-8 bytes, not characters: a name of 1100 bytes is cut to its first
        // 1023, and one of exactly 1023 passes whole. A URL that is no local file gives an empty
        // name, which is passed on as it is.
        if (name.size() > kMaxDroppedName)
            name.resize(kMaxDroppedName);
        app.RunStartActions(DroppedFileActions(name));
    }

    CLumbrixApp& app;
    QtToolHost host;
    TargetToolCommands commands;
    QtChannelHost channelHost;
    ChannelSwitches channels;
};

// The mode is read when the command runs, so the same menu item opens the mailrun dialog in Dnt
// mode and the dialog for COM ports and baud rates otherwise.
void ConnectPortConfiguration(MainMenus& menus, CMainFrame& frame, CLumbrixApp& app) {
    menus.Connect(kCmdConfigurePort, [&frame, &app] {
        RegData& s = app.m_settings;
        if (app.m_loggingState.Mode() == LiveMode::Dnt) {
            CMailrunDlg dialog(&frame);
            dialog.Init(s.mailrunMaster, s.mailrunArm != 0, s.mailrunFcore != 0, s.mailrunL2Copro != 0,
                        s.mailrunArmTrace, s.mailrunFcoreTrace);
            if (RunToolDialog(dialog) != QDialog::Accepted)
                return;
            // The dialog writes into a scratch object and just the mailrun fields are carried
            // over, so no other setting is overwritten by what a fresh ConnectionSettings holds.
            ConnectionSettings chosen;
            dialog.CopyTo(chosen);
            s.mailrunMaster = chosen.mailrunMaster;
            s.mailrunArm = chosen.mailrunArm;
            s.mailrunFcore = chosen.mailrunFcore;
            s.mailrunL2Copro = chosen.mailrunL2Copro;
            s.SetMailrunArmTrace(chosen.mailrunArmTrace);
            s.SetMailrunFcoreTrace(chosen.mailrunFcoreTrace);
            return;
        }
        // The dialog is given pointers to these locals, so they are declared before it and outlive
        // it. The settings are written after OK; Cancel returns with them unchanged.
        int psPort = s.comPort, l1Port = s.l1ComPort, psBaud = s.baudRate, l1Baud = s.l1BaudRate;
        int psFlow = s.flowControl, l1Flow = s.l1FlowControl, gpsPort = s.gpsComPort;
        int connection = app.ConnectionKindSetting();
        CRS232Dlg dialog(nullptr, &frame);
        dialog.Init(&psPort, &l1Port, &psBaud, &l1Baud, &psFlow, &l1Flow, &gpsPort, &connection);
        if (RunToolDialog(dialog) != QDialog::Accepted)
            return;
        s.comPort = psPort;
        s.l1ComPort = l1Port;
        s.baudRate = psBaud;
        s.l1BaudRate = l1Baud;
        s.flowControl = psFlow;
        s.l1FlowControl = l1Flow;
        s.gpsComPort = gpsPort;
        s.connMode = connection;
    });
}

} // namespace

namespace {
// The records selected in the integrated PS view, one owned copy each posted
// to target (message 1132); "No items were selected." when none is.
void SendIntegratedSelection(QtShell& shell, CLumbrixApp& app, TargetToolCommands& commands,
                             const ReceiverRef& target) {
    CLumbrixDoc* doc = app.CurrentDocument();
    LumbrixDocViews* docViews = shell.CurrentDocViews();
    if (!doc || !docViews || !target)
        return;
    // A failed cast passes null along, so an absent view, a view of another type and a frame
    // without a list all end at the one check below.
    auto* adapter = dynamic_cast<TraceViewAdapter*>(docViews->PSView(PsRecordSource::kIntegratedKey));
    auto* psFrame = adapter ? dynamic_cast<CPSChildFrame*>(adapter->InnerView()) : nullptr;
    CSummaryView* list = psFrame ? psFrame->ListView() : nullptr;
    if (!list)
        return;
    commands.SendSelectedPSRecords(&PsViewsOf(*doc, app.m_settings).Source(), list->SelectedRows(), target);
}

// "Show Exception": the record viewer, then the selected records handed to it.
void ShowExceptionWithSelection(QtShell& shell, CLumbrixApp& app, TargetToolCommands& commands) {
    MainFrameViews* views = shell.Views();
    if (!views)
        return;
    // The frame is opened before it is looked up, since a viewer not yet shown may have no frame
    // to find. If the frame or the viewer is missing, nothing is sent.
    views->ShowAuxFrame(kAuxException);
    LumbrixDocViews* docViews = shell.CurrentDocViews();
    QMdiSubWindow* frame = docViews ? docViews->AuxFrame(kAuxException) : nullptr;
    if (!frame)
        return;
    // The classes carry no meta-object of their own: picked by their type.
    CErrorView* viewer = nullptr;
    // findChildren() searches all levels below the frame, and the first CErrorView found is taken.
    // The assignment sits in the condition, so viewer is null after the loop when nothing matched.
    for (QWidget* child : frame->findChildren<QWidget*>()) {
        if ((viewer = dynamic_cast<CErrorView*>(child)))
            break;
    }
    if (viewer)
        SendIntegratedSelection(shell, app, commands, viewer->Ref());
}

// "Show Statistics": the statistics frame with the document's statistic view,
// then the selected records handed to that view for decoding.
void ShowStatisticsWithSelection(QtShell& shell, CLumbrixApp& app, TargetToolCommands& commands) {
    // A null view covers both cases, no outside hosts and no view shown; nothing is sent then.
    ShellOutsideHosts* outside = shell.Outside();
    StatisticViewHandle* view = outside ? outside->ShowStatisticView() : nullptr;
    if (view)
        SendIntegratedSelection(shell, app, commands, app.Services().TargetTools().Receiver(view));
}
} // namespace

TargetToolCommands* InstallToolCommands(CMainFrame& frame, CLumbrixApp& app, QtShell& shell) {
    auto* state = new ToolCommandState(frame, app, shell);
    TargetToolCommands& c = state->commands;
    // The logger is set through a static function, so it belongs to the class and not to state. It
    // captures app by reference, so app has to live as long as messages can still be logged.
    TargetToolCommands::SetCallbackLogger([&app](const std::string& text) { app.LogLumInfo(text); });
    MainMenus& menus = frame.Menus();
    menus.Connect(kCmdGdiSnapshotCapture, [&c] { c.OnGdiSnapshotCapture(); });
    menus.Connect(kCmdScreenCapture, [&c] { c.OnScreenCapture(); });
    menus.Connect(kCmdWiFiEmViews, [&c] { c.OnWiFiEmDialog(); });
    menus.Connect(kCmdWiFiVoiceDriver, [&c] { c.OnWiFiVoiceDialog(); });
    menus.Connect(kCmdSimUsimEditor, [&c] { c.OnSimUsimEditor(); });
    menus.Connect(kCmdSimEditor, [&c] { c.OnSimEditor(); });
    menus.Connect(kCmdReadTargetVariable, [&c] { c.OnReadTargetVariable(); });
    menus.Connect(kCmdStaticRegisterRw, [&c] { c.OnStaticRegisterRW(); });
    menus.Connect(kCmdMemoryDump, [&c] { c.OnMemoryDump(); });
    menus.Connect(kCmdConvertCallerAddress, [&c] { c.OnConvertCallerAddress(); });
    menus.Connect(kCmdWatchdogEnable, [&c] { c.OnWatchdogDebugMode(true); });
    menus.Connect(kCmdWatchdogDisable, [&c] { c.OnWatchdogDebugMode(false); });
    menus.Connect(kCmdL2CoproView, [&c] { c.OnL2CoproView(); });
    menus.Connect(kCmdL2CoproFilter, [&c] { c.OnL2CoproFilter(); });
    // The three flags are worked out when the command runs. Without a document the last one is
    // false, because doc is tested before its engine is asked.
    menus.Connect(kCmdConfigLoadAnalysis, [&c, &app] {
        CLumbrixDoc* doc = app.CurrentDocument();
        c.OnConfigLoadAnalysis(app.m_loggingState.State() == LiveState::Connected,
                               app.m_loggingState.Mode() == LiveMode::Dnt,
                               doc && doc->Engine().IsTstCommandSupported(TargetToolCommands::kRazeDefaultStartCommand));
    });
    menus.Connect(kCmdConfigSoftwareTracer, [&c] { c.OnConfigSoftwareTracer(); });
    menus.Connect(kCmdDisplaySoftwareTracer, [&c] { c.OnDisplaySoftwareTracer(); });
    menus.Connect(kCmdDisplayLoadAnalysis, [&c] { c.OnDisplayLoadAnalysis(); });
    menus.Connect(kCmdDisplayLoadAnalysisOtherHeader, [&c] { c.OnDisplayLoadAnalysisWithAnotherHeader(); });
    // "RAZE - Expand..." zooms the software trace's timeline when that is the
    // active window or no load-analysis timeline is open.
    menus.Connect(kCmdRazeExpand, [&app] {
        const ShellServices& services = app.Services();
        if (services.SoftwareTrace().IsTimelineActive() || !services.LoadAnalysis().OffersCommand(kCmdRazeExpand))
            services.SoftwareTrace().RunTimelineCommand(kCmdRazeExpand);
        else
            services.LoadAnalysis().RunTimelineCommand(kCmdRazeExpand);
    });
    // The software trace's chart windows open from its timeline.
    for (int id : {kCmdRaruPercentageChart, kCmdRaruPieChart})
        menus.Connect(id, [&app, id] { app.Services().SoftwareTrace().RunTimelineCommand(id); });
    // The load analysis's statistic windows act on its open timeline.
    for (int id : {kCmdLoadAnalysisStatistics, kCmdLoadAnalysisExtraInfo, kCmdUsageHistory,
                   kCmdUsageDistribution, kCmdAverageEmiUsage, kCmdTaskFunctionEmiUsage, kCmdIpcUsageRatio})
        menus.Connect(id, [&app, id] { app.Services().LoadAnalysis().RunTimelineCommand(id); });
    menus.Connect(kCmdDisplayBusMonitor, [&c] { c.OnDisplayBusMonitor(); });
    menus.Connect(kCmdClearAll, [&shell] { shell.ClearAndRestart(); });
    menus.Reconnect(kCmdShowException, [&shell, &app, &c] { ShowExceptionWithSelection(shell, app, c); });
    menus.Reconnect(kCmdShowStatistics, [&shell, &app, &c] { ShowStatisticsWithSelection(shell, app, c); });
    ChannelSwitches& channels = state->channels;
    menus.Connect(kCmdKdwpChannelOn, [&channels, &app] { channels.OnKdwpChannelOn(app.CurrentDocument()); });
    menus.Connect(kCmdKdwpChannelOff, [&channels, &app] { channels.OnKdwpChannelOff(app.CurrentDocument()); });
    menus.Connect(kCmdCtiChannel, [&channels, &app] { channels.OnCtiChannel(app.CurrentDocument()); });
    // The handler captures id by value, as a reference to the loop variable would dangle once the
    // loop ends. The channel is derived from the command when the handler runs.
    for (int id : {kCmdGpsChannel, kCmdGdbChannel, kCmdAstChannel}) {
        menus.Connect(id, [&channels, &app, id] {
            channels.OnVirtualChannel(app.CurrentDocument(), ChannelSwitches::ChannelOfCommand(id));
        });
    }
    ConnectPortConfiguration(menus, frame, app);
    shell.SetValidationItemCommand([&c](int id) { c.OnValidation(id); });
    // Dropping files needs both calls: without the flag Qt sends the frame no drag events, and
    // without the filter state would not see them.
    frame.setAcceptDrops(true);
    frame.installEventFilter(state);
    // Points into state, which the frame owns, so the caller must not delete it.
    return &c;
}
