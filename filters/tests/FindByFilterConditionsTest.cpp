// The find-by-filter dialog's operations on a view kind's state: combining,
// deleting with the codes cut from the criterion, groups, and Cancel putting
// the opening's conditions back while stored settings stay usable.
#include <gtest/gtest.h>

#include "FindByFilterConditions.h"

namespace {

class Conditions : public ::testing::Test {
protected:
    std::vector<std::string> conditions, codes;
    FindByFilterGroups groups;
    std::map<std::string, PsFindSet> store;
    FindByFilterConditions dlg{conditions, codes, {&groups, nullptr, &store, nullptr}};
    std::string criterion;
};

TEST_F(Conditions, CombineButtonsBuildParenthesisedCriteria) {
    const struct {
        CombineOp op;
        const char* criterion;
    } steps[] = {
        {CombineOp::And, "0"}, // first AND on an empty list acts as ADD
        {CombineOp::Or, "(0|1)"},
        {CombineOp::AndNot, "((0|1)&!2)"},
        {CombineOp::OrNot, "(((0|1)&!2)|!3)"},
    };
    dlg.Open(criterion);
    for (const auto& step : steps) {
        dlg.Combine(step.op, "text", criterion);
        EXPECT_EQ(criterion, step.criterion);
    }
    EXPECT_EQ(codes, (std::vector<std::string>{"0", "1", "2", "3"}));

    conditions.clear();
    codes.clear();
    dlg.Combine(CombineOp::AddNot, "x", criterion);
    EXPECT_EQ(criterion, "!0");
    EXPECT_EQ(codes, (std::vector<std::string>{"0"}));
}

TEST_F(Conditions, DeletingCutsTheCodeAndLeavesAGap) {
    dlg.Open(criterion);
    dlg.Combine(CombineOp::Add, "a", criterion);
    dlg.Combine(CombineOp::And, "b", criterion);
    dlg.Combine(CombineOp::Or, "c", criterion);
    ASSERT_EQ(criterion, "((0&1)|2)");
    dlg.DeleteRows({1}, criterion);
    EXPECT_EQ(criterion, "((0)|2)");
    EXPECT_EQ(conditions, (std::vector<std::string>{"a", "c"}));
    dlg.Combine(CombineOp::And, "d", criterion);
    EXPECT_EQ(codes.back(), "3");
    // Several rows at once, given in any order.
    dlg.DeleteRows({2, 0}, criterion);
    EXPECT_EQ(conditions, (std::vector<std::string>{"c"}));
    EXPECT_EQ(codes, (std::vector<std::string>{"2"}));
}

TEST_F(Conditions, CancelPutsTheOpeningBackAndSavedGroupsStay) {
    dlg.Combine(CombineOp::Add, "old", criterion);
    dlg.Open(criterion);
    dlg.Combine(CombineOp::Or, "new", criterion);
    const std::string group = dlg.SaveGroup(criterion, 1);
    EXPECT_EQ(group, "undefined1");
    dlg.Close(false, criterion);
    EXPECT_EQ(criterion, "0");
    EXPECT_EQ(conditions, (std::vector<std::string>{"old"}));
    EXPECT_EQ(codes, (std::vector<std::string>{"0"}));
    ASSERT_EQ(groups.count(group), 1u);
    EXPECT_EQ(groups.at(group).criterion, "(0|1)");
    EXPECT_EQ(groups.at(group).caseSensitive, 1);

    // Accepted: the new state is the one the next Cancel goes back to.
    dlg.Combine(CombineOp::Or, "kept", criterion);
    dlg.Close(true, criterion);
    dlg.Combine(CombineOp::Or, "dropped", criterion);
    dlg.Close(false, criterion);
    EXPECT_EQ(conditions, (std::vector<std::string>{"old", "kept"}));
}

TEST_F(Conditions, SavingNeverOverwritesAGroup) {
    for (int i = 1; i <= 120; ++i)
        groups["undefined" + std::to_string(i)].criterion = "taken";
    const std::string name = dlg.SaveGroup("mine", 0);
    EXPECT_EQ(name, "undefined121");
    EXPECT_EQ(groups.at("undefined120").criterion, "taken");
    EXPECT_EQ(groups.at(name).criterion, "mine");
}

TEST_F(Conditions, RenameLoadAndDeleteGroups) {
    dlg.Combine(CombineOp::Add, "a", criterion);
    dlg.SaveGroup(criterion, 1);
    dlg.SaveGroup(criterion, 0);
    EXPECT_TRUE(dlg.RenameGroup("undefined1", "undefined1"));
    EXPECT_FALSE(dlg.RenameGroup("undefined1", "undefined2"));
    EXPECT_TRUE(dlg.RenameGroup("undefined1", "mine"));
    ASSERT_EQ(groups.count("mine"), 1u);
    EXPECT_EQ(groups.at("mine").name, "mine");
    EXPECT_EQ(groups.count("undefined1"), 0u);

    conditions.clear();
    codes.clear();
    std::string loaded;
    int32_t caseSensitive = 0;
    EXPECT_TRUE(dlg.LoadGroup("mine", loaded, caseSensitive));
    EXPECT_EQ(loaded, "0");
    EXPECT_EQ(caseSensitive, 1);
    EXPECT_EQ(conditions, (std::vector<std::string>{"a"}));
    EXPECT_FALSE(dlg.LoadGroup("none", loaded, caseSensitive));
    dlg.DeleteGroup("mine");
    EXPECT_EQ(groups.count("mine"), 0u);
}

TEST_F(Conditions, AStoredSettingIsReleasedOnlyWhenUnusedAtTheClose) {
    store["DefaultFilter_a"] = {};
    store["DefaultFilter_b"] = {};
    dlg.Combine(CombineOp::Add, "DefaultFilter_a", criterion);
    dlg.Combine(CombineOp::And, "DefaultFilter_b", criterion);
    dlg.SaveGroup(criterion, 0); // the group uses both
    dlg.Open(criterion);
    dlg.DeleteRows({0, 1}, criterion);
    dlg.Close(true, criterion);
    EXPECT_EQ(store.size(), 2u); // the group still uses them

    // Delete the group and the conditions, then Cancel: the conditions come
    // back and their settings with them.
    dlg.Combine(CombineOp::Add, "DefaultFilter_a", criterion);
    dlg.Close(true, criterion);
    dlg.DeleteGroup("undefined1");
    dlg.DeleteRows({0}, criterion);
    dlg.Close(false, criterion);
    EXPECT_EQ(conditions, (std::vector<std::string>{"DefaultFilter_a"}));
    EXPECT_EQ(store.count("DefaultFilter_a"), 1u);
    EXPECT_EQ(store.count("DefaultFilter_b"), 0u); // its last user went with the group

    dlg.DeleteRows({0}, criterion);
    dlg.Close(true, criterion);
    EXPECT_TRUE(store.empty());
}

} // namespace
