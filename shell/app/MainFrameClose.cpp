/*
 * Decides whether the main window may go and then winds down what runs. The save question and the
 * search check come first and can still refuse; from the workspace save on, nothing turns the
 * close back. Validation, connection or replay stop before the tool windows close.
 */
#include "MainFrameClose.h"

#include "CLumbrixApp.h"

std::string MainFrameClose::DefaultWorkspaceFor(LiveState state) {
    return state == LiveState::LogOpen ? CLumbrixApp::kDefaultOfflineWorkspace
                                       : CLumbrixApp::kDefaultOnlineWorkspace;
}

bool MainFrameClose::OnClose() {
    if (!host_.HasDocument())
        return true;
    if (closing_)
        return false;
    closing_ = true;
    if (!noSaveQuestion_ && host_.PromptSaveModified() == 0) {
        closing_ = false;
        return false;
    }
    closing_ = false;
    // A running find all keeps the window; nothing is written then.
    if (!host_.CheckSearchThreadIdle())
        return false;
    // The state picks the workspace, so this comes before the stops below change it.
    host_.SaveDefaultWorkspace(DefaultWorkspaceFor(host_.State()));

    const LiveState state = host_.State();
    switch (state) {
    case LiveState::Validating:
        host_.StopValidation();
        break;
    case LiveState::Connected:
        host_.Disconnect();
        host_.WaitWhileState(LiveState::Connected, kStopWaitMs);
        break;
    case LiveState::Replaying:
    case LiveState::ReplayPaused:
        host_.StopReplay();
        // Waits on the state seen above, so a paused replay is waited for as paused. A time-out
        // does not stop the close.
        host_.WaitWhileState(state, kStopWaitMs);
        break;
    default:
        break;
    }
    if (host_.IsReplayDialogOpen())
        host_.CloseReplayDialog();
    if (host_.IsGpsForwardedToVcom())
        host_.VcomStopDriver();
    host_.CloseToolWindows();
    if (host_.IsHubRegistrationOn())
        host_.UnregisterFromHub();
    return true;
}
