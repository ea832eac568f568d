/*
 * Declares one object that answers three host interfaces, so that the command bars, the main
 * frame's close and the validation cases all work on the same application and shell. Both are held
 * by reference and must outlive it. Its methods mostly forward; what it keeps itself is the dump
 * folder and the command list's progress window with its cancel flag.
 */
#pragma once
// What the main frame's command bars, its close and the script-started
// validation cases reach in the running program: the application object,
// the current document's engine, the neighbours' services and the Qt
// dialogs of the shell.
#include <QPointer>

#include <string>

#include "CCommandBars.h"
#include "L1ValidationRunner.h"
#include "MainFrameClose.h"

class CLumbrixApp;
class CProgressDlg;
class QtShell;

// Not copyable: the progress window's cancel handler holds this object's address.
class ShellFrameHosts : public CommandBarHost, public MainFrameCloseHost, public ValidationCaseHost {
public:
    ShellFrameHosts(CLumbrixApp& app, QtShell& shell) : app_(app), shell_(shell) {}
    // Defined in the source file, where CProgressDlg is a complete type, because it deletes one.
    ~ShellFrameHosts() override;
    ShellFrameHosts(const ShellFrameHosts&) = delete;
    ShellFrameHosts& operator=(const ShellFrameHosts&) = delete;

    // CommandBarHost
    bool HasDocument() const override;
    // State() as a plain number, so renumbering LiveState changes what the command bars receive.
    int ConnectionState() const override;
    bool InjectAtCommand(const std::string& text) override;
    bool InjectString(int module, int index, const std::string& text) override;
    void ShowMessage(const std::string& text) override;
    bool AskOpenFilePath(const std::string& filter, const std::string& extension, std::string& path) override;
    bool AskSaveFilePath(const std::string& filter, const std::string& extension, const std::string& initialFolder,
                         std::string& path) override;
    bool AskFolder(const std::string& title, const std::string& start, std::string& folder) override;
    RegData* Settings() override;
    bool IsOfflineParse() const override;
    bool SetVisibleFilter(bool on) override;
    void ClearAutoSaveBase() override;
    // Only stored here; DumpOutputFolder gives it back, and it is empty until the first call.
    void SetDumpOutputFolder(const std::string& folder) override { dumpOutputFolder_ = folder; }
    void OnAutoClearChoice(int index) override;
    bool OpenProgress() override;
    void ShowProgress(const std::string& caption, int64_t top, int64_t position) override;
    bool ProgressCancelled() const override;
    void CloseProgress() override;
    const std::string& DumpOutputFolder() const { return dumpOutputFolder_; }

    // MainFrameCloseHost
    LiveState State() const override;
    int PromptSaveModified() override;
    bool CheckSearchThreadIdle() override;
    void SaveDefaultWorkspace(const std::string& relativePath) override;
    void StopValidation() override;
    void Disconnect() override;
    void StopReplay() override;
    // True once the state is no longer from, false when timeoutMs ran out first.
    bool WaitWhileState(LiveState from, int timeoutMs) override;
    bool IsReplayDialogOpen() const override;
    void CloseReplayDialog() override;
    bool IsGpsForwardedToVcom() const override;
    void VcomStopDriver() override;
    void CloseToolWindows() override;
    bool IsHubRegistrationOn() const override;
    void UnregisterFromHub() override;

    // ValidationCaseHost
    bool IsValidationMode() const override;
    void RunValidationItem(int id) override;
    bool HasValidationDialog() const override;
    void SetParameter(const std::string& name, const std::string& value) override;
    void PressStart() override;

private:
    CLumbrixApp& app_;
    QtShell& shell_;
    std::string dumpOutputFolder_;
    // The command list's own progress window (a document's long work has
    // the document's), with its Cancel.
    QPointer<CProgressDlg> listProgress_;
    // Set when the window is rejected and cleared by the next OpenProgress, so it outlasts
    // CloseProgress.
    bool listCancelled_ = false;
};
