/*
 * Checks how EmControl enters and leaves EM, opens and closes its windows and asks the target for
 * items, with a fake host and fake timers around it. A test sets the host's switches, calls
 * EmControl and then reads the host's call log, the timers that are set and the entered and idle
 * flags. Two regimes are covered: a shared one, where EM is on or off as a whole, and an
 * independent one, where use counts decide item by item. The call log grows during a test, so it
 * is cleared wherever a check must see the latest step alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EmControl.h"
#include "FakeEmControlHost.h"
#include "FakeTimerService.h"
#include "LoggingState.h"
#include "TargetTypeDB.h"

namespace {

// Items: 5 the measurement report (kinds 1 to 4, 12), 6 the graphs' first
// item, 7 the CC/MM/RR page's first item; 8 items in all.
void BuildPages(EmInfoPageTable& pages) {
    // Only items 5, 6 and 7 belong to a page here. Items 0 to 4 have no window, so they change
    // only when all items are requested together.
    EnumContent infos;
    infos.enumerators = {{"NUM_OF_EM_INFO", 8},
                         {"RR_EM_MEASUREMENT_REPORT_INFO", 5},
                         {"MEME_EM_3G_BLER_IND_STRUCT_INFO", 6},
                         {"MM_EM_INFO", 7}};
    pages.Build(infos);
}

// The control keeps working on the host and the timers, so it is declared last: it is built after
// them and destroyed before them.
struct Rig {
    FakeEmControlHost host;
    FakeTimerService timers;
    EmControl em{host, &timers};
    Rig() { BuildPages(host.pages); }
    // The ids come back in the order of this list, not by number or start time, so expected lists
    // must follow it. A timer that is not in the list goes unnoticed.
    std::vector<int> Timers() const {
        std::vector<int> set;
        for (int id : {122, 278, 313, 314, 274, 275})
            if (timers.IsTimerSet(id))
                set.push_back(id);
        return set;
    }
};

TEST(EmControlTest, ADocumentThatGoesLeavesNothingEnteredForTheNext) {
    Rig rig;
    rig.em.ShowEngineeringFrame(1);
    // The second SIM is chosen so that the index is 1 before the reset; otherwise the 0 expected
    // below would prove nothing.
    rig.em.OnSelectEmSim(EmControl::kFirstSimCommand + 1);
    ASSERT_TRUE(rig.em.IsEmEntered());
    rig.em.ResetForDocument();
    EXPECT_FALSE(rig.em.IsEmEntered());
    EXPECT_TRUE(rig.em.IsEmIdle());
    EXPECT_EQ(rig.em.SimIndex(), 0);
    EXPECT_TRUE(rig.Timers().empty());
    // The next document's first window switches its target on again.
    rig.host.log.Clear();
    rig.em.ShowEngineeringFrame(1);
    EXPECT_TRUE(rig.host.log.Called("EnableEmMode"));
    EXPECT_EQ(rig.Timers(), (std::vector<int>{122, 278, 313}));
}

// The request has one digit for each item, item 0 first: 0 switches it on, 1 switches it off and 2
// leaves it as it is. A digit other than 2 appears only when a use count leaves or reaches zero.
TEST(EmControlTest, RequestListFollowsUseCounts) {
    Rig rig;
    rig.host.independent = true;
    rig.em.ChangeEmItems(0x10101, false); // nothing in use: no change anywhere
    struct Step {
        int32_t id;
        bool on;
        const char* sent;
    };
    // The steps share one set of counts, so their order matters. Window 2 raises item 5 from 0 to
    // 1 and digit 5 becomes 0; window 3 makes it 2 and nothing changes. Both must leave before
    // digit 5 becomes 1. In the last two steps item 6 keeps digit 2, because the two graphs hold
    // it throughout.
    const Step steps[] = {
        {2, true, "22222022"},        // first window needing item 5
        {3, true, "22222222"},        // second one: no change
        {0x10005, true, "22222202"},  // a graph
        {0x10007, true, "22222222"},  // another graph shares the entry
        {11, true, "22222222"},       // a page without entry
        {3, false, "22222222"},       // one of two users left
        {2, false, "22222122"},       // the last user of item 5 left
        {0x10101, true, "00000020"},  // every item; item 6 already in use
        {0x10101, false, "11111121"}, // item 6 still used by two graphs
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.id);
        rig.host.log.Clear();
        rig.em.ChangeEmItems(s.id, s.on);
        EXPECT_EQ(rig.host.log.Count(std::string("ConfigureEmInfo ") + s.sent + " 1"), 1u) << rig.host.log.Last();
    }
    // This is the list for a given set of counts without a comparison to earlier ones, so it has
    // no 2. A negative count is treated as unused.
    EXPECT_EQ(EmControl::RequestFromUses({0, 1, -1, 3}), (std::vector<uint8_t>{1, 0, 1, 0}));
}

TEST(EmControlTest, SharedRegimeStates) {
    Rig rig;
    // Enter: the history timer, the refresh timers, EM entered.
    rig.em.EnterEmLegacy();
    EXPECT_TRUE(rig.em.IsEmEntered());
    EXPECT_FALSE(rig.em.IsEmIdle());
    EXPECT_EQ(rig.Timers(), (std::vector<int>{122, 278, 313}));
    EXPECT_TRUE(rig.host.log.Called("EnableEmMode"));
    // Stopped while a window is still shown: refresh timers off, history on.
    EXPECT_EQ(rig.em.OnEmStopped(), 1);
    EXPECT_FALSE(rig.em.IsEmEntered());
    // Timers 122 and 278 are the refresh timers and end with the stop; 313 is the history timer
    // and goes on while a window is shown.
    EXPECT_EQ(rig.Timers(), (std::vector<int>{313}));
    // Leave once nothing is shown anywhere: idle, the target told.
    rig.em.EnterEmLegacy();
    // This is the only difference from the first stop. Both return 1, so the idle flag, the
    // DisableEmMode call and the missing history timer tell leaving from stopping.
    rig.host.noViewAnywhere = true;
    rig.host.log.Clear();
    EXPECT_EQ(rig.em.OnEmStopped(), 1);
    EXPECT_TRUE(rig.em.IsEmIdle());
    EXPECT_TRUE(rig.host.log.Called("DisableEmMode"));
    EXPECT_EQ(rig.Timers(), std::vector<int>{});
}

TEST(EmControlTest, ReplayStopKeepsTimers) {
    Rig rig;
    rig.host.mode = static_cast<int>(LiveMode::Replay);
    rig.em.EnterEmLegacy();
    EXPECT_FALSE(rig.host.log.Called("EnableEmMode")) << "a replay has no target";
    // A replay returns 0 where the live stop returns 1. It clears the replayed records and the
    // entered flag but keeps all three timers.
    EXPECT_EQ(rig.em.OnEmStopped(), 0);
    EXPECT_TRUE(rig.host.log.Called("ClearReplayedEmRecords"));
    EXPECT_FALSE(rig.em.IsEmEntered());
    EXPECT_EQ(rig.Timers(), (std::vector<int>{122, 278, 313}));
}

TEST(EmControlTest, ReenterInValidationModeDoesNothing) {
    for (bool independent : {false, true}) {
        Rig rig;
        rig.host.independent = independent;
        rig.em.EnterEmLegacy();
        rig.host.mode = static_cast<int>(LiveMode::L1Validation);
        rig.host.log.Clear();
        rig.em.ReenterEngineeringMode();
        EXPECT_TRUE(rig.host.log.Calls().empty());
    }
    // The counterpart in the host's default mode: the same call sends EnableEmMode and nothing
    // else, so the silence above comes from the mode.
    Rig rig;
    rig.em.EnterEmLegacy();
    rig.host.log.Clear();
    rig.em.ReenterEngineeringMode();
    EXPECT_EQ(rig.host.log.Calls(), std::vector<std::string>{"EnableEmMode"});
}

TEST(EmControlTest, FailedEnterRollsBack) {
    Rig rig;
    // The target refuses, so entering fails after it has begun. Flags and timers must return to
    // idle, and the last call switches the decoder off again.
    rig.host.targetOk = false;
    rig.em.EnterEmLegacy();
    EXPECT_TRUE(rig.host.log.Called(std::string("ShowMessage ") + EmControl::kEnterFailedText));
    EXPECT_FALSE(rig.em.IsEmEntered());
    EXPECT_TRUE(rig.em.IsEmIdle());
    EXPECT_EQ(rig.Timers(), std::vector<int>{});
    EXPECT_EQ(rig.host.log.Last(), "SetDecoderActive 0 false");
    // The next window tries again and gets in.
    rig.host.targetOk = true;
    rig.em.ShowEngineeringFrame(1);
    EXPECT_TRUE(rig.em.IsEmEntered());
    EXPECT_EQ(rig.Timers(), (std::vector<int>{122, 278, 313}));

    // The per-item regime: the counts stay as they were.
    Rig items;
    items.host.independent = true;
    items.host.targetOk = false;
    items.em.ChangeEmItems(2, true);
    EXPECT_FALSE(items.em.IsEmEntered());
    EXPECT_TRUE(items.em.IsEmIdle());
    // A count left at 1 would make the next window look like a second user, whose request changes
    // nothing, and the item would never be switched on.
    EXPECT_EQ(items.host.pages.Uses()[5], 0);
    EXPECT_EQ(items.Timers(), std::vector<int>{});
}

TEST(EmControlTest, FramesOpenWithTitlesSizesAndPlacements) {
    // The titles, sizes and commands are taken from the control's own table, so a new kind is
    // tested without a change here.
    for (const EmControl::Kind& k : EmControl::Kinds()) {
        SCOPED_TRACE(k.kind);
        Rig rig;
        rig.em.ShowEngineeringFrame(k.kind);
        ASSERT_TRUE(rig.host.log.Called("CreateFrame " + std::to_string(k.kind) + " " + k.title));
        EXPECT_TRUE(rig.host.log.Called("MoveFrame " + std::to_string(k.kind) + " " + std::to_string(k.width) +
                                        " " + std::to_string(k.height)));
        const ViewPlacement& entry = rig.host.maps[0].views.at(k.kind);
        EXPECT_EQ(std::vector<int>({entry.splitA, entry.splitB, entry.showState, entry.splitC, entry.splitD}),
                  std::vector<int>({1, 200, 5, 0, 0}));
        EXPECT_EQ(entry.placement.right, k.width);
        EXPECT_TRUE(rig.host.log.Called("AttachSource " + std::to_string(k.kind) + " 0"));
        // Shown again from its placement: every kind but 3 restores its layout.
        rig.host.maps[0].views[k.kind].showState = 0;
        rig.host.log.Clear();
        // The placement now exists with show state 0, so this call takes the path of a known
        // window: it sets the state to 5 again and shows the frame last.
        rig.em.ShowEngineeringFrame(k.kind);
        EXPECT_EQ(rig.host.maps[0].views[k.kind].showState, 5);
        EXPECT_EQ(rig.host.log.Count("RestoreLayout " + std::to_string(k.kind)), k.kind == 3 ? 0u : 1u);
        EXPECT_EQ(rig.host.log.Last(), "ShowFrame " + std::to_string(k.kind));
        EXPECT_EQ(EmControl::KindOfCommand(k.command), k.kind);
    }
    Rig failing;
    failing.host.createOk = false;
    failing.em.ShowEngineeringFrame(12);
    EXPECT_EQ(failing.host.log.Last(), "ShowMessage Failed to create 3G/IRAT Status frame.");
    // A frame that could not be created must leave no placement, or the next attempt would take it
    // for a window shown before.
    EXPECT_TRUE(failing.host.maps[0].views.empty());
}

TEST(EmControlTest, CloseTypes) {
    struct Case {
        const char* name;
        int64_t type;
        bool independent;
        bool noViewAnywhere;
        intptr_t result;
        std::vector<int32_t> framesLeft;
        bool dialogLeft;
    };
    // One number selects what is closed: 0 the dialog, small numbers a kind, 0x10000 and up a
    // graph, 0x10101 everything. In the shared regime nothing is closed while other windows are
    // shown, and everything goes, dialog included, once none is. The independent regime removes
    // just the frame that is shown nowhere.
    const Case cases[] = {
        {"dialog, shared, other windows shown", 0, false, false, 1, {1, 0x10000}, true},
        {"kind, shared, nothing shown anywhere", 1, false, true, 1, {}, false},
        {"graph id, shared", 0x10000, false, false, 1, {1, 0x10000}, true},
        {"unknown graph id", 0x10009, false, false, 0, {1, 0x10000}, true},
        {"empty kind slot", 7, false, false, 0, {1, 0x10000}, true},
        {"all windows", 0x10101, false, false, 0, {}, false},
        {"unknown type goes to the rule", 0x20000, false, false, 1, {1, 0x10000}, true},
        {"kind, independent, shown nowhere", 1, true, false, 1, {0x10000}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.host.independent = c.independent;
        rig.host.frames = {{1, {}}, {0x10000, {}}};
        rig.host.emDialog = true;
        rig.host.noViewAnywhere = c.noViewAnywhere;
        rig.host.shownNowhere = {1};
        EXPECT_EQ(rig.em.OnCloseEmFrame(c.type), c.result);
        std::vector<int32_t> left;
        for (const auto& [id, p] : rig.host.frames)
            left.push_back(id);
        EXPECT_EQ(left, c.framesLeft);
        EXPECT_EQ(rig.host.emDialog, c.dialogLeft);
    }
    // Type 0 gave 1 in the first row; without a single window there is nothing to handle and the
    // result is 0.
    Rig none;
    EXPECT_EQ(none.em.OnCloseEmFrame(0), 0) << "no engineering window at all";
}

TEST(EmControlTest, SimChoice) {
    Rig rig;
    rig.host.frames = {{14, {}}, {2, {}}, {0x10003, {}}};
    rig.em.OnSelectEmSim(40387);
    EXPECT_TRUE(rig.host.log.Calls().empty()) << "SIM 1 is current already";
    rig.em.OnSelectEmSim(40388);
    // The mask is one bit at the SIM index: index 1 gives 1 << 1 = 2.
    EXPECT_EQ(rig.em.SimMask(), 2u);
    EXPECT_EQ(rig.em.SimIndex(), 1);
    const std::vector<std::string> calls = rig.host.log.Calls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0], std::string("ShowMessage ") + EmControl::kSimNoteText);
    // The frames were entered as 14, 2, 0x10003 but are told by rising id; 65539 is 0x10003. Calls
    // between the note and these three are left open.
    EXPECT_EQ(std::vector<std::string>(calls.end() - 3, calls.end()),
              (std::vector<std::string>{"SetSimIndex 2 1", "SetSimIndex 14 1", "SetSimIndex 65539 1"}));
}

TEST(EmControlTest, NewGraphTakesSmallestFreeId) {
    Rig rig;
    rig.host.frames = {{0x10000, {}}, {0x10001, {}}};
    // This id has only a remembered placement and no open frame, yet it counts as taken. The
    // smallest free id is therefore 0x10003, which is 65539 in the log and graph number 3 in the
    // title.
    rig.host.maps[0].views[0x10002] = ViewPlacement{};
    EXPECT_EQ(rig.em.OnNewEmGraph(), 0x10003);
    EXPECT_TRUE(rig.host.log.Called("CreateFrame 65539 EM Graph 3 (SIM 1)"));
    EXPECT_TRUE(rig.host.log.Called("MoveFrame 65539 800 600"));
    EXPECT_EQ(rig.host.maps[0].views.count(0x10003), 1u);
    EXPECT_EQ(rig.em.FreeGraphId(), 0x10004);
    // The range 0x10000 to 0x100FF holds 256 ids. With all of them in use no frame is made and 0
    // comes back.
    for (int32_t id = 0x10000; id <= 0x100FF; ++id)
        rig.host.frames[id] = {};
    EXPECT_EQ(rig.em.OnNewEmGraph(), 0) << "all 256 taken";
}

TEST(EmControlTest, TxPowerNeedsLogVersionAndSleepModeTimers) {
    Rig rig;
    // With an older log version the message must be the only call, so no record sets are built in
    // vain.
    rig.host.logVersion33 = false;
    rig.em.OnTxPowerCommand(0);
    EXPECT_EQ(rig.host.log.Calls(), std::vector<std::string>{std::string("ShowMessage ") + EmControl::kLogVersionText});
    rig.host.logVersion33 = true;
    rig.host.state = static_cast<int>(LiveState::LogOpen);
    rig.host.log.Clear();
    rig.em.OnTxPowerCommand(1);
    EXPECT_EQ(rig.host.log.Calls(), (std::vector<std::string>{"BuildTxPowerRecordSets", "ShowTxPowerFrame 1 true"}));
    // The log was not cleared, so the one frame counted is that of set 1 and set 2 added none.
    rig.em.OnTxPowerCommand(2);
    EXPECT_EQ(rig.host.log.CountNamed("ShowTxPowerFrame"), 1u) << "set outside the count";
    rig.host.state = static_cast<int>(LiveState::Connected);
    rig.em.OnSleepMode();
    // Sleep mode sets its own timer and does not enter EM: 122, 278 and 313 stay off.
    EXPECT_EQ(rig.Timers(), std::vector<int>{275});
}

} // namespace
