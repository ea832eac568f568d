// Navigation of the layer-1 view over crafted frame sequences: nearest
// frames within the 1,000-row limits, rows of records, times and frames,
// the sync token rules, go to, and the find-all range of a time window.
#include <gtest/gtest.h>

#include "ACriticalSection.h"
#include "L1Navigator.h"
#include "TraceStoreFakes.h"
#include "ViewIndexMaps.h"

namespace {

constexpr FileTime kT0 = 130000000000000000ull;
constexpr FileTime kMs = 10000; // 100-ns units

class L1NavigatorTest : public testing::Test {
protected:
    // Frames numbered from firstFrame, each at t0 + frame ms, with `lines`
    // trace lines after it.
    void Frames(uint32_t firstFrame, int frames, int lines) {
        for (int f = 0; f < frames; ++f) {
            const uint32_t number = firstFrame + static_cast<uint32_t>(f);
            store.records.push_back(L1Frame2G(number, kT0 + number * kMs));
            for (int l = 0; l < lines; ++l)
                store.records.push_back(L1Line("line " + std::to_string(number) + "." + std::to_string(l)));
        }
    }
    L1Navigator& Nav(int32_t key = 2) {
        rows = source.RowsOf(key);
        navigator = std::make_unique<L1Navigator>(*rows, false);
        return *navigator;
    }

    VectorL1Store store;
    L1ViewIndexMap lists;
    ACriticalSection lock;
    L1TraceSource source{store, lists, lock, L1TraceTextContext{}};
    std::unique_ptr<L1RowAccess> rows;
    std::unique_ptr<L1Navigator> navigator;
};

TEST_F(L1NavigatorTest, NearestFrameWithinAThousandRecordsEachWay) {
    store.records.push_back(L1Frame2G(5, kT0));
    for (int i = 0; i < 2500; ++i)
        store.records.push_back(L1Line("x"));
    store.records.push_back(L1Frame2G(6, kT0 + kMs)); // record 2501
    L1Navigator& nav = Nav();
    FileTime t = 0;
    int64_t found = -1;
    // Backwards first: record 999 reaches record 0 (1,000 records walked).
    ASSERT_TRUE(nav.NearestFrameTime(999, true, t, found));
    EXPECT_EQ(found, 0);
    EXPECT_EQ(t, kT0);
    // Record 1000 reaches neither frame within 1,000 records each way.
    EXPECT_FALSE(nav.NearestFrameTime(1000, true, t, found));
    // Record 1600: forwards to 2501.
    ASSERT_TRUE(nav.NearestFrameTime(1600, true, t, found));
    EXPECT_EQ(found, 2501);
    EXPECT_EQ(t, kT0 + kMs);
    uint32_t frame = 0;
    EXPECT_FALSE(nav.NearestFrameNumber(1600, true, false, frame, found));
    ASSERT_TRUE(nav.NearestFrameNumber(1600, true, true, frame, found));
    EXPECT_EQ(frame, 6u);
    EXPECT_EQ(found, 2501);
    // Go to an index with no frame within reach leaves the view (-1).
    EXPECT_EQ(nav.GotoIndex(1200), -1);
    // Go to an index inside a frame: that frame's row.
    EXPECT_EQ(nav.GotoIndex(3), 0);
}

TEST_F(L1NavigatorTest, UnreadableRecordsAndThreeGFramesWithoutStamps) {
    store.records = {L1Frame3G(9, kT0), L1Line("a"), L1Frame2G(4, kT0 + kMs), L1Line("b")};
    store.unreadable = {2};
    L1Navigator& nav = Nav();
    uint32_t frame = 0;
    int64_t row = -1;
    // Without LUMBRIX_UL1_TIMESTAMP a 3G frame gives no number; the 2G one cannot be read.
    EXPECT_FALSE(nav.NearestFrameNumber(3, true, true, frame, row));
    L1Navigator withStamps(*rows, true);
    ASSERT_TRUE(withStamps.NearestFrameNumber(3, true, true, frame, row));
    EXPECT_EQ(frame, 9u);
    EXPECT_EQ(row, 0);
}

TEST_F(L1NavigatorTest, SyncTokenRules) {
    Frames(100, 50, 3); // frame f at row (f - 100) * 4
    L1Navigator& nav = Nav();
    TraceSyncToken byIndex;
    byIndex.Insert(TraceSyncToken::kL1Record, 41);
    byIndex.Insert(TraceSyncToken::kLocalTime, kT0 + 130 * kMs);
    EXPECT_EQ(nav.RowOfToken(byIndex), 41); // items 2 and 5: by index

    TraceSyncToken byTime;
    byTime.Insert(TraceSyncToken::kLocalTime, kT0 + 120 * kMs);
    EXPECT_EQ(nav.RowOfToken(byTime), 80);
    byTime.Insert(TraceSyncToken::kTargetTime, 120);
    EXPECT_EQ(nav.RowOfToken(byTime), 80); // items 5 and 6: time, then frame

    TraceSyncToken byFrame;
    byFrame.Insert(TraceSyncToken::kTargetTime, 137);
    EXPECT_EQ(nav.RowOfToken(byFrame), 148);

    TraceSyncToken before;
    before.Insert(TraceSyncToken::kLocalTime, kT0); // before the first frame
    EXPECT_EQ(nav.RowOfToken(before), 0);
    EXPECT_EQ(nav.RowOfToken(TraceSyncToken{}), -1);

    // The token of a row: the record, its local time, the nearest frame.
    const std::optional<TraceSyncToken> token = nav.TokenOfRow(42, true);
    ASSERT_TRUE(token.has_value());
    EXPECT_EQ(token->Value(TraceSyncToken::kL1Record), 42u);
    EXPECT_EQ(token->Value(TraceSyncToken::kTargetTime), 110u);
    EXPECT_FALSE(nav.TokenOfRow(42, false)->Has(TraceSyncToken::kTargetTime));
    EXPECT_FALSE(nav.TokenOfRow(10000, true).has_value());
}

TEST_F(L1NavigatorTest, TimeRefinedByAFrameFurtherThanTheSearchLimit) {
    // Coarse local times: each block of 1,000 frames shares one local time,
    // so the frame asked for lies up to 2,000 rows from the time's row.
    for (uint32_t f = 0; f < 5000; ++f) {
        store.records.push_back(L1Frame2G(f, kT0 + (f / 1000) * 1000 * kMs));
        store.records.push_back(L1Line("a"));
    }
    L1Navigator& nav = Nav();
    EXPECT_EQ(nav.SyncByTime(kT0 + 2000 * kMs, 2700), 5400);
    EXPECT_EQ(nav.SyncByTime(kT0 + 2000 * kMs, 2050), 4100);
    EXPECT_EQ(nav.SyncByTime(kT0 + 2000 * kMs, 2000), 4000);
    const int64_t plain = nav.SyncByTime(kT0 + 2000 * kMs, -1);
    EXPECT_GE(plain, 4000);
    EXPECT_LT(plain, 6000);
}

TEST_F(L1NavigatorTest, GotoFrameInARangeOfRecords) {
    Frames(10, 20, 4); // frame f at record (f - 10) * 5
    // A filter list holding every other record.
    for (uint32_t r = 0; r < store.records.size(); r += 2)
        lists.AddRecord(5, r);
    L1Navigator& all = Nav(2);
    EXPECT_EQ(all.GotoFrame(15, 0, 99), 25);
    EXPECT_EQ(all.GotoFrame(15, 30, 99), 30); // below the range: its first frame
    EXPECT_EQ(all.GotoFrame(17, 0, 20), 20);  // above it: its last frame
    EXPECT_EQ(all.GotoFrame(1000, 0, 99), 95);
    // The list of every other record: frame 16 is record 30, row 15.
    EXPECT_EQ(Nav(5).GotoFrame(16, 0, 99), 15);
    EXPECT_EQ(Nav(5).GotoFrame(16, 40, 99), 20); // record 40, the range's first frame
}

TEST_F(L1NavigatorTest, FindAllRangeOfATimeWindow) {
    Frames(200, 30, 3); // frame f at row (f - 200) * 4
    L1Navigator& nav = Nav();
    // 0 ms before and after: the rows of the selected row's frame.
    L1Navigator::Range r = nav.FindAllRange(42, 0, 0, {});
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.from, 40);
    EXPECT_EQ(r.to, 43);
    // 10 ms before and after: two frames (4.615 ms each) each way.
    r = nav.FindAllRange(42, 10, 10, {});
    EXPECT_EQ(r.from, 32);
    EXPECT_EQ(r.to, 51);
    // A boot segment that starts at frame 209 bounds the window.
    L1BootSegments segments;
    segments.starts = {kT0, kT0 + 209 * kMs};
    segments.recordAtTime = [](FileTime t) { return static_cast<int64_t>((t - kT0) / kMs - 200) * 4; };
    r = nav.FindAllRange(42, 100, 100, segments);
    EXPECT_EQ(r.from, 36);
    EXPECT_EQ(r.to, 119);
    // No frame within reach.
    store.records.assign(1200, L1Line("x"));
    r = Nav().FindAllRange(600, 0, 0, {});
    EXPECT_EQ(r.error, L1Navigator::kNoFrameText);
}

TEST_F(L1NavigatorTest, BootSegmentRanges) {
    Frames(0, 10, 1);
    L1Navigator& nav = Nav();
    L1BootSegments segments;
    segments.starts = {kT0, kT0 + 4 * kMs, kT0 + 8 * kMs};
    segments.recordAtTime = [](FileTime t) { return static_cast<int64_t>((t - kT0) / kMs) * 2; };
    int64_t first = 0, last = 0;
    nav.BootSegmentRange(segments, 1, first, last);
    EXPECT_EQ(first, 8);
    EXPECT_EQ(last, 15);
    nav.BootSegmentRange(segments, 2, first, last);
    EXPECT_EQ(first, 16);
    EXPECT_EQ(last, 19);
    nav.BootSegmentRange(segments, 7, first, last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(nav.BootSegmentOfTime(segments, kT0 + 5 * kMs), 1);
    EXPECT_EQ(nav.BootSegmentOfTime(segments, kT0 - 1), -1);
}

} // namespace
