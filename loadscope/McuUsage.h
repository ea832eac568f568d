#pragma once
// How busy the processor was, period by period, and how the sampled extra
// information (memory-interface load, instructions per cycle ...) shares out
// over a time range: the settings the usage and ratio dialogs store, the
// per-period usage table behind the history and distribution charts, and the
// time-weighted sums behind the average, task/function and IPC ratio charts.
// Pure functions over McuJobList; the charts compute once per reload.
//
// Times are QBit counts (1 ms = 1083 QBits, 1 s = 1083333 QBits).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "McuJobList.h"

class McuMarkerList;

// ------------------------------------------------------------ settings
// The most periods a usage chart holds; a shorter duration is refused.
inline constexpr uint64_t kMcuMaxUsagePeriods = 10'000'000;
// The most values (task rows times periods) a usage chart holds: four bytes
// each, so 400 MB at most; a shorter duration or fewer tasks is asked for.
inline constexpr uint64_t kMcuMaxUsageValues = 100'000'000;
inline constexpr int kMcuQbitsPerSecond = 1083333;
inline constexpr int kMcuQbitsPerMillisecond = 1083;
inline constexpr const char* kMcuIdleTask = "IDLE";
inline constexpr const char* kMcuRemainderBand = "AfterIRQ";

// QBits per unit: 0 s, 1 ms, anything else QBit.
int McuUsageUnitFactor(int unit);
// The period of a duration (64-bit, so long durations do not wrap).
int64_t McuUsagePeriodOf(int value, int unit);
// The number of periods that cover [start, end): the ceiling of the length
// over the period, taken through single precision as the charts always did
// (UINT64_MAX when that does not fit 64 bits).
uint64_t McuUsagePeriodCount(uint64_t start, uint64_t end, uint64_t period);
// "The duration gives more than 10000000 periods ..." when the count is over
// the limit, else empty.
std::string McuUsagePeriodCheck(uint64_t start, uint64_t end, uint64_t period);
// The task rows a usage chart of this type has (0 idle task, 1 every task of
// the log, 2 the listed tasks).
size_t McuUsageRowCount(const McuJobList& list, int type, const std::vector<std::string>& tasks);
// "The duration and tasks give more than 100000000 values ..." when rows
// times periods are over kMcuMaxUsageValues, else empty.
std::string McuUsageValueCheck(uint64_t periods, size_t rows);

// The range of two marker choices (-1: the log's begin or end), in ascending
// order; equal times leave start and end as they were.
void McuMarkerRange(const McuJobList& list, const McuMarkerList& markers, int startMarker, int endMarker,
                    uint64_t& start, uint64_t& end);

// What the usage dialog's OK hands over.
struct McuUsageChoice {
    int startMarker = -1;
    int endMarker = -1;
    int type = 0; // 0 idle task, 1 all tasks, 2 the listed tasks
    std::vector<std::string> tasks;
    int value = 5000;
    int unit = 2;
    int extraInfoIndex = -1; // distribution only
};

// Stores a choice into the history (mode 0) or distribution (mode 1)
// settings: range from the markers, period from value and unit, range end
// rounded up to whole periods (held at the last QBit when the last period
// would pass it). A refused choice (value 0 or below, too many
// periods) changes nothing and returns its message; else empty.
std::string McuStoreUsageSettings(McuJobList& list, const McuMarkerList& markers, int mode,
                                  const McuUsageChoice& choice);

// ------------------------------------------------------------ usage table
struct McuUsageTable {
    // Task name -> covered fraction of each period.
    std::map<std::string, std::vector<float>> ratios;
    // The extra-information value of each period (with an index only).
    std::vector<int32_t> extraInfo;
    int sampleCount = 0;

    void Clear() {
        ratios.clear();
        extraInfo.clear();
        sampleCount = 0;
    }
};

// Refills table for the settings: the rows of the statistic type ("IDLE";
// every task and interrupt; the listed tasks), one sample per period of
// [start, end). Period 0, another type or more than kMcuMaxUsagePeriods
// periods leave it empty.
void McuCalculateUsage(const McuJobList& list, uint64_t period, int type, const std::vector<std::string>& tasks,
                       uint64_t start, uint64_t end, int extraInfoIndex, McuUsageTable& table);
// The scan: per period, the time the jobs of each row's task ran.
void McuAccumulatePeriods(const McuJobList& list, std::map<std::string, uint64_t>& totals, uint64_t start,
                          uint64_t period, uint64_t end, int extraInfoIndex, McuUsageTable& table);
// Adds (or extends) the "AfterIRQ" row: 1 minus the sum of the rows, per
// period over the first row's length.
void McuAddRemainderBand(McuUsageTable& table);

// ------------------------------------------------------------ ratio sums
// value x time over a range does not fit 64 bits for long logs.
using McuWideSum = unsigned __int128;

// A sample's value as the ratios count it: negative counts as 0.
inline uint64_t McuSampleValue(int value) {
    return value < 0 ? 0u : static_cast<uint64_t>(value);
}
// sum / length as a float (0 for a length of 0).
float McuWideRatio(McuWideSum sum, uint64_t length);
// The whole part of sum / length (0 for a length of 0).
uint64_t McuWideQuotient(McuWideSum sum, uint64_t length);

// Extra-information name -> sum of value x time over [start, end); every
// name counts unless selection is 1 and the name is not in names.
std::map<std::string, McuWideSum> McuAverageEmiTotals(const McuJobList& list, int selection,
                                                      const std::vector<std::string>& names, uint64_t start,
                                                      uint64_t end);

struct McuEmiAccumulator {
    McuWideSum weighted = 0; // value x time
    uint64_t time = 0;
};

// One extra information of the task/function and IPC charts.
struct McuEmiBlock {
    std::string name;
    int index = 0;
    std::map<std::string, McuEmiAccumulator> entries; // task or function name
};

// The blocks of the task settings: one per shown extra information, each
// with the time-weighted sums per task (granularity 0) or per function.
std::vector<McuEmiBlock> McuTaskEmiBlocks(const McuJobList& list, const TaskEmiRatioSettings& settings,
                                          uint64_t start, uint64_t end);
void McuTaskEmiRatios(const McuJobList& list, std::vector<McuEmiBlock>& blocks, uint64_t start, uint64_t end);
void McuFunctionEmiRatios(const McuJobList& list, std::vector<McuEmiBlock>& blocks, int functionTime,
                          uint64_t start, uint64_t end);
// The bar's ratio: IPC the average while the task ran, otherwise its share
// of the range's average.
float McuEmiEntryRatio(const McuEmiAccumulator& entry, bool ipc, uint64_t start, uint64_t end);
