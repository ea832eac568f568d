// The extra-information statistics and the range computations of the
// timeline's statistic, expand and synchronisation commands.
#include <gtest/gtest.h>

#include "McuTstModeling.h"
#include "McuViewRanges.h"

namespace {
// Samples stand in ascending time order with two values, one per channel. The second value is 0
// throughout, which gives the tests a channel whose sum is zero.
McuJobList TsFixture() {
    McuJobList list;
    list.jobCount = {{"IDLE", 1}, {"TaskA", 1}, {"TaskB", 1}};
    list.extraInfoCount = 2;
    list.extraInfoNames = {"EMI", "IPC"};
    list.extraInfos = {{10, {5, 0}, "TaskA"},
                       {20, {-3, 0}, "TaskB"},
                       {30, {15, 0}, "Ghost"},
                       {40, {10, 0}, "TaskB"},
                       {50, {100, 0}, "TaskA"}};
    list.endTime = 100;
    return list;
}

TEST(McuTstStatistics, SharesPerChannel) {
    const McuJobList list = TsFixture();
    McuTstStatistics stats;
    stats.CreateGroups(list);
    // The range end is exclusive: the sample at 50 stays out, so channel 0 sums 5 (TaskA at 10) +
    // 0 + 10 (TaskB at 40) = 15.
    stats.Calculate(list, 0, 50);
    // "Ghost" is no task of the log: counted nowhere; a negative value
    // counts as 0; the all-zero channel has denominator 0 and shares 0.
    EXPECT_EQ(stats.denominators, (std::vector<uint64_t>{15, 0}));
    ASSERT_EQ(stats.groups.size(), 2u);
    EXPECT_FLOAT_EQ(stats.groups[0].at("TaskA"), 5.0f / 15.0f);
    EXPECT_FLOAT_EQ(stats.groups[0].at("TaskB"), 10.0f / 15.0f);
    // IDLE has no sample, yet its entry must exist, because at() throws on a missing key.
    EXPECT_EQ(stats.groups[0].at("IDLE"), 0.0f);
    for (const auto& entry : stats.groups[1])
        EXPECT_EQ(entry.second, 0.0f) << entry.first;
    EXPECT_EQ(stats.SumOf("TaskB", 0), 10u);
    EXPECT_EQ(stats.SumOf("Ghost", 0), 0u);
    // Checked after SumOf on purpose: looking up an unknown task must not insert it.
    EXPECT_EQ(stats.channelSums.count("Ghost"), 0u);
}

TEST(McuTstStatistics, ExtendedRangeEndTakesTheLaterSamples) {
    McuJobList list = TsFixture();
    McuMarkerList markers;
    // 0 .. 45 in periods of 20: the end is extended to 60.
    markers.markers = {{0, 45}};
    // The start choice -1 means the beginning of the log; the end choice 0 is the number of the
    // marker at 45.
    McuStoreTstSettings(list, markers, -1, 0, 20, 2, 4, {"TaskA"});
    EXPECT_EQ(list.tstModelling.rangeStart, 0u);
    EXPECT_EQ(list.tstModelling.rangeEnd, 60u);
    McuTstStatistics stats;
    stats.CreateGroups(list);
    stats.Calculate(list, list.tstModelling.rangeStart, list.tstModelling.rangeEnd);
    // The sample at 50 now lies inside the range: 5 + 0 + 10 + 100 = 115.
    EXPECT_EQ(stats.denominators[0], 115u);
}

// Calculate has to bring groups and denominators up to the current channel count itself, as
// CreateGroups saw only one channel.
TEST(McuTstStatistics, ChannelsAddedAfterTheGroupsWereMade) {
    McuJobList list = TsFixture();
    McuTstStatistics stats;
    list.extraInfoCount = 1;
    stats.CreateGroups(list);
    list.extraInfoCount = 2;
    stats.Calculate(list, 0, 100);
    EXPECT_EQ(stats.groups.size(), 2u);
    EXPECT_EQ(stats.denominators.size(), 2u);
}

TEST(McuTstStatistics, NoChannelsNoGroups) {
    McuJobList list = TsFixture();
    // The samples still carry two values; the channel count alone decides how many groups exist.
    list.extraInfoCount = 0;
    McuTstStatistics stats;
    stats.CreateGroups(list);
    stats.Calculate(list, 0, 100);
    EXPECT_TRUE(stats.groups.empty());
    EXPECT_TRUE(stats.denominators.empty());
}

// One row of the table: startItem and endItem are marker numbers or -1 for the log's own begin or
// end, and unit is 1 for milliseconds or 2 for QBits.
struct RangeCase {
    const char* what;
    int startItem, endItem, value, unit;
    uint64_t start, end;
    int period;
};

class McuRangeChoice : public testing::TestWithParam<RangeCase> {};

TEST_P(McuRangeChoice, RangeAndPeriod) {
    const RangeCase& c = GetParam();
    McuJobList list;
    list.beginTime = 0;
    list.endTime = 5000;
    McuMarkerList markers;
    // Markers are found by their first number, not by position: choice 2 is the time 1500, and
    // choice 3 is 500.
    markers.markers = {{2, 1500}, {3, 500}, {4, 500}};
    // The odd range 7..9 shows whether a call kept the old range or computed a new one.
    McuRangeSettings settings{7, 9, -1, -1, 0, 2};
    McuApplyRangeChoice(list, markers, c.startItem, c.endItem, c.value, c.unit, settings);
    EXPECT_EQ(settings.rangeStart, c.start) << c.what;
    EXPECT_EQ(settings.rangeEnd, c.end) << c.what;
    EXPECT_EQ(settings.period, c.period) << c.what;
    // The marker choices are stored even when equal marker times leave the range alone.
    EXPECT_EQ(settings.startMarker, c.startItem);
    EXPECT_EQ(settings.endMarker, c.endItem);
}

// In the first row the times are swapped to 500..1500, and 1000 QBits need four periods of 300, so
// the end becomes 500 + 1200 = 1700. One millisecond is 1083 QBits, so a single period already
// covers 0..500 and moves the end to 1083.
INSTANTIATE_TEST_SUITE_P(Table, McuRangeChoice,
                         testing::Values(RangeCase{"reversed markers, 1000 QBits in periods of 300", 2, 3, 300, 2,
                                                   500, 1700, 300},
                                         RangeCase{"whole log", -1, -1, 1000, 2, 0, 5000, 1000},
                                         RangeCase{"equal markers keep the range", 3, 4, 1, 2, 7, 9, 1},
                                         RangeCase{"milliseconds", -1, 3, 1, 1, 0, 1083, 1083},
                                         RangeCase{"a period of 0 leaves the end", -1, 3, 0, 2, 0, 500, 0}));

TEST(McuRangeChoice, NoDisplayTickedStoresThroughput) {
    McuJobList list = TsFixture();
    // A display value of 0 is stored as type 1, while the 6 below is stored unchanged.
    McuStoreTstSettings(list, McuMarkerList(), -1, -1, 10, 2, 0, {});
    EXPECT_EQ(list.tstModelling.type, 1);
    McuStoreTstSettings(list, McuMarkerList(), -1, -1, 10, 2, 6, {"TaskB"});
    EXPECT_EQ(list.tstModelling.type, 6);
    EXPECT_EQ(list.tstModelling.tasks, std::vector<std::string>{"TaskB"});
    // Unit 0 is seconds: 2 * 1083333 = 2166666 QBits.
    EXPECT_EQ(McuDurationQbits(2, 0), 2166666u);
}

TEST(McuViewRanges, ExpandInEitherOrderAndEqualTimes) {
    for (auto [a, b] : {std::pair<uint64_t, uint64_t>{100, 600}, {600, 100}}) {
        McuTimelineGeometry geo;
        geo.axisWidth = 1000;
        geo.baseScale = 2.0f;
        // The smaller time becomes the offset. 500 QBits over 1000 pixels give 2 pixels per QBit,
        // and dividing by the base scale of 2 gives zoom 1.
        McuExpandGeometry(geo, a, b);
        EXPECT_EQ(geo.timeOffset, 100u);
        EXPECT_FLOAT_EQ(geo.zoomLevel, 1.0f);
        EXPECT_FLOAT_EQ(geo.pixelsPerQBit, 2.0f);
        EXPECT_EQ(geo.visibleQBits, 500u);
    }
    McuTimelineGeometry geo;
    geo.axisWidth = 1000;
    geo.timeOffset = 30;
    geo.zoomLevel = 0.25f;
    // An empty span has no usable scale, as the axis width would be divided by 0, so offset and
    // zoom stay as they were.
    McuExpandGeometry(geo, 70, 70);
    EXPECT_EQ(geo.timeOffset, 30u);
    EXPECT_FLOAT_EQ(geo.zoomLevel, 0.25f);
    EXPECT_EQ(geo.visibleQBits, 2000u);
}

TEST(McuViewRanges, MarkerPairAndStatisticsRange) {
    McuJobList list;
    list.beginTime = 5;
    list.endTime = 900;
    McuMarkerList markers;
    markers.markers = {{1, 300}};
    uint64_t a = 0;
    uint64_t b = 0;
    McuMarkerPairTimes(list, markers, -1, -1, a, b);
    EXPECT_EQ(std::make_pair(a, b), std::make_pair(uint64_t{5}, uint64_t{900}));
    // The same marker on both sides comes back as an empty pair; ignoring such a pair is left to
    // McuApplyStatisticsRange.
    McuMarkerPairTimes(list, markers, 1, 1, a, b);
    EXPECT_EQ(std::make_pair(a, b), std::make_pair(uint64_t{300}, uint64_t{300}));
    list.durationStart = 1;
    list.durationEnd = 2;
    // Equal times must leave the earlier duration 1..2 in place, whereas the reversed pair below
    // is put in order.
    McuApplyStatisticsRange(list, 300, 300);
    EXPECT_EQ(std::make_pair(list.durationStart, list.durationEnd), std::make_pair(uint64_t{1}, uint64_t{2}));
    McuApplyStatisticsRange(list, 600, 300);
    EXPECT_EQ(std::make_pair(list.durationStart, list.durationEnd), std::make_pair(uint64_t{300}, uint64_t{600}));
}

TEST(McuViewRanges, SyncTargetIsTheJobBeforeAnExactStart) {
    McuJobList list;
    for (uint32_t k = 0; k < 3; ++k) {
        McuJob job("T" + std::to_string(k), k * 100, k * 100 + 100);
        // Frame numbers start at 40 so that they can't be mistaken for job indexes.
        job.frameNo = 40 + k;
        list.push_back(job);
    }
    list.endTime = 300;
    // At 200 one job ends and the next starts, and the earlier one, started at 100, is chosen.
    // Time 0 has no earlier job and takes the first; 300, the end of the log, finds none.
    struct {
        uint64_t t;
        bool found;
        uint64_t start;
        uint32_t frameNo;
    } cases[] = {{0, true, 0, 40}, {50, true, 0, 40}, {150, true, 100, 41}, {200, true, 100, 41},
                 {250, true, 200, 42}, {300, false, 0, 0}};
    for (const auto& c : cases) {
        uint32_t frameNo = 0;
        uint64_t start = 0;
        EXPECT_EQ(McuSyncTarget(list, c.t, frameNo, start), c.found) << c.t;
        // After a false result the outputs are left unchecked, so callers should not rely on them.
        if (c.found) {
            EXPECT_EQ(start, c.start) << c.t;
            EXPECT_EQ(frameNo, c.frameNo) << c.t;
        }
    }
}

// The calls build on each other: the window left by one decides whether the next has to scroll, so
// their order matters.
TEST(McuViewRanges, CursorMoveCentresOnlyOutsideTheWindow) {
    McuJobList list;
    list.beginTime = 0;
    list.endTime = 1000;
    McuTimelineGeometry geo;
    geo.visibleQBits = 100;
    geo.timeOffset = 0;
    EXPECT_FALSE(McuMoveCursor(geo, list, 50));
    EXPECT_EQ(geo.curTime, 50u);
    // 500 lies outside 0..100, so the window is centred: 500 - 100 / 2 = 450.
    EXPECT_TRUE(McuMoveCursor(geo, list, 500));
    EXPECT_EQ(geo.timeOffset, 450u);
    // The cursor is first limited to the log end, 1000, and then centred; the window may reach
    // past the end, here to 1050.
    EXPECT_TRUE(McuMoveCursor(geo, list, 2000));
    EXPECT_EQ(geo.curTime, 1000u);
    EXPECT_EQ(geo.timeOffset, 950u);
    // Centring on 30 would need an offset of -20, which would wrap in an unsigned value, so it
    // stops at 0.
    EXPECT_TRUE(McuMoveCursor(geo, list, 30));
    EXPECT_EQ(geo.timeOffset, 0u);
}
} // namespace
