// Window-timer semantics on the fake clock the shell's windowless tests use.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "FakeTimerService.h"

namespace {
// What a handler does when its timer fires; -1 leaves a part out.
struct Reaction {
    bool killSelf = false;
    int rearmMs = -1;   // set again at the end with this period
    int killOther = -1; // timer killed
    int setOther = -1;  // timer set (again) ...
    int setOtherMs = 0; // ... with this period
};

// One script line. Each kind reads only the fields noted beside them; the helpers below fill the
// others with 0, which FireLog never looks at.
struct Step {
    enum Kind { Set, Kill, Advance } kind;
    int id;    // Set, Kill
    int value; // Set: period, Advance: milliseconds
};
Step Set(int id, int periodMs) { return {Step::Set, id, periodMs}; }
Step Kill(int id) { return {Step::Kill, id, 0}; }
Step Advance(int ms) { return {Step::Advance, 0, ms}; }

struct Case {
    const char* name;
    std::map<int, Reaction> reactions;
    std::vector<Step> steps;
    const char* fired; // "id@time ..."
};
// GoogleTest finds this by argument-dependent lookup when it prints a Case, so a failure shows the
// readable name.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// Plays the steps on a fresh service and returns the firings as one string in the order they
// happened, so a single comparison with Case::fired checks both sequence and times.
std::string FireLog(const Case& c) {
    FakeTimerService timers;
    std::string fired;
    timers.SetHandler([&](int id) {
        // Now() is read while the handler runs, so the log holds the due time and not the end of
        // the step: with period 100, Advance(350) must log 100, 200 and 300.
        fired += (fired.empty() ? "" : " ") + std::to_string(id) + "@" + std::to_string(timers.Now());
        auto it = c.reactions.find(id);
        if (it == c.reactions.end())
            return;
        const Reaction& r = it->second;
        // The kill has to come before the re-arm below. With killSelf and rearmMs 250, a firing at
        // 100 kills the timer and sets it anew, so it fires again at 350 and 600; killing last
        // would leave nothing set.
        if (r.killSelf)
            timers.KillTimer(id);
        if (r.killOther >= 0)
            timers.KillTimer(r.killOther);
        if (r.setOther >= 0)
            timers.SetTimer(r.setOther, r.setOtherMs);
        if (r.rearmMs >= 0)
            timers.SetTimer(id, r.rearmMs);
    });
    for (const Step& s : c.steps) {
        switch (s.kind) {
        case Step::Set:
            EXPECT_TRUE(timers.SetTimer(s.id, s.value));
            break;
        case Step::Kill:
            timers.KillTimer(s.id);
            break;
        case Step::Advance:
            EXPECT_TRUE(timers.AdvanceBy(s.value));
            break;
        }
    }
    return fired;
}

// A re-set counts from the moment of the call: Set(1, 100), Advance(50), Set(1, 30), Advance(100)
// gives 80, 110 and 140, as 170 lies past the end at 150. Where timer 1 keeps restarting timer 2,
// the firings at 60, 120, 180 and 240 push timer 2 to 160, 220, 280 and 340, so it never comes due
// within 250.
const Case kCases[] = {
    {"periodic", {}, {Set(1, 100), Advance(350)}, "1@100 1@200 1@300"},
    {"due time reached by two steps", {}, {Set(1, 100), Advance(60), Advance(40)}, "1@100"},
    {"kill stops it", {}, {Set(1, 100), Advance(150), Kill(1), Advance(500)}, "1@100"},
    {"kill of a timer never set", {}, {Kill(7), Set(1, 100), Advance(100)}, "1@100"},
    {"re-set replaces the period and restarts the count", {}, {Set(1, 100), Advance(50), Set(1, 30), Advance(100)},
     "1@80 1@110 1@140"},
    {"a period below the minimum is raised", {}, {Set(1, 0), Advance(25)}, "1@10 1@20"},
    {"kill in the handler makes a one-shot", {{1, {.killSelf = true}}}, {Set(1, 100), Advance(500)}, "1@100"},
    {"kill first, re-arm at the end", {{1, {.killSelf = true, .rearmMs = 250}}}, {Set(1, 100), Advance(700)},
     "1@100 1@350 1@600"},
    {"two timers interleave", {}, {Set(1, 100), Set(2, 150), Advance(450)},
     "1@100 2@150 1@200 1@300 2@300 1@400 2@450"},
    {"same time: in the order set", {}, {Set(2, 100), Set(1, 100), Advance(100)}, "2@100 1@100"},
    {"re-set moves a timer behind those set before it", {}, {Set(1, 100), Set(2, 100), Set(1, 100), Advance(100)},
     "2@100 1@100"},
    {"a handler kills a timer due at the same time", {{1, {.killOther = 2}}}, {Set(1, 100), Set(2, 100), Advance(250)},
     "1@100 1@200"},
    {"a handler keeps restarting another timer", {{1, {.setOther = 2, .setOtherMs = 100}}},
     {Set(1, 60), Set(2, 100), Advance(250)}, "1@60 1@120 1@180 1@240"},
    {"a handler sets a timer that falls due in the same step", {{1, {.killSelf = true, .setOther = 2, .setOtherMs = 30}}},
     {Set(1, 100), Advance(200)}, "1@100 2@130 2@160 2@190"},
};

class FakeTimerServiceTable : public testing::TestWithParam<Case> {};

TEST_P(FakeTimerServiceTable, FiresAsAWindowTimer) {
    EXPECT_EQ(FireLog(GetParam()), GetParam().fired);
}

// GoogleTest names may hold only letters, digits and underscores, so other characters become '_'.
// Case names must still differ after that, or the generated tests clash.
INSTANTIATE_TEST_SUITE_P(Cases, FakeTimerServiceTable, testing::ValuesIn(kCases), [](const auto& info) {
    std::string name;
    for (const char* c = info.param.name; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
});
} // namespace

TEST(FakeTimerService, StateAndBadInput) {
    FakeTimerService timers;
    int fired = 0;
    timers.SetHandler([&](int id) {
        ++fired;
        EXPECT_FALSE(timers.AdvanceBy(10)) << "the clock does not move from a handler";
        timers.KillTimer(id);
    });
    EXPECT_FALSE(timers.SetTimer(1, -5));
    EXPECT_FALSE(timers.IsTimerSet(1));
    EXPECT_TRUE(timers.SetTimer(1, 100));
    EXPECT_TRUE(timers.IsTimerSet(1));
    EXPECT_EQ(timers.PeriodOf(1), 100);
    EXPECT_FALSE(timers.SetTimer(1, -1)) << "a bad period leaves the timer as it was";
    EXPECT_EQ(timers.PeriodOf(1), 100);
    EXPECT_FALSE(timers.AdvanceBy(-1));
    EXPECT_EQ(timers.Now(), 0);
    EXPECT_TRUE(timers.AdvanceBy(100));
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timers.IsTimerSet(1));
    EXPECT_EQ(timers.PeriodOf(1), 0);
    // Exactly 100, so the refused AdvanceBy(10) inside the handler added nothing.
    EXPECT_EQ(timers.Now(), 100);
}
