// The layer-1 frame index: one entry per frame key, its floor and ceiling
// search, and its "info of Frame" block byte for byte, incrementally, read
// back and rebased for a copy of the log.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "HexBytes.h"
#include "RecordIndexTable.h"
#include "ScratchFile.h"
#include "TempDir.h"

namespace {

std::vector<int32_t> Entries(const RecordIndexTable& t) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < t.Count(); ++i)
        out.push_back(t.At(i));
    return out;
}

TEST(RecordIndexTable, OneEntryPerFrameKey) {
    RecordIndexTable t;
    EXPECT_EQ(t.LastKey(), -1);
    t.Append(-1, 0); // the key of an empty table: nothing
    t.Append(10, 0);
    t.Append(10, 1); // same frame
    t.Append(11, 2);
    t.Append(11, 3);
    t.Append(10, 4); // a key again after another one is a new frame
    EXPECT_EQ(Entries(t), (std::vector<int32_t>{0, 2, 4}));
    EXPECT_EQ(t.GetCount(), 3);
    EXPECT_EQ(t.LastKey(), 10);
    t.Clear();
    EXPECT_EQ(t.Count(), 0);
    EXPECT_EQ(t.LastKey(), -1);
    t.Append(10, 7); // the first append after a clear always counts
    EXPECT_EQ(Entries(t), (std::vector<int32_t>{7}));
}

TEST(RecordIndexTable, AtOutsideTheTableIsMinusOne) {
    RecordIndexTable t;
    EXPECT_EQ(t.At(0), -1);
    t.Append(1, 5);
    EXPECT_EQ(t.At(-1), -1);
    EXPECT_EQ(t.At(0), 5);
    EXPECT_EQ(t.At(t.Count()), -1);
}

TEST(RecordIndexTable, SearchFindsTheFrameHoldingARecord) {
    RecordIndexTable empty;
    EXPECT_EQ(empty.Search(3), -1);
    EXPECT_EQ(empty.SearchCeiling(3), 0);

    RecordIndexTable t;
    for (int32_t i = 0; i < 4; ++i)
        t.Append(i, 10 + 10 * i); // frames start at 10, 20, 30, 40
    struct Case {
        int32_t record;
        int64_t floor;
        int64_t ceiling;
    };
    const Case cases[] = {
        {5, 0, 0},  // before the first frame
        {10, 0, 0}, // a frame's first record
        {15, 0, 1}, // inside frame 0
        {30, 2, 2}, // exact
        {39, 2, 3}, // inside frame 2
        {40, 3, 3}, // the last frame
        {99, 3, 3}, // past the last entry: the last position
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        EXPECT_EQ(t.Search(c.record), c.floor);
        EXPECT_EQ(t.SearchCeiling(c.record), c.ceiling);
    }
}

TEST(RecordIndexTable, BlocksAreWrittenIncrementallyByteForByte) {
    RecordIndexTable t;
    t.Append(1, 0);
    t.Append(2, 7);
    EXPECT_EQ(t.PendingSize(), 4 + 2 * 8);
    ScratchFile s;
    ASSERT_TRUE(t.AppendToFile(s.File()));
    EXPECT_EQ(t.SavedMark(), 2);
    EXPECT_EQ(t.PendingSize(), 4);
    ASSERT_TRUE(t.AppendToFile(s.File())); // nothing new: N = 0
    t.Append(3, 0x01020304);
    ASSERT_TRUE(t.AppendToFile(s.File()));
    EXPECT_EQ(s.Bytes(), HexBytes("02000000 | 00000000 01000000 | 07000000 01000000"
                                  "00000000"
                                  "01000000 | 04030201 01000000"));
}

TEST(RecordIndexTable, BlocksReadBackIntoOneTable) {
    // Two segments' blocks, hand-made.
    ScratchFile s;
    s.Put(HexBytes("02000000 03000000 01000000 09000000 01000000 | 01000000 0C000000 01000000"));
    RecordIndexTable t;
    t.Append(99, 1); // a table that already holds an entry keeps it
    ASSERT_TRUE(t.ReadFromFile(s.File()));
    ASSERT_TRUE(t.ReadFromFile(s.File()));
    EXPECT_EQ(Entries(t), (std::vector<int32_t>{1, 3, 9, 12}));
    EXPECT_EQ(t.SavedMark(), 4); // in the file already
    EXPECT_EQ(t.PendingSize(), 4);

    // A written table read back gives the same entries.
    RecordIndexTable source;
    for (int32_t i = 0; i < 5000; ++i)
        source.Append(i, 3 * i);
    ScratchFile out;
    ASSERT_TRUE(source.AppendToFile(out.File()));
    RecordIndexTable read;
    std::rewind(out.File());
    ASSERT_TRUE(read.ReadFromFile(out.File()));
    EXPECT_EQ(Entries(read), Entries(source));
}

TEST(RecordIndexTable, ACountTheFileCannotHoldFailsBeforeAnythingIsTaken) {
    struct Case {
        const char* name;
        const char* bytes;
        bool ok;
        std::vector<int32_t> entries; // after the entry held before
        int64_t position;             // where the file stands afterwards
    };
    const Case cases[] = {
        {"N = 0", "00000000", true, {7}, 4},
        {"N = 1 exactly", "01000000 05000000 01000000", true, {7, 5}, 12},
        {"N = 3, one entry present", "03000000 05000000 01000000 06000000", false, {7}, 4},
        {"N = 2^32 - 1", "FFFFFFFF 05000000 01000000", false, {7}, 4},
        {"N = 2^29, one entry present", "00000020 05000000 01000000", false, {7}, 4},
        {"half an entry", "01000000 0500", false, {7}, 4},
        {"cut inside N", "0100", false, {7}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFile s;
        s.Put(HexBytes(c.bytes));
        RecordIndexTable t;
        t.Append(1, 7); // an entry of an earlier block stays whatever happens
        EXPECT_EQ(t.ReadFromFile(s.File()), c.ok);
        EXPECT_EQ(Entries(t), c.entries);
        EXPECT_EQ(t.SavedMark(), c.ok ? t.Count() : 0);
        if (c.position >= 0) {
            EXPECT_EQ(ftello(s.File()), c.position);
        }
    }
    EXPECT_FALSE(RecordIndexTable().ReadFromFile(nullptr));
    EXPECT_FALSE(RecordIndexTable().AppendToFile(nullptr));
}

TEST(RecordIndexTable, AnEmptyBlockRoundTripsByteForByte) {
    // A table without entries, and one whose entries are all saved, write
    // N = 0; reading it back adds nothing and writes N = 0 again.
    RecordIndexTable empty;
    ScratchFile first;
    ASSERT_TRUE(empty.AppendToFile(first.File()));
    EXPECT_EQ(first.Bytes(), HexBytes("00000000"));
    RecordIndexTable read;
    read.Append(4, 40);
    ASSERT_TRUE(read.AppendToFile(first.File()));
    std::rewind(first.File());
    RecordIndexTable back;
    ASSERT_TRUE(back.ReadFromFile(first.File()));
    ASSERT_TRUE(back.ReadFromFile(first.File()));
    EXPECT_EQ(Entries(back), (std::vector<int32_t>{40}));
    ScratchFile second;
    ASSERT_TRUE(back.AppendToFile(second.File()));
    EXPECT_EQ(second.Bytes(), HexBytes("00000000"));
}

TEST(RecordIndexTable, AFailedWriteKeepsTheSavedMark) {
    TempDir dir;
    const std::string path = dir.File("ro.bin");
    ASSERT_TRUE(WriteWholeFile(path, ""));
    FILE* readOnly = std::fopen(path.c_str(), "rb");
    ASSERT_NE(readOnly, nullptr);
    RecordIndexTable t;
    t.Append(1, 4);
    EXPECT_FALSE(t.AppendToFile(readOnly));
    EXPECT_EQ(t.SavedMark(), 0);
    EXPECT_FALSE(t.AppendToCopy(readOnly));
    EXPECT_EQ(t.CopyMark(), 0);
    std::fclose(readOnly);
}

TEST(RecordIndexTable, ProgressRunsAfterEveryIntervalPlusOneEntries) {
    struct Case {
        int32_t interval;
        int entries;
        int calls;
    };
    const Case cases[] = {{0, 5, 5}, {2, 7, 2}, {2, 6, 2}, {500, 499, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        RecordIndexTable t;
        int calls = 0;
        EXPECT_FALSE(t.SetCallback(nullptr, 1));
        ASSERT_TRUE(t.SetCallback([&] { ++calls; }, c.interval));
        for (int i = 0; i < c.entries; ++i)
            t.Append(i, i);
        ScratchFile s;
        ASSERT_TRUE(t.AppendToFile(s.File()));
        EXPECT_EQ(calls, c.calls);
        calls = 0;
        RecordIndexTable read;
        ASSERT_TRUE(read.SetCallback([&] { ++calls; }, c.interval));
        std::rewind(s.File());
        ASSERT_TRUE(read.ReadFromFile(s.File()));
        EXPECT_EQ(calls, c.calls);
        // A copy runs no progress.
        calls = 0;
        ASSERT_TRUE(t.AppendToCopy(s.File()));
        EXPECT_EQ(calls, 0);
    }
}

// Inputs the fuzzer found: damaged blocks whose entries are read as they
// stand; the table's own save writes every entry it holds back.
TEST(RecordIndexTable, DamagedBlocksReadBackAndSaveWhole) {
    struct Case {
        const char* name;
        const char* bytes;
        std::vector<int32_t> entries;
    };
    const Case cases[] = {
        {"hostile count after an empty block", "00000000 410098CA E0EF41FD 7F000000 4103", {}},
        {"negative number", "01000000 E0EF41FD 7F000000", {-46010400}},
        {"unsorted numbers", "03000000 09000000 01000000 02000000 00000000 FFFFFFFF 01000000", {9, 2, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFile in;
        in.Put(HexBytes(c.bytes));
        RecordIndexTable t;
        while (t.ReadFromFile(in.File())) {
        }
        ASSERT_EQ(Entries(t), c.entries);
        RecordIndexTable copy;
        for (int32_t i = 0; i < t.Count(); ++i)
            copy.Append(i, t.At(i));
        ScratchFile out;
        ASSERT_TRUE(copy.AppendToFile(out.File()));
        RecordIndexTable again;
        std::rewind(out.File());
        ASSERT_TRUE(again.ReadFromFile(out.File()));
        EXPECT_EQ(Entries(again), c.entries);
    }
}

TEST(RecordIndexTable, CopyBlocksAreRebasedAndFollowTheirOwnMark) {
    RecordIndexTable t;
    t.Append(1, 0);
    t.Append(2, 5);
    ScratchFile first;
    ASSERT_TRUE(t.AppendToCopy(first.File())); // the first copy starts at record 0
    EXPECT_EQ(first.Bytes(), HexBytes("02000000 00000000 01000000 05000000 01000000"));
    EXPECT_EQ(t.CopyMark(), 2);
    EXPECT_EQ(t.SavedMark(), 0); // the log's own saves are apart

    // The next copy holds layer-1 records from 8 on: its frames from there.
    t.Append(3, 8);
    t.Append(4, 11);
    ScratchFile second;
    ASSERT_TRUE(t.AppendToCopy(second.File(), 8));
    EXPECT_EQ(second.Bytes(), HexBytes("02000000 00000000 01000000 03000000 01000000"));

    // Refilled from record 0 (a new filter): frames before the copy's first
    // record are not the copy's.
    t.Clear();
    t.Append(1, 0);
    t.Append(2, 9);
    t.Append(3, 14);
    ScratchFile third;
    ASSERT_TRUE(t.AppendToCopy(third.File(), 12));
    EXPECT_EQ(third.Bytes(), HexBytes("01000000 02000000 01000000"));
}

} // namespace
