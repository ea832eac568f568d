#pragma once
// The one authority on the program's working mode and connection state.
// Every command that starts a mode, connects, disconnects, starts or stops a
// validation or drives a replay asks it for the transition first and gives up
// when it is refused. Lives on the UI thread; other threads see the mode only
// through the record stores (the notifier).
#include <cstdint>
#include <functional>

// The live working mode. Distinct from the mode-command code the settings
// remember (ModeCommandCode), which numbers the mode commands instead.
enum class LiveMode : int32_t {
    None = 0,
    Logging = 1,
    HalvexUtLogging = 2,
    UnitTestOnTarget = 3,
    L1Validation = 4,
    SplitSystem = 5,
    Replay = 6,
    Dnt = 7,
};

// Connection states.
enum class LiveState : int32_t {
    Idle = 0,
    ModeReady = 1,
    LogOpen = 2,
    Connected = 3,
    Validating = 4,
    Disconnected = 5,
    ReplayReady = 6,
    Replaying = 7,
    ReplayPaused = 8,
};

// Events of Transit.
enum class StateEvent : int32_t {
    OpenLog = 0,
    ChooseLogging = 1,
    ChooseHalvexUt = 2,
    ChooseUnitTest = 3,
    ChooseL1Validation = 4,
    ChooseSplitSystem = 5,
    Connect = 6,
    Disconnect = 7,
    ValidationStart = 8,
    ValidationStop = 9,
    ChooseReplay = 10,
    ReplayStart = 11,
    ReplayPause = 12,
    ReplayStop = 13,
    ChooseDnt = 14,
};

class LoggingState {
public:
    // Called with the new mode whenever an operation changes (or restores)
    // the mode; the application points it at the current document's record
    // stores, so it does nothing while there is no document.
    using Notifier = std::function<void(LiveMode)>;
    void SetNotifier(Notifier notifier) { notify_ = std::move(notifier); }

    // Applies event 0..14; false, nothing changed, when the event is not
    // allowed in the current state or lies outside 0..14.
    bool Transit(int event);
    bool Transit(StateEvent event) { return Transit(static_cast<int>(event)); }
    // Allowed from idle, mode ready, log open and disconnected: the current
    // state and mode become the previous ones, state mode-ready, the mode.
    bool EnterMode(LiveMode mode);
    // Modes 1..7 only; the state is kept.
    bool SetMode(int mode);
    void SavePrevious();
    // One step back: state and mode take the previous values.
    void RestorePrevious();
    void Reset();

    LiveState State() const { return state_; }
    LiveMode Mode() const { return mode_; }
    LiveState PreviousState() const { return previousState_; }
    LiveMode PreviousMode() const { return previousMode_; }
    int StateNumber() const { return static_cast<int>(state_); }
    int ModeNumber() const { return static_cast<int>(mode_); }

    // The states from which a mode can be chosen.
    static bool ModeChoiceAllowedIn(LiveState state);

private:
    void Notify() const {
        if (notify_)
            notify_(mode_);
    }
    LiveState state_ = LiveState::Idle;
    LiveMode mode_ = LiveMode::None;
    LiveState previousState_ = LiveState::Idle;
    LiveMode previousMode_ = LiveMode::None;
    Notifier notify_;
};
