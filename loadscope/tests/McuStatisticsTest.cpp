// The statistics table's numbers: task and function totals, the three ratio
// modes and their denominators, call statistics, overheads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "McuStatistics.h"

namespace {
// kIn opens a call and kOut closes one. Or-ed together they mark a segment that holds a whole
// call, entry and exit both.
constexpr uint8_t kIn = McuJob::CallEntry;
constexpr uint8_t kOut = McuJob::CallExit;

// McuJob's constructor takes only the name and the two times here, so flags and frame number are
// set afterwards. An end of 0 stands for a segment that has no recorded end.
McuJob StSeg(const std::string& name, uint64_t start, uint64_t end, uint8_t flags, uint32_t frameNo = 0) {
    McuJob job(name, start, end);
    job.flags = flags;
    job.frameNo = frameNo;
    return job;
}

// TaskA 0-100, IRQ1 100-120, TaskA 120-200, IDLE 200-300, %Lost 300-350
// (a data loss), TaskB 350-400.
McuJobList StTimeline() {
    McuJobList list;
    list.push_back(McuJob("TaskA", 0, 100));
    list.push_back(McuJob("IRQ1", 100, 120));
    list.push_back(McuJob("TaskA", 120, 200));
    list.push_back(McuJob("IDLE", 200, 300));
    list.push_back(McuJob("%Lost", 300, 350));
    list.push_back(McuJob("TaskB", 350, 400));
    // The counts mirror the jobs pushed above: TaskA has 2 because IRQ1 splits its run into 0-100
    // and 120-200.
    list.jobCount = {{"%Lost", 1}, {"IDLE", 1}, {"IRQ1", 1}, {"TaskA", 2}, {"TaskB", 1}};
    list.pdiInfos.push_back({"TaskB", 10, 4});
    list.endTime = 400;
    list.durationStart = 0;
    list.durationEnd = 400;
    return list;
}

// One row of the parameter table. kind 0 asks for task rows and 1 for function rows, ratio is the
// ratio mode, s and e bound the evaluated range, and results and denominator are what the table
// must hold afterwards.
struct StCase {
    const char* what;
    int kind;
    int ratio;
    uint64_t s, e;
    int includeIdle;
    std::map<std::string, uint64_t> results;
    uint64_t denominator;
};

class McuStatisticsTest : public testing::TestWithParam<StCase> {};

// f runs 10-100 and 120-150 in TaskA, across the interrupt (130 QBits of
// complete call, 120 of own time).
McuJobList StWithFunction() {
    McuJobList list = StTimeline();
    // The two segments leave out the interrupt, so f's own time is 90 + 30 = 120 QBits.
    list.customJobs = {StSeg("f", 10, 100, kIn, 7), StSeg("f", 120, 150, kOut)};
    // The complete call is a single span from 10 to 150. Its 140 QBits include the 20 that IRQ1
    // took, which is why mode 2 gives a larger row than modes 0 and 1.
    list.customJobsCS["f"] = {StSeg("f", 10, 150, kIn)};
    return list;
}

// The list carries tasks, own-time segments and complete calls at once, so kind and ratioMode
// alone decide which of them supplies the rows.
TEST_P(McuStatisticsTest, RowsAndDenominator) {
    const StCase& c = GetParam();
    McuJobList list = StWithFunction();
    list.statisticsKind = c.kind;
    list.ratioMode = c.ratio;
    list.durationStart = c.s;
    list.durationEnd = c.e;
    list.includeIdle = c.includeIdle;
    McuStatisticsTable table;
    table.CalStatistics(list);
    EXPECT_EQ(table.results, c.results) << c.what;
    EXPECT_EQ(table.denominator, c.denominator) << c.what;
    // The expected maximum comes from the expected rows. It stays 0 when there are none, so an
    // empty range must leave the table's maxValue at 0 too.
    uint64_t maxValue = 0;
    for (const auto& entry : c.results)
        maxValue = std::max(maxValue, entry.second);
    EXPECT_EQ(table.maxValue, maxValue) << c.what;
}

// The lost stretch is 300-350. Over the whole log modes 1 and 2 divide by 400 - 50 = 350. In the
// range 50-320 only 20 lost QBits count, giving 270 - 20 = 250, and f keeps 50 + 30 = 80. In the
// range 300-350 the subtraction would leave 0, so the full 50 is kept as denominator. Without IDLE
// the task rows add up to 300.
INSTANTIATE_TEST_SUITE_P(
    Table, McuStatisticsTest,
    testing::Values(
        StCase{"tasks, whole log", 0, 2, 0, 400, 1,
               {{"%Lost", 50}, {"IDLE", 100}, {"IRQ1", 20}, {"TaskA", 180}, {"TaskB", 50}}, 400},
        StCase{"tasks without IDLE", 0, 0, 0, 400, 0, {{"%Lost", 50}, {"IRQ1", 20}, {"TaskA", 180}, {"TaskB", 50}}, 300},
        StCase{"functions mode 0: own time, sum of rows", 1, 0, 0, 400, 1, {{"f", 120}}, 120},
        StCase{"functions mode 1: range less the lost stretch", 1, 1, 0, 400, 1, {{"f", 120}}, 350},
        StCase{"functions mode 1: lost stretch clipped to the range", 1, 1, 50, 320, 1, {{"f", 80}}, 250},
        StCase{"functions mode 1: lost stretch as long as the range stays", 1, 1, 300, 350, 1, {}, 50},
        StCase{"functions mode 2: the complete call", 1, 2, 0, 400, 1, {{"f", 140}}, 350},
        StCase{"functions mode 2: clipped to the range", 1, 2, 100, 400, 1, {{"f", 50}}, 250},
        StCase{"empty range", 1, 0, 150, 150, 1, {}, 0},
        StCase{"empty range, mode 1", 1, 1, 150, 150, 1, {}, 0}));

TEST(McuStatisticsCalls, MeanDeviationAndLongestOfANestedCall) {
    // f entered at 10 and again at 20, the inner call ending at 50 (30
    // QBits), the outer at 60 (20 QBits of its own).
    McuJobList list = StTimeline();
    // Each segment counts for the innermost open call: 20-30 and 30-50 for the inner one, 10-20
    // and 50-60 for the outer. f's row is the sum of all four, 10 + 10 + 20 + 10 = 50.
    list.customJobs = {StSeg("f", 10, 20, kIn, 1), StSeg("f", 20, 30, kIn, 2), StSeg("f", 30, 50, kOut),
                       StSeg("f", 50, 60, kOut)};
    list.statisticsKind = 1;
    list.ratioMode = 0;
    McuStatisticsTable table;
    table.CalStatistics(list);
    EXPECT_EQ(table.results, (std::map<std::string, uint64_t>{{"f", 50}}));
    // After CalStatistics total holds the mean per call, not the sum. The deviation follows from
    // the mean square less the squared mean: (900 + 400) / 2 - 625 = 25, whose root is 5.
    const FunctionStatistics& f = table.callStatistics.at("f");
    EXPECT_EQ(f.total, 25u); // (30 + 20) / 2
    EXPECT_EQ(McuStatisticsTable::StandardDeviation(f), 5u);
    EXPECT_EQ(f.longest, 30u);
    EXPECT_EQ(f.longestStart, 20u);
    EXPECT_EQ(f.longestFrameNo, 2);
}

TEST(McuStatisticsCalls, CallsPast32BitsKeepTheirVariance) {
    // Two calls of 2^33 and 2^33 + 2 QBits: squares past 64 bits, standard
    // deviation 1.
    const uint64_t big = uint64_t{1} << 33;
    McuJobList list;
    list.push_back(McuJob("TaskA", 0, 4 * big));
    list.jobCount = {{"TaskA", 1}};
    list.endTime = 4 * big;
    // Both segments are whole calls, of 2^33 and 2^33 + 2 QBits. The mean is 2^33 + 1 and each
    // call lies 1 away from it, so a square cut to 64 bits would lose the small variance.
    list.customJobs = {StSeg("f", 1, 1 + big, kIn | kOut), StSeg("f", 2 * big, 3 * big + 2, kIn | kOut)};
    list.statisticsKind = 1;
    list.ratioMode = 0;
    list.durationEnd = 4 * big;
    McuStatisticsTable table;
    table.CalStatistics(list);
    const FunctionStatistics& f = table.callStatistics.at("f");
    EXPECT_EQ(f.total, big + 1);
    EXPECT_EQ(McuStatisticsTable::StandardDeviation(f), 1u);
    EXPECT_EQ(f.longest, big + 2);
}

TEST(McuStatisticsCalls, OverheadFromTheCallAndItsCaller) {
    // g called from f in TaskA; 3 QBits of overhead per call.
    McuJobList list = StTimeline();
    list.customJobs = {StSeg("f", 10, 20, kIn), StSeg("g", 20, 30, kIn | kOut), StSeg("f", 30, 40, kOut)};
    list.statisticsKind = 1;
    list.ratioMode = 0;
    list.deductOverhead = 1;
    list.functionOverhead = 3;
    McuStatisticsTable table;
    table.CalStatistics(list);
    // f pays twice, once for its own call and once for calling g: 20 - 3 - 3 = 14. g pays once: 10
    // - 3 = 7. The call statistics below keep the times before the deduction.
    EXPECT_EQ(table.results, (std::map<std::string, uint64_t>{{"f", 14}, {"g", 7}}));
    EXPECT_EQ(table.callStatistics.at("f").total, 20u);
    EXPECT_EQ(table.callStatistics.at("g").total, 10u);
}

TEST(McuStatisticsCalls, OverheadLargerThanACallLeavesZero) {
    McuJobList list = StWithFunction();
    list.statisticsKind = 1;
    list.deductOverhead = 1;
    list.functionOverhead = 1000;
    for (int mode : {0, 2}) {
        list.ratioMode = mode;
        McuStatisticsTable table;
        table.CalStatistics(list);
        // Mode 0 still shows 30, the length of the exit segment 120-150: the overhead uses up the
        // 90 QBits of the entry segment, stops at zero and is not carried over. In mode 2 the
        // single span of 140 is used up whole.
        EXPECT_EQ(table.results, (std::map<std::string, uint64_t>{{"f", mode == 0 ? 30u : 0u}})) << mode;
    }
}

TEST(McuStatisticsCalls, ContextSwitchTotalsSkipNestedAndOverlappingCalls) {
    McuJobList list = StTimeline();
    // The second call lies inside the first. The third starts inside it but ends 10 QBits later,
    // and those 10 are not counted either, so the row is 140 - 5 - 5 = 130.
    list.customJobsCS["f"] = {StSeg("f", 10, 150, kIn), StSeg("f", 20, 40, kIn), StSeg("f", 100, 160, kIn)};
    list.statisticsKind = 1;
    list.ratioMode = 2;
    list.deductOverhead = 1;
    list.functionOverhead = 5;
    McuStatisticsTable table;
    table.CalStatistics(list);
    // 140 for the first call, the nested one skipped without overhead, the
    // overlapping one adding nothing but its overhead.
    EXPECT_EQ(table.results, (std::map<std::string, uint64_t>{{"f", 130}}));
}

TEST(McuStatisticsCalls, CallEndingInAnotherTaskIsToldAndStaysOpen) {
    McuJobList list = StTimeline();
    // The entry lies in TaskA and the exit in TaskB, so the exit finds no open call in its own
    // task.
    list.customJobs = {StSeg("f", 10, 100, kIn), StSeg("f", 360, 380, kOut)};
    list.statisticsKind = 1;
    list.ratioMode = 0;
    std::vector<std::string> lines;
    McuStatisticsTable table;
    // The sink gets a view, so the text is copied into a string here. It also holds a reference to
    // lines, which therefore has to outlive the calculation.
    table.debugSink = [&lines](std::string_view text) { lines.emplace_back(text); };
    table.CalStatistics(list);
    EXPECT_EQ(lines, std::vector<std::string>{"[CMcuTableView] encounter non-matched task\n"});
    EXPECT_EQ(table.results, (std::map<std::string, uint64_t>{{"f", 90}}));
    // Only the 90 QBits of the entry segment are counted. No call was closed, so there is no
    // longest one.
    const FunctionStatistics& f = table.callStatistics.at("f");
    EXPECT_EQ(f.total, 90u);
    EXPECT_EQ(f.longest, 0u);
    EXPECT_EQ(McuStatisticsTable::StandardDeviation(f), 0u); // negative variance held at 0
}

TEST(McuStatisticsCalls, SegmentWithoutEndRunsToTheNextSegment) {
    McuJobList list = StTimeline();
    // An end of 0 is replaced by the start of the next segment: 10-40 gives 30 QBits, and the exit
    // segment adds 10.
    list.customJobs = {StSeg("f", 10, 0, kIn), StSeg("f", 40, 50, kOut)};
    list.statisticsKind = 1;
    list.ratioMode = 0;
    McuStatisticsTable table;
    table.CalStatistics(list);
    EXPECT_EQ(table.results, (std::map<std::string, uint64_t>{{"f", 40}}));
    EXPECT_EQ(table.callStatistics.at("f").longest, 40u);
}

TEST(McuStatisticsText, RowsWithPercentagesAndZeroDenominator) {
    McuStatisticsTable table;
    table.results = {{"TaskA", 1}, {"TaskB", 2}};
    table.denominator = 3;
    // Each row is name, value and share, separated by tabs. With a denominator of 0 the share
    // prints as 0.00% instead of dividing.
    EXPECT_EQ(table.SaveText(), "TaskA\t1\t33.33%\nTaskB\t2\t66.67%\n");
    table.denominator = 0;
    EXPECT_EQ(table.SaveText(), "TaskA\t1\t0.00%\nTaskB\t2\t0.00%\n");
}

TEST(McuStatisticsText, ScaleWithoutAnyValueIsZero) {
    McuStatisticsTable table;
    EXPECT_EQ(table.ScaleFor(500), 0.0f);
    // The scale is the given width over the largest value, 500 / 250 = 2. Before a maximum is set
    // it has to be 0, not a division by zero.
    table.maxValue = 250;
    EXPECT_EQ(table.ScaleFor(500), 2.0f);
}
} // namespace
