#pragma once
// Closing the main window: the save question, the default workspace, and
// ending everything that runs before the window goes.
//
//   MainFrameClose closer(host);
//   if (closer.OnClose()) window may close; else it stays.
//
// A second close while the save question of the first is open is ignored.
// A running find all refuses the close before anything is written. The
// waits for the disconnect and the replay stop are bounded and wait only on
// the state, which the UI thread changes itself.
#include <string>

#include "LoggingState.h"

class MainFrameCloseHost {
public:
    virtual ~MainFrameCloseHost() = default;
    virtual bool HasDocument() const = 0;
    virtual LiveState State() const = 0;
    // CLumbrixDoc::PromptSaveModified: 0 cancel (or a failed save).
    virtual int PromptSaveModified() = 0;
    // True when no find all runs; otherwise tells the user and is false.
    virtual bool CheckSearchThreadIdle() = 0;
    // Clears the all-settings flag and writes the settings to the workspace
    // file (a path relative to the program folder).
    virtual void SaveDefaultWorkspace(const std::string& relativePath) = 0;
    virtual void StopValidation() = 0;
    virtual void Disconnect() = 0;
    virtual void StopReplay() = 0;
    // Waits, at most timeoutMs, until the state leaves `from`; false on
    // time-out. The host keeps the user interface alive meanwhile.
    virtual bool WaitWhileState(LiveState from, int timeoutMs) = 0;
    virtual bool IsReplayDialogOpen() const = 0;
    virtual void CloseReplayDialog() = 0;
    // GPS fixes are forwarded to the virtual COM port.
    virtual bool IsGpsForwardedToVcom() const = 0;
    // Stops the virtual COM-port driver (VcomStopDriver).
    virtual void VcomStopDriver() = 0;
    // The WiFi engineering and voice-driver, memory-dump and read-variable
    // dialogs, every engineering-mode frame and Scriptor's console frame.
    virtual void CloseToolWindows() = 0;
    // The hub registration option is on: unregister from the view-sync hub.
    virtual bool IsHubRegistrationOn() const = 0;
    virtual void UnregisterFromHub() = 0;
};

class MainFrameClose {
public:
    static constexpr int kStopWaitMs = 10000;

    explicit MainFrameClose(MainFrameCloseHost& host) : host_(host) {}
    // True: the window may close now.
    bool OnClose();
    // The batch paths close without the save question.
    void SetNoSaveQuestion(bool on) { noSaveQuestion_ = on; }
    bool IsClosing() const { return closing_; }

    // "Workspace/!Default_offline.csw" for state 2, else the online one.
    static std::string DefaultWorkspaceFor(LiveState state);

private:
    MainFrameCloseHost& host_;
    bool closing_ = false;
    bool noSaveQuestion_ = false;
};
