#include <gtest/gtest.h>

#include "TraceFilterSet.h"

namespace {

PsModuleItem Module(const char* name, int32_t position, uint8_t on) {
    PsModuleItem m;
    m.name = name;
    m.moduleId = position;
    m.on = on;
    return m;
}

TEST(TraceFilterSet, NamesAndModuleSearch) {
    TraceFilterSet set;
    set.psModules[4] = Module("MOD_B", 1, 1);
    set.psModules[2] = Module("MOD_B", 0, 1);
    set.psModules[6] = Module("END_OF_MOD_ID", 2, 0);
    SapItem s;
    s.name = "X_SAP";
    set.psSaps[3] = s;
    TraceClassNames().assign(21, "C");
    TraceClassNames()[20] = "C20";
    EXPECT_EQ(set.GetModuleName(4), "MOD_B");
    EXPECT_EQ(set.GetModuleName(5), "");
    EXPECT_EQ(set.GetTraceClassName(4, 20), "C20");
    EXPECT_EQ(set.GetTraceClassName(4, 21), "");
    EXPECT_EQ(set.GetTraceClassName(4, -1), "");
    EXPECT_EQ(set.GetTraceClassName(5, 0), "");
    EXPECT_EQ(set.GetSapName(3), "X_SAP");
    EXPECT_EQ(set.GetSapName(4), "");
    int32_t id = -9;
    EXPECT_TRUE(set.FindModuleId("MOD_B", id));
    EXPECT_EQ(id, 2);
    EXPECT_FALSE(set.FindModuleId("mod_b", id));
    EXPECT_EQ(id, 2);
    TraceClassNames().clear();
}

TEST(TraceFilterSet, ModuleAndClassImages) {
    TraceFilterSet set;
    set.psModules[1] = Module("A", 0, 1);
    set.psModules[2] = Module("B", 9, 1);
    set.psModules[3] = Module("C", 3, 0);
    set.psModules[2].classOn[0] = 1;
    set.psModules[2].classOn[9] = 1;
    set.psModules[2].classOn[15] = 1;
    uint8_t modules[2] = {};
    EXPECT_TRUE(set.BuildModuleBitmap(modules, sizeof modules));
    EXPECT_EQ(modules[0], 0x01);
    EXPECT_EQ(modules[1], 0x02);
    uint8_t classes[20];
    std::fill(std::begin(classes), std::end(classes), 0xEE);
    EXPECT_TRUE(set.BuildTraceClassBitmap(classes, sizeof classes));
    EXPECT_EQ(classes[18], 0x01);
    EXPECT_EQ(classes[19], 0x82);
    EXPECT_EQ(classes[6], 0x00);
    EXPECT_EQ(classes[2], 0xEE); // no module at position 1
    // A position beyond the buffer is skipped, not written.
    uint8_t small[1] = {};
    EXPECT_FALSE(set.BuildModuleBitmap(small, sizeof small));
    EXPECT_EQ(small[0], 0x01);
}

TEST(TraceFilterSet, SapLevels) {
    TraceFilterSet set;
    const uint8_t flags[] = {0xC0, 0x01, 0x1A, 0x03, 0x04, 0x05};
    for (int i = 0; i < 6; ++i)
        set.psSaps[i].flags = flags[i];
    uint8_t levels[6] = {};
    EXPECT_FALSE(set.BuildSapLevels(levels, sizeof levels));
    const uint8_t expected[] = {0xC0, 0x01, 0x1B, 0x05, 0x07, 0x00};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(levels[i], expected[i]) << i;
    set.psSaps.erase(5);
    EXPECT_TRUE(set.BuildSapLevels(levels, sizeof levels));
}

TEST(TraceFilterSet, L1ClassMask) {
    L1ModuleEntry e;
    e.on = 1;
    e.classes.resize(32);
    e.classes[0].on = 1;
    e.classes[9].on = 1;
    e.classes[31].on = 1;
    uint8_t mask[5];
    EXPECT_TRUE(e.BuildClassMask(mask));
    const uint8_t expected[5] = {1, 0x01, 0x02, 0x00, 0x80};
    EXPECT_TRUE(std::equal(mask, mask + 5, expected));
    e.classes.resize(33);
    EXPECT_FALSE(e.BuildClassMask(mask));
    EXPECT_TRUE(std::all_of(mask, mask + 5, [](uint8_t b) { return b == 0; }));
}

TEST(TraceFilterSet, SuffixSelection) {
    struct Case {
        std::vector<std::string> names;
        std::vector<uint8_t> onBefore;
        const char* suffix;
        bool clearOthers;
        std::vector<uint8_t> onAfter;
        uint8_t moduleOn;
    };
    const Case cases[] = {
        {{"A_H", "A_M", "A_FT"}, {0, 1, 1}, "_H", true, {1, 0, 0}, 1},
        {{"A_M", "A_FT"}, {1, 1}, "_H", true, {0, 0}, 0},
        {{"_H", "AH"}, {0, 0}, "_H", false, {1, 0}, 1},
        {{"A_M", "A_FT"}, {0, 1}, "_H", false, {0, 1}, 1},
        {{"X", "Y"}, {0, 0}, "", true, {1, 1}, 1},
        {{}, {}, "_H", true, {}, 0},
    };
    for (const auto& c : cases) {
        L1ModuleEntry e;
        e.on = 1;
        for (size_t i = 0; i < c.names.size(); ++i)
            e.classes.push_back({c.names[i], 0, c.onBefore[i]});
        SelectL1ClassesBySuffix(e, c.suffix, c.clearOthers);
        for (size_t i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(e.classes[i].on, c.onAfter[i]) << c.names[i];
        EXPECT_EQ(e.on, c.moduleOn);
    }
}

TEST(TraceFilterSet, EnableByNameIgnoresCaseAndBulkSetters) {
    L1ModuleEntry e;
    e.classes = {{"SRCH_H", 0, 0}, {"SRCH_H", 1, 0}};
    EnableL1ClassByName(e, "srch_h");
    EXPECT_EQ(e.classes[0].on, 1);
    EXPECT_EQ(e.classes[1].on, 0);
    EXPECT_EQ(e.on, 0);
    std::vector<L1ModuleEntry> all = {e};
    SetAllL1Filters(all, 1);
    EXPECT_EQ(all[0].on, 1);
    EXPECT_EQ(all[0].classes[1].on, 1);
    PsModuleMap modules;
    modules[1] = Module("A", 0, 0);
    SetAllPsModules(modules, 1);
    EXPECT_EQ(modules[1].on, 1);
    EXPECT_EQ(modules[1].classOn[15], 1);
}

TEST(TraceFilterSet, ClearKeepsBitLayoutsAndCopyDropsSapMark) {
    TraceFilterSet set;
    set.psModules[1] = Module("A", 0, 0);
    set.bitLayouts["x"].name = "x";
    set.l1Modules.resize(1);
    set.l1Validations.resize(1);
    set.psSaps[1].mark = 5;
    TraceFilterSet copy = set;
    EXPECT_EQ(copy.psSaps[1].mark, 0);
    set.Clear();
    EXPECT_TRUE(set.psModules.empty() && set.psSaps.empty() && set.l1Modules.empty() &&
                set.l1Validations.empty());
    EXPECT_EQ(set.bitLayouts.size(), 1u);
    EXPECT_EQ(BitLayout().word1, 1u);
}

} // namespace
