// The named-filter list's rules: free view slots, names from sections and the
// multi-filter file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FilterItems.h"
#include "NamedFilterList.h"
#include "TempDir.h"

namespace {

FilterSetting WithSlot(int32_t slot) {
    FilterSetting f;
    f.viewSlot = slot;
    return f;
}

// The document's active parts: two layer-1 modules, PS modules and SAPs on
// both sides, everything on.
FilterSetting Active() {
    // MOD_MM has id 2 on the master side and id 5 on the slave side, and RRC_MM_SAP has ids 1 and
    // 3. That lets the tests see whether a line that names a module reaches both sides.
    FilterSetting f;
    f.l1Modules = {L1Module("L1_SRCH", 1, {{"SRCH_H", 1}, {"SRCH_M", 1}}), L1Module("L1_MEAS", 1, {{"MEAS_H", 1}})};
    f.psModules = {{1, Module("MOD_RRC", 1, {0, 1})}, {2, Module("MOD_MM", 1, {0})}};
    f.psSaps = {{1, Sap("RRC_MM_SAP", 4)}, {2, Sap("MM_CC_SAP", 4)}};
    f.slavePsModules = {{5, Module("MOD_MM", 1, {1})}};
    f.slaveSaps = {{3, Sap("RRC_MM_SAP", 4)}};
    return f;
}

TEST(NamedFilterList, FreeViewSlots) {
    EXPECT_EQ(FindFreeViewSlot({}), 0);
    // Slots 0, 1 and 3 are taken, so the gap at 2 is chosen rather than 4.
    EXPECT_EQ(FindFreeViewSlot({WithSlot(0), WithSlot(1), WithSlot(3)}), 2);
    std::vector<FilterSetting> full;
    // Slots 0 to 19 are all used, listed from the highest down, so the search can't lean on the
    // order of the list.
    for (int s = 19; s >= 0; --s)
        full.push_back(WithSlot(s));
    EXPECT_EQ(FindFreeViewSlot(full), -1);
    // One slot gives two different keys, negative for the PS view and positive for the layer-1
    // view: slot 2 gives -4 and 5.
    EXPECT_EQ(PsFilterViewKey(2), -4);
    EXPECT_EQ(L1FilterViewKey(2), 5);
}

TEST(NamedFilterList, NamesFromSections) {
    // Outer blanks are trimmed before the prefix is removed, and the prefix must match in case.
    // The prefix alone leaves an empty name.
    const std::pair<const char*, const char*> cases[] = {
        {"DefaultFilter_GSM", "GSM"}, {" GSM ", "GSM"},  {"  DefaultFilter_UMTS (PS) ", "UMTS (PS)"},
        {"DefaultFilter_", ""},       {"defaultfilter_X", "defaultfilter_X"}, {"", ""},
    };
    for (const auto& [section, name] : cases)
        EXPECT_EQ(NamedFilterNameFromSection(section), name) << section;
}

TEST(NamedFilterList, ExportThenImportKeepsNamesOrderAndSettings) {
    TempDir dir;
    const std::string path = dir.File("multi.ini");
    // The slots 7, 2 and 0 given to the three filters are not what comes back: the reader numbers
    // the filters afresh.
    FilterSetting first = MakeNamedFilter(Active(), "GSM", 7);
    first.l1Modules[1].on = 0;
    first.l1Modules[1].classes[0].on = 0;
    first.psModules.at(1).classOn[1] = 0;
    first.psModules.at(2).on = 0;
    first.slavePsModules.at(5).on = 0; // module lines name master and slave alike
    // Level 2 in the low three bits together with the top bit, so the check covers more than the
    // level.
    first.psSaps.at(1).flags = 0x82;
    FilterSetting second = MakeNamedFilter(Active(), "", 2);
    // Clears all the class flags and then sets class 1 alone, the reverse of the first filter,
    // where class 0 stays on and class 1 is off.
    second.psModules.at(1).classOn = {};
    second.psModules.at(1).classOn[1] = 1;
    FilterSetting third = MakeNamedFilter(Active(), "GSM", 0);
    // These names are shared state that ties class flags to the words in the file. They must stay
    // in place until the read is done, and are cleared afterwards so that other tests don't see
    // them.
    TraceClassNames() = {"TRACE_FUNC", "TRACE_STATE"};
    ASSERT_TRUE(WriteMultiFilterFile(path, {first, second, third}));

    std::vector<FilterSetting> read;
    std::vector<std::string> messages;
    ASSERT_TRUE(ReadMultiFilterFile(path, Active(), {}, true, read,
                                    [&](const std::string& m) { messages.push_back(m); }));
    TraceClassNames().clear();
    EXPECT_TRUE(messages.empty());
    // A repeated name stays a filter of its own.
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].name, "GSM");
    EXPECT_EQ(read[1].name, "");
    EXPECT_EQ(read[2].name, "GSM");
    // Slots follow the order in the file, starting at 0.
    EXPECT_EQ(read[0].viewSlot, 0);
    EXPECT_EQ(read[1].viewSlot, 1);
    EXPECT_EQ(read[2].viewSlot, 2);
    EXPECT_EQ(read[0].l1Modules, first.l1Modules);
    // What the text carries: module flags and the named classes (all named
    // classes on reads back as every class on).
    EXPECT_EQ(read[0].psModules.at(1).classOn[0], 1);
    EXPECT_EQ(read[0].psModules.at(1).classOn[1], 0);
    EXPECT_EQ(read[0].psModules.at(2).on, 0);
    EXPECT_EQ(read[0].slavePsModules.at(5).on, 0);
    EXPECT_EQ(read[0].psSaps.at(1).flags, 0x82);
    // The third filter was left unchanged, so values that are on here show that the first filter's
    // settings did not carry over.
    EXPECT_EQ(read[2].psModules.at(2).on, 1);
    EXPECT_EQ(read[2].psModules.at(2).classOn[0], 1);
    EXPECT_EQ(read[1].psModules.at(1).classOn[1], 1);
    EXPECT_EQ(read[1].psModules.at(1).classOn[0], 0);
    EXPECT_EQ(read[1].psModules.at(2).on, 1);
}

TEST(NamedFilterList, ImportedFiltersStartFromEverythingOff) {
    TempDir dir;
    const std::string path = dir.File("multi.ini");
    // Three sections: one with blanks and the prefix in its header, one with a line that can't be
    // parsed, and one with no lines, which still makes a filter.
    ASSERT_TRUE(WriteWholeFile(path, "[ DefaultFilter_GSM ]\nMOD_MM = TRACE_ALLON\nMM_CC_SAP = 2\n"
                                     "[Bad]\nno equals sign\n[Empty]\n"));
    std::vector<FilterSetting> read;
    std::vector<std::string> messages;
    ASSERT_TRUE(ReadMultiFilterFile(path, Active(), {}, true, read,
                                    [&](const std::string& m) { messages.push_back(m); }));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(messages.size(), 1u); // the malformed section, skipped without a slot
    EXPECT_EQ(read[0].name, "GSM");
    EXPECT_EQ(read[1].name, "Empty");
    // Slot 1, not 2, because the malformed section before it used none.
    EXPECT_EQ(read[1].viewSlot, 1);
    // The active module is on, but no line in the section names it, so it is read as off.
    EXPECT_EQ(read[0].l1Modules[0].on, 0);
    EXPECT_EQ(read[0].l1Modules[0].classes[0].on, 0);
    EXPECT_EQ(read[0].psModules.at(1).on, 0);
    EXPECT_EQ(read[0].psModules.at(2).on, 1);
    // The single MOD_MM line also switches on slave module 5, which has the same name.
    EXPECT_EQ(read[0].slavePsModules.at(5).on, 1);
    EXPECT_EQ(read[0].psSaps.at(1).flags, 4); // SAPs keep the active values
    // Just the level is compared, by masking the low three bits.
    EXPECT_EQ(read[0].psSaps.at(2).flags & 7, 2);
}

TEST(NamedFilterList, AtMostTwentyFiltersAndMissingFiles) {
    TempDir dir;
    std::string text;
    for (int i = 0; i < 23; ++i)
        text += "[F" + std::to_string(i) + "]\nL1_Filter = ON\n";
    ASSERT_TRUE(WriteWholeFile(dir.File("many.ini"), text));
    std::vector<FilterSetting> read;
    ASSERT_TRUE(ReadMultiFilterFile(dir.File("many.ini"), Active(), {}, true, read));
    // Of the 23 sections the first twenty, F0 to F19, are kept. The rest are dropped and the call
    // still succeeds.
    ASSERT_EQ(read.size(), 20u);
    EXPECT_EQ(read.back().name, "F19");
    EXPECT_EQ(read.back().viewSlot, 19);

    // One entry is put in beforehand to tell the two outcomes apart: a file that can't be opened
    // leaves the list alone, while a readable file without sections empties it.
    std::vector<FilterSetting> kept = {MakeNamedFilter(Active(), "keep", 4)};
    EXPECT_FALSE(ReadMultiFilterFile(dir.File("missing.ini"), Active(), {}, true, kept));
    ASSERT_EQ(kept.size(), 1u);
    ASSERT_TRUE(WriteWholeFile(dir.File("none.ini"), "; only a comment\n"));
    EXPECT_TRUE(ReadMultiFilterFile(dir.File("none.ini"), Active(), {}, true, kept));
    EXPECT_TRUE(kept.empty());
    // The folder does not exist and the writer does not create it, so the write fails even for an
    // empty list.
    EXPECT_FALSE(WriteMultiFilterFile(dir.File("no/folder/x.ini"), {}));
}

} // namespace
