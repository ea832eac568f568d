#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "EmHistoryMap.h"

namespace {
constexpr uint64_t kFrame = EmHistoryMap::kTicksPerFrame;
constexpr uint64_t kT0 = 133000000000000000ull; // some day in 2022, 00:00 + a few hours

std::vector<int32_t> Xs(const EmHistoryMap& m, int32_t series, const std::string& label) {
    std::vector<int32_t> xs;
    for (const EmHistorySample& s : m.Items().at(series).at(label))
        xs.push_back(s.x);
    return xs;
}
} // namespace

TEST(EmHistoryMapTest, FirstSampleIsAtZeroAndSteadyFramesFollowTheFrameNumbers) {
    EmHistoryMap m;
    m.Append(1000, kT0, 5, 3, "a");
    m.Append(1001, kT0 + kFrame, 6, 3, "a");
    m.Append(1005, kT0 + 5 * kFrame, 7, 3, "a");
    EXPECT_EQ(Xs(m, 3, "a"), (std::vector<int32_t>{0, 1, 5}));
    ASSERT_EQ(m.Segments().size(), 1u);
    EXPECT_EQ(m.Segments()[0], (EmHistorySegment{0, 5, kT0, kT0 + 5 * kFrame, 1000}));
    EXPECT_EQ(m.FirstX(), 0);
    EXPECT_EQ(m.LastX(), 5);
    EXPECT_EQ(m.FrameNumberAt(3), 1003);
}

TEST(EmHistoryMapTest, JumpsAndFallBacksStartSegmentsThatContinueByPcTime) {
    struct Case {
        const char* name;
        int32_t nextFrame;
        bool newSegment;
    };
    const Case cases[] = {
        {"10000 ahead stays", 100 + 10000, false},
        {"10001 ahead starts a segment", 100 + 10001, true},
        {"falling back starts a segment", 50, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmHistoryMap m;
        m.Append(100, kT0, 1, 0, "x");
        // 20 frames of PC time later, whatever the frame number says.
        const int32_t x = m.ConvertTick(c.nextFrame, kT0 + 20 * kFrame + 7);
        EXPECT_EQ(m.Segments().size(), c.newSegment ? 2u : 1u);
        EXPECT_EQ(x, c.newSegment ? 20 : c.nextFrame - 100);
        if (c.newSegment) {
            EXPECT_EQ(m.Segments()[1].frameOffset, c.nextFrame - 20);
            EXPECT_EQ(m.FrameNumberAt(20), c.nextFrame);
        }
    }
}

TEST(EmHistoryMapTest, EarlierTimesAreDroppedButTheirSeriesExists) {
    EmHistoryMap m;
    m.Append(10, kT0, 1, 4, "a");
    m.Append(11, kT0 - 1, 2, 9, "b"); // before the latest time
    EXPECT_EQ(m.ConvertTick(11, kT0 - 1), -1);
    ASSERT_EQ(m.Items().count(9), 1u);
    EXPECT_TRUE(m.Items().at(9).empty());
    m.Append(12, kT0 + 2 * kFrame, 3, 9, "b"); // later again: accepted
    EXPECT_EQ(Xs(m, 9, "b"), (std::vector<int32_t>{2}));
    // The same frame and time twice: the same x, both kept.
    m.Append(12, kT0 + 2 * kFrame, 4, 9, "b");
    EXPECT_EQ(Xs(m, 9, "b"), (std::vector<int32_t>{2, 2}));
    EXPECT_EQ(m.SampleCount(), 3u);
}

TEST(EmHistoryMapTest, GapsBetweenSegmentsHaveATimeButNoFrameNumber) {
    EmHistoryMap m;
    m.Append(100, kT0, 1, 0, "a");
    m.Append(101, kT0 + kFrame, 1, 0, "a");       // x 1
    m.Append(5, kT0 + 50 * kFrame, 1, 0, "a");    // falls back: x 50
    EXPECT_EQ(m.FrameNumberAt(1), 101);
    EXPECT_EQ(m.FrameNumberAt(20), -1);
    EXPECT_EQ(m.TimeAt(20), kT0 + 20 * kFrame);
    EXPECT_EQ(m.FrameNumberAt(50), 5);
    EXPECT_EQ(m.LastX(), 50);
}

TEST(EmHistoryMapTest, EmptyMapAndClear) {
    EmHistoryMap m;
    char text[9] = "unset!!";
    EXPECT_EQ(m.FirstX(), 0);
    EXPECT_EQ(m.LastX(), 0);
    EXPECT_EQ(m.FrameNumberAt(0), -1);
    EXPECT_EQ(m.TimeAt(0), ~uint64_t{0});
    EXPECT_EQ(m.FormatTimeAt(0, text), -1);
    EXPECT_STREQ(text, "unset!!");
    m.Append(7, kT0, 1, 0, "a");
    m.Append(9, kT0 + 2 * kFrame, 1, 0, "a");
    m.Clear();
    EXPECT_EQ(m.FirstX(), 0);
    EXPECT_EQ(m.LastX(), 0);
    EXPECT_TRUE(m.Items().empty());
    // After clearing, the next sample starts the axis again.
    m.Append(500, kT0 + 100 * kFrame, 1, 0, "a");
    EXPECT_EQ(Xs(m, 0, "a"), (std::vector<int32_t>{0}));
}

TEST(EmHistoryMapTest, FormatTimeAtWritesTheClockTimeWithoutZoneConversion) {
    // 2024-01-01 13:05:09 UTC as a count of 100 ns since 1601.
    const uint64_t t = (1704114309ull + 11644473600ull) * 10000000ull;
    EmHistoryMap m;
    m.Append(0, t, 1, 0, "a");
    char text[9] = {};
    ASSERT_EQ(m.FormatTimeAt(0, text), 0);
    EXPECT_STREQ(text, "13:05:09");
    // 217 frames later is one second on (217 x 4.615 ms = 1.0015 s).
    ASSERT_EQ(m.FormatTimeAt(217, text), 0);
    EXPECT_STREQ(text, "13:05:10");
}

// A copy kept up to date: after each Sync it holds exactly the source's
// samples of the series asked for and all its segments, whether the source
// grew, was cleared and regrew past the copy's length, or was replaced by a
// copy of itself.
TEST(EmHistoryMapTest, SyncedCopyFollowsGrowthClearAndReplacement) {
    auto expectSame = [](const EmHistoryCopy& copy, const EmHistoryMap& source, const std::vector<int32_t>& series) {
        EXPECT_EQ(copy.Map().Segments(), source.Segments());
        std::map<int32_t, EmHistoryMap::ItemHistory> wanted;
        for (int32_t id : series)
            if (source.Items().count(id))
                wanted[id] = source.Items().at(id);
        EXPECT_EQ(copy.Map().Items(), wanted);
    };
    EmHistoryMap source;
    EmHistoryCopy copy;
    int32_t frame = 100;
    auto append = [&](EmHistoryMap& m, int n) {
        for (int i = 0; i < n; ++i, ++frame) {
            const uint64_t t = kT0 + static_cast<uint64_t>(frame) * kFrame;
            m.Append(frame, t, frame, 5, "10700/33");
            m.Append(frame, t, -frame, 2, "Max BLER");
            if (i % 2 == 0)
                m.Append(frame, t, frame * 2, 9, "10700/120");
        }
    };
    append(source, 10);
    copy.Sync(source, {5, 9});
    expectSame(copy, source, {5, 9});
    // Growth: only what came since is added, and a new label joins.
    append(source, 3);
    source.Append(frame, kT0 + static_cast<uint64_t>(frame) * kFrame, 1, 5, "10563/7");
    copy.Sync(source, {5, 9});
    expectSame(copy, source, {5, 9});
    // An item no longer asked for goes; one asked for anew comes whole.
    copy.Sync(source, {2, 5});
    expectSame(copy, source, {2, 5});
    // Cleared and regrown beyond the copy's length: nothing old stays.
    source.Clear();
    frame = 5000;
    append(source, 30);
    copy.Sync(source, {2, 5});
    expectSame(copy, source, {2, 5});
    // Replaced by an earlier copy of itself that grew otherwise: copied anew.
    EmHistoryMap earlier = source;
    append(source, 5);
    copy.Sync(source, {2, 5});
    frame += 100;
    append(earlier, 10);
    source = std::move(earlier);
    copy.Sync(source, {2, 5});
    expectSame(copy, source, {2, 5});
    // An item the source does not have stays out.
    copy.Sync(source, {17});
    expectSame(copy, source, {17});
}

// Room made before a Sync keeps the copy's samples in place while a history
// gains less than that room.
TEST(EmHistoryMapTest, RoomMadeBeforeASyncKeepsTheSamplesInPlace) {
    EmHistoryMap source;
    for (int32_t f = 0; f < 5000; ++f)
        source.Append(f, kT0 + static_cast<uint64_t>(f) * kFrame, f, 5, "a");
    EmHistoryCopy copy;
    copy.Sync(source, {5});
    copy.MakeRoom();
    const EmHistorySample* before = copy.Map().Items().at(5).at("a").data();
    for (int32_t f = 5000; f < 6000; ++f)
        source.Append(f, kT0 + static_cast<uint64_t>(f) * kFrame, f, 5, "a");
    copy.Sync(source, {5});
    EXPECT_EQ(copy.Map().Items().at(5).at("a").data(), before);
    EXPECT_EQ(copy.Map().Items(), source.Items());
}

// A budget smaller than the history: each Sync copies at most that many
// samples, and the copy is whole once Sync says so.
TEST(EmHistoryMapTest, SyncWithinABudgetCatchesUpOverSeveralCalls) {
    EmHistoryMap source;
    for (int32_t f = 0; f < 250; ++f) {
        source.Append(f, kT0 + static_cast<uint64_t>(f) * kFrame, f, 5, "a");
        source.Append(f, kT0 + static_cast<uint64_t>(f) * kFrame, -f, 5, "b");
    }
    EmHistoryCopy copy;
    int calls = 0;
    for (bool complete = false; !complete; ++calls) {
        ASSERT_LT(calls, 10);
        const size_t before = copy.Map().SampleCount();
        complete = copy.Sync(source, {5}, 100);
        EXPECT_LE(copy.Map().SampleCount() - before, 100u);
    }
    EXPECT_EQ(calls, 5);
    EXPECT_EQ(copy.Map().Items(), source.Items());
}
