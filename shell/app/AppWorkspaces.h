#pragma once
// The application's workspace commands: opening and saving workspace files,
// the recent-workspace entries, the default workspaces of the two states and
// the automation settings file of a test bench.
#include <functional>
#include <string>

#include "CLumbrixApp.h"
#include "WorkspaceFile.h"

class AppWorkspaces : public WorkspaceCommands {
public:
    static constexpr char kOpenFailedText[] = "Failed to open workspace.";
    static constexpr char kSaveFailedText[] = "Failed to save workspace.";

    explicit AppWorkspaces(CLumbrixApp& app) : app_(app) {}

    // Posts a command to the main frame (it runs after the current one).
    std::function<void(int id)> postCommand;
    // The main window's client area, to fit stored placements and to store.
    std::function<ClientSize()> clientSize;
    // The document records every view's placement into the current worksheet.
    std::function<void(CLumbrixDoc& doc)> recordWindowPlacements;
    // The document restores the views of the opened workspace's current
    // worksheet (arrangement, PS module views, placements).
    std::function<void(CLumbrixDoc& doc)> applyWorkspaceViews;

    // 1 opened, 0 failed (told to the user when report). With apply and the
    // all-settings flag the stored mode starts again.
    bool OpenWorkspace(const std::string& path, bool apply, bool report) override;
    // Nothing without a document. With a chosen workspace the live settings
    // stay as they were after the save.
    void SaveWorkspace(const std::string& path, bool report) override;
    // Recent workspace entry (61446..61449).
    void OnRecentWorkspace(int id);
    // The default workspace of the current state: "!Default_offline.csw"
    // in state 2, else "!Default_online.csw", in the program folder's
    // "Workspace" folder.
    static std::string DefaultWorkspacePath(LiveState state);
    std::string ParseSettingFile(const std::string& path, bool& autoConnect) override;

private:
    void Report(bool report, const char* text);
    CLumbrixApp& app_;
};
