/*
 * Checks the adapter through which trace views reach the find-by-filter dialog, the criterion
 * evaluation and the saved filters. ShellTraceFilters gets its FilterServices from a callback and
 * reads saved filters and stored dialog settings from RegData. The same paths are tried by direct
 * calls, by the per-kind objects from ForKind and by the hooks bound for PS views. The fake
 * records what it is asked and returns what the test has set, so both directions of the
 * translation can be compared.
 */
#include <gtest/gtest.h>

#include "FakeFilterServices.h"
#include "FilterSetting.h"
#include "PsViewContext.h"
#include "RegData.h"
#include "ShellTraceFilters.h"

namespace {

class ShellTraceFiltersTest : public testing::Test {
protected:
    // One saved filter, Radio, with two layer-1 modules of which the second is on. A criterion
    // names it with a prefix, as DefaultFilter_Radio, and that is the form placed in the operand
    // list.
    ShellTraceFiltersTest() {
        FilterSetting radio;
        radio.name = "Radio";
        radio.l1Modules.resize(2);
        radio.l1Modules[1].on = 1;
        settings.namedFilters = {radio};
        fake.operands = {"RRC", "DefaultFilter_Radio"};
    }
    FakeFilterServices fake;
    RegData settings;
    // Holds a callback to the fake and works on the settings above, so it stays the last member.
    ShellTraceFilters filters{[this]() -> FilterServices& { return fake; }, settings};
};

// Each view kind reaches the dialog as its record kind, the system trace
// with its context flag; the answer comes back field for field.
TEST_F(ShellTraceFiltersTest, TheDialogIsAskedForTheViewsKind) {
    struct Case {
        TraceViewKind kind;
        FindRecordKind asked;
        int32_t contextFlag;
    };
    for (const Case c : {Case{TraceViewKind::L1, FindRecordKind::Layer1, 0},
                         Case{TraceViewKind::Sys, FindRecordKind::SystemTrace, 1},
                         Case{TraceViewKind::Ps, FindRecordKind::Ps, 0}}) {
        // The answer is built anew for each kind, so no field set in an earlier pass can satisfy
        // the checks of this one.
        fake.findByFilterResult = {};
        fake.findByFilterResult.code = FindByFilterResult::kFindAll;
        fake.findByFilterResult.criterion = "RRC";
        fake.findByFilterResult.byTime = true;
        fake.findByFilterResult.msBefore = 100;
        fake.findByFilterResult.msAfter = 50;
        TraceFindByFilterRequest request;
        request.kind = c.kind;
        request.text = "find me";
        request.lastRow = 41;
        const TraceFindByFilterResult result = filters.RunFindByFilter(request);
        EXPECT_EQ(fake.lastFindByFilter.kind, c.asked);
        EXPECT_EQ(fake.lastFindByFilter.contextFlag, c.contextFlag);
        EXPECT_EQ(fake.lastFindByFilter.text, "find me");
        EXPECT_EQ(fake.lastFindByFilter.lastRow, 41);
        // Compared by address: the dialog works on the very RegData that the filters read, so what
        // it stores there can be found again by the filters.
        EXPECT_EQ(fake.lastFindByFilter.conditionStore, &settings);
        EXPECT_EQ(result.code, TraceFindByFilterResult::kFindAll);
        EXPECT_EQ(result.criterion, "RRC");
        EXPECT_TRUE(result.byTime);
        EXPECT_EQ(result.msBefore, 100);
        EXPECT_EQ(result.msAfter, 50);
    }
}

TEST_F(ShellTraceFiltersTest, EvaluationOperandsAndSavedFilters) {
    // These numbers decide which operands are asked, not the names in the criterion text; "a & b"
    // below leads to operands 0 and 1 because of this list.
    fake.criterionOperands = {0, 1};
    std::vector<int32_t> asked;
    auto leaf = [&](int32_t operand) {
        asked.push_back(operand);
        // The leaf accepts everything, so a result other than Yes must come from the evaluation
        // itself.
        return true;
    };
    EXPECT_EQ(filters.Evaluate("a & b", leaf), FindMatch::Yes);
    EXPECT_EQ(asked, (std::vector<int32_t>{0, 1}));
    // A criterion that cannot be parsed has an answer of its own, which a view can tell apart from
    // a record that does not match.
    EXPECT_EQ(filters.Evaluate("(", leaf), FindMatch::SyntaxError);
    // With no operand to ask, the answer is No even though the leaf would accept.
    fake.criterionOperands.clear();
    EXPECT_EQ(filters.Evaluate("a", leaf), FindMatch::No);

    std::string text;
    EXPECT_TRUE(filters.Operand(1, text));
    EXPECT_EQ(text, "DefaultFilter_Radio");
    // The list has two entries, so 0 and 1 are valid; one past the end and a negative index are
    // refused.
    EXPECT_FALSE(filters.Operand(2, text));
    EXPECT_FALSE(filters.Operand(-1, text));

    const std::vector<L1ModuleEntry>* modules = filters.SavedL1Filter("DefaultFilter_Radio");
    ASSERT_NE(modules, nullptr);
    EXPECT_EQ(modules->size(), 2u);
    // An unknown name and a prefix with nothing after it both give null, so callers must test the
    // pointer before use.
    EXPECT_EQ(filters.SavedL1Filter("DefaultFilter_Other"), nullptr);
    EXPECT_EQ(filters.SavedL1Filter("DefaultFilter_"), nullptr);
    // The pointer leads into settings.namedFilters itself. Like any pointer into a vector, it is
    // lost when the vector grows beyond its capacity.
    EXPECT_EQ(filters.SavedFilter("DefaultFilter_Radio"), &settings.namedFilters[0]);
}

// The PS views' hooks: the dialog's answer in the PS form, a criterion
// that does not parse reported as such.
TEST_F(ShellTraceFiltersTest, PsHooksGoThroughTheSameWindows) {
    PsViewHooks hooks;
    // Fills the hooks that PS views call; from here on the test uses nothing but the hooks, so
    // each one must be bound.
    filters.BindPsHooks(hooks);
    fake.findByFilterResult = {};
    fake.findByFilterResult.code = FindByFilterResult::kFindNext;
    fake.findByFilterResult.criterion = "RRC";
    fake.findByFilterResult.includeLost = true;
    fake.findByFilterResult.direction = 0;
    PsFilterFindRequest request;
    request.criterion = "last";
    const PsFilterFindAnswer answer = hooks.runFindByFilter(request);
    EXPECT_EQ(fake.lastFindByFilter.kind, FindRecordKind::Ps);
    EXPECT_EQ(fake.lastFindByFilter.lastCriterion, "last");
    EXPECT_EQ(answer.code, PsFilterFindAnswer::kFindNext);
    EXPECT_EQ(answer.criterion, "RRC");
    EXPECT_TRUE(answer.includeLost);
    EXPECT_EQ(answer.direction, 0);

    // Starts as false, the opposite of the first fake test of this kind, so the true below can
    // only come from the hook.
    bool syntaxError = false;
    EXPECT_FALSE(hooks.evaluateCriterion("(", [](int32_t) { return true; }, syntaxError));
    EXPECT_TRUE(syntaxError);
    std::string operand;
    EXPECT_TRUE(hooks.operandAt(0, operand));
    EXPECT_EQ(operand, "RRC");
    EXPECT_EQ(hooks.savedFilter("DefaultFilter_Radio"), &settings.namedFilters[0]);
}

// Each view kind evaluates with its own conditions and codes: the kind
// reaches the filter services with every evaluation and operand.
class KindRecordingFilters : public FakeFilterServices {
public:
    std::vector<FindRecordKind> kinds;
    bool EvaluateCriterion(FindRecordKind kind, const std::string& criterion, const OperandMatch& match,
                           bool& syntaxError) override {
        // Notes the kind, then answers as the base fake does without one. The base name is spelled
        // out because this override hides the base's shorter overload of the same name.
        kinds.push_back(kind);
        return FakeFilterServices::EvaluateCriterion(criterion, match, syntaxError);
    }
    bool CriterionOperand(FindRecordKind kind, int32_t index, std::string& text) override {
        kinds.push_back(kind);
        return FakeFilterServices::CriterionOperand(index, text);
    }
};

TEST(ShellTraceFiltersKinds, EveryViewKindAsksWithItsOwnKindAndStoredSettingsServe) {
    KindRecordingFilters fake;
    fake.operands = {"x"};
    RegData settings;
    ShellTraceFilters filters{[&]() -> FilterServices& { return fake; }, settings};
    // The layer-1 kind is served by the filters object itself; the other kinds in the table are
    // reached through ForKind as well.
    EXPECT_EQ(filters.ForKind(TraceViewKind::L1), &filters);
    const struct {
        TraceViewKind view;
        FindRecordKind asked;
    } cases[] = {{TraceViewKind::L1, FindRecordKind::Layer1},
                 {TraceViewKind::Sys, FindRecordKind::SystemTrace},
                 {TraceViewKind::Info, FindRecordKind::Information}};
    for (const auto& c : cases) {
        fake.kinds.clear();
        TraceFilterServices* kind = filters.ForKind(c.view);
        EXPECT_EQ(kind, filters.ForKind(c.view)); // one object per kind
        std::string text;
        EXPECT_TRUE(kind->Operand(0, text));
        kind->Evaluate("0", [](int32_t) { return true; });
        // One entry from Operand and one from Evaluate; a call that lost its kind on the way would
        // show up here.
        EXPECT_EQ(fake.kinds, (std::vector<FindRecordKind>{c.asked, c.asked}));
    }
    PsViewHooks hooks;
    filters.BindPsHooks(hooks);
    // The loop left its last entries behind; without this the PS check would see the Information
    // kinds too.
    fake.kinds.clear();
    bool error = false;
    std::string text;
    hooks.operandAt(0, text);
    hooks.evaluateCriterion("0", [](int32_t) { return true; }, error);
    EXPECT_EQ(fake.kinds, (std::vector<FindRecordKind>{FindRecordKind::Ps, FindRecordKind::Ps}));

    // The dialog's stored settings: the layer-1 store by the whole text, the
    // PS store once a PS dialog has closed.
    settings.findL1Sets["DefaultFilter_s"].resize(3);
    // No named filter exists in these settings, so the three modules can only come from the stored
    // layer-1 set.
    const std::vector<L1ModuleEntry>* l1 = filters.SavedL1Filter("DefaultFilter_s");
    ASSERT_NE(l1, nullptr);
    EXPECT_EQ(l1->size(), 3u);
    settings.findPsSets["DefaultFilter_p"].psSaps[4].flags = 3;
    EXPECT_EQ(hooks.savedFilter("DefaultFilter_p"), nullptr);
    // An empty request is enough: the return of the dialog is what makes the stored PS set
    // visible, which is why the same lookup gave null just before. The layer-1 set needed no such
    // step.
    hooks.runFindByFilter({});
    const FilterSetting* ps = hooks.savedFilter("DefaultFilter_p");
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(ps->psSaps.at(4).flags, 3);
}

} // namespace
