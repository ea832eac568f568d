// Rebuilding the settings' colour and filter tables against a newly loaded
// target database, carried over by name.
#include <gtest/gtest.h>

#include "FilterItems.h"
#include "LumbrixDocTables.h"
#include "RegData.h"
#include "TargetTypeDB.h"

namespace {

// The tests put old tables into the settings and new ones into the engine, with the same names
// under different keys, then rebuild and check what followed the name. The saved tables pair with
// the master set and the unsaved ones with the slave set. Tables() hands out the fixture's own
// sets, so changes made by a call show up in master and slave. Colour rebuilding finds old keys
// through the saved tables, which ReconcileFilterTables replaces with the new keys, so colours
// have to be rebuilt before the filters are reconciled.
struct Fixture {
    TraceFilterSet master;
    TraceFilterSet slave;
    // A rebuilt colour array has one entry per name here, in this order. The test module's warning
    // colour therefore lands at index 1, TRACE_WARNING.
    std::vector<std::string> classNames{"TRACE_INFO", "TRACE_WARNING", "TRACE_ERROR"};
    RegData settings;
    EngineFilterTables Tables() { return {master, slave, classNames}; }
};

// A colour travels from the new module's name to the old key in savedPsModuleFilters, and from
// there to the stored array. MOD_OLD has no counterpart in the new build, so its colours go and
// three entries remain.
TEST(TraceClassColors, RenumberedModuleKeepsColoursNewModuleIsWhiteTestModuleWarns) {
    Fixture f;
    // The old build: MOD_A at 3 with colours, MOD_OLD at 4.
    f.settings.savedPsModuleFilters = {{3, Module("MOD_A")}, {4, Module("MOD_OLD")}};
    f.settings.traceClassColors.colors = {{3, {0x112233, 0, 0x445566}}, {4, {1, 2, 3}}};
    f.settings.traceClassColors.name = "kept?";
    // The new build: MOD_A renumbered to 10, a new MOD_NEW, and the test module.
    f.master.psModules = {{10, Module("MOD_A")}, {11, Module("MOD_NEW")}, {12, Module("mod_tst")}};

    RebuildTraceClassColors(f.Tables(), f.settings);

    const auto& colors = f.settings.traceClassColors.colors;
    ASSERT_EQ(colors.size(), 3u);
    // A stored 0 becomes white.
    EXPECT_EQ(colors.at(10), (std::vector<int32_t>{0x112233, kWhiteColor, 0x445566}));
    EXPECT_EQ(colors.at(11), (std::vector<int32_t>{kWhiteColor, kWhiteColor, kWhiteColor}));
    // The lower-case name is recognised as the test module just as MOD_TST is in the next test, so
    // case does not matter.
    EXPECT_EQ(colors.at(12), (std::vector<int32_t>{kWhiteColor, kTestModuleWarningColor, kWhiteColor}));
    EXPECT_TRUE(f.settings.traceClassColors.name.empty());
}

// The stored array holds one colour for three classes. Index 0 is carried over, index 1 gets the
// warning colour although the module is not new, and index 2 lies past the old array and becomes
// white.
TEST(TraceClassColors, KnownTestModuleStillGetsTheWarningColourAndShorterOldArrayGivesWhite) {
    Fixture f;
    f.settings.savedPsModuleFilters = {{1, Module("MOD_TST")}};
    f.settings.traceClassColors.colors = {{1, {0x0000AA}}};
    f.master.psModules = {{7, Module("MOD_TST")}};
    RebuildTraceClassColors(f.Tables(), f.settings);
    EXPECT_EQ(f.settings.traceClassColors.colors.at(7),
              (std::vector<int32_t>{0x0000AA, kTestModuleWarningColor, kWhiteColor}));
}

// A SAP without a usable stored colour takes the next palette entry, in the order of the new keys.
// A SAP that keeps its colour uses up no entry: otherwise SAP_ZERO, which comes after SAP_KNOWN,
// would get entry 1 instead of 0.
TEST(SapColors, KnownSapKeepsColourNewSapsCycleThroughThePalette) {
    Fixture f;
    f.settings.savedSapFilters = {{5, Sap("SAP_KNOWN")}, {6, Sap("SAP_ZERO")}};
    f.settings.sapColors.colors = {{5, 0x123456}, {6, 0}};
    f.settings.sapColors.name = "other";
    f.master.psSaps[100] = Sap("SAP_KNOWN");
    f.master.psSaps[101] = Sap("SAP_ZERO"); // stored 0: takes palette colour 0
    for (int i = 0; i < 21; ++i)
        f.master.psSaps[200 + i] = Sap("NEW_" + std::to_string(i));

    RebuildSapColors(f.Tables(), f.settings);

    const auto& colors = f.settings.sapColors.colors;
    EXPECT_EQ(colors.at(100), 0x123456);
    EXPECT_EQ(colors.at(101), kSapColorPalette[0]);
    // SAP_ZERO has used entry 0, so NEW_0 gets entry 1. With 20 entries, NEW_18 gets entry 19,
    // NEW_19 gets 20 % 20 = 0 and NEW_20 gets 1.
    for (int i = 0; i < 21; ++i)
        EXPECT_EQ(colors.at(200 + i), kSapColorPalette[(i + 1) % kSapPaletteSize]) << i;
    // The 20th new SAP after SAP_ZERO wraps to the first palette colour.
    EXPECT_EQ(colors.at(219), kSapColorPalette[0]);
    EXPECT_EQ(f.settings.sapColors.name, "SapColor");
    EXPECT_EQ(kSapColorPalette[0], 0xBFBFFF);
    EXPECT_EQ(kSapColorPalette[19], 0x808080);
}

// Two old keys share one name, so the lookup by name is ambiguous. Key 1 wins over key 2, which
// makes the result independent of later duplicates.
TEST(SapColors, DuplicateStoredNamesUseTheSmallestOldKey) {
    Fixture f;
    f.settings.savedSapFilters = {{1, Sap("S")}, {2, Sap("S")}};
    f.settings.sapColors.colors = {{1, 0xAAAAAA}, {2, 0xBBBBBB}};
    f.master.psSaps[9] = Sap("S");
    RebuildSapColors(f.Tables(), f.settings);
    EXPECT_EQ(f.settings.sapColors.colors.at(9), 0xAAAAAA);
}

// With mode 1 the settings win: their flags are copied into the engine's entries of the same name,
// and the settings then take over the engine's tables. Entries whose name has gone from the
// database, such as L1_GONE and C_GONE, drop out in that second step.
TEST(ReconcileFilterTables, LoggingModeCarriesStoredFlagsToRenumberedEntries) {
    Fixture f;
    f.settings.savedPsModuleFilters = {{3, Module("MOD_A", 1, {0, 15})}};
    f.settings.savedPsModuleFilters[3].extraFlag = 1;
    f.settings.savedSapFilters = {{4, Sap("SAP_A", 0xCB)}};
    // C2 is first in the stored list but second in the new database, so matching classes by
    // position would switch on C1.
    f.settings.savedL1Filters = {L1Module("L1_X", 1, {{"C2", 1}, {"C_GONE", 1}}), L1Module("L1_GONE", 1, {})};
    f.settings.unsavedPsModuleFilters = {{1, Module("SLAVE_M", 1, {3})}};
    f.settings.unsavedSapFilters = {{2, Sap("SLAVE_S", 3)}};

    f.master.psModules = {{20, Module("MOD_A")}, {21, Module("MOD_NEW", 1, {2})}};
    f.master.psSaps = {{30, Sap("SAP_A")}};
    f.master.l1Modules = {L1Module("L1_X", 0, {{"C1", 0}, {"C2", 0}})};
    f.slave.psModules = {{5, Module("SLAVE_M")}};
    f.slave.psSaps = {{6, Sap("SLAVE_S")}};

    ReconcileFilterTables(f.Tables(), f.settings, 1);

    const PsModuleItem& a = f.master.psModules.at(20);
    EXPECT_EQ(a.on, 1);
    EXPECT_EQ(a.classOn[0], 1);
    EXPECT_EQ(a.classOn[15], 1);
    EXPECT_EQ(a.extraFlag, 0); // the database's own flag is never carried
    // A new module keeps the flags it was loaded with.
    EXPECT_EQ(f.master.psModules.at(21).on, 1);
    EXPECT_EQ(f.master.psSaps.at(30).flags, 0xCB);
    EXPECT_EQ(f.master.l1Modules[0].on, 1);
    EXPECT_EQ(f.master.l1Modules[0].classes[0].on, 0);
    EXPECT_EQ(f.master.l1Modules[0].classes[1].on, 1);
    EXPECT_EQ(f.slave.psModules.at(5).on, 1);
    EXPECT_EQ(f.slave.psModules.at(5).classOn[3], 1);
    EXPECT_EQ(f.slave.psSaps.at(6).flags, 3);

    // The current filter is now the engine's, on the new keys.
    EXPECT_EQ(f.settings.savedPsModuleFilters, f.master.psModules);
    EXPECT_EQ(f.settings.savedSapFilters, f.master.psSaps);
    EXPECT_EQ(f.settings.savedL1Filters, f.master.l1Modules);
    EXPECT_EQ(f.settings.unsavedPsModuleFilters, f.slave.psModules);
    EXPECT_EQ(f.settings.unsavedSapFilters, f.slave.psSaps);
}

// With mode 0 the copy runs the other way. The settings have MOD_A on with class 0 and the log has
// it off with class 4; the log's state stays in the engine and replaces the settings' entry.
TEST(ReconcileFilterTables, OpeningALogKeepsTheLogsTablesAndCopiesThem) {
    Fixture f;
    f.settings.savedPsModuleFilters = {{3, Module("MOD_A", 1, {0})}};
    f.master.psModules = {{20, Module("MOD_A", 0, {4})}};
    f.master.psSaps = {{30, Sap("SAP_A", 2)}};
    f.master.l1Modules = {L1Module("L1_X", 0, {{"C1", 1}})};
    f.slave.psModules = {{5, Module("SLAVE_M", 1)}};
    const TraceFilterSet masterBefore = f.master;
    const TraceFilterSet slaveBefore = f.slave;

    ReconcileFilterTables(f.Tables(), f.settings, 0);

    EXPECT_EQ(f.master, masterBefore);
    EXPECT_EQ(f.slave, slaveBefore);
    EXPECT_EQ(f.settings.savedPsModuleFilters, f.master.psModules);
    EXPECT_EQ(f.settings.savedL1Filters, f.master.l1Modules);
    EXPECT_EQ(f.settings.unsavedPsModuleFilters, f.slave.psModules);
}

// The extra tables are rebuilt with the new keys, but an entry they did not know starts hidden
// instead of taking the database's flags. MOD_NEW is loaded on with classes 0 to 2 and still ends
// up off with no class set.
TEST(ReconcileFilterTables, OfflineVisibilityCarriesByNameAndHidesNewEntries) {
    Fixture f;
    f.settings.extraPsModuleFilters = {{3, Module("MOD_A", 1, {1})}};
    f.settings.extraSapFilters = {{4, Sap("SAP_A", 0x12)}};
    f.master.psModules = {{20, Module("MOD_A")}, {21, Module("MOD_NEW", 1, {0, 1, 2})}};
    f.master.psSaps = {{30, Sap("SAP_A", 4)}, {31, Sap("SAP_NEW", 4)}};

    ReconcileFilterTables(f.Tables(), f.settings, 0);

    const PsModuleMap& visible = f.settings.extraPsModuleFilters;
    ASSERT_EQ(visible.size(), 2u);
    EXPECT_EQ(visible.at(20).on, 1);
    EXPECT_EQ(visible.at(20).classOn[1], 1);
    EXPECT_EQ(visible.at(21).on, 0);
    EXPECT_EQ(visible.at(21).classOn, (std::array<uint8_t, 16>{}));
    // The stored 0x12 replaces the loaded 4 completely; the two are not combined.
    EXPECT_EQ(f.settings.extraSapFilters.at(30).flags, 0x12);
    EXPECT_EQ(f.settings.extraSapFilters.at(31).flags, 0);
    // The current filter keeps what the database loaded.
    EXPECT_EQ(f.settings.savedPsModuleFilters.at(21).on, 1);
}

// Filters are handled in list order on one copy of the engine's tables. Each applies its own
// entries by name and then receives the whole copy, so a later filter inherits what earlier ones
// set and the order of namedFilters affects the result.
TEST(ReconcileFilterTables, NamedFiltersShareOneWorkingCopy) {
    Fixture f;
    f.master.psModules = {{20, Module("MOD_A")}, {21, Module("MOD_B")}};
    f.master.l1Modules = {L1Module("L1_X", 0, {{"C1", 0}}), L1Module("L1_Y", 0, {})};
    FilterSetting first;
    first.name = "first";
    first.psModules = {{1, Module("MOD_A", 1, {2})}};
    first.l1Modules = {L1Module("L1_Y", 1, {})};
    FilterSetting second;
    second.name = "second";
    second.viewSlot = 1;
    second.psModules = {{2, Module("MOD_B", 1)}};
    f.settings.namedFilters = {first, second};

    ReconcileFilterTables(f.Tables(), f.settings, 0);

    const FilterSetting& a = f.settings.namedFilters[0];
    const FilterSetting& b = f.settings.namedFilters[1];
    EXPECT_EQ(a.name, "first");
    EXPECT_EQ(b.viewSlot, 1);
    EXPECT_EQ(a.psModules.at(20).on, 1);
    // MOD_B is switched on by the second filter, which has not been applied when the first
    // receives its tables.
    EXPECT_EQ(a.psModules.at(21).on, 0);
    // The second filter does not name MOD_A: it keeps what the first gave it.
    EXPECT_EQ(b.psModules.at(20).on, 1);
    EXPECT_EQ(b.psModules.at(20).classOn[2], 1);
    EXPECT_EQ(b.psModules.at(21).on, 1);
    EXPECT_EQ(a.l1Modules[1].on, 1);
    EXPECT_EQ(b.l1Modules[1].on, 1);
    // The engine is untouched without the multi-filter mode.
    EXPECT_EQ(f.master.psModules.at(20).on, 0);
}

// In multi-filter mode with logging mode 1, an empty list gets one filter, Default, filled from
// the engine's tables. With filters present, their union is written to the master.
TEST(ReconcileFilterTables, MultiFilterModeCreatesDefaultAndUnitesIntoMasterOnly) {
    Fixture f;
    f.settings.multiFilterMode = 1;
    f.master.psModules = {{20, Module("MOD_A", 1)}};
    f.slave.psModules = {{5, Module("SLAVE_M")}};
    ReconcileFilterTables(f.Tables(), f.settings, 1);
    ASSERT_EQ(f.settings.namedFilters.size(), 1u);
    EXPECT_EQ(f.settings.namedFilters[0].name, "Default");
    EXPECT_EQ(f.settings.namedFilters[0].viewSlot, 0);
    EXPECT_EQ(f.settings.namedFilters[0].psModules, f.master.psModules);
    EXPECT_EQ(f.settings.namedFilters[0].slavePsModules, f.slave.psModules);

    // With two named filters the master becomes their union; the slave stays.
    Fixture g;
    g.settings.multiFilterMode = 1;
    g.master.psModules = {{20, Module("MOD_A")}, {21, Module("MOD_B")}};
    g.master.psSaps = {{30, Sap("SAP_A", 1)}};
    g.slave.psModules = {{5, Module("SLAVE_M")}};
    FilterSetting one;
    one.psModules = {{1, Module("MOD_A", 1)}};
    one.slavePsModules = {{9, Module("SLAVE_M", 1)}};
    FilterSetting two;
    // The module itself is off and just class 7 is set, which shows that class flags are united
    // separately from the module's own flag.
    two.psModules = {{2, Module("MOD_B", 0, {7})}};
    two.psSaps = {{3, Sap("SAP_A", 0x44)}};
    g.settings.namedFilters = {one, two};
    ReconcileFilterTables(g.Tables(), g.settings, 1);
    EXPECT_EQ(g.master.psModules.at(20).on, 1);
    EXPECT_EQ(g.master.psModules.at(21).classOn[7], 1);
    // The loaded 1 does not survive: combined with the stored 0x44 it would give 0x45.
    EXPECT_EQ(g.master.psSaps.at(30).flags, 0x44);
    // The first filter turns SLAVE_M on, yet the engine's slave set keeps it off.
    EXPECT_EQ(g.slave.psModules.at(5).on, 0);
    // Opening a log (mode 0) never unites.
    Fixture h;
    h.settings.multiFilterMode = 1;
    ReconcileFilterTables(h.Tables(), h.settings, 0);
    EXPECT_TRUE(h.settings.namedFilters.empty());
}

// Modules and SAPs are looked up in separate tables: key 8 exists as a SAP and is not found as a
// module. With one filter in the list, indexes 1 and 5 are out of range and give null.
TEST(NamedFilterLookup, FindsByKeyAndRefusesAnIndexOutOfRange) {
    RegData settings;
    FilterSetting f;
    f.psModules = {{7, Module("M")}};
    f.psSaps = {{8, Sap("S")}};
    settings.namedFilters = {f};
    ASSERT_NE(FindNamedFilterModule(settings, 0, 7), nullptr);
    EXPECT_EQ(FindNamedFilterModule(settings, 0, 7)->name, "M");
    EXPECT_EQ(FindNamedFilterModule(settings, 0, 8), nullptr);
    EXPECT_EQ(FindNamedFilterModule(settings, 1, 7), nullptr);
    ASSERT_NE(FindNamedFilterSap(settings, 0, 8), nullptr);
    EXPECT_EQ(FindNamedFilterSap(settings, 5, 8), nullptr);
}

// ASSERT_TRUE needs a function returning void. On failure it leaves this helper, while the calling
// test goes on.
void AddEnumTo(TargetTypeDB& db, const std::string& name, std::vector<Enumerator> enumerators) {
    EnumContent content;
    content.byteSize = 4;
    content.enumerators = std::move(enumerators);
    ASSERT_TRUE(db.MutableEnums().InsertEnum(name, std::move(content)));
}

// FLC2_POOL_TOTAL gives the bound, 2. The enumerators are read in list order until one has a value
// of 2 or more, here the total itself. POOL_LATE comes after it and is left out, although its
// value 1 is below the bound.
TEST(PoolNames, StopAtTheFirstEnumeratorNotBelowTheTotal) {
    TargetTypeDB db;
    AddEnumTo(db, "flc2_pool_id_enum",
              {{"POOL_A", 0}, {"POOL_B", 1}, {"FLC2_POOL_TOTAL", 2}, {"POOL_LATE", 1}});
    PoolNameTable names = {{99, "stale"}};
    EXPECT_EQ(LoadPoolNames(db, names), 2u);
    EXPECT_EQ(names, (PoolNameTable{{0, "POOL_A"}, {1, "POOL_B"}}));
}

TEST(PoolNames, EmptyWithoutTheEnumerationOrItsBound) {
    TargetTypeDB db;
    PoolNameTable names = {{1, "stale"}};
    EXPECT_EQ(LoadPoolNames(db, names), 0u);
    EXPECT_TRUE(names.empty());
    AddEnumTo(db, "flc2_pool_id_enum", {{"POOL_A", 0}});
    // The stale entry is put back so that this second call has to clear the table itself. Now the
    // enumeration exists, but without FLC2_POOL_TOTAL there is no bound to read up to.
    names = {{1, "stale"}};
    EXPECT_EQ(LoadPoolNames(db, names), 0u);
    EXPECT_TRUE(names.empty());
}

} // namespace
