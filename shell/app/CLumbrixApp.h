#pragma once
// The application object of the main program: the settings, the logging
// state machine, the current document and the mode start. It is windowless:
// windows are reached through AppWindows (the Qt shell's frame factory and
// main frame), the workspace commands through WorkspaceCommands.
#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "LoggingState.h"
#include "RegData.h"

class AppWindows;
class CLumbrixDoc;
class CTwoRecentFileList;

// Loading a workspace file into the settings.
class WorkspaceCommands {
public:
    virtual ~WorkspaceCommands() = default;
    // Opens the workspace at path into the application's settings; with
    // applyToDocument the current document takes the settings; showErrors
    // reports failures to the user. False when it could not be read.
    virtual bool OpenWorkspace(const std::string& path, bool applyToDocument, bool showErrors) = 0;
    // Reads an automation settings file into the settings; returns its mode
    // word ("OpenDump", "UnitTestonTarget", "L1Validation", "DNT", "" for
    // logging) or an error text, and may clear autoConnect.
    virtual std::string ParseSettingFile(const std::string& path, bool& autoConnect) = 0;
};

// The working copy of the codec library that a log carried: a file whose
// path holds "ruziru_" and lies in the program folder. Deleted at exit.
bool IsExtractedCodecCopy(const std::string& path, const std::string& programFolder);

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

    // ------------------------------------------------------------ recent files, information log
    // The three recent-file lists ("Log%d" x4, "Workspace%d" x4, "DB%d" x1
    // in the profile's "Recent File List"), made and read.
    void CreateRecentLists();
    void AddToRecentWorkspaceList(const std::string& path);
    void AddToRecentDatabaseList(const std::string& path);
    CTwoRecentFileList* RecentLogs() const { return m_pRecentLogs.get(); }
    CTwoRecentFileList* RecentWorkspaces() const { return m_pRecentWorkspaces.get(); }
    CTwoRecentFileList* RecentDatabases() const { return m_pRecentDatabases.get(); }
    // "[LumInfo] " lines in the current document's information stores.
    void LogLumInfo(const std::string& text);
    void LogSystemInfo(const std::string& displayAdapters = {});
    void LogDriverVersion(const std::string& device, bool targetPort);
    static const char* GetVersionText() { return "3.1352.00"; }

    // ------------------------------------------------------------ commands
    // A mode command (open, or one of the mode commands): every view is
    // closed first; when one stays open (a search runs, or the user kept the
    // log), nothing happens. Else the mode chooser of the command runs.
    // False when id is no mode command.
    bool OnModeCommand(int id);
    // Runs the actions of the command line in order (start-up).
    void RunStartActions(const std::vector<struct StartAction>& actions);
    // The updater's "never check" setting and the layer-1 parse option of
    // "config.ini", both in the program folder.
    void ReadUpdateConfig();
    // Start-up after the windows exist: the command line's actions, then
    // the updater configuration.
    void InitInstance(const std::vector<std::string>& argv);
    // Shutdown: the extracted codec copy and the temporary files go.
    void ExitInstance();
    // Registers the main window with the program owning a window of the
    // class (tried as given, then with "ClassName"): that program gets the
    // main window's handle (data word 3 for the network simulator's class,
    // else 0). False after telling the user there is none.
    bool RegisterWithWindow(const std::string& windowClass);
    // What identifies the main window to other programs: the process id;
    // the main window announces its remote-control socket under it.
    uint32_t MainWindowHandle() const;

    // ------------------------------------------------------------ capture control
    // 0 when a search runs, else 1 (the views of the mode are closed when
    // the document may close).
    int CloseAllViews();
    bool CheckSearchThreadIdle();
    // 0 (no base), 1..9999, or -1 after telling the user every name is taken.
    int NextAutoSaveIndex(const std::string& extension);
    // Tells the DSP logging program (window class "DSPLoggingClassName")
    // that logging moved on: a record with data word 4, carrying the current
    // raw dump's index when withIndex. False when that program does not run.
    bool NotifyDspLogging(bool withIndex);
    static constexpr char kDspLoggingClass[] = "DSPLoggingClassName";
    // Data word of the record that asks a peer window to close.
    static constexpr uint32_t kPeerCloseWindow = 0x10;
    // Time a peer program gets to take a record.
    int m_nPeerTimeoutMs = 2000;
    // The mode command of the current mode, of the remembered mode (0: none).
    int RepostModeCommand() const;
    int PostStoredModeCommand() const;

    // ------------------------------------------------------------ members
    RegData m_settings;
    LoggingState m_loggingState;
    CLumbrixDoc* m_pCurrentDoc = nullptr;
    int m_bModeChosen = 0;
    std::string m_strCmdLineLogPath;
    std::unique_ptr<CTwoRecentFileList> m_pRecentLogs;
    std::unique_ptr<CTwoRecentFileList> m_pRecentWorkspaces;
    std::unique_ptr<CTwoRecentFileList> m_pRecentDatabases;
    std::string m_strRuzIruPath;
    bool m_bRuzIruLoaded = false;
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
    // Peer sockets of the relay windows this program started; each is told
    // to close at exit.
    std::list<std::string> m_relayWindows;
    bool m_bParseL1 = true;
    bool m_bCompareStructure = false;
    bool m_bAutoGdiSnapshot = false;

    // The recent-log list took a path.
    virtual void AddToRecentLogList(const std::string& path);

protected:
    // Frees the loaded codec library (the binding lands with the decoded views).
    virtual void FreeCodecLibrary() { m_bRuzIruLoaded = false; }
    void ShowMessage(const std::string& text);

private:
    AppWindows* windows_ = nullptr;
    WorkspaceCommands* workspaces_ = nullptr;
};
