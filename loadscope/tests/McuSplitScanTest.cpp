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

struct SplitFile {
    TempDir dir;
    FILE* file = nullptr;
    explicit SplitFile(const std::string& bytes) {
        const std::string path = dir.File("split.bin");
        EXPECT_TRUE(WriteWholeFile(path, bytes));
        file = std::fopen(path.c_str(), "rb");
    }
    ~SplitFile() {
        if (file)
            std::fclose(file);
    }
};

TEST(McuSplitScanTest, UnitSizeText) {
    struct Case {
        const char* text;
        uint32_t jobSize;
        int64_t records;
    };
    const Case cases[] = {
        {"0", 12, 0},    {"abc", 12, 0}, {"", 12, 0}, {"1", 0, 0}, // refused
        {"1", 12, 85},   {"12", 12, 1024},
        {"1", 1024, 2},  {"1", 4096, 2}, // smaller than two records: two
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(McuSplitRecordsPerUnit(c.text, c.jobSize, error), c.records) << c.text << " " << c.jobSize;
        EXPECT_EQ(error, c.records ? "" : kSplitInvalidUnitSizeText) << c.text;
    }
}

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
    const std::vector<SplitUnitInfo> expected = {{0, 32, 10, 13, 0}, {32, 64, 14, 17, 400}};
    for (int64_t chunk : {int64_t{24}, kSplitChunkBytes}) {
        EXPECT_EQ(McuSplitScan(f.file, SplitCounterHeader(), 0, 64, 4, chunk), expected) << chunk;
        EXPECT_EQ(ftello(f.file), 0);
    }
    // Three records per unit: the last unit is the partial one.
    const std::vector<SplitUnitInfo> threes = McuSplitScan(f.file, SplitCounterHeader(), 0, 64, 3, 24);
    ASSERT_EQ(threes.size(), 3u);
    EXPECT_EQ(threes[2], (SplitUnitInfo{48, 64, 16, 17, 600}));
    EXPECT_EQ(McuSplitUnitText(threes[2]), "16 ~ 17");
}

TEST(McuSplitScanTest, FrameNumberUnitsReadTwoFieldsEach) {
    B b;
    b.Flags(B::kOldClock).JobSize(12);
    for (uint32_t k = 0; k < 10; ++k)
        b.Record(B::Task("A"), 10 * k, 100 + k);
    SplitFile f(b.Records());
    HeaderInfo info;
    info.jobSize = 12;
    const std::vector<SplitUnitInfo> units = McuSplitScan(f.file, info, 0, 120, 4);
    const std::vector<SplitUnitInfo> expected = {{0, 48, 100, 103, 0}, {48, 96, 104, 107, 0}, {96, 120, 108, 109, 0}};
    EXPECT_EQ(units, expected);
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
    McuSplitWalkBack(f.file, info, 512 + 24);
    // 130 -> 110: one frame (c 110); -> 60: ceil(50/20) = 3 (c 50);
    // -> 10: 2 (c 10).
    EXPECT_EQ(info.firstFrameNo, 44u);
    EXPECT_EQ(info.frameCounter, 10u);
    HeaderInfo untouched = SplitCounterHeader();
    McuSplitWalkBack(f.file, untouched, 512);
    EXPECT_EQ(untouched.firstFrameNo, 10u);
}
} // namespace
