#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ByteStream.h"
#include "SettingsTypes.h"
#include "WorkspaceFile.h"

namespace {

// A record whose every field differs, so that a byte in the wrong place shows.
ViewPlacement VpRecord(int32_t seed) {
    ViewPlacement p;
    p.placement = {44, 2, 3, -32000 + seed, -32001, -1, -8, 10 * seed, 20 * seed, 400 + seed, 300 + seed};
    p.splitA = 0;
    p.splitB = 180 + seed;
    p.showState = 5;
    p.splitC = 70 + seed;
    p.splitD = 90 + seed;
    return p;
}

void VpPut(std::vector<uint8_t>& b, int32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}

// The record's bytes as a workspace of the given version holds them.
std::vector<uint8_t> VpBytes(const ViewPlacement& p, int32_t version) {
    std::vector<uint8_t> b;
    const WindowPlacement& w = p.placement;
    for (int32_t v : {static_cast<int32_t>(w.length), static_cast<int32_t>(w.flags), static_cast<int32_t>(w.showCmd),
                      w.minX, w.minY, w.maxX, w.maxY, w.left, w.top, w.right, w.bottom, p.splitA, p.splitB,
                      p.showState})
        VpPut(b, v);
    if (version > 118) {
        VpPut(b, p.splitC);
        VpPut(b, p.splitD);
    }
    return b;
}

void VpAppend(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes) {
    to.insert(to.end(), bytes.begin(), bytes.end());
}

TEST(ViewPlacementTest, MapIsWrittenInAscendingViewIdOrder) {
    WindowMap map;
    map.views[7] = VpRecord(7);
    map.views[3] = VpRecord(3);
    std::vector<uint8_t> out;
    ByteWriter w(&out);
    ASSERT_TRUE(WriteViewPlacementMap(w, map));

    std::vector<uint8_t> expected;
    VpPut(expected, 2);
    VpPut(expected, 3);
    VpAppend(expected, VpBytes(VpRecord(3), 136));
    VpPut(expected, 7);
    VpAppend(expected, VpBytes(VpRecord(7), 136));
    EXPECT_EQ(out, expected);
    EXPECT_EQ(out.size(), 4u + 2 * (4 + 64));
}

// Up to version 118 a record is 56 bytes and its last two values are those
// of a new entry; from 119 it is 64 bytes.
TEST(ViewPlacementTest, RecordSizeFollowsTheWorkspaceVersion) {
    struct Case {
        int32_t version;
        size_t recordBytes;
        int32_t splitC, splitD;
    };
    const Case cases[] = {{118, 56, 0, 0}, {119, 64, 79, 99}, {136, 64, 79, 99}};
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes;
        VpPut(bytes, 1);
        VpPut(bytes, 9);
        VpAppend(bytes, VpBytes(VpRecord(9), c.version));
        ASSERT_EQ(bytes.size(), 8 + c.recordBytes) << c.version;
        VpPut(bytes, 0x5A5A5A5A); // what follows the map in the file

        ByteReader in(bytes);
        WindowMap map;
        ReadViewPlacementMap(in, map, c.version);
        ASSERT_TRUE(in.Ok()) << c.version;
        EXPECT_EQ(in.Position(), 8 + c.recordBytes) << c.version;
        ViewPlacement expected = VpRecord(9);
        expected.splitC = c.splitC;
        expected.splitD = c.splitD;
        EXPECT_EQ(map.views, (std::map<int32_t, ViewPlacement>{{9, expected}})) << c.version;
    }
}

// A single record of an old workspace leaves the values it does not carry.
TEST(ViewPlacementTest, OldRecordKeepsTheValuesItDoesNotCarry) {
    const std::vector<uint8_t> bytes = VpBytes(VpRecord(4), 118);
    ViewPlacement p = VpRecord(1);
    ByteReader in(bytes);
    ReadViewPlacement(in, p, 118);
    ASSERT_TRUE(in.AtEnd());
    ViewPlacement expected = VpRecord(4);
    expected.splitC = VpRecord(1).splitC;
    expected.splitD = VpRecord(1).splitD;
    EXPECT_EQ(p, expected);
}

TEST(ViewPlacementTest, StoredCounts) {
    struct Case {
        int32_t count;
        bool ok;
        size_t consumed;
    };
    // 1025 fails before any entry is read; 0 and less are an empty map and
    // the reading goes on after the count.
    const Case cases[] = {{1025, false, 0}, {0, true, 4}, {-1, true, 4}, {INT32_MIN, true, 4}};
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes;
        VpPut(bytes, c.count);
        VpPut(bytes, 5);
        VpAppend(bytes, VpBytes(VpRecord(5), 136));
        ByteReader in(bytes);
        WindowMap map;
        map.name = "kept";
        map.views[1] = VpRecord(1);
        ReadViewPlacementMap(in, map, 136);
        EXPECT_EQ(in.Ok(), c.ok) << c.count;
        if (c.ok) {
            EXPECT_EQ(in.Position(), c.consumed) << c.count;
        }
        EXPECT_TRUE(map.views.empty()) << c.count;
        EXPECT_EQ(map.name, "kept") << c.count;
    }
}

TEST(ViewPlacementTest, FirstOfTwoEntriesWithOneViewIdIsKept) {
    std::vector<uint8_t> bytes;
    VpPut(bytes, 3);
    VpPut(bytes, 4);
    VpAppend(bytes, VpBytes(VpRecord(1), 136));
    VpPut(bytes, 4);
    VpAppend(bytes, VpBytes(VpRecord(2), 136));
    VpPut(bytes, 6);
    VpAppend(bytes, VpBytes(VpRecord(6), 136));
    ByteReader in(bytes);
    WindowMap map;
    ReadViewPlacementMap(in, map, 136);
    ASSERT_TRUE(in.AtEnd());
    ASSERT_TRUE(in.Ok());
    EXPECT_EQ(map.views, (std::map<int32_t, ViewPlacement>{{4, VpRecord(1)}, {6, VpRecord(6)}}));
}

// Once the stream has failed nothing more is read; a record cut short is not
// entered, the ones before it stay.
TEST(ViewPlacementTest, FailedStreamReadsNothingMore) {
    std::vector<uint8_t> bytes;
    VpPut(bytes, 2);
    VpPut(bytes, 1);
    VpAppend(bytes, VpBytes(VpRecord(1), 136));
    VpPut(bytes, 2);
    VpAppend(bytes, VpBytes(VpRecord(2), 136));
    bytes.resize(bytes.size() - 3);
    ByteReader in(bytes);
    WindowMap map;
    ReadViewPlacementMap(in, map, 136);
    EXPECT_TRUE(in.Failed());
    EXPECT_EQ(map.views, (std::map<int32_t, ViewPlacement>{{1, VpRecord(1)}}));

    const size_t at = in.Position();
    ViewPlacement p = VpRecord(3);
    ReadViewPlacement(in, p, 136);
    ReadViewPlacementMap(in, map, 136);
    EXPECT_EQ(in.Position(), at);
    EXPECT_EQ(p, VpRecord(3));
    EXPECT_EQ(map.views.size(), 1u);
}

} // namespace
