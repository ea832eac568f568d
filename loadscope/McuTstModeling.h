#pragma once
// The extra-information statistics: for each extra-information channel,
// which share of the channel's total over a time range was sampled while
// each task or interrupt ran.
//
// A sample's values are unsigned counts; a negative value counts as 0, and
// the sums are 64-bit, so no sum wraps.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "McuJobList.h"

class McuMarkerList;

class McuTstStatistics {
public:
    // One empty group per channel of the list.
    void CreateGroups(const McuJobList& list);
    // Every group (one per channel; channels added since the groups were
    // made get theirs) holds every task and interrupt name with share 0,
    // then CalculateRatios.
    void Calculate(const McuJobList& list, uint64_t rangeStart, uint64_t rangeEnd);
    // Sums the samples from the first at or after rangeStart up to, not
    // including, the first at or after rangeEnd, per name of the first group
    // (samples of other names count nowhere), and sets the shares.
    void CalculateRatios(const McuJobList& list, uint64_t rangeStart, uint64_t rangeEnd);

    // The name's sum in channel, 0 when the name has none.
    uint64_t SumOf(const std::string& name, size_t channel) const;

    std::vector<std::map<std::string, float>> groups;
    std::map<std::string, std::vector<uint64_t>> channelSums;
    std::vector<uint64_t> denominators;
};

// The range and the period of a statistic settings dialog's OK:
// - the chosen markers' times (-1: the log's beginTime and endTime), the
//   earlier first; equal times keep the previous range;
// - period = value x (1083333 for unit 0 "s", 1083 for 1 "ms", else 1), a
//   signed 32-bit product;
// - the range end extended to a whole number of periods (a period of 0 or
//   less leaves it).
struct McuRangeSettings {
    uint64_t rangeStart = 0;
    uint64_t rangeEnd = 0;
    int startMarker = -1;
    int endMarker = -1;
    int period = 0;
    int unit = 2;
};
void McuApplyRangeChoice(const McuJobList& list, const McuMarkerList& markers, int startItem, int endItem,
                         int value, int unit, McuRangeSettings& settings);
// value x the unit's factor as the dialogs show it, a 32-bit product.
uint32_t McuDurationQbits(int value, int unit);

// The dialog's OK on the list's extra-information settings: range, period,
// extended end, displays (1 when none is ticked) and modules.
void McuStoreTstSettings(McuJobList& list, const McuMarkerList& markers, int startItem, int endItem, int value,
                         int unit, int displayFlags, const std::vector<std::string>& modules);
