/*
 * Checks the conversion from target times to frame numbers against small hand-made maps. Each map
 * is fed time records through AddPoint, which keeps (key, frame) points in segments and notes in a
 * second table at which record time a segment began. MapFrame uses that table to choose the
 * segment for a record time, then extrapolates one to one from a point in it. The last two tests
 * write groups of maps as a binary section, compare it byte for byte, read it back, and feed the
 * reader damaged sections.
 */
#include "L1TimeMap.h"

#include <gtest/gtest.h>

#include <string>

#include "DecodedRecords.h"
#include "RecordIndexFormat.h"
#include "TempDir.h"

namespace {

// Type 3 records take targetTime as the key and frame as the value. Records made with the default
// time share one start time, so tests about segment choice pass their own.
L1_Trace TimeRecord(uint32_t targetTime, uint32_t frame, FileTime time = 1) {
    L1_Trace r;
    r.recordType = 3;
    r.targetTime = targetTime;
    r.frame = frame;
    r.time = time;
    return r;
}

// Keys 1000 to 1002 all lie 990 above their frames, so the first point stands for all three. At
// 1003 the frame is 20, the difference becomes 983 and a second point is needed.
TEST(L1TimeMap, StoresAPointOnlyWhereTheOffsetChanges) {
    L1TimeMap map;
    EXPECT_TRUE(map.AddPoint(TimeRecord(1000, 10)));
    EXPECT_TRUE(map.AddPoint(TimeRecord(1001, 11)));
    EXPECT_TRUE(map.AddPoint(TimeRecord(1002, 12)));
    ASSERT_EQ(map.SegmentCount(), 1);
    EXPECT_EQ(map.Segment(0).Count(), 1);
    EXPECT_TRUE(map.AddPoint(TimeRecord(1003, 20)));
    EXPECT_EQ(map.Segment(0).Count(), 2);
    EXPECT_EQ(map.LastSegmentPoints(), 2u);
    EXPECT_TRUE(map.AddPoint(TimeRecord(900, 5, 2)));
    EXPECT_EQ(map.SegmentCount(), 2) << "a key running backwards opens a segment";
    EXPECT_EQ(map.LastKey(), 900u);
    EXPECT_EQ(map.SegmentStarts().TableCount(), 2);

    L1_Trace ordinary;
    ordinary.recordType = 0;
    EXPECT_FALSE(map.AddPoint(ordinary));

    // Type 22 swaps the roles: targetTime is the value here, not the key, which is why LastKey
    // gives 5000 and not 42.
    L1_Trace ul1;
    ul1.recordType = 22;
    ul1.ul1TimeStamp = 5000;
    ul1.targetTime = 42;
    EXPECT_TRUE(map.AddPoint(ul1)) << "group 2: key ul1TimeStamp, value targetTime";
    EXPECT_EQ(map.LastKey(), 5000u);
}

// The result is the point's frame plus the distance from its key: 10 + (1005 - 1000) = 15. Keys
// before the first point count backwards from it, and 985 would give 10 - 15 = -5, which becomes
// 0.
TEST(L1TimeMap, MapFrame) {
    L1TimeMap map;
    EXPECT_EQ(map.MapFrame(1000, 5), 0u) << "empty";
    map.AddPoint(TimeRecord(1000, 10, 100));
    EXPECT_EQ(map.MapFrame(1005, 100), 15u);
    EXPECT_EQ(map.MapFrame(995, 100), 5u);
    EXPECT_EQ(map.MapFrame(985, 100), 0u) << "the frame would be negative";
    map.AddPoint(TimeRecord(1010, 30, 100));
    EXPECT_EQ(map.MapFrame(1012, 150), 32u);
    // A second segment, opened at time 200: keys map through it from then on.
    map.AddPoint(TimeRecord(50, 500, 200));
    EXPECT_EQ(map.MapFrame(60, 250), 510u);
    // Key 1005 lies before the later point at 1010, so it still counts from (1000, 10).
    EXPECT_EQ(map.MapFrame(1005, 150), 15u) << "an earlier time still finds the first segment";
}

TEST(L1TimeMap, RepeatedStartTimeKeepsSegmentNumbers) {
    L1TimeMap map;
    map.AddPoint(TimeRecord(1000, 10, 100));
    map.AddPoint(TimeRecord(500, 900, 100));  // segment 1, same start time: not entered
    map.AddPoint(TimeRecord(100, 5000, 300)); // segment 2
    ASSERT_EQ(map.SegmentStarts().TableCount(), 2);
    EXPECT_EQ(map.SegmentStarts().At(1).key, 2) << "keyed by the segment's own number";
    // The third segment gives 5000 + (110 - 100) = 5010. Taking the table position 1 as the
    // segment number would pick the segment of key 500 instead.
    EXPECT_EQ(map.MapFrame(110, 300), 5010u);
}

TEST(L1TimeMap, SectionRoundTripByteForByte) {
    std::vector<L1TimeMap> g1(2), g2(1);
    g1[0].AddPoint(TimeRecord(1000, 10, 0x1122));
    g1[0].AddPoint(TimeRecord(1003, 20, 0x1122));
    g1[0].AddPoint(TimeRecord(7, 1, 0x3344));
    TempDir dir;
    const std::string path = dir.File("maps.bin");
    FILE* f = std::fopen(path.c_str(), "wb+");
    ASSERT_TRUE(WriteL1TimeMapSection(f, g1, g2));
    // The bytes are read through a second handle opened by path, so buffered output has to reach
    // the file first.
    std::fflush(f);
    const std::string bytes = ReadWholeFile(path);
    // Integers are little-endian. The explicit lengths keep the zero bytes, at which a plain
    // literal would end. A start entry takes 16 bytes, a point 8: key 1000 is E8 03 00 00,
    // followed by its frame 10.
    const std::string expected =
        std::string("\x02\0\0\0", 4) + std::string("\x02\0\0\0", 4) +
        // map 0: two segment starts, two segments of 2 and 1 points
        std::string("\x02\0\0\0", 4) + std::string("\0\0\0\0\0\0\0\0\x22\x11\0\0\0\0\0\0", 16) +
        std::string("\x01\0\0\0\0\0\0\0\x44\x33\0\0\0\0\0\0", 16) + std::string("\x02\0\0\0", 4) +
        std::string("\x02\0\0\0", 4) + std::string("\xE8\x03\0\0\x0A\0\0\0\xEB\x03\0\0\x14\0\0\0", 16) +
        std::string("\x01\0\0\0", 4) + std::string("\x07\0\0\0\x01\0\0\0", 8) +
        // map 1 of group 1, then group 2 with one empty map
        std::string(8, '\0') + std::string("\x01\0\0\0", 4) + std::string(8, '\0');
    EXPECT_EQ(bytes, expected);

    fseeko(f, 0, SEEK_SET);
    std::vector<L1TimeMap> r1, r2;
    ASSERT_TRUE(ReadL1TimeMapSection(f, r1, r2));
    ASSERT_EQ(r1.size(), 2u);
    ASSERT_EQ(r2.size(), 1u);
    EXPECT_EQ(r1[0].SegmentCount(), 2);
    // Time 0x1200 falls between the starts 0x1122 and 0x3344, so segment 0 answers: 20 + (1004 -
    // 1003) = 21. Time 0x4000 below selects segment 1: 1 + (9 - 7) = 3.
    EXPECT_EQ(r1[0].MapFrame(1004, 0x1200), 21u);
    EXPECT_EQ(r1[0].MapFrame(9, 0x4000), 3u);
    EXPECT_EQ(r1[1].SegmentCount(), 0);
    std::fclose(f);
}

// Each section breaks off at a different field or announces more than follows. In "truncated
// points", three points need 24 bytes and 20 are there.
TEST(L1TimeMap, HostileSectionsFailCleanly) {
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"no group-1 count", std::string("\x02\0\0\0", 4)},
        {"map count beyond the file", std::string("\x02\0\0\0\xFF\xFF\xFF\x7F", 8)},
        {"segment count beyond the file",
         std::string("\x02\0\0\0\x01\0\0\0", 8) + std::string(4, '\0') + std::string("\xFF\xFF\xFF\xFF", 4)},
        {"point count beyond the file", std::string("\x02\0\0\0\x01\0\0\0", 8) + std::string(4, '\0') +
                                            std::string("\x01\0\0\0", 4) +
                                            std::string("\xFF\xFF\xFF\x0F", 4) + std::string(16, '\0')},
        {"truncated points", std::string("\x02\0\0\0\x01\0\0\0", 8) + std::string(4, '\0') +
                                 std::string("\x01\0\0\0", 4) + std::string("\x03\0\0\0", 4) +
                                 std::string(20, '\0')},
        {"no group-2 count", std::string("\x02\0\0\0\0\0\0\0", 8)},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.File("h.bin");
        ASSERT_TRUE(WriteWholeFile(path, c.bytes));
        FILE* f = std::fopen(path.c_str(), "rb");
        std::vector<L1TimeMap> g1(1), g2;
        EXPECT_FALSE(ReadL1TimeMapSection(f, g1, g2)) << c.name;
        std::fclose(f);
    }
}

} // namespace
