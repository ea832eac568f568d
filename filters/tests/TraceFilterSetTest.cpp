/*
 * Checks how filter settings are looked up by name, switched in bulk and turned into byte images
 * and back. A module's map key is the id that lookups return, while its moduleId is the position
 * that picks its bit or byte pair in an image. Build and Apply calls return false when an entry
 * doesn't fit or can't be coded, and the tests pin down what was still written in that case.
 * TraceClassNames() is shared by the whole process, so the test that fills it also clears it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>

#include "TraceFilterSet.h"

namespace {

// The position goes into moduleId and not into the map key, and the class flags stay at their
// default, off.
PsModuleItem Module(const char* name, int32_t position, uint8_t on) {
    PsModuleItem m;
    m.name = name;
    m.moduleId = position;
    m.on = on;
    return m;
}

TEST(TraceFilterSet, NamesAndModuleSearch) {
    TraceFilterSet set;
    // Two modules share a name and the higher key is inserted first. The search must still return
    // the lower key, 2.
    set.psModules[4] = Module("MOD_B", 1, 1);
    set.psModules[2] = Module("MOD_B", 0, 1);
    set.psModules[6] = Module("END_OF_MOD_ID", 2, 0);
    SapItem s;
    s.name = "X_SAP";
    set.psSaps[3] = s;
    // The 21 names make 20 the last valid index, so 21 and -1 both give an empty string.
    TraceClassNames().assign(21, "C");
    TraceClassNames()[20] = "C20";
    EXPECT_EQ(set.GetModuleName(4), "MOD_B");
    EXPECT_EQ(set.GetModuleName(5), "");
    EXPECT_EQ(set.GetTraceClassName(4, 20), "C20");
    EXPECT_EQ(set.GetTraceClassName(4, 21), "");
    EXPECT_EQ(set.GetTraceClassName(4, -1), "");
    // Class 0 has a name, but module 5 doesn't exist, and a class name is given just for a known
    // module.
    EXPECT_EQ(set.GetTraceClassName(5, 0), "");
    EXPECT_EQ(set.GetSapName(3), "X_SAP");
    EXPECT_EQ(set.GetSapName(4), "");
    int32_t id = -9;
    EXPECT_TRUE(set.FindModuleId("MOD_B", id));
    EXPECT_EQ(id, 2);
    // The search is case-sensitive, and a miss leaves the caller's id as it was.
    EXPECT_FALSE(set.FindModuleId("mod_b", id));
    EXPECT_EQ(id, 2);
    TraceClassNames().clear();
}

TEST(TraceFilterSet, ModuleAndClassImages) {
    TraceFilterSet set;
    set.psModules[1] = Module("A", 0, 1);
    // Position 9 falls in byte 9 / 8 = 1, bit 9 % 8 = 1, hence the 0x02 expected in modules[1].
    set.psModules[2] = Module("B", 9, 1);
    set.psModules[3] = Module("C", 3, 0);
    set.psModules[2].classOn[0] = 1;
    set.psModules[2].classOn[9] = 1;
    set.psModules[2].classOn[15] = 1;
    uint8_t modules[2] = {};
    EXPECT_TRUE(set.BuildModuleBitmap(modules, sizeof modules));
    EXPECT_EQ(modules[0], 0x01);
    EXPECT_EQ(modules[1], 0x02);
    // Each position owns two bytes, so 20 bytes cover positions 0 to 9. Position 9 uses bytes 18
    // and 19: class 0 sets 0x01 in the first, classes 9 and 15 set 0x02 and 0x80 in the second.
    uint8_t classes[20];
    // The filler shows which bytes are written: a module with no class on gets zeros, while the
    // bytes of an unused position keep 0xEE.
    std::fill(std::begin(classes), std::end(classes), 0xEE);
    EXPECT_TRUE(set.BuildTraceClassBitmap(classes, sizeof classes));
    EXPECT_EQ(classes[18], 0x01);
    EXPECT_EQ(classes[19], 0x82);
    EXPECT_EQ(classes[6], 0x00);
    EXPECT_EQ(classes[2], 0xEE); // no module at position 1
    // A position beyond the buffer is skipped, not written.
    uint8_t small[1] = {};
    // Position 9 would need a second byte, so the call reports false, yet the module at position 0
    // is still written.
    EXPECT_FALSE(set.BuildModuleBitmap(small, sizeof small));
    EXPECT_EQ(small[0], 0x01);
}

TEST(TraceFilterSet, SapLevels) {
    TraceFilterSet set;
    // The low three bits are the level, and levels 0 to 4 become the codes 0, 1, 3, 5 and 7. The
    // upper bits pass through: 0x1A has level 2 and upper bits 0x18, which gives 0x1B.
    const uint8_t flags[] = {0xC0, 0x01, 0x1A, 0x03, 0x04, 0x05};
    for (int i = 0; i < 6; ++i)
        set.psSaps[i].flags = flags[i];
    uint8_t levels[6] = {};
    EXPECT_FALSE(set.BuildSapLevels(levels, sizeof levels));
    const uint8_t expected[] = {0xC0, 0x01, 0x1B, 0x05, 0x07, 0x00};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(levels[i], expected[i]) << i;
    // Entry 5 has level 5, which has no code. With it gone, the same call succeeds.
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
    // Byte 0 is the module's own flag and the classes follow from byte 1: class 9 is bit 1 of byte
    // 2, class 31 is bit 7 of byte 4.
    const uint8_t expected[5] = {1, 0x01, 0x02, 0x00, 0x80};
    EXPECT_TRUE(std::equal(mask, mask + 5, expected));
    // Four bytes hold 32 classes. With a 33rd the build is refused and all five bytes are zeroed,
    // the module flag included.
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
    // After a call the module is on exactly when one of its classes is on. An empty suffix matches
    // every name, a name equal to the suffix matches, and a row without a match clears the classes
    // just when clearOthers is set.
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
        // The module starts on in each row, so an expected 0 shows that the call switched it off.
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
    // Two classes share a name: just the first one is switched on, and the module's own flag stays
    // off.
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
    // The mark on a SAP belongs to the set it was made in, so a copy starts with 0.
    TraceFilterSet copy = set;
    EXPECT_EQ(copy.psSaps[1].mark, 0);
    // Clear empties the modules, SAPs and layer-1 lists but keeps the bit layouts.
    set.Clear();
    EXPECT_TRUE(set.psModules.empty() && set.psSaps.empty() && set.l1Modules.empty() &&
                set.l1Validations.empty());
    EXPECT_EQ(set.bitLayouts.size(), 1u);
    EXPECT_EQ(BitLayout().word1, 1u);
}

} // namespace

namespace {

// Each image built from one entry and applied back to a fresh copy.
TEST(FilterImages, BuiltAndAppliedBack) {
    struct L1Case {
        size_t classes;
        uint8_t on;
        std::vector<uint8_t> image;
        bool ok;
    };
    // The class bits don't depend on the module flag: three classes in a module that is off still
    // give 0x07 after a zero first byte.
    const L1Case l1Cases[] = {
        {32, 1, {0x01, 0xFF, 0xFF, 0xFF, 0xFF}, true},
        {33, 1, {0x00, 0x00, 0x00, 0x00, 0x00}, false},
        {3, 0, {0x00, 0x07, 0x00, 0x00, 0x00}, true},
    };
    for (const L1Case& c : l1Cases) {
        L1ModuleEntry e;
        e.on = c.on;
        e.classes.assign(c.classes, {"C", 0, 1});
        uint8_t image[5];
        EXPECT_EQ(e.BuildClassMask(image), c.ok) << c.classes;
        EXPECT_EQ(std::vector<uint8_t>(image, image + 5), c.image) << c.classes;
        // The copy starts with the module flag inverted and the classes off, so equality
        // afterwards proves that the image restored them.
        L1ModuleEntry back = e;
        back.on = 1 - c.on;
        for (auto& cls : back.classes)
            cls.on = 0;
        EXPECT_EQ(back.ApplyClassMask(image, sizeof image), c.ok) << c.classes;
        if (c.ok)
            EXPECT_EQ(back, e);
        else
            EXPECT_EQ(back.classes[0].on, 0); // refused: unchanged
    }
    // Bit i of byte 1 + i / 8; byte 0 must be exactly 1.
    L1ModuleEntry e;
    e.classes.assign(10, {"C", 0, 1});
    // 0x81 sets classes 0 and 7, and 0x02 sets class 9. The 0xFF bytes lie past the ten classes
    // and have no effect.
    const uint8_t mixed[5] = {2, 0x81, 0x02, 0xFF, 0xFF};
    EXPECT_TRUE(e.ApplyClassMask(mixed, sizeof mixed));
    EXPECT_EQ(e.on, 0);
    const uint8_t expected[10] = {1, 0, 0, 0, 0, 0, 0, 1, 0, 1};
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(e.classes[i].on, expected[i]) << i;
    EXPECT_FALSE(e.ApplyClassMask(mixed, 4)); // too short: refused
    EXPECT_EQ(e.classes[0].on, 1);

    TraceFilterSet set;
    set.psModules[1] = Module("NINE", 9, 1);
    set.psModules[2] = Module("THREE", 3, 0);
    set.psModules[2].classOn[0] = set.psModules[2].classOn[7] = set.psModules[2].classOn[15] = 1;
    // The 0x40 already in the buffer shows that building adds bits and never clears them, so a
    // caller who wants nothing but this set's modules must zero the buffer first.
    uint8_t modules[2] = {0x00, 0x40};
    EXPECT_TRUE(set.BuildModuleBitmap(modules, sizeof modules));
    EXPECT_EQ(modules[1], 0x42); // bit 1 of byte 1 set, the rest kept
    set.psModules[1].on = 0;
    uint8_t untouched[2] = {0x00, 0x40};
    EXPECT_TRUE(set.BuildModuleBitmap(untouched, sizeof untouched));
    EXPECT_EQ(untouched[1], 0x40);
    uint8_t classes[20] = {};
    EXPECT_TRUE(set.BuildTraceClassBitmap(classes, sizeof classes));
    // Position 3 uses bytes 6 and 7: classes 0 and 7 give 0x81, class 15 gives 0x80.
    EXPECT_EQ(classes[6], 0x81);
    EXPECT_EQ(classes[7], 0x80);

    TraceFilterSet back = set;
    SetAllPsModules(back.psModules, 1);
    // The image still has the 0x42 from before module 1 was switched off, so applying it leaves
    // that module on.
    EXPECT_TRUE(back.ApplyModuleBitmap(modules, sizeof modules));
    EXPECT_EQ(back.psModules[1].on, 1);
    EXPECT_EQ(back.psModules[2].on, 0); // bit 3 of byte 0 is clear
    EXPECT_TRUE(back.ApplyTraceClassBitmap(classes, sizeof classes));
    EXPECT_EQ(back.psModules[2].classOn, set.psModules[2].classOn);
    EXPECT_EQ(back.psModules[1].classOn, (std::array<uint8_t, 16>{}));
}

TEST(FilterImages, SapLevelsBothWays) {
    struct Case {
        uint8_t flags;
        uint8_t image;
        uint8_t back;
    };
    // Applying recovers the level alone and sets the upper five bits: 0xCA has level 2, builds to
    // 0xCB and comes back as 0xF8 | 2 = 0xFA. A round trip therefore changes the flags unless
    // those bits were already set.
    const Case cases[] = {
        {0xCA, 0xCB, 0xFA}, // level 2, size 1, both options: imported with size 7
        {0x04, 0x07, 0xFC}, {0x00, 0x00, 0xF8}, {0x01, 0x01, 0xF9}, {0x3B, 0x3D, 0xFB},
    };
    for (const Case& c : cases) {
        TraceFilterSet set;
        set.psSaps[2].flags = c.flags;
        uint8_t image[3] = {};
        EXPECT_TRUE(set.BuildSapLevels(image, sizeof image));
        EXPECT_EQ(image[2], c.image) << int(c.flags);
        EXPECT_TRUE(set.ApplySapLevels(image, sizeof image));
        EXPECT_EQ(set.psSaps[2].flags, c.back) << int(c.flags);
    }
    TraceFilterSet set;
    set.psSaps[0].flags = 0x05;
    uint8_t image[1] = {};
    EXPECT_FALSE(set.BuildSapLevels(image, sizeof image)); // level 5

    // Codes 2, 4 and 6 stop: that SAP keeps 0xF8, later ones are untouched.
    for (uint8_t code : {2, 4, 6}) {
        TraceFilterSet s;
        // 0x11 has upper bits that applying never produces, so a SAP that still holds it was not
        // reached.
        s.psSaps[0].flags = 0x11;
        s.psSaps[1].flags = 0x11;
        s.psSaps[2].flags = 0x11;
        const uint8_t levels[3] = {0x03, code, 0x07};
        EXPECT_FALSE(s.ApplySapLevels(levels, sizeof levels)) << int(code);
        EXPECT_EQ(s.psSaps[0].flags, 0xFA);
        // The upper bits are set and the level is cleared before the code is decoded, so a bad
        // code leaves level 0.
        EXPECT_EQ(s.psSaps[1].flags, 0xF8);
        EXPECT_EQ(s.psSaps[2].flags, 0x11);
    }
}

// Ids and keys beyond the image the caller gives are refused; nothing is
// read or written outside it (heap buffers of the exact size, for ASan).
TEST(FilterImages, EntriesBeyondTheImageAreRefused) {
    TraceFilterSet set;
    set.psModules[1] = Module("IN", 0, 1);
    // Position 8 needs byte 1 of a one-byte image, and -1 has no byte at all.
    set.psModules[2] = Module("OUT", 8, 1);
    set.psModules[3] = Module("NEG", -1, 1);
    set.psSaps[0].flags = 0x02;
    set.psSaps[1].flags = 0x01;
    set.psSaps[-1].flags = 0x01;
    auto modules = std::make_unique<uint8_t[]>(1);
    modules[0] = 0x00;
    EXPECT_FALSE(set.ApplyModuleBitmap(modules.get(), 1));
    // The module that fits is applied although the call returns false. Module images skip a bad
    // entry and carry on, whereas SAP levels stop at the first one.
    EXPECT_EQ(set.psModules[1].on, 0);
    EXPECT_EQ(set.psModules[2].on, 1); // refused: unchanged
    EXPECT_EQ(set.psModules[3].on, 1);
    // Three bytes hold the pair for position 0, while position 8 would need bytes 16 and 17.
    auto classes = std::make_unique<uint8_t[]>(3);
    std::fill(classes.get(), classes.get() + 3, 0xFF);
    EXPECT_FALSE(set.ApplyTraceClassBitmap(classes.get(), 3));
    EXPECT_EQ(set.psModules[1].classOn[15], 1);
    EXPECT_EQ(set.psModules[2].classOn[0], 0);
    EXPECT_FALSE(set.BuildTraceClassBitmap(classes.get(), 3));

    auto saps = std::make_unique<uint8_t[]>(1);
    saps[0] = 0x03;
    EXPECT_FALSE(set.ApplySapLevels(saps.get(), 1)); // key -1 comes first
    EXPECT_EQ(set.psSaps[-1].flags, 0x01);
    // Without the negative key the walk gets to SAP 0, where code 3 gives level 2, before it stops
    // at key 1.
    set.psSaps.erase(-1);
    EXPECT_FALSE(set.ApplySapLevels(saps.get(), 1)); // key 1 beyond one byte
    EXPECT_EQ(set.psSaps[0].flags, 0xFA);
    EXPECT_EQ(set.psSaps[1].flags, 0x01);
    EXPECT_FALSE(set.BuildSapLevels(saps.get(), 1));
}

} // namespace
