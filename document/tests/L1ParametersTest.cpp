// The settings' L1 parameter table rebuilt on the groups of a new database.
#include <gtest/gtest.h>

#include "L1Parameters.h"

namespace {

// Fills a table of stored L1 parameter values by hand, lets RebuildL1Parameters match it to the
// groups of a TraceFilterSet and checks what is left. The group and parameter names come from the
// filter set; the table contributes the value lists stored under the same group and parameter
// name, and a parameter without one gets a list holding its default. Param and Group build the
// input.
L1ParameterItem Param(const std::string& name, uint32_t defaultValue) {
    L1ParameterItem p;
    p.fieldName = "field_" + name; // the first text is not the parameter's name
    p.paramKey = name;
    p.defaultValue = defaultValue;
    return p;
}

L1ValidationDef Group(const std::string& name, std::vector<L1ParameterItem> params) {
    L1ValidationDef g;
    g.name = name;
    g.text2 = "MSG";
    g.parameters = std::move(params);
    return g;
}

TEST(L1Parameters, KeepsStoredListsGivesDefaultsAndDropsWhatIsGone) {
    TraceFilterSet master;
    master.l1Validations = {
        Group("G1", {Param("KNOWN", 5), Param("NEW", 7), Param("KNOWN", 9)}),
        Group("EMPTY", {}),
        Group("G1", {Param("OTHER", 1)}), // a second group of that name: the first stays
        Group("NEG", {Param("N", 0xFFFFFFFF)}),
    };
    L1ParamTable table;
    L1ParamData g1;
    g1.insert(MakeParamBlock("KNOWN", {1, 2, 3}));
    g1.insert(MakeParamBlock("GONE", {4}));
    table.insert(MakeL1ParamEntry("G1", g1));
    table.insert(MakeL1ParamEntry("OLD_GROUP", L1ParamData{{"X", {1}}}));

    RebuildL1Parameters(master, table);

    // G1, EMPTY and NEG remain: the second G1 adds no entry and OLD_GROUP is gone.
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(FindL1ParamData(table, "OLD_GROUP"), nullptr);
    const L1ParamData* rebuilt = FindL1ParamData(table, "G1");
    ASSERT_NE(rebuilt, nullptr);
    // KNOWN and NEW: the repeated KNOWN collapses into one entry, and GONE has no parameter left
    // to belong to.
    EXPECT_EQ(rebuilt->size(), 2u);
    ASSERT_NE(rebuilt->Find("KNOWN"), nullptr);
    EXPECT_EQ(*rebuilt->Find("KNOWN"), (IntVec{1, 2, 3})); // whole list, default changed or not
    EXPECT_EQ(*rebuilt->Find("NEW"), (IntVec{7}));
    EXPECT_EQ(rebuilt->Find("GONE"), nullptr);
    EXPECT_EQ(rebuilt->Find("OTHER"), nullptr);
    EXPECT_EQ(rebuilt->Find("known"), nullptr); // exact names only
    ASSERT_NE(FindL1ParamData(table, "EMPTY"), nullptr);
    EXPECT_TRUE(FindL1ParamData(table, "EMPTY")->empty());
    // The default is unsigned and the stored list signed, so 0xFFFFFFFF comes back as -1.
    EXPECT_EQ(*FindL1ParamData(table, "NEG")->Find("N"), (IntVec{-1}));
}

TEST(L1Parameters, DuplicateParameterWithoutStoredValuesKeepsTheFirstDefault) {
    TraceFilterSet master;
    master.l1Validations = {Group("G", {Param("P", 1), Param("P", 2)})};
    L1ParamTable table;
    RebuildL1Parameters(master, table);
    EXPECT_EQ(*table.at("G").Find("P"), (IntVec{1}));
}

TEST(L1Parameters, NoGroupsEmptyTheTable) {
    L1ParamTable table;
    table.insert(MakeL1ParamEntry("G", L1ParamData{{"P", {1}}}));
    RebuildL1Parameters(TraceFilterSet{}, table);
    EXPECT_TRUE(table.empty());
}

} // namespace
