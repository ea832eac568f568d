// The record index of TraceDB (positions, pairs, local times) and its index
// blocks in the log, exercised through SYS_TraceDB.
#include <gtest/gtest.h>

#include <cstring>

#include "ByteStream.h"
#include "SYS_TraceDB.h"
#include "StoreTestSupport.h"

namespace {

// The tests build an index with AddPosition, save it as a block at the end of the log with the
// block's offset patched into a slot of the current index map, then check the raw bytes or load
// the block into a second store. The usual order is Bind, AddPosition, BeginStdioWrites,
// SaveIndexIncrement.
class TraceDBIndex : public testing::Test {
protected:
    // The log format version and the time variables are process-wide, so they are reset on both
    // sides of a test; otherwise the version 3 test would leave its 4-byte slots to whichever test
    // runs next.
    void SetUp() override { ResetStoreGlobals(); }
    void TearDown() override { ResetStoreGlobals(); }

    // A store bound to the log's current index map (slot 1).
    static void Bind(TraceDB& db, TestLog& log) { BindStore(db, log, kSysIndexSlot); }
    // A file offset serves directly as string index because the string is the whole log file.
    // There is no range check: four bytes must exist from the offset on.
    static uint32_t U32At(const std::string& b, int64_t at) {
        return LoadLe32(reinterpret_cast<const uint8_t*>(b.data() + at));
    }
    static uint64_t U64At(const std::string& b, int64_t at) {
        return LoadLe64(reinterpret_cast<const uint8_t*>(b.data() + at));
    }
};

TEST_F(TraceDBIndex, PositionsCrossingA64KWindowMakePairs) {
    ACriticalSection lock;
    SYS_TraceDB db;
    EXPECT_FALSE(db.AddPosition(5)) << "nothing without the lock";
    EXPECT_EQ(db.GetCount(), 0);
    db.SetCriticalSection(&lock);
    // A position splits into a window (position >> 16) and its low 16 bits, and a pair (record
    // index, window) is made where the window changes. Here the windows are 1, 2, 2 and
    // 0x12345678, which gives the pairs (0,1), (1,2) and (3,0x12345678); record 2 reuses the pair
    // of record 1.
    ASSERT_TRUE(db.AddPosition(0x1FFFE));
    ASSERT_TRUE(db.AddPosition(0x20004));
    ASSERT_TRUE(db.AddPosition(0x2FFFF));
    ASSERT_TRUE(db.AddPosition(0x123456789ABCll));
    EXPECT_EQ(db.GetCount(), 4);
    ASSERT_EQ(db.PairCount(), 3);
    EXPECT_EQ(db.GetFilePosition(0), 0x1FFFE);
    EXPECT_EQ(db.GetFilePosition(1), 0x20004);
    EXPECT_EQ(db.GetFilePosition(2), 0x2FFFF);
    EXPECT_EQ(db.GetFilePosition(3), 0x123456789ABCll) << "positions reach 2^48";
    EXPECT_EQ(db.GetFilePosition(4), 0);
    EXPECT_EQ(db.GetFilePosition(-1), 0);
    // On disk a position takes 2 bytes and a pair 8, plus two 4-byte counts: 8 + 24 + 8 = 40. In
    // memory a position takes 4 bytes and there are no counts, so the next sum is also 40, by a
    // different route.
    EXPECT_EQ(db.IndexSaveSize(), 2 * 4 + 8 * 3 + 8);
    EXPECT_EQ(db.GetMemorySize(), 4 * 4 + 8 * 3);
}

TEST_F(TraceDBIndex, SaveIndexIncrementWritesSlotAndBlockByteForByte) {
    TestLog log;
    SYS_TraceDB db;
    Bind(db, log);
    ASSERT_TRUE(db.AddPosition(0x1FFFE));
    ASSERT_TRUE(db.AddPosition(0x20004));
    log.BeginStdioWrites();
    // Taken after the frame pages are flushed and before the save: the block is appended, so the
    // old file size is the offset the slot must hold afterwards.
    const int64_t end = FileSizeOf(log.File());
    ASSERT_TRUE(db.SaveIndexIncrement(log.File()));
    std::string bytes = log.Bytes();
    EXPECT_EQ(U64At(bytes, log.Slot(kSysIndexSlot)), static_cast<uint64_t>(end));
    const std::string block = bytes.substr(static_cast<size_t>(end));
    // Position count 2, low halves 0xFFFE and 0x0004, pair count 2, then the pairs (0,1) and
    // (1,2), all little-endian: 28 bytes. The explicit lengths are needed because a string built
    // from the bare literal would end at its first zero byte.
    const std::string expected = std::string("\x02\0\0\0", 4) + std::string("\xFE\xFF\x04\x00", 4) +
                                 std::string("\x02\0\0\0", 4) + std::string("\0\0\0\0\x01\0\0\0", 8) +
                                 std::string("\x01\0\0\0\x02\0\0\0", 8);
    EXPECT_EQ(block, expected);
    EXPECT_EQ(db.SavedPositionCount(), 2);
    EXPECT_EQ(db.SavedPairCount(), 2);
    // With everything saved, just the two 4-byte counts remain in the computed size, although the
    // save that follows writes a 4-byte marker instead.
    EXPECT_EQ(db.IndexSaveSize(), 8);

    // Nothing new: the slot points at a lone empty marker.
    ASSERT_TRUE(db.SaveIndexIncrement(log.File()));
    bytes = log.Bytes();
    const int64_t second = static_cast<int64_t>(U64At(bytes, log.Slot(kSysIndexSlot)));
    EXPECT_EQ(second, end + static_cast<int64_t>(expected.size()));
    EXPECT_EQ(bytes.substr(static_cast<size_t>(second)), std::string("\xFC\xFD\xFE\xFF", 4));
}

TEST_F(TraceDBIndex, EmptyStoreWritesMarkerAndLoadsNothing) {
    TestLog log;
    SYS_TraceDB db;
    Bind(db, log);
    log.BeginStdioWrites();
    const int64_t before = FileSizeOf(log.File());
    ASSERT_TRUE(db.SaveIndexIncrement(log.File()));
    EXPECT_EQ(FileSizeOf(log.File()), before + 4);

    SYS_TraceDB fresh;
    Bind(fresh, log);
    // An empty segment that was saved loads successfully with no records. That differs from a slot
    // still zero, for which LoadIndex throws.
    EXPECT_TRUE(fresh.LoadIndex(log.File()));
    EXPECT_EQ(fresh.GetCount(), 0);
    EXPECT_EQ(fresh.ReadIndexCount(), 0);
}

TEST_F(TraceDBIndex, TwoSegmentsChainIntoOneIndex) {
    TestLog log;
    SYS_TraceDB db;
    Bind(db, log);
    std::vector<int64_t> positions;
    // Three records share a window: records 0 to 2 lie at 7, 47 and 87, record 3 at 0x10007. A
    // failing ASSERT inside the lambda leaves the lambda but not the test.
    auto add = [&](int n) {
        for (int i = 0; i < n; ++i) {
            const int64_t p =
                0x10000 * static_cast<int64_t>(positions.size() / 3) + 40 * (positions.size() % 3) + 7;
            positions.push_back(p);
            ASSERT_TRUE(db.AddPosition(p));
        }
    };
    add(100);
    // Kept now because log.Slot() follows the newest index map; once NewIndexMap has run, the
    // first segment's slot can be reached through this position alone.
    const int64_t firstMap = log.MapPosition();
    log.BeginStdioWrites();
    ASSERT_TRUE(db.SaveIndexIncrement(log.File()));
    const int64_t secondMap = log.NewIndexMap();
    // The store holds a slot offset, not the log's current map, so without this call the second
    // save would overwrite the first segment's slot.
    db.SetIndexSlot(log.Slot(kSysIndexSlot));
    add(50);
    log.BeginStdioWrites();
    ASSERT_TRUE(db.SaveIndexIncrement(log.File()));

    // The second block holds the 50 new records and pairs from index 100 on.
    const std::string bytes = log.Bytes();
    const int64_t block = static_cast<int64_t>(U64At(bytes, log.Slot(kSysIndexSlot)));
    EXPECT_EQ(U32At(bytes, block), 50u);
    // Skips the 4-byte count and the 50 two-byte low halves to reach the pair count; pair i then
    // starts at pairsAt + 4 + 8 * i with its record index. Those indices count from the start of
    // the whole log, not of the segment.
    const int64_t pairsAt = block + 4 + 2 * 50;
    const uint32_t m = U32At(bytes, pairsAt);
    ASSERT_GT(m, 0u);
    for (uint32_t i = 0; i < m; ++i)
        EXPECT_GE(static_cast<int32_t>(U32At(bytes, pairsAt + 4 + 8 * i)), 100);
    // Reads the count of the block the current slot points at, so it gives 50 and not the store's
    // total of 150.
    EXPECT_EQ(db.ReadIndexCount(), 50);

    SYS_TraceDB fresh;
    Bind(fresh, log);
    int ticks = 0;
    ASSERT_TRUE(fresh.SetProgressCallback([&] { ++ticks; }, 9));
    // Segments are loaded oldest first, as LoadIndex appends to what is there. Records 100 and 101
    // lie in window 33, which record 99 had already opened in the first segment.
    fresh.SetIndexSlot(IndexMapSlotPosition(firstMap, kSysIndexSlot, LogFormatVersion()));
    ASSERT_TRUE(fresh.LoadIndex(log.File()));
    fresh.SetIndexSlot(IndexMapSlotPosition(secondMap, kSysIndexSlot, LogFormatVersion()));
    ASSERT_TRUE(fresh.LoadIndex(log.File()));
    EXPECT_EQ(ticks, 10 + 5) << "one call per 10 position entries";
    ASSERT_EQ(fresh.GetCount(), 150);
    for (int64_t i = 0; i < 150; ++i)
        ASSERT_EQ(fresh.GetFilePosition(i), positions[static_cast<size_t>(i)]) << i;
    // A jump backwards after the ascending loop: record 120 is in window 40, while the loop ended
    // in window 49.
    EXPECT_EQ(fresh.GetFilePosition(120), positions[120]);
    EXPECT_EQ(fresh.SavedPositionCount(), 150);
}

// An index of tens of thousands of records, its pairs one per two records,
// read back in two segments whose blocks start inside the arrays' blocks and
// cross several of them, with a progress period that splits the reads: the
// store read from the log is the one that wrote it, position by position and
// pair by pair.
TEST_F(TraceDBIndex, LargeIndexReadsBackAsWritten) {
    TestLog log;
    SYS_TraceDB db;
    Bind(db, log);
    constexpr int64_t kFirst = 10000, kSecond = 30001;
    auto add = [&](int64_t from, int64_t to) {
        // Half a window per record, so an even index opens a new window: records 0, 1 and 2 lie at
        // 0, 0x8001 and 0x10002. The 40,001 records therefore fill windows 0 to 20000. The small
        // remainder makes neighbouring low halves differ by more than the fixed step.
        for (int64_t i = from; i < to; ++i)
            ASSERT_TRUE(db.AddPosition(0x8000 * i + (i % 7)));
    };
    add(0, kFirst);
    const int64_t firstMap = log.MapPosition();
    log.BeginStdioWrites();
    ASSERT_TRUE(db.SaveIndexIncrement(log.File()));
    const int64_t secondMap = log.NewIndexMap();
    db.SetIndexSlot(log.Slot(kSysIndexSlot));
    add(kFirst, kFirst + kSecond);
    log.BeginStdioWrites();
    ASSERT_TRUE(db.SaveIndexIncrement(log.File()));
    ASSERT_GT(db.PairCount(), 2 * 1024) << "the pairs fill several table blocks";

    SYS_TraceDB fresh;
    Bind(fresh, log);
    int ticks = 0;
    // A period of n calls back at entry n + 1 and its multiples, here each 1,000 entries: 10,000
    // give 10 calls and 30,001 give 30, the last entry being left over.
    ASSERT_TRUE(fresh.SetProgressCallback([&] { ++ticks; }, 999));
    fresh.SetIndexSlot(IndexMapSlotPosition(firstMap, kSysIndexSlot, LogFormatVersion()));
    ASSERT_TRUE(fresh.LoadIndex(log.File()));
    fresh.SetIndexSlot(IndexMapSlotPosition(secondMap, kSysIndexSlot, LogFormatVersion()));
    ASSERT_TRUE(fresh.LoadIndex(log.File()));
    EXPECT_EQ(ticks, 10 + 30) << "one call per 1,000 position entries";
    ASSERT_EQ(fresh.GetCount(), db.GetCount());
    ASSERT_EQ(fresh.PairCount(), db.PairCount());
    EXPECT_EQ(fresh.GetMemorySize(), db.GetMemorySize());
    for (int64_t i = 0; i < db.GetCount(); ++i)
        ASSERT_EQ(fresh.GetFilePosition(i), db.GetFilePosition(i)) << i;
}

TEST_F(TraceDBIndex, ProgressCallbackOnSave) {
    SYS_TraceDB db;
    // A null callback is refused, and a valid one can still be set afterwards.
    EXPECT_FALSE(db.SetProgressCallback(nullptr, 3));
    int ticks = 0;
    ASSERT_TRUE(db.SetProgressCallback([&] { ++ticks; }, 3));
    TestLog log;
    Bind(db, log);
    for (int i = 0; i < 10; ++i)
        db.AddPosition(1000 + i);
    log.BeginStdioWrites();
    ASSERT_TRUE(db.SaveIndexIncrement(log.File()));
    EXPECT_EQ(ticks, 2) << "after entries 4 and 8";
}

TEST_F(TraceDBIndex, ZeroSlotRaisesCorruptedLog) {
    TestLog log;
    SYS_TraceDB db;
    Bind(db, log);
    // The new index map is all zeros, so the slot says that no index was ever saved. This is
    // reported by an exception, unlike a damaged block, for which LoadIndex returns false.
    try {
        db.LoadIndex(log.File());
        FAIL() << "no exception";
    } catch (const CorruptedLogException& e) {
        EXPECT_STREQ(e.what(), "Corrupted LMG; closed abnormally?");
    }
    EXPECT_EQ(db.GetCount(), 0);

    // A segment whose other slots were saved but not this one.
    SYS_TraceDB other;
    Bind(other, log);
    // Saves through a neighbouring slot of the same map. The system slot stays zero, so loading
    // through it must still throw, while the empty block behind the other slot loads.
    other.SetIndexSlot(log.Slot(kPsIndexSlot));
    log.BeginStdioWrites();
    ASSERT_TRUE(other.SaveIndexIncrement(log.File()));
    EXPECT_THROW(db.LoadIndex(log.File()), CorruptedLogException);
    EXPECT_TRUE(other.LoadIndex(log.File()));
}

TEST_F(TraceDBIndex, UnusableSlotOrFileIsRefused) {
    TestLog log;
    SYS_TraceDB db;
    EXPECT_FALSE(db.SaveIndexIncrement(log.File())) << "no FILE of its own";
    EXPECT_FALSE(db.LoadIndex(log.File())) << "no lock";
    Bind(db, log);
    // Slot 0 would be file offset 0, the start of the database block; the check of the first eight
    // bytes at the end shows that the refused save left it alone.
    db.SetIndexSlot(0);
    EXPECT_FALSE(db.SaveIndexIncrement(log.File())) << "no slot: never patch the database block";
    EXPECT_FALSE(db.LoadIndex(log.File()));
    EXPECT_FALSE(db.LoadIndex(nullptr));
    EXPECT_EQ(log.Bytes().substr(0, 8), std::string(8, 'D'));
}

// Hand-made logs whose index block lies.
TEST_F(TraceDBIndex, HostileBlocksFailWithoutTakingThem) {
    // Each block fails at a different step of the layout: count, low halves, pair count, pairs.
    // For example, 16 entries need 32 bytes where 8 follow, and the huge count is one below the
    // empty marker, so it must be taken as a count.
    struct Case {
        const char* name;
        std::string block; // placed at the end of the file, the slot pointing at it
        int64_t slotValue; // 0: the block's position
    } cases[] = {
        {"slot beyond the file", "", 1 << 20},
        {"slot negative", "", -5},
        {"no count", std::string("\x01\0", 2), 0},
        {"more entries than bytes", std::string("\x10\0\0\0", 4) + std::string(8, '\0'), 0},
        {"huge count", std::string("\xFB\xFD\xFE\xFF", 4) + std::string(8, '\0'), 0},
        {"no pair count", std::string("\x02\0\0\0\x01\0\x02\0", 8), 0},
        {"more pairs than entries",
         std::string("\x01\0\0\0\x01\0", 6) + std::string("\x02\0\0\0", 4) + std::string(16, '\0'), 0},
        {"pairs beyond the file", std::string("\x02\0\0\0\x01\0\x02\0", 8) + std::string("\x02\0\0\0", 4), 0},
        {"pair names a record outside the block",
         std::string("\x02\0\0\0\x01\0\x02\0", 8) + std::string("\x01\0\0\0", 4) +
             std::string("\x05\0\0\0\x01\0\0\0", 8),
         0},
        {"pairs out of order",
         std::string("\x02\0\0\0\x01\0\x02\0", 8) + std::string("\x02\0\0\0", 4) +
             std::string("\x01\0\0\0\x01\0\0\0", 8) + std::string("\0\0\0\0\x02\0\0\0", 8),
         0},
    };
    for (const Case& c : cases) {
        TestLog log;
        log.BeginStdioWrites();
        const int64_t at = FileSizeOf(log.File());
        fseeko(log.File(), 0, SEEK_END);
        std::fwrite(c.block.data(), 1, c.block.size(), log.File());
        fseeko(log.File(), log.Slot(kSysIndexSlot), SEEK_SET);
        // Zero can stand for "use the block's position" because a real zero slot would throw
        // instead of returning false.
        WriteLe64(log.File(), static_cast<uint64_t>(c.slotValue ? c.slotValue : at));
        // The same FILE is read next, and C requires a flush or a seek between writing and reading
        // an update stream.
        std::fflush(log.File());
        SYS_TraceDB db;
        Bind(db, log);
        EXPECT_FALSE(db.LoadIndex(log.File())) << c.name;
        // Counts and positions are checked before anything is taken; the
        // pairs only once the entries are in.
        const bool pairsChecked = std::string(c.name) == "pair names a record outside the block" ||
                                  std::string(c.name) == "pairs out of order";
        if (!pairsChecked) {
            EXPECT_EQ(db.GetCount(), 0) << c.name;
        }
    }
}

TEST_F(TraceDBIndex, Version3LogsUseFourBytePositions) {
    // Must come before the log is built, since the TestLog constructor sizes its index map by the
    // current version.
    SetLogFormatVersion(3, 4);
    TestLog log; // its index map has 4-byte slots now
    // Block: three 4-byte positions, the last one in another 64-KB window.
    log.BeginStdioWrites();
    const int64_t at = FileSizeOf(log.File());
    fseeko(log.File(), 0, SEEK_END);
    // The count 3, then three whole positions: this layout has neither low halves nor stored
    // pairs. On loading, windows 0, 3 and 3 yield the two pairs expected below.
    for (uint32_t v : {3u, 0x100u, 0x30010u, 0x30020u})
        WriteLe32(log.File(), v);
    fseeko(log.File(), log.Slot(kSysIndexSlot), SEEK_SET);
    WriteLe32(log.File(), static_cast<uint32_t>(at));
    std::fflush(log.File());
    EXPECT_EQ(log.Slot(kSysIndexSlot), log.MapPosition() + 4);

    SYS_TraceDB db;
    Bind(db, log);
    EXPECT_EQ(db.ReadIndexCount(), 3);
    ASSERT_TRUE(db.LoadIndex(log.File()));
    ASSERT_EQ(db.GetCount(), 3);
    EXPECT_EQ(db.GetFilePosition(0), 0x100);
    EXPECT_EQ(db.GetFilePosition(1), 0x30010);
    EXPECT_EQ(db.GetFilePosition(2), 0x30020);
    EXPECT_EQ(db.PairCount(), 2) << "pairs built from the positions";

    // Saving into such a log keeps its layout: a 4-byte slot and positions.
    const int64_t next = log.NewIndexMap();
    db.SetIndexSlot(IndexMapSlotPosition(next, kSysIndexSlot, LogFormatVersion()));
    // The three loaded positions count as saved already, so the next block holds this one alone:
    // count 1 and the 4-byte position 0x40000, 8 bytes in all.
    db.AddPosition(0x40000);
    log.BeginStdioWrites();
    const int64_t end = FileSizeOf(log.File());
    ASSERT_TRUE(db.SaveIndexIncrement(log.File()));
    const std::string bytes = log.Bytes();
    EXPECT_EQ(U32At(bytes, next + 4), static_cast<uint32_t>(end));
    EXPECT_EQ(U32At(bytes, next + 8), 0u) << "the next slot is untouched";
    EXPECT_EQ(bytes.substr(static_cast<size_t>(end)), std::string("\x01\0\0\0\0\0\x04\0", 8));
}

TEST_F(TraceDBIndex, LocalTimesAndTimeDerivation) {
    ACriticalSection lock;
    SYS_TraceDB db;
    db.SetCriticalSection(&lock);
    db.MutableLocalTimeMap().AppendIfChanged(0, 1000);
    db.MutableLocalTimeMap().AppendIfChanged(3, 2000);
    // The offset is added to the entries already in the map: 1000 becomes 500 and 2000 becomes
    // 1500.
    db.AdjustLocalTimes(-500);
    EXPECT_EQ(db.LocalTimeMap().At(0).value, 500u);
    EXPECT_EQ(db.LocalTimeMap().At(1).value, 1500u);
    EXPECT_EQ(db.GetMemorySize(), 24);
    db.AddPosition(1);
    // Clear drops the positions and the local times together.
    db.Clear();
    EXPECT_EQ(db.GetCount(), 0);
    EXPECT_EQ(db.LocalTimeMap().TableCount(), 0);

    const FileTime t = 132000000000000000ull;
    DumpStartTime = t;
    // The order of these calls matters: the first stamp becomes the base and maps to DumpStartTime
    // itself. Later ones add 46150 per step from it, so 1002 gives 2 * 46150 = 92300.
    EXPECT_EQ(TraceDB::TimeFromFrameStamp(1000), t);
    EXPECT_EQ(TraceDB::TimeFromFrameStamp(1002), t + 92300);
    EXPECT_EQ(LastDerivedTime.load(), t + 92300);
    // 999 - 1000 wraps to 0xFFFFFFFF, so an earlier stamp lands far ahead rather than before the
    // start. The ull suffix keeps the expected product in 64 bits.
    EXPECT_EQ(TraceDB::TimeFromFrameStamp(999), t + 0xFFFFFFFFull * 46150) << "unsigned 32-bit difference";
}

} // namespace
