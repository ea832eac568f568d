/*
 * Decides which changes of connection state and working mode are allowed. Transit checks the
 * state, and for validation and replay the mode too, before it touches anything; an accepted event
 * then saves the old pair and sets the new values. The notifier runs last, and only on paths that
 * assign the mode, so connecting or pausing a replay does not call it. The history is one step
 * deep.
 */
#include "LoggingState.h"

bool LoggingState::ModeChoiceAllowedIn(LiveState state) {
    return state == LiveState::Idle || state == LiveState::ModeReady || state == LiveState::LogOpen ||
           state == LiveState::Disconnected;
}

bool LoggingState::EnterMode(LiveMode mode) {
    if (!ModeChoiceAllowedIn(state_))
        return false;
    // Must come before the assignments, or the previous pair would hold the new values.
    SavePrevious();
    state_ = LiveState::ModeReady;
    mode_ = mode;
    Notify();
    return true;
}

bool LoggingState::SetMode(int mode) {
    if (mode < 1 || mode > 7)
        return false;
    // Cast only after the range check, so 0 and 8 never become a LiveMode. The previous pair is
    // left alone.
    mode_ = static_cast<LiveMode>(mode);
    Notify();
    return true;
}

void LoggingState::SavePrevious() {
    previousState_ = state_;
    previousMode_ = mode_;
}

// The previous pair is kept, not swapped, so a second call in a row changes nothing but notifies
// again.
void LoggingState::RestorePrevious() {
    state_ = previousState_;
    mode_ = previousMode_;
    Notify();
}

void LoggingState::Reset() {
    state_ = LiveState::Idle;
    mode_ = LiveMode::None;
    Notify();
}

bool LoggingState::Transit(int event) {
    const LiveState s = state_;
    const bool replayMode = mode_ == LiveMode::Replay;
    switch (static_cast<StateEvent>(event)) {
    case StateEvent::OpenLog:
        if (!ModeChoiceAllowedIn(s))
            return false;
        SavePrevious();
        state_ = LiveState::LogOpen;
        // With no mode chosen, Connect is refused from an open log until a mode event leads to
        // ModeReady.
        mode_ = LiveMode::None;
        Notify();
        return true;
    case StateEvent::ChooseLogging:
        return EnterMode(LiveMode::Logging);
    case StateEvent::ChooseHalvexUt:
        return EnterMode(LiveMode::HalvexUtLogging);
    case StateEvent::ChooseUnitTest:
        return EnterMode(LiveMode::UnitTestOnTarget);
    case StateEvent::ChooseL1Validation:
        return EnterMode(LiveMode::L1Validation);
    case StateEvent::ChooseSplitSystem:
        return EnterMode(LiveMode::SplitSystem);
    case StateEvent::ChooseDnt:
        return EnterMode(LiveMode::Dnt);
    case StateEvent::Connect:
        if (s != LiveState::ModeReady && s != LiveState::Disconnected)
            return false;
        SavePrevious();
        state_ = LiveState::Connected;
        return true;
    case StateEvent::Disconnect:
        // A running validation may be cut off directly, without ValidationStop first.
        if (s != LiveState::Connected && s != LiveState::Validating)
            return false;
        SavePrevious();
        state_ = LiveState::Disconnected;
        return true;
    case StateEvent::ValidationStart:
        if (s != LiveState::Connected || mode_ != LiveMode::L1Validation)
            return false;
        SavePrevious();
        state_ = LiveState::Validating;
        return true;
    case StateEvent::ValidationStop:
        if (s != LiveState::Validating || mode_ != LiveMode::L1Validation)
            return false;
        SavePrevious();
        state_ = LiveState::Connected;
        return true;
    case StateEvent::ChooseReplay:
        if (!ModeChoiceAllowedIn(s))
            return false;
        SavePrevious();
        // Not done through EnterMode, because that would set ModeReady, from which Connect is
        // allowed.
        state_ = LiveState::ReplayReady;
        mode_ = LiveMode::Replay;
        Notify();
        return true;
    case StateEvent::ReplayStart:
        if (!replayMode || (s != LiveState::ReplayReady && s != LiveState::ReplayPaused))
            return false;
        SavePrevious();
        state_ = LiveState::Replaying;
        return true;
    case StateEvent::ReplayPause:
        if (!replayMode || s != LiveState::Replaying)
            return false;
        SavePrevious();
        state_ = LiveState::ReplayPaused;
        return true;
    case StateEvent::ReplayStop:
        if (!replayMode || (s != LiveState::Replaying && s != LiveState::ReplayPaused))
            return false;
        SavePrevious();
        // From ReplayReady, Transit accepts only ReplayStart; Reset leads back to Idle.
        state_ = LiveState::ReplayReady;
        return true;
    }
    return false; // outside 0..14
}
