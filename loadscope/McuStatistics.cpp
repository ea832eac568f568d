/*
 * Adds up the time spent per name within the list's chosen duration and prepares it for showing as
 * values, percentages and bars. CalStatistics picks one of three calculations by the list's
 * settings, fills the results and then derives the largest value and the denominator from them.
 * Percent, SaveText and ScaleFor only read what it left, so it has to run again after the list or
 * its duration changes. For functions followed segment by segment it also gathers call statistics:
 * mean, spread and longest call.
 */
#include "McuStatistics.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <strings.h>
#include <vector>

#include "DebugOutput.h"

namespace {
// One call of a function still open while the segments are walked.
struct OpenCall {
    std::string taskName; // the task the call began in
    uint64_t time = 0;    // own-task time so far
    uint64_t start = 0;   // start of the segment that began the call
    int32_t frameNo = 0;
};

// Unsigned subtraction that stops at 0: 3 less 5 is 0 instead of a huge number.
uint64_t StLess(uint64_t value, uint64_t minus) {
    return value < minus ? 0 : value - minus;
}

// The timeline job running at t (start <= t < end), as the search finds it;
// null when none.
const McuJob* StJobAt(const McuJobList& list, McuJobCursor& cursor, uint64_t t) {
    const int index = cursor.Find(t);
    if (index < 0 || index >= list.GetSize())
        return nullptr;
    const McuJob& job = list[static_cast<size_t>(index)];
    return job.start <= t && t < job.end ? &job : nullptr;
}

// floor(sqrt(v)) of a 128-bit value.
uint64_t StIntegerRoot(unsigned __int128 v) {
    // The floating-point root may be off by rounding, so the loops correct it down and then up
    // with exact 128-bit squares. The UINT64_MAX test keeps r + 1 from wrapping to 0, whose square
    // would pass.
    auto r = static_cast<uint64_t>(std::sqrt(static_cast<long double>(v)));
    while (r > 0 && static_cast<unsigned __int128>(r) * r > v)
        --r;
    while (r < UINT64_MAX && static_cast<unsigned __int128>(r + 1) * (r + 1) <= v)
        ++r;
    return r;
}

} // namespace

void McuStatisticsTable::CalStatistics(const McuJobList& list) {
    results.clear();
    callStatistics.clear();
    const uint64_t s = list.durationStart;
    const uint64_t e = list.durationEnd;
    // Only the last of the three fills callStatistics; after the other two it stays empty.
    if (list.statisticsKind == 0)
        list.DurationTotal(results, s, e);
    else if (list.ratioMode == 2)
        CalFunctionTimeCS(list, results, s, e);
    else
        CalFunctionTime(list, results, callStatistics, s, e);
    maxValue = 0;
    for (const auto& entry : results)
        maxValue = std::max(maxValue, entry.second);
    // Here the percentages are shares of the listed total and add up to 100. Otherwise they are
    // shares of the duration without its lost stretches, and need not.
    if (list.statisticsKind == 0 || list.ratioMode == 0) {
        denominator = 0;
        for (const auto& entry : results)
            denominator += entry.second;
        return;
    }
    denominator = e > s ? e - s : 0;
    for (const PdiInfo& pdi : list.pdiInfos) {
        McuJob lost;
        if (!list.GetJob(pdi.jobIndex, lost) || lost.name != "%Lost" || lost.start >= e || lost.end <= s)
            continue;
        // Only the part inside the duration counts: for 100 to 200, a loss from 180 to 250 takes
        // off 20 and leaves 80.
        const uint64_t clipped = std::min(lost.end, e) - std::max(lost.start, s);
        // The strict test keeps the denominator from reaching 0 or wrapping.
        if (denominator > clipped)
            denominator -= clipped;
    }
}

void McuStatisticsTable::CalFunctionTimeCS(const McuJobList& list, std::map<std::string, uint64_t>& out,
                                           uint64_t s, uint64_t e) const {
    if (list.customJobsCS.empty() || s == e)
        return;
    const bool deduct = list.deductOverhead == 1;
    for (const auto& [name, calls] : list.customJobsCS) {
        int first = 0;
        int last = 0;
        list.SearchOtherJob(s, first, &calls);
        list.SearchOtherJob(e, last, &calls);
        uint64_t total = 0;
        uint64_t lastEnd = 0;
        for (int i = first; i <= last && i < static_cast<int>(calls.size()); ++i) {
            const McuJob& call = calls[static_cast<size_t>(i)];
            // Besides dropping calls outside the range, this keeps the clipped difference below
            // from going negative, given s <= e.
            if (call.end < call.start || call.start > e || call.end < s)
                continue;
            if (lastEnd == 0 || call.start >= lastEnd) {
                // Counts the part inside the range: for 100 to 200, a call from 50 to 130 adds 30.
                total += std::min(call.end, e) - std::max(call.start, s);
                lastEnd = call.end;
            } else if (call.end < lastEnd) {
                continue; // nested in the call counted last
            }
            // A call that began before the range had its entry outside it, so no overhead is taken
            // off for it.
            if (deduct && call.start >= s && (call.flags & McuJob::CallEntry))
                total = StLess(total, list.functionOverhead);
        }
        out[name] = total;
    }
}

// Walks the segments of the range in order and keeps a stack of open calls per name, as a call may
// consist of several segments. Time inside the range goes to out. The task's own time over whole
// segments goes to calls, and the walk continues past the range until the calls begun in it are
// closed.
void McuStatisticsTable::CalFunctionTime(const McuJobList& list, std::map<std::string, uint64_t>& out,
                                         std::map<std::string, FunctionStatistics>& calls, uint64_t s,
                                         uint64_t e) const {
    const std::vector<McuJob>& segments = list.customJobs;
    if (segments.empty() || s == e)
        return;
    const bool deduct = list.deductOverhead == 1;
    const uint64_t overhead = list.functionOverhead;
    // Per name the stack of its open calls; a stack that empties stays (with
    // its storage) for the name's next call.
    std::map<std::string, std::vector<OpenCall>> openCalls;
    // The open calls of all names together; at 0 the walk past the range can stop.
    size_t openCount = 0;
    std::map<std::string, int> callCounts;
    McuJobCursor cursor(list);
    int first = 0;
    int last = 0;
    list.SearchOtherJob(s, first, &segments);
    list.SearchOtherJob(e, last, &segments);
    const int count = static_cast<int>(segments.size());
    last = std::min(last, count - 1);

    auto step = [&](int i, bool tail) {
        const McuJob& seg = segments[static_cast<size_t>(i)];
        const uint64_t S = seg.start;
        const uint64_t E = McuEffectiveEnd(segments, static_cast<size_t>(i), list.endTime);
        auto found = openCalls.find(seg.name);
        std::vector<OpenCall>* open =
            found != openCalls.end() && !found->second.empty() ? &found->second : nullptr;
        if (tail && (!open || E <= S))
            return;
        const uint64_t cs = std::max(S, s);
        const uint64_t ce = std::min(E, e);
        if (!tail && ce <= cs)
            return;
        const McuJob* entryJob = nullptr;
        // Calls that begin after the range are not opened, so the call counts cover the range
        // alone. If no job runs at S, the task is unknown and no call is opened.
        if (!tail && (seg.flags & McuJob::CallEntry)) {
            entryJob = StJobAt(list, cursor, S);
            if (entryJob) {
                open = found != openCalls.end() ? &found->second : &openCalls[seg.name];
                open->push_back({entryJob->name, 0, S, static_cast<int32_t>(seg.frameNo)});
                ++openCount;
                ++callCounts[seg.name];
            }
        }
        // Time in the range: of the open call's task, or of every task
        // when no call is open; own: the task's time over the whole segment
        // (the same sum when the segment lies inside the range).
        const std::string* task = open ? &open->back().taskName : nullptr;
        uint64_t inRange = 0;
        if (!tail)
            inRange = list.DurationOf(cs, ce, task, &cursor);
        uint64_t own = 0;
        if (task) {
            // own ignores the range: for 100 to 200, a segment from 150 to 260 gives inRange 50
            // units of span but own the full 110, so a call cut by the range's end still gets its
            // real length.
            own = !tail && cs == S && ce == E ? inRange : list.DurationOf(S, E, task, &cursor);
            open->back().time += own;
        }
        if ((seg.flags & McuJob::CallExit) && open) {
            if (const McuJob* exitJob = StJobAt(list, cursor, E)) {
                const OpenCall& top = open->back();
                // A call is closed only in the task it began in, compared without regard to case.
                // Otherwise it stays open and goes on collecting time.
                if (strcasecmp(exitJob->name.c_str(), top.taskName.c_str()) != 0) {
                    if (debugSink)
                        debugSink("[CMcuTableView] encounter non-matched task\n");
                    else
                        OutputDebugString("[CMcuTableView] encounter non-matched task\n");
                } else {
                    const uint64_t t = top.time;
                    // 128 bits, because the square of a 64-bit time can overflow 64.
                    const unsigned __int128 square = static_cast<unsigned __int128>(t) * t;
                    auto stats = calls.find(seg.name);
                    if (stats == calls.end()) {
                        // The total starts at 0 because this segment's own time is added further
                        // down, for tail segments too.
                        calls[seg.name] = {0, square, t, top.start, top.frameNo};
                    } else {
                        stats->second.sumSquares += square;
                        if (t > stats->second.longest) {
                            stats->second.longest = t;
                            stats->second.longestStart = top.start;
                            stats->second.longestFrameNo = top.frameNo;
                        }
                    }
                    // top and task refer into the entry removed here, so its values had to be used
                    // first.
                    open->pop_back();
                    --openCount;
                }
            }
        }
        if (!tail) {
            // The overhead comes off twice: from the called function and from its caller. With an
            // overhead of 5, a call of 40 counts 35 and a caller standing at 100 drops to 95. A
            // caller without a row in out yet is left alone.
            if (S >= s && (seg.flags & McuJob::CallEntry) && deduct) {
                inRange = StLess(inRange, overhead);
                // The caller: the innermost other open function of the same task.
                const std::string* caller = nullptr;
                uint64_t callerStart = 0;
                for (const auto& [name, stack] : openCalls) {
                    if (name == seg.name || stack.empty() || !entryJob ||
                        stack.back().taskName != entryJob->name)
                        continue;
                    if (stack.back().start > callerStart) {
                        callerStart = stack.back().start;
                        caller = &name;
                    }
                }
                if (caller) {
                    auto value = out.find(*caller);
                    if (value != out.end())
                        value->second = StLess(value->second, overhead);
                }
            }
            out[seg.name] += inRange;
            auto stats = calls.find(seg.name);
            if (stats == calls.end())
                calls[seg.name] = {own, 0, 0, 0, 0};
            else
                stats->second.total += own;
        } else {
            // Time past the range completes the call statistics but never enters out.
            auto stats = calls.find(seg.name);
            if (stats != calls.end())
                stats->second.total += own;
        }
    };

    for (int i = first; i <= last; ++i)
        step(i, false);
    for (int i = last + 1; i < count && openCount > 0; ++i)
        step(i, true);

    for (auto& [name, stats] : calls) {
        auto n = callCounts.find(name);
        if (n == callCounts.end() || n->second <= 0)
            continue;
        // Turns the sums into final figures in place: total becomes the mean per call, sumSquares
        // the standard deviation. Calls of 10 and 14 have total 24 and squares 296; the mean is
        // 12, and 148 - 144 = 4 gives a deviation of 2.
        const uint64_t mean = stats.total / static_cast<uint64_t>(n->second);
        stats.total = mean;
        const unsigned __int128 meanSquare = static_cast<unsigned __int128>(mean) * mean;
        const unsigned __int128 average = stats.sumSquares / static_cast<unsigned>(n->second);
        // A call never closed counts in the mean but has no square, so the average can fall below
        // the squared mean; the test avoids an unsigned wrap.
        stats.sumSquares = average > meanSquare ? StIntegerRoot(average - meanSquare) : 0;
    }
    if (overhead > 0)
        for (auto& entry : out)
            if (entry.second >> 63)
                entry.second = 0;
}

double McuStatisticsTable::Percent(uint64_t value) const {
    // An empty duration or a list without time leaves the denominator 0 and reads as 0 percent.
    return denominator == 0 ? 0.0 : static_cast<double>(value) / static_cast<double>(denominator) * 100.0;
}

std::string McuStatisticsTable::SaveText() const {
    std::string out;
    char line[64];
    for (const auto& [name, value] : results) {
        // The name is appended separately, so its length is not bound by the buffer. A value of 50
        // with denominator 200 gives "50" and "25.00%" between tabs.
        std::snprintf(line, sizeof line, "\t%lld\t%.2f%%\n", static_cast<long long>(value), Percent(value));
        out += name;
        out += line;
    }
    return out;
}

float McuStatisticsTable::ScaleFor(int axisLength) const {
    // The largest value fills the axis: 300 units for a maximum of 600 give 0.5 per tick.
    return maxValue == 0 ? 0.0f : static_cast<float>(axisLength) / static_cast<float>(maxValue);
}
