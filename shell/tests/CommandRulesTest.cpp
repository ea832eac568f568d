/*
 * Checks EvaluateCommand, which works out from a command id and a CommandContext whether a menu or
 * toolbar command is enabled, checkable and checked, and sometimes its text. The context is a
 * plain snapshot of state, mode, document, capabilities, options and missing services, so a test
 * builds one with Ctx, changes a field and evaluates again. On top of a command's own rule come
 * two further gates: a service listed as absent, and the offered callback of an installed
 * neighbour. Helpers that fill or feed the context, such as SetCapabilities and
 * DatabaseHasL2Coprocessor, are tested as well.
 */
#include "CommandRules.h"
#include "LoggingState.h"
#include "MainCommandIds.h"
#include "TargetCapability.h"
#include "TestTargetDb.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The context keeps its state as a plain number, so tests that change the state of an existing
// context need this conversion.
int Num(LiveState state) { return static_cast<int>(state); }

// The state and mode as numbers, for the sweeps over all of them.
CommandContext Ctx(int state, int mode, bool doc = true) {
    // Whatever is not set here keeps its default, so in most tests the one field changed
    // afterwards is what makes the difference.
    CommandContext c;
    c.state = state;
    c.mode = mode;
    c.hasDocument = doc;
    return c;
}

CommandContext Ctx(LiveState state, LiveMode mode, bool doc = true) {
    return Ctx(static_cast<int>(state), static_cast<int>(mode), doc);
}

// The pages that follow one common rule. The old TBF page is left out because it needs
// gprsTbfOldFormat, which is off by default; with that default its counterpart kCmdEmGprsTbfNew
// behaves like the rest.
const int kEmPages[] = {
    kCmdEmServingCell,          kCmdEmNeighborCell,  kCmdEmTop10PowerLevel, kCmdEmPowerLevelHistory,
    kCmdEmCcMmRrInfo,           kCmdEmGprsNasLayer,  kCmdEmFlcPoolStatus,   kCmdEmFlsPsStatistics,
    kCmdEm3gIratStatus,         kCmdEm3gMeasurement, kCmdEmUmacUrlcStatus,  kCmdEmVideoTelephony,
    kCmdEmVideoTelephonyConfig, kCmdEmGraph,         kCmdEmGprsTbfNew,      kCmdEmGprsRealTimeGraph};

TEST(CommandRulesTest, SuspendedLoggingWhileConnected) {
    struct Case {
        int id;
        bool enabledSuspended;
        bool enabledRunning;
    };
    // Resume is the mirror image of the others: it is the one command here that is on while
    // logging is suspended and off while it runs.
    const Case cases[] = {
        {kCmdDisconnect, false, true},         {kCmdSuspendLogging, false, true},
        {kCmdSetFilter, false, true},          {kCmdSetDefaultFilter, false, true},
        {kCmdGdiSnapshotCapture, false, true}, {kCmdScreenCapture, false, true},
        {kCmdFileTransfer, false, true},       {kCmdResumeLogging, true, false},
    };
    // State 4 is paired with mode 4, the mode that kCmdModeL1Validation checks, and state 3 with
    // mode 1 for Logging. Both states must treat the suspension alike.
    for (int state : {3, 4}) {
        CommandContext c = Ctx(state, state == 4 ? 4 : 1);
        for (const Case& k : cases) {
            // The same context is evaluated twice with only this flag changed, so a difference in
            // the result can come from nothing else.
            c.suspended = true;
            EXPECT_EQ(EvaluateCommand(k.id, c).enabled, k.enabledSuspended) << k.id << " state " << state;
            c.suspended = false;
            EXPECT_EQ(EvaluateCommand(k.id, c).enabled, k.enabledRunning) << k.id << " state " << state;
        }
    }
    // The target tools also stay off while an off-line parse runs.
    CommandContext offline = Ctx(LiveState::Connected, LiveMode::Logging);
    offline.offlineParse = true;
    // Disconnect is tested next to the capture command to show that an off-line parse blocks the
    // target tools without blocking the way out of the connection.
    EXPECT_FALSE(EvaluateCommand(kCmdGdiSnapshotCapture, offline).enabled);
    EXPECT_TRUE(EvaluateCommand(kCmdDisconnect, offline).enabled);
}

TEST(CommandRulesTest, EngineeringPagesInReplayNeedARunningReplay) {
    for (int id : kEmPages) {
        // Being in the Replay mode is not enough: in ReplayReady the pages are still off, and they
        // stay usable when a running replay is paused.
        EXPECT_FALSE(EvaluateCommand(id, Ctx(LiveState::ReplayReady, LiveMode::Replay)).enabled) << id;
        EXPECT_TRUE(EvaluateCommand(id, Ctx(LiveState::Replaying, LiveMode::Replay)).enabled) << id;
        EXPECT_TRUE(EvaluateCommand(id, Ctx(LiveState::ReplayPaused, LiveMode::Replay)).enabled) << id;
        // Live: connected in Logging, Halvex UT Logging or DNT only.
        EXPECT_TRUE(EvaluateCommand(id, Ctx(LiveState::Connected, LiveMode::Dnt)).enabled) << id;
        EXPECT_FALSE(EvaluateCommand(id, Ctx(LiveState::Connected, LiveMode::UnitTestOnTarget)).enabled) << id;
        EXPECT_FALSE(EvaluateCommand(id, Ctx(LiveState::Disconnected, LiveMode::Logging)).enabled) << id;
        // A running replay would allow the page, so it is the missing document alone that turns it
        // off here.
        EXPECT_FALSE(EvaluateCommand(id, Ctx(LiveState::Replaying, LiveMode::Replay, false)).enabled) << id;
    }
    // The old TBF page takes the other format byte.
    CommandContext c = Ctx(LiveState::Connected, LiveMode::Logging);
    EXPECT_FALSE(EvaluateCommand(kCmdEmGprsTbfOld, c).enabled);
    // One flag chooses between the two TBF pages, so setting it enables the old page and disables
    // the new one in the same step.
    c.gprsTbfOldFormat = true;
    EXPECT_TRUE(EvaluateCommand(kCmdEmGprsTbfOld, c).enabled);
    EXPECT_FALSE(EvaluateCommand(kCmdEmGprsTbfNew, c).enabled);
    // Checked while the page's frame is visible.
    c.visibleEmFrames = {kCmdEmServingCell};
    EXPECT_TRUE(EvaluateCommand(kCmdEmServingCell, c).checked);
    EXPECT_FALSE(EvaluateCommand(kCmdEmNeighborCell, c).checked);
    // The toolbar's engineering-mode button never is enabled.
    EXPECT_FALSE(EvaluateCommand(kCmdEngineeringMode, Ctx(LiveState::Connected, LiveMode::Logging)).enabled);
}

TEST(CommandRulesTest, WindowArrangementAlwaysEnabledNeverChecked) {
    for (int id : {kCmdWindowCascade, kCmdWindowTileHorz, kCmdWindowTileVert}) {
        for (int state = 0; state <= 8; ++state) {
            for (bool doc : {false, true}) {
                // Mode 0 goes with state 0 and mode 1 with the others. That gives nine states,
                // with and without a document, for each of the three commands, and the answer must
                // not depend on any of it.
                const CommandState s = EvaluateCommand(id, Ctx(state, state == 0 ? 0 : 1, doc));
                EXPECT_TRUE(s.enabled) << id;
                EXPECT_FALSE(s.checkable) << id;
                EXPECT_FALSE(s.checked) << id;
            }
        }
    }
}

TEST(CommandRulesTest, ModeCommandsCheckTheirModeOutsideLogOpen) {
    // Each command is paired with the mode number it stands for, which is the one it shows as
    // checked.
    const std::pair<int, int> commands[] = {
        {kCmdModeLogging, 1},      {kCmdModeHalvexUt, 2},    {kCmdModeUnitTestOnTarget, 3},
        {kCmdModeL1Validation, 4}, {kCmdModeSplitSystem, 5}, {kCmdModeReplay, 6},
        {kCmdModeDnt, 7},
    };
    for (const auto& [id, ownMode] : commands) {
        for (int state = 0; state <= 8; ++state) {
            for (int mode = 0; mode <= 7; ++mode) {
                // Mode commands work at start-up too, before any document.
                const CommandState s = EvaluateCommand(id, Ctx(state, mode, false));
                // Changing the mode is possible in states 0, 1, 2, 5 and 6 and blocked in 3, 4, 7
                // and 8, whatever the current mode is.
                const bool enabled = state == 0 || state == 1 || state == 2 || state == 5 || state == 6;
                EXPECT_EQ(s.enabled, enabled) << id << " S=" << state;
                EXPECT_TRUE(s.checkable);
                // Checked does not depend on enabled: the Replay command with mode 6 is checked in
                // state 3, where it is disabled, but not in state 2, where no mode command is
                // checked at all.
                EXPECT_EQ(s.checked, state != 2 && mode == ownMode) << id << " S=" << state << " M=" << mode;
            }
        }
    }
}

TEST(CommandRulesTest, CapabilityRules) {
    // The context already satisfies the command's rule on state, mode and document, so the flag
    // named by the member pointer is the last thing missing.
    struct Case {
        int id;
        CommandContext context;
        bool CommandContext::*capability;
    };
    const Case cases[] = {
        {kCmdDumpNvramToPc, Ctx(LiveState::Connected, LiveMode::HalvexUtLogging), &CommandContext::capMiniLogSupport},
        {kCmdConfigBusMonitor, Ctx(LiveState::LogOpen, LiveMode::None), &CommandContext::capTarskBusMonitor},
        {kCmdDisplayBusMonitor, Ctx(LiveState::Disconnected, LiveMode::Logging), &CommandContext::capTarskBusMonitor},
        {kCmdBusMonitorTrace, Ctx(LiveState::Idle, LiveMode::None, false), &CommandContext::capTarskBusMonitor},
        {kCmdOptShowL1TimeInfo, Ctx(LiveState::LogOpen, LiveMode::None), &CommandContext::capPsNoFn},
        {kCmdOptShowFrameInfo, Ctx(LiveState::LogOpen, LiveMode::None), &CommandContext::capPsNoFn},
        {kCmdL2CoproView, Ctx(LiveState::LogOpen, LiveMode::None), &CommandContext::databaseHasL2Copro},
        {kCmdL2CoproFilter, Ctx(LiveState::Connected, LiveMode::Dnt), &CommandContext::databaseHasL2Copro},
    };
    for (const Case& k : cases) {
        CommandContext c = k.context;
        EXPECT_FALSE(EvaluateCommand(k.id, c).enabled) << k.id;
        // Sets just the one flag through the member pointer. The command was off a moment ago and
        // has to be on now, which ties each id to its own capability.
        c.*k.capability = true;
        EXPECT_TRUE(EvaluateCommand(k.id, c).enabled) << k.id;
    }
    // With the capability the state still rules.
    CommandContext c = Ctx(LiveState::Connected, LiveMode::Logging);
    c.capTarskBusMonitor = true;
    // The capability is set, but the bus monitor display is not available in Connected, although
    // the table above has it enabled in Disconnected.
    EXPECT_FALSE(EvaluateCommand(kCmdDisplayBusMonitor, c).enabled);
    c.capMiniLogSupport = true;
    EXPECT_FALSE(EvaluateCommand(kCmdDumpNvramToPc, Ctx(LiveState::LogOpen, LiveMode::Logging)).enabled);
    c.capPsNoFn = true;
    c.hasDocument = false;
    EXPECT_FALSE(EvaluateCommand(kCmdOptShowL1TimeInfo, c).enabled);
}

// The GDI Snapshot frame belongs to the current document.
TEST(CommandRulesTest, GdiSnapshotViewNeedsADocument) {
    EXPECT_FALSE(EvaluateCommand(kCmdGdiSnapshotView, Ctx(LiveState::Idle, LiveMode::None, false)).enabled);
    // With a document the view is available across quite different states, so the document and not
    // the connection decides.
    for (int state : {2, 3, 5})
        EXPECT_TRUE(EvaluateCommand(kCmdGdiSnapshotView, Ctx(state, 1)).enabled) << state;
    CommandContext shown = Ctx(LiveState::LogOpen, LiveMode::None);
    shown.gdiFrameVisible = true;
    EXPECT_TRUE(EvaluateCommand(kCmdGdiSnapshotView, shown).checked);
    // Its layer view is the GDI snapshot pages'.
    CommandContext withoutPages = Ctx(LiveState::LogOpen, LiveMode::None);
    // A document is present here, so the command goes off only because the service it belongs to
    // is listed as absent.
    withoutPages.absentServices.insert(CommandService::AuxLogs);
    EXPECT_FALSE(EvaluateCommand(kCmdGdiSnapshotView, withoutPages).enabled);
}

TEST(CommandRulesTest, CapabilitiesComeFromTheTargetFlags) {
    TargetCapability capability;
    capability.Set(TargetCapability::kMiniLogSupport);
    capability.Set(TargetCapability::kPsNoFn);
    CommandContext c;
    SetCapabilities(c, capability);
    EXPECT_TRUE(c.capMiniLogSupport);
    EXPECT_TRUE(c.capPsNoFn);
    // This flag was not set in the target's flags, so it has to stay false; true would mean that
    // the flags had been mixed up.
    EXPECT_FALSE(c.capTarskBusMonitor);
}

TEST(CommandRulesTest, L2CoprocessorNeedsTheVersionEnumWithoutTheDisabledName) {
    // Three cases decide: without the version enum there is no coprocessor, with it there is one,
    // and a DNT_UL2_COPRO_DISABLED entry in the enum cancels it again. The temporary databases
    // live until the end of each statement, which is long enough for the call.
    EXPECT_FALSE(DatabaseHasL2Coprocessor(TestTypeDb().Enum("other_enum", "A, B").Db()));
    EXPECT_TRUE(DatabaseHasL2Coprocessor(
        TestTypeDb().Enum("DntUl2CoproVersion", "UL2_COPRO_VERSION_2, UL2_COPRO_VERSION_3").Db()));
    EXPECT_FALSE(DatabaseHasL2Coprocessor(
        TestTypeDb().Enum("DntUl2CoproVersion", "UL2_COPRO_VERSION_2, DNT_UL2_COPRO_DISABLED").Db()));
}

TEST(CommandRulesTest, DocumentBoundRulesDisableWithoutDocument) {
    // These read the document's views, channels or switches.
    for (int id : {kCmdL1TraceView, kCmdSysTraceView, kCmdPsIntegratedView, kCmdInfoView, kCmdPsTracePeerView,
                   kCmdPsFilterViewFirst, kCmdL1FilterViewLast, kCmdPlaySoundEffects, kCmdDisconnect,
                   kCmdSaveWorkspace, kCmdClearAll, kCmdSetAnchor, kCmdBackward}) {
        EXPECT_FALSE(EvaluateCommand(id, Ctx(LiveState::LogOpen, LiveMode::None, false)).enabled) << id;
        // The counterpart with a document makes sure that the ids tested above are not simply
        // disabled everywhere.
        EXPECT_TRUE(EvaluateCommand(id, Ctx(LiveState::Connected, LiveMode::Logging, true)).enabled) << id;
    }
    // These read only state, mode and the frame's own bars: fine at start-up.
    for (int id : {kCmdOpen, kCmdOpenDumpFile, kCmdCommandBar, kCmdToolbar, kCmdConvertCallerAddress,
                   kCmdOptCompareStructure}) {
        EXPECT_TRUE(EvaluateCommand(id, Ctx(LiveState::Idle, LiveMode::None, false)).enabled) << id;
    }
    // Shows that the command is enabled by a rule of its own and not merely because it has none,
    // which would also give enabled.
    EXPECT_TRUE(EvaluateCommand(kCmdConvertCallerAddress, Ctx(LiveState::Idle, LiveMode::None, false)).hasUpdateRule);
    // The history is empty here, so there is nothing to go forward to. NavigationBackward enables
    // the same command in the same state once entries lie ahead.
    EXPECT_FALSE(EvaluateCommand(kCmdForward, Ctx(LiveState::Idle, LiveMode::None, false)).enabled);
}

TEST(CommandRulesTest, TraceViewTogglesCheckTheirViewKey) {
    CommandContext c = Ctx(LiveState::LogOpen, LiveMode::None);
    // Keys tell the views apart: 0 is the system trace and -1 the integrated PS view. PS filter
    // command n has the key -2 - n and layer-1 filter command n the key 3 + n, so -3 and 4 each
    // mean the second entry of their range.
    c.shownViewKeys = {0, -1, -3, 4};
    EXPECT_TRUE(EvaluateCommand(kCmdSysTraceView, c).checked);
    EXPECT_TRUE(EvaluateCommand(kCmdPsIntegratedView, c).checked);
    EXPECT_FALSE(EvaluateCommand(kCmdL1TraceView, c).checked);
    EXPECT_FALSE(EvaluateCommand(kCmdInfoView, c).checked);
    EXPECT_TRUE(EvaluateCommand(kCmdPsFilterViewFirst + 1, c).checked); // key -3
    EXPECT_FALSE(EvaluateCommand(kCmdPsFilterViewFirst, c).checked);    // key -2
    EXPECT_TRUE(EvaluateCommand(kCmdL1FilterViewFirst + 1, c).checked); // key 4
    EXPECT_FALSE(EvaluateCommand(kCmdL1FilterViewFirst, c).checked);    // key 3
}

TEST(CommandRulesTest, CtiChannelTextAndState) {
    struct Case {
        int state, mode;
        bool enabled;
        const char* text;
    };
    const Case cases[] = {
        {3, 1, true, "CTI Channel"}, {5, 1, true, "CTI Replay"},   {3, 4, true, "CTI Channel"},
        {4, 4, false, "CTI Replay"}, {3, 2, false, "CTI Channel"},
    };
    for (const Case& k : cases) {
        CommandContext c = Ctx(k.state, k.mode);
        // The channel state is the same in all cases, so the expected check mark follows the
        // enabled state: a disabled entry is not shown as checked even with this value.
        c.ctiChannelState = 1;
        const CommandState s = EvaluateCommand(kCmdCtiChannel, c);
        EXPECT_EQ(s.enabled, k.enabled) << k.state << "/" << k.mode;
        EXPECT_EQ(s.checked, k.enabled) << k.state << "/" << k.mode;
        // The text is a plain pointer and building a std::string from null is undefined, so the
        // test must stop here if there is none.
        ASSERT_NE(s.text, nullptr);
        EXPECT_EQ(std::string(s.text), k.text);
    }
    CommandContext closed = Ctx(LiveState::Connected, LiveMode::Logging);
    EXPECT_FALSE(EvaluateCommand(kCmdCtiChannel, closed).checked);
}

TEST(CommandRulesTest, VirtualChannelsNeedTheirIndex) {
    CommandContext c = Ctx(LiveState::Connected, LiveMode::Logging);
    // Four entries cover the indexes 0 to 3. A channel whose index lies past the end counts as
    // missing and is disabled rather than read.
    c.channelStates = {1, 2, 2, 2};
    EXPECT_TRUE(EvaluateCommand(kCmdGpsChannel, c).enabled);
    EXPECT_TRUE(EvaluateCommand(kCmdGpsChannel, c).checked);
    EXPECT_TRUE(EvaluateCommand(kCmdGdbChannel, c).enabled);
    EXPECT_FALSE(EvaluateCommand(kCmdGdbChannel, c).checked);
    EXPECT_FALSE(EvaluateCommand(kCmdAstChannel, c).enabled); // list too short for index 4
    // The channel list is unchanged, yet the entry loses its check mark along with its enabled
    // state once the connection is gone.
    c.state = Num(LiveState::Disconnected);
    EXPECT_FALSE(EvaluateCommand(kCmdGpsChannel, c).enabled);
    EXPECT_FALSE(EvaluateCommand(kCmdGpsChannel, c).checked);
}

TEST(CommandRulesTest, EngineeringConfigurationSimEntries) {
    CommandContext c = Ctx(LiveState::Connected, LiveMode::Logging);
    // With a single SIM there is nothing to choose, so its entry is checked but cannot be clicked.
    c.simCount = 1;
    CommandState only = EvaluateCommand(kCmdEmSimFirst, c);
    EXPECT_FALSE(only.enabled);
    EXPECT_TRUE(only.checked);
    c.simCount = 2;
    // Counted from 0, so 1 means the second entry: kCmdEmSimFirst + 1 carries the check mark and
    // the first one can now be chosen.
    c.currentSim = 1;
    EXPECT_TRUE(EvaluateCommand(kCmdEmSimFirst, c).enabled);
    EXPECT_FALSE(EvaluateCommand(kCmdEmSimFirst, c).checked);
    EXPECT_TRUE(EvaluateCommand(kCmdEmSimFirst + 1, c).checked);
    c.state = Num(LiveState::Disconnected);
    EXPECT_FALSE(EvaluateCommand(kCmdEmSimFirst + 1, c).enabled);
}

TEST(CommandRulesTest, TxPowerEntriesCheckTheShownSet) {
    CommandContext c = Ctx(LiveState::LogOpen, LiveMode::Logging);
    c.txPowerFrameVisible = true;
    // The set is counted from 0 like the entries, so set 1 checks kCmdTxPowerSimFirst + 1 while
    // the frame is visible.
    c.txPowerSet = 1;
    EXPECT_TRUE(EvaluateCommand(kCmdTxPowerSimFirst, c).enabled);
    EXPECT_FALSE(EvaluateCommand(kCmdTxPowerSimFirst, c).checked);
    EXPECT_TRUE(EvaluateCommand(kCmdTxPowerSimFirst + 1, c).checked);
    EXPECT_FALSE(EvaluateCommand(kCmdTxPowerSimFirst, Ctx(LiveState::ReplayReady, LiveMode::Replay)).enabled);
    // Sleep mode is available during a running replay, but in Disconnected it is off although the
    // mode is Logging.
    EXPECT_TRUE(EvaluateCommand(kCmdSleepMode, Ctx(LiveState::Replaying, LiveMode::Replay)).enabled);
    EXPECT_FALSE(EvaluateCommand(kCmdSleepMode, Ctx(LiveState::Disconnected, LiveMode::Logging)).enabled);
}

TEST(CommandRulesTest, ExternalCommandsMarkedOnlineRunAnyTime) {
    CommandContext c = Ctx(LiveState::Connected, LiveMode::Logging);
    // The id's distance from kCmdExternalFirst is the index into this list. While connected, only
    // a name with the (o) mark is enabled, so Ping is on, Decode is off, and the third id, which
    // has no name, is off too.
    c.externalCommandNames = {"(o)Ping", "Decode"};
    EXPECT_TRUE(EvaluateCommand(kCmdExternalFirst, c).enabled);
    EXPECT_FALSE(EvaluateCommand(kCmdExternalFirst + 1, c).enabled);
    EXPECT_FALSE(EvaluateCommand(kCmdExternalFirst + 2, c).enabled);
    // With only a log open the mark no longer matters: Decode is enabled, and so is the last id of
    // the range.
    c.state = Num(LiveState::LogOpen);
    EXPECT_TRUE(EvaluateCommand(kCmdExternalFirst + 1, c).enabled);
    EXPECT_TRUE(EvaluateCommand(kCmdExternalLast, c).enabled);
}

TEST(CommandRulesTest, NavigationBackward) {
    struct Case {
        bool started;
        int cursor;
        bool firstIsCurrent;
        bool enabled;
    };
    // Before the history has started, going back is allowed. After that, cursor 0 has nothing
    // behind it, and cursor 1 has only the first entry, which is of no use when that is the
    // current one. From cursor 2 on there is another entry in between, so the first one no longer
    // matters.
    const Case cases[] = {
        {false, 0, false, true}, {true, 0, false, false}, {true, 1, true, false},
        {true, 1, false, true},  {true, 2, true, true},
    };
    for (const Case& k : cases) {
        CommandContext c = Ctx(LiveState::LogOpen, LiveMode::None);
        c.historyStarted = k.started;
        c.historyCursor = k.cursor;
        c.historyFirstIsCurrent = k.firstIsCurrent;
        EXPECT_EQ(EvaluateCommand(kCmdBackward, c).enabled, k.enabled) << k.cursor;
        // In a view of this kind going back is off in all five cases, whatever the history would
        // allow.
        c.currentViewKind = 4;
        EXPECT_FALSE(EvaluateCommand(kCmdBackward, c).enabled);
    }
    CommandContext forward = Ctx(LiveState::Idle, LiveMode::None, false);
    // Five entries with the cursor at 2 leave some ahead, which is enough: neither a document nor
    // a particular state is needed.
    forward.historyCount = 5;
    forward.historyCursor = 2;
    EXPECT_TRUE(EvaluateCommand(kCmdForward, forward).enabled);
}

TEST(CommandRulesTest, RangesAndPlainRules) {
    struct Case {
        int id;
        int state, mode;
        bool enabled;
    };
    // The numbers are the state and then the mode. Many ids come in pairs that differ in one of
    // them, to pin down which one decides: kCmdConfigurePort is on for 1 and 1, off when the mode
    // becomes 2, and off when the state becomes 3. kCmdRecentLogFirst is off because the default
    // context has no recent logs.
    const Case cases[] = {
        {kCmdValidationItemFirst, 3, 4, true},
        {kCmdValidationItemLast, 3, 4, true},
        {kCmdValidationItemFirst, 4, 4, false},
        {kCmdValidationItemFirst, 3, 1, false},
        {kCmdConfigurePort, 1, 1, true},
        {kCmdConfigurePort, 1, 2, false},
        {kCmdConfigurePort, 3, 1, false},
        {kCmdShowMscView, 5, 7, true},
        {kCmdShowMscView, 5, 5, false},
        {kCmdShowEvvWindow, 5, 7, false},
        {kCmdShowEvvWindow, 2, 4, true},
        {kCmdReplayDialog, 6, 6, true},
        {kCmdReplayDialog, 2, 6, false},
        {kCmdEmReenter, 3, 1, false},
        {kCmdSimEditor, 3, 3, true},
        {kCmdSimEditor, 3, 2, false},
        {kCmdWiFiVoiceDriver, 0, 6, true},
        {kCmdWiFiEmViews, 3, 2, false},
        {kCmdShowStatistics, 2, 5, true},
        {kCmdRetrieveStatistics, 3, 6, false},
        {kCmdOpen, 7, 6, false},
        {kCmdOpen, 6, 6, true},
        {kCmdAtSend, 4, 4, true},
        {kCmdAtSend, 3, 5, false},
        {kCmdAutoSaveMinutes, 5, 1, true},
        {kCmdAutoSaveCheck, 3, 1, false},
        {kCmdRecentLogFirst, 0, 0, false},
        {kCmdLabLogging, 3, 1, false},
        {kCmdOptAutoGdiSnapshot, 3, 7, true},
        {kCmdOptAutoGdiSnapshot, 3, 2, false},
        {kCmdStopValidation, 4, 4, true},
        {kCmdClearAll, 7, 6, false},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(EvaluateCommand(k.id, Ctx(k.state, k.mode)).enabled, k.enabled)
            << k.id << " S=" << k.state << " M=" << k.mode;
    }
    // Open is checked while a log is open.
    EXPECT_TRUE(EvaluateCommand(kCmdOpen, Ctx(LiveState::LogOpen, LiveMode::None)).checked);
    // A command without an update entry.
    const CommandState plain = EvaluateCommand(kCmdSetDatabasePath, Ctx(LiveState::Connected, LiveMode::Logging));
    // Without a rule a command counts as enabled, and hasUpdateRule tells the caller that this is
    // the default and not a decision.
    EXPECT_TRUE(plain.enabled);
    EXPECT_FALSE(plain.hasUpdateRule);
    // Recent entries follow the list.
    CommandContext recent = Ctx(LiveState::Idle, LiveMode::None, false);
    // Two recent logs enable the first two ids of the range, so kCmdRecentLogFirst + 1 is the last
    // one on.
    recent.recentLogCount = 2;
    EXPECT_TRUE(EvaluateCommand(kCmdRecentLogFirst + 1, recent).enabled);
    EXPECT_FALSE(EvaluateCommand(kCmdRecentLogFirst + 2, recent).enabled);
}

TEST(CommandRulesTest, OptionsCheckTheirSwitch) {
    // Ties each command to the switch it shows, through a member pointer, so one loop can turn on
    // the right field for each.
    const std::pair<int, bool CommandOptions::*> options[] = {
        {kCmdOptSyncViews, &CommandOptions::syncViews},
        {kCmdOptMeridian, &CommandOptions::hubRegistration},
        {kCmdOptCompareStructure, &CommandOptions::compareStructure},
        {kCmdOptMasterQbr, &CommandOptions::qbrMaster},
        {kCmdOptMasterRelayon, &CommandOptions::relayMaster},
        {kCmdOptSlaveKiva, &CommandOptions::kivaSlave},
        {kCmdDisableUplift, &CommandOptions::disableUpdater},
        {kCmdEmEnableAllInfo, &CommandOptions::allEmInfo},
        {kCmdCtiOption, &CommandOptions::ctiOption},
    };
    for (const auto& [id, member] : options) {
        // A new context for each option keeps a switch set for an earlier command from being
        // mistaken for this one's.
        CommandContext c = Ctx(LiveState::LogOpen, LiveMode::None);
        EXPECT_TRUE(EvaluateCommand(id, c).checkable) << id;
        EXPECT_FALSE(EvaluateCommand(id, c).checked) << id;
        c.options.*member = true;
        EXPECT_TRUE(EvaluateCommand(id, c).checked) << id;
    }
}

TEST(CommandRulesTest, TheFilterWindowsComeOneByOne) {
    // Each filter window disables only its own commands while it is absent.
    const struct {
        int id;
        CommandService service;
    } cases[] = {
        {kCmdSetFilter, CommandService::Filters},
        {kCmdVisibleMessagesFilter, CommandService::Filters},
        {kCmdSetDefaultFilter, CommandService::DefaultFilter},
        {kCmdFindByFilter, CommandService::FindByFilter},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ServiceOfCommand(c.id), c.service) << c.id;
        CommandContext context = Ctx(LiveState::Connected, LiveMode::Logging);
        // The result with all services present is the baseline; removing a service that is not the
        // command's own must leave exactly this value.
        const bool enabledWired = EvaluateCommand(c.id, context).enabled;
        for (CommandService absent :
             {CommandService::Filters, CommandService::DefaultFilter, CommandService::FindByFilter}) {
            // The assignment replaces the whole set, so only one service is absent at a time and
            // the effect of each can be seen separately.
            context.absentServices = {absent};
            EXPECT_EQ(EvaluateCommand(c.id, context).enabled, absent == c.service ? false : enabledWired)
                << c.id;
        }
    }
}

} // namespace

namespace {

// The chart is a neighbour of its own; zoom goes to the active view.
TEST(CommandRulesTest, TheChartWindowsAndZoomServices) {
    EXPECT_EQ(ServiceOfCommand(kCmdShowMscView), CommandService::MscChart);
    EXPECT_EQ(ServiceOfCommand(kCmdShowEvvWindow), CommandService::Charts);
    EXPECT_EQ(ServiceOfCommand(kCmdSleepMode), CommandService::Charts);
    // Zoom belongs to no service, so the absence of a window cannot disable it.
    EXPECT_EQ(ServiceOfCommand(kCmdZoomIn), CommandService::None);
    EXPECT_EQ(ServiceOfCommand(kCmdZoomOut), CommandService::None);
    CommandContext context = Ctx(LiveState::Disconnected, LiveMode::Dnt);
    // The chart's neighbours are absent but its own service is not, so the command must stay on;
    // with MscChart absent instead, the same context turns it off.
    context.absentServices = {CommandService::Charts};
    EXPECT_TRUE(EvaluateCommand(kCmdShowMscView, context).enabled);
    context.absentServices = {CommandService::MscChart};
    EXPECT_FALSE(EvaluateCommand(kCmdShowMscView, context).enabled);
}

} // namespace

namespace {

// An installed neighbour that builds only some of its commands: the others
// stay disabled whatever their rules say; commands of the shell are not asked.
TEST(CommandRulesTest, ANeighbourOffersItsCommandsOneByOne) {
    CommandContext context = Ctx(LiveState::Connected, LiveMode::Logging);
    context.hasDocument = true;
    // Both commands have to be enabled before the callback is set. Otherwise the False further
    // down could come from their own rules, and this also shows that an empty callback restricts
    // nothing.
    ASSERT_TRUE(EvaluateCommand(kCmdMemoryDump, context).enabled);
    ASSERT_TRUE(EvaluateCommand(kCmdConvertCallerAddress, context).enabled);
    std::vector<int> asked;
    // Records each id it is asked about, so the test can check who was asked as well as what came
    // of it. It offers the memory dump alone.
    context.offered = [&asked](int id) {
        asked.push_back(id);
        return id == kCmdMemoryDump;
    };
    EXPECT_TRUE(EvaluateCommand(kCmdMemoryDump, context).enabled);
    EXPECT_FALSE(EvaluateCommand(kCmdConvertCallerAddress, context).enabled);
    // Taken from a context without the callback, so the next check compares like with like whether
    // zoom is on or off here.
    const bool zoom = EvaluateCommand(kCmdZoomIn, Ctx(LiveState::Connected, LiveMode::Logging)).enabled;
    EXPECT_EQ(EvaluateCommand(kCmdZoomIn, context).enabled, zoom);
    // Exactly one question for each of the two neighbour commands, in the order evaluated. The
    // zoom id is missing because a command without a service is decided without asking.
    EXPECT_EQ(asked, (std::vector<int>{kCmdMemoryDump, kCmdConvertCallerAddress}));
}

} // namespace

namespace {
// While the Tcl frame is the active window its Ctrl+S saves the script: Save
// Log is off then; the other save commands stay.
TEST(CommandRulesTest, SaveLogIsOffWhileTheTclFrameIsActive) {
    CommandContext c = Ctx(LiveState::Connected, LiveMode::Logging, true);
    // Save Log first has to be enabled by its ordinary conditions, so that the later change can
    // come only from the Tcl flags.
    c.docHasRecordsToSave = true;
    c.docModified = true;
    EXPECT_TRUE(EvaluateCommand(kCmdSaveLog, c).enabled);
    c.tclConsoleVisible = true;
    EXPECT_TRUE(EvaluateCommand(kCmdSaveLog, c).enabled) << "visible but not active";
    // Only the active frame takes over the shortcut. Save Log As has no such clash and must stay
    // enabled in the same context.
    c.tclFrameActive = true;
    EXPECT_FALSE(EvaluateCommand(kCmdSaveLog, c).enabled);
    EXPECT_TRUE(EvaluateCommand(kCmdSaveLogAs, c).enabled);
}
} // namespace
