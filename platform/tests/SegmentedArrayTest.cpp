/*
 * Exercises a growable array kept in fixed-size blocks behind a directory, and the sorted
 * key/value table built on top of it. Two counts run through the tests: Count() is the number of
 * entries held, while TableCount() is the number that the value lookups and the file format go by.
 * AppendIfChanged raises both, plain Append only the first, and Clear empties the entries but
 * leaves the table count. Lookups take the last entry not above the key, fall back to the first
 * entry for smaller keys, and to the default value when there is nothing to read.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "SegmentedArray.h"
#include "TempDir.h"

namespace {

// Goes through AppendIfChanged, so the entries count as table entries; a pair whose value equals
// the one before it would be dropped. Keys must be given in ascending order for the floor
// searches.
SegmentedArray<KeyValue32> Table32(const std::vector<KeyValue32>& entries) {
    SegmentedArray<KeyValue32> t;
    t.InitSmallBlocks();
    for (const auto& e : entries)
        t.AppendIfChanged(e.key, e.value);
    return t;
}

// Flushes and rewinds first, since a stream must be repositioned between writing and reading. The
// stream stays open and belongs to the caller.
std::string FileBytes(FILE* f) {
    std::fflush(f);
    std::rewind(f);
    std::string bytes;
    // An int, not a char, so that a 0xFF byte in the data is not taken for EOF.
    int c;
    while ((c = std::fgetc(f)) != EOF)
        bytes.push_back(static_cast<char>(c));
    return bytes;
}

// The stream is handed over at its start, ready to read; the caller closes it, which also removes
// the temporary file.
FILE* FileWith(const std::string& bytes) {
    FILE* f = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::rewind(f);
    return f;
}

} // namespace

TEST(SegmentedArray, FloorSearchTable) {
    auto t = Table32({{10, 100}, {20, 200}, {30, 300}});
    struct Case {
        int32_t key;
        int64_t index;
        uint32_t value;
    };
    // Key 25 lies between 20 and 30 and gives entry 1; 35 is past the end and gives the last
    // entry; 5 and -7 are below the first key and give entry 0 rather than a failure.
    const Case cases[] = {
        {20, 1, 200}, {25, 1, 200}, {5, 0, 100}, {35, 2, 300}, {10, 0, 100}, {30, 2, 300}, {-7, 0, 100},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(t.FindFloorIndex(c.key), c.index) << "key " << c.key;
        EXPECT_EQ(t.GetFloorValue(c.key), c.value) << "key " << c.key;
    }
}

// The search from a hint answers what the plain search answers, whichever
// way the keys walk (ascending by one, descending, in jumps, below the first
// and past the last key, across the small blocks' boundaries), and a hint
// left by a longer table or a cleared one is only a hint.
TEST(SegmentedArray, FloorSearchFromAHintAgreesWithTheSearch) {
    SegmentedArray<KeyValue32> t;
    t.InitSmallBlocks();
    // Each value differs from the one before, so AppendIfChanged keeps every key: 472 entries,
    // from -300 to 2997.
    for (int32_t k = -300; k < 3000; k += 7)
        t.AppendIfChanged(k, static_cast<uint32_t>(k + 1000000));
    std::vector<std::pair<const char*, std::vector<int32_t>>> walks;
    std::vector<int32_t> up, down, jumps;
    for (int32_t k = -320; k < 3020; ++k)
        up.push_back(k);
    down.assign(up.rbegin(), up.rend());
    // A fixed seed makes the jumps the same on every run, so a failure can be repeated. The
    // multiplication wraps, which is well defined for unsigned numbers.
    uint32_t seed = 11;
    for (int i = 0; i < 3000; ++i) {
        seed = seed * 1103515245u + 12345u;
        // Gives keys from -350 to 3049, so the jumps also land below the first and past the last
        // key.
        jumps.push_back(static_cast<int32_t>((seed >> 8) % 3400) - 350);
    }
    walks = {{"ascending", up}, {"descending", down}, {"jumps", jumps}};
    for (const auto& [name, keys] : walks) {
        SCOPED_TRACE(name);
        // Each walk starts with -1, which is no valid index, and then carries the hint from key to
        // key. The two functions get separate hints so that neither profits from the other's.
        int64_t hint = -1, valueHint = -1;
        for (int32_t key : keys) {
            ASSERT_EQ(t.FindFloorIndexNear(key, hint), t.FindFloorIndex(key)) << "key " << key;
            // The call also writes the index it found back into the hint, for the next key to
            // start from.
            EXPECT_EQ(hint, t.FindFloorIndex(key));
            ASSERT_EQ(t.GetFloorValueNear(key, valueHint), t.GetFloorValue(key)) << "key " << key;
        }
    }
    // Points five entries past the end: 477 for a table of 472.
    int64_t stale = t.Count() + 5;
    EXPECT_EQ(t.FindFloorIndexNear(40, stale), t.FindFloorIndex(40));
    auto small = Table32({{10, 100}, {20, 200}});
    int64_t fromLonger = 400;
    EXPECT_EQ(small.GetFloorValueNear(25, fromLonger), 200u);
    small.Clear();
    small.SetDefaultValue(9);
    // After Clear no index is valid, so the search gives -1 and the value lookup gives the
    // default, whatever the hint says.
    EXPECT_EQ(small.FindFloorIndexNear(25, fromLonger), -1);
    EXPECT_EQ(small.GetFloorValueNear(25, fromLonger), 9u);
}

TEST(SegmentedArray, FloorSearchSignedAndUnsignedKeys) {
    SegmentedArray<KeyValue32> t;
    // Ascending as unsigned numbers: 0x80000000 is negative as a signed key.
    t.Append({1, 1});
    t.Append({static_cast<int32_t>(0x80000000u), 2});
    t.Append({static_cast<int32_t>(0xF0000000u), 3});
    struct Case {
        uint32_t key;
        int64_t unsignedIndex;
    };
    // 0x90000000 lies between the second and third keys and gives index 1. Compared as signed
    // numbers, the stored keys would not be ascending and the search could not rely on their
    // order.
    const Case cases[] = {{0, 0}, {1, 0}, {5, 0}, {0x80000000u, 1}, {0x90000000u, 1}, {0xFFFFFFFFu, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(t.FindFloorIndexUnsigned(c.key), c.unsignedIndex) << std::hex << c.key;

    SegmentedArray<KeyValue32> s;
    for (int32_t k : {-50, -5, 3})
        s.Append({k, 0});
    // With negative keys the floor is the next one down: -6 lies between -50 and -5 and gives
    // entry 0, while -5 is an exact match for entry 1.
    EXPECT_EQ(s.FindFloorIndex(-6), 0);
    EXPECT_EQ(s.FindFloorIndex(-5), 1);
    EXPECT_EQ(s.FindFloorIndex(0), 1);
    EXPECT_EQ(s.FindFloorIndex(100), 2);
}

TEST(SegmentedArray, FloorSearchOnEmptyAndClearedArrays) {
    SegmentedArray<KeyValue64> t;
    EXPECT_EQ(t.FindFloorIndex(1), -1) << "never held a block";
    t.SetDefaultValue(77);
    EXPECT_EQ(t.GetFloorValue(1), 77u);
    t.AppendIfChanged(4, 9);
    // Key 1 is below the only key, 4, and so gives the first entry; -1 is kept for an array
    // without entries.
    EXPECT_EQ(t.FindFloorIndex(1), 0);
    t.Clear();
    EXPECT_EQ(t.FindFloorIndex(1), -1);
    // Clear keeps the table count (owners reset it): the lookup must not
    // touch an entry that is gone.
    EXPECT_EQ(t.TableCount(), 1);
    EXPECT_EQ(t.GetFloorValue(1), 77u);
}

// Code that fills a table with plain Append has to call SetTableCount itself; until then
// GetFloorValue answers with the default although the entries are there.
TEST(SegmentedArray, GetFloorValueUsesTableCountNotEntries) {
    SegmentedArray<KeyValue32> t;
    t.SetDefaultValue(5);
    t.Append({1, 10});
    t.Append({2, 20});
    EXPECT_EQ(t.Count(), 2);
    EXPECT_EQ(t.GetFloorValue(2), 5u) << "plain Append does not count";
    t.SetTableCount(2);
    EXPECT_EQ(t.GetFloorValue(2), 20u);
    t.GetFloorValue(2) = 21; // a reference into the entry
    EXPECT_EQ(t.At(1).value, 21u);
}

// Only the last value is compared, not all earlier ones: 500 is stored at key 0, dropped at key 7,
// and stored again at key 9 because 501 came between. A table thus holds one entry per change, at
// the key where the change began.
TEST(SegmentedArray, AppendIfChangedComparesTheLastCountedValue) {
    SegmentedArray<KeyValue64> t;
    EXPECT_TRUE(t.AppendIfChanged(0, 500));
    EXPECT_FALSE(t.AppendIfChanged(7, 500)) << "same value, whatever the key";
    EXPECT_TRUE(t.AppendIfChanged(8, 501));
    EXPECT_TRUE(t.AppendIfChanged(9, 500));
    ASSERT_EQ(t.Count(), 3);
    EXPECT_EQ(t.TableCount(), 3);
    EXPECT_EQ(t.At(1).key, 8);
    EXPECT_EQ(t.At(1).reserved, 0u);
    EXPECT_EQ(t.At(2).value, 500u);
}

// Searches the other way round, from a value to the key where it was reached. This needs values
// that ascend as unsigned numbers.
TEST(SegmentedArray, SearchByValueOnWideTables) {
    SegmentedArray<KeyValue64> t;
    // With no entries the key comes from the default value, which is still zero here.
    EXPECT_EQ(t.GetFloorKeyByValue(10), 0);
    t.SetDefaultValue(0x1234567800000042ull);
    EXPECT_EQ(t.GetFloorKeyByValue(10), 0x42) << "low half of the default";
    t.AppendIfChanged(1, 100);
    t.AppendIfChanged(5, 200);
    t.AppendIfChanged(9, 0x8000000000000000ull); // above the others unsigned
    struct Case {
        uint64_t value;
        int64_t index;
        int32_t key;
    };
    // 150 lies between 100 and 200 and gives key 1; 50 is below every value and still gives the
    // first entry. The largest value reaches entry 2 only if 0x8000000000000000 is compared as
    // unsigned.
    const Case cases[] = {{50, 0, 1}, {100, 0, 1}, {150, 0, 1}, {200, 1, 5}, {~0ull, 2, 9}};
    for (const auto& c : cases) {
        EXPECT_EQ(t.FindFloorIndexByValue(c.value), c.index) << c.value;
        EXPECT_EQ(t.GetFloorKeyByValue(c.value), c.key) << c.value;
    }
}

TEST(SegmentedArray, FindExactTable) {
    SegmentedArray<int32_t> a;
    EXPECT_EQ(a.FindExact(1), -1) << "empty";
    for (int32_t v : {-4, 1, 3, 5, 7, 100})
        a.Append(v);
    struct Case {
        int32_t value;
        int64_t index;
    };
    // Unlike the floor searches, a value that is not there gives -1, both in a gap (4) and beyond
    // either end (-5 and 101).
    const Case cases[] = {{-4, 0}, {1, 1}, {5, 3}, {100, 5}, {4, -1}, {-5, -1}, {101, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(a.FindExact(c.value), c.index) << c.value;
}

TEST(SegmentedArray, GrowthTable) {
    // Entries cross blocks; the directory doubles when its last slot fills and
    // the old directory stays allocated until Clear.
    struct Case {
        bool large;
        int64_t appends;
        int expectDirShift;
        int64_t expectBlocks;
        int64_t expectDirBytes;
    };
    const int64_t small = 1024, large = 16384;
    // A directory of 1024 slots takes 1024 full blocks without growing. One entry more needs block
    // 1025, so the shift goes from 10 to 11 and the bytes cover both directories: (1024 + 2048) *
    // 8 = 24576.
    const Case cases[] = {
        {true, 1, 10, 1, 1024 * 8},
        {true, large, 10, 1, 1024 * 8},
        {true, large + 1, 10, 2, 1024 * 8},
        {false, small * 1024, 10, 1024, 1024 * 8},
        {false, small * 1024 + 1, 11, 1025, (1024 + 2048) * 8},
        {true, large * 1024 + 1, 11, 1025, (1024 + 2048) * 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.large ? "large " : "small ") << c.appends);
        SegmentedArray<uint16_t> a;
        if (c.large)
            a.InitLargeBlocks();
        else
            a.InitSmallBlocks();
        EXPECT_EQ(a.AllocatedBytes(), 0) << "Init allocates nothing";
        // The cast wraps i * 7 to 16 bits; the checks below wrap it in the same way, so the values
        // still match.
        for (int64_t i = 0; i < c.appends; ++i)
            a.Append(static_cast<uint16_t>(i * 7));
        ASSERT_EQ(a.Count(), c.appends);
        EXPECT_EQ(a.DirShift(), c.expectDirShift);
        // Two bytes per uint16_t entry: 2 << 10 is 2048 bytes for a small block, 2 << 14 is 32768
        // for a large one.
        const int64_t blockBytes = int64_t{2} << (c.large ? 14 : 10);
        EXPECT_EQ(a.AllocatedBytes(), c.expectBlocks * blockBytes + c.expectDirBytes);
        // Entries keep their values across blocks and directory growth.
        for (int64_t i : {int64_t{0}, c.appends / 2, c.appends - 1})
            EXPECT_EQ(a.At(i), static_cast<uint16_t>(i * 7)) << i;
        a.Clear();
        EXPECT_EQ(a.Count(), 0);
        EXPECT_EQ(a.AllocatedBytes(), 0);
        EXPECT_EQ(a.DirShift(), c.expectDirShift) << "Clear keeps the grown directory size";
        a.Append(1);
        // After growth to shift 11 the directory takes 8 << 11 = 16384 bytes, and the smaller
        // first one is not allocated again.
        EXPECT_EQ(a.AllocatedBytes(), blockBytes + (int64_t{8} << c.expectDirShift))
            << "the next append allocates the larger directory directly";
    }
}

TEST(SegmentedArray, InitResetsConfigurationAndFreesEntries) {
    SegmentedArray<uint32_t> a;
    a.InitSmallBlocks();
    // One entry more than 1024 small blocks can hold, which makes the directory grow.
    for (uint32_t i = 0; i < 1024 * 1024 + 1; ++i)
        a.Append(i);
    EXPECT_EQ(a.DirShift(), 11);
    a.InitLargeBlocks();
    EXPECT_EQ(a.Count(), 0);
    // Init puts the directory back to its first size, where Clear would have kept the grown one.
    EXPECT_EQ(a.DirShift(), 10);
    EXPECT_EQ(a.BlockShift(), 14);
    EXPECT_EQ(a.AllocatedBytes(), 0);
}

// Fixes the file format: a 4-byte count, then the entries as they lie in memory, low byte first.
// The count is that of the table, so entries added by plain Append are left out.
TEST(SegmentedArray, WriteToFileLayoutByteForByte) {
    auto t = Table32({{1, 0x0A0B0C0D}, {-2, 7}});
    FILE* f = std::tmpfile();
    ASSERT_TRUE(t.WriteToFile(f));
    // The length is passed because the bytes contain zeros, at which a plain C string would end: 4
    // bytes of count and two entries of 8.
    const std::string expect("\x02\x00\x00\x00"
                             "\x01\x00\x00\x00\x0D\x0C\x0B\x0A"
                             "\xFE\xFF\xFF\xFF\x07\x00\x00\x00",
                             20);
    EXPECT_EQ(FileBytes(f), expect);
    std::fclose(f);

    SegmentedArray<KeyValue64> w;
    w.AppendIfChanged(3, 0x1122334455667788ull);
    w.Append({9, 0, 1}); // not counted: not written
    f = std::tmpfile();
    ASSERT_TRUE(w.WriteToFile(f));
    // A wide entry takes 16 bytes: the key, four zero bytes of the reserved field, then the 64-bit
    // value.
    const std::string expect16("\x01\x00\x00\x00"
                               "\x03\x00\x00\x00\x00\x00\x00\x00"
                               "\x88\x77\x66\x55\x44\x33\x22\x11",
                               20);
    EXPECT_EQ(FileBytes(f), expect16);
    std::fclose(f);
}

TEST(SegmentedArray, WriteToFileReportsFailure) {
    auto t = Table32({{1, 2}});
    EXPECT_FALSE(t.WriteToFile(nullptr));
    TempDir dir;
    const std::string path = dir.File("ro.bin");
    ASSERT_TRUE(WriteWholeFile(path, ""));
    // Opened for reading only, so the writes fail although the stream itself is valid.
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(t.WriteToFile(f)) << "a stream that cannot be written";
    std::fclose(f);
}

TEST(SegmentedArray, ReadFromFileRoundTripAcrossBlocks) {
    SegmentedArray<KeyValue64> t;
    for (int32_t i = 0; i < 3000; ++i)
        t.AppendIfChanged(i * 2, static_cast<uint64_t>(i) * 1000 + 1);
    t.SetDefaultValue(9);
    FILE* f = std::tmpfile();
    ASSERT_TRUE(t.WriteToFile(f));
    std::rewind(f);
    SegmentedArray<KeyValue64> r;
    r.AppendIfChanged(1, 1); // replaced by the read
    ASSERT_TRUE(r.ReadFromFile(f));
    std::fclose(f);
    ASSERT_EQ(r.Count(), 3000);
    EXPECT_EQ(r.TableCount(), 3000);
    for (int64_t i = 0; i < 3000; ++i)
        ASSERT_EQ(r.At(i).value, static_cast<uint64_t>(i) * 1000 + 1) << i;
    // Key 5 falls to key 4, which was written for i = 2: 2 * 1000 + 1 = 2001.
    EXPECT_EQ(r.GetFloorValue(5), 2001u);
}

// The count in a file may promise more than the file holds. The read then reports failure but
// keeps the complete entries it got, and sets both counts to that number, so that lookups stay
// within them.
TEST(SegmentedArray, ReadFromFileHostileCounts) {
    struct Case {
        const char* name;
        std::string bytes;
        bool ok;
        int64_t entries;
    };
    const std::string entry("\x05\x00\x00\x00\x06\x00\x00\x00", 8);
    // A count of 3 with two entries behind it keeps 2; a count of 2 with one entry and five stray
    // bytes keeps 1. A negative count reads nothing even though an entry follows, and a count of
    // zero is a valid, empty table.
    const Case cases[] = {
        {"no count", std::string("\x01\x00", 2), false, 0},
        {"count beyond the bytes", std::string("\x03\x00\x00\x00", 4) + entry + entry, false, 2},
        {"huge count, nothing behind", std::string("\xFF\xFF\xFF\x7F", 4), false, 0},
        {"negative count", std::string("\xFC\xFD\xFE\xFF", 4) + entry, false, 0},
        {"partial entry", std::string("\x02\x00\x00\x00", 4) + entry + entry.substr(0, 5), false, 1},
        {"exact", std::string("\x02\x00\x00\x00", 4) + entry + entry, true, 2},
        {"empty table", std::string("\x00\x00\x00\x00", 4), true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FILE* f = FileWith(c.bytes);
        SegmentedArray<KeyValue32> t;
        t.SetDefaultValue(42);
        EXPECT_EQ(t.ReadFromFile(f), c.ok);
        std::fclose(f);
        EXPECT_EQ(t.Count(), c.entries);
        EXPECT_EQ(t.TableCount(), c.entries) << "the count matches the entries present";
        // The floor lookup never reaches past the entries present.
        EXPECT_EQ(t.GetFloorValue(100), c.entries ? 6u : 42u);
    }
}

TEST(SegmentedArray, CopyFromKeepsConfigurationCountAndEntries) {
    SegmentedArray<KeyValue32> src;
    src.InitLargeBlocks();
    for (int32_t i = 0; i < 40000; ++i)
        src.AppendIfChanged(i, static_cast<uint32_t>(i));
    src.Append({50000, 1}); // not counted
    src.SetDefaultValue(3);

    SegmentedArray<KeyValue32> dst;
    dst.AppendIfChanged(1, 1);
    dst.CopyFrom(src);
    EXPECT_EQ(dst.BlockShift(), 14);
    EXPECT_EQ(dst.Count(), 40001);
    EXPECT_EQ(dst.TableCount(), 40000);
    EXPECT_EQ(dst.DefaultValue(), 3u);
    // 16383 and 16384 are the last entry of the first large block and the first of the second;
    // 40000 is the uncounted entry, which is copied too.
    for (int64_t i : {0, 16383, 16384, 39999, 40000})
        EXPECT_EQ(dst.At(i).key, src.At(i).key) << i;

    // Independent storage; copy construction and assignment use the same copy.
    src.At(0).value = 99;
    EXPECT_EQ(dst.At(0).value, 0u);
    SegmentedArray<KeyValue32> copy(dst);
    EXPECT_EQ(copy.Count(), 40001);
    dst.Clear();
    // Still readable after dst was cleared, so the copy shares no blocks with it.
    EXPECT_EQ(copy.At(40000).key, 50000);
    copy.CopyFrom(copy);
    EXPECT_EQ(copy.Count(), 40001) << "self copy is harmless";

    SegmentedArray<int32_t> numbers;
    for (int32_t i = 0; i < 5; ++i)
        numbers.Append(i * 10);
    SegmentedArray<int32_t> numbersCopy;
    numbersCopy.CopyFrom(numbers);
    EXPECT_EQ(numbersCopy.FindExact(30), 3);
}

TEST(SegmentedArray, MoveTransfersEntries) {
    SegmentedArray<uint64_t> a;
    // The shift leaves the low 32 bits zero, so an entry cut to 32 bits would show up as 0.
    for (uint64_t i = 0; i < 20000; ++i)
        a.Append(i << 33);
    SegmentedArray<uint64_t> b(std::move(a));
    EXPECT_EQ(a.Count(), 0);
    ASSERT_EQ(b.Count(), 20000);
    EXPECT_EQ(b.At(19999), uint64_t{19999} << 33);
    // The array moved from is empty but usable, and starts again at index 0.
    a.Append(5);
    EXPECT_EQ(a.At(0), 5u);
}
