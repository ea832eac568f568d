#pragma once
// The controls of the five command bars under the main toolbar: the command
// bar (a proprietary command to a target module), the AT command bar, the
// auto-clear, auto-dump and auto-save bars. The frame makes the empty bars;
// this fills them and handles their controls. What the controls reach
// outside the bars (the engine, message boxes, file dialogs, the settings)
// goes through CommandBarHost.
//
//   CCommandBars bars(commandBar, atBar, autoClearBar, autoDumpBar, autoSaveBar, font);
//   bars.SetHost(&host);
//   bars.UpdateEnabling(context);          // with the frame's command states
#include <QFont>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CommandBarText.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QObject;
class QPushButton;
class QStringListModel;
class QTimer;
class QToolBar;
class RegData;
struct CommandContext;

class CommandBarHost {
public:
    virtual ~CommandBarHost() = default;
    virtual bool HasDocument() const = 0;
    virtual int ConnectionState() const = 0; // the logging state 0..8
    // LumbrixTran::InjectAtCommand / InjectString: true when sent with status 0.
    virtual bool InjectAtCommand(const std::string& text) = 0;
    virtual bool InjectString(int module, int index, const std::string& text) = 0;
    virtual void ShowMessage(const std::string& text) = 0;
    virtual bool AskOpenFilePath(const std::string& filter, const std::string& extension, std::string& path) = 0;
    // A save-file dialog starting in initialFolder; path in and out.
    virtual bool AskSaveFilePath(const std::string& filter, const std::string& extension,
                                 const std::string& initialFolder, std::string& path) = 0;
    virtual bool AskFolder(const std::string& title, const std::string& start, std::string& folder) = 0;
    // The settings; null: none.
    virtual RegData* Settings() = 0;
    // The application recorded an offline-parse connection.
    virtual bool IsOfflineParse() const = 0;
    // LumbrixTran::SetVisibleFilter.
    virtual bool SetVisibleFilter(bool on) = 0;
    // Empties the application's auto-save base.
    virtual void ClearAutoSaveBase() = 0;
    // The program-wide memory-dump output folder changed.
    virtual void SetDumpOutputFolder(const std::string& folder) = 0;
    // The period list chose another index.
    virtual void OnAutoClearChoice(int index) = 0;
    // The progress window of a long load, with its Cancel: false when none
    // is shown. ProgressCancelled: the user gave the load up there.
    virtual bool OpenProgress() { return false; }
    virtual void ShowProgress(const std::string& caption, int64_t top, int64_t position) {
        (void)caption, (void)top, (void)position;
    }
    virtual bool ProgressCancelled() const { return false; }
    virtual void CloseProgress() {}
};

class CCommandBars {
public:
    static constexpr const char* kCommandFileFilter = "Text file (*.txt)|*.txt|All files (*.*)|*.*||";
    static constexpr const char* kAutoSaveFilter = "Log file (*.lmg)|*.lmg|Dump file (*.dmp)|*.dmp||";

    CCommandBars(QToolBar* commandBar, QToolBar* atBar, QToolBar* autoClearBar, QToolBar* autoDumpBar,
                 QToolBar* autoSaveBar, const QFont& font);
    CCommandBars(const CCommandBars&) = delete;
    CCommandBars& operator=(const CCommandBars&) = delete;
    ~CCommandBars();

    void SetHost(CommandBarHost* host) { host_ = host; }

    // Send and Load buttons and the auto-save controls follow the command rules.
    void UpdateEnabling(const CommandContext& context);

    // The module list: (name, id) pairs of the target database.
    void SetModules(const std::vector<std::pair<std::string, int>>& modules);
    // Starts replacing the command list and the name list with the file's
    // commands. The file is read, parsed and its names sorted on a thread of
    // its own while this one goes on with its events; a load still running
    // after the progress delay shows the host's progress window, updated
    // every kProgressPeriodMs (a short one shows none); when the load ends, the lists
    // are replaced in one step (the name list's model takes the sorted names
    // whole) and its messages shown: report: a file that cannot be read says
    // "Failed to load.". The progress window's Cancel gives the load up and
    // leaves the lists as they were; a load asked for while one runs takes
    // its place.
    static constexpr const char* kLoadingCommandsText = "Reading commands ...";
    static constexpr int kProgressPeriodMs = 100;
    void LoadCommandList(const std::string& path, bool report);
    bool IsLoadingCommands() const { return currentLoad_ != nullptr; }
    // How long a load runs before its progress window shows (0: at once).
    void SetProgressDelay(int ms) { progressDelayMs_ = ms; }
    // Gives the running load up (the lists stay); nothing when none runs.
    void CancelCommandLoad();
    const CommandList& Commands() const { return commands_; }

    // The controls' handlers.
    void OnSendAtCommand();
    void OnLoadAtCommands();
    void OnSendCommand();
    void OnLoadCommandList();
    void OnNameChosen();
    void OnAutoDump();
    void OnDumpFolder();
    void OnAutoSave();
    void OnAutoSaveFolder();

    // toSettings: check, folder and minutes into the settings; else back.
    void ExchangeAutoSaveBar(RegData& settings, bool toSettings);
    int AutoClearIndex() const;
    bool IsClearWhenConnectChecked() const;
    void SetClearWhenConnectChecked(bool on);
    bool IsAutoDumpOn() const { return autoDump_; }
    // The dump type a script set (empty at start).
    std::string& DumpType() { return dumpType_; }

    QComboBox* ModuleList() const { return moduleList_; }
    QComboBox* IndexBox() const { return indexBox_; }
    QComboBox* StringBox() const { return stringBox_; }
    QComboBox* NameList() const { return nameList_; }
    QPushButton* CommandSend() const { return commandSend_; }
    QPushButton* CommandLoad() const { return commandLoad_; }
    QComboBox* AtCommandBox() const { return atBox_; }
    QPushButton* AtSend() const { return atSend_; }
    QPushButton* AtLoad() const { return atLoad_; }
    QComboBox* PeriodList() const { return periodList_; }
    QCheckBox* ClearWhenConnect() const { return clearWhenConnect_; }
    QCheckBox* AutoDumpCheck() const { return autoDumpCheck_; }
    QLineEdit* DumpFolderEdit() const { return dumpFolder_; }
    QPushButton* DumpFolderButton() const { return dumpBrowse_; }
    QCheckBox* AutoSaveCheck() const { return autoSaveCheck_; }
    QLineEdit* AutoSaveFolderEdit() const { return autoSaveFolder_; }
    QPushButton* AutoSaveFolderButton() const { return autoSaveBrowse_; }
    QLineEdit* AutoSaveMinutesEdit() const { return autoSaveMinutes_; }

private:
    struct PendingLoad;
    void Message(const std::string& text);
    void ShowLoadProgress();
    void FinishCommandLoad(PendingLoad* load);

    CommandBarHost* host_ = nullptr;
    CommandList commands_;
    // The loads whose threads run or have not been joined yet; the newest
    // one not given up is currentLoad_.
    std::vector<std::unique_ptr<PendingLoad>> loads_;
    PendingLoad* currentLoad_ = nullptr;
    bool loadProgressAsked_ = false, loadProgressShown_ = false;
    int progressDelayMs_ = kProgressPeriodMs;
    int64_t loadStartMs_ = 0; // on the steady clock
    // The receiver of the loads' ends and the progress timer's owner.
    std::unique_ptr<QObject> loadContext_;
    QTimer* loadTimer_ = nullptr;
    QStringListModel* nameModel_ = nullptr;
    bool autoDump_ = false;
    std::string dumpType_;
    QComboBox* moduleList_ = nullptr;
    QComboBox* indexBox_ = nullptr;
    QComboBox* stringBox_ = nullptr;
    QComboBox* nameList_ = nullptr;
    QPushButton* commandSend_ = nullptr;
    QPushButton* commandLoad_ = nullptr;
    QComboBox* atBox_ = nullptr;
    QPushButton* atSend_ = nullptr;
    QPushButton* atLoad_ = nullptr;
    QComboBox* periodList_ = nullptr;
    QCheckBox* clearWhenConnect_ = nullptr;
    QCheckBox* autoDumpCheck_ = nullptr;
    QLineEdit* dumpFolder_ = nullptr;
    QPushButton* dumpBrowse_ = nullptr;
    QCheckBox* autoSaveCheck_ = nullptr;
    QLineEdit* autoSaveFolder_ = nullptr;
    QPushButton* autoSaveBrowse_ = nullptr;
    QLineEdit* autoSaveMinutes_ = nullptr;
};
