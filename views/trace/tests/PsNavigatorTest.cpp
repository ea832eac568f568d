// The searches of the PS log views on crafted stamp sequences: floor rows by
// record number, local time and time stamp over unreadable rows and rows
// without a stamp, the first row of a stamp in a record range, the move to a
// local time refined by a stamp with its bounded probe, boot segments and
// the time window around a row.
#include <gtest/gtest.h>

#include "PsNavigator.h"
#include "PsTestSource.h"

namespace {

constexpr FileTime kPsT0 = 133000000000000000ull;
constexpr FileTime kPsMs = 10000;

// Records whose stamps are given; local times one millisecond apart.
struct WithStamps : PsTestSource {
    explicit WithStamps(const std::vector<uint32_t>& stamps) {
        for (size_t i = 0; i < stamps.size(); ++i)
            Add(PsStamped(kPsPrimitive, stamps[i], kPsT0 + i * kPsMs));
    }
};

// A store of any size whose stamp and time are functions of the row.
struct FunctionSource : PsTestSource {
    int64_t count = 0;
    std::function<uint32_t(int64_t)> stampOf;
    int64_t RowCount(int32_t) const override { return count; }
    int64_t RowToRecord(int32_t, int64_t row) const override { return row >= 0 && row < count ? row : -1; }
    int64_t RecordCount() const override { return count; }
    bool ReadRecord(int64_t record, PS_Trc_Prim& out) override {
        if (record < 0 || record >= count)
            return false;
        out.kind = kPsPrimitive;
        out.timeStamp = stampOf(record);
        out.time = kPsT0 + static_cast<FileTime>(record) * kPsMs;
        return true;
    }
};

} // namespace

TEST(PsNavigator, RowOfRecordIsTheFloorRow) {
    PsTestSource s;
    for (int i = 0; i < 8; ++i)
        s.Add(PsRecord(kPsPrimitive));
    s.lists[3] = {2, 4, 7};
    PsNavigator nav(s, 3);
    struct Case {
        int64_t record;
        int64_t row;
    };
    for (const Case& c : {Case{5, 1}, Case{4, 1}, Case{7, 2}, Case{9, 2}, Case{1, 0}, Case{2, 0}})
        EXPECT_EQ(nav.RowOfRecord(c.record, 0, 2), c.row) << c.record;
    EXPECT_EQ(nav.RowOfRecord(-1, 0, 2), -1);
}

TEST(PsNavigator, UnreadableRowsAreSteppedOverAndEndAtRowZero) {
    WithStamps s({10, 20, 30, 40, 50, 60, 70, 80, 90});
    s.unreadable = {4, 3};
    PsNavigator nav(s, -1);
    EXPECT_EQ(nav.RowOfRecord(8, 0, 8), 8);
    EXPECT_EQ(nav.RowOfRecord(5, 0, 8), 5);
    EXPECT_EQ(nav.RowOfTime(kPsT0 + 6 * kPsMs, 0, 8), 6);
    EXPECT_EQ(nav.RowOfFrame(70, 0, 8), 6);
    // Every row from the probe down unreadable: -1.
    WithStamps gone({10, 20, 30});
    gone.unreadable = {0, 1};
    PsNavigator none(gone, -1);
    EXPECT_EQ(none.RowOfRecord(2, 0, 2), -1);
    EXPECT_EQ(none.LowerRowOfFrame(30, 0, 2), -1);
}

TEST(PsNavigator, RowsWithoutAStampTakeTheNearestEarlierStamp) {
    //                       0   1  2  3   4   5   6
    WithStamps s({10, 0, 0, 20, 30, 0, 40});
    PsNavigator nav(s, -1);
    EXPECT_EQ(nav.RowOfFrame(20, 0, 6), 3);
    EXPECT_EQ(nav.RowOfFrame(40, 0, 6), 6);
    EXPECT_EQ(nav.RowOfFrame(35, 0, 6), 5); // the floor: row 5 reads as 30
    EXPECT_EQ(nav.RowOfFrame(5, 0, 6), 0);
}

TEST(PsNavigator, RowOfFrameInRangeFindsTheFirstRowOfAStamp) {
    std::vector<uint32_t> stamps;
    for (uint32_t v = 0; v < 40; ++v)
        stamps.push_back(v);
    for (int i = 0; i < 25; ++i)
        stamps.push_back(40); // rows 40..64
    for (uint32_t v = 41; v < 80; ++v)
        stamps.push_back(v);
    WithStamps s(stamps);
    PsNavigator nav(s, -1);
    const int64_t last = static_cast<int64_t>(stamps.size()) - 1;
    EXPECT_EQ(nav.RowOfFrameInRange(40, 0, last), 40);
    EXPECT_EQ(nav.RowOfFrameInRange(12, 0, last), 12);
    EXPECT_EQ(nav.RowOfFrameInRange(40, 45, last), 45); // the range's first row bounds the walk back
    EXPECT_EQ(nav.RowOfFrameInRange(200, 0, last), last);

    // A module view: the record bounds become rows.
    s.lists[7] = {1, 3, 5, 41, 42, 50, 70};
    PsNavigator module(s, 7);
    EXPECT_EQ(module.RowOfFrameInRange(45, 2, 60), 5); // no row of 45: the last row below it
    EXPECT_EQ(module.RowOfFrameInRange(4, 2, 60), 1);  // the row before the first above it
    EXPECT_EQ(module.RowOfFrameInRange(3, 2, 60), 1);
    // Within ten rows of the range's first row, the walk back ends there.
    EXPECT_EQ(module.RowOfFrameInRange(40, 2, 60), 1);
}

TEST(PsNavigator, TheTimeWindowOfHundredMillisecondsAroundStampFifty) {
    int64_t low = 0, high = 0;
    PsNavigator::StampWindow(50, 100, 100, low, high);
    EXPECT_EQ(low, 29);
    EXPECT_EQ(high, 71);
    PsNavigator::StampWindow(10, 100, 0, low, high);
    EXPECT_EQ(low, 0); // not below 0
    EXPECT_EQ(high, 10);

    std::vector<uint32_t> stamps;
    for (uint32_t v = 0; v < 200; ++v)
        stamps.push_back(v);
    WithStamps s(stamps);
    PsNavigator nav(s, -1);
    int64_t first = 0, last = 0;
    ASSERT_EQ(nav.RowsAroundRow(50, 100, 100, first, last), PsNavigator::Around::Ok);
    EXPECT_EQ(first, 29);
    EXPECT_EQ(last, 70); // the row before the first row of stamp 71
}

TEST(PsNavigator, AZeroWindowOnStampThousandEndsBeforeItsFirstRow) {
    std::vector<uint32_t> stamps;
    for (uint32_t v = 0; v < 60; ++v)
        stamps.push_back(v);
    for (int i = 0; i < 5; ++i)
        stamps.push_back(1000); // rows 60..64
    stamps.push_back(1001);
    WithStamps s(stamps);
    PsNavigator nav(s, -1);
    int64_t first = 0, last = 0;
    ASSERT_EQ(nav.RowsAroundRow(63, 0, 0, first, last), PsNavigator::Around::Ok);
    EXPECT_EQ(first, 60);
    EXPECT_EQ(last, 59);
    EXPECT_EQ(nav.RowsAroundRow(99, 0, 0, first, last), PsNavigator::Around::NoTime);
}

TEST(PsNavigator, BootSegmentsBoundTheRanges) {
    WithStamps s(std::vector<uint32_t>(30, 1));
    PsNavigator nav(s, -1);
    int64_t first = -5, last = -5;
    nav.BootSegmentRange(0, first, last); // no time maps: every record
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 29);
    s.mapCount1 = 1;
    s.segments = {{0, kPsT0}, {10, kPsT0 + 10 * kPsMs}, {20, kPsT0 + 20 * kPsMs}};
    nav.BootSegmentRange(1, first, last);
    EXPECT_EQ(first, 10);
    EXPECT_EQ(last, 19);
    nav.BootSegmentRange(2, first, last);
    EXPECT_EQ(first, 20);
    EXPECT_EQ(last, 29);
    nav.BootSegmentRange(-1, first, last);
    EXPECT_EQ(first, 0);
    nav.BootSegmentOfTime(kPsT0 + 15 * kPsMs, first, last);
    EXPECT_EQ(first, 10);
    EXPECT_EQ(last, 19);
    nav.BootSegmentOfTime(kPsT0 + 25 * kPsMs, first, last);
    EXPECT_EQ(first, 20);
}

TEST(PsNavigator, SyncByTimeRefinesByTheStamp) {
    // Local times rise by row; the stamps restart at row 6 (a reboot).
    //                           0    1    2    3    4    5  6  7  8
    WithStamps s({100, 101, 102, 103, 104, 105, 1, 2, 3});
    PsNavigator nav(s, -1);
    EXPECT_EQ(nav.SyncByTimeRow(kPsT0 + 4 * kPsMs, -1), 4);  // time only
    EXPECT_EQ(nav.SyncByTimeRow(kPsT0 + 4 * kPsMs, 104), 4); // the stamp agrees
    EXPECT_EQ(nav.SyncByTimeRow(kPsT0 + 4 * kPsMs, 101), 1); // earlier: walked back
    EXPECT_EQ(nav.SyncByTimeRow(kPsT0 + 6 * kPsMs, 3), 8);   // later, after the restart
    EXPECT_EQ(nav.SyncByTimeRow(kPsT0 + 2 * kPsMs, 99), 0);  // before every stamp: row 0
    EXPECT_EQ(nav.SyncByTimeRow(kPsT0 - kPsMs, 100), 0);     // before every time: row 0
}

TEST(PsNavigator, TheBackwardProbeStopsWithinItsBounds) {
    // Six million rows whose stamps rise with the row: a stamp far before
    // the time's row makes the probe walk back until it gives up.
    FunctionSource s;
    s.count = 6'000'000;
    s.stampOf = [](int64_t row) { return static_cast<uint32_t>(row + 10); };
    PsNavigator nav(s, -1);
    const int64_t row = nav.SyncByTimeRow(kPsT0 + (s.count - 1) * kPsMs, 5);
    EXPECT_GT(row, 0);
    // 1000 rows back, then strides of 2000 growing to 10,000: 501 probes.
    int64_t p = s.count - 1 - PsNavigator::kFirstProbeDistance;
    int64_t stride = PsNavigator::kFirstStride;
    for (int probe = 1; probe <= PsNavigator::kMaxProbes; ++probe) {
        p -= stride;
        if (stride < PsNavigator::kMaxStride)
            stride += PsNavigator::kStrideGrowth;
    }
    EXPECT_EQ(row, p);
    EXPECT_LT(nav.Probes(), 600); // the time search and the probes

    // A shorter store: the probe reaches row 0 and selects it.
    s.count = 100'000;
    PsNavigator shortNav(s, -1);
    EXPECT_EQ(shortNav.SyncByTimeRow(kPsT0 + (s.count - 1) * kPsMs, 5), 0);

    // Forward: the stamps fall again after row 50,000, so the walk selects
    // the row before the first one that breaks the rise.
    s.stampOf = [](int64_t row) { return static_cast<uint32_t>(row < 50'000 ? row : row - 50'000); };
    PsNavigator forward(s, -1);
    EXPECT_EQ(forward.SyncByTimeRow(kPsT0, 60'000), 49'999);
    EXPECT_EQ(forward.SyncByTimeRow(kPsT0, 3'000), 3'000);
}
