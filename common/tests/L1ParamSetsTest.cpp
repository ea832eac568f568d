/*
 * Checks the binary form of an L1ParamTable, a map from set name to named lists of 32-bit
 * integers. Tables go through WriteL1ParamSets into a byte vector, and ReadL1ParamSets or
 * SkipL1ParamSets then takes the bytes back through a ByteReader that remembers failure. The tests
 * pin the byte layout, the largest sizes accepted, and what is left in the table or output when a
 * size is refused.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HexBytes.h"
#include "L1ParamSets.h"

namespace {

std::vector<uint8_t> Bytes(const L1ParamTable& sets) {
    std::vector<uint8_t> out;
    ByteWriter w(&out);
    EXPECT_TRUE(WriteL1ParamSets(w, sets));
    return out;
}

TEST(L1ParamSetsTest, StoredFormIsCountNameAndListsWithoutTerminators) {
    L1ParamTable sets;
    // Counts and lengths are four bytes, low byte first: the two sets give 02000000, the name "AB"
    // gives 02000000 4142, and the value -1 gives ffffffff.
    sets["AB"]["P"] = {7, -1};
    sets["E"]; // a set without lists
    EXPECT_EQ(Bytes(sets), HexBytes("02000000"
                                    "| 02000000 4142 | 01000000 | 01000000 50 | 02000000 07000000 ffffffff"
                                    "| 01000000 45 | 00000000"));
}

TEST(L1ParamSetsTest, SetsReadBackEqualAndAnEmptySetStaysEmpty) {
    L1ParamTable sets;
    sets["GSM"]["Tx"] = {1, 2, 3};
    sets["GSM"]["Rx"] = {};
    sets["UMTS"]["Band"] = std::vector<int32_t>(1024, -5);
    sets["EMPTY"];
    // Names of 254 bytes and the list of 1024 values above sit exactly on the limits; one more of
    // either is refused in the tests below.
    sets[std::string(254, 'n')][std::string(254, 'p')] = {9};

    const std::vector<uint8_t> bytes = Bytes(sets);
    ByteReader r(bytes);
    L1ParamTable read;
    // This entry must be gone after the read, or the comparison with the written table fails.
    read["STALE"]["x"] = {1};
    ReadL1ParamSets(r, read);
    ASSERT_TRUE(r.Ok());
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(read, sets);
    ASSERT_NE(FindL1ParamData(read, "EMPTY"), nullptr);
    EXPECT_TRUE(FindL1ParamData(read, "EMPTY")->empty());
    EXPECT_EQ(*FindL1ParamData(read, "GSM")->Find("Tx"), (IntVec{1, 2, 3}));
    EXPECT_EQ(FindL1ParamData(read, "LTE"), nullptr);
    EXPECT_EQ(FindL1ParamData(read, "GSM")->Find("tx"), nullptr);

    // Skipping has to stop exactly where reading does, so that whatever follows the table starts
    // at the right byte.
    ByteReader skipper(bytes);
    SkipL1ParamSets(skipper);
    EXPECT_TRUE(skipper.Ok());
    EXPECT_EQ(skipper.Position(), bytes.size());
}

TEST(L1ParamSetsTest, OutOfRangeCountsAndNamesFailTheReader) {
    struct Case {
        const char* what;
        const char* hex;
        bool padded;     // 300 more bytes follow, enough for any name
        size_t setsLeft; // sets read before the failure
    };
    const Case cases[] = {
        {"1025 sets", "01040000", true, 0},
        {"negative set count", "ffffffff", true, 0},
        {"set name of 255 bytes", "01000000 ff000000", true, 0},
        {"negative name length", "01000000 ffffffff", true, 0},
        {"1025 lists", "01000000 01000000 41 01040000", true, 0},
        {"list name of 255 bytes", "01000000 01000000 41 01000000 ff000000", true, 0},
        {"1025 values", "01000000 01000000 41 01000000 01000000 50 01040000", true, 0},
        {"second set cut short", "02000000 01000000 41 00000000 01000000", false, 1},
        {"name beyond the bytes", "01000000 05000000 4142", false, 0},
        {"values beyond the bytes", "01000000 01000000 41 01000000 01000000 50 02000000 01000000", false, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = HexBytes(c.hex);
        // With the padding a 255-byte name would fit, so its failure comes from the length limit
        // and not from running out of bytes.
        if (c.padded)
            bytes.resize(bytes.size() + 300, 'z');
        ByteReader r(bytes);
        L1ParamTable sets;
        sets["OLD"];
        ReadL1ParamSets(r, sets);
        EXPECT_TRUE(r.Failed()) << c.what;
        // Old content is dropped even when the first count is bad, while sets completed before the
        // failure stay.
        EXPECT_EQ(sets.size(), c.setsLeft) << c.what;
        EXPECT_EQ(sets.count("OLD"), 0u) << c.what;
    }
}

TEST(L1ParamSetsTest, FailedReaderIsNotTouched) {
    const std::vector<uint8_t> bytes = Bytes({{"A", {}}});
    ByteReader r(bytes);
    // A reader that has already failed makes the call return before it clears the table, unlike a
    // failure met during reading.
    r.Fail();
    L1ParamTable sets;
    sets["KEPT"];
    ReadL1ParamSets(r, sets);
    EXPECT_EQ(sets.count("KEPT"), 1u);
}

TEST(L1ParamSetsTest, WriterRefusesWhatNoReaderTakesBack) {
    L1ParamTable longSetName;
    longSetName[std::string(255, 's')];
    L1ParamTable longListName;
    longListName["S"][std::string(255, 'p')] = {1};
    L1ParamTable longList;
    longList["S"]["P"] = std::vector<int32_t>(1025, 0);
    L1ParamTable tooManySets;
    for (int i = 0; i < 1025; ++i)
        tooManySets[std::to_string(i)];
    for (const L1ParamTable* sets : {&longSetName, &longListName, &longList, &tooManySets}) {
        // The marker byte shows that a refused write appends nothing, not even the leading count.
        std::vector<uint8_t> out{0xAA};
        ByteWriter w(&out);
        EXPECT_FALSE(WriteL1ParamSets(w, *sets));
        EXPECT_EQ(out, std::vector<uint8_t>{0xAA});
    }
}

} // namespace
