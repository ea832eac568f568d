/*
 * Checks how a SAP's flag byte is divided and changed: bits 0 to 2 hold the level and bits 3 to 7
 * the partial logging settings. The two setter suites put one byte into a fresh map, apply a
 * setter and compare the whole byte, so damage to the other half shows. The remaining tests cover
 * absent SAPs and the conversion between the byte and the dialog's choices in both directions.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "SapFlagsMap.h"

namespace {
constexpr int kSap = 7;

struct LevelCase {
    // Level 4 on 0xDA keeps the upper five bits, 0xD8, and puts 4 below them, which gives 0xDC.
    uint8_t before;
    int level;
    uint8_t after;
};
// GoogleTest finds this by argument lookup to print a failing case; the int casts keep a uint8_t
// from appearing as a character.
void PrintTo(const LevelCase& c, std::ostream* out) {
    *out << int(c.before) << " level " << c.level;
}

class SapLevel : public testing::TestWithParam<LevelCase> {};

TEST_P(SapLevel, LevelZeroClearsTheByteOtherLevelsKeepPartialLogging) {
    SapFlagsMap map;
    map.Add(kSap, GetParam().before);
    map.SetLevel(kSap, GetParam().level);
    EXPECT_EQ(map.GetFlags(kSap), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(Cases, SapLevel,
                         testing::Values(LevelCase{0xDA, 0, 0x00}, // level 2 + local, peer, size 3
                                         LevelCase{0xDA, 4, 0xDC}, LevelCase{0xDA, 1, 0xD9},
                                         LevelCase{0x03, 4, 0x04}, LevelCase{0x00, 2, 0x02}));

struct PartialCase {
    uint8_t before;
    uint8_t value;
    bool taken;
    // 0x02 with 0xFF gives 0xF8 | 0x02 = 0xFA.
    uint8_t after;
};
void PrintTo(const PartialCase& c, std::ostream* out) {
    *out << int(c.before) << " with " << int(c.value);
}

class SapPartialLogging : public testing::TestWithParam<PartialCase> {};

TEST_P(SapPartialLogging, TakesBits3To7UnlessTheByteIsZero) {
    SapFlagsMap map;
    map.Add(kSap, GetParam().before);
    EXPECT_EQ(map.SetPartialLogging(kSap, GetParam().value), GetParam().taken);
    EXPECT_EQ(map.GetFlags(kSap), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(Cases, SapPartialLogging,
                         testing::Values(PartialCase{0x00, 0x88, false, 0x00},
                                         PartialCase{0x04, 0x88, true, 0x8C},
                                         PartialCase{0xDC, 0x00, true, 0x04}, // "All"
                                         PartialCase{0x02, 0xFF, true, 0xFA}));

TEST(SapFlagsMap, UnknownSapsReadAsZeroAndIgnoreSetters) {
    SapFlagsMap map;
    map.Add(kSap, 0x0C);
    map.Add(kSap, 0x01); // an existing entry is kept
    EXPECT_EQ(map.GetLevel(kSap), 4);
    EXPECT_EQ(map.GetPartialLogging(kSap), 0x08);
    // SetLevel returns nothing, so Contains below shows that neither setter entered SAP 99.
    map.SetLevel(99, 3);
    EXPECT_FALSE(map.SetPartialLogging(99, 0x80));
    EXPECT_FALSE(map.Contains(99));
    EXPECT_EQ(map.GetLevel(99), 0);
    EXPECT_EQ(map.GetPartialLogging(99), 0);
}

struct ChoiceCase {
    uint8_t flags;
    // 0x1A holds 3 in its size bits, but with neither 0x80 nor 0x40 set the size index is -1.
    PartialLoggingChoice choice;
};
void PrintTo(const ChoiceCase& c, std::ostream* out) {
    *out << int(c.flags);
}

class PartialLoggingDialogValues : public testing::TestWithParam<ChoiceCase> {};

TEST_P(PartialLoggingDialogValues, FollowTheFlagsAndTheLevel) {
    EXPECT_EQ(PartialLoggingChoiceFor(GetParam().flags), GetParam().choice);
}

INSTANTIATE_TEST_SUITE_P(Cases, PartialLoggingDialogValues,
                         testing::Values(ChoiceCase{0x04, {false, false, -1, true, true}},
                                         ChoiceCase{0x9C, {true, false, 3, true, true}},
                                         ChoiceCase{0x6B, {false, true, 5, false, true}},
                                         ChoiceCase{0x1A, {false, false, -1, true, false}}));

TEST(PartialLoggingValue, AllIsZeroOtherChoicesCarryTheFlagsAndSize) {
    // Choices 1 to 8 store the choice less one in bits 3 to 5.
    EXPECT_EQ(PartialLoggingValue(true, true, 0), 0);
    EXPECT_EQ(PartialLoggingValue(true, false, 1), 0x80);
    EXPECT_EQ(PartialLoggingValue(false, true, 8), 0x40 | (7 << 3));
    EXPECT_EQ(PartialLoggingValue(true, true, 9), 0); // outside the list
    EXPECT_EQ(PartialLoggingBytes(PartialLoggingValue(true, false, 4)), 128);
}
} // namespace
