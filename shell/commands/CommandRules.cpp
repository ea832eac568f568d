/*
 * Works out how a command looks at this moment (enabled, checkable, checked, sometimes its text)
 * from its id and a CommandContext. EvaluateCommand takes the first row of the rule table whose id
 * range holds the id and calls that row's function; an id without a row keeps the default state.
 * Afterwards the service table can switch the command off when its service is absent or the
 * context's callback declines it, but it never switches one on. The rules only read the context,
 * so whoever fills it, partly through SetCapabilities, must do so before evaluating.
 */
#include "CommandRules.h"

#include "DumpFileDecoding.h" // kL2CoproVersionEnum
#include "LoggingState.h"
#include "MainCommandIds.h"
#include "TargetCapability.h"
#include "TargetTypeDB.h"

#include <algorithm>
#include <initializer_list>

namespace {

// The logging states and modes of LoggingState as the context's numbers.
constexpr int Num(LiveState state) { return static_cast<int>(state); }
constexpr int Num(LiveMode mode) { return static_cast<int>(mode); }

// The context holds its state and mode as plain ints, so the rules compare against these converted
// constants instead of the enums.
constexpr int kIdle = Num(LiveState::Idle);
constexpr int kModeReady = Num(LiveState::ModeReady);
constexpr int kLogOpen = Num(LiveState::LogOpen);
constexpr int kConnected = Num(LiveState::Connected);
constexpr int kValidating = Num(LiveState::Validating);
constexpr int kDisconnected = Num(LiveState::Disconnected);
constexpr int kReplayReady = Num(LiveState::ReplayReady);
constexpr int kReplaying = Num(LiveState::Replaying);

// Several rules test ranges of modes, so the order of the enum matters as well as its values.
// ModeOfCommand also returns literal numbers that are compared with the same context field;
// renumbering LiveMode means changing both places.
constexpr int kModeLogging = Num(LiveMode::Logging);
constexpr int kModeHalvexUt = Num(LiveMode::HalvexUtLogging);
constexpr int kModeUnitTest = Num(LiveMode::UnitTestOnTarget);
constexpr int kModeL1Validation = Num(LiveMode::L1Validation);
constexpr int kModeSplitSystem = Num(LiveMode::SplitSystem);
constexpr int kModeReplay = Num(LiveMode::Replay);
constexpr int kModeDnt = Num(LiveMode::Dnt);

// View keys of the trace views.
constexpr int kKeySysTrace = 0;
constexpr int kKeyInfo = 1;
constexpr int kKeyL1 = 2;
// Keys for the filter views are computed in ViewKeyOfCommand: -2 to -21 on the negative side and 3
// to 22 on the positive side. A new fixed key has to stay outside both runs, as -1 and -50 do.
constexpr int kKeyPsIntegrated = -1;
constexpr int kKeyPsTracePeer = -50;

// The view kind without navigation history.
constexpr int kViewKindWithoutHistory = 4;

// A linear search, fine for the handful of values each rule lists. An empty list gives false.
bool In(int value, std::initializer_list<int> set) {
    return std::find(set.begin(), set.end(), value) != set.end();
}

// Logging to split system, or DNT: the live modes.
bool IsLiveMode(int mode) {
    // With the numbers ModeOfCommand uses, 1 to 5 and 7 pass while 6, replay, does not. DNT needs
    // its own test because it lies after replay.
    return (mode >= kModeLogging && mode <= kModeSplitSystem) || mode == kModeDnt;
}
// Logging to L1 validation, or DNT.
bool TargetMode(int mode) {
    // Narrower than IsLiveMode by one mode: split system is left out.
    return (mode >= kModeLogging && mode <= kModeL1Validation) || mode == kModeDnt;
}
// Validation counts as connected here. Rules that must be off during validation compare the state
// with kConnected directly, so swapping one form for the other changes behaviour.
bool Connected(const CommandContext& c) {
    return c.state == kConnected || c.state == kValidating;
}
// The engineering pages: connected in Logging, Halvex UT Logging or DNT, or
// replaying (replay mode outside replay ready).
bool EmCapable(const CommandContext& c) {
    // A validating state does not pass this half, unlike in Connected(). The replay half looks at
    // the mode first and then excludes only the replay-ready state.
    return (c.state == kConnected && In(c.mode, {kModeLogging, kModeHalvexUt, kModeDnt})) ||
           (c.mode == kModeReplay && c.state != kReplayReady);
}
// Target tools that talk to the target while logging runs.
bool TargetToolReady(const CommandContext& c) {
    // Stricter than LoggingRunning: an offline-parse connection has the same states, but it is
    // refused here.
    return c.hasDocument && Connected(c) && !c.suspended && !c.offlineParse;
}
bool ViewShown(const CommandContext& c, int key) {
    return c.shownViewKeys.count(key) != 0;
}

// Setting hasUpdateRule separates a command that a rule decided from one that merely kept the
// default state, even when both end up enabled.
CommandState Enable(bool enabled) {
    CommandState s;
    s.enabled = enabled;
    s.hasUpdateRule = true;
    return s;
}
// The command is marked checkable even when it is unchecked or disabled, so the caller can tell
// "no check mark now" from "never has one".
CommandState Check(bool enabled, bool checked) {
    CommandState s = Enable(enabled);
    s.checkable = true;
    s.checked = checked;
    return s;
}
// A rule that reads the document: disabled and unchecked without one.
CommandState DocCheck(const CommandContext& c, bool enabled, bool checked) {
    // Dropping the check mark as well as the enabling keeps a flag left in the context from
    // showing on a command that has no document. Both arguments are already computed when this is
    // called, so they must be readable without a document.
    return c.hasDocument ? Check(enabled, checked) : Check(false, false);
}

// The result is compared directly with the context's mode, so these numbers must match LiveMode.
// Any id not listed falls to the default and yields 7, which is why only rows for mode commands
// may use ModeRule.
int ModeOfCommand(int id) {
    switch (id) {
    case kCmdModeLogging:
        return 1;
    case kCmdModeHalvexUt:
        return 2;
    case kCmdModeUnitTestOnTarget:
        return 3;
    case kCmdModeL1Validation:
        return 4;
    case kCmdModeSplitSystem:
        return 5;
    case kCmdModeReplay:
        return 6;
    default: // kCmdModeDnt
        return 7;
    }
}

// Translates a view command into the key under which shownViewKeys records an open view. The fixed
// views are looked up first, then the two filter ranges are computed from the distance to their
// first id.
int ViewKeyOfCommand(int id) {
    switch (id) {
    case kCmdSysTraceView:
        return kKeySysTrace;
    case kCmdInfoView:
        return kKeyInfo;
    case kCmdL1TraceView:
        return kKeyL1;
    case kCmdPsIntegratedView:
        return kKeyPsIntegrated;
    case kCmdPsTracePeerView:
        return kKeyPsTracePeer;
    default:
        break;
    }
    if (id >= kCmdPsFilterViewFirst && id <= kCmdPsFilterViewLast) {
        // The keys run downwards as the ids run upwards: the first id gives -2, and the one five
        // places later gives -7. Starting at -2 leaves -1 to the integrated view.
        return kCmdPsFilterViewFirst - 2 - id; // -2 .. -21
    }
    // The first L1 filter id gives 3, just after the three fixed keys 0 to 2, and the id four
    // places later gives 7. No range is tested here: any id not handled above gets a number this
    // way, so only trace-view rows may lead here.
    return id - (kCmdL1FilterViewFirst - 3); // 3 .. 22
}

// Virtual channel index of a channel switch.
int ChannelIndexOfCommand(int id) {
    // The result indexes the context's channelStates. The indexes are not consecutive, and every
    // unlisted id becomes 4, so a new channel command needs a case of its own before it gets a row
    // with ChannelSwitchRule.
    switch (id) {
    case kCmdGpsChannel:
        return 0;
    case kCmdGdbChannel:
        return 3;
    default: // kCmdAstChannel
        return 4;
    }
}

using Rule = CommandState (*)(int id, const CommandContext& c);
// One row per id or id range (first == last for a single id).
struct RuleRow {
    // Both ends belong to the range, and EvaluateCommand stops at the first row that matches.
    // Where two ranges overlap, the earlier row decides.
    int first;
    int last;
    // A plain function pointer, so a lambda in the table must not capture anything; whatever it
    // needs has to come through the id or the context.
    Rule rule;
};

CommandState ModeRule(int id, const CommandContext& c) {
    // The mode can be changed only while nothing is connected, validating or replaying. With a log
    // open no mode shows a check mark, because the Open command carries it then; this keeps the
    // mark on one entry of the group.
    return Check(In(c.state, {kIdle, kModeReady, kLogOpen, kDisconnected, kReplayReady}),
                 c.state != kLogOpen && c.mode == ModeOfCommand(id));
}
CommandState ReadyOrDisconnected(int, const CommandContext& c) {
    // Disabled in the idle state, where no mode has been chosen yet, and with a log open.
    return Enable(In(c.state, {kModeReady, kDisconnected}));
}
CommandState NotConnectedOrReplaying(int, const CommandContext& c) {
    // Replay ready is refused too, which is the one difference from the states in which ModeRule
    // lets the mode change.
    return Enable(In(c.state, {kIdle, kModeReady, kLogOpen, kDisconnected}));
}
CommandState LoggingRunning(int, const CommandContext& c) {
    // Connected() lets validation through, so these commands also work during a validation run.
    // Suspending turns them off, which includes Disconnect; Resume has the same condition with the
    // suspended flag reversed.
    return Enable(c.hasDocument && Connected(c) && !c.suspended);
}
CommandState TraceViewRule(int id, const CommandContext& c) {
    // With a document a trace view can always be toggled, whatever the logging state; only the
    // check mark depends on whether its key is among the shown views.
    return DocCheck(c, true, ViewShown(c, ViewKeyOfCommand(id)));
}
CommandState EmPageRule(int id, const CommandContext& c) {
    // Visible engineering frames are recorded by command id, so the id serves directly as the
    // lookup key. A page that is still visible stays checked after its command has been disabled,
    // as long as there is a document.
    return DocCheck(c, EmCapable(c), c.visibleEmFrames.count(id) != 0);
}
CommandState TargetToolRule(int, const CommandContext& c) {
    return Enable(TargetToolReady(c));
}
CommandState AnyModeChosen(int, const CommandContext& c) {
    // Only the idle state is refused, so these commands are also available with a log open, after
    // a disconnect and during replay.
    return Enable(c.state != kIdle);
}
CommandState ConnectedLiveMode(int, const CommandContext& c) {
    // Tests the state itself rather than calling Connected(), so validation disables these
    // commands.
    return Enable(c.state == kConnected && IsLiveMode(c.mode));
}
CommandState LogOpenLiveMode(int, const CommandContext& c) {
    return Enable(c.state == kLogOpen && IsLiveMode(c.mode));
}
CommandState ChannelSwitchRule(int id, const CommandContext& c) {
    const int index = ChannelIndexOfCommand(id);
    // The size test has to come before the lookup below. With four channel states, index 3 is
    // usable while index 4 makes its command disabled and unchecked instead of reading past the
    // end.
    if (!c.hasDocument || index >= static_cast<int>(c.channelStates.size()) || !Connected(c)) {
        return Check(false, false);
    }
    // Any state other than closed counts as on, so a channel between closed and open already shows
    // its check mark.
    return Check(true, c.channelStates[index] != kChannelClosed);
}
// Tx power record sets and the sleep-mode view: a log open or connected in a
// live mode, or replaying.
bool TxPowerReady(const CommandContext& c) {
    // Neither a disconnected nor a validating session passes the first half. A mode of replay can
    // pass only through the second half, because IsLiveMode excludes it.
    return c.hasDocument && ((In(c.state, {kLogOpen, kConnected}) && IsLiveMode(c.mode)) ||
                             (c.mode == kModeReplay && c.state != kReplayReady));
}
CommandState AlwaysEnabled(int, const CommandContext&) {
    // Not the same as having no row: the command is enabled either way, but this one also reports
    // an update rule.
    return Enable(true);
}
CommandState StateNotConnected(int, const CommandContext& c) {
    // Compares with the connected state alone, so validation leaves these commands enabled.
    return Enable(c.state != kConnected);
}
CommandState DocOnly(int, const CommandContext& c) {
    return Enable(c.hasDocument);
}

// The table is built on the first call and kept for the rest of the run; callers get a reference
// to the one copy. It is searched from the top, so place a special case above a wider range that
// contains the same id.
const std::vector<RuleRow>& Rules() {
    static const std::vector<RuleRow> rows = {
        // ---- modes and connection (handlers of the application object)
        {kCmdModeLogging, kCmdModeLogging, ModeRule},
        {kCmdModeHalvexUt, kCmdModeHalvexUt, ModeRule},
        {kCmdModeUnitTestOnTarget, kCmdModeUnitTestOnTarget, ModeRule},
        {kCmdModeL1Validation, kCmdModeL1Validation, ModeRule},
        {kCmdModeSplitSystem, kCmdModeSplitSystem, ModeRule},
        {kCmdModeReplay, kCmdModeReplay, ModeRule},
        {kCmdModeDnt, kCmdModeDnt, ModeRule},
        {kCmdConnect, kCmdConnect, ReadyOrDisconnected},
        {kCmdConnectOfflineParse, kCmdConnectOfflineParse, ReadyOrDisconnected},
        {kCmdDisconnect, kCmdDisconnect, LoggingRunning},
        {kCmdOpenDumpFile, kCmdOpenDumpFile, NotConnectedOrReplaying},
        {kCmdOpenDumpFileBatch, kCmdOpenDumpFileBatch, NotConnectedOrReplaying},
        {kCmdOpenPtdFile, kCmdOpenPtdFile, ReadyOrDisconnected},
        {kCmdConversionType, kCmdConversionType, NotConnectedOrReplaying},
        {kCmdStopValidation, kCmdStopValidation,
         [](int, const CommandContext& c) { return Enable(c.state == kValidating); }},
        {kCmdSaveWorkspace, kCmdSaveWorkspace, DocOnly},
        {kCmdRecentLogFirst, kCmdRecentLogLast,
         [](int id, const CommandContext& c) { return Enable(id - kCmdRecentLogFirst < c.recentLogCount); }},
        {kCmdRecentWorkspaceFirst, kCmdRecentWorkspaceLast,
         [](int id, const CommandContext& c) {
             // The id's distance from the first one is its place in the list. With three recent
             // workspaces, places 0, 1 and 2 are enabled and place 3 is not.
             return Enable(id - kCmdRecentWorkspaceFirst < c.recentWorkspaceCount);
         }},
        // Open: the application handles it, the frame supplies the rule.
        {kCmdOpen, kCmdOpen,
         [](int, const CommandContext& c) {
             // Uses the same states as ModeRule with the opposite test for the check mark: Open is
             // marked exactly when a log is open, and the modes only when none is. Change the two
             // together.
             return Check(In(c.state, {kIdle, kModeReady, kLogOpen, kDisconnected, kReplayReady}),
                          c.state == kLogOpen);
         }},

        // ---- logging control
        {kCmdSuspendLogging, kCmdSuspendLogging, LoggingRunning},
        {kCmdResumeLogging, kCmdResumeLogging,
         [](int, const CommandContext& c) { return Enable(c.hasDocument && Connected(c) && c.suspended); }},
        {kCmdClearAll, kCmdClearAll,
         [](int, const CommandContext& c) {
             // A log opened from disk and a running replay keep their contents; a live connection
             // may be cleared, suspended or not.
             return Enable(c.hasDocument && c.state != kLogOpen && c.state != kReplaying);
         }},
        {kCmdSetFilter, kCmdSetFilter,
         [](int, const CommandContext& c) {
             // An opened log can be filtered as well as a live one, but not a disconnected
             // session. Suspended logging blocks it.
             return Enable(c.hasDocument && In(c.state, {kLogOpen, kConnected, kValidating}) && !c.suspended);
         }},
        {kCmdSetDefaultFilter, kCmdSetDefaultFilter,
         [](int, const CommandContext& c) {
             // The condition repeats that of the filter command above, but the two belong to
             // different services, so one can be switched off while the other stays on.
             return Enable(c.hasDocument && In(c.state, {kLogOpen, kConnected, kValidating}) && !c.suspended);
         }},
        {kCmdVisibleMessagesFilter, kCmdVisibleMessagesFilter, ReadyOrDisconnected},
        {kCmdMultiFilterMode, kCmdMultiFilterMode,
         [](int, const CommandContext& c) { return Check(c.state != kIdle, c.multiFilterMode); }},

        // ---- views and bars
        {kCmdL1TraceView, kCmdL1TraceView, TraceViewRule},
        {kCmdSysTraceView, kCmdSysTraceView, TraceViewRule},
        {kCmdInfoView, kCmdInfoView, TraceViewRule},
        {kCmdPsIntegratedView, kCmdPsIntegratedView, TraceViewRule},
        {kCmdPsTracePeerView, kCmdPsTracePeerView, TraceViewRule},
        {kCmdPsFilterViewFirst, kCmdPsFilterViewLast, TraceViewRule},
        {kCmdL1FilterViewFirst, kCmdL1FilterViewLast, TraceViewRule},
        {kCmdGdiSnapshotView, kCmdGdiSnapshotView,
         // The frame is the current document's.
         [](int, const CommandContext& c) { return Check(c.hasDocument, c.gdiFrameVisible); }},
        {kCmdBusMonitorTrace, kCmdBusMonitorTrace,
         [](int, const CommandContext& c) { return Check(c.capTarskBusMonitor, c.busMonitorViewShown); }},
        {kCmdTclEditor, kCmdTclEditor,
         // With a log open no console is made: only one made before opens.
         [](int, const CommandContext& c) {
             // The mode range includes replay, unlike IsLiveMode, and leaves out a context without
             // a mode. With a log open the command is enabled only if tclDocument is already set.
             // The check mark follows visibility alone and can remain on a disabled command.
             return Check(c.mode >= kModeLogging && c.mode <= kModeDnt && (c.state != kLogOpen || c.tclDocument), c.tclConsoleVisible);
         }},
        // The Tcl document's commands: Run the Script and the
        // message-instance and global-variable dialogs (32786-32788) while
        // the console is idle, Reset whenever the document exists.
        {kCmdTclRunScript, kCmdTclRunScript,
         [](int, const CommandContext& c) { return Enable(c.tclDocument && c.tclIdle); }},
        {kCmdTclReset, kCmdTclReset, [](int, const CommandContext& c) { return Enable(c.tclDocument); }},
        {kCmdTclViewMsgDatabase, kCmdTclInjectMessage,
         [](int, const CommandContext& c) { return Enable(c.tclDocument && c.tclIdle); }},
        {kCmdSleepMode, kCmdSleepMode,
         [](int, const CommandContext& c) { return DocCheck(c, TxPowerReady(c), c.sleepModeFrameVisible); }},
        {kCmdShowMscView, kCmdShowMscView,
         [](int, const CommandContext& c) {
             // Works on data already collected: a log is open or the target has been disconnected,
             // and never during a connection.
             return Enable(In(c.state, {kLogOpen, kDisconnected}) && TargetMode(c.mode));
         }},
        {kCmdShowEvvWindow, kCmdShowEvvWindow,
         [](int, const CommandContext& c) {
             // The range ends at L1 validation and has no separate test for DNT, so DNT is refused
             // here although the MSC view above accepts it.
             return Enable(In(c.state, {kLogOpen, kDisconnected}) && c.mode >= kModeLogging && c.mode <= kModeL1Validation);
         }},
        {kCmdReplayDialog, kCmdReplayDialog,
         [](int, const CommandContext& c) {
             // The check mark is independent of the first argument: a dialog left open stays
             // marked after the mode has changed.
             return Check(c.state != kLogOpen && c.mode == kModeReplay, c.replayDialogOpen);
         }},
        {kCmdCommandBar, kCmdCommandBar,
         [](int, const CommandContext& c) { return Check(true, c.commandBarVisible); }},
        {kCmdAtCommandBar, kCmdAtCommandBar,
         [](int, const CommandContext& c) { return Check(true, c.atCommandBarVisible); }},
        {kCmdAutoClearBar, kCmdAutoClearBar,
         [](int, const CommandContext& c) { return Check(true, c.autoClearBarVisible); }},
        {kCmdAutoDumpBar, kCmdAutoDumpBar,
         [](int, const CommandContext& c) { return Check(true, c.autoDumpBarVisible); }},
        // The toolbar's own toggle, as the window framework has it.
        {kCmdToolbar, kCmdToolbar, [](int, const CommandContext& c) { return Check(true, c.toolbarVisible); }},
        // Window arrangement: always enabled, never checked.
        {kCmdWindowCascade, kCmdWindowTileVert, AlwaysEnabled},
        {kCmdRenameWorksheet, kCmdRenameWorksheet,
         [](int, const CommandContext& c) { return Enable(c.worksheetPanelVisible); }},
        {kCmdDeleteWorksheet, kCmdDeleteWorksheet,
         [](int, const CommandContext& c) { return Enable(c.worksheetPanelVisible && c.worksheetCount > 1); }},

        // ---- navigation
        {kCmdSetAnchor, kCmdSetAnchor,
         [](int, const CommandContext& c) {
             // A view kind without history has nowhere to record an anchor, so the command is off
             // there just as Backward is.
             return Enable(c.hasDocument && c.currentViewKind != kViewKindWithoutHistory);
         }},
        {kCmdBackward, kCmdBackward,
         [](int, const CommandContext& c) {
             // These conditions are tested first because the history fields below matter only for
             // a view that takes part in navigation.
             if (!c.hasDocument || c.currentViewKind == kViewKindWithoutHistory) {
                 return Enable(false);
             }
             if (!c.historyStarted) {
                 return Enable(true); // the first Backward only records the position
             }
             // At cursor 0 no entry lies before the current position, so there is nothing to go
             // back to.
             if (c.historyCursor <= 0) {
                 return Enable(false);
             }
             // From cursor 2 upwards an earlier entry exists. At cursor 1 the only candidate is
             // the first entry: if the view is already there, going back would change nothing and
             // the command is off; otherwise it is on.
             return Enable(c.historyCursor > 1 || !c.historyFirstIsCurrent);
         }},
        // No document test: enabled while entries follow the cursor.
        {kCmdForward, kCmdForward,
         [](int, const CommandContext& c) { return Enable(c.historyCount != c.historyCursor); }},

        // ---- target tools
        {kCmdGdiSnapshotCapture, kCmdGdiSnapshotCapture, TargetToolRule},
        {kCmdScreenCapture, kCmdScreenCapture, TargetToolRule},
        {kCmdFileTransfer, kCmdFileTransfer, TargetToolRule},
        {kCmdConfigSoftwareTracer, kCmdConfigSoftwareTracer, TargetToolRule},
        {kCmdConfigLoadAnalysis, kCmdConfigLoadAnalysis,
         [](int, const CommandContext& c) { return Enable(c.hasDocument && c.state != kIdle); }},
        {kCmdDisplayLoadAnalysis, kCmdDisplayLoadAnalysis, AnyModeChosen},
        {kCmdDisplayLoadAnalysisOtherHeader, kCmdDisplayLoadAnalysisOtherHeader, AnyModeChosen},
        {kCmdDisplaySoftwareTracer, kCmdDisplaySoftwareTracer, AnyModeChosen},
        {kCmdAppearance, kCmdAppearance, AnyModeChosen},
        {kCmdPsModuleStyle, kCmdPsModuleStyle, AnyModeChosen},
        {kCmdReadTargetVariable, kCmdReadTargetVariable,
         [](int, const CommandContext& c) { return Enable(Connected(c)); }},
        {kCmdMemoryDump, kCmdMemoryDump, [](int, const CommandContext& c) { return Enable(Connected(c)); }},
        // The application's update entry that always enables these three.
        {kCmdConvertCallerAddress, kCmdConvertCallerAddress, AlwaysEnabled},
        // The document's commands: without a document nothing handles them.
        {kCmdSaveAllPsAsText, kCmdSaveAllPsAsText,
         [](int, const CommandContext& c) { return Enable(c.hasDocument && c.hasPsRecords); }},
        {kCmdFileClose, kCmdFileClose, DocOnly},
        {kCmdShowCommentTable, kCmdShowCommentTable, DocOnly},
        // The document's save commands: whenever it has records to save,
        // connected or not (Save Log: records not saved yet). While the Tcl
        // frame is active Save Log is off: its Ctrl+S saves the script.
        {kCmdSaveLog, kCmdSaveLog,
         [](int, const CommandContext& c) {
             // Four conditions have to hold together. Save Log As, in the next row, drops the last
             // two, so records that were already saved can still be written to another file.
             return Enable(c.hasDocument && c.docHasRecordsToSave && c.docModified && !c.tclFrameActive);
         }},
        {kCmdSaveLogAs, kCmdSaveLogAs,
         [](int, const CommandContext& c) { return Enable(c.hasDocument && c.docHasRecordsToSave); }},
        // The quick save follows the document's rule as well.
        {kCmdSaveLogAsQuick, kCmdSaveLogAsQuick,
         [](int, const CommandContext& c) {
             // Adds one flag to the Save Log As condition and does not look at docModified, so
             // saving again without new records is possible.
             return Enable(c.hasDocument && c.docHasRecordsToSave && c.docQuickSaveAllowed);
         }},
        {kCmdSaveLogAndFind, kCmdSaveLogAndFind,
         [](int, const CommandContext& c) { return Enable(c.hasDocument && c.docHasRecordsToSave); }},
        {kCmdRegisterHandler, kCmdRegisterHandler, AlwaysEnabled},
        {kCmdSimEditor, kCmdSimEditor,
         [](int, const CommandContext& c) { return Enable(c.state == kConnected && In(c.mode, {kModeLogging, kModeUnitTest, kModeDnt})); }},
        {kCmdSimUsimEditor, kCmdSimUsimEditor,
         [](int, const CommandContext& c) { return Enable(c.state == kConnected && In(c.mode, {kModeLogging, kModeUnitTest, kModeDnt})); }},
        {kCmdWiFiEmViews, kCmdWiFiVoiceDriver,
         [](int, const CommandContext& c) { return Enable(In(c.mode, {kModeLogging, kModeReplay, kModeDnt})); }},
        {kCmdL2CoproView, kCmdL2CoproView,
         [](int, const CommandContext& c) {
             // Needs the document and the database flag, while the state may be anything except
             // idle. This makes the view available for an opened log as well.
             return Enable(c.hasDocument && c.databaseHasL2Copro && c.state != kIdle);
         }},
        {kCmdL2CoproFilter, kCmdL2CoproFilter,
         [](int, const CommandContext& c) {
             // The filter acts on a live connection, so unlike the view it needs the connected
             // state, one of two modes and logging that is not suspended.
             return Enable(c.databaseHasL2Copro && c.state == kConnected && In(c.mode, {kModeLogging, kModeDnt}) && !c.suspended);
         }},
        {kCmdStaticRegisterRw, kCmdStaticRegisterRw, ConnectedLiveMode},
        {kCmdSmartPhoneLogging, kCmdSmartPhoneLogging, ConnectedLiveMode},
        {kCmdWatchdogEnable, kCmdWatchdogDisable, ConnectedLiveMode},
        {kCmdRetrieveException, kCmdRetrieveException, ConnectedLiveMode},
        {kCmdRetrieveStatistics, kCmdRetrieveStatistics, ConnectedLiveMode},
        {kCmdShowException, kCmdShowException, LogOpenLiveMode},
        {kCmdShowStatistics, kCmdShowStatistics, LogOpenLiveMode},
        {kCmdDumpNvramToPc, kCmdDumpNvramToPc,
         [](int, const CommandContext& c) {
             // The ConnectedLiveMode condition with one target capability added; SetCapabilities
             // has to have filled the flag first.
             return Enable(c.state == kConnected && IsLiveMode(c.mode) && c.capMiniLogSupport);
         }},
        {kCmdConfigBusMonitor, kCmdConfigBusMonitor,
         [](int, const CommandContext& c) {
             // Configuration is possible in every state but idle, connected included, whereas the
             // display command below is off while connected.
             return Enable(c.hasDocument && c.state != kIdle && c.capTarskBusMonitor);
         }},
        {kCmdDisplayBusMonitor, kCmdDisplayBusMonitor,
         [](int, const CommandContext& c) {
             // No document is asked for here. Validation still passes, because only the connected
             // state itself is excluded.
             return Enable(c.state != kIdle && c.state != kConnected && c.capTarskBusMonitor);
         }},
        {kCmdForceAssert, kCmdForceAssert,
         [](int, const CommandContext& c) { return Enable(c.state == kConnected); }},
        {kCmdKdwpChannelOn, kCmdKdwpChannelOn,
         [](int, const CommandContext& c) {
             // The last condition turns the command off once the channel is open, so it cannot be
             // used to open the channel a second time.
             return Enable(c.hasDocument && c.state == kConnected && In(c.mode, {kModeLogging, kModeHalvexUt}) && !c.kdwpChannelOpen);
         }},
        {kCmdKdwpChannelOff, kCmdKdwpChannelOff,
         [](int, const CommandContext& c) { return Enable(c.state == kConnected && In(c.mode, {kModeLogging, kModeHalvexUt})); }},
        {kCmdGpsChannel, kCmdGpsChannel, ChannelSwitchRule},
        {kCmdGdbChannel, kCmdGdbChannel, ChannelSwitchRule},
        {kCmdAstChannel, kCmdAstChannel, ChannelSwitchRule},
        {kCmdCtiChannel, kCmdCtiChannel,
         [](int, const CommandContext& c) {
             // In Logging mode the connection does not matter, so the channel can be used on a log
             // that is open or disconnected. In L1 validation it has to be connected, and a
             // validation run in progress does not count.
             const bool enabled = c.mode == kModeLogging || (c.state == kConnected && c.mode == kModeL1Validation);
             // The check mark is tied to the enabling as well, so a channel that is still open
             // shows no mark after a change to another mode. The channel's state comes from a
             // field of its own, not from channelStates.
             CommandState s = DocCheck(c, enabled, enabled && c.ctiChannelState != kChannelClosed);
             // Set after DocCheck so that the text is right even when the command is disabled.
             // Every state other than connected, validating included, gets the replay wording.
             s.text = c.state == kConnected ? "CTI Channel" : "CTI Replay";
             return s;
         }},
        {kCmdCtiOption, kCmdCtiOption,
         [](int, const CommandContext& c) { return Check(true, c.options.ctiOption); }},

        // ---- engineering mode
        {kCmdEngineeringMode, kCmdEngineeringMode, [](int, const CommandContext&) { return Enable(false); }},
        {kCmdEmServingCell, kCmdEmServingCell, EmPageRule},
        {kCmdEmNeighborCell, kCmdEmNeighborCell, EmPageRule},
        {kCmdEmTop10PowerLevel, kCmdEmTop10PowerLevel, EmPageRule},
        {kCmdEmPowerLevelHistory, kCmdEmPowerLevelHistory, EmPageRule},
        {kCmdEmCcMmRrInfo, kCmdEmCcMmRrInfo, EmPageRule},
        {kCmdEmGprsNasLayer, kCmdEmGprsNasLayer, EmPageRule},
        {kCmdEmFlcPoolStatus, kCmdEmFlcPoolStatus, EmPageRule},
        {kCmdEmFlsPsStatistics, kCmdEmFlsPsStatistics, EmPageRule},
        {kCmdEm3gIratStatus, kCmdEm3gIratStatus, EmPageRule},
        {kCmdEm3gMeasurement, kCmdEm3gMeasurement, EmPageRule},
        {kCmdEmUmacUrlcStatus, kCmdEmUmacUrlcStatus, EmPageRule},
        {kCmdEmVideoTelephony, kCmdEmVideoTelephony, EmPageRule},
        {kCmdEmVideoTelephonyConfig, kCmdEmVideoTelephonyConfig, EmPageRule},
        {kCmdEmGprsTbfOld, kCmdEmGprsTbfOld,
         [](int id, const CommandContext& c) {
             // The format flag picks one of two pages: when it is set this command can be enabled
             // and the next one cannot, and the other way round. The check mark ignores the flag,
             // so a page opened earlier stays marked.
             return DocCheck(c, EmCapable(c) && c.gprsTbfOldFormat, c.visibleEmFrames.count(id) != 0);
         }},
        {kCmdEmGprsTbfNew, kCmdEmGprsTbfNew,
         [](int id, const CommandContext& c) {
             return DocCheck(c, EmCapable(c) && !c.gprsTbfOldFormat, c.visibleEmFrames.count(id) != 0);
         }},
        {kCmdEmGprsRealTimeGraph, kCmdEmGprsRealTimeGraph,
         [](int id, const CommandContext& c) {
             // Follows the newer format's page, so the graph is disabled whenever the old format
             // is in use.
             return DocCheck(c, EmCapable(c) && !c.gprsTbfOldFormat, c.visibleEmFrames.count(id) != 0);
         }},
        // A new graph each time: no check mark.
        {kCmdEmGraph, kCmdEmGraph,
         [](int, const CommandContext& c) { return Enable(c.hasDocument && EmCapable(c)); }},
        {kCmdEmSimFirst, kCmdEmSimLast,
         [](int id, const CommandContext& c) {
             // This has to come before the general case, which would leave the only SIM selectable
             // whenever the engineering pages are available.
             if (c.hasDocument && c.simCount == 1 && id == kCmdEmSimFirst) {
                 return Check(false, true); // the only SIM: shown chosen, nothing to choose
             }
             // SIM numbers count from 0: with currentSim 1 the second id of the range is checked.
             return DocCheck(c, EmCapable(c), id - kCmdEmSimFirst == c.currentSim);
         }},
        {kCmdEmReenter, kCmdEmReenter,
         [](int, const CommandContext& c) {
             // Takes the live half of EmCapable and leaves out its replay half; the engineering
             // mode must also have been entered before.
             return Enable(c.emEntered && c.state == kConnected && In(c.mode, {kModeLogging, kModeHalvexUt, kModeDnt}));
         }},
        {kCmdEmEnableAllInfo, kCmdEmEnableAllInfo,
         [](int, const CommandContext& c) { return Check(c.state != kIdle, c.options.allEmInfo); }},
        {kCmdTxPowerSimFirst, kCmdTxPowerSimLast,
         [](int id, const CommandContext& c) {
             // The set number stays in the context after the frame is hidden, so the check mark
             // needs the visible frame too. A set of 2 marks the third id of the range.
             return DocCheck(c, TxPowerReady(c), c.txPowerFrameVisible && c.txPowerSet == id - kCmdTxPowerSimFirst);
         }},

        // ---- configuration and options
        {kCmdConfigurePort, kCmdConfigurePort,
         [](int, const CommandContext& c) {
             // The states are those of ReadyOrDisconnected, so the port cannot be changed during a
             // connection; one mode is excluded as well.
             return Enable(c.mode != kModeHalvexUt && In(c.state, {kModeReady, kDisconnected}));
         }},
        {kCmdPlaySoundEffects, kCmdPlaySoundEffects,
         [](int, const CommandContext& c) { return DocCheck(c, true, c.soundEffectsOn); }},
        {kCmdOptMasterQbr, kCmdOptMasterQbr,
         [](int, const CommandContext& c) { return Check(true, c.options.qbrMaster); }},
        {kCmdOptMasterRelayon, kCmdOptMasterRelayon,
         [](int, const CommandContext& c) { return Check(true, c.options.relayMaster); }},
        {kCmdOptSlaveKiva, kCmdOptSlaveKiva,
         [](int, const CommandContext& c) { return Check(true, c.options.kivaSlave); }},
        {kCmdOptShowL1TimeInfo, kCmdOptShowL1TimeInfo,
         [](int, const CommandContext& c) { return Enable(c.hasDocument && c.capPsNoFn); }},
        // The application's option commands.
        {kCmdOptSyncViews, kCmdOptSyncViews,
         [](int, const CommandContext& c) { return Check(true, c.options.syncViews); }},
        {kCmdOptMeridian, kCmdOptMeridian,
         [](int, const CommandContext& c) { return Check(true, c.options.hubRegistration); }},
        {kCmdOptAutoReadStatistics, kCmdOptAutoReadStatistics,
         [](int, const CommandContext& c) { return Check(true, c.options.autoReadStatistics); }},
        {kCmdOptCompareStructure, kCmdOptCompareStructure,
         [](int, const CommandContext& c) { return Check(true, c.options.compareStructure); }},
        {kCmdOptAutoSave, kCmdOptAutoSave,
         [](int, const CommandContext& c) { return Check(true, c.options.autoSave); }},
        {kCmdOptAutoGdiSnapshot, kCmdOptAutoGdiSnapshot,
         [](int, const CommandContext& c) {
             // Only the enabling depends on the connection. The option's own value still shows as
             // the check mark while the command is disabled.
             return Check(c.state == kConnected && In(c.mode, {kModeLogging, kModeDnt}), c.options.autoGdiSnapshot);
         }},
        {kCmdOptAutoRetry, kCmdOptAutoRetry,
         [](int, const CommandContext& c) { return Check(true, c.options.autoRetryTransfer); }},
        {kCmdOptParseL1Offline, kCmdOptParseL1Offline,
         [](int, const CommandContext& c) { return Check(true, c.options.parseL1Offline); }},
        {kCmdLabLogging, kCmdLabLogging,
         [](int, const CommandContext& c) { return Check(c.state != kConnected, c.options.labLogging); }},
        {kCmdOptAutoSaveAbnormal, kCmdOptAutoSaveAbnormal,
         [](int, const CommandContext& c) { return Check(true, c.options.autoSaveAbnormalEvent); }},
        // Its update entry sets nothing.
        {kCmdOptGpsBaudRate, kCmdOptGpsBaudRate, AlwaysEnabled},
        {kCmdOptOnDemandDecoding, kCmdOptOnDemandDecoding,
         [](int, const CommandContext& c) { return Check(true, c.options.onDemandDecoding); }},
        {kCmdOptShowFrameInfo, kCmdOptShowFrameInfo,
         [](int, const CommandContext& c) { return Check(c.hasDocument && c.capPsNoFn, c.options.showFrameInfo); }},
        {kCmdMultipleHalvexQuadle, kCmdMultipleHalvexQuadle, StateNotConnected},
        {kCmdOptLogStatistics, kCmdOptLogStatistics,
         [](int, const CommandContext& c) { return Enable(c.hasDocument && c.state != kConnected); }},
        {kCmdDisableUplift, kCmdDisableUplift,
         [](int, const CommandContext& c) { return Check(true, c.options.disableUpdater); }},
        {kCmdOptUsbAutoReconnect, kCmdOptUsbAutoReconnect,
         [](int, const CommandContext& c) { return Check(c.hasDocument, c.options.usbAutoReconnect); }},
        {kCmdOptAddThroughputInfo, kCmdOptAddThroughputInfo,
         [](int, const CommandContext& c) { return Check(c.hasDocument, c.options.addThroughputInfo); }},
        {kCmdOptFilterL1OnOpen, kCmdOptFilterL1OnOpen,
         [](int, const CommandContext& c) { return Check(true, c.options.filterL1OnOpen); }},

        // ---- command bars
        {kCmdAtSend, kCmdAtSend,
         [](int, const CommandContext& c) { return Enable(Connected(c) && TargetMode(c.mode)); }},
        {kCmdCommandSend, kCmdCommandSend,
         [](int, const CommandContext& c) { return Enable(Connected(c) && TargetMode(c.mode)); }},
        {kCmdAtLoad, kCmdAtLoad, [](int, const CommandContext& c) { return Enable(TargetMode(c.mode)); }},
        {kCmdCommandLoad, kCmdCommandLoad, [](int, const CommandContext& c) { return Enable(TargetMode(c.mode)); }},
        {kCmdAutoSaveCheck, kCmdAutoSaveMinutes, ReadyOrDisconnected},

        // ---- run-time menus
        {kCmdValidationItemFirst, kCmdValidationItemLast,
         [](int, const CommandContext& c) {
             // Off as soon as a run has begun, because the state then becomes validating; the stop
             // command is enabled in exactly that state.
             return Enable(c.state == kConnected && c.mode == kModeL1Validation);
         }},
        // An external command marked "(o)" runs at any time; the others only
        // on an opened log.
        {kCmdExternalFirst, kCmdExternalLast,
         [](int id, const CommandContext& c) {
             // The row's range guarantees an id of at least the first one, so the difference is
             // not negative and the cast cannot wrap.
             const size_t index = static_cast<size_t>(id - kCmdExternalFirst);
             // The size is tested before the name is read, since the id range may be longer than
             // the list. Searching backwards from position 0 makes this a prefix test: "(o)tool"
             // is marked, "tool (o)" is not.
             const bool marked =
                 index < c.externalCommandNames.size() && c.externalCommandNames[index].rfind("(o)", 0) == 0;
             // An id beyond the list of names counts as unmarked, so only an open log enables it.
             return Enable(marked || c.state == kLogOpen);
         }},
    };
    return rows;
}

// Both ends are included. EvaluateCommand does not consult this list; an id without a row is
// enabled whether or not it appears here. The list serves only IsKnownWithoutUpdateRule, which
// tells ids left without a rule on purpose from ids nobody has entered.
struct IdRange {
    int first;
    int last;
};

// Ids the frame serves without an update rule (always enabled).
constexpr IdRange kWithoutRule[] = {
    // Frame and application commands.
    {kCmdChooseOpenLog, kCmdChooseOpenLog}, // mode event 0 (the framework's open)
    {kCmdOpenWorkspace, kCmdOpenWorkspace},
    {kCmdNewWorksheet, kCmdNewWorksheet},
    {kCmdExit, kCmdExit},
    {kCmdSetDatabasePath, kCmdSetDatabasePath},
    {kCmdSetDefaultLogPath, kCmdSetDefaultLogPath},
    {kCmdOptRuziru, kCmdOptRuziru},
    {kCmdValidationMenu, kCmdValidationMenu},     // replaced by the run-time popup
    {kCmdExternalMenu, kCmdExternalMenu},         // replaced by the run-time popup
    {kCmdExternalMenuFull, kCmdExternalMenuFull}, // replaced by the run-time popup
    {kCmdEmConfiguration, kCmdEmConfiguration},   // replaced by the run-time SIM popup
    {kCmdTxPower, kCmdTxPower},                   // replaced by the run-time SIM popup
    {kCmdLoadAnalysisExtraInfo, kCmdLoadAnalysisExtraInfo},
    {kCmdLoadAnalysisStatistics, kCmdLoadAnalysisStatistics},
    {kCmdUsageHistory, kCmdUsageHistory},
    {kCmdUsageDistribution, kCmdUsageDistribution},
    {kCmdRaruPercentageChart, kCmdRaruPieChart},
    {kCmdAverageEmiUsage, kCmdTaskFunctionEmiUsage},
    {kCmdIpcUsageRatio, kCmdIpcUsageRatio},
    {kCmdLmg2TxtBatch, kCmdLmg2TxtBatch},
    {kCmdAbout, kCmdAbout},
    {kCmdKeyboardMap, kCmdKeyboardMap},
    {kCmdUplift, kCmdUplift},
    {kCmdHistoryBackFirst, kCmdHistoryForwardLast}, // navigation lists: no update handler
    // Routed to the active view or the document, whose own handlers decide.
    {kCmdCopy, kCmdCut},
    {kCmdFind, kCmdFind},
    {kCmdPaste, kCmdPaste},
    {kCmdSelectAll, kCmdUndo},
    {kCmdFindNext, kCmdFindNext},
    {kCmdFindPrevious, kCmdFindPrevious},
    {kCmdFindByFilter, kCmdFindByFilter},
    {kCmdGoTo, kCmdGoTo},
    {kCmdZoomIn, kCmdZoomIn},
    {kCmdZoomOut, kCmdZoomOut},
    {kCmdRazeSetMarker, kCmdRazeExpand},
    {kCmdDisplayUnicodeString, kCmdDisplayUnicodeString},
    // Command-bar controls without a rule.
    {kCmdAtCommandBox, kCmdAtCommandBox},
    {kCmdModuleListFocus, kCmdStringBoxFocus},
    {kCmdEditMemberFocus, kCmdEditMemberFocus},
    {kCmdIndexBoxFocus, kCmdIndexBoxFocus},
    {kCmdAutoClearPeriod, kCmdAutoClearPeriod},
    {kCmdCommandNameList, kCmdCommandNameList},
    {kCmdClearWhenConnect, kCmdClearWhenConnect},
    {kCmdAutoDumpCheck, kCmdAutoDumpCheck},
    {kCmdAutoDumpBrowse, kCmdAutoDumpBrowse},
    {kCmdUnicodePanelClose, kCmdUnicodePanelClose},
    {kCmdTimePanelClose, kCmdTimePanelClose},
};

} // namespace

namespace {
// Names the service that carries out a range of commands, both ends included. This table is
// independent of the rule table: a command can have a service without having a rule, as the usage
// history does.
struct ServiceRange {
    int first;
    int last;
    CommandService service;
};
// The first match decides here too. A command added to a service needs an entry in this table,
// otherwise it stays enabled when that service is absent. The script range covers the commands
// from running a script to injecting a message in one entry, although their rules are in separate
// rows.
constexpr ServiceRange kServiceCommands[] = {
    {kCmdSetFilter, kCmdSetFilter, CommandService::Filters},
    {kCmdSetDefaultFilter, kCmdSetDefaultFilter, CommandService::DefaultFilter},
    {kCmdVisibleMessagesFilter, kCmdVisibleMessagesFilter, CommandService::Filters},
    {kCmdFindByFilter, kCmdFindByFilter, CommandService::FindByFilter},
    {kCmdSimEditor, kCmdSimEditor, CommandService::TargetTools},
    {kCmdSimUsimEditor, kCmdSimUsimEditor, CommandService::TargetTools},
    {kCmdMemoryDump, kCmdMemoryDump, CommandService::TargetTools},
    {kCmdStaticRegisterRw, kCmdStaticRegisterRw, CommandService::TargetTools},
    {kCmdReadTargetVariable, kCmdReadTargetVariable, CommandService::TargetTools},
    {kCmdConvertCallerAddress, kCmdConvertCallerAddress, CommandService::TargetTools},
    {kCmdOpenDumpFileBatch, kCmdOpenDumpFileBatch, CommandService::TargetTools},
    {kCmdReplayDialog, kCmdReplayDialog, CommandService::TargetTools},
    {kCmdRetrieveException, kCmdRetrieveException, CommandService::TargetTools},
    {kCmdShowException, kCmdShowException, CommandService::TargetTools},
    {kCmdRetrieveStatistics, kCmdRetrieveStatistics, CommandService::TargetTools},
    {kCmdShowStatistics, kCmdShowStatistics, CommandService::TargetTools},
    {kCmdShowMscView, kCmdShowMscView, CommandService::MscChart},
    {kCmdShowEvvWindow, kCmdShowEvvWindow, CommandService::Charts},
    {kCmdSleepMode, kCmdSleepMode, CommandService::Charts},
    {kCmdTxPowerSimFirst, kCmdTxPowerSimLast, CommandService::Charts},
    // The GDI Snapshot frame shows the GDI snapshot pages' layer view.
    {kCmdGdiSnapshotView, kCmdGdiSnapshotView, CommandService::AuxLogs},
    {kCmdL2CoproView, kCmdL2CoproView, CommandService::AuxLogs},
    {kCmdL2CoproFilter, kCmdL2CoproFilter, CommandService::AuxLogs},
    {kCmdTclEditor, kCmdTclEditor, CommandService::ScriptConsole},
    {kCmdTclRunScript, kCmdTclInjectMessage, CommandService::ScriptConsole},
    {kCmdConfigLoadAnalysis, kCmdConfigLoadAnalysis, CommandService::LoadAnalysis},
    {kCmdDisplayLoadAnalysis, kCmdDisplayLoadAnalysis, CommandService::LoadAnalysis},
    {kCmdDisplayLoadAnalysisOtherHeader, kCmdDisplayLoadAnalysisOtherHeader, CommandService::LoadAnalysis},
    {kCmdLoadAnalysisExtraInfo, kCmdLoadAnalysisExtraInfo, CommandService::LoadAnalysis},
    {kCmdLoadAnalysisStatistics, kCmdLoadAnalysisStatistics, CommandService::LoadAnalysis},
    {kCmdUsageHistory, kCmdUsageHistory, CommandService::LoadAnalysis},
    {kCmdUsageDistribution, kCmdUsageDistribution, CommandService::LoadAnalysis},
    {kCmdAverageEmiUsage, kCmdTaskFunctionEmiUsage, CommandService::LoadAnalysis},
    {kCmdIpcUsageRatio, kCmdIpcUsageRatio, CommandService::LoadAnalysis},
    {kCmdRazeSetMarker, kCmdRazeExpand, CommandService::LoadAnalysis},
    {kCmdConfigSoftwareTracer, kCmdConfigSoftwareTracer, CommandService::SoftwareTrace},
    {kCmdDisplaySoftwareTracer, kCmdDisplaySoftwareTracer, CommandService::SoftwareTrace},
    {kCmdRaruPercentageChart, kCmdRaruPieChart, CommandService::SoftwareTrace},
    {kCmdBusMonitorTrace, kCmdBusMonitorTrace, CommandService::BusMonitor},
    {kCmdWiFiEmViews, kCmdWiFiEmViews, CommandService::EmPages},
    {kCmdWiFiVoiceDriver, kCmdWiFiVoiceDriver, CommandService::EmPages},
    {kCmdDisplayBusMonitor, kCmdDisplayBusMonitor, CommandService::BusMonitor},
};
} // namespace

CommandService ServiceOfCommand(int id) {
    for (const ServiceRange& r : kServiceCommands) {
        if (id >= r.first && id <= r.last)
            return r.service;
    }
    // No entry means that the command depends on none of these services, and the caller then skips
    // both service checks.
    return CommandService::None;
}

// Safe to call repeatedly for the same id, since it changes nothing in the context. Example: the
// usage history has no rule row, so it begins enabled; if LoadAnalysis is among the absent
// services it ends disabled, still without an update rule.
CommandState EvaluateCommand(int id, const CommandContext& context) {
    CommandState state; // no update rule: always enabled
    for (const RuleRow& row : Rules()) {
        if (id >= row.first && id <= row.last) {
            state = row.rule(id, context);
            // Later rows are not looked at, which is what makes the order of the table
            // significant.
            break;
        }
    }
    // An empty set skips the lookup altogether, the usual shortcut when every service is present.
    if (!context.absentServices.empty()) {
        const CommandService service = ServiceOfCommand(id);
        // The test for None keeps commands without a service out of this step even if the set
        // should contain None. Only the enabling is cleared; the check mark and text from the rule
        // remain.
        if (service != CommandService::None && context.absentServices.count(service))
            state.enabled = false;
    }
    // The callback is optional, so it is tested before it is called. It is asked only about
    // commands that have a service, and its consent does not enable a command that a rule has
    // disabled.
    if (context.offered && ServiceOfCommand(id) != CommandService::None && !context.offered(id))
        state.enabled = false;
    return state;
}

// True only for ids entered in kWithoutRule. An id that has a rule row gives false here, and so
// does an unknown id, although EvaluateCommand would enable the latter.
bool IsKnownWithoutUpdateRule(int id) {
    return std::any_of(std::begin(kWithoutRule), std::end(kWithoutRule),
                       [id](const IdRange& r) { return id >= r.first && id <= r.last; });
}

// Copies three answers out of the capability object, so the rules never need the object itself.
// The copies do not follow later changes: call this again when the capability changes, before the
// next evaluation. The rest of the context is left alone.
void SetCapabilities(CommandContext& context, const TargetCapability& capability) {
    context.capMiniLogSupport = capability.IsSupported(TargetCapability::kMiniLogSupport);
    context.capTarskBusMonitor = capability.IsSupported(TargetCapability::kTarskBusMonitor);
    context.capPsNoFn = capability.IsSupported(TargetCapability::kPsNoFn);
}

// Judges from the names in the database, not from a connected target. SetCapabilities does not
// store the result, so the context's databaseHasL2Copro has to be filled separately.
bool DatabaseHasL2Coprocessor(const TargetTypeDB& db) {
    // A database that lacks the enum altogether counts as having no coprocessor, and the pointer
    // must be tested before it is used below.
    const EnumContent* versions = db.FindEnum(kL2CoproVersionEnum);
    if (!versions) {
        return false;
    }
    int32_t value = 0;
    // The test is inverted: finding the "disabled" name means no coprocessor, and an enum without
    // that name means there is one. The number written to value is required by the call but not
    // used.
    return !versions->GetValue("DNT_UL2_COPRO_DISABLED", value);
}
