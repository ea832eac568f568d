// The default filters of "Lumbrix.ini" and of imported files: names, groups,
// variants, the two passes and the union of a choice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DefaultFilterList.h"
#include "FilterItems.h"
#include "ProgramFolder.h"
#include "TargetTypeDB.h"
#include "TempDir.h"

namespace {

class DefaultFilters : public ::testing::Test {
protected:
    void SetUp() override {
        TraceClassNames() = {"TRACE_FUNC", "TRACE_STATE"};
        SetProgramFolder(folder.Path());
        ASSERT_TRUE(WriteWholeFile(folder.File("Lumbrix.ini"),
                                   ReadWholeFile(std::string(LUMBRIX_TEST_DATA_DIR) + "/Lumbrix.ini")));
        extra = imports.File("extra.ini");
        ASSERT_TRUE(WriteWholeFile(extra, ReadWholeFile(std::string(LUMBRIX_TEST_DATA_DIR) + "/extra.ini")));
        l1 = {L1Module("L1_SEARCH", 1, {{"SEARCH_H", 1}, {"SEARCH_M", 0}}),
              L1Module("L1_MEAS", 1, {{"MEAS_H", 1}, {"MEAS_M", 1}})};
        ps = {{1, Module("MOD_RRC", 1, {0})}, {2, Module("MOD_MM", 1, {1})}};
        saps = {{1, Sap("RRC_MM_SAP", 0x12)}, {2, Sap("MM_CC_SAP", 0x1A)}};
        slavePs = {{7, Module("MOD_MM", 1)}};
        slaveSaps = {{3, Sap("RRC_MM_SAP", 0x01)}};
        AddEnum(db, "lumbrix_default_filter_info", {"V1", "V2"});
        AddEnum(db, "@modem_type", {"gsm_modem"});
        AddEnum(db, "@modem_type_gsm", {"L1_MEAS"});
        list.SetDocument(&db, &imported);
        list.SetFilterSources(&ps, &saps, &slavePs, &slaveSaps, &l1);
        list.SetMessageSink([this](const std::string& m) { messages.push_back(m); });
        list.SetLogSink([this](const std::string& m) { logged.push_back(m); });
    }
    void TearDown() override {
        ResetProgramFolder();
        TraceClassNames().clear();
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const FilterSetting& f : filters)
            names.push_back(f.name);
        return names;
    }
    int Position(const std::string& name) const {
        for (size_t i = 0; i < filters.size(); ++i)
            if (filters[i].name == name)
                return static_cast<int>(i);
        return -1;
    }

    TempDir folder;
    TempDir imports;
    std::string extra;
    std::vector<L1ModuleEntry> l1;
    PsModuleMap ps, slavePs;
    PsSapMap saps, slaveSaps;
    TargetTypeDB db;
    std::vector<std::string> imported;
    std::vector<FilterSetting> filters;
    DefaultFilterList list{filters};
    std::vector<std::string> messages;
    std::vector<std::string> logged;
};

TEST_F(DefaultFilters, NamesAndGroupsOfTheFileAndAnImport) {
    imported.push_back(extra);
    ASSERT_TRUE(list.LoadDefaultFilters());
    const std::vector<std::string> expected = {
        "Alpha",      "Alpha2",      "Beta",       "Mine",       "Theirs@noshow", "TheirsAliased@noshow",
        "Renamed",    "Gamma",       "Gamma@V2",   "Delta",      "Delta@V2",      "Delta@V1",
        "(PS) Radio", "(MMI) Calls", "(Custom)",   "#extra.ini_Name"};
    EXPECT_EQ(Names(), expected);
    EXPECT_TRUE(messages.empty());

    const struct {
        const char* name;
        DefaultFilterGroup group;
    } cases[] = {
        {"Alpha", DefaultFilterGroup::Others},          // "DefaultFilter_Alpha"
        {"Beta", DefaultFilterGroup::Others},           // "Beta"
        {"Mine", DefaultFilterGroup::Others},           // OnlyInTool = lUMBRIX
        {"Theirs@noshow", DefaultFilterGroup::Hidden},  // another tool
        {"TheirsAliased@noshow", DefaultFilterGroup::Hidden}, // another tool and an alias
        {"Renamed", DefaultFilterGroup::Others},        // the alias alone
        {"Gamma@V2", DefaultFilterGroup::Hidden},       // "@" after the first character
        {"@Lead", DefaultFilterGroup::Others},          // "@" first
        {"(PS) Radio", DefaultFilterGroup::Ps},
        {"(MMI) Calls", DefaultFilterGroup::Mmi},
        {"(Custom)", DefaultFilterGroup::TopLevel},
        {"#extra.ini_Name", DefaultFilterGroup::Import},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GroupOfDefaultFilter(c.name), c.group) << c.name;
}

TEST_F(DefaultFilters, NamesOnlyEntriesStartOffAndImportsComeWhole) {
    ASSERT_TRUE(list.LoadDefaultFilters());
    const size_t first = list.ImportFile(extra);
    ASSERT_EQ(first, 15u);
    ASSERT_EQ(imported, std::vector<std::string>{extra});

    // An entry of "Lumbrix.ini" before the content pass holds its name only.
    FilterSetting namesOnly;
    namesOnly.name = "Alpha";
    EXPECT_EQ(filters[0], namesOnly);
    // Its content comes from its section: the starting filter with every
    // module off, then the section's lines ("L1_SEARCH" and "MOD_RRC" on);
    // the SAPs as the starting filter has them.
    const FilterSetting alpha = list.FilterAt(0);
    EXPECT_EQ(alpha.name, "Alpha");
    EXPECT_EQ(alpha.l1Modules[0].on, 1);
    EXPECT_EQ(alpha.l1Modules[1].on, 0);
    EXPECT_EQ(alpha.l1Modules[1].classes[0].on, 0);
    EXPECT_EQ(alpha.psModules.at(1).on, 1);
    EXPECT_EQ(alpha.psModules.at(2).on, 0);
    EXPECT_EQ(alpha.psModules.at(2).classOn[1], 0);
    EXPECT_EQ(alpha.slavePsModules.at(7).on, 0);
    EXPECT_EQ(alpha.psSaps, saps);
    // A hidden entry of another tool still has its section's lines.
    const FilterSetting theirs = list.FilterAt(Position("Theirs@noshow"));
    EXPECT_EQ(theirs.psModules.at(2).on, 1);
    EXPECT_EQ(theirs.psModules.at(1).on, 0);
    EXPECT_EQ(list.FilterAt(-1), FilterSetting{});
    EXPECT_EQ(list.FilterAt(static_cast<int>(filters.size())), FilterSetting{});

    const FilterSetting& name = filters[first];
    EXPECT_EQ(list.FilterAt(static_cast<int>(first)), name);
    EXPECT_EQ(name.name, "#extra.ini_Name");
    EXPECT_EQ(name.l1Modules[1].on, 1);
    EXPECT_EQ(name.l1Modules[1].classes[1].on, 1);
    EXPECT_EQ(name.l1Modules[0].on, 0);
    EXPECT_EQ(name.psModules.at(2).on, 1);
    EXPECT_EQ(name.psModules.at(2).classOn[1], 0); // TRACE_ALLOFF
    EXPECT_EQ(name.psSaps.at(2).flags, 0x92);      // level 2, Local(64)
    EXPECT_EQ(name.psSaps.at(1).flags, 0x12);      // not set: the source's

    // The import is read again by every rebuild.
    ASSERT_TRUE(list.LoadDefaultFilters());
    EXPECT_EQ(filters.size(), 16u);
}

TEST_F(DefaultFilters, ChoosingTwoLogsThemAndUnitesThem) {
    ASSERT_TRUE(list.LoadDefaultFilters());
    ASSERT_TRUE(list.Confirm({Position("Alpha"), Position("Beta")}));
    EXPECT_EQ(logged, std::vector<std::string>{"Set default filter:  Alpha  Beta."});
    const FilterSetting& r = list.Result();
    // Alpha switches MOD_RRC on, Beta leaves it off: on.
    EXPECT_EQ(r.psModules.at(1).on, 1);
    EXPECT_EQ(r.psModules.at(1).classOn, (std::array<uint8_t, 16>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(r.psModules.at(2).on, 1);
    EXPECT_EQ(r.psModules.at(2).classOn[1], 1);
    EXPECT_EQ(r.psModules.at(2).classOn[0], 0);
    EXPECT_EQ(r.slavePsModules.at(7).on, 1);
    EXPECT_EQ(r.l1Modules[0].on, 1); // Alpha's L1_SEARCH
    EXPECT_EQ(r.l1Modules[0].classes[1].on, 1);
    EXPECT_EQ(r.l1Modules[1].on, 0);
    // Beta sets RRC_MM_SAP to 4: the larger level, the source's size code.
    EXPECT_EQ(r.psSaps.at(1).flags, 0x14);
    // No section sets MM_CC_SAP: the source's value.
    EXPECT_EQ(r.psSaps.at(2).flags, 0x1A);
    EXPECT_EQ(r.slaveSaps.at(3).flags, 0x04);
    EXPECT_EQ(list.SelectedIndices(), (std::vector<int>{0, 2}));
    EXPECT_EQ(list.ResolvedIndices(), (std::vector<int>{0, 2}));
}

TEST_F(DefaultFilters, VariantsOfTheDatabaseReplaceTheirFilter) {
    ASSERT_TRUE(list.LoadDefaultFilters());
    // A variant section for the second variant only: it is used.
    ASSERT_TRUE(list.Confirm({Position("Gamma")}));
    EXPECT_EQ(list.ResolvedIndices(), std::vector<int>{Position("Gamma@V2")});
    EXPECT_EQ(list.Result().psModules.at(2).on, 1);
    EXPECT_EQ(list.Result().psModules.at(1).on, 0);
    // Sections for both: the first variant in enumeration order wins,
    // whatever the order in the file.
    ASSERT_TRUE(list.Confirm({Position("Delta")}));
    EXPECT_EQ(list.ResolvedIndices(), std::vector<int>{Position("Delta@V1")});
    EXPECT_EQ(list.Result().psModules.at(2).classOn[0], 1);
    EXPECT_EQ(logged.back(), "Set default filter:  Delta@V1.");
}

TEST_F(DefaultFilters, NothingChosenIsRefused) {
    ASSERT_TRUE(list.LoadDefaultFilters());
    EXPECT_FALSE(list.Confirm({}));
    EXPECT_EQ(messages, std::vector<std::string>{"You didn't select any default filter."});
    EXPECT_TRUE(logged.empty());
    EXPECT_EQ(list.Result().psModules, ps); // still the starting filter
}

TEST_F(DefaultFilters, ApplyByName) {
    // With variants: Delta's first variant.
    ASSERT_TRUE(list.ApplyDefaultFilter("Delta"));
    EXPECT_EQ(list.ResolvedIndices(), std::vector<int>{11});
    EXPECT_EQ(list.Result().psModules.at(2).classOn[0], 1);
    // Without a variant section: the filter itself.
    ASSERT_TRUE(list.ApplyDefaultFilter("Alpha"));
    EXPECT_EQ(list.ResolvedIndices(), std::vector<int>{0});
    EXPECT_EQ(list.Result().psModules.at(1).on, 1);
    EXPECT_EQ(list.Result().l1Modules[0].classes[1].on, 1);
    // A modem-type line: "gsm" lists L1_MEAS.
    ASSERT_TRUE(list.ApplyDefaultFilter("(Custom)"));
    EXPECT_EQ(list.Result().l1Modules[1].on, 1);
    EXPECT_EQ(list.Result().l1Modules[0].on, 0);
    EXPECT_FALSE(list.ApplyDefaultFilter("Unknown"));
    // Without a variant enumeration the name alone counts.
    TargetTypeDB plain;
    list.SetDocument(&plain, &imported);
    ASSERT_TRUE(list.ApplyDefaultFilter("Gamma"));
    EXPECT_EQ(list.ResolvedIndices(), std::vector<int>{7});
}

TEST_F(DefaultFilters, NoDocumentOrNoSourcesReadNothing) {
    list.SetDocument(nullptr, nullptr);
    EXPECT_FALSE(list.LoadDefaultFilters());
    EXPECT_FALSE(list.ApplyDefaultFilter("Alpha"));
    EXPECT_TRUE(filters.empty());
    list.SetDocument(&db, &imported);
    list.SetFilterSources(&ps, &saps, nullptr, &slaveSaps, &l1);
    EXPECT_FALSE(list.LoadDefaultFilters());
}

TEST_F(DefaultFilters, AFileChangedBetweenThePassesKeepsTheFirstPassEntry) {
    ASSERT_TRUE(list.LoadDefaultFilters());
    // "Alpha" and "Alpha2" trade places in the file.
    std::string text = ReadWholeFile(folder.File("Lumbrix.ini"));
    text = "[Alpha2]\nMOD_RRC = TRACE_ALLON\n\n" + text;
    ASSERT_TRUE(WriteWholeFile(folder.File("Lumbrix.ini"), text));
    ASSERT_TRUE(list.Confirm({0, 2}));
    // Section 0 now forms "Alpha2": entry 0 ("Alpha") stays as made, the
    // starting filter with every module off.
    EXPECT_EQ(filters[0].name, "Alpha");
    EXPECT_EQ(list.FilterAt(0).psModules.at(1).on, 0);
    EXPECT_EQ(list.FilterAt(0).psModules.at(2).on, 0);
    EXPECT_EQ(list.Result().psModules.at(1).on, 0);
}

TEST_F(DefaultFilters, ABrokenSectionIsReportedAndKeepsTheOthersInPlace) {
    ASSERT_TRUE(WriteWholeFile(folder.File("Lumbrix.ini"),
                               "[One]\nMOD_RRC = TRACE_ALLON\n[Broken]\nno equals sign\n[Two]\nMOD_MM = TRACE_ALLON\n"));
    ASSERT_TRUE(list.LoadDefaultFilters());
    EXPECT_EQ(Names(), (std::vector<std::string>{"One", "Two"}));
    EXPECT_EQ(messages, std::vector<std::string>{"Expact \"=\" after \"no equals sign\" in section [Broken]."});
    ASSERT_TRUE(list.Confirm({1}));
    EXPECT_EQ(list.Result().psModules.at(2).on, 1);
    EXPECT_EQ(list.Result().psModules.at(1).on, 0);
}

TEST_F(DefaultFilters, ASectionWrittenTwiceIsOneFilterOfBothBlocks) {
    // The alias and the lines of the second block count; a malformed line in
    // a later block hides the whole section.
    ASSERT_TRUE(WriteWholeFile(folder.File("Lumbrix.ini"),
                               "[One]\r\nMOD_RRC = TRACE_ALLON\r\n[Two]\nMOD_MM = TRACE_ALLON\n"
                               "[Three]\nMOD_MM = TRACE_ALLON\n[ONE]\nLumbrixAlias = \"First\"\n"
                               "MOD_MM = TRACE_STATE\n[three]\nbroken\n"));
    ASSERT_TRUE(list.LoadDefaultFilters());
    EXPECT_EQ(Names(), (std::vector<std::string>{"First", "Two"}));
    EXPECT_EQ(messages, std::vector<std::string>{"Expact \"=\" after \"broken\" in section [Three]."});
    const FilterSetting first = list.FilterAt(0);
    EXPECT_EQ(first.psModules.at(1).on, 1);
    EXPECT_EQ(first.psModules.at(2).on, 1);
    EXPECT_EQ(first.psModules.at(2).classOn[0], 0);
    EXPECT_EQ(first.psModules.at(2).classOn[1], 1);
    ASSERT_TRUE(list.ApplyDefaultFilter("Two"));
    EXPECT_EQ(list.Result().psModules.at(1).on, 0);
    EXPECT_EQ(list.Result().psModules.at(2).on, 1);
}

TEST_F(DefaultFilters, ManySectionsAreListedAndTheChosenOnesRead) {
    constexpr int kSections = 5000;
    std::string text;
    for (int i = 0; i < kSections; ++i)
        text += "[F" + std::to_string(i) + "]\n" + (i % 2 ? "MOD_MM = TRACE_ALLON\n" : "MOD_RRC = TRACE_ALLON\n");
    ASSERT_TRUE(WriteWholeFile(folder.File("Lumbrix.ini"), text));
    ASSERT_TRUE(list.LoadDefaultFilters());
    ASSERT_EQ(filters.size(), static_cast<size_t>(kSections));
    EXPECT_EQ(filters[4321].name, "F4321");
    // The chosen entries, in any order, get their own section's content.
    ASSERT_TRUE(list.Confirm({4998, 3}));
    EXPECT_EQ(list.FilterAt(4998).psModules.at(1).on, 1);
    EXPECT_EQ(list.FilterAt(4998).psModules.at(2).on, 0);
    EXPECT_EQ(list.FilterAt(3).psModules.at(2).on, 1);
    EXPECT_EQ(list.FilterAt(3).psModules.at(1).on, 0);
    // The others still hold their names only.
    EXPECT_EQ(filters[4].psModules.size(), 0u);
    EXPECT_EQ(list.Result().psModules.at(1).on, 1);
    EXPECT_EQ(list.Result().psModules.at(2).on, 1);
    ASSERT_TRUE(list.ApplyDefaultFilter("F4999"));
    EXPECT_EQ(list.Result().psModules.at(2).on, 1);
    EXPECT_EQ(list.Result().psModules.at(1).on, 0);
}

TEST_F(DefaultFilters, AFileImportedTwiceIsListedOnce) {
    ASSERT_TRUE(list.LoadDefaultFilters());
    const size_t first = list.ImportFile(extra);
    EXPECT_EQ(list.ImportFile(extra), first + 1);
    EXPECT_EQ(imported, std::vector<std::string>{extra});
    EXPECT_EQ(filters.size(), first + 1);
    ASSERT_TRUE(list.LoadDefaultFilters());
    EXPECT_EQ(filters.size(), first + 1);
}

TEST_F(DefaultFilters, TextsOfTheDialog) {
    EXPECT_EQ(SelectedDefaultFiltersText({"A", "B"}), "A  B  ");
    EXPECT_EQ(SetDefaultFilterLine({"A", "B"}), "Set default filter:  A  B.");
    EXPECT_EQ(SetDefaultFilterLine({}), "Set default filter:.");
    // Names longer than any fixed buffer come through whole.
    const std::string longName(3000, 'x');
    EXPECT_EQ(SetDefaultFilterLine({longName}).size(), 3000u + 22u);
}

TEST_F(DefaultFilters, TheFileIsFoundInTheProgramFolder) {
    std::vector<std::string> missing;
    EXPECT_EQ(FindDefaultFilterFile([&](const std::string& m) { missing.push_back(m); }),
              folder.File("Lumbrix.ini"));
    EXPECT_TRUE(missing.empty());
}

} // namespace
