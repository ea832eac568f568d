/*
 * Loads workspace files into the application's live settings, saves those settings back, and turns
 * recent-list picks and automation files into such loads. Loading writes straight into
 * app_.m_settings, so the views or the stored mode are brought into line only afterwards. The main
 * window is reached through callbacks that may be unset, and an unset one just drops its step. A
 * path goes on the recent list only after its load or save succeeded.
 */
#include "AppWorkspaces.h"

#include <sys/stat.h>

#include "AppWindows.h"
#include "AutomationSettingsFile.h"
#include "CTwoRecentFileList.h"
#include "LumbrixDoc.h"
#include "MainCommandIds.h"
#include "ProgramFolder.h"

void AppWorkspaces::Report(bool report, const char* text) {
    if (report && app_.Windows())
        app_.Windows()->ShowMessage(text);
}

std::string AppWorkspaces::DefaultWorkspacePath(LiveState state) {
    std::string folder = GetProgramFolder();
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + (state == LiveState::LogOpen ? CLumbrixApp::kDefaultOfflineWorkspace
                                                 : CLumbrixApp::kDefaultOnlineWorkspace);
}

bool AppWorkspaces::OpenWorkspace(const std::string& path, bool apply, bool report) {
    const WorkspaceStatus status = LoadWorkspaceFile(path, app_.m_settings, clientSize ? clientSize() : ClientSize{});
    if (status != WorkspaceStatus::Ok) {
        // A file of a newer program says so; every other failure is the plain text.
        Report(report, status == WorkspaceStatus::VersionTooNew ? WorkspaceStatusText(status) : kOpenFailedText);
        return false;
    }
    app_.m_settings.SetWorkspaceFile(path);
    if (apply && app_.m_settings.saveAllSettings) {
        // The stored mode is looked up only now because the load above may have replaced it. A
        // command of 0 posts nothing.
        const int command = app_.PostStoredModeCommand();
        if (command && postCommand)
            postCommand(command);
    } else if (CLumbrixDoc* doc = app_.CurrentDocument(); doc && applyWorkspaceViews) {
        applyWorkspaceViews(*doc);
    }
    app_.AddToRecentWorkspaceList(path);
    return true;
}

void AppWorkspaces::SaveWorkspace(const std::string& path, bool report) {
    CLumbrixDoc* doc = app_.CurrentDocument();
    if (!doc)
        return;
    // A workspace the user chose stays what the program runs with.
    std::unique_ptr<RegData> kept;
    // The steps below write into m_settings, so the copy has to be taken before the first of them.
    if (app_.m_bWorkspaceChosen)
        kept = std::make_unique<RegData>(app_.m_settings);
    if (recordWindowPlacements)
        recordWindowPlacements(*doc);
    if (clientSize) {
        const ClientSize client = clientSize();
        app_.m_settings.clientWidth = client.width;
        app_.m_settings.clientHeight = client.height;
    }
    if (app_.m_settings.saveAllSettings) {
        const TraceFilterSet& filters = doc->Engine().filterSet;
        app_.m_settings.savedL1Filters = filters.l1Modules;
        app_.m_settings.savedPsModuleFilters = filters.psModules;
        app_.m_settings.savedSapFilters = filters.psSaps;
    }
    // The folder of the default workspaces may not exist yet.
    const size_t slash = path.rfind('/');
    // Only the last folder level is created. The result is ignored because an existing folder is
    // the usual case, and a folder that is still absent makes the save itself fail.
    if (slash != std::string::npos && slash > 0)
        ::mkdir(path.substr(0, slash).c_str(), 0700);
    const bool saved = SaveWorkspaceFile(path, app_.m_settings);
    // Put back before the result is looked at, so a failed save leaves the chosen settings
    // unchanged too.
    if (kept)
        app_.m_settings = *kept;
    if (!saved) {
        Report(report, kSaveFailedText);
        return;
    }
    app_.AddToRecentWorkspaceList(path);
}

void AppWorkspaces::OnRecentWorkspace(int id) {
    CTwoRecentFileList* list = app_.RecentWorkspaces();
    // The id becomes a list position: with entries from 61446, id 61448 gives index 2.
    const int index = id - kCmdRecentWorkspaceFirst;
    if (!list || index < 0 || index >= 4)
        return;
    // Makes the next ChooseMode keep these settings instead of loading a default workspace over
    // them.
    app_.m_bWorkspaceChosen = true;
    OpenWorkspace(index < list->GetSize() ? (*list)[index] : std::string(), true, true);
}

std::string AppWorkspaces::ParseSettingFile(const std::string& path, bool& autoConnect) {
    AutomationSettingsInput input;
    input.path = path;
    // apply is false because the parser goes on changing settings after the load, and the returned
    // word decides later which mode starts.
    input.openWorkspace = [this](const std::string& workspace) { return OpenWorkspace(workspace, false, true); };
    AutomationSettingsOutput out;
    const std::string word = ::ParseSettingFile(input, app_.m_settings, autoConnect, out);
    // The results are taken over even when word is an error text. Dump files are appended, so
    // files queued earlier stay in front, and an unset conversion type keeps the old one.
    if (out.workspaceChosen)
        app_.m_bWorkspaceChosen = true;
    app_.m_dumpFiles.insert(app_.m_dumpFiles.end(), out.dumpFiles.begin(), out.dumpFiles.end());
    if (out.conversionType)
        app_.m_nConversionType = *out.conversionType;
    if (!out.notice.empty() && app_.Windows())
        app_.Windows()->ShowMessage(out.notice);
    for (const std::string& item : out.unlistedDumpItems)
        app_.LogLumInfo("Dump file list: nothing to read in " + item + ".");
    // The batch reads the rest; with nothing to read it says so itself.
    if (!out.unlistedDumpItems.empty() && !out.dumpFiles.empty() && app_.Windows())
        app_.Windows()->ShowMessage(CLumbrixApp::kDumpFileFailedText);
    return word;
}
