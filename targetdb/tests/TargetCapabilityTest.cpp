/*
 * Exercises the flags that record which features a target database reports, and the choice of flow
 * control scheme made from the same kind of database. Flags are set by index, or read from the
 * version enumeration, where the presence of a name decides and its value does not. The databases
 * are described with TestTypeDb, loaded into a TargetTypeDB and then handed to the code under
 * test. A read replaces earlier flags, so the read tests set one beforehand and expect it to
 * vanish.
 */
#include <gtest/gtest.h>

#include "TargetCapability.h"

TEST(TargetCapability, SetAndTestByIndex) {
    TargetCapability caps;
    EXPECT_FALSE(caps.IsSupported(24));
    EXPECT_EQ(caps.Set(24), 0);
    EXPECT_TRUE(caps.IsSupported(24));
    EXPECT_EQ(caps.Set(39), 0);
    // Index 39 is the last flag. 0xFFFFFFFF is -1 when taken as signed, so a signed comparison
    // against the upper bound alone would accept it; both calls must fail and leave the flags as
    // they were.
    EXPECT_EQ(caps.Set(40), -1);
    EXPECT_EQ(caps.Set(0xFFFFFFFFu), -1);
    EXPECT_FALSE(caps.IsSupported(40));
    EXPECT_FALSE(caps.IsSupported(0xFFFFFFFFu));
    uint8_t bytes[TargetCapability::kCount];
    caps.CopyTo(bytes);
    for (int i = 0; i < TargetCapability::kCount; ++i)
        EXPECT_EQ(bytes[i], (i == 24 || i == 39) ? 1 : 0) << i;
    caps.Clear();
    EXPECT_FALSE(caps.IsSupported(24));
}

TEST(TargetCapability, BuiltInListHas41Names) {
    auto names = TargetCapability::FeatureNames();
    // The list is one name longer than the flags: index 40 is the end marker, which has a name but
    // no flag, so Set(40) fails.
    ASSERT_EQ(names.size(), 41u);
    EXPECT_EQ(names[0], "Lumbrix_Info_Enum_Begin");
    EXPECT_EQ(names[TargetCapability::kPsNoFn], "LUMBRIX_PS_NO_FN");
    EXPECT_EQ(names[TargetCapability::kPsNoCheckSumEnabled], "LUMBRIX_PS_NO_CHECK_SUM_ENABLED");
    EXPECT_EQ(names[TargetCapability::kTarskEnabled], "LUMBRIX_TARSK_ENABLED");
    EXPECT_EQ(names[39], "LUMBRIX_RARU_NEW_TIME_SCALE");
    EXPECT_EQ(names[40], "Lumbrix_Info_Enum_End");
}

#include <algorithm>

#include "TargetTypeDB.h"
#include "TestTargetDb.h"

namespace {
TargetTypeDB WithInfoEnum(const std::string& enumerators) {
    TestTypeDb t;
    // An empty list leaves the version enumeration out altogether. That differs from an
    // enumeration without known names: the first reads as -1, the second as 0.
    if (!enumerators.empty())
        t.Enum("Lumbrix_Version_Info_Enum", enumerators);
    t.Enum("Other_Enum", "LUMBRIX_L1_TIMESTAMP");
    TargetTypeDB db;
    EXPECT_TRUE(t.LoadInto(db));
    return db;
}
} // namespace

// Each feature name present sets exactly its own flag, whatever its value.
TEST(TargetCapability, ReadFromDatabaseSetsOneFlagPerEnumerator) {
    const auto names = TargetCapability::FeatureNames();
    for (int i = 0; i < TargetCapability::kCount; ++i) {
        TargetCapability caps;
        caps.Set(5); // replaced by the read
        TargetTypeDB db = WithInfoEnum(names[static_cast<size_t>(i)] + " = 77");
        ASSERT_EQ(caps.ReadFromDatabase(db), 0) << names[static_cast<size_t>(i)];
        for (int j = 0; j < TargetCapability::kCount; ++j)
            EXPECT_EQ(caps.IsSupported(static_cast<uint32_t>(j)), i == j) << "feature " << i << " flag " << j;
    }
}

TEST(TargetCapability, ReadFromDatabaseCases) {
    struct Case {
        const char* enumerators; // "" = no enumeration at all
        int result;
        std::vector<uint32_t> set;
    } cases[] = {
        {"", -1, {}},
        {"LUMBRIX_PS_NO_FN", 0, {22}},
        {"Lumbrix_Info_Enum_End", 0, {}},
        {"Lumbrix_Info_Enum_Begin, LUMBRIX_TARSK_ENABLED, LUMBRIX_RARU_NEW_TIME_SCALE, Lumbrix_Info_Enum_End",
         0,
         {0, 32, 39}},
        {"lumbrix_ps_no_fn, LUMBRIX_UNKNOWN", 0, {}},
    };
    for (const auto& c : cases) {
        TargetCapability caps;
        // Flag 1 is in no expected set, so it must be gone afterwards, also when the read returns
        // -1.
        caps.Set(1);
        TargetTypeDB db = WithInfoEnum(c.enumerators);
        EXPECT_EQ(caps.ReadFromDatabase(db), c.result) << c.enumerators;
        uint8_t bytes[TargetCapability::kCount];
        caps.CopyTo(bytes);
        for (uint32_t j = 0; j < TargetCapability::kCount; ++j) {
            const bool expect = std::find(c.set.begin(), c.set.end(), j) != c.set.end();
            EXPECT_EQ(bytes[j] == 1, expect) << c.enumerators << " flag " << j;
        }
        EXPECT_FALSE(caps.IsSupported(40));
    }
}

TEST(SelectFlowControlScheme, SchemeTable) {
    struct Case {
        const char* hardware; // nullptr: no version entries
        const char* software; // nullptr: no software entry
        bool softwareFlow;
        uint8_t scheme;
    } cases[] = {
        {"NEW1000_V2", "W10.32", false, 0}, // hardware flow control: 0 whatever the database holds
        {nullptr, nullptr, true, 1},        // no hardware entry
        {"NEW1000_V2", "W10.32", true, 2},  // both entries, no legacy code
        {"NEW1000_V2", nullptr, true, 1},   // no software entry
        {"chip KV6218 rev B", "W10.32", true, 1},
        {"KV6205", "W10.32", true, 1},
    };
    for (const auto& c : cases) {
        TestTypeDb t;
        // Software text without hardware text matches neither branch, so such a case would load a
        // database with no version entries.
        if (c.hardware && c.software)
            t.VersionTypedefs(c.hardware, c.software);
        else if (c.hardware)
            t.TypedefWithText("TARGET_HW_VERSION_FOR_LUMBRIX", "int", c.hardware);
        TargetTypeDB db;
        ASSERT_TRUE(t.LoadInto(db));
        EXPECT_EQ(SelectFlowControlScheme(db, c.softwareFlow), c.scheme)
            << (c.hardware ? c.hardware : "-") << " / " << (c.software ? c.software : "-") << " sw "
            << c.softwareFlow;
    }
    EXPECT_EQ(LegacyChipModelCodes().size(), 10u);
}
