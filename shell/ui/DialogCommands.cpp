/*
 * Connects menu commands to handlers that run a dialog and put the accepted values into the
 * application's settings. Most dialogs live on the stack for one run, while a state object owned
 * by the frame keeps the few whose contents must last. Handlers run long after installation and
 * find the current document, the settings and the kept dialogs afresh at that time. Installation
 * has an order: the extra menu items are registered first, then the commands are connected, and
 * the time panel comes last because its handler reads the panel pointer only when it runs.
 */
#include "DialogCommands.h"
#include "LumbrixDocViews.h"

#include <QAction>
#include <QDockWidget>
#include <QMenu>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "CASMBMDlg.h"
#include "CAutoSaveDlg.h"
#include "CConfigSPDlg.h"
#include "CDialogKdwpPort.h"
#include "CDlgChangeGpsBaudRate.h"
#include "CDlgConvType.h"
#include "CDlgLogStatistics.h"
#include "CDlgPSShowFrame.h"
#include "CDlgPlaySoundEffects.h"
#include "CDlgRUZIRUOptions.h"
#include "CDlgRegisterWindow.h"
#include "CDlgTimePanel.h"
#include "CLmg2TxtBatchDlg.h"
#include "CLmg2TxtSettingDlg.h"
#include "CLumbrixApp.h"
#include "CMainFrame.h"
#include "COptionDlg.h"
#include "CPathAutoDlg.h"
#include "CPathDlg.h"
#include "CTwoRecentFileList.h"
#include "CommonDialog.h"
#include "ControlChooser.h"
#include "DialogTargetActions.h"
#include "DocChannels.h"
#include "EngineConfig.h"
#include "LumbrixDoc.h"
#include "MainCommandIds.h"
#include "MainMenus.h"
#include "QtShell.h"
#include "RegData.h"
#include "SoundEffects.h"
#include "TargetCapability.h"

namespace {

constexpr const char* kPathTooLongText = "The path is too long to be stored.";
constexpr const char* kOptionsNotSavedText = "Failed to save the program options.";

// What the commands keep between runs. A child of the frame: it goes with
// the frame, and so do the dialogs made for it.
class DialogCommandState : public QObject {
public:
    // The frame owns this object, but the application and the shell are held only by reference and
    // must outlive the commands that use them.
    DialogCommandState(CMainFrame& frame, CLumbrixApp& app, QtShell& shell)
        : QObject(&frame), frame(frame), app(app), shell(shell) {}

    CMainFrame& frame;
    CLumbrixApp& app;
    QtShell& shell;
    // The application's one settings dialog of the batch conversion: its
    // choices stay from batch to batch.
    CLmg2TxtSettingDlg* lmg2TxtSettings = nullptr;
    // The frame's bus-monitor and smart-phone dialogs (their fields stay).
    CASMBMDlg* busMonitor = nullptr;
    // The kept dialogs stay null until their command first runs.
    CConfigSPDlg* smartPhone = nullptr;
    // Null while the commands are being connected and set once by InstallTimePanel. Handlers must
    // read it through the state pointer when they run and not copy it at connection time.
    CDlgTimePanel* timePanel = nullptr;
};

int Run(QDialog& dialog) {
    return GetControlChooser().RunDialog(dialog);
}
// Any result other than QDialog::Accepted counts as a cancel.
bool Accepted(QDialog& dialog) {
    return Run(dialog) == QDialog::Accepted;
}

// Serves bool and integer options alike. Any non-zero value becomes 0 and 0 becomes 1, so an
// integer option holding 2 goes to 0 and then to 1; the 2 does not come back.
template <class T> void Toggle(T& option) {
    option = option ? T(0) : T(1);
}

// A missing list gives an empty folder, so callers need no null check of their own.
std::string RecentFolder(const CTwoRecentFileList* list) {
    return list ? list->GetRecentFolder() : std::string();
}

// A failed save brings a message and no rollback: the changed values stay in memory and apply to
// the current run.
void SaveProgramOptions(CLumbrixApp& app, QtShell& shell) {
    if (!app.m_settings.SaveProgramOptions())
        shell.ShowMessage(kOptionsNotSavedText);
}

bool HasPsFrameNumbers() {
    return TargetCapability::Global().IsSupported(TargetCapability::kPsNoFn);
}

// ------------------------------------------------------------ application

void ConnectApplicationDialogs(MainMenus& menus, DialogCommandState* s) {
    // The handlers capture these references by reference, which binds them to the objects and not
    // to the local names, so they stay valid after this function returns. The state pointer is
    // captured by value for the same reason.
    CMainFrame& frame = s->frame;
    CLumbrixApp& app = s->app;
    QtShell& shell = s->shell;

    menus.Connect(kCmdLmg2TxtBatch, [s] {
        // Created at the first batch and parented to the frame. Each batch dialog is new, but it
        // works on this same settings dialog, which is how the choices carry over.
        if (!s->lmg2TxtSettings)
            s->lmg2TxtSettings = new CLmg2TxtSettingDlg(&s->frame);
        CLmg2TxtBatchDlg dialog(*s->lmg2TxtSettings, {}, &s->frame);
        Run(dialog);
    });
    menus.Connect(kCmdConversionType, [&app, &frame] {
        CDlgConvType dialog(&frame);
        dialog.SetConversionType(app.m_nConversionType);
        // An accepted dialog that reports a negative type leaves the previous type in place.
        if (Accepted(dialog) && dialog.ConversionType() >= 0)
            app.m_nConversionType = dialog.ConversionType();
    });
    menus.Connect(kCmdRegisterHandler, [&app, &frame] {
        // The dialog's own prompt and caption stay.
        CDlgRegisterWindow dialog(app.m_strRegisterClass, {}, {}, &frame);
        if (!Accepted(dialog))
            return;
        app.m_strRegisterClass = dialog.Value();
        app.RegisterWithWindow(app.m_strRegisterClass);
    });
    menus.Connect(kCmdOptAutoSave, [&app, &shell, &frame] {
        RegData& settings = app.m_settings;
        // The callback moves values in both directions: true stores the bar's state into the
        // settings, false loads the bar from them. The run's result is ignored because this
        // handler has nothing of its own to write back.
        CAutoSaveDlg dialog(
            settings,
            [&shell, &settings](bool toSettings) {
                if (toSettings)
                    shell.StoreAutoSaveBar(settings);
                else
                    shell.LoadAutoSaveBar(settings);
            },
            &frame);
        Run(dialog);
    });
    menus.Connect(kCmdOptGpsBaudRate, [&app, &shell, &frame] {
        CDlgChangeGpsBaudRate dialog(&frame);
        dialog.SetBaudRate(app.m_settings.gpsBaudRate);
        if (!Accepted(dialog))
            return;
        // The rate goes into the settings first, since saving writes out what they hold at that
        // moment.
        app.m_settings.gpsBaudRate = dialog.BaudRate();
        SaveProgramOptions(app, shell);
    });
    menus.Connect(kCmdOptRuziru, [&app, &shell, &frame] {
        RegData& settings = app.m_settings;
        CDlgRUZIRUOptions dialog(settings.saveRuzIruToLog, settings.ruzIruSource, settings.ruzIruPath,
                                 &frame);
        if (!Accepted(dialog))
            return;
        // Copies taken before the settings are overwritten, because the change notice at the end
        // needs the previous source and path. References would show the new values by then.
        const int oldSource = settings.ruzIruSource;
        const std::string oldPath = settings.ruzIruPath;
        settings.saveRuzIruToLog = dialog.SaveToLog();
        settings.ruzIruSource = dialog.Source();
        // A path that cannot be stored only brings a message. The other two options are still
        // taken, saved and announced.
        if (!settings.SetRuzIruPath(dialog.Path()))
            shell.ShowMessage(kPathTooLongText);
        SaveProgramOptions(app, shell);
        app.OnRuzIruOptionsChanged(oldSource, oldPath);
    });
    menus.Connect(kCmdOptLogStatistics, [&frame] {
        CDlgLogStatistics dialog(EngineConfig::Global().Log(), &frame);
        Run(dialog);
    });
    // The SIMs of the open log decide which flags can change.
    menus.Connect(kCmdOptShowFrameInfo, [&app, &frame] {
        CLumbrixDoc* doc = app.CurrentDocument();
        if (!doc || !HasPsFrameNumbers())
            return;
        // The dialog gets the address of the switch and the flags of both SIM kinds, so it works
        // on the application's own values and this handler copies nothing back, whatever the
        // result.
        CDlgPSShowFrame dialog("Show Frame Info in PS View", "Show frame info in PS view",
                               &app.m_bShowFrameInfo, app.m_showFrameInfoGsm, app.m_showFrameInfoUmts,
                               &frame);
        dialog.SetSimCounts(doc->GsmSimCount(), doc->UmtsSimCount());
        Run(dialog);
    });
    // The document's sound alerts, with the rules of the program folder's
    // "Sound.ini" the first time.
    menus.Connect(kCmdPlaySoundEffects, [&app, &frame] {
        CLumbrixDoc* doc = app.CurrentDocument();
        if (!doc)
            return;
        doc->Sounds().UseProgramFolder();
        CDlgPlaySoundEffects dialog(&frame);
        dialog.SetSources(&doc->Sounds());
        Run(dialog);
    });
}

// The on/off options: each command flips its option; the check marks follow
// from the command rules.
void ConnectOptionToggles(MainMenus& menus, CLumbrixApp& app) {
    RegData& settings = app.m_settings;
    menus.Connect(kCmdOptSyncViews, [&app] { Toggle(app.m_bSyncViews); });
    menus.Connect(kCmdOptAutoReadStatistics, [&settings] { Toggle(settings.autoReadStatistics); });
    menus.Connect(kCmdOptCompareStructure, [&app] { Toggle(app.m_bCompareStructure); });
    menus.Connect(kCmdOptAutoRetry, [&app] { Toggle(app.m_bAutoRetryTransfer); });
    menus.Connect(kCmdOptParseL1Offline, [&app] { Toggle(app.m_bParseL1Offline); });
    menus.Connect(kCmdLabLogging, [&app] { Toggle(app.m_bLabLogging); });
    menus.Connect(kCmdOptAutoSaveAbnormal, [&settings] { Toggle(settings.autoSaveAbnormalEventInfo); });
    menus.Connect(kCmdOptOnDemandDecoding, [&app] { Toggle(app.m_bNewLogFormat); });
    menus.Connect(kCmdOptUsbAutoReconnect, [&settings] { Toggle(settings.usbReconnectSamePort); });
    menus.Connect(kCmdOptAddThroughputInfo, [&settings] { Toggle(settings.addThroughputInfo); });
    menus.Connect(kCmdOptMasterQbr, [&app] { app.OnQbrMasterOption(); });
    menus.Connect(kCmdOptMasterRelayon, [&app] { Toggle(app.m_bRelayMaster); });
    menus.Connect(kCmdOptSlaveKiva, [&app] { Toggle(app.m_bKivaSlave); });
    // Mirrored into "config.ini", which the next start reads back, and into
    // the updater's settings; each option changes only with its file.
    menus.Connect(kCmdOptFilterL1OnOpen, [&app] { app.OnFilterL1Option(); });
    menus.Connect(kCmdDisableUplift, [&app] { app.OnDisableUpdaterOption(); });
}

// ------------------------------------------------------------ main frame

void ConnectFrameDialogs(MainMenus& menus, DialogCommandState* s) {
    CMainFrame& frame = s->frame;
    CLumbrixApp& app = s->app;
    QtShell& shell = s->shell;

    menus.Connect(kCmdSetDatabasePath, [&app, &shell, &frame] {
        // The second database is offered only in DNT mode. The paths are already in the settings
        // when this returns true; what follows decides only about a reload.
        if (!RunDatabasePathDialog(&frame, app, app.m_settings, app.m_loggingState.Mode() == LiveMode::Dnt))
            return;
        // In these states the handler ends without offering a reload. Every other state, including
        // one added to the enumeration later, falls through to the question.
        switch (app.m_loggingState.State()) {
        case LiveState::Idle:
        case LiveState::LogOpen:
        case LiveState::ReplayReady:
        case LiveState::Replaying:
        case LiveState::ReplayPaused:
            return;
        default:
            break;
        }
        if (!shell.AskYesNo("Do you want to reload the database ? ", "Reload Database"))
            return;
        // Zero means there is no mode command to repeat, and then nothing is posted.
        if (const int command = app.RepostModeCommand())
            shell.PostCommand(command);
    });
    menus.Connect(kCmdSetDefaultLogPath,
                  [&app, &frame] { RunDefaultLogPathDialog(&frame, app, app.m_strAutoSaveBase); });
    menus.Connect(kCmdPsModuleStyle, [&app, &frame, &shell] {
        CLumbrixDoc* doc = app.CurrentDocument();
        if (!doc)
            return;
        // The dialog works on the show states of the document's PS windows
        // by key and names the modules after the engine's database.
        const std::map<int32_t, std::string> modules = doc->Engine().moduleNames;
        // The dialog edits this private copy, not the document's table. A cancelled run therefore
        // changes nothing.
        std::map<int32_t, int32_t> windowMap;
        {
            // The lock covers the copying alone. Holding it while the dialog is open would block
            // whoever else needs the records for as long as the user takes, so it is released here
            // and taken again for the write-back.
            ALockGuard lock(doc->RecordLock());
            for (const auto& [key, entry] : doc->PsModules().Entries())
                windowMap[key] = entry.showState;
        }
        COptionDlg dialog(&frame);
        dialog.SetStyleTarget(&app.m_settings.listOption2, &app.m_settings.listOption3);
        // Both maps are passed by address and must outlive the run. The names are only read, while
        // the choices come back in the window map.
        dialog.SetModuleMaps(&modules, &windowMap);
        dialog.SetL1ValidationMode(app.m_loggingState.Mode() == LiveMode::L1Validation);
        if (!Accepted(dialog))
            return;
        {
            // The lock was free while the dialog ran, so the table is asked again for each key
            // instead of relying on what it held at the time of the copy.
            ALockGuard lock(doc->RecordLock());
            PSModuleTable& table = doc->PsModules();
            // Suppose the table holds only key 5 and the dialog returns 5 = 0, 7 = 1 and 9 = 0.
            // Key 5 is hidden, key 7 is added as shown, and key 9 is passed over because it has no
            // entry and was not chosen.
            for (const auto& [key, shown] : windowMap) {
                if (table.Contains(key)) {
                    table.SetShown(key, shown != 0);
                } else if (shown != 0) {
                    // A module chosen for a window of its own that has none yet.
                    const auto name = modules.find(key);
                    // A key that the engine's database does not name is still added, with an empty
                    // name.
                    table.AddModule(key, nullptr, kShowStateShown,
                                    name == modules.end() ? std::string() : name->second);
                }
            }
        }
        // The PS views follow the new map: windows open and close, the
        // shown ones get their rows.
        if (LumbrixDocViews* views = shell.CurrentDocViews()) {
            // Synchronizing comes first, so that windows opened by it already exist when the rows
            // are filled. Both calls come after the record lock of the write-back has been
            // released.
            views->SyncPSModuleViews();
            views->RefreshPSModuleViews(nullptr);
        }
    });
    menus.Connect(kCmdConfigBusMonitor, [s] {
        CLumbrixDoc* doc = s->app.CurrentDocument();
        if (!doc)
            return;
        // The parse option is handed over only at this first creation; later runs reuse the dialog
        // as it stands.
        if (!s->busMonitor)
            s->busMonitor = new CASMBMDlg(s->app.m_settings.busMonitorParseOption, &s->frame);
        // This wrapper lives on the stack, while the dialog that gets its address is kept between
        // runs.
        LumbrixTranActions engine(doc->Engine());
        s->busMonitor->SetEngine(&engine, s->app.m_loggingState.State() == LiveState::Connected);
        // The callback stays in the kept dialog after this handler ends, so it captures the
        // application's address by value and nothing local.
        s->busMonitor->SetLogLumInfo([app = &s->app](const std::string& text) { app->LogLumInfo(text); });
        Run(*s->busMonitor);
        // Must follow the run: without it the kept dialog would hold the address of a wrapper that
        // is destroyed when this handler returns.
        s->busMonitor->SetEngine(nullptr, false);
    });
    menus.Connect(kCmdSmartPhoneLogging, [s] {
        if (!s->smartPhone)
            s->smartPhone = new CConfigSPDlg(&s->frame);
        // Unlike the bus monitor, this dialog also runs without a document. The optional keeps the
        // wrapper alive until the end of the handler, and an empty one is passed on as null.
        std::optional<LumbrixTranActions> engine;
        if (CLumbrixDoc* doc = s->app.CurrentDocument())
            engine.emplace(doc->Engine());
        s->smartPhone->SetEngine(engine ? &*engine : nullptr);
        s->smartPhone->SetLogLumInfo([app = &s->app](const std::string& text) { app->LogLumInfo(text); });
        Run(*s->smartPhone);
        // Clears the pointer before the wrapper goes out of scope, as for the bus monitor.
        s->smartPhone->SetEngine(nullptr);
    });
    // The flags of the time panel; the panel follows the switch whatever
    // button closed the dialog.
    menus.Connect(kCmdOptShowL1TimeInfo, [s] {
        CLumbrixDoc* doc = s->app.CurrentDocument();
        if (!doc || !HasPsFrameNumbers())
            return;
        RegData& settings = s->app.m_settings;
        // The switch and flags are edited directly in the settings, which is why the code after
        // the run reads the switch there instead of asking the dialog.
        CDlgPSShowFrame dialog("Show L1 Time Info", "Show L1 time info", &settings.timePanelShown,
                               settings.gsmInstanceShown.data(), settings.umtsInstanceShown.data(),
                               &s->frame);
        dialog.SetSimCounts(doc->GsmSimCount(), doc->UmtsSimCount());
        Run(dialog);
        if (settings.timePanelShown)
            s->timePanel->ShowPanel();
        else
            s->timePanel->HidePanel();
    });
}

// The time panel takes the place of the dock's placeholder; its "x" hides
// it and clears its switch.
void InstallTimePanel(DialogCommandState* s) {
    QDockWidget* dock = s->frame.TimePanel();
    // Fetched before the replacement, because QDockWidget does not delete its old content when it
    // gets new content. The old widget is deleted by hand once the panel is in place; deleting a
    // null pointer does nothing.
    QWidget* placeholder = dock->widget();
    s->timePanel = new CDlgTimePanel(s->app.m_settings, dock);
    dock->setWidget(s->timePanel);
    delete placeholder;
}

// Two options of the application that no menu of the frame carries get an
// item at the end of the "Options" pop-up, so that they can be reached.
void AddOptionsItems(CMainFrame& frame) {
    // The menu is found through an action it is known to carry: the objects associated with that
    // action are searched for a QMenu. If several menus carry it, the last one found is used.
    MainMenus& menus = frame.Menus();
    QMenu* options = nullptr;
    if (QAction* anchor = menus.Action(kCmdOptAddThroughputInfo)) {
        for (QObject* object : anchor->associatedObjects())
            if (auto* menu = qobject_cast<QMenu*>(object))
                options = menu;
    }
    // Without the anchor or its menu the items are not added at all.
    if (!options)
        return;
    bool separated = false;
    for (const auto& [id, text] :
         {std::pair{kCmdOptLogStatistics, "[Option] Log Statistics Options..."},
          std::pair{kCmdOptFilterL1OnOpen, "[Option] Filter L1 trace when opening files"}}) {
        // A command that already has an action keeps it, so the id is never registered twice here.
        if (menus.Action(id))
            continue;
        // The separator waits for the first item really added. If one of the two commands already
        // has an action, the other still gets a separator before it; if both have one, the menu
        // stays untouched.
        if (!separated)
            options->addSeparator();
        separated = true;
        auto* action = new QAction(QString::fromUtf8(text), &frame);
        // The action carries its command id as data and is also registered under it below.
        action->setData(id);
        action->setEnabled(false); // until connected, as every command
        options->addAction(action);
        menus.Register(id, action);
    }
}

} // namespace

bool RunDatabasePathDialog(QWidget* parent, CLumbrixApp& app, RegData& settings, bool dnt) {
    // The dialog works on copies, so cancelling it or entering a path that cannot be stored leaves
    // all three settings as they were.
    std::string master = settings.databasePath;
    std::string slave = settings.databasePath2;
    std::string dbgInfo = settings.databaseFolder;
    CPathDlg dialog(parent);
    dialog.SetPaths(&master, &slave, &dbgInfo, dnt ? 1 : 0);
    dialog.SetRecentFolder(RecentFolder(app.RecentDatabases()));
    dialog.SetAddToRecent([&app](const std::string& path) { app.AddToRecentDatabaseList(path); });
    if (!Accepted(dialog))
        return false;
    // All three paths are checked before the first is stored, so one bad path rejects the whole
    // set. The caller gets false for this as well as for a cancel.
    if (!IsStorableSettingsString(master) || !IsStorableSettingsString(slave) ||
        !IsStorableSettingsString(dbgInfo)) {
        ShowDialogMessage(kPathTooLongText);
        return false;
    }
    settings.SetDatabasePath(master);
    settings.SetDatabasePath2(slave);
    settings.SetDatabaseFolder(dbgInfo);
    return true;
}

bool RunDefaultLogPathDialog(QWidget* parent, CLumbrixApp& app, std::string& path) {
    CPathAutoDlg dialog(parent);
    // The dialog works on the caller's string through this pointer, so there is no copying back.
    // The starting folder comes from the recent logs, not from the recent databases.
    dialog.SetPath(&path);
    dialog.SetRecentFolder(RecentFolder(app.RecentLogs()));
    return Accepted(dialog);
}

void InstallDialogCommands(CMainFrame& frame, CLumbrixApp& app, QtShell& shell) {
    // Never deleted here: the constructor makes it a child of the frame, which frees it.
    auto* state = new DialogCommandState(frame, app, shell);
    MainMenus& menus = frame.Menus();
    // Runs before the connecting functions, so that the items it registers are there when their
    // commands are connected.
    AddOptionsItems(frame);
    ConnectApplicationDialogs(menus, state);
    ConnectOptionToggles(menus, app);
    ConnectFrameDialogs(menus, state);
    InstallTimePanel(state);
}
