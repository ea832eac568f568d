/*
 * Runs the filter commands against a fake target and a fake host. Each test sets the host's state,
 * settings and filter model, runs a command, and compares the model's parts, the sends in order
 * and the host's calls and messages. The target is a member of the host and is handed out by
 * reference, so the tests see the edits that the commands make in place. Failures are injected by
 * send number, which lets the tables pair the step that breaks with the parts expected to be put
 * back.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FakeFilterServices.h"
#include "MainFrameFilterCommands.h"
#include "RegData.h"

namespace {

// The engine's filter model and sends, the send number failAt failing
// (odd numbers by a false result, even ones by a non-zero status word).
class FakeFilterTarget : public FilterTarget {
public:
    // The tests use the L1 modules, PS modules and SAPs of master, but just the PS modules and
    // SAPs of second. These are the five parts that Which compares.
    TraceFilterSet master;
    TraceFilterSet second;
    bool psInUse = true;
    bool sapInUse = true;
    int failAt = 0; // 1-based; 0 never
    // One text per send, in order. A failing send is listed too, so a list that ends at step n
    // shows that the command stopped there.
    std::vector<std::string> sends;

    // Returns the member itself, not a copy: the commands edit it in place and the tests read the
    // outcome from master afterwards.
    TraceFilterSet& Master() override { return master; }
    TraceFilterSet& Second() override { return second; }
    bool PsFilteringInUse() const override { return psInUse; }
    bool SapFilteringInUse() const override { return sapInUse; }
    bool SendL1TraceFilter(int* out) override { return Send("L1", out); }
    // The flag becomes a digit in the text: "PrimMod 1" is a send made with secondCore true,
    // "PrimMod 0" one with false.
    bool SetPrimModFilter(bool secondCore, int* out) override {
        return Send(std::string("PrimMod ") + (secondCore ? "1" : "0"), out);
    }
    bool SetPsTraceFilter(bool secondCore, int* out) override {
        return Send(std::string("PsTrace ") + (secondCore ? "1" : "0"), out);
    }
    // Two digits follow the name, first the core flag and then the index flag, so "PrimSap 0 1"
    // means secondCore false and indexFlag true.
    bool SetPrimSapFilter(bool secondCore, bool indexFlag, int* out) override {
        return Send(std::string("PrimSap ") + (secondCore ? "1" : "0") + (indexFlag ? " 1" : " 0"), out);
    }

private:
    // Records first and counts afterwards, so the number includes the send in progress. With
    // failAt 2 the first call returns true, the second writes 3 to out and still returns true, and
    // a third would succeed again. Clearing sends restarts the numbering.
    bool Send(const std::string& what, int* out) {
        sends.push_back(what);
        const int number = static_cast<int>(sends.size());
        if (number != failAt)
            return true;
        // On this path out is left untouched, so the return value alone tells of an odd-numbered
        // failure. For an even-numbered one the caller has to look at the status word.
        if (number % 2 == 1)
            return false;
        *out = 3;
        return true;
    }
};

// Fake of the frame around the commands. A test sets the public fields before the command runs and
// reads messages, calls and published afterwards. Calls with arguments are logged as the name
// followed by the arguments.
class FakeHost : public FilterCommandHost {
public:
    FakeFilterTarget target;
    bool hasDocument = true;
    LiveState state = LiveState::Connected;
    LiveMode mode = LiveMode::HalvexUtLogging;
    RegData settings;
    bool dbOnFcore = false;
    bool suspended = false;
    // Kept apart from calls, so a test can demand exactly one message without listing the other
    // calls.
    std::vector<std::string> messages;
    std::vector<std::string> calls;
    // Counted apart from calls as well, so the tests that compare the whole call list do not
    // depend on publishing.
    int published = 0; // PublishFilters calls

    // A null target is how a missing document shows itself to the commands.
    FilterTarget* Target() override { return hasDocument ? &target : nullptr; }
    LiveState State() const override { return state; }
    LiveMode Mode() const override { return mode; }
    RegData& Settings() override { return settings; }
    bool TargetHasDbOnFcore() const override { return dbOnFcore; }
    bool IsSuspended() const override { return suspended; }
    void SetSuspended(bool on) override { suspended = on; }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void LogLumInfo(const std::string& text) override { calls.push_back("LogLumInfo " + text); }
    void RefilterL1Views() override { calls.push_back("RefilterL1Views"); }
    void RefilterPSModules() override { calls.push_back("RefilterPSModules"); }
    // Leaves the target's model alone. A test that needs a merged model to differ has to load one
    // itself.
    void MergeFilterSettings() override { calls.push_back("MergeFilterSettings"); }
    void PublishFilters() override { ++published; }
    FilterListResult RunFilterList() override {
        calls.push_back("RunFilterList");
        return listResult;
    }
    // Logs name and view slot, so a filter "Default" in slot 0 gives "OpenFilterViews Default 0".
    void OpenFilterViews(const FilterSetting& filter) override {
        calls.push_back("OpenFilterViews " + filter.name + " " + std::to_string(filter.viewSlot));
    }
    void ShowIntegratedViewsOnly() override { calls.push_back("ShowIntegratedViewsOnly"); }
    void RebuildRuntimeMenus() override { calls.push_back("RebuildRuntimeMenus"); }
    FilterListResult listResult;
    // Compares whole texts. A call logged with arguments is not found by its name alone, which
    // matters when a test expects false.
    bool Called(const std::string& call) const {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }
};

// The "Filter" sheet: edits the parts it is given as set, then answers.
class EditingFilterServices : public FakeFilterServices {
public:
    // May stay empty; the sheet then changes nothing and just answers.
    std::function<void(const FilterSheetParts&)> edit;
    // The edit is applied before the answer is returned and regardless of it. A cancelled sheet
    // can therefore leave altered parts behind, which the command has to undo.
    FilterSheetResult RunFilterSheet(const FilterSheetParts& parts) override {
        if (edit)
            edit(parts);
        return FakeFilterServices::RunFilterSheet(parts);
    }
};

// Two recognisably different sets of the five parts.
FilterSetting Parts(uint8_t on, const std::string& tag) {
    // The names carry the tag, so two sets with different tags differ in each part even where the
    // flags are equal. The filled slots are fixed (4, 9, 5 and 2); code that alters a part by
    // index, as the silenced set does, must use the same ones.
    FilterSetting s;
    L1ModuleEntry l1;
    l1.name = "L1_" + tag;
    l1.on = on;
    l1.classes = {{"C_" + tag, 1, on}};
    s.l1Modules = {l1};
    s.psModules[4].name = "MOD_" + tag;
    s.psModules[4].on = on;
    s.psModules[4].classOn.fill(on);
    s.psSaps[9].name = "SAP_" + tag;
    s.psSaps[9].flags = on ? 0x43 : 0;
    s.slavePsModules[5].name = "SMOD_" + tag;
    s.slavePsModules[5].on = on;
    s.slaveSaps[2].name = "SSAP_" + tag;
    s.slaveSaps[2].flags = on ? 0x81 : 0;
    return s;
}

// The slave parts of the setting become the second set's PS modules and SAPs. Anything else in the
// target, such as the second set's L1 modules, keeps its value.
void Load(FakeFilterTarget& t, const FilterSetting& s) {
    t.master.l1Modules = s.l1Modules;
    t.master.psModules = s.psModules;
    t.master.psSaps = s.psSaps;
    t.second.psModules = s.slavePsModules;
    t.second.psSaps = s.slaveSaps;
}

// Which of the five parts equal a's (A) or b's (B), in the order l1, ps,
// sap, second ps, second sap; '?' for neither.
std::string Which(const FakeFilterTarget& t, const FilterSetting& a, const FilterSetting& b) {
    // A wins when both match. Which(t, a, a) therefore gives 'A' or '?' for a part, and a part
    // that is the same in a and b shows as 'A'.
    const auto pick = [](bool isA, bool isB) { return isA ? 'A' : (isB ? 'B' : '?'); };
    std::string out;
    // For example, a model with b's L1 modules and a's other four parts gives "BAAAA".
    out += pick(t.master.l1Modules == a.l1Modules, t.master.l1Modules == b.l1Modules);
    out += pick(t.master.psModules == a.psModules, t.master.psModules == b.psModules);
    out += pick(t.master.psSaps == a.psSaps, t.master.psSaps == b.psSaps);
    out += pick(t.second.psModules == a.slavePsModules, t.second.psModules == b.slavePsModules);
    out += pick(t.second.psSaps == a.slaveSaps, t.second.psSaps == b.slaveSaps);
    return out;
}

// Second core on: the settings name a second database and the switch is on.
void SecondCoreOn(FakeHost& host) {
    // Meets two of the three conditions; the third holds while dbOnFcore keeps its default of
    // false.
    host.settings.databasePath2 = "/db/second.db";
    host.settings.mailrunFcore = 1;
}

// Ending of the failure messages of the dialog, suspend and resume commands. The command that
// takes a filter name reports without it.
const std::string kSee = " Please see [View] -> [Lumbrix information]";

// The sends of a complete run with the second core on. Position plus one is the failAt number, so
// failAt 3 breaks "PsTrace 1". Suspend and resume use another order.
const std::vector<std::string> kFullSequence = {"L1", "PrimMod 1", "PsTrace 1", "PrimSap 1 1"};

// The sends expected when step n fails: n = 2 gives "L1" and "PrimMod 1", the failed one included.
// The min keeps a larger n from running past the end of the list.
std::vector<std::string> FirstSends(size_t n) {
    return {kFullSequence.begin(), kFullSequence.begin() + std::min(n, kFullSequence.size())};
}

// The first row meets all conditions. Each later row breaks a single one, so a wrong flag points
// to the condition that was missed.
TEST(MainFrameFilterCommands, SecondCoreFlagNeedsAllThreeConditions) {
    const struct {
        bool dbOnFcore;
        const char* path2;
        int fcore;
        bool flag;
    } cases[] = {{false, "/db/s.db", 1, true}, {true, "/db/s.db", 1, false}, {false, "", 1, false},
                 {false, "/db/s.db", 0, false}};
    for (const auto& c : cases) {
        FakeHost host;
        FakeFilterServices dialogs;
        host.dbOnFcore = c.dbOnFcore;
        host.settings.databasePath2 = c.path2;
        host.settings.mailrunFcore = c.fcore;
        EXPECT_EQ(MainFrameFilterCommands(host, dialogs).SecondCoreFlag(), c.flag) << c.path2 << c.fcore;
    }
}

// Setting from the sheet is all or nothing. Whichever step fails, the expected model is the one
// from before the sheet, including parts whose send had already succeeded.
TEST(MainFrameFilterCommands, SetFilterFailureAtEachStepPutsEveryPartBack) {
    const FilterSetting a = Parts(1, "a"), b = Parts(0, "b");
    const struct {
        int failAt;
        const char* message;
    } cases[] = {{0, ""},
                 {1, "Failed to send filter to L1 trace."},
                 {2, "Failed to send filter to PS primitive."},
                 {3, "Failed to send filter to PS trace."},
                 {4, "Failed to send filter to SAP."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failAt);
        FakeHost host;
        SecondCoreOn(host);
        Load(host.target, a);
        host.target.failAt = c.failAt;
        EditingFilterServices dialogs;
        dialogs.filterSheetResult.accepted = true;
        dialogs.edit = [&](const FilterSheetParts& p) {
            // The writes below need both second-core pointers. When the assertion fails it leaves
            // just this lambda, and the test goes on to its own checks.
            ASSERT_TRUE(p.secondPsModules && p.secondPsSaps);
            *p.l1Modules = b.l1Modules;
            *p.psModules = b.psModules;
            *p.psSaps = b.psSaps;
            *p.secondPsModules = b.slavePsModules;
            *p.secondPsSaps = b.slaveSaps;
        };
        MainFrameFilterCommands(host, dialogs).OnSetFilter();
        if (c.failAt == 0) {
            EXPECT_EQ(Which(host.target, a, b), "BBBBB");
            EXPECT_TRUE(host.messages.empty());
            EXPECT_TRUE(host.Called("LogLumInfo Set filter from dialog."));
            EXPECT_TRUE(host.Called("RebuildRuntimeMenus"));
            EXPECT_EQ(host.target.sends, kFullSequence);
        } else {
            // With failAt 4 three sends have gone through, yet all five parts must read as a's
            // again.
            EXPECT_EQ(Which(host.target, a, b), "AAAAA");
            EXPECT_EQ(host.messages, std::vector<std::string>{c.message + kSee});
            EXPECT_FALSE(host.Called("RebuildRuntimeMenus"));
            // The list ends at the failed step, so the restored parts are not sent again.
            EXPECT_EQ(host.target.sends, FirstSends(c.failAt));
        }
    }
}

// With a log open the sheet's change flags decide the refilters. A change in either core's PS
// modules leads to the same PS refilter, and a sheet accepted without changes still rebuilds the
// menus.
TEST(MainFrameFilterCommands, SetFilterOnAnOpenedLogRefiltersWhatChangedAndSendsNothing) {
    const struct {
        bool l1, ps, secondPs;
        std::vector<std::string> refilters;
    } cases[] = {{true, false, false, {"RefilterL1Views"}},
                 {false, true, false, {"RefilterPSModules"}},
                 {false, false, true, {"RefilterPSModules"}},
                 {true, true, false, {"RefilterL1Views", "RefilterPSModules"}},
                 {false, false, false, {}}};
    for (const auto& c : cases) {
        FakeHost host;
        host.state = LiveState::LogOpen;
        EditingFilterServices dialogs;
        dialogs.filterSheetResult = {true, c.l1, c.ps, c.secondPs};
        MainFrameFilterCommands(host, dialogs).OnSetFilter();
        std::vector<std::string> refilters;
        // Picks out the refilter calls in order. rfind with position 0 is a prefix test, so log
        // lines and the menu rebuild drop out.
        for (const std::string& call : host.calls)
            if (call.rfind("Refilter", 0) == 0)
                refilters.push_back(call);
        EXPECT_EQ(refilters, c.refilters);
        EXPECT_TRUE(host.target.sends.empty());
        EXPECT_TRUE(host.Called("RebuildRuntimeMenus"));
    }
}

// The sheet edits the L1 part and then gives its default answer, which has to count as not
// accepted. The test therefore covers edits made before a cancel, not just an untouched sheet.
TEST(MainFrameFilterCommands, CancelledSheetChangesNothing) {
    const FilterSetting a = Parts(1, "a"), b = Parts(0, "b");
    FakeHost host;
    Load(host.target, a);
    EditingFilterServices dialogs;
    dialogs.edit = [&](const FilterSheetParts& p) { *p.l1Modules = b.l1Modules; };
    MainFrameFilterCommands(host, dialogs).OnSetFilter();
    EXPECT_EQ(Which(host.target, a, b), "AAAAA");
    EXPECT_TRUE(host.target.sends.empty());
    EXPECT_FALSE(host.Called("RebuildRuntimeMenus"));
}

// In multi-filter mode the same command runs the filter list, and the merge has to follow it
// directly. A failure at send 3 leaves three entries in the list and keeps the menus from being
// rebuilt.
TEST(MainFrameFilterCommands, MultiFilterSetFilterMergesThenSendsOrRestores) {
    const FilterSetting a = Parts(1, "a");
    for (int failAt : {0, 3}) {
        FakeHost host;
        host.settings.multiFilterMode = 1;
        Load(host.target, a);
        host.target.failAt = failAt;
        FakeFilterServices dialogs;
        MainFrameFilterCommands commands(host, dialogs);
        commands.OnSetFilter();
        EXPECT_EQ(host.calls.front(), "RunFilterList");
        EXPECT_EQ(host.calls[1], "MergeFilterSettings");
        EXPECT_EQ(host.target.sends.size(), failAt ? 3u : 4u);
        EXPECT_EQ(host.Called("RebuildRuntimeMenus"), failAt == 0);
    }
}

// Unlike the sheet, a failure here puts back the parts of the failed step alone. Steps 2 and 3
// both stand for the PS modules of the two cores, hence "BABAB" for either; step 4 stands for the
// SAPs of both, hence "BBABA". Parts of steps that were not reached keep their new values.
TEST(MainFrameFilterCommands, DefaultFilterFailurePutsBackOnlyTheFailedStepsParts) {
    const FilterSetting a = Parts(1, "a"), b = Parts(0, "b");
    const struct {
        int failAt;
        const char* parts;
        const char* message;
    } cases[] = {{0, "BBBBB", ""},
                 {1, "ABBBB", "Failed to send filter to L1 trace."},
                 {2, "BABAB", "Failed to send filter to PS primitive."},
                 {3, "BABAB", "Failed to send filter to PS trace."},
                 {4, "BBABA", "Failed to send filter to SAP."}};
    // The dialog and the by-name command must agree on model, sends and stored filter. They differ
    // in the message ending, and the by-name command also returns 1 or 0.
    for (bool byName : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(byName ? "by name " : "by dialog ") + std::to_string(c.failAt));
            FakeHost host;
            SecondCoreOn(host);
            Load(host.target, a);
            host.target.failAt = c.failAt;
            FilterSetting stored = Parts(1, "stored");
            // The mixed case shows that the stored filter is found without regard to case. It must
            // also keep this spelling afterwards.
            stored.name = "dEfAuLt";
            stored.viewSlot = 4;
            // Same contents under another name, to show that the entry to update is chosen by name
            // and that this one is left alone.
            FilterSetting other = stored;
            other.name = "Other";
            host.settings.namedFilters = {stored, other};
            FakeFilterServices dialogs;
            dialogs.defaultFilterParts = b;
            MainFrameFilterCommands commands(host, dialogs);
            if (byName)
                EXPECT_EQ(commands.OnSetDefaultFilterByName("Radio"), c.failAt == 0 ? 1 : 0);
            else
                commands.OnSetDefaultFilter();
            EXPECT_EQ(Which(host.target, a, b), c.parts);
            EXPECT_EQ(host.target.sends, FirstSends(c.failAt ? c.failAt : 4));
            if (c.failAt == 0) {
                EXPECT_TRUE(host.messages.empty());
                // On success the stored filter takes over the new parts but keeps its own name and
                // view slot.
                EXPECT_EQ(host.settings.namedFilters[0].l1Modules, b.l1Modules);
                EXPECT_EQ(host.settings.namedFilters[0].slaveSaps, b.slaveSaps);
                EXPECT_EQ(host.settings.namedFilters[0].name, "dEfAuLt");
                EXPECT_EQ(host.settings.namedFilters[0].viewSlot, 4);
            } else {
                EXPECT_EQ(host.messages, std::vector<std::string>{c.message + (byName ? "" : kSee)});
                // Compared as a whole: the stored filter must not change unless all four sends
                // have gone through.
                EXPECT_EQ(host.settings.namedFilters[0], stored);
            }
            EXPECT_EQ(host.settings.namedFilters[1], other);
        }
    }
}

TEST(MainFrameFilterCommands, DefaultFilterWithoutChoiceOrOnALogOrByAnUnknownName) {
    const FilterSetting a = Parts(1, "a"), b = Parts(0, "b");
    {
        FakeHost host;
        Load(host.target, a);
        FakeFilterServices dialogs;
        dialogs.defaultFilterDialogAccepted = false;
        dialogs.defaultFilterParts = b;
        MainFrameFilterCommands(host, dialogs).OnSetDefaultFilter();
        EXPECT_EQ(Which(host.target, a, b), "AAAAA");
        EXPECT_TRUE(host.target.sends.empty());
    }
    {
        FakeHost host;
        host.state = LiveState::LogOpen;
        Load(host.target, a);
        // Unlike the by-name command below, the dialog is honoured on an open log. Model and
        // stored filter change, and the views are refiltered with nothing sent.
        host.settings.namedFilters.resize(1);
        host.settings.namedFilters[0].name = "Default";
        FakeFilterServices dialogs;
        dialogs.defaultFilterParts = b;
        MainFrameFilterCommands(host, dialogs).OnSetDefaultFilter();
        EXPECT_EQ(Which(host.target, a, b), "BBBBB");
        EXPECT_TRUE(host.target.sends.empty());
        EXPECT_EQ(host.settings.namedFilters[0].psModules, b.psModules);
        EXPECT_TRUE(host.Called("RefilterL1Views"));
        EXPECT_TRUE(host.Called("RefilterPSModules"));
    }
    // Each row has one reason to refuse: an open log, suspended logging, an unknown name. The
    // result is 0 each time, with the model untouched and nothing sent.
    const struct {
        LiveState state;
        bool suspended;
        bool exists;
    } refused[] = {{LiveState::LogOpen, false, true},
                   {LiveState::Connected, true, true},
                   {LiveState::Connected, false, false}};
    for (const auto& c : refused) {
        FakeHost host;
        host.state = c.state;
        host.suspended = c.suspended;
        Load(host.target, a);
        FakeFilterServices dialogs;
        dialogs.defaultFilterExists = c.exists;
        dialogs.defaultFilterParts = b;
        EXPECT_EQ(MainFrameFilterCommands(host, dialogs).OnSetDefaultFilterByName("Radio"), 0);
        EXPECT_EQ(Which(host.target, a, b), "AAAAA");
        EXPECT_TRUE(host.target.sends.empty());
    }
}

// Covers success and a failure at each of the four steps. A failure makes the result false and
// brings one message, but the remaining sends are still made.
TEST(MainFrameFilterCommands, SendAllSendsEveryFilterAndFailsOnAnyFailure) {
    for (int failAt = 0; failAt <= 4; ++failAt) {
        FakeHost host;
        SecondCoreOn(host);
        // Both flags are off to show that they hold back no send here.
        host.target.psInUse = false;
        host.target.sapInUse = false;
        FakeFilterServices dialogs;
        host.target.failAt = failAt;
        EXPECT_EQ(MainFrameFilterCommands(host, dialogs).SendAllFilters(), failAt == 0);
        // The second core is switched on in the settings, yet the core flag in these sends is 0.
        EXPECT_EQ(host.target.sends,
                  (std::vector<std::string>{"L1", "PrimMod 0", "PsTrace 0", "PrimSap 0 1"}));
        EXPECT_EQ(host.messages.size(), failAt ? 1u : 0u);
    }
}

// In these three modes suspending touches neither the model nor the target, so resuming sends
// nothing either.
TEST(MainFrameFilterCommands, SuspendInModeOneOnlySetsTheFlag) {
    const FilterSetting a = Parts(1, "a");
    for (LiveMode mode : {LiveMode::Logging, LiveMode::UnitTestOnTarget, LiveMode::SplitSystem}) {
        FakeHost host;
        host.mode = mode;
        Load(host.target, a);
        FakeFilterServices dialogs;
        MainFrameFilterCommands commands(host, dialogs);
        commands.OnSuspendLogging();
        EXPECT_TRUE(host.suspended);
        EXPECT_TRUE(host.target.sends.empty());
        EXPECT_EQ(Which(host.target, a, a), "AAAAA");
        commands.OnResumeLogging();
        EXPECT_FALSE(host.suspended);
        EXPECT_TRUE(host.target.sends.empty());
    }
}

TEST(MainFrameFilterCommands, SuspendSilencesAndRestoresWhatAFailedStepChanged) {
    const FilterSetting a = Parts(1, "a");
    // The expected model after a suspend: master's L1 modules with their classes, its PS modules
    // and its SAPs are switched off. The second core's parts stay equal to a's, so success reads
    // "BBBAA", as A wins where both sets match.
    const FilterSetting silenced = [&] {
        FilterSetting s = a;
        s.l1Modules[0].on = 0;
        s.l1Modules[0].classes[0].on = 0;
        s.psModules[4].on = 0;
        s.psModules[4].classOn.fill(0);
        s.psSaps[9].flags = 0;
        return s;
    }();
    // The PS trace goes ahead of the PS primitives here, so failAt 2 yields the PS trace message
    // and failAt 3 the primitive one.
    const std::vector<std::string> order = {"L1", "PsTrace 0", "PrimMod 0", "PrimSap 0 1"};
    const struct {
        int failAt;
        const char* message;
    } cases[] = {{0, ""},
                 {1, "Failed to suspend L1 trace."},
                 {2, "Failed to suspend PS trace."},
                 {3, "Failed to suspend PS primitive."},
                 {4, "Failed to suspend SAP."}};
    for (LiveMode mode : {LiveMode::HalvexUtLogging, LiveMode::Dnt}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.failAt);
            FakeHost host;
            host.mode = mode;
            Load(host.target, a);
            host.target.failAt = c.failAt;
            FakeFilterServices dialogs;
            MainFrameFilterCommands(host, dialogs).OnSuspendLogging();
            // The suspended flag is set even when a send fails and the model is put back.
            EXPECT_TRUE(host.suspended);
            const size_t sent = c.failAt ? size_t(c.failAt) : order.size();
            EXPECT_EQ(host.target.sends, std::vector<std::string>(order.begin(), order.begin() + sent));
            EXPECT_EQ(Which(host.target, a, silenced), c.failAt ? "AAAAA" : "BBBAA");
            if (c.failAt) {
                EXPECT_EQ(host.messages, std::vector<std::string>{c.message + kSee});
            }
        }
    }
}

// Resume uses the send order of suspend but treats failure differently: a failed suspend returns
// to the original parts, a failed resume stays on the silenced ones. The suspended flag is cleared
// in both outcomes.
TEST(MainFrameFilterCommands, ResumeSendsTheSavedPartsOrKeepsTheSilencedOnes) {
    const FilterSetting a = Parts(1, "a");
    const std::vector<std::string> order = {"L1", "PsTrace 0", "PrimMod 0", "PrimSap 0 1"};
    const struct {
        int failAt;
        const char* message;
    } cases[] = {{0, ""},
                 {1, "Failed to resume L1 trace."},
                 {2, "Failed to resume PS trace."},
                 {3, "Failed to resume PS primitive."},
                 {4, "Failed to resume SAP."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failAt);
        FakeHost host;
        Load(host.target, a);
        FakeFilterServices dialogs;
        MainFrameFilterCommands commands(host, dialogs);
        // The same command object must serve both calls, since it holds the saved parts between
        // suspend and resume.
        commands.OnSuspendLogging();
        ASSERT_TRUE(host.messages.empty());
        const TraceFilterSet silenced = host.target.master;
        // Drops the four sends of the suspend, so that failAt counts from the first resume send.
        host.target.sends.clear();
        host.target.failAt = c.failAt;
        commands.OnResumeLogging();
        EXPECT_FALSE(host.suspended);
        const size_t sent = c.failAt ? size_t(c.failAt) : order.size();
        EXPECT_EQ(host.target.sends, std::vector<std::string>(order.begin(), order.begin() + sent));
        if (c.failAt) {
            EXPECT_EQ(host.target.master, silenced);
            EXPECT_EQ(host.messages, std::vector<std::string>{c.message + kSee});
        } else {
            EXPECT_EQ(Which(host.target, a, a), "AAAAA");
            EXPECT_FALSE(commands.HasSuspendedParts());
        }
    }
}

// Three toggles on one command object: on, off and on again. With a log open, entering the mode
// also refilters the views, and the order of the five calls is compared as a whole.
TEST(MainFrameFilterCommands, MultiFilterModeSavesAndPutsBackTheSingleFilterParts) {
    const FilterSetting a = Parts(1, "a"), b = Parts(0, "b");
    FakeHost host;
    host.state = LiveState::LogOpen;
    Load(host.target, a);
    FakeFilterServices dialogs;
    MainFrameFilterCommands commands(host, dialogs);
    commands.OnMultiFilterMode();
    EXPECT_EQ(host.settings.multiFilterMode, 1);
    // Guards the index below. The test added no entry, so the command itself made "Default" from
    // the loaded parts, the second core's included.
    ASSERT_EQ(host.settings.namedFilters.size(), 1u);
    EXPECT_EQ(host.settings.namedFilters[0].name, "Default");
    EXPECT_EQ(host.settings.namedFilters[0].slavePsModules, a.slavePsModules);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"OpenFilterViews Default 0", "MergeFilterSettings",
                                                    "RefilterL1Views", "RefilterPSModules",
                                                    "RebuildRuntimeMenus"}));
    // The merged model differs; switching off brings the single filter back.
    Load(host.target, b);
    host.calls.clear();
    commands.OnMultiFilterMode();
    EXPECT_EQ(host.settings.multiFilterMode, 0);
    // The model held b's parts until now, so a's can come only from what was saved on entering the
    // mode.
    EXPECT_EQ(host.target.master.l1Modules, a.l1Modules);
    EXPECT_EQ(host.target.master.psModules, a.psModules);
    EXPECT_EQ(host.target.master.psSaps, a.psSaps);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"ShowIntegratedViewsOnly", "RebuildRuntimeMenus"}));
    // The list survives: switching on again opens no new views.
    host.calls.clear();
    commands.OnMultiFilterMode();
    EXPECT_FALSE(host.Called("OpenFilterViews Default 0"));
    EXPECT_EQ(host.settings.namedFilters.size(), 1u);
}

// While connected the live record handlers must take every filter change
// (the records that arrive go by the published filters); a log's refilter
// publishes them itself.
TEST(MainFrameFilterCommands, FilterChangesWhileConnectedArePublishedToTheRecordHandlers) {
    const FilterSetting a = Parts(1, "a");
    const struct {
        const char* what;
        // Gets the host and the dialogs as well, so that a row can prepare them before it runs the
        // command.
        std::function<void(FakeHost&, FakeFilterServices&, MainFrameFilterCommands&)> run;
    } commands[] = {
        {"multi-filter mode on", [](FakeHost&, FakeFilterServices&, MainFrameFilterCommands& c) { c.OnMultiFilterMode(); }},
        {"multi-filter mode off",
         [](FakeHost& h, FakeFilterServices&, MainFrameFilterCommands& c) {
             h.settings.multiFilterMode = 1;
             c.OnMultiFilterMode();
         }},
        {"filter list",
         [](FakeHost& h, FakeFilterServices&, MainFrameFilterCommands& c) {
             h.settings.multiFilterMode = 1;
             c.OnSetFilter();
         }},
        {"filter sheet",
         [](FakeHost&, FakeFilterServices& d, MainFrameFilterCommands& c) {
             d.filterSheetResult.accepted = true;
             c.OnSetFilter();
         }},
    };
    for (const auto& command : commands) {
        for (LiveState state : {LiveState::Connected, LiveState::LogOpen}) {
            FakeHost host;
            host.state = state;
            Load(host.target, a);
            FakeFilterServices dialogs;
            MainFrameFilterCommands c(host, dialogs);
            command.run(host, dialogs, c);
            // Exactly one while connected: a second publish for the same change fails the test
            // just as a missing one does.
            EXPECT_EQ(host.published, state == LiveState::Connected ? 1 : 0)
                << command.what << " state " << static_cast<int>(state);
        }
    }
}

TEST(MainFrameFilterCommands, NothingWithoutADocument) {
    // The commands run one after another on a host whose target is null. The empty dialog log
    // shows that they give up before a dialog is opened, and suspending does not even set its
    // flag.
    FakeHost host;
    host.hasDocument = false;
    FakeFilterServices dialogs;
    MainFrameFilterCommands commands(host, dialogs);
    commands.OnSetFilter();
    commands.OnSetDefaultFilter();
    commands.OnMultiFilterMode();
    commands.OnSuspendLogging();
    EXPECT_EQ(commands.OnSetDefaultFilterByName("Radio"), 0);
    EXPECT_FALSE(commands.SendAllFilters());
    EXPECT_FALSE(host.suspended);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(dialogs.log.Calls().empty());
}

} // namespace
