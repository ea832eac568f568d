#include "ProgramWindows.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <string>

#include "AppWorkspaces.h"
#include "AuxLogAdapters.h"
#include "L2gFileReader.h"
#include "CFileDialogEx.h"
#include "CLumbrixApp.h"
#include "CErrorChildFrame.h"
#include "CMainFrame.h"
#include "CTwoRecentFileList.h"
#include "BusMonitorAdapters.h"
#include "ChartAdapters.h"
#include "DialogCommands.h"
#include "EmDecodingAdapters.h"
#include "EmFrames.h"
#include "EmPageAdapters.h"
#include "FilterAdapters.h"
#include "LoadAnalysisAdapters.h"
#include "SoftwareTraceAdapters.h"
#include "MainCommandIds.h"
#include "MainFrameViews.h"
#include "MainMenus.h"
#include "ProgramFolder.h"
#include "QtShell.h"
#include "ScriptConsoleAdapters.h"
#include "InstanceTreeList.h"
#include "ShellOutsideHosts.h"
#include "TargetToolAdapters.h"
#include "ToolCommands.h"
#include "WidgetSearch.h"

namespace {
// The folder the workspace dialogs open in: "Workspace" in the program
// folder, or the folder of the newest recent workspace elsewhere.
QString WorkspaceDialogFolder(const CLumbrixApp& app) {
    const std::string own = GetProgramFolder() + "/Workspace/";
    const CTwoRecentFileList* recent = app.RecentWorkspaces();
    return QString::fromStdString(recent ? recent->GetRecentFolderOtherThan(own) : own);
}

void InstallWorkspaceCommands(CLumbrixApp& app, QtShell& shell, AppWorkspaces& workspaces) {
    CMainFrame* frame = shell.MainFrame();
    workspaces.postCommand = [&shell](int id) { shell.PostCommand(id); };
    workspaces.clientSize = [frame] {
        const QSize size = frame->MdiArea()->size();
        return ClientSize{size.width(), size.height()};
    };
    MainMenus& menus = frame->Menus();
    menus.Connect(kCmdOpenWorkspace, [&app, &workspaces, frame] {
        CFileDialogEx dialog(true, "csw", "", "Workspace file (*.csw)|*.csw||", frame, false);
        dialog.setDirectory(WorkspaceDialogFolder(app));
        if (dialog.DoModal() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        app.m_bWorkspaceChosen = true;
        workspaces.OpenWorkspace(dialog.selectedFiles().front().toStdString(), true, true);
    });
    menus.Connect(kCmdSaveWorkspace, [&app, &workspaces, frame] {
        CFileDialogEx dialog(false, "csw", "", "Workspace file (*.csw)|*.csw||", frame, app.m_bSaveAllSettings);
        dialog.setDirectory(WorkspaceDialogFolder(app));
        dialog.AddSettingsCheckBox();
        if (dialog.DoModal() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        app.m_bSaveAllSettings = dialog.GetCheckState();
        app.m_settings.saveAllSettings = app.m_bSaveAllSettings ? 1 : 0;
        workspaces.SaveWorkspace(dialog.selectedFiles().front().toStdString(), true);
    });
    for (int id = kCmdRecentWorkspaceFirst; id < kCmdRecentWorkspaceFirst + 4; ++id)
        menus.Connect(id, [&workspaces, id] { workspaces.OnRecentWorkspace(id); });
}
} // namespace

ProgramWindows::ProgramWindows(CLumbrixApp& app, QtShell& shell) : app_(app), shell_(shell) {}

ProgramWindows::~ProgramWindows() {
    if (workspaces_)
        app_.SetWorkspaceCommands(nullptr);
    if (filters_)
        app_.SetServices(nullptr);
    services_.charts = nullptr;
    // The GDI Snapshot frames may outlive these windows (the main frame goes
    // with the shell): nothing reaches the adapter once it is gone.
    services_.auxLogs = nullptr;
    services_.busMonitor = nullptr;
    services_.targetTools = nullptr;
    // The exception viewers read the target through the target tools' NVRAM
    // access and show its pane: their frames go before the tools do (the
    // main frame, which holds them, goes later with the shell).
    if (CMainFrame* frame = shell_.MainFrame()) {
        for (QMdiSubWindow* sub : frame->MdiArea()->subWindowList()) {
            if (FindWidgetOf<CErrorChildFrame>(sub))
                delete sub;
        }
    }
}

bool ProgramWindows::Create() {
    // The neighbours the program has implementations of.
    filters_ = std::make_unique<FilterAdapters>(app_, [this]() -> QWidget* { return shell_.MainFrame(); });
    filters_->SetDocViews([this](const CLumbrixDoc* doc) -> LumbrixDocViews* {
        return shell_.Views() ? shell_.Views()->DocViews(doc) : nullptr;
    });
    services_.filters = filters_.get();
    app_.SetServices(&services_);
    if (!shell_.CreateMainFrame())
        return false;
    // The message sequence chart in the Msc frame.
    charts_ = std::make_unique<ChartAdapters>(app_.m_settings, [this](int id) { shell_.RunCommand(id); });
    services_.charts = charts_.get();
    charts_->RegisterMakers(shell_.Views()->Factory());
    // The GDI Snapshot frame's list and layer view.
    auxLogs_ = std::make_unique<AuxLogAdapters>(app_, shell_);
    services_.auxLogs = auxLogs_.get();
    // The bus-monitor trace window and its result views.
    busMonitor_ = std::make_unique<BusMonitorAdapters>(shell_);
    busMonitor_->SetASMBMSyncSwitch(&app_.m_syncSwitch);
    services_.busMonitor = busMonitor_.get();
    auxLogs_->RegisterMakers(shell_.Views()->Factory());
    // Every document made from now on gets its layer-2 coprocessor reader.
    InstallL2CoproLogReaderFactory();
    // The memory-dump and read-variable dialogs.
    targetTools_ = std::make_unique<TargetToolAdapters>(app_, [this]() -> QWidget* { return shell_.MainFrame(); });
    targetTools_->SetDbgInfoPathSource([this](std::string& path, std::string& error) {
        ShellOutsideHosts* outside = shell_.Outside();
        return outside && outside->DeriveDbgInfoPath(path, error);
    });
    targetTools_->RegisterMakers(shell_.Views()->Factory());
    services_.targetTools = targetTools_.get();
    // The sleep-mode view's caller-address conversion.
    charts_->SetCallerAddressHooks(
        [this] {
            std::string path;
            std::string error;
            ShellOutsideHosts* outside = shell_.Outside();
            return outside && outside->DeriveDbgInfoPath(path, error) ? path : std::string();
        },
        [this](const CallerAddressRequest& request) { return targetTools_->RunConvertCallerAddress(request); });
    app_.CreateRecentLists();
    // The options kept in the profile rather than in workspaces.
    app_.m_settings.LoadProgramOptions();
    CMainFrame* frame = shell_.MainFrame();
    workspaces_ = std::make_unique<AppWorkspaces>(app_);
    app_.SetWorkspaceCommands(workspaces_.get());
    InstallWorkspaceCommands(app_, shell_, *workspaces_);
    shell_.InstallWorkspaceHooks(*workspaces_);
    InstallDialogCommands(*frame, app_, shell_);
    InstallToolCommands(*frame, app_, shell_);
    return true;
}

ProgramNeighbours::ProgramNeighbours()
    : emDecoding_(std::make_unique<EmDecodingAdapter>()), emPages_(std::make_unique<EmPageAdapters>()) {}

ProgramNeighbours::~ProgramNeighbours() {
    // The windows (and their services) may be gone already: only the
    // console's own thread is ended here.
    scriptor::CTreeListCtrl::SetTypeColourSource({});
    if (scriptConsole_)
        scriptConsole_->OnCloseDocument();
}

void ProgramNeighbours::Wire(ProgramWindows& windows, QtShell& shell) {
    CMainFrame* frame = shell.MainFrame();
    // The script console needs the main window's MDI area.
    scriptConsole_ =
        std::make_unique<ScriptConsoleAdapter>([frame] { return frame->MdiArea(); }, shell.MainWindowReceiver());
    // The engineering-mode windows keep their pages' scroll positions in the
    // current worksheet's map.
    emPages_->Bind([&shell]() -> WindowMap* { return shell.EmWindows() ? shell.EmWindows()->CurrentEmMap() : nullptr; },
                   [frame]() -> QWidget* { return frame; });
    // The graphs keep their items in the application's map (written with the
    // workspace) and move the other views through its synchronisation switch.
    CLumbrixApp& app = windows.App();
    // The message-instance tree paints value texts in the type colours of
    // the appearance settings.
    scriptor::CTreeListCtrl::SetTypeColourSource([&app](int kind) -> uint32_t {
        const auto it = app.m_settings.colorTable.find(kind);
        return it == app.m_settings.colorTable.end() ? 0u : it->second;
    });
    emPages_->BindGraphs({&app.m_settings.emGraphs, &app.m_syncSwitch, [&app] { return app.CurrentDocument(); }});
    // The WiFi dialogs' interval edits store through the application.
    emPages_->BindWiFi([&shell](int value) {
        if (shell.EmWindows())
            shell.EmWindows()->Control().SetWiFiEmValue(value);
    });
    services_ = &windows.Services();
    services_->emDecoding = emDecoding_.get();
    services_->emPages = emPages_.get();
    services_->scriptConsole = scriptConsole_.get();
    loadAnalysis_ = std::make_unique<LoadAnalysisAdapters>([frame] { return frame->MdiArea(); },
                                                           [frame]() -> QWidget* { return frame; },
                                                           [&shell] { return !shell.IsUnattended(); });
    services_->loadAnalysis = loadAnalysis_.get();
    softwareTrace_ = std::make_unique<SoftwareTraceAdapters>([frame] { return frame->MdiArea(); });
    services_->softwareTrace = softwareTrace_.get();
    frame->SetServices(services_);
}

void ProgramNeighbours::Close() {
    if (!scriptConsole_)
        return;
    scriptConsole_->OnCloseDocument();
    if (services_)
        services_->scriptConsole = nullptr;
    scriptConsole_.reset();
}
