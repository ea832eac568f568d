// InfoTextDB and ASMTraceDB: the information lines with their blocks and
// regions in the log, and the bus-monitor records with their side file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ASMTraceDB.h"
#include "FakeHubPeers.h"
#include "InfoTextDB.h"
#include "StoreTestSupport.h"

namespace {

constexpr FileTime kAsmT0 = 130000000000000000ull;

// Time is passed explicitly so that a test can tell a stored time from one that the store puts in
// its place.
InfoText Info(const std::string& text, FileTime time) {
    InfoText r;
    r.text = text;
    r.time = time;
    return r;
}

// Builds expected file bytes as a string of exactly four characters, zeros included, so blocks can
// be joined with + and compared whole.
std::string Le32(uint32_t v) {
    std::string s(4, '\0');
    StoreLe32(reinterpret_cast<uint8_t*>(s.data()), v);
    return s;
}
std::string Le64(uint64_t v) {
    std::string s(8, '\0');
    StoreLe64(reinterpret_cast<uint8_t*>(s.data()), v);
    return s;
}
// The stored form of an InfoText of the current log version.
std::string Stored(const InfoText& r) {
    // The stored count includes the closing zero byte, so a record takes 8 + 4 + text + 1 bytes:
    // "one" is stored with count 4 and fills 16 bytes. The sizes of text + 13 in the tests below
    // come from here.
    return Le64(r.time) + Le32(static_cast<uint32_t>(r.text.size() + 1)) + r.text + std::string(1, '\0');
}

// A stdio stream on a file in a temporary directory of its own. dir_ must stay declared before
// path_, which is initialised from it; the destructor closes the stream before dir_ is destroyed.
class StdioFile {
public:
    explicit StdioFile(const char* name = "f.bin", const char* mode = "wb+") : path_(dir_.File(name)) {
        file_ = std::fopen(path_.c_str(), mode);
        // EXPECT rather than ASSERT, because the fatal gtest macros return from the function and
        // cannot be used in a constructor.
        EXPECT_NE(file_, nullptr);
    }
    ~StdioFile() {
        if (file_)
            std::fclose(file_);
    }
    FILE* get() const { return file_; }
    // Reads through the path, not the stream, so what stdio still buffers has to be flushed first;
    // the stream's position stays as it is.
    std::string Bytes() {
        std::fflush(file_);
        return ReadWholeFile(path_);
    }
    // Appends wherever the position was and leaves it at the end. A test that wants to read the
    // bytes back through the stream must seek first, while a following SaveIncrement continues
    // right after them.
    void Write(const std::string& bytes) {
        fseeko(file_, 0, SEEK_END);
        std::fwrite(bytes.data(), 1, bytes.size(), file_);
        std::fflush(file_);
    }
    const std::string& Path() const { return path_; }

private:
    TempDir dir_;
    std::string path_;
    FILE* file_ = nullptr;
};

// Tests here change global state such as the log format version and RecordTimeOverride, so the
// globals are reset on both sides of each test and no test depends on the order of running.
class InfoStore : public testing::Test {
protected:
    void SetUp() override { ResetStoreGlobals(); }
    void TearDown() override { ResetStoreGlobals(); }
};

TEST_F(InfoStore, MatchText) {
    InfoTextDB db;
    db.Insert(Info("xx ABC yy", 0));
    db.Insert(Info("", 0));
    // A match returns the index itself and a miss returns -1. The empty search is found in record
    // 0, but the empty text of record 1 does not contain "abc"-like or empty searches: it answers
    // -1 even to "". Indexes 2 and -1 lie just outside the two records.
    struct Case {
        const char* search;
        int64_t index;
        bool caseSensitive;
        int64_t expected;
    } cases[] = {
        {"abc", 0, false, 0}, {"abc", 0, true, -1}, {"ABC", 0, true, 0}, {"b c", 0, false, -1},
        {"", 0, true, 0},     {"", 1, false, -1},   {"x", 2, false, -1}, {"x", -1, false, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(db.MatchText(c.search, c.index, c.caseSensitive), c.expected)
            << c.search << " in " << c.index << (c.caseSensitive ? " (case)" : "");
}

// Add may replace the given time, Insert never does here. All four records carry 7, so an expected
// value other than 7 shows a replacement: DumpStartTime until a time has been derived from a
// frame, LastDerivedTime from then on.
TEST_F(InfoStore, AddTakesTheDerivedTimeWhileFramesGiveTimes) {
    InfoTextDB db;
    db.Add(Info("live", 7));
    DumpStartTime = kAsmT0;
    RecordTimeOverride = kRecordTimeFromFrames;
    db.Add(Info("before any derivation", 7));
    LastDerivedTime = kAsmT0 + 500;
    db.Add(Info("after", 7));
    db.Insert(Info("inserted as is", 7));
    const FileTime expected[] = {7, kAsmT0, kAsmT0 + 500, 7};
    ASSERT_EQ(db.GetCount(), 4);
    for (int64_t i = 0; i < 4; ++i) {
        InfoText out;
        ASSERT_TRUE(db.GetRecord(i, out));
        EXPECT_EQ(out.time, expected[i]) << i;
    }
    InfoText out;
    EXPECT_FALSE(db.GetRecord(4, out));
    EXPECT_FALSE(db.GetRecord(-1, out));
}

TEST_F(InfoStore, IncrementalBlocksByteForByteAndReloaded) {
    StdioFile file;
    // Puts the first block at a non-zero offset, so that region offsets counted from the block
    // instead of the file start would be noticed.
    file.Write("HEAD");
    InfoTextDB db;
    EXPECT_FALSE(db.SaveIncrement(nullptr));
    db.Insert(Info("one", kAsmT0 + 1));
    db.Insert(Info("two!", kAsmT0 + 2));
    // SaveSize covers only what the next incremental save will write: 4 bytes of count, then 16
    // for "one" and 17 for "two!". With nothing pending it is 4, the size of the empty marker.
    EXPECT_EQ(db.SaveSize(), 4 + (3 + 13) + (4 + 13));
    ASSERT_TRUE(db.SaveIncrement(file.get()));
    EXPECT_EQ(db.SaveSize(), 4);
    ASSERT_TRUE(db.SaveIncrement(file.get())) << "nothing new: the empty marker";
    db.Insert(Info("three", kAsmT0 + 3));
    ASSERT_TRUE(db.SaveIncrement(file.get()));
    EXPECT_EQ(db.SavedForIndex(), 3);

    const std::string expected = "HEAD" + Le32(2) + Stored(Info("one", kAsmT0 + 1)) +
                                 Stored(Info("two!", kAsmT0 + 2)) + Le32(kEmptyIndexBlock) + Le32(1) +
                                 Stored(Info("three", kAsmT0 + 3));
    EXPECT_EQ(file.Bytes(), expected);
    const auto regions = db.Regions();
    // Three saves give two regions, since the empty marker holds no records to rewrite.
    ASSERT_EQ(regions.size(), 2u);
    // Regions are keyed by the file offset of the first record, past the count: 4 bytes of "HEAD"
    // + 4 of count = 8. The byte size likewise leaves the count out.
    EXPECT_EQ(regions.begin()->first, 8);
    EXPECT_EQ(regions.begin()->second.count, 2);
    EXPECT_EQ(regions.begin()->second.bytes, 16 + 17);
    EXPECT_EQ(regions.rbegin()->second.count, 1);

    // Read back block by block, as the segments of a log are.
    InfoTextDB loaded;
    // Load reads one block from the current position and leaves the stream at the next, so three
    // calls take in both blocks and the marker between them. The marker must load successfully
    // while adding nothing.
    fseeko(file.get(), 4, SEEK_SET);
    for (int block = 0; block < 3; ++block)
        ASSERT_TRUE(loaded.Load(file.get())) << block;
    ASSERT_EQ(loaded.GetCount(), 3);
    for (int64_t i = 0; i < 3; ++i) {
        InfoText a, b;
        ASSERT_TRUE(db.GetRecord(i, a));
        ASSERT_TRUE(loaded.GetRecord(i, b));
        EXPECT_EQ(a.text, b.text);
        EXPECT_EQ(a.time, b.time);
    }
    // Loaded records count as already saved and their regions are known, so a later SaveIncrement
    // would not write them twice and a rewrite can reach them.
    EXPECT_EQ(loaded.SavedForIndex(), 3);
    EXPECT_EQ(loaded.Regions().size(), 2u);
    EXPECT_EQ(loaded.Regions().begin()->second.bytes, regions.begin()->second.bytes);
}

// Save and SaveIncrement keep separate marks. Each Save writes the records since the last Save, or
// the empty marker, without moving the incremental mark, so both records are still due for the
// log's own incremental save. Regions stay empty because the copy's offsets belong to another
// file.
TEST_F(InfoStore, CopyBlocksHoldWhatWasAddedSinceTheLastCopy) {
    StdioFile file;
    InfoTextDB db;
    db.Insert(Info("a", 1));
    ASSERT_TRUE(db.Save(file.get()));
    db.Insert(Info("b", 2));
    ASSERT_TRUE(db.Save(file.get()));
    ASSERT_TRUE(db.Save(file.get()));
    EXPECT_EQ(file.Bytes(),
              Le32(1) + Stored(Info("a", 1)) + Le32(1) + Stored(Info("b", 2)) + Le32(kEmptyIndexBlock));
    EXPECT_EQ(db.SavedForCopy(), 2);
    EXPECT_EQ(db.SavedForIndex(), 0) << "a copy is not an incremental save";
    EXPECT_TRUE(db.Regions().empty());
}

TEST_F(InfoStore, RewriteRegionsWritesShiftedTimesInPlace) {
    StdioFile file;
    file.Write("HEAD");
    InfoTextDB db;
    db.Insert(Info("one", kAsmT0 + 1));
    db.Insert(Info("two", kAsmT0 + 2));
    ASSERT_TRUE(db.SaveIncrement(file.get()));
    file.Write("between");
    db.Insert(Info("three", kAsmT0 + 3));
    ASSERT_TRUE(db.SaveIncrement(file.get()));
    // Belongs to no region yet, so the rewrite must leave it out; its shifted time would reach the
    // file with the next incremental save.
    db.Insert(Info("not saved", kAsmT0 + 4));

    // Changes the times in memory only; RewriteRegions then carries them to the file. A time has a
    // fixed width and the texts are unchanged, so each region keeps its size and "between"
    // survives.
    db.AdjustLocalTimes(1000);
    // An arbitrary position away from every block, so that a rewrite that fails to restore it is
    // seen below.
    fseeko(file.get(), 2, SEEK_SET);
    ASSERT_TRUE(db.RewriteRegions(file.get()));
    EXPECT_EQ(ftello(file.get()), 2) << "the position is restored";
    EXPECT_EQ(file.Bytes(), "HEAD" + Le32(2) + Stored(Info("one", kAsmT0 + 1001)) +
                                Stored(Info("two", kAsmT0 + 1002)) + "between" + Le32(1) +
                                Stored(Info("three", kAsmT0 + 1003)));
}

TEST_F(InfoStore, ClearForgetsTheRegionsOfTheDroppedRecords) {
    StdioFile file;
    InfoTextDB db;
    db.Insert(Info("old line", kAsmT0));
    ASSERT_TRUE(db.SaveIncrement(file.get()));
    const std::string saved = file.Bytes();

    db.Clear();
    EXPECT_EQ(db.GetCount(), 0);
    EXPECT_EQ(db.SavedForIndex(), 0);
    EXPECT_TRUE(db.Regions().empty());
    // Has the same length as "old line", so a region left over from before Clear would let this
    // record fit exactly over the saved one.
    db.Insert(Info("new line", kAsmT0 + 9));
    InfoText out;
    ASSERT_TRUE(db.GetRecord(0, out));
    EXPECT_EQ(out.text, "new line") << "numbered from 0 again";
    ASSERT_TRUE(db.RewriteRegions(file.get()));
    EXPECT_EQ(file.Bytes(), saved) << "nothing is written over the old records";
}

TEST_F(InfoStore, BlocksOfOlderLogsAreNotRewritten) {
    // A 3.3 log stores a 4-byte time: the current form would overrun it.
    StdioFile file;
    // Each record here takes 4 + 4 + 2 = 10 bytes, against 14 in the current form. Rewriting both
    // in the current form would need 28 bytes where 20 exist and run over "TAIL".
    file.Write(Le32(2) + Le32(1000) + Le32(2) + "a" + std::string(1, '\0') + Le32(2000) + Le32(2) + "b" +
               std::string(1, '\0') + "TAIL");
    const std::string before = file.Bytes();
    // Load picks the record layout by the global version, so it has to be set before the block is
    // read.
    SetLogFormatVersion(3, 3);
    InfoTextDB db;
    fseeko(file.get(), 0, SEEK_SET);
    ASSERT_TRUE(db.Load(file.get()));
    ASSERT_EQ(db.GetCount(), 2);
    // The version is current again when the rewrite comes, so the block must be left out because
    // of how it was loaded, not because of the version in force. The time shift makes a wrong
    // rewrite show in the bytes.
    SetLogFormatVersion(4, 0);
    db.AdjustLocalTimes(5);
    ASSERT_TRUE(db.RewriteRegions(file.get()));
    EXPECT_EQ(file.Bytes(), before);
}

TEST_F(InfoStore, HostileBlocksFailCleanly) {
    // Counts are checked against what the file can hold. A block count that is too large is
    // refused before its first record is added, even though a whole record follows, while a cut in
    // a later record keeps the ones already read: in "second record cut" the text claims 100
    // bytes, 3 are there, and record 0 stays.
    struct Case {
        const char* name;
        std::string bytes;
        int64_t records; // added before the failure
    } cases[] = {
        {"no count", std::string("\x01\x02", 2), 0},
        {"count beyond the file", Le32(0x7FFFFFFF) + Stored(Info("x", 1)), 0},
        {"second record cut", Le32(2) + Stored(Info("x", 1)) + Le64(5) + Le32(100) + "abc", 1},
        {"text count beyond the file", Le32(1) + Le64(5) + Le32(0xFFFFFFF0) + "abc", 0},
    };
    for (const Case& c : cases) {
        StdioFile file;
        file.Write(c.bytes);
        fseeko(file.get(), 0, SEEK_SET);
        InfoTextDB db;
        EXPECT_FALSE(db.Load(file.get())) << c.name;
        EXPECT_EQ(db.GetCount(), c.records) << c.name;
        // Only what was added takes part in a rewrite.
        const auto regions = db.Regions();
        // The region must count the records really added, not the number announced in the block;
        // otherwise a rewrite would reach for records that do not exist.
        EXPECT_EQ(regions.empty() ? 0 : regions.begin()->second.count, c.records) << c.name;
    }
    InfoTextDB db;
    EXPECT_FALSE(db.Load(nullptr));
}

// ---------------------------------------------------------------------------
// Bus monitor

ASMTrace Bm(std::initializer_list<uint8_t> bytes, FileTime time) {
    ASMTrace r;
    size_t i = 0;
    for (uint8_t b : bytes)
        r.raw[i++] = b;
    r.time = time;
    return r;
}

// Binds a store to a file through BlockCacheFile. db_ holds pointers to the file, lock and
// decoder, so it is declared last and destroyed first.
class BusMonitorStore : public testing::Test {
protected:
    void SetUp() override {
        file_ = std::fopen(dir_.File("x_bm.tmp").c_str(), "wb+");
        ASSERT_NE(file_, nullptr);
        ASSERT_TRUE(WriteBusMonitorFileHeader(file_));
        // The header must leave the stdio buffer before BlockCacheFile takes over the same file.
        std::fflush(file_);
        ASSERT_EQ(frames_.Attach(file_), 0);
        db_.SetFile(&frames_);
        db_.SetCriticalSection(&lock_);
        db_.SetRedecoder(&decoder_);
        db_.Clear();
    }
    void TearDown() override {
        // The block cache lets go of the file before it is closed, since it works on the same
        // FILE.
        frames_.Detach();
        std::fclose(file_);
    }
    // Frames may still sit in the block cache, so they are flushed before the file is read by its
    // path.
    std::string Bytes() {
        frames_.Flush();
        return ReadWholeFile(dir_.File("x_bm.tmp"));
    }

    TempDir dir_;
    FILE* file_ = nullptr;
    BlockCacheFile frames_;
    ACriticalSection lock_;
    FakeBusMonitorDecoder decoder_;
    ASMTraceDB db_;
};

// As the decoded result below shows, multi-byte fields are little-endian: 34 12 becomes id 0x1234,
// 00 10 00 00 the address 0x00001000, and 5A the value written. In kLost the byte 0x10 gives "Drop
// 16 bytes".
const ASMTrace kWrite = Bm({0xC2, 0x34, 0x12, 0x00, 0x10, 0x00, 0x00, 0x5A, 0x00, 0x00, 0x00}, kAsmT0);
const ASMTrace kLost = Bm({0xC5, 0, 0, 0x10, 0, 0, 0}, kAsmT0 + 7);
// Shares its time with kLost, so that adding both shows whether equal neighbouring times get one
// entry or two.
const ASMTrace kUnknown = Bm({0x41, 1, 2, 3}, kAsmT0 + 7);

TEST_F(BusMonitorStore, FramesLieAtFixedOffsetsAndReadBackDecoded) {
    std::vector<int64_t> counts;
    db_.SetCountCallback([&](int64_t n) { counts.push_back(n); });
    ASSERT_TRUE(db_.AddRecord(kWrite));
    ASSERT_TRUE(db_.AddRecord(kLost));
    ASSERT_TRUE(db_.AddRecord(kUnknown));
    EXPECT_EQ(counts, (std::vector<int64_t>{1, 2, 3}));
    EXPECT_EQ(db_.GetCount(), 3);
    const std::string bytes = Bytes();
    // The header takes 21 bytes and each frame 11, so record i starts at 21 + 11 * i; kUnknown,
    // record 2, is therefore found at 43.
    ASSERT_EQ(bytes.size(), 21u + 33u);
    // The last 12 bytes are the record count (4) and the offset of the time index (8). They stay
    // zero while records are added and are filled in by SaveBusMonitorFile.
    EXPECT_EQ(bytes.substr(0, 21), std::string("ASMBM\x01\0\0\0", 9) + std::string(12, '\0'));
    EXPECT_EQ(bytes.substr(21, 11), std::string(reinterpret_cast<const char*>(kWrite.raw), 11));
    EXPECT_EQ(bytes.substr(43, 11), std::string(reinterpret_cast<const char*>(kUnknown.raw), 11));
    EXPECT_EQ(db_.LocalTimeMap().TableCount(), 2) << "the same time is entered once";

    ASMTrace out;
    ASSERT_TRUE(db_.GetRecord(0, out));
    EXPECT_EQ(out.type, 0u);
    EXPECT_EQ(out.id, 0x1234u);
    EXPECT_EQ(out.text, "*0x00001000 = 0x5A");
    EXPECT_EQ(out.time, kAsmT0);
    ASSERT_TRUE(db_.GetRecord(1, out));
    EXPECT_EQ(out.text, "BM trace lost. Drop 16 bytes");
    // A frame that cannot be decoded is still a record: the read succeeds with type 4 and a fixed
    // text, and its time and raw bytes are kept.
    ASSERT_TRUE(db_.GetRecord(2, out));
    EXPECT_EQ(out.type, 4u);
    EXPECT_EQ(out.text, "Decode BM trace failed");
    EXPECT_EQ(out.time, kAsmT0 + 7);
    EXPECT_EQ(out.raw[0], 0x41);
    const int decodes = decoder_.decodes;
    ASSERT_TRUE(db_.GetRecord(0, out));
    EXPECT_EQ(out.text, "*0x00001000 = 0x5A");
    EXPECT_EQ(decoder_.decodes, decodes) << "from the cache";

    EXPECT_FALSE(db_.GetRecord(3, out));
    EXPECT_FALSE(db_.GetRecord(-1, out));
    db_.Clear();
    EXPECT_EQ(db_.GetCount(), 0);
    EXPECT_FALSE(db_.GetRecord(0, out));
    EXPECT_EQ(db_.LocalTimeMap().TableCount(), 0);
}

// A run's records, read in stretches of the file, are what single reads
// give, with their local times; records outside the store are not read, and
// the run leaves the cache alone (the single reads after it decode).
TEST_F(BusMonitorStore, RunsReadInStretchesAnswerAsSingleReads) {
    // The 2600 frames take 28600 bytes of file, and with five records to a time they make 520
    // entries in the time map.
    constexpr int kRecords = 2600;
    // Writes and every ninth a lost-bytes note, five records a local time.
    auto fill = [&] {
        for (int i = 0; i < kRecords; ++i) {
            const uint8_t low = static_cast<uint8_t>(i);
            const ASMTrace r =
                i % 9 == 4 ? Bm({0xC5, 0, 0, low, 0, 0, 0}, kAsmT0 + i / 5)
                           : Bm({0xC2, low, 0x12, 0x00, 0x10, 0x00, 0x00, static_cast<uint8_t>(i >> 3), 0, 0, 0},
                                kAsmT0 + i / 5);
            // ASSERT returns from the lambda only; the test itself would go on after a failed add.
            ASSERT_TRUE(db_.AddRecord(r));
        }
    };
    fill();
    std::vector<int> down(kRecords);
    for (int i = 0; i < kRecords; ++i)
        down[static_cast<size_t>(i)] = i;
    std::vector<int> sparse;
    for (int i = 2; i < kRecords; i += 13)
        sparse.push_back(i);
    // Mixes what a stretch reader has to cope with: indexes below and beyond the store, a
    // descending piece (7, 6, 5), jumps to the end and back, and neighbours in the middle.
    const std::vector<int> mixed = {-1, 0, 1, 2, kRecords, 7, 6, 5, kRecords - 1, kRecords + 3, 1024, 1025, 3};
    for (const auto& [name, run] : {std::pair<const char*, std::vector<int>>{"down", down}, {"sparse", sparse},
                                    {"mixed", mixed}}) {
        SCOPED_TRACE(name);
        std::vector<ASMTrace> out(run.size());
        // Preset to 7, neither true nor false, so an entry that GetRecords leaves unset fails the
        // comparison with 0 or 1.
        std::vector<uint8_t> ok(run.size(), 7);
        db_.GetRecords(run.data(), run.size(), out.data(), ok.data());
        // Taken after the run, so the difference below counts only the decodes of the single
        // reads.
        const int decodes = decoder_.decodes;
        for (size_t i = 0; i < run.size(); ++i) {
            ASMTrace single;
            const bool read = db_.GetRecord(run[i], single);
            ASSERT_EQ(ok[i], read ? 1 : 0) << i;
            if (!read)
                continue;
            EXPECT_EQ(out[i].text, single.text) << i;
            EXPECT_EQ(out[i].type, single.type) << i;
            EXPECT_EQ(out[i].id, single.id) << i;
            EXPECT_EQ(out[i].time, single.time) << i;
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(out[i].raw), 11),
                      std::string(reinterpret_cast<const char*>(single.raw), 11))
                << i;
        }
        // Each of the 2600 records is read singly once, so exactly 2600 decodes mean that none was
        // answered from a cache filled by the run.
        if (std::string(name) == "down")
            EXPECT_EQ(decoder_.decodes - decodes, kRecords) << "the run put nothing into the cache";
        // Clear drops the decoded records of the single reads and the time map; the refill then
        // gives every run the same store, numbered from 0.
        db_.Clear(); // the cache too
        fill();
    }
}

TEST_F(BusMonitorStore, NothingHappensWithoutLockFileOrDecoder) {
    ASMTraceDB unbound;
    EXPECT_FALSE(unbound.AddRecord(kWrite));
    EXPECT_EQ(unbound.GetCount(), 0);
    ASMTraceDB noDecoder;
    noDecoder.SetFile(&frames_);
    noDecoder.SetCriticalSection(&lock_);
    // Adding needs only the file and the lock, because the raw frame is what gets stored. The text
    // is made on reading, so that is where the missing decoder shows.
    ASSERT_TRUE(noDecoder.AddRecord(kWrite));
    ASMTrace out;
    EXPECT_FALSE(noDecoder.GetRecord(0, out));

    // Records from NewRecord are owned by the caller and go back through FreeRecord.
    ASMTrace* record = ASMTraceDB::NewRecord();
    EXPECT_EQ(record->type, 0u);
    EXPECT_TRUE(record->text.empty());
    ASMTraceDB::FreeRecord(record);
}

TEST_F(BusMonitorStore, SavedFileByteForByteAndReopened) {
    ASSERT_TRUE(db_.AddRecord(kWrite));
    ASSERT_TRUE(db_.AddRecord(kLost));
    // SaveBusMonitorFile writes through the FILE itself, so the block cache is detached first; the
    // bytes compared below show that the frames have reached the file by then.
    frames_.Detach();
    ASSERT_TRUE(db_.SaveBusMonitorFile(file_));
    std::fflush(file_);
    const std::string records = std::string(reinterpret_cast<const char*>(kWrite.raw), 11) +
                                std::string(reinterpret_cast<const char*>(kLost.raw), 11);
    // The index is a count followed by 16-byte entries: the number of the first record with that
    // time, four zero bytes, and the time. It starts right after the frames, at 21 + 2 * 11 = 43.
    const std::string index = Le32(2) + Le32(0) + Le32(0) + Le64(kAsmT0) + Le32(1) + Le32(0) + Le64(kAsmT0 + 7);
    EXPECT_EQ(ReadWholeFile(dir_.File("x_bm.tmp")),
              std::string("ASMBM", 5) + Le32(1) + Le32(2) + Le64(43) + records + index);

    // Records keep coming after the save: each at its own place.
    ASSERT_EQ(frames_.Attach(file_), 0);
    // Record 2 goes to offset 43, over the index of the first save, and the next save puts a new
    // index at 54. Its time equals that of record 1, so the index still has two entries. The file
    // grows from 79 to 90 bytes, leaving nothing of the old index behind.
    ASSERT_TRUE(db_.AddRecord(kUnknown));
    frames_.Detach();
    ASSERT_TRUE(db_.SaveBusMonitorFile(file_));
    std::fflush(file_);
    const std::string index2 = Le32(2) + Le32(0) + Le32(0) + Le64(kAsmT0) + Le32(1) + Le32(0) + Le64(kAsmT0 + 7);
    EXPECT_EQ(ReadWholeFile(dir_.File("x_bm.tmp")),
              std::string("ASMBM", 5) + Le32(1) + Le32(3) + Le64(54) + records +
                  std::string(reinterpret_cast<const char*>(kUnknown.raw), 11) + index2);
    // Needed again for the reads from db_ below, which fetch frames through the block cache.
    ASSERT_EQ(frames_.Attach(file_), 0);

    // Opened again as the document opens a saved file.
    FILE* saved = std::fopen(dir_.File("x_bm.tmp").c_str(), "rb+");
    ASSERT_NE(saved, nullptr);
    ACriticalSection lock;
    ASMTraceDB reopened;
    reopened.SetCriticalSection(&lock);
    reopened.SetRedecoder(&decoder_);
    // Loads the count and the time index through stdio; the frames are attached afterwards and
    // read only when a record is asked for.
    ASSERT_EQ(reopened.LoadBusMonitorFile(saved), ASMTraceDB::FileStatus::kOk);
    BlockCacheFile frames;
    ASSERT_EQ(frames.Attach(saved), 0);
    reopened.SetFile(&frames);
    ASSERT_EQ(reopened.GetCount(), 3);
    for (int64_t i = 0; i < 3; ++i) {
        ASMTrace a, b;
        ASSERT_TRUE(db_.GetRecord(i, a));
        ASSERT_TRUE(reopened.GetRecord(i, b));
        EXPECT_EQ(a.text, b.text) << i;
        EXPECT_EQ(a.time, b.time) << i;
        EXPECT_EQ(a.type, b.type) << i;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.raw), 11),
                  std::string(reinterpret_cast<const char*>(b.raw), 11));
    }
    frames.Detach();
    std::fclose(saved);
}

// A refused file must leave the store empty. The cases follow the order of the checks: magic,
// version, then the rest of the header and the time index.
TEST_F(BusMonitorStore, HostileFilesAreRefused) {
    using S = ASMTraceDB::FileStatus;
    const std::string frame(11, '\xC2');
    const std::string index = Le32(1) + Le32(0) + Le32(0) + Le64(kAsmT0);
    struct Case {
        const char* name;
        std::string bytes;
        S status;
    } cases[] = {
        {"empty", "", S::kBadFormat},
        {"other magic", std::string("ASMBX", 5) + Le32(1) + Le32(0) + Le64(21) + Le32(0), S::kBadFormat},
        {"version 2", std::string("ASMBM", 5) + Le32(2) + Le32(0) + Le64(21) + Le32(0), S::kBadVersion},
        {"no version", std::string("ASMBM\x01", 6), S::kBadHeader},
        {"short header", std::string("ASMBM", 5) + Le32(1) + Le32(1) + "\x20", S::kBadHeader},
        {"never saved", std::string("ASMBM", 5) + Le32(1) + Le32(0) + Le64(0) + frame, S::kBadHeader},
        {"index beyond the file", std::string("ASMBM", 5) + Le32(1) + Le32(1) + Le64(4000) + frame + index,
         S::kBadHeader},
        {"count beyond the records", std::string("ASMBM", 5) + Le32(1) + Le32(2) + Le64(32) + frame + index,
         S::kBadHeader},
        {"huge count", std::string("ASMBM", 5) + Le32(1) + Le32(0xFFFFFFFF) + Le64(32) + frame + index,
         S::kBadHeader},
        {"time index cut",
         std::string("ASMBM", 5) + Le32(1) + Le32(1) + Le64(32) + frame + index.substr(0, 10), S::kBadHeader},
        {"good", std::string("ASMBM", 5) + Le32(1) + Le32(1) + Le64(32) + frame + index, S::kOk},
    };
    for (const Case& c : cases) {
        StdioFile file("h.bin");
        // Leaves the position at the end, and the good file still loads: LoadBusMonitorFile finds
        // the start by itself, unlike InfoTextDB::Load, which reads from where the stream stands.
        file.Write(c.bytes);
        ACriticalSection lock;
        ASMTraceDB db;
        db.SetCriticalSection(&lock);
        EXPECT_EQ(db.LoadBusMonitorFile(file.get()), c.status) << c.name;
        EXPECT_EQ(db.GetCount(), c.status == S::kOk ? 1 : 0) << c.name;
    }
    EXPECT_STREQ(ASMTraceDB::FileStatusText(S::kBadVersion),
                 "The version of BM file doesn't match. Please use the latest Lumbrix.");
}

} // namespace
