// The split of a RAZE file into units: the unit size, the two scans (with a
// chunk smaller than the file, so that records cross chunk ends), the walk
// back from the checkpoint and the range OK returns.
#include <gtest/gtest.h>

#include <cstdio>

#include "McuSplitScan.h"
#include "RazeFileBuilder.h"
#include "TempDir.h"

namespace {
using B = RazeFileBuilder;

// Checks how recorded data is cut into units, on small files built for the purpose. SplitFile
// writes the bytes to a temporary folder and opens them for reading; the scan then returns units
// holding the start and end offset, the first and last frame and a frame counter. Frames come from
// a frame number in the record, from counters divided by the ticks per frame, or from packets in
// the Tarsk format. The walk back is tested apart: it moves the header's frame number and counter
// back to the start of the records. These files hold records without a header.
struct SplitFile {
    TempDir dir;
    FILE* file = nullptr;
    explicit SplitFile(const std::string& bytes) {
        const std::string path = dir.File("split.bin");
        EXPECT_TRUE(WriteWholeFile(path, bytes));
        file = std::fopen(path.c_str(), "rb");
    }
    // This body runs before the members are destroyed, so the file is closed before the temporary
    // folder goes away.
    ~SplitFile() {
        if (file)
            std::fclose(file);
    }
};

TEST(McuSplitScanTest, UnitSizeText) {
    struct Case {
        const char* text;
        uint32_t jobSize;
        int64_t bytes;
        int64_t records;
    };
    // The text counts units of 1024 bytes, and the records per unit are rounded down: 1024 / 12
    // gives 85. Fewer than two are raised to two, so 1024 / 4096 gives 2. A record size of 0 gives
    // 0 instead of a division by zero.
    const Case cases[] = {
        {"0", 12, 0, 0}, {"abc", 12, 0, 0}, {"", 12, 0, 0}, {"-3", 12, 0, 0}, // refused
        {"1", 12, 1024, 85},   {"12", 12, 12288, 1024},
        {"1", 1024, 1024, 2},  {"1", 4096, 1024, 2}, // smaller than two records: two
        {"1", 0, 1024, 0},                         // no record size: refused by the scan
    };
    for (const Case& c : cases) {
        std::string error;
        const int64_t bytes = McuSplitUnitBytes(c.text, error);
        EXPECT_EQ(bytes, c.bytes) << c.text;
        EXPECT_EQ(error, c.bytes ? "" : kSplitInvalidUnitSizeText) << c.text;
        if (bytes) {
            EXPECT_EQ(McuSplitRecordsPerUnit(bytes, c.jobSize), c.records) << c.text << " " << c.jobSize;
        }
    }
    HeaderInfo noSize;
    noSize.jobSize = 0;
    std::string error;
    // The file is null, so the record size must be refused before the file is read.
    EXPECT_TRUE(McuSplitScan(nullptr, noSize, 0, 100, 1024, error).empty());
    EXPECT_EQ(error, kSplitInvalidUnitSizeText);
}

// For data without frame numbers: frame 10 begins at counter 0 and a frame lasts 100 ticks, so a
// record at counter 450 lies in frame 14.
HeaderInfo SplitCounterHeader() {
    HeaderInfo info;
    info.hasFrameNo = false;
    info.oldClock = true;
    info.jobSize = 8;
    info.timeStampRatio = 100;
    info.firstFrameNo = 10;
    info.frameCounter = 0;
    return info;
}

TEST(McuSplitScanTest, CounterDerivedUnitsAcrossChunksAndNoPartialUnitForAnExactMultiple) {
    B b;
    b.Flags(B::kOldClock | B::kNoFrameNo).JobSize(8);
    for (uint32_t k = 0; k < 8; ++k)
        b.Record(B::Task("A"), 50 + 100 * k, 0);
    SplitFile f(b.Records());
    // Counters run 50, 150 up to 750. The second unit starts with 450, in frame 14, and its last
    // field is 400, the counter at which that frame begins. Eight records in units of four end
    // exactly at a unit boundary, and no empty third unit may follow.
    const std::vector<SplitUnitInfo> expected = {{0, 32, 10, 13, 0}, {32, 64, 14, 17, 400}};
    std::string error;
    // A chunk of 24 bytes holds three records, so units of four cross chunk ends. The result must
    // equal that of the default chunk size.
    for (int64_t chunk : {int64_t{24}, kSplitChunkBytes}) {
        EXPECT_EQ(McuSplitScan(f.file, SplitCounterHeader(), 0, 64, 4 * 8, error, chunk), expected) << chunk;
        // The scan leaves the file at its start, which the next scan of the same file may rely on.
        EXPECT_EQ(ftello(f.file), 0);
    }
    // Three records per unit: the last unit is the partial one.
    const std::vector<SplitUnitInfo> threes = McuSplitScan(f.file, SplitCounterHeader(), 0, 64, 3 * 8, error, 24);
    EXPECT_EQ(error, "");
    ASSERT_EQ(threes.size(), 3u);
    // The remainder holds records 6 and 7, with counters 650 and 750: bytes 48 to 64, frames 16
    // and 17, and frame 16 begins at counter 600.
    EXPECT_EQ(threes[2], (SplitUnitInfo{48, 64, 16, 17, 600}));
    EXPECT_EQ(McuSplitUnitText(threes[2]), "16 ~ 17");
}

TEST(McuSplitScanTest, RecordsTooShortForTheirCounterAreRefused) {
    // A header whose record size leaves no room for the counter: neither the
    // scan nor the walk back reads past a record.
    SplitFile f(std::string(16, '\x05'));
    // These sizes are all below 8, the record size used for counter data in the other tests; 7 is
    // just one byte short.
    for (uint32_t size : {1u, 4u, 7u}) {
        HeaderInfo info = SplitCounterHeader();
        info.jobSize = size;
        std::string error;
        EXPECT_TRUE(McuSplitScan(f.file, info, 0, 16, 1024, error).empty()) << size;
        EXPECT_EQ(error, kSplitInvalidUnitSizeText) << size;
        info.firstFrameNo = 50;
        info.frameCounter = 130;
        fseeko(f.file, 0, SEEK_SET);
        McuSplitWalkBack(f.file, info, 512 + 16);
        // Frame and counter are exactly as set before the call: the walk back has refused the size
        // and changed nothing.
        EXPECT_EQ(std::make_pair(info.firstFrameNo, info.frameCounter), std::make_pair(50u, 130u)) << size;
    }
}

TEST(McuSplitScanTest, FrameNumberUnitsReadTwoFieldsEach) {
    B b;
    b.Flags(B::kOldClock).JobSize(12);
    for (uint32_t k = 0; k < 10; ++k)
        b.Record(B::Task("A"), 10 * k, 100 + k);
    SplitFile f(b.Records());
    HeaderInfo info;
    info.jobSize = 12;
    std::string error;
    const std::vector<SplitUnitInfo> units = McuSplitScan(f.file, info, 0, 120, 4 * 12, error);
    // Ten records in units of four give 4, 4 and 2. Frame numbers come straight from the records,
    // so the last field, the frame counter, stays 0.
    const std::vector<SplitUnitInfo> expected = {{0, 48, 100, 103, 0}, {48, 96, 104, 107, 0}, {96, 120, 108, 109, 0}};
    EXPECT_EQ(units, expected);
}

TEST(McuSplitScanTest, AFrameNumberUnitWhoseLastRecordIsCutShortEndsWithTheData) {
    // Records of 16 bytes with their frame number at 8, the fourth cut to
    // the 12 that hold it.
    std::string records;
    for (uint32_t k = 0; k < 4; ++k) {
        std::string record(16, '\x11');
        for (int i = 0; i < 4; ++i)
            record[8 + static_cast<size_t>(i)] = static_cast<char>((100 + k) >> (8 * i));
        records += record;
    }
    // Three whole records and 12 bytes are 60. The last unit therefore ends at 60, not at 64, but
    // still reports frame 103, because the number at bytes 8 to 11 is complete.
    records.resize(60);
    SplitFile f(records);
    HeaderInfo info;
    info.jobSize = 16;
    std::string error;
    const std::vector<SplitUnitInfo> units = McuSplitScan(f.file, info, 0, 60, 2 * 16, error);
    const std::vector<SplitUnitInfo> expected = {{0, 32, 100, 101, 0}, {32, 60, 102, 103, 0}};
    EXPECT_EQ(units, expected);
}

// One packet makes one job of 12 bytes, with its time stamp at byte 8; the error cases break these
// sizes on purpose.
HeaderInfo SplitTarskHeader() {
    HeaderInfo info;
    info.tarsk = true;
    info.jobSize = 12;
    info.packetsPerJob = 1;
    info.hasTimeStamp = true;
    info.timeStampOffset = 8;
    return info;
}

TEST(McuSplitScanTest, TarskUnitsEndAfterTheJobThatPassesTheUnitSize) {
    // Jobs of one 19-byte packet; units of 40 bytes end after the third job.
    B b;
    for (uint32_t k = 0; k < 7; ++k)
        b.TarskJob(B::Task("A"), 10 * k, 500 + k);
    SplitFile f(b.Records());
    std::string error;
    const std::vector<SplitUnitInfo> units = McuSplitScan(f.file, SplitTarskHeader(), 0, 133, 40, error);
    // Two jobs are 38 bytes, still below 40, so the third is added and the unit ends at 57. Units
    // never end inside a job. Seven jobs are 133 bytes, which leaves one job for the last unit.
    const std::vector<SplitUnitInfo> expected = {{0, 57, 500, 502, 0}, {57, 114, 503, 505, 0}, {114, 133, 506, 506, 0}};
    EXPECT_EQ(units, expected);
    EXPECT_EQ(error, "");
    EXPECT_EQ(ftello(f.file), 0);
}

TEST(McuSplitScanTest, TarskPacketErrorsEndTheScanWithTheirMessage) {
    struct Case {
        const char* what;
        std::string bad;
        const char* message;
    };
    std::string wrongId = B::TarskPayload(B::Task("A"), 0, 0);
    // The length 3 is given because the text contains zero bytes and would otherwise end at the
    // first. Payload and length are right, so the packet id is the one thing wrong.
    std::string badIdPacket = std::string("\x01\x00\x00", 3);
    B::PutU32(badIdPacket, 12);
    badIdPacket += wrongId;
    B longPacket;
    // 20 bytes do not fit a job of 12; the next case, with 8 bytes, falls short of it.
    longPacket.Packet(0xC8, 0, std::string(20, 'x'));
    B shortJob;
    shortJob.Packet(0xC8, 0, std::string(8, 'x'));
    const Case cases[] = {
        {"an unknown packet id", badIdPacket, "Incorrect Tarsk RAZE file. Incorrect packet id."},
        {"a payload past the job", longPacket.Records(), "Incorrect Tarsk RAZE file. Incorrect packet length."},
        {"a job short of its size", shortJob.Records(), "Incorrect RAZE data. Header job size: 12, record size: 8"},
    };
    for (const Case& c : cases) {
        B b;
        for (uint32_t k = 0; k < 4; ++k)
            b.TarskJob(B::Task("A"), 10 * k, 500 + k);
        b.Raw(c.bad);
        // A good job behind the bad one: the scan must stop at the error and not pick up again
        // here.
        b.TarskJob(B::Task("A"), 90, 600);
        SplitFile f(b.Records());
        std::string error;
        // The first three jobs close a unit at 57. The fourth is good but its unit is still open
        // when the error comes, so that unit is not reported.
        const std::vector<SplitUnitInfo> units =
            McuSplitScan(f.file, SplitTarskHeader(), 0, static_cast<int64_t>(b.Records().size()), 40, error);
        EXPECT_EQ(error, c.message) << c.what;
        // The unit found before the error stays.
        EXPECT_EQ(units, (std::vector<SplitUnitInfo>{{0, 57, 500, 502, 0}})) << c.what;
    }
}

TEST(McuSplitScanTest, OkReturnsTheWholeDataUnlessAUnitIsChosen) {
    const std::vector<SplitUnitInfo> units = {{0, 48, 100, 103, 7}, {48, 96, 104, 107, 9}};
    struct Case {
        const char* what;
        bool whole;
        int selected;
        int64_t start, end;
        uint32_t first;
    };
    // The choice of the whole file wins over a selected unit, and unit mode with nothing selected,
    // -1, also keeps the whole range. With a unit chosen, its offsets and its first frame replace
    // the old ones.
    const Case cases[] = {{"whole file, a unit selected", true, 1, 0, 120, 1},
                          {"unit mode, nothing selected", false, -1, 0, 120, 1},
                          {"unit mode, the second unit", false, 1, 48, 96, 104}};
    for (const Case& c : cases) {
        HeaderInfo info;
        info.firstFrameNo = 1;
        int64_t start = 0;
        int64_t end = 120;
        McuSplitChoose(c.whole, c.selected, units, info, start, end);
        EXPECT_EQ(std::make_tuple(start, end, info.firstFrameNo), std::make_tuple(c.start, c.end, c.first)) << c.what;
    }
}

TEST(McuSplitScanTest, WalkBackFromTheCheckpoint) {
    // Counters 10, 60, 110 before the data start; the header says frame 50
    // at counter 130 with 20 ticks per frame.
    B b;
    b.Flags(B::kOldClock | B::kNoFrameNo).JobSize(8);
    for (uint32_t o : {10u, 60u, 110u})
        b.Record(B::Task("A"), o, 0, {}, 1000);
    SplitFile f(b.Records());
    HeaderInfo info = SplitCounterHeader();
    info.timeStampRatio = 20;
    info.firstFrameNo = 50;
    info.frameCounter = 130;
    // The offset counts 512 bytes ahead of the records, though this file does not contain them:
    // 512 + 24 means three records of 8 bytes.
    McuSplitWalkBack(f.file, info, 512 + 24);
    // 130 -> 110: one frame (c 110); -> 60: ceil(50/20) = 3 (c 50);
    // -> 10: 2 (c 10).
    EXPECT_EQ(info.firstFrameNo, 44u);
    EXPECT_EQ(info.frameCounter, 10u);
    HeaderInfo untouched = SplitCounterHeader();
    // With 512 there is no record before the start, so nothing is walked and the frame number
    // stays.
    McuSplitWalkBack(f.file, untouched, 512);
    EXPECT_EQ(untouched.firstFrameNo, 10u);
}

TEST(McuSplitScanTest, WalkBackBringsANegativeCounterUpByWholeWraps) {
    // One record, counter 3, before a header counter of 131 or 5.
    struct Case {
        uint16_t wrap;
        uint32_t ratio;
        uint32_t counter;
        uint32_t frameNo, frameCounter;
    };
    // The frames to go back are the counter difference divided by the ratio, rounded up: 128 / 100
    // gives 2, so frame 48, and 2 / 4294967295 gives 1, so frame 49. The counter then falls to
    // -4294967290, which does not fit a signed 32-bit value. With a wrap of 1, adding one wrap at
    // a time would take over four billion steps.
    const Case cases[] = {
        {7, 100, 131, 48, 1},           // 131 - 2 x 100 = -69: ten wraps of 7 up
        {1, 0xFFFFFFFFu, 5, 49, 0},     // -4294967290 with a wrap of 1
        {65535, 0xFFFFFFFFu, 5, 49, 5},  // 65536 wraps of 65535 and one more
    };
    for (const Case& c : cases) {
        B b;
        b.Flags(B::kOldClock | B::kNoFrameNo).JobSize(8);
        b.Record(B::Task("A"), 3, 0, {}, c.wrap);
        SplitFile f(b.Records());
        HeaderInfo info = SplitCounterHeader();
        info.timeStampRatio = c.ratio;
        info.firstFrameNo = 50;
        info.frameCounter = c.counter;
        McuSplitWalkBack(f.file, info, 512 + 8);
        EXPECT_EQ(std::make_pair(info.firstFrameNo, info.frameCounter), std::make_pair(c.frameNo, c.frameCounter))
            << c.wrap << " " << c.ratio;
    }
}
} // namespace
