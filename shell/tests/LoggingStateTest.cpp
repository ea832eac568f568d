/*
 * Compares the logging state machine with a hand-written table of its transitions. For each state
 * and mode that Reach can set up, the main test sends one event to a fresh machine and looks up
 * the matching rule. An allowed event must give the state, mode, previous values and notification
 * of that rule; a refused one must change nothing. The remaining tests cover restoring, setting a
 * mode directly and resetting, with the notifier attached after the setup so that only the step
 * under test is counted.
 */
#include <gtest/gtest.h>

#include <set>

#include "LoggingState.h"

namespace {

// The transition rules as the mode commands, connect/disconnect, validation
// and replay rely on them, written out independently of the machine.
struct Rule {
    int event;
    std::set<int> from;
    int requiredMode; // -1: any
    int toState;
    int toMode; // -1: kept
    bool notifies;
};
// For example, row 7 takes state 3 or 4 in whatever mode to state 5, keeps the mode and stays
// silent. Each row that notifies also names a target mode, which the test relies on when it
// compares toMode with the notified mode.
const Rule kRules[] = {
    {0, {0, 1, 2, 5}, -1, 2, 0, true},   {1, {0, 1, 2, 5}, -1, 1, 1, true},
    {2, {0, 1, 2, 5}, -1, 1, 2, true},   {3, {0, 1, 2, 5}, -1, 1, 3, true},
    {4, {0, 1, 2, 5}, -1, 1, 4, true},   {5, {0, 1, 2, 5}, -1, 1, 5, true},
    {6, {1, 5}, -1, 3, -1, false},       {7, {3, 4}, -1, 5, -1, false},
    {8, {3}, 4, 4, -1, false},           {9, {4}, 4, 3, -1, false},
    {10, {0, 1, 2, 5}, -1, 6, 6, true},  {11, {6, 8}, 6, 7, -1, false},
    {12, {7}, 6, 8, -1, false},          {13, {7, 8}, 6, 6, -1, false},
    {14, {0, 1, 2, 5}, -1, 1, 7, true},
};

// Brings a fresh machine to (state, mode) through allowed steps only.
bool Reach(LoggingState& m, int state, int mode) {
    switch (state) {
    case 0:
        break;
    case 1:
        if (mode == 0)
            return false;
        m.EnterMode(static_cast<LiveMode>(mode));
        return true;
    case 2:
        m.Transit(0);
        break;
    case 3:
    case 4:
    case 5:
        // This mode is entered because event 8, which leads from state 3 to 4, is allowed only in
        // mode 4. The mode asked for is set at the end.
        m.EnterMode(LiveMode::L1Validation);
        m.Transit(6);
        if (state == 4)
            m.Transit(8);
        if (state == 5)
            m.Transit(7);
        break;
    case 6:
    case 7:
    case 8:
        m.Transit(10);
        if (state >= 7)
            m.Transit(11);
        if (state == 8)
            m.Transit(12);
        break;
    }
    // SetMode refuses 0, so mode 0 counts only if the path already ended there, as it does for
    // state 2 after event 0.
    if (mode == 0)
        return m.ModeNumber() == 0;
    return m.SetMode(mode);
}

TEST(LoggingStateTest, EveryStateModeAndEventFollowsTheTable) {
    int checked = 0;
    for (int state = 0; state <= 8; ++state) {
        for (int mode = 0; mode <= 7; ++mode) {
            // The range runs past both ends of the table, 0 to 14, so that unknown event numbers
            // are shown to be refused as well.
            for (int event = -2; event <= 16; ++event) {
                LoggingState m;
                if (!Reach(m, state, mode))
                    continue;
                ASSERT_EQ(m.StateNumber(), state);
                ASSERT_EQ(m.ModeNumber(), mode);
                int notified = 0;
                int notifiedMode = -1;
                m.SetNotifier([&](LiveMode mm) {
                    ++notified;
                    notifiedMode = static_cast<int>(mm);
                });
                const LiveState prevState = m.State();
                const LiveMode prevMode = m.Mode();
                const Rule* rule = nullptr;
                for (const Rule& r : kRules)
                    if (r.event == event)
                        rule = &r;
                const bool allowed = rule && rule->from.count(state) &&
                                     (rule->requiredMode < 0 || rule->requiredMode == mode);
                SCOPED_TRACE("state " + std::to_string(state) + " mode " + std::to_string(mode) + " event " +
                             std::to_string(event));
                EXPECT_EQ(m.Transit(event), allowed);
                if (allowed) {
                    EXPECT_EQ(m.StateNumber(), rule->toState);
                    EXPECT_EQ(m.ModeNumber(), rule->toMode < 0 ? mode : rule->toMode);
                    EXPECT_EQ(m.PreviousState(), prevState);
                    EXPECT_EQ(m.PreviousMode(), prevMode);
                    EXPECT_EQ(notified, rule->notifies ? 1 : 0);
                    if (rule->notifies) {
                        EXPECT_EQ(notifiedMode, rule->toMode);
                    }
                } else {
                    EXPECT_EQ(m.StateNumber(), state);
                    EXPECT_EQ(m.ModeNumber(), mode);
                    EXPECT_EQ(notified, 0);
                }
                ++checked;
            }
        }
    }
    // Without this the test would pass even if Reach failed every time and nothing was compared.
    EXPECT_GT(checked, 0);
}

TEST(LoggingStateTest, RestorePreviousUndoesAnAcceptedConnect) {
    LoggingState m;
    ASSERT_TRUE(m.Transit(StateEvent::ChooseLogging));
    ASSERT_TRUE(m.Transit(StateEvent::Connect));
    int notified = 0;
    m.SetNotifier([&](LiveMode) { ++notified; });
    m.RestorePrevious();
    EXPECT_EQ(m.State(), LiveState::ModeReady);
    EXPECT_EQ(m.Mode(), LiveMode::Logging);
    // Connecting kept the mode, yet restoring still notifies once.
    EXPECT_EQ(notified, 1);
}

TEST(LoggingStateTest, SetModeRefusesValuesOutsideTheModes) {
    LoggingState m;
    m.Transit(StateEvent::ChooseDnt);
    int notified = 0;
    m.SetNotifier([&](LiveMode) { ++notified; });
    // The values lie just outside the valid range of 1 to 7, plus a negative one.
    for (int bad : {0, 8, -1}) {
        EXPECT_FALSE(m.SetMode(bad));
        EXPECT_EQ(m.Mode(), LiveMode::Dnt);
    }
    EXPECT_EQ(notified, 0);
    EXPECT_TRUE(m.SetMode(3));
    EXPECT_EQ(m.State(), LiveState::ModeReady);
    EXPECT_EQ(notified, 1);
}

TEST(LoggingStateTest, ResetNotifiesNoMode) {
    LoggingState m;
    m.Transit(StateEvent::ChooseReplay);
    std::vector<int> modes;
    m.SetNotifier([&](LiveMode mode) { modes.push_back(static_cast<int>(mode)); });
    m.Reset();
    EXPECT_EQ(m.State(), LiveState::Idle);
    EXPECT_EQ(modes, std::vector<int>{0});
}

} // namespace
