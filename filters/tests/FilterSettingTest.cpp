// The union of the named filters (multi-filter mode).
#include <gtest/gtest.h>

#include "FilterItems.h"
#include "FilterSetting.h"

namespace {

TEST(MergeFilterSettings, UnitesFlagsOfEveryFilter) {
    FilterSetting a;
    a.l1Modules = {L1Module("L", 0, {{"C0", 1}, {"C1", 0}})};
    a.psModules = {{1, Module("M1")}, {2, Module("M2", 0, {1})}};
    a.psSaps = {{1, Sap("S", 0x0A)}}; // level 2, size 1
    FilterSetting b;
    b.l1Modules = {L1Module("L", 1, {{"C0", 0}, {"C1", 1}, {"EXTRA", 1}}), L1Module("L2", 1, {})};
    // Two items named M1: both go to the smallest key bearing the name (5),
    // which record 0 lacks, so nothing is added; M2 at 2 is set on.
    b.psModules = {{2, Module("M2", 1)}, {5, Module("M1", 1)}, {6, Module("M1", 1)}};
    b.psSaps = {{1, Sap("S", 0x4C)}}; // level 4, size 1, Peer
    FilterSetting c;
    c.psSaps = {{1, Sap("S", 0x9B)}}; // level 3, size 3, Local

    std::vector<L1ModuleEntry> l1;
    PsModuleMap modules, slaveModules;
    PsSapMap saps, slaveSaps;
    MergeFilterSettings({a, b, c}, l1, modules, saps, slaveModules, slaveSaps);

    ASSERT_EQ(l1.size(), 1u); // positions record 0 lacks are left out
    EXPECT_EQ(l1[0].on, 1);
    EXPECT_EQ(l1[0].classes.size(), 2u);
    EXPECT_EQ(l1[0].classes[0].on, 1); // a zero never clears
    EXPECT_EQ(l1[0].classes[1].on, 1);
    EXPECT_EQ(modules.size(), 2u);
    EXPECT_EQ(modules.at(1).on, 0);
    EXPECT_EQ(modules.at(2).on, 1);
    EXPECT_EQ(modules.at(2).classOn[1], 1);
    EXPECT_EQ(saps.at(1).flags, 0xDC); // level 4, size 3, Peer and Local
}

TEST(MergeFilterSettings, EmptyListLeavesOutputsAndOneFilterIsCopied) {
    std::vector<L1ModuleEntry> l1 = {L1Module("keep", 1, {})};
    PsModuleMap modules = {{1, Module("keep")}}, slaveModules;
    PsSapMap saps, slaveSaps;
    MergeFilterSettings({}, l1, modules, saps, slaveModules, slaveSaps);
    EXPECT_EQ(l1[0].name, "keep");
    EXPECT_EQ(modules.at(1).name, "keep");

    FilterSetting only;
    only.slaveSaps = {{4, Sap("X", 3)}};
    MergeFilterSettings({only}, l1, modules, saps, slaveModules, slaveSaps);
    EXPECT_TRUE(l1.empty());
    EXPECT_TRUE(modules.empty());
    EXPECT_EQ(slaveSaps, only.slaveSaps);
}

} // namespace
