// The condition-group file of find by filter, byte for byte: a group and the
// setting it uses exported into an empty file, read back, exported again,
// deleted; hand-written sections, long lines, the case option and the
// failures that must not be reported as success.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "FilterItems.h"
#include "FindByFilterGroupFile.h"
#include "TempDir.h"

namespace {

// Sets up one group, G, that uses a plain text condition and a stored setting, with the setting
// marked as changed. Each test exports to or reads from a file in its own temporary folder.
class GroupFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The class names are global state shared with other tests, so TearDown clears them. The 1
        // in MOD_A's class list is written as the name at position 1, TRACE_WARNING.
        TraceClassNames() = {"TRACE_INFO", "TRACE_WARNING"};
        base.psModules[1] = Module("MOD_A");
        base.psModules[2] = Module("MOD_B");
        base.psSaps[1] = Sap("A_SAP", 4);
        base.psSaps[2] = Sap("B_SAP", 4);
        // Starts as a copy of base and changes only MOD_A and B_SAP. Reading a section back also
        // starts from base, so the entries the file leaves out still compare equal.
        PsFindSet x = {base.psModules, base.psSaps};
        x.psModules[1] = Module("MOD_A", 1, {1});
        x.psSaps[2] = Sap("B_SAP", 2);
        psStore["DefaultFilter_x"] = x;
        FindByFilterGroup g;
        g.name = "G";
        g.codes = {"0", "1"};
        g.conditions = {"ABC", "DefaultFilter_x"};
        g.criterion = "(0&1)";
        g.caseSensitive = 1;
        groups["G"] = g;
        // Marks the setting as changed. A successful export empties this map and a failed one must
        // leave the entry.
        changed["DefaultFilter_x"] = 0;
        path = dir.File("FindByFilter_PS.ini");
    }
    void TearDown() override { TraceClassNames().clear(); }

    // Holds pointers to the fixture's members, so an export's changes to changed are visible to
    // the test. The null is the layer 1 store, which these tests do not use.
    FindByFilterFileState State() { return {&groups, nullptr, &psStore, &changed}; }
    bool Export() {
        // Cleared on each run so that a test sees only the latest export's messages.
        messages.clear();
        return ExportGroups(path, State(), [this](const std::string& m) { messages.push_back(m); });
    }

    TempDir dir;
    std::string path;
    FindByFilterSettingBase base;
    FindByFilterGroups groups;
    std::map<std::string, PsFindSet> psStore;
    std::map<std::string, int32_t> changed;
    std::vector<std::string> messages;
};

// Compared byte for byte, including the blank after TRACE_WARNING. A_SAP has no line because its 4
// is already covered by ALL_SAP = 4.
const char kSetting[] = "\n[DefaultFilter_x]\n"
                        "\n"
                        ";PS MODULE\n"
                        "MOD_A = TRACE_WARNING \n"
                        "\n"
                        ";PS SAP, Turn ON/OFF/FT all sap first\n"
                        "ALL_SAP = 4\n"
                        "B_SAP = 2\n";
// Each code is a key and its condition the value, in list order. The criterion line has no blank
// after its equals sign, unlike the others.
const char kGroup[] = "\n[FindByFilter_G]\n"
                      "Case_sensitive = true\n"
                      "0 = ABC\n"
                      "1 = DefaultFilter_x\n"
                      "criterion =(0&1)\n";

TEST_F(GroupFile, ExportIntoAnEmptyFileReadBackAndExportAgain) {
    ASSERT_TRUE(WriteWholeFile(path, ""));
    ASSERT_TRUE(Export());
    // Settings come before the groups that use them.
    EXPECT_EQ(ReadWholeFile(path), std::string(kSetting) + kGroup);
    EXPECT_EQ(messages, (std::vector<std::string>{"Export to " + path + " successfully."}));
    EXPECT_TRUE(changed.empty());
    EXPECT_EQ(ReadWholeFile(path + ".bak"), "");

    // Read back into fresh state: the same group and the same setting.
    FindByFilterGroups readGroups;
    std::map<std::string, PsFindSet> readStore;
    // The changed map is null here: reading works without one.
    ReadFindByFilterFile(path, {&readGroups, nullptr, &readStore, nullptr}, base);
    EXPECT_EQ(readGroups, groups);
    EXPECT_EQ(readStore, psStore);

    // Nothing changed: the file stays as it is.
    ASSERT_TRUE(Export());
    // A second export must not append the sections again or move them.
    EXPECT_EQ(ReadWholeFile(path), std::string(kSetting) + kGroup);

    // A changed setting is rewritten at the end.
    psStore["DefaultFilter_x"].psSaps[2] = Sap("B_SAP", 3);
    // The first export emptied the map, so the setting has to be marked again along with its new
    // value.
    changed["DefaultFilter_x"] = 0;
    ASSERT_TRUE(Export());
    std::string setting = kSetting;
    // The 9 is the length of "B_SAP = 2". If kSetting loses that text, find returns npos and
    // replace throws.
    setting.replace(setting.find("B_SAP = 2"), 9, "B_SAP = 3");
    // The old section went (with the empty line it ended with).
    EXPECT_EQ(ReadWholeFile(path), "\n" + std::string(kGroup + 1) + setting);
    EXPECT_TRUE(changed.empty());
}

TEST_F(GroupFile, ADeletedGroupTakesItsSettingAlongAndOtherSectionsStay) {
    const std::string hand = "; kept\n[Mine]\nkey = value\n";
    ASSERT_TRUE(WriteWholeFile(path, hand));
    ASSERT_TRUE(Export());
    EXPECT_EQ(ReadWholeFile(path), hand + kSetting + kGroup);
    EXPECT_EQ(ReadWholeFile(path + ".bak"), hand);

    // The setting stays in psStore, yet its section must leave the file because no group uses it
    // any more.
    groups.clear();
    ASSERT_TRUE(Export());
    // The extra newline is the one written in front of the first exported section; it belongs to
    // neither removed section. The repeat export below shows that it does not pile up.
    EXPECT_EQ(ReadWholeFile(path), hand + "\n");
    ASSERT_TRUE(Export());
    EXPECT_EQ(ReadWholeFile(path), hand + "\n");
}

TEST_F(GroupFile, AMissingFileIsCreatedWithoutABackup) {
    ASSERT_TRUE(Export());
    EXPECT_EQ(ReadWholeFile(path), std::string(kSetting) + kGroup);
    EXPECT_EQ(messages, (std::vector<std::string>{"Export to " + path + " successfully."}));
    struct stat st;
    // A nonzero result from stat means that no backup exists, since there was no earlier content
    // to keep.
    EXPECT_NE(stat((path + ".bak").c_str(), &st), 0);
}

TEST_F(GroupFile, ALongLineSurvivesTheRewrite) {
    const std::string hand = "[Mine]\nkey = " + std::string(2000, 'v') + "\nnext = 1\n";
    // No group named Gone is in memory, so its section must be dropped, which forces a rewrite
    // around the 2000-character line.
    ASSERT_TRUE(WriteWholeFile(path, hand + "[FindByFilter_Gone]\ncriterion =0\n"));
    ASSERT_TRUE(Export());
    EXPECT_EQ(ReadWholeFile(path), hand + kSetting + kGroup);
}

// A group's codes and conditions are parallel lists, and a mismatch stops the export at that
// group. The settings are already written by then, so the file holds kSetting but neither group,
// and the setting stays marked as changed.
TEST_F(GroupFile, UnequalListsEndTheExportWithoutSuccess) {
    ASSERT_TRUE(WriteWholeFile(path, ""));
    FindByFilterGroup bad;
    bad.codes = {"0", "1"};
    bad.conditions = {"x"};
    groups["A"] = bad; // written before G
    EXPECT_FALSE(Export());
    EXPECT_EQ(messages, (std::vector<std::string>{"Wrong codes and condition size"}));
    EXPECT_EQ(changed.count("DefaultFilter_x"), 1u);
    EXPECT_EQ(ReadWholeFile(path), kSetting);
}

TEST_F(GroupFile, AFileThatCannotBeReadOrCopiedStopsTheExport) {
    // The file is a folder: it cannot be read.
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    // A folder cannot be read as a file whatever rights the user has, so this failure does not
    // depend on permissions.
    EXPECT_FALSE(Export());
    EXPECT_EQ(messages, (std::vector<std::string>{"Failed to open " + path + "."}));
    EXPECT_EQ(changed.count("DefaultFilter_x"), 1u);
    // Reading a folder finds nothing (and throws nothing).
    FindByFilterGroups none;
    ReadFindByFilterFile(path, {&none, nullptr, &psStore, nullptr}, base);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(ReadIniFileText(path), "");
    // The folder has to go before a real file can be written at the same path.
    ASSERT_EQ(rmdir(path.c_str()), 0);

    // The copy's path is taken by a folder: the file stays as it was.
    const std::string hand = "[FindByFilter_Old]\ncriterion =1\n";
    ASSERT_TRUE(WriteWholeFile(path, hand));
    ASSERT_EQ(mkdir((path + ".tmp").c_str(), 0700), 0);
    // The export works through a copy named with .tmp, so failing to open that copy must leave the
    // original bytes alone.
    EXPECT_FALSE(Export());
    EXPECT_EQ(messages, (std::vector<std::string>{"Failed to open " + path + ".tmp."}));
    EXPECT_EQ(ReadWholeFile(path), hand);
    EXPECT_EQ(changed.count("DefaultFilter_x"), 1u);
}

// Keys and the word true are matched regardless of case, and any other value, such as yes, means
// not case sensitive. Codes keep the order of the file, so b stays before a.
TEST_F(GroupFile, ReadingGroupsAndSettings) {
    ASSERT_TRUE(WriteWholeFile(path, "[FindByFilter_Up]\nCase_sensitive = TRUE\nb = x\na = y\nCRITERION = (b|a)\n"
                                     "[FindByFilter_Other]\nCase_sensitive = yes\n"
                                     "[FindByFilter_Broken]\nno equals here\n"
                                     "[DefaultFilter_y]\nALL_SAP = 0\nMOD_B = TRACE_ALLON\nA_SAP = 3\n"
                                     "[Unrelated]\n0 = z\n"));
    groups.clear();
    psStore.clear();
    // Filled in beforehand to show that a section replaces a group of the same name instead of
    // merging: Other has no criterion line, so its criterion ends up empty.
    groups["Other"].criterion = "replaced";
    std::vector<std::string> read;
    ReadFindByFilterFile(path, State(), base, [&](const std::string& m) { read.push_back(m); });
    // Up and Other only: G was cleared above and the section without an equals sign is not loaded.
    ASSERT_EQ(groups.size(), 2u);
    const FindByFilterGroup& up = groups.at("Up");
    EXPECT_EQ(up.name, "Up");
    EXPECT_EQ(up.caseSensitive, 1);
    EXPECT_EQ(up.codes, (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(up.conditions, (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(up.criterion, "(b|a)");
    EXPECT_EQ(groups.at("Other").caseSensitive, 0);
    EXPECT_EQ(groups.at("Other").criterion, "");
    EXPECT_EQ(read.size(), 1u); // the broken section's message; it is not loaded
    ASSERT_EQ(psStore.count("DefaultFilter_y"), 1u);
    const PsFindSet& y = psStore.at("DefaultFilter_y");
    // MOD_A has no line in the section and is off, while TRACE_ALLON switches MOD_B on.
    EXPECT_EQ(y.psModules.at(1).on, 0);
    EXPECT_EQ(y.psModules.at(2).on, 1);
    // ALL_SAP = 0 sets both entries first, then A_SAP = 3 overrides its own, giving 3 and 0. Only
    // the low three bits are compared.
    EXPECT_EQ(y.psSaps.at(1).flags & 7, 3);
    EXPECT_EQ(y.psSaps.at(2).flags & 7, 0);
}

// The same round trip with the layer 1 store filled and both the other store and the changed map
// null. The setting is still written, because the new file does not have it yet.
TEST(GroupFileL1, ASettingOfTheLayer1FileIsItsL1Part) {
    TempDir dir;
    const std::string path = dir.File("FindByFilter_L1.ini");
    FindByFilterGroups groups;
    groups["G"].name = "G";
    groups["G"].codes = {"0"};
    groups["G"].conditions = {"DefaultFilter_s"};
    groups["G"].criterion = "0";
    std::map<std::string, std::vector<L1ModuleEntry>> store;
    store["DefaultFilter_s"] = {L1Module("SRCH", 1, {{"SRCH_H", 1}, {"SRCH_M", 0}}),
                                L1Module("MEAS", 0, {{"MEAS_H", 0}})};
    FindByFilterFileState state{&groups, &store, nullptr, nullptr};
    ASSERT_TRUE(ExportGroups(path, state));
    std::string expected = "\n[DefaultFilter_s]\n";
    // The expected text comes from the writer itself, so this comparison checks where the section
    // goes and what surrounds it, not its format. The read back below covers the content.
    WriteL1FilterSection(expected, store["DefaultFilter_s"]);
    expected += "\n[FindByFilter_G]\nCase_sensitive = false\n0 = DefaultFilter_s\ncriterion =0\n";
    EXPECT_EQ(ReadWholeFile(path), expected);

    FindByFilterSettingBase base;
    // Everything in base is on, while the stored setting has SRCH_M and MEAS off. Equality at the
    // end therefore proves that the off states came from the file.
    base.l1Modules = {L1Module("SRCH", 1, {{"SRCH_H", 1}, {"SRCH_M", 1}}), L1Module("MEAS", 1, {{"MEAS_H", 1}})};
    FindByFilterGroups readGroups;
    std::map<std::string, std::vector<L1ModuleEntry>> readStore;
    ReadFindByFilterFile(path, {&readGroups, &readStore, nullptr, nullptr}, base);
    EXPECT_EQ(readGroups, groups);
    EXPECT_EQ(readStore, store);
}

} // namespace
