// The "FdRt" block at its edges: entries without records, the longest
// title and one byte more, counts the file cannot hold, and a block that
// is not there in the middle of a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "ByteStream.h"
#include "FindResultMap.h"
#include "ScratchFile.h"

namespace {

// Builds "FdRt" blocks byte by byte from plain entries, feeds them to FindResultMap::ReadFromLog
// through a scratch file and compares the entries that come out. An entry here states its title
// length as a number instead of holding the text, so a test can claim a length that the bytes do
// not back. Block writes the tag, the count and then the entries; the count is a separate argument
// and may disagree with the entries given.
struct Entry {
    int32_t key;
    uint32_t titleLength;
    std::vector<uint32_t> records;
};

std::vector<uint8_t> Block(uint32_t count, const std::vector<Entry>& entries) {
    std::vector<uint8_t> out;
    ByteWriter w(&out);
    w.Bytes("FdRt");
    w.U32(count);
    for (const Entry& e : entries) {
        w.I32(e.key);
        w.U32(e.titleLength);
        // The text stops at 300 bytes: a title of 256 is still written whole, while a claimed
        // 0xFFFFFFFF does not allocate 4 GiB.
        w.Bytes(std::string(std::min<uint32_t>(e.titleLength, 300), 't'));
        w.U32(static_cast<uint32_t>(e.records.size()));
        for (uint32_t r : e.records)
            w.U32(r);
    }
    return out;
}

TEST(FindResultBlock, EntriesWithoutRecordsRoundTripByteForByte) {
    // A PS and a layer-1 result window that found nothing keep their titles.
    const std::vector<uint8_t> bytes = Block(2, {{-100, 3, {}}, {23, 0, {}}});
    ScratchFile in;
    in.Put(bytes);
    FindResultMap map;
    ASSERT_TRUE(map.ReadFromLog(in.File()));
    EXPECT_EQ(map.Entries(), (std::vector<FindResultEntry>{{-100, "ttt", {}}, {23, "", {}}}));
    ScratchFile out;
    ASSERT_TRUE(map.WriteToLog(out.File()));
    EXPECT_EQ(out.Bytes(), bytes);
}

TEST(FindResultBlock, DamagedCountsAndTitlesFailAndKeepWhatWasRead) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool ok;
        size_t entries;
    };
    // The count is taken as signed: 0x7FFFFFFF reads the one entry and then fails for want of a
    // second, while 0xFFFFFFFF is -1 and reads nothing, which counts as success.
    const Case cases[] = {
        {"longest title", Block(1, {{-100, 255, {1}}}), true, 1},
        {"title of 256", Block(1, {{-100, 256, {1}}}), false, 0},
        {"title of 2^32 - 1 after a good entry", Block(2, {{24, 1, {5}}, {-100, 0xFFFFFFFF, {}}}), false, 1},
        {"count 2^31 - 1, one entry present", Block(0x7FFFFFFF, {{-101, 2, {3, 4}}}), false, 1},
        {"count 2^32 - 1 (below 1): no results", Block(0xFFFFFFFF, {{-101, 2, {3}}}), true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFile in;
        in.Put(c.bytes);
        FindResultMap map;
        EXPECT_EQ(map.ReadFromLog(in.File()), c.ok);
        EXPECT_EQ(map.Entries().size(), c.entries);
        for (const FindResultEntry& e : map.Entries())
            EXPECT_LE(e.title.size(), FindResultMap::kMaxTitleLength);
    }
}

TEST(FindResultBlock, RecordsOutOfOrderOrRepeatedAreReadSortedAndOnce) {
    ScratchFile in;
    in.Put(Block(2, {{23, 1, {9, 2, 9, 5, 2, 0}}, {-100, 1, {7, 7, 3}}}));
    FindResultMap map;
    ASSERT_TRUE(map.ReadFromLog(in.File()));
    // Entries keep the order of the file, 23 before -100; the sorting applies to the records
    // within an entry.
    EXPECT_EQ(map.Entries(),
              (std::vector<FindResultEntry>{{23, "t", {0, 2, 5, 9}}, {-100, "t", {3, 7}}}));
}

TEST(FindResultBlock, NoTagLeavesThePositionWhereItWas) {
    ScratchFile in;
    // From offset 3 the next four bytes are "FdRx": three match the tag, the fourth does not.
    in.Put({'a', 'b', 'c', 'F', 'd', 'R', 'x', 'z'});
    ASSERT_EQ(std::fseek(in.File(), 3, SEEK_SET), 0);
    FindResultMap map;
    // An entry set beforehand shows that an absent block leaves the map's contents alone.
    ASSERT_TRUE(map.Set({-100, "kept", {9}}));
    EXPECT_TRUE(map.ReadFromLog(in.File()));
    EXPECT_EQ(std::ftell(in.File()), 3);
    EXPECT_EQ(map.Entries(), (std::vector<FindResultEntry>{{-100, "kept", {9}}}));
}

} // namespace
