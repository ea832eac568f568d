/*
 * Works out which share of each extra-info channel belongs to each job name within a time range,
 * and turns the user's range choice into stored settings. Calculate fills the groups with the
 * names of jobCount and then calls CalculateRatios, which can also run alone for a new range
 * because it takes its names from the first group. The settings half works on a McuRangeSettings
 * copy, which McuStoreTstSettings fills from the list and writes back.
 */
#include "McuTstModeling.h"

#include <algorithm>
#include <cmath>

#include "McuColors.h"

void McuTstStatistics::CreateGroups(const McuJobList& list) {
    groups.assign(static_cast<size_t>(std::max(list.extraInfoCount, 0)), {});
}

void McuTstStatistics::Calculate(const McuJobList& list, uint64_t rangeStart, uint64_t rangeEnd) {
    const auto n = static_cast<size_t>(std::max(list.extraInfoCount, 0));
    // The groups only grow here; entries beyond the current channel count stay as they were.
    if (groups.size() < n)
        groups.resize(n);
    for (size_t i = 0; i < n; ++i) {
        groups[i].clear();
        // Every name starts with a ratio of 0, so a job without samples in the range is still
        // listed.
        for (const auto& entry : list.jobCount)
            groups[i].emplace(entry.first, 0.0f);
    }
    CalculateRatios(list, rangeStart, rangeEnd);
}

void McuTstStatistics::CalculateRatios(const McuJobList& list, uint64_t rangeStart, uint64_t rangeEnd) {
    const auto n = static_cast<size_t>(std::max(list.extraInfoCount, 0));
    if (n == 0)
        return;
    denominators.assign(n, 0);
    channelSums.clear();
    if (!groups.empty())
        for (const auto& entry : groups[0])
            channelSums[entry.first].assign(n, 0);
    const std::vector<ExtraInfo>& samples = list.extraInfos;
    auto byTime = [](const ExtraInfo& info, uint64_t t) { return info.time < t; };
    // The range is half open: a sample at rangeStart counts, one at rangeEnd does not. Adjoining
    // ranges thus never count a sample twice. Both searches need the samples sorted by time.
    auto from = std::lower_bound(samples.begin(), samples.end(), rangeStart, byTime);
    auto to = std::lower_bound(samples.begin(), samples.end(), rangeEnd, byTime);
    // Comparing with < instead of != ends the loop at once when rangeStart lies after rangeEnd.
    for (auto it = from; it < to; ++it) {
        auto sums = channelSums.find(it->jobName);
        // A sample of an unlisted name is left out of the denominator as well, so the shares of a
        // channel still add up to 1 apart from rounding.
        if (sums == channelSums.end())
            continue;
        for (size_t i = 0; i < n && i < it->values.size(); ++i) {
            // A negative value counts as 0; converted directly it would become a huge unsigned
            // number and spoil both sums.
            const uint64_t value = it->values[i] < 0 ? 0 : static_cast<uint64_t>(it->values[i]);
            sums->second[i] += value;
            denominators[i] += value;
        }
    }
    for (size_t i = 0; i < n && i < groups.size(); ++i) {
        for (auto& [name, share] : groups[i]) {
            auto sums = channelSums.find(name);
            // Sums of 30 and 10 give a denominator of 40 and shares of 0.75 and 0.25. A channel
            // with no values has denominator 0 and gets 0 instead of a division.
            share = sums != channelSums.end() && denominators[i] != 0
                        ? static_cast<float>(static_cast<double>(sums->second[i]) /
                                             static_cast<double>(denominators[i]))
                        : 0.0f;
        }
    }
}

uint64_t McuTstStatistics::SumOf(const std::string& name, size_t channel) const {
    auto it = channelSums.find(name);
    return it == channelSums.end() || channel >= it->second.size() ? 0 : it->second[channel];
}

uint32_t McuDurationQbits(int value, int unit) {
    const uint32_t factor = unit == 0 ? 1083333u : unit == 1 ? 1083u : 1u;
    return static_cast<uint32_t>(value) * factor;
}

void McuApplyRangeChoice(const McuJobList& list, const McuMarkerList& markers, int startItem, int endItem,
                         int value, int unit, McuRangeSettings& settings) {
    // A negative item stands for the log's own begin or end instead of a marker.
    const uint64_t a = startItem < 0 ? list.beginTime : markers.GetMarkerTime(startItem);
    const uint64_t b = endItem < 0 ? list.endTime : markers.GetMarkerTime(endItem);
    settings.startMarker = startItem;
    settings.endMarker = endItem;
    // The two markers may be chosen in either order. When both times are equal, the range already
    // in settings is kept.
    if (a != b) {
        settings.rangeStart = std::min(a, b);
        settings.rangeEnd = std::max(a, b);
    }
    settings.unit = unit == 0 || unit == 1 ? unit : 2;
    settings.period = static_cast<int32_t>(McuDurationQbits(value, settings.unit));
    // A period of 0, as from value 0, leaves the range unrounded and must not reach the division
    // below.
    if (settings.period <= 0)
        return;
    const auto period = static_cast<uint64_t>(settings.period);
    const float count = static_cast<float>(static_cast<double>(settings.rangeEnd - settings.rangeStart) /
                                           static_cast<double>(period));
    // The range is widened to whole periods: 1000 to 3500 with period 1000 gives 2.5, rounded up
    // to 3, and a new end of 4000. The end may therefore pass the end of the log. Since count is a
    // float, an excess too small for its precision adds no further period.
    const auto periods = static_cast<uint64_t>(std::ceil(count));
    settings.rangeEnd = settings.rangeStart + periods * period;
}

void McuStoreTstSettings(McuJobList& list, const McuMarkerList& markers, int startItem, int endItem, int value,
                         int unit, int displayFlags, const std::vector<std::string>& modules) {
    TstModellingSettings& tst = list.tstModelling;
    // Starting from the stored values matters: a choice of two equal times then keeps the previous
    // range.
    McuRangeSettings range{tst.rangeStart, tst.rangeEnd, tst.startMarker, tst.endMarker, tst.period, tst.unit};
    McuApplyRangeChoice(list, markers, startItem, endItem, value, unit, range);
    tst.rangeStart = range.rangeStart;
    tst.rangeEnd = range.rangeEnd;
    tst.startMarker = range.startMarker;
    tst.endMarker = range.endMarker;
    tst.period = range.period;
    tst.unit = range.unit;
    tst.value = value;
    // Flags of 0 are stored as type 1, so type never becomes 0 here.
    tst.type = displayFlags == 0 ? 1 : displayFlags;
    tst.tasks = modules;
}
