/*
 * Turns a usage choice into a stored range and period, scans the job list into busy fractions per
 * period, and sums sample value times duration for the ratio charts. Storing and calculating apply
 * the same limits on periods and on rows times periods, so a stored choice is checked again before
 * rows grow. The scan keeps one running sum per task and, at each period's end, appends sum over
 * period to that task's row. The ratio functions weight a sample by the part of its stretch inside
 * the range. Both halves depend on jobs and samples standing in time order.
 */
#include "McuUsage.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>

#include "McuColors.h"

namespace {

// Single precision of a ratio (through double, so 64-bit counts keep their
// digits until the last step).
float UsageFraction(uint64_t part, uint64_t whole) {
    return static_cast<float>(static_cast<double>(part) / static_cast<double>(whole));
}

// A job's end as the scan counts it: an unended job (end 0) covers nothing.
uint64_t CountedEnd(const McuJob& job) {
    // An unended job that starts at 500 gives 500, so end minus start is 0 instead of wrapping
    // below zero.
    return std::max(job.end, job.start);
}

// p + period, held at the last QBit instead of wrapping round to 0 (a
// marker may stand at any 64-bit time).
uint64_t PeriodEnd(uint64_t p, uint64_t period) {
    // The test compares with the room left above p, because the sum itself would already have
    // wrapped. With p ten below the maximum and a period of 20, the result is the maximum.
    return period > UINT64_MAX - p ? UINT64_MAX : p + period;
}

// Shared by the history and distribution settings, which both have these fields. The period must
// not be 0, since the range end check divides by it; that division also keeps start + count *
// period from wrapping.
template <class Settings>
void StoreUsage(Settings& settings, const McuUsageChoice& c, uint64_t period, uint64_t count, uint64_t start) {
    settings.startMarker = c.startMarker;
    settings.endMarker = c.endMarker;
    settings.rangeStart = start;
    // Whole periods, unless they would pass the last QBit.
    settings.rangeEnd = count > (UINT64_MAX - start) / period ? UINT64_MAX : start + count * period;
    settings.type = c.type;
    settings.value = c.value;
    settings.unit = c.unit == 0 || c.unit == 1 ? c.unit : 2;
    settings.period = period;
    settings.tasks = c.tasks;
}

} // namespace

int McuUsageUnitFactor(int unit) {
    if (unit == 0)
        return kMcuQbitsPerSecond;
    if (unit == 1)
        return kMcuQbitsPerMillisecond;
    return 1;
}

// Widening comes before the multiplication: 2147483647 seconds is about 2.3e15 QBits, far beyond
// 32 bits. A negative value gives a negative period, so callers must reject it before casting to
// unsigned.
int64_t McuUsagePeriodOf(int value, int unit) {
    return static_cast<int64_t>(value) * McuUsageUnitFactor(unit);
}

// A length of 12000 with a period of 5000 gives 2.4 and so 3 periods. Single precision absorbs a
// very small excess: 100000001 over 100000000 becomes 1.0 and counts as 1.
uint64_t McuUsagePeriodCount(uint64_t start, uint64_t end, uint64_t period) {
    if (period == 0 || end <= start)
        return 0;
    const float periods = std::ceil(static_cast<float>(static_cast<double>(end - start) / static_cast<double>(period)));
    // 2^64 or more periods (one-QBit periods over all time) do not convert.
    if (periods >= 18446744073709551616.0f)
        return UINT64_MAX;
    return static_cast<uint64_t>(periods);
}

std::string McuUsagePeriodCheck(uint64_t start, uint64_t end, uint64_t period) {
    if (period == 0 || McuUsagePeriodCount(start, end, period) <= kMcuMaxUsagePeriods)
        return {};
    return "The duration gives more than " + std::to_string(kMcuMaxUsagePeriods) +
           " periods over the chosen range. Please enter a longer duration.";
}

// Listed names are counted without duplicates, matching the table, which holds one row per name.
// Any type other than 0 and 1 is counted from the list.
size_t McuUsageRowCount(const McuJobList& list, int type, const std::vector<std::string>& tasks) {
    if (type == 0)
        return 1;
    if (type == 1)
        return list.jobCount.size();
    return std::set<std::string>(tasks.begin(), tasks.end()).size();
}

// Dividing the limit avoids a rows times periods product that could wrap. With 50 rows, 2000000
// periods pass and 2000001 are refused; zero rows pass before the division.
std::string McuUsageValueCheck(uint64_t periods, size_t rows) {
    if (rows == 0 || periods <= kMcuMaxUsageValues / rows)
        return {};
    return "The duration and the tasks give more than " + std::to_string(kMcuMaxUsageValues) +
           " values over the chosen range. Please enter a longer duration or choose fewer tasks.";
}

// Start and end are both input and output: the caller must fill them first, because equal times
// return without writing them.
void McuMarkerRange(const McuJobList& list, const McuMarkerList& markers, int startMarker, int endMarker,
                    uint64_t& start, uint64_t& end) {
    const uint64_t a = startMarker < 0 ? list.beginTime : markers.GetMarkerTime(startMarker);
    const uint64_t b = endMarker < 0 ? list.endTime : markers.GetMarkerTime(endMarker);
    if (a == b)
        return;
    start = std::min(a, b);
    end = std::max(a, b);
}

std::string McuStoreUsageSettings(McuJobList& list, const McuMarkerList& markers, int mode,
                                  const McuUsageChoice& choice) {
    // This must come before the cast to unsigned below; it guarantees a period of at least 1 for
    // the divisions that follow.
    if (choice.value <= 0)
        return "Please enter an integer between 1 and 2147483647.";
    const int unit = choice.unit == 0 || choice.unit == 1 ? choice.unit : 2;
    const auto period = static_cast<uint64_t>(McuUsagePeriodOf(choice.value, unit));
    // The stored range is the starting value, so two markers at the same time keep the previous
    // range.
    uint64_t start = mode == 0 ? list.usageHistory.rangeStart : list.usageDistribution.rangeStart;
    uint64_t end = mode == 0 ? list.usageHistory.rangeEnd : list.usageDistribution.rangeEnd;
    McuMarkerRange(list, markers, choice.startMarker, choice.endMarker, start, end);
    const std::string refused = McuUsagePeriodCheck(start, end, period);
    if (!refused.empty())
        return refused;
    // For 5 ms the period is 5415 QBits; a range of 20000 gives 3.69, so 4 periods, and the stored
    // end becomes start + 21660.
    const uint64_t count = McuUsagePeriodCount(start, end, period);
    const std::string tooMany = McuUsageValueCheck(count, McuUsageRowCount(list, choice.type, choice.tasks));
    if (!tooMany.empty())
        return tooMany;
    // Nothing is written until both checks have passed, so a refusal leaves the old settings
    // whole. Any mode other than 0 goes to the distribution.
    if (mode == 0) {
        StoreUsage(list.usageHistory, choice, period, count, start);
    } else {
        StoreUsage(list.usageDistribution, choice, period, count, start);
        list.usageDistribution.extraInfoIndex = choice.extraInfoIndex;
    }
    return {};
}

void McuCalculateUsage(const McuJobList& list, uint64_t period, int type, const std::vector<std::string>& tasks,
                       uint64_t start, uint64_t end, int extraInfoIndex, McuUsageTable& table) {
    // Clearing comes before the checks, so refused settings give an empty table and not the
    // previous result.
    table.Clear();
    if (period == 0 || type < 0 || type > 2)
        return;
    const uint64_t periods = McuUsagePeriodCount(start, end, period);
    if (periods > kMcuMaxUsagePeriods || !McuUsageValueCheck(periods, McuUsageRowCount(list, type, tasks)).empty())
        return;
    std::map<std::string, uint64_t> totals;
    if (type == 0) {
        totals[kMcuIdleTask] = 0;
    } else if (type == 1) {
        for (const auto& entry : list.jobCount)
            totals[entry.first] = 0;
    } else {
        for (const std::string& name : tasks)
            totals[name] = 0;
    }
    // Rows are created even for tasks that never run in the range; the scan fills those with
    // zeros.
    for (const auto& entry : totals)
        table.ratios[entry.first];
    McuAccumulatePeriods(list, totals, start, period, end, extraInfoIndex, table);
    // The scan appends to all rows together, so the first row's length holds for each of them.
    table.sampleCount = table.ratios.empty() ? 0 : static_cast<int>(table.ratios.begin()->second.size());
}

// Appends to the table's rows and does not clear them. Amounts already in totals count towards the
// first period, and totals are set to 0 at the end. The limits are checked here too because the
// function can be called directly.
void McuAccumulatePeriods(const McuJobList& list, std::map<std::string, uint64_t>& totals, uint64_t start,
                          uint64_t period, uint64_t end, int extraInfoIndex, McuUsageTable& table) {
    const uint64_t periods = McuUsagePeriodCount(start, end, period);
    if (period == 0 || periods > kMcuMaxUsagePeriods || !McuUsageValueCheck(periods, totals.size()).empty())
        return;
    // Rows by position: the scan adds to a flat vector and looks names up
    // by hash; closing a period walks the rows once.
    std::vector<uint64_t> sums;
    // These pointers stay valid while further rows are added, because a std::map does not move its
    // elements. The views in rowOf likewise point at the keys of totals, which must stay in place
    // during the scan.
    std::vector<std::vector<float>*> rows;
    std::unordered_map<std::string_view, size_t> rowOf;
    for (auto& entry : totals) {
        rowOf.emplace(entry.first, sums.size());
        sums.push_back(entry.second);
        std::vector<float>& row = table.ratios[entry.first];
        row.reserve(row.size() + periods);
        rows.push_back(&row);
    }
    const bool withInfo = extraInfoIndex >= 0 && extraInfoIndex < static_cast<int>(list.extraInfoMin.size());
    // Raising -1 to 0 only keeps the cast in range; the value is used only when withInfo is true.
    const auto info = static_cast<size_t>(std::max(extraInfoIndex, 0));
    // "No value yet" is one below the log's minimum (the minimum itself
    // when nothing lies below it).
    const int32_t lowest = withInfo ? list.extraInfoMin[info] : 0;
    // The comparison with INT32_MIN prevents a signed overflow in the subtraction.
    int32_t current = withInfo && lowest > INT32_MIN ? lowest - 1 : lowest;
    if (withInfo)
        table.extraInfo.reserve(table.extraInfo.size() + periods);
    const std::vector<ExtraInfo>& samples = list.extraInfos;
    // This position only moves forward, so infoAt must be called with ascending times and with at
    // least one sample present.
    size_t sample = 0;
    // The value of the first sample at or after t; after the last sample,
    // the last one's value.
    auto infoAt = [&](uint64_t t) {
        while (sample < samples.size() && samples[sample].time < t)
            ++sample;
        const size_t k = sample < samples.size() ? sample : samples.size() - 1;
        if (info < samples[k].values.size())
            current = samples[k].values[info];
    };

    // p is the start of the open period. Closing it appends one value to every row, zeros
    // included, so the rows stay equally long, then clears the sums and moves p on. Since p is
    // held at the largest 64-bit value, it always reaches end.
    uint64_t p = start;
    auto close = [&] {
        if (withInfo)
            table.extraInfo.push_back(current);
        for (size_t r = 0; r < sums.size(); ++r) {
            rows[r]->push_back(sums[r] == 0 ? 0.0f : UsageFraction(sums[r], period));
            sums[r] = 0;
        }
        p = PeriodEnd(p, period);
    };

    int index = 0;
    if (list.Search(start, index)) {
        const size_t count = list.size();
        size_t i = static_cast<size_t>(index);
        while (i < count) {
            const McuJob& job = list[i];
            // Done before the name lookup, so jobs without a row also update the value. A job
            // starting exactly on the period's end still sets that period's value; a later one
            // with a row waits until closing has moved p forward.
            if (withInfo && !samples.empty() && job.start <= PeriodEnd(p, period))
                infoAt(job.start);
            // Only the job's start is compared with end. If the last period reaches past end, a
            // job begun earlier still counts its time up to that period's end.
            if (job.start >= end)
                break;
            const auto row = rowOf.find(job.name.str());
            if (row == rowOf.end()) {
                ++i;
                continue;
            }
            uint64_t& sum = sums[row->second];
            const uint64_t jobEnd = CountedEnd(job);
            const uint64_t periodEnd = PeriodEnd(p, period);
            // A job that crosses a period's end is not stepped past; it is met again with the new
            // p. With period 100, a job from 80 to 250 adds 20, then 100, then 50, giving 0.2, 1.0
            // and 0.5.
            if (job.start < p) {
                if (jobEnd < p) {
                    ++i;
                } else if (jobEnd <= periodEnd) {
                    sum += jobEnd - p;
                    ++i;
                } else {
                    sum += period;
                    close();
                    if (p >= end)
                        break;
                }
            } else if (job.start >= periodEnd) {
                // The index stays on this job, so a long gap closes one period per pass until the
                // job falls inside the open one.
                close();
                if (p >= end)
                    break;
            } else if (jobEnd <= periodEnd) {
                sum += jobEnd - job.start;
                ++i;
            } else {
                sum += periodEnd - job.start;
                close();
                if (p >= end)
                    break;
            }
        }
    }
    // Closes the period still open after the last job and the empty ones behind it, or all of them
    // when the search found no job.
    while (p < end)
        close();
    for (auto& entry : totals)
        entry.second = 0;
}

void McuAddRemainderBand(McuUsageTable& table) {
    if (table.ratios.empty())
        return;
    const size_t n = table.ratios.begin()->second.size();
    std::vector<float> sum(n, 0.0f);
    for (const auto& entry : table.ratios)
        for (size_t j = 0; j < n && j < entry.second.size(); ++j)
            sum[j] += entry.second[j];
    // Fetched only after the length and the sums are taken. "AfterIRQ" sorts before "IDLE", so
    // inserting it earlier would make an empty row the first one and the length 0. Rows of 0.25
    // and 0.5 leave 0.25.
    std::vector<float>& remainder = table.ratios[kMcuRemainderBand];
    for (size_t j = 0; j < n; ++j)
        remainder.push_back(1.0f - sum[j]);
}

float McuWideRatio(McuWideSum sum, uint64_t length) {
    if (length == 0)
        return 0.0f;
    return static_cast<float>(static_cast<long double>(sum) / static_cast<long double>(length));
}

// A quotient too large for 64 bits is held at the maximum, since a plain cast would keep only the
// low bits.
uint64_t McuWideQuotient(McuWideSum sum, uint64_t length) {
    if (length == 0)
        return 0;
    const McuWideSum q = sum / length;
    return q > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(q);
}

namespace {

bool Listed(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The end of sample k's stretch: the next sample's time, or the log's end
// for the last one.
uint64_t SampleEnd(const McuJobList& list, size_t k) {
    // The last sample may lie after the log's end, so callers compare both ends before
    // subtracting.
    return k + 1 < list.extraInfos.size() ? list.extraInfos[k + 1].time : list.endTime;
}

} // namespace

std::map<std::string, McuWideSum> McuAverageEmiTotals(const McuJobList& list, int selection,
                                                      const std::vector<std::string>& names, uint64_t start,
                                                      uint64_t end) {
    std::map<std::string, McuWideSum> totals;
    if (list.empty() || start >= end)
        return totals;
    int i0 = 0;
    int i1 = 0;
    list.SearchExtraInfo(start, i0);
    list.SearchExtraInfo(end, i1);
    // One pointer per channel saves a name lookup for each sample; null marks a channel left out
    // by the selection. Channels with the same name share one sum.
    std::vector<McuWideSum*> counted(list.extraInfoNames.size(), nullptr);
    for (size_t j = 0; j < list.extraInfoNames.size(); ++j) {
        const std::string& name = list.extraInfoNames[j];
        if (selection == 1 && !Listed(names, name))
            continue;
        totals[name] = 0;
    }
    for (size_t j = 0; j < list.extraInfoNames.size(); ++j) {
        auto it = totals.find(list.extraInfoNames[j]);
        counted[j] = it == totals.end() ? nullptr : &it->second;
    }
    const auto channels = std::min(static_cast<size_t>(std::max(list.extraInfoCount, 0)), counted.size());
    for (size_t k = static_cast<size_t>(std::max(i0, 0)); k <= static_cast<size_t>(std::max(i1, 0)) &&
                                                          k < list.extraInfos.size();
         ++k) {
        const ExtraInfo& sample = list.extraInfos[k];
        // A sample of value 7 at 100, followed by one at 160, adds 7 x 30 = 210 to a range of 120
        // to 150. Stretches wholly outside the range end up with b <= a and must be skipped, as
        // the unsigned difference would wrap.
        const uint64_t a = std::max(sample.time, start);
        const uint64_t b = std::min(SampleEnd(list, k), end);
        if (b <= a)
            continue;
        for (size_t j = 0; j < channels && j < sample.values.size(); ++j)
            if (counted[j])
                *counted[j] += static_cast<McuWideSum>(McuSampleValue(sample.values[j])) * (b - a);
    }
    return totals;
}

std::vector<McuEmiBlock> McuTaskEmiBlocks(const McuJobList& list, const TaskEmiRatioSettings& settings,
                                          uint64_t start, uint64_t end) {
    std::vector<McuEmiBlock> blocks;
    for (int i = 0; i < list.extraInfoCount && i < static_cast<int>(list.extraInfoNames.size()); ++i) {
        const std::string& name = list.extraInfoNames[static_cast<size_t>(i)];
        if (settings.index == 1 && !Listed(settings.names, name))
            continue;
        // The block keeps its channel number, because after filtering its position in the vector
        // no longer matches the channel.
        blocks.push_back(McuEmiBlock{name, i, {}});
    }
    if (settings.granularity == 1)
        McuFunctionEmiRatios(list, blocks, settings.functionTime, start, end);
    else
        McuTaskEmiRatios(list, blocks, start, end);
    return blocks;
}

void McuTaskEmiRatios(const McuJobList& list, std::vector<McuEmiBlock>& blocks, uint64_t start, uint64_t end) {
    if (list.empty() || start >= end)
        return;
    int i0 = 0;
    int i1 = 0;
    list.SearchExtraInfo(start, i0);
    list.SearchExtraInfo(end, i1);
    // Gives each block an idle entry even if no sample names that task.
    for (McuEmiBlock& block : blocks)
        block.entries[kMcuIdleTask] = McuEmiAccumulator{};
    for (size_t k = static_cast<size_t>(std::max(i0, 0));
         k <= static_cast<size_t>(std::max(i1, 0)) && k < list.extraInfos.size(); ++k) {
        const ExtraInfo& sample = list.extraInfos[k];
        if (sample.jobName.empty())
            continue;
        const uint64_t a = std::max(sample.time, start);
        const uint64_t b = std::min(SampleEnd(list, k), end);
        if (b <= a)
            continue;
        for (McuEmiBlock& block : blocks) {
            const auto bi = static_cast<size_t>(block.index);
            // A missing value counts as 0 while its time is still added, so it lowers the task's
            // average.
            const uint64_t v = bi < sample.values.size() ? McuSampleValue(sample.values[bi]) : 0;
            McuEmiAccumulator& entry = block.entries[sample.jobName];
            entry.weighted += static_cast<McuWideSum>(v) * (b - a);
            entry.time += b - a;
        }
    }
}

void McuFunctionEmiRatios(const McuJobList& list, std::vector<McuEmiBlock>& blocks, int functionTime,
                          uint64_t start, uint64_t end) {
    const std::vector<ExtraInfo>& samples = list.extraInfos;
    if (list.empty() || start >= end || list.extraInfoCount <= 0 || samples.empty())
        return;
    auto byTime = [](const ExtraInfo& e, uint64_t t) { return e.time < t; };
    // The last sample at or before the range start (the first when none).
    size_t s0 = static_cast<size_t>(
        std::upper_bound(samples.begin(), samples.end(), start, [](uint64_t t, const ExtraInfo& e) { return t < e.time; }) -
        samples.begin());
    // Stepping back one includes the sample already in force at the start: with samples at 10, 50
    // and 90 and a start of 60, the one at 50 is chosen.
    s0 = s0 == 0 ? 0 : s0 - 1;
    const auto limit =
        static_cast<size_t>(std::lower_bound(samples.begin(), samples.end(), end, byTime) - samples.begin());
    // Every function gets an entry in each block, even without a call in the range.
    for (const auto& [function, calls] : list.customJobsCS) {
        std::vector<McuEmiAccumulator*> entries;
        for (McuEmiBlock& block : blocks)
            entries.push_back(&block.entries[function]);
        // The last call starting at or before the range start.
        size_t c = static_cast<size_t>(
            std::upper_bound(calls.begin(), calls.end(), start,
                             [](uint64_t t, const McuJob& j) { return t < j.start; }) -
            calls.begin());
        c = c == 0 ? 0 : c - 1;
        // Advances with the calls' ascending starts, while the inner loop uses its own q.
        // Overlapping calls can therefore read the same samples again.
        size_t p = s0;
        for (; c < calls.size() && calls[c].start < end; ++c) {
            const McuJob& call = calls[c];
            while (p < limit && samples[p].time < call.start)
                ++p;
            std::string task;
            // With functionTime 0, only samples of the task running at the call's start count,
            // which leaves out interruptions by other tasks. Other settings count every sample
            // taken during the call.
            if (functionTime == 0) {
                int index = 0;
                if (list.Search(call.start, index))
                    task = list[static_cast<size_t>(index)].name;
            }
            // Membership depends on the sample's time alone. For a call from 100 to 130 and
            // samples at 90, 110 and 140, only the one at 110 counts, with its full stretch of 30.
            for (size_t q = p; q < limit && samples[q].time < call.end; ++q) {
                if (functionTime == 0 && samples[q].jobName != task)
                    continue;
                const uint64_t a = std::max(samples[q].time, start);
                const uint64_t qEnd = q + 1 == limit ? list.endTime : samples[q + 1].time;
                const uint64_t b = std::min(qEnd, end);
                if (b <= a)
                    continue;
                for (size_t k = 0; k < blocks.size(); ++k) {
                    const auto bi = static_cast<size_t>(blocks[k].index);
                    const uint64_t v = bi < samples[q].values.size() ? McuSampleValue(samples[q].values[bi]) : 0;
                    entries[k]->weighted += static_cast<McuWideSum>(v) * (b - a);
                    entries[k]->time += b - a;
                }
            }
        }
    }
}

// With a weighted sum of 600, a time of 200 and a range of 1000, IPC gives 3.0 and the other
// charts 0.6.
float McuEmiEntryRatio(const McuEmiAccumulator& entry, bool ipc, uint64_t start, uint64_t end) {
    if (ipc)
        return McuWideRatio(entry.weighted, entry.time);
    return end > start ? McuWideRatio(entry.weighted, end - start) : 0.0f;
}
