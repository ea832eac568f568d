// The fakes of the shell's neighbours: the bundle wires each of them, an
// absent neighbour answers neutrally, and the fakes record and answer as set.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "FakeShellServices.h"

TEST(ShellServicesFakes, BundleWiresEveryNeighbour) {
    FakeShellServices fakes;
    const ShellServices& s = fakes.services;
    EXPECT_TRUE(s.IsComplete());
    // Each pair sets the address reached through the bundle against the address of the fake. A
    // neighbour left out, or two of them swapped, fails at its own index. Void pointers let the
    // different types share one table.
    const std::vector<std::pair<const void*, const void*>> wired = {
        {&s.Filters(), &fakes.filters},           {&s.EmDecoding(), &fakes.emDecoding},
        {&s.EmPages(), &fakes.emPages},           {&s.Charts(), &fakes.charts},
        {&s.TargetTools(), &fakes.targetTools},   {&s.AuxLogs(), &fakes.auxLogs},
        {&s.ScriptConsole(), &fakes.scriptConsole}, {&s.LoadAnalysis(), &fakes.loadAnalysis},
        {&s.SoftwareTrace(), &fakes.softwareTrace}, {&s.BusMonitor(), &fakes.busMonitor},
    };
    for (size_t i = 0; i < wired.size(); ++i)
        EXPECT_EQ(wired[i].first, wired[i].second) << "neighbour " << i;
}

TEST(ShellServicesFakes, AbsentNeighbourAnswersNeutrally) {
    // Nothing is wired here, yet the accessors still return objects that can be called, so callers
    // need no check before using a neighbour.
    ShellServices none;
    EXPECT_FALSE(none.IsComplete());
    std::string error;
    EXPECT_FALSE(none.LoadAnalysis().ReadFile("raze.bin", error));
    EXPECT_FALSE(none.ScriptConsole().HasDocument());
    EXPECT_EQ(none.ScriptConsole().SaveTclTxt("out.txt"), 0);
    EXPECT_EQ(none.BusMonitor().GetView(-1), nullptr);
    // Starts as true so that the check below proves the call wrote false: a criterion that nobody
    // evaluates is no match, but it is no syntax error either.
    bool syntaxError = true;
    EXPECT_FALSE(none.Filters().EvaluateCriterion("0&1", [](int32_t) { return true; }, syntaxError));
    EXPECT_FALSE(syntaxError);
    CallerAddressRequest request;
    request.option = 3;
    // The request comes back with its option untouched, 3 in and 3 out, and without a debug info
    // path.
    EXPECT_EQ(none.TargetTools().RunConvertCallerAddress(request).option, 3);
    EXPECT_TRUE(none.TargetTools().RunConvertCallerAddress(request).dbgInfoPath.empty());
}

TEST(ShellServicesFakes, CallsAreRecordedInOrderAndAnswersAreTheTests) {
    FakeShellServices fakes;
    // The answer is set before the call: ReadFile then returns false and copies readError into the
    // caller's string.
    fakes.loadAnalysis.fileRead = false;
    fakes.loadAnalysis.readError = "The header is wrong.";

    fakes.services.LoadAnalysis().free_joblist();
    std::string error;
    EXPECT_FALSE(fakes.services.LoadAnalysis().ReadFile("raze.bin", error));
    EXPECT_EQ(error, "The header is wrong.");
    fakes.services.ScriptConsole().ConnectState(false);
    fakes.services.ScriptConsole().RunTclCommand("uploadfile {t} {p}", 1, 1);

    // The bundle's log puts the neighbour's name before each call, which keeps the order across
    // neighbours visible. The neighbour's own log, checked next, holds the same calls without that
    // prefix.
    EXPECT_EQ(fakes.log.Calls(), (std::vector<std::string>{
                                     "LoadAnalysis.free_joblist",
                                     "LoadAnalysis.ReadFile raze.bin",
                                     "ScriptConsole.ConnectState false",
                                     "ScriptConsole.RunTclCommand uploadfile {t} {p} 1 1",
                                 }));
    EXPECT_EQ(fakes.loadAnalysis.log.Calls(),
              (std::vector<std::string>{"free_joblist", "ReadFile raze.bin"}));
    // CountNamed goes by the name alone, so the arguments of the call need not be repeated.
    EXPECT_EQ(fakes.scriptConsole.log.CountNamed("RunTclCommand"), 1u);
}

TEST(ShellServicesFakes, CriterionOperandsGoThroughTheCallersMatch) {
    FakeShellServices fakes;
    // The fake does not read operands out of the criterion text; it passes the numbers of this
    // list to the caller's match.
    fakes.filters.criterionOperands = {0, 2};
    std::set<int32_t> matching = {0, 2};
    std::vector<int32_t> tested;
    const FilterServices::OperandMatch match = [&](int32_t operand) {
        tested.push_back(operand);
        return matching.count(operand) > 0;
    };
    bool syntaxError = true;
    EXPECT_TRUE(fakes.services.Filters().EvaluateCriterion("0&2", match, syntaxError));
    EXPECT_FALSE(syntaxError);
    EXPECT_EQ(tested, (std::vector<int32_t>{0, 2}));

    // With 2 gone from the set one operand fails, and so does the whole criterion. The lone
    // bracket after it is the text that the fake reports as a syntax error.
    matching.erase(2);
    EXPECT_FALSE(fakes.services.Filters().EvaluateCriterion("0&2", match, syntaxError));
    EXPECT_FALSE(fakes.services.Filters().EvaluateCriterion("(", match, syntaxError));
    EXPECT_TRUE(syntaxError);
    // All three evaluations count, the failed ones and the syntax error included.
    EXPECT_EQ(fakes.filters.log.CountNamed("EvaluateCriterion"), 3u);
}

TEST(ShellServicesFakes, BusMonitorMapKeepsViewsAndTheLogNamesThem) {
    FakeShellServices fakes;
    BusMonitorServices& bm = fakes.services.BusMonitor();
    BmViewHandle* view = nullptr;
    ASSERT_EQ(bm.OpenView("Bus Monitor Trace", view), FrameOpenResult::Opened);
    ASSERT_NE(view, nullptr);
    // -1 is a key like others here, the same one for which an absent neighbour returned a null
    // view. In the log the view appears as bm1 instead of an address, which keeps the expected
    // text stable.
    bm.Insert(-1, view, 5);
    bm.SetShow(-1, 0);

    EXPECT_TRUE(bm.HasEntry(-1));
    EXPECT_EQ(bm.GetView(-1), view);
    EXPECT_EQ(bm.GetShow(-1), 0);
    EXPECT_EQ(bm.Views(), std::vector<BmViewHandle*>{view});
    EXPECT_TRUE(fakes.busMonitor.log.Called("Insert -1 bm1 5"));
    EXPECT_EQ(fakes.busMonitor.log.Last(), "SetShow -1 0");

    fakes.busMonitor.openResult = FrameOpenResult::FrameFailed;
    EXPECT_EQ(bm.OpenView("Bus Monitor Trace", view), FrameOpenResult::FrameFailed);
    // The variable still held the first view before this call. A failed open overwrites it with
    // null, so the caller is not left with the earlier handle.
    EXPECT_EQ(view, nullptr);
}
