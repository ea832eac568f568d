#pragma once
// The numbers of the statistics table: over the job list's statistics range
// [durationStart, durationEnd], per task or interrupt name, or per function
// name, a total in QBits and its share of a denominator, with per-function
// call statistics (mean, standard deviation, longest call).
//
//   kind, ratio mode    value of a row                          denominator
//   tasks               task time inside the range              sum of rows
//   functions, 0        own-task time of the function           sum of rows
//   functions, 1        as 0                                    range less "%Lost"
//   functions, 2        time of complete calls, switches incl.  range less "%Lost"
//
// Sums of squared call times are kept in 128 bits (a call past 2^32 QBits
// squares beyond 64 bits) and the variance is clamped at 0 before its
// (integer) square root.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "McuJobList.h"

struct FunctionStatistics {
    uint64_t total = 0;           // own-task time of the calls; the mean once finished
    unsigned __int128 sumSquares = 0; // sum of squared call times; the standard deviation once finished
    uint64_t longest = 0;         // longest call
    uint64_t longestStart = 0;    // start of that call
    int32_t longestFrameNo = 0;   // frame number of the segment that began it
};

class McuStatisticsTable {
public:
    // Recomputes results, callStatistics, maxValue and denominator from the
    // list's settings.
    void CalStatistics(const McuJobList& list);
    // Function time without context switches, with call statistics.
    void CalFunctionTime(const McuJobList& list, std::map<std::string, uint64_t>& out,
                         std::map<std::string, FunctionStatistics>& calls, uint64_t s, uint64_t e) const;
    // Function time of complete calls, context switches included.
    void CalFunctionTimeCS(const McuJobList& list, std::map<std::string, uint64_t>& out, uint64_t s,
                           uint64_t e) const;

    // value / denominator x 100, 0 when the denominator is 0.
    double Percent(uint64_t value) const;
    // "name\tvalue\tpercent%\n" per row in name order.
    std::string SaveText() const;
    // Pixels per QBit for an axis of axisLength pixels (0 with no value above
    // 0: every bar is then drawn 2 pixels wide).
    float ScaleFor(int axisLength) const;
    // The standard deviation of a finished entry.
    static uint64_t StandardDeviation(const FunctionStatistics& stats) {
        return static_cast<uint64_t>(stats.sumSquares);
    }

    std::map<std::string, uint64_t> results;
    std::map<std::string, FunctionStatistics> callStatistics;
    uint64_t maxValue = 0;
    uint64_t denominator = 0;
    // The debugger output (OutputDebugString when empty).
    std::function<void(std::string_view)> debugSink;
};
