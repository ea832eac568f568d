#pragma once
// The application side of every document: the settings, the logging state
// and the windows, as the document asks for them.
#include "EmDecoderHost.h"
#include "LumbrixDoc.h"

class CLumbrixApp;

class ShellDocHost : public LumbrixDocHost {
public:
    explicit ShellDocHost(CLumbrixApp& app) : app_(app) {}

    RegData& Settings() override;
    int LoggingMode() const override;
    void ShowMessage(const std::string& text) override;
    void SetMainWindowText(const std::string& text) override;
    int LoggingState() const override;
    void SetLoggingStateMode(int mode) override;
    bool IsBatchDump() const override;
    bool IsOffline() const override;
    bool IsDocumentStarted() const override;
    std::string DefaultLogPath() const override;
    void SetDefaultLogPath(const std::string& path) override;
    std::string CurrentSaveName() const override;
    void SetCurrentSaveName(const std::string& name) override;
    void AddToRecentLogList(const std::string& path) override;
    Answer AskYesNoCancel(const std::string& text) override;
    bool AskSaveLogPath(std::string& path) override;
    bool LoggingStateEvent(int event) override;
    void RestoreLoggingState() override;
    bool CheckSearchThreadIdle() override;
    void SetSaveAllSettings(bool on) override;
    void CloseDocumentWindows() override;
    void DeleteRegisterTool() override;
    // The current log's chart builds its rows again.
    void RebuildEvvAndMscViews() override;
    bool SaveWorkspace(const std::string& path) override;
    // The connection of the application (save-as and split end it and
    // connect again without clearing the records).
    bool Disconnect(const std::string& dumpPath, bool chooseName, const std::string& saveAsPath) override;
    bool Connect() override;
    void ResumeAndDisconnect() override;
    void StopProcessing() override;
    void StartProcessing() override;
    void RunDisconnectCommand() override;
    void StopReplay() override;
    bool StartLogReplay(CLumbrixDoc& doc, const std::string& path, int64_t firstIndexMapPosition,
                        int gpsPort) override;
    bool IsAsmOnSecondModem() const override;
    void LoadRUZIRU() override;
    bool OpenProgress() override;
    void CloseProgress() override;
    void ShowProgress(const std::string& caption, int64_t top, int64_t position) override;
    void SetProgressCancellable(bool on) override;
    bool ProgressCancelled() const override;
    void LogLumInfo(const std::string& text) override;
    // The bus-monitor windows count each stored record and show the
    // plug-ins' texts.
    void BusMonitorInsertOrder(int viewKey, int64_t count) override;
    void AppendBusMonitorNote(int64_t index, const std::string& text) override;
    // The decoders' requests become posts to the main window.
    EmDecoderHost* EmHost() override { return &emHost_; }
    // The paths saved by splits, in order, until the notice is closed.
    void AddSplitPath(const std::string& path) override { splitPaths_.push_back(path); }
    std::vector<std::string> SplitPaths() const override { return splitPaths_; }
    void ClearSplitPaths() { splitPaths_.clear(); }

private:
    CLumbrixApp& app_;
    std::vector<std::string> splitPaths_;
    PostingEmDecoderHost emHost_;
};
