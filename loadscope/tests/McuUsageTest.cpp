// Usage periods, the usage table, the chart geometry and the extra-
// information ratio sums over small hand-made job lists.
#include <gtest/gtest.h>

#include "McuChartGeometry.h"
#include "McuColors.h"
#include "McuUsage.h"

namespace {

// Jobs given as (name, start, end); jobCount names them.
McuJobList UsageList(std::vector<McuJob> jobs, uint64_t endTime) {
    McuJobList list;
    for (McuJob& job : jobs) {
        ++list.jobCount[job.name];
        list.push_back(std::move(job));
    }
    list.endTime = endTime;
    return list;
}

ExtraInfo Sample(uint64_t time, std::vector<int> values, std::string job = "T") {
    return ExtraInfo{time, std::move(values), std::move(job)};
}

// One extra-information channel "emi" (or several names).
void AddInfo(McuJobList& list, std::vector<std::string> names, std::vector<ExtraInfo> samples) {
    list.extraInfoCount = static_cast<int>(names.size());
    list.extraInfoNames = std::move(names);
    list.extraInfos = std::move(samples);
    list.extraInfoMin.assign(list.extraInfoNames.size(), 0);
    list.extraInfoMax.assign(list.extraInfoNames.size(), 0);
}

std::vector<float> Row(const McuUsageTable& t, const std::string& name) {
    auto it = t.ratios.find(name);
    return it == t.ratios.end() ? std::vector<float>{} : it->second;
}

} // namespace

// ---------------------------------------------------------------- settings

TEST(McuUsageSettingsTest, PeriodsRoundTheRangeUpAndMarkersOrderIt) {
    McuJobList list = UsageList({{"A", 0, 100}}, 5000);
    McuMarkerList markers;
    markers.AddMarker(1100); // 0
    markers.AddMarker(100);  // 1
    struct Case {
        int start, end, value, unit;
        uint64_t period, rangeStart, rangeEnd;
    } cases[] = {
        {0, 1, 300, 2, 300, 100, 1300},                  // 1,000 QBits: 4 periods, start + 1,200
        {1, 0, 300, 2, 300, 100, 1300},                  // markers in reverse order
        {-1, -1, 1, 1, 1083, 0, 5415},                   // the whole log in 1 ms periods
        {-1, -1, 2000, 0, 2166666000ull, 0, 2166666000}, // 2,000 s: no 32-bit wrap
        {0, 1, 7, 5, 7, 100, 1101},                      // an unknown unit counts as QBit
    };
    for (const Case& c : cases) {
        McuUsageChoice choice;
        choice.startMarker = c.start;
        choice.endMarker = c.end;
        choice.value = c.value;
        choice.unit = c.unit;
        EXPECT_EQ(McuStoreUsageSettings(list, markers, 0, choice), "");
        EXPECT_EQ(list.usageHistory.period, c.period) << c.value;
        EXPECT_EQ(list.usageHistory.rangeStart, c.rangeStart) << c.value;
        EXPECT_EQ(list.usageHistory.rangeEnd, c.rangeEnd) << c.value;
        EXPECT_EQ(list.usageHistory.startMarker, c.start);
        EXPECT_LE(list.usageHistory.unit, 2);
    }
    EXPECT_GT(McuUsagePeriodOf(2000, 0), int64_t{INT32_MAX});
}

TEST(McuUsageSettingsTest, RefusedChoicesChangeNothing) {
    McuJobList list = UsageList({{"A", 0, 100}}, 50'000'000);
    McuMarkerList markers;
    McuUsageChoice choice;
    choice.value = 10;
    choice.type = 1;
    choice.extraInfoIndex = 0;
    ASSERT_EQ(McuStoreUsageSettings(list, markers, 1, choice), "");
    EXPECT_EQ(list.usageDistribution.extraInfoIndex, 0);
    const UsageDistributionSettings before = list.usageDistribution;
    choice.value = 0;
    EXPECT_EQ(McuStoreUsageSettings(list, markers, 1, choice), "Please enter an integer between 1 and 2147483647.");
    choice.value = 4; // 12.5 million periods of 4 QBits
    EXPECT_EQ(McuStoreUsageSettings(list, markers, 1, choice),
              "The duration gives more than 10000000 periods over the chosen range. Please enter a longer "
              "duration.");
    EXPECT_EQ(list.usageDistribution.period, before.period);
    EXPECT_EQ(list.usageDistribution.rangeEnd, before.rangeEnd);
    EXPECT_EQ(list.usageDistribution.value, before.value);
}

// Rows times periods are bounded too: a log with many tasks over the
// longest allowed period count would ask gigabytes.
TEST(McuUsageSettingsTest, TooManyValuesOverRowsAndPeriodsAreRefused) {
    std::vector<McuJob> jobs;
    for (uint64_t t = 0; t < 21; ++t)
        jobs.push_back({"T" + std::to_string(t), t * 10, t * 10 + 5});
    McuJobList list = UsageList(jobs, 50'000'000);
    McuMarkerList markers;
    McuUsageChoice choice;
    choice.value = 10; // 5 million periods
    choice.type = 0;   // one row: 5 million values
    EXPECT_EQ(McuStoreUsageSettings(list, markers, 1, choice), "");
    const UsageDistributionSettings before = list.usageDistribution;
    choice.type = 1; // every task of the log (21): 105 million values
    const std::string refused =
        "The duration and the tasks give more than 100000000 values over the chosen range. Please enter a longer "
        "duration or choose fewer tasks.";
    EXPECT_EQ(McuStoreUsageSettings(list, markers, 1, choice), refused);
    EXPECT_EQ(list.usageDistribution.type, before.type);
    choice.type = 2;
    choice.tasks = {"T1", "T2", "T1"}; // two rows
    EXPECT_EQ(McuStoreUsageSettings(list, markers, 1, choice), "");
    EXPECT_EQ(McuUsageValueCheck(50'000'000, 2), "");
    EXPECT_EQ(McuUsageValueCheck(50'000'001, 2), refused);
    EXPECT_EQ(McuUsageValueCheck(UINT64_MAX, 0), "");
    // The computation refuses on its own too, and holds nothing.
    McuUsageTable table;
    McuCalculateUsage(list, 10, 1, {}, 0, 50'000'000, -1, table);
    EXPECT_TRUE(table.ratios.empty());
    EXPECT_EQ(table.sampleCount, 0);
}

TEST(McuUsageSettingsTest, RangesReachingTheLastQbitNeitherWrapNorRunAway) {
    // A marker file may put a marker at any 64-bit time.
    constexpr uint64_t kTop = UINT64_MAX;
    McuJobList list = UsageList({{"A", 0, 100}}, 900);
    McuMarkerList markers;
    markers.AddMarker(kTop);      // 0
    markers.AddMarker(kTop - 15); // 1
    // 2^64 periods of one QBit are refused like any count over the limit.
    EXPECT_EQ(McuUsagePeriodCount(0, kTop, 1), UINT64_MAX);
    McuUsageChoice choice;
    choice.endMarker = 0;
    choice.value = 1;
    EXPECT_NE(McuStoreUsageSettings(list, markers, 0, choice), "");
    EXPECT_EQ(list.usageHistory.period, 0u);
    // Whole periods that would pass the last QBit end the range at it
    // instead of wrapping round to a time before the start.
    struct Case {
        int start, end, value;
        uint64_t rangeStart, rangeEnd;
    } cases[] = {
        {1, 0, 10, kTop - 15, kTop},  // 15 QBits in periods of 10
        {-1, 0, 2147483647, 0, kTop}, // the longest duration over all time
    };
    for (const Case& c : cases) {
        choice.startMarker = c.start;
        choice.endMarker = c.end;
        choice.value = c.value;
        choice.unit = c.value == 10 ? 2 : 0;
        ASSERT_EQ(McuStoreUsageSettings(list, markers, 0, choice), "") << c.value;
        EXPECT_EQ(list.usageHistory.rangeStart, c.rangeStart) << c.value;
        EXPECT_EQ(list.usageHistory.rangeEnd, c.rangeEnd) << c.value;
    }
    // The scan near the top of the time range stops at its end.
    McuUsageTable t;
    McuCalculateUsage(list, 10, 0, {}, kTop - 15, kTop, -1, t);
    EXPECT_EQ(t.sampleCount, 2);
    McuCalculateUsage(list, 1, 0, {}, 0, kTop, -1, t);
    EXPECT_EQ(t.sampleCount, 0);
}

TEST(McuUsageSettingsTest, EqualMarkerTimesKeepTheRange) {
    McuJobList list = UsageList({{"A", 0, 100}}, 900);
    list.usageHistory.rangeStart = 10;
    list.usageHistory.rangeEnd = 20;
    McuMarkerList markers;
    markers.AddMarker(50);
    McuUsageChoice choice;
    choice.startMarker = 0;
    choice.endMarker = 0;
    choice.value = 5;
    ASSERT_EQ(McuStoreUsageSettings(list, markers, 0, choice), "");
    EXPECT_EQ(list.usageHistory.rangeStart, 10u);
    EXPECT_EQ(list.usageHistory.rangeEnd, 20u);
}

// ---------------------------------------------------------------- usage table

TEST(McuUsageTableTest, RowsOfEachStatisticType) {
    const McuJobList list = UsageList({{"IDLE", 0, 50}, {"B", 50, 80}, {"A", 80, 100}}, 100);
    struct Case {
        int type;
        std::vector<std::string> tasks;
        std::vector<std::string> rows;
        int samples;
    } cases[] = {
        {0, {}, {"IDLE"}, 2},
        {1, {}, {"A", "B", "IDLE"}, 2},
        {2, {"B"}, {"B"}, 2},
        {2, {}, {}, 0},
        {3, {"B"}, {}, 0},
    };
    for (const Case& c : cases) {
        McuUsageTable t;
        McuCalculateUsage(list, 50, c.type, c.tasks, 0, 100, -1, t);
        std::vector<std::string> rows;
        for (const auto& entry : t.ratios)
            rows.push_back(entry.first);
        EXPECT_EQ(rows, c.rows) << c.type;
        EXPECT_EQ(t.sampleCount, c.samples) << c.type;
    }
    McuUsageTable t;
    McuCalculateUsage(list, 0, 1, {}, 0, 100, -1, t);
    EXPECT_TRUE(t.ratios.empty());
    EXPECT_EQ(t.sampleCount, 0);
}

TEST(McuUsageTableTest, JobsShareOutOverThePeriods) {
    // P = 100: A spans three periods (50..250), B sits inside the last one,
    // C is outside the selection, and nothing runs after 300.
    const McuJobList list = UsageList({{"A", 50, 250}, {"B", 260, 280}, {"C", 280, 300}}, 600);
    McuUsageTable t;
    McuCalculateUsage(list, 100, 2, {"A", "B"}, 0, 600, -1, t);
    EXPECT_EQ(t.sampleCount, 6);
    EXPECT_EQ(Row(t, "A"), (std::vector<float>{0.5f, 1.0f, 0.5f, 0, 0, 0}));
    EXPECT_EQ(Row(t, "B"), (std::vector<float>{0, 0, 0.2f, 0, 0, 0}));
    // A range without jobs: one zero per period.
    McuCalculateUsage(list, 100, 1, {}, 1000, 1300, -1, t);
    EXPECT_EQ(t.sampleCount, 3);
    EXPECT_EQ(Row(t, "A"), (std::vector<float>{0, 0, 0}));
    // A range starting inside a job counts from the range start.
    McuCalculateUsage(list, 100, 2, {"A"}, 150, 350, -1, t);
    EXPECT_EQ(Row(t, "A"), (std::vector<float>{1.0f, 0}));
}

TEST(McuUsageTableTest, ExtraInfoValueFollowsTheJobs) {
    McuJobList list = UsageList({{"A", 0, 50}, {"X", 50, 100}, {"A", 150, 400}}, 400);
    AddInfo(list, {"emi"}, {Sample(0, {7}), Sample(60, {8}), Sample(120, {9})});
    list.extraInfoMin = {5};
    McuUsageTable t;
    // Each job takes the first sample at or after its start: X (not
    // selected) still moves the value to 8; the job at 150 lies after the
    // last sample and takes the last one's value. Before any job the value
    // is one below the minimum.
    McuCalculateUsage(list, 100, 2, {"A"}, 0, 400, 0, t);
    EXPECT_EQ(t.extraInfo, (std::vector<int32_t>{8, 9, 9, 9}));
    McuCalculateUsage(list, 100, 2, {"A"}, 500, 700, 0, t);
    EXPECT_EQ(t.extraInfo, (std::vector<int32_t>{4, 4}));
    McuCalculateUsage(list, 100, 2, {"A"}, 0, 400, -1, t);
    EXPECT_TRUE(t.extraInfo.empty());
    // A log whose smallest value is the smallest 32-bit one has nothing
    // below it: the value before the first job stays at that minimum.
    list.extraInfoMin = {INT32_MIN};
    McuCalculateUsage(list, 100, 2, {"A"}, 500, 700, 0, t);
    EXPECT_EQ(t.extraInfo, (std::vector<int32_t>{INT32_MIN, INT32_MIN}));
}

TEST(McuUsageTableTest, RemainderBandFillsEachPeriodToOne) {
    const McuJobList list = UsageList({{"A", 0, 60}, {"B", 60, 90}, {"A", 100, 200}, {"B", 100, 150}}, 200);
    McuUsageTable t;
    McuCalculateUsage(list, 100, 1, {}, 0, 200, -1, t);
    McuAddRemainderBand(t);
    ASSERT_EQ(Row(t, kMcuRemainderBand).size(), 2u);
    EXPECT_NEAR(Row(t, kMcuRemainderBand)[0], 0.1f, 1e-6);
    EXPECT_NEAR(Row(t, kMcuRemainderBand)[1], -0.5f, 1e-6); // overlapping jobs overshoot
}

// ---------------------------------------------------------------- geometry

TEST(McuChartGeometryTest, HistoryRowsAndZoom) {
    const McuHistoryLayout two = McuHistoryLayoutOf(630, 300, 2, 100, 50);
    EXPECT_EQ(two.rowHeight, 160);
    EXPECT_EQ(two.verticalMax, 40);
    EXPECT_EQ(two.plotWidth, 500);
    EXPECT_EQ(two.horizontalMax, 90);
    const McuHistoryLayout tall = McuHistoryLayoutOf(630, 900, 2, 5, 50);
    EXPECT_EQ(tall.rowHeight, 360); // floor(880 / 2) - 60 = 380 -> 300 + 60
    EXPECT_EQ(tall.horizontalMax, 0);
    struct Zoom {
        int from, in, out;
    } zooms[] = {{40, 50, 20}, {3, 6, 2}, {2, 4, 2}, {50, 50, 25}};
    for (const Zoom& z : zooms) {
        EXPECT_EQ(McuHistoryZoomIn(z.from), z.in) << z.from;
        EXPECT_EQ(McuHistoryZoomOut(z.from), z.out) << z.from;
    }
    EXPECT_EQ(McuSampleAt(40, 500, 50, 7, 100), 7);
    EXPECT_EQ(McuSampleAt(260, 500, 50, 7, 100), 10);
    EXPECT_EQ(McuSampleAt(900, 500, 50, 7, 12), 11);
    EXPECT_EQ(McuZoomCentre(12, 10, 500, 50), 12);
    EXPECT_EQ(McuZoomCentre(40, 10, 500, 50), 15);
    EXPECT_EQ(McuLabelStep(50, 20), 1);
    EXPECT_EQ(McuLabelStep(3, 20), 10);
}

TEST(McuChartGeometryTest, HistoryRowsOutsideTheClientAreSkipped) {
    // Rows 160 high from y = 20; texts reach 25 pixels beyond a row.
    struct Case {
        int y0, verticalPos, cy;
        bool visible;
    } cases[] = {
        {20, 0, 300, true},    // the first row at the origin
        {340, 0, 300, false},  // the third row below a 300-pixel client
        {340, 60, 300, true},  // scrolled: its title shows at the bottom
        {20, 205, 300, false}, // scrolled past the first row and its labels
        {20, 204, 300, true},  // its last label line still shows
        {180, 0, 0, false},    // an empty client shows nothing below the top
    };
    for (const Case& c : cases)
        EXPECT_EQ(McuHistoryRowVisible(c.y0, 160, 25, c.verticalPos, c.cy), c.visible) << c.y0 << " " << c.verticalPos;
}

TEST(McuChartGeometryTest, SampleOfASynchronisedTime) {
    struct Case {
        uint64_t time, period;
        int count, sample;
    } cases[] = {
        {50, 100, 5, 0},   // before the range
        {450, 100, 5, 3},  // inside
        {600, 100, 5, 4},  // at the end
        {9999, 100, 5, 4}, // after the end: the last
        {450, 0, 0, -1},   // period 0: nothing to select
    };
    for (const Case& c : cases)
        EXPECT_EQ(McuSampleOfTime(c.time, 100, 600, c.period, c.count), c.sample) << c.time;
}

TEST(McuChartGeometryTest, DistributionStepBandsAndScale) {
    const McuAreaLayout two = McuAreaLayoutOf(730, 600, 0, 0, 2, 50, true);
    EXPECT_EQ(two.plotWidth, 600);
    EXPECT_EQ(two.step, 600);
    const McuAreaLayout many = McuAreaLayoutOf(730, 600, 0, 0, 1000, 50, true);
    EXPECT_EQ(many.step, 50);
    EXPECT_EQ(many.horizontalMax, 987);
    EXPECT_EQ(many.plotHeight, 540);
    // A lower client keeps the whole plot in view, down to the least height.
    const McuAreaLayout low = McuAreaLayoutOf(730, 300, 0, 0, 1000, 50, true);
    EXPECT_EQ(low.plotHeight, 240);
    EXPECT_EQ(low.verticalMax, 0);
    const McuAreaLayout tiny = McuAreaLayoutOf(730, 150, 0, 0, 1000, 50, true);
    EXPECT_EQ(tiny.plotHeight, kMcuLeastAreaPlotHeight);
    EXPECT_EQ(tiny.verticalMax, kMcuLeastAreaPlotHeight + 60 - 150);
    // Unfitted: the current step, widened until the samples fill the plot.
    EXPECT_EQ(McuAreaLayoutOf(730, 600, 0, 0, 4, 50, false).step, 200);
    EXPECT_EQ(McuAreaZoomIn(400, 600), 600);
    EXPECT_EQ(McuAreaZoomOut(50, 600, 1000), 25);
    EXPECT_EQ(McuAreaZoomOut(50, 600, 4), 200);
    EXPECT_EQ(McuAreaZoomOut(50, 600, 1), 600);
    EXPECT_EQ(McuOverlaySpan(10, 12), 2);
    EXPECT_EQ(McuOverlaySpan(10, 13), 3);
    int y = 0;
    EXPECT_TRUE(McuOverlayY(11, 10, 2, 500, 510, y));
    EXPECT_EQ(y, 260);
    EXPECT_FALSE(McuOverlayY(9, 10, 2, 500, 510, y));
    EXPECT_EQ(McuBandLevel(0.2f, -0.5f), 0.0f);
    EXPECT_FLOAT_EQ(McuBandLevel(0.2f, 0.3f), 0.5f);
}

TEST(McuChartGeometryTest, RatioBars) {
    const McuBarLayout bars = McuBarLayoutOf(400, 50);
    EXPECT_EQ(bars.barWidth, 243);
    EXPECT_FLOAT_EQ(bars.scale, 2.43f);
    EXPECT_EQ(McuBarLayoutOf(100, 50).barWidth, 1);
    EXPECT_EQ(McuAverageChartBottom(0), 65);
    EXPECT_EQ(McuAverageChartBottom(3), 115);
    EXPECT_EQ(McuAverageVerticalMax(3, 100), 65);
    EXPECT_EQ(McuTaskChartVerticalMax(2, 3, 100), 200);
    EXPECT_EQ(McuBarLength(0.0, 2.43f), 2);
    EXPECT_EQ(McuBarLength(100.0, 2.43f), 243);
}

// ---------------------------------------------------------------- EMI sums

TEST(McuEmiTest, AverageTotalsOverTheRange) {
    McuJobList list = UsageList({{"A", 0, 1000}}, 1000);
    AddInfo(list, {"emi", "bus"}, {Sample(0, {10, -4}), Sample(400, {20, 6}), Sample(700, {40, 8})});
    struct Case {
        uint64_t start, end;
        int selection;
        std::vector<std::string> names;
        std::map<std::string, uint64_t> totals;
    } cases[] = {
        // A sample that began before the range counts from the range start;
        // the last one counts to endTime, cut at the range end.
        {200, 800, 0, {}, {{"bus", 6 * 300 + 8 * 100}, {"emi", 10 * 200 + 20 * 300 + 40 * 100}}},
        {600, 1000, 1, {"emi"}, {{"emi", 20 * 100 + 40 * 300}}},
        // Negative samples count as 0.
        {0, 400, 1, {"bus"}, {{"bus", 0}}},
        {0, 400, 1, {}, {}},
        {300, 300, 0, {}, {}},
    };
    for (const Case& c : cases) {
        const auto totals = McuAverageEmiTotals(list, c.selection, c.names, c.start, c.end);
        std::map<std::string, uint64_t> narrow;
        for (const auto& [name, sum] : totals)
            narrow[name] = static_cast<uint64_t>(sum);
        EXPECT_EQ(narrow, c.totals) << c.start << ".." << c.end;
    }
    EXPECT_FLOAT_EQ(McuWideRatio(10 * 200 + 20 * 300 + 40 * 100, 600), 20.0f);
}

TEST(McuEmiTest, WideSumsDoNotWrap) {
    McuJobList list = UsageList({{"A", 0, 1}}, uint64_t{1} << 62);
    AddInfo(list, {"emi"}, {Sample(0, {INT32_MAX})});
    const auto totals = McuAverageEmiTotals(list, 0, {}, 0, uint64_t{1} << 62);
    const McuWideSum expected = static_cast<McuWideSum>(INT32_MAX) * (uint64_t{1} << 62);
    EXPECT_TRUE(totals.at("emi") == expected);
    EXPECT_EQ(McuWideQuotient(totals.at("emi"), uint64_t{1} << 62), uint64_t{INT32_MAX});
}

TEST(McuEmiTest, TaskRatiosPerRunningTask) {
    McuJobList list = UsageList({{"A", 0, 100}, {"B", 100, 300}}, 300);
    AddInfo(list, {"emi"}, {Sample(0, {50}, "A"), Sample(100, {30}, ""), Sample(200, {10}, "B")});
    TaskEmiRatioSettings settings;
    std::vector<McuEmiBlock> blocks = McuTaskEmiBlocks(list, settings, 0, 300);
    ASSERT_EQ(blocks.size(), 1u);
    const auto& entries = blocks[0].entries;
    ASSERT_EQ(entries.size(), 3u); // A, B and the ever-present IDLE; the empty name is ignored
    EXPECT_TRUE(entries.at("A").weighted == 5000);
    EXPECT_EQ(entries.at("A").time, 100u);
    EXPECT_TRUE(entries.at("B").weighted == 1000);
    EXPECT_EQ(entries.at("IDLE").time, 0u);
    EXPECT_FLOAT_EQ(McuEmiEntryRatio(entries.at("A"), false, 0, 300), 5000.0f / 300);
    EXPECT_FLOAT_EQ(McuEmiEntryRatio(entries.at("A"), true, 0, 300), 50.0f);
    EXPECT_EQ(McuEmiEntryRatio(entries.at("IDLE"), true, 0, 300), 0.0f);
    // An empty range: blocks without bars; a user list leaves out the rest.
    EXPECT_TRUE(McuTaskEmiBlocks(list, settings, 50, 50)[0].entries.empty());
    settings.index = 1;
    EXPECT_TRUE(McuTaskEmiBlocks(list, settings, 0, 300).empty());
}

TEST(McuEmiTest, FunctionRatiosCountSamplesInsideCalls) {
    McuJobList list = UsageList({{"T", 0, 500}, {"U", 500, 1000}}, 1000);
    AddInfo(list, {"emi"},
            {Sample(0, {1}, "T"), Sample(100, {2}, "T"), Sample(300, {3}, "U"), Sample(600, {4}, "U"),
             Sample(800, {5}, "")});
    // f runs 50..350 (samples at 100 and 300 begin inside it), g 610..650
    // ends before the next sample, h starts at the range end.
    list.customJobsCS["f"] = {McuJob("f", 50, 350)};
    list.customJobsCS["g"] = {McuJob("g", 610, 650)};
    list.customJobsCS["h"] = {McuJob("h", 1000, 1200)};
    TaskEmiRatioSettings settings;
    settings.granularity = 1;
    settings.functionTime = 1;
    std::vector<McuEmiBlock> blocks = McuTaskEmiBlocks(list, settings, 0, 1000);
    auto& e = blocks[0].entries;
    EXPECT_TRUE(e.at("f").weighted == 2 * 200 + 3 * 300);
    EXPECT_EQ(e.at("f").time, 500u);
    EXPECT_TRUE(e.at("g").weighted == 0); // ends before the next sample
    EXPECT_EQ(e.at("h").time, 0u);
    // "Consider task": only samples of the call's own task (T for f).
    settings.functionTime = 0;
    blocks = McuTaskEmiBlocks(list, settings, 0, 1000);
    EXPECT_TRUE(blocks[0].entries.at("f").weighted == 2 * 200);
}
