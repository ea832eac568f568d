#pragma once
// The application object of the main program: the settings, the logging
// state machine, the current document and the mode start. It is windowless:
// windows are reached through AppWindows (the Qt shell's frame factory and
// main frame), the workspace commands through WorkspaceCommands.
#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "LoggingState.h"
#include "RegData.h"

class AppWindows;
class CLumbrixDoc;

// Loading a workspace file into the settings.
class WorkspaceCommands {
public:
    virtual ~WorkspaceCommands() = default;
    // Opens the workspace at path into the application's settings; with
    // applyToDocument the current document takes the settings; showErrors
    // reports failures to the user. False when it could not be read.
    virtual bool OpenWorkspace(const std::string& path, bool applyToDocument, bool showErrors) = 0;
};

// Process-wide: no find-all of the layer-1 view, of the PS frame, runs
// (the list views clear their flag while one runs).
extern std::atomic<bool> g_l1FindAllIdle;
extern std::atomic<bool> g_psFindAllIdle;

class CLumbrixApp {
public:
    static constexpr int kMainResourceId = 132;
    static constexpr char kDefaultOfflineWorkspace[] = "Workspace/!Default_offline.csw";
    static constexpr char kDefaultOnlineWorkspace[] = "Workspace/!Default_online.csw";
    static constexpr char kInjectTemplateFile[] = "tst_inject_string_template.txt";
    static constexpr char kNoDocumentText[] = "Lumbrix Document doesn't exist.";
    static constexpr char kSearchRunningText[] =
        "The search thread is still running.\n\nPlease wait for its termination.";

    CLumbrixApp();
    virtual ~CLumbrixApp();
    CLumbrixApp(const CLumbrixApp&) = delete;
    CLumbrixApp& operator=(const CLumbrixApp&) = delete;

    void SetWindows(AppWindows* windows) { windows_ = windows; }
    void SetWorkspaceCommands(WorkspaceCommands* workspaces) { workspaces_ = workspaces; }
    AppWindows* Windows() const { return windows_; }

    // ------------------------------------------------------------ modes
    // Starts the mode of a mode event (0..5, 10, 14): checks the transition,
    // loads the default workspace of the new state unless a workspace was
    // chosen, opens the mode's document, creates and registers its views,
    // arranges them by the current worksheet.
    void ChooseMode(int event);
    // The document of the current mode: the pending or chosen log (no mode,
    // replay), the database (logging modes). Null when none was chosen or
    // the document could not be opened.
    CLumbrixDoc* OpenDocumentForMode();
    // The database path when the file (and a second database, if named)
    // exists; else the path dialog until the paths are good or the user
    // cancels (false).
    bool GetDatabasePath(std::string& path);
    CLumbrixDoc* CurrentDocument() const { return m_pCurrentDoc; }
    // The document is gone (closed by the windows).
    void ForgetDocument(CLumbrixDoc* doc);

    // ------------------------------------------------------------ capture control
    // 0 when a search runs, else 1 (the views of the mode are closed when
    // the document may close).
    int CloseAllViews();
    bool CheckSearchThreadIdle();
    // 0 (no base), 1..9999, or -1 after telling the user every name is taken.
    int NextAutoSaveIndex(const std::string& extension);
    // The mode command of the current mode, of the remembered mode (0: none).
    int RepostModeCommand() const;
    int PostStoredModeCommand() const;

    // ------------------------------------------------------------ members
    RegData m_settings;
    LoggingState m_loggingState;
    CLumbrixDoc* m_pCurrentDoc = nullptr;
    int m_bModeChosen = 0;
    std::string m_strCmdLineLogPath;
    std::string m_strRuzIruPath;
    int m_bGpsRunning = 0;
    bool m_bReadingDumpFile = false;
    bool m_bOfflineParse = false;
    bool m_bBatchDumpReading = false;
    int m_nConversionType = 0;
    std::vector<std::string> m_dumpFiles;
    std::string m_strAutoSaveBase;
    std::string m_strRawDumpFile;
    std::string m_strPendingSaveAs;
    int m_bStatsPending = 0;
    int m_nStatsRetries = 0;
    bool m_bParseL1Offline = false;
    bool m_bLabLogging = false;
    bool m_bNewLogFormat = true;
    bool m_bWorkspaceChosen = false;
    bool m_bSaveAllSettings = false;
    std::map<int, std::string> m_simulatorWindows;
    std::map<int, std::string> m_networkSimulatorWindows;
    std::string m_strSimulatorName;
    std::string m_strRegisterClass;
    bool m_bUpdateCheckDisabled = false;
    std::list<std::string> m_relayWindows;
    bool m_bParseL1 = true;
    bool m_bCompareStructure = false;
    bool m_bAutoGdiSnapshot = false;

protected:
    // The recent-log list took a path.
    virtual void AddToRecentLogList(const std::string& path);
    void ShowMessage(const std::string& text);

private:
    AppWindows* windows_ = nullptr;
    WorkspaceCommands* workspaces_ = nullptr;
};
