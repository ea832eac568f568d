/*
 * Folds a list of filters into five output parts by copying the first filter's parts and then
 * merging each later filter into those copies. L1 entries are matched by index, PS modules and
 * SAPs by map key. The merge only adds: set flags are copied over and SAP bytes take field maxima,
 * so the order of the later filters matters little, while the first one decides which entries
 * exist.
 */
#include "FilterSetting.h"

#include <algorithm>

namespace {

// The fields are compared in place, unshifted, so a carry cannot cross between them. For example
// 0x8A with 0x44 gives level 4, size bits 0x08 and options 0xC0, together 0xCC.
uint8_t CombineSapFlags(uint8_t a, uint8_t b) {
    const uint8_t level = std::max<uint8_t>(a & 0x07, b & 0x07);
    const uint8_t size = std::max<uint8_t>(a & 0x38, b & 0x38);
    return static_cast<uint8_t>(level | size | ((a | b) & 0xC0));
}

void MergeModules(PsModuleMap& out, const PsModuleMap& other) {
    for (const auto& [key, item] : other) {
        // The item itself is in this map, so its name has a match here. Entries sharing a name all
        // feed the one target.
        const auto first = FindModuleByName(other, item.name);
        auto target = out.find(first->first);
        if (target == out.end())
            continue;
        if (item.on)
            target->second.on = item.on;
        for (size_t c = 0; c < item.classOn.size(); ++c)
            if (item.classOn[c])
                target->second.classOn[c] = item.classOn[c];
    }
}

void MergeSaps(PsSapMap& out, const PsSapMap& other) {
    for (const auto& [key, item] : other) {
        const auto first = FindSapByName(other, item.name);
        auto target = out.find(first->first);
        if (target != out.end())
            target->second.flags = CombineSapFlags(target->second.flags, item.flags);
    }
}

void MergeL1(std::vector<L1ModuleEntry>& out, const std::vector<L1ModuleEntry>& other) {
    // Paired by position; positions the first filter lacks are left out.
    const size_t modules = std::min(out.size(), other.size());
    for (size_t p = 0; p < modules; ++p) {
        if (other[p].on)
            out[p].on = other[p].on;
        const size_t classes = std::min(out[p].classes.size(), other[p].classes.size());
        for (size_t c = 0; c < classes; ++c)
            if (other[p].classes[c].on)
                out[p].classes[c].on = other[p].classes[c].on;
    }
}

} // namespace

void MergeFilterSettings(const std::vector<FilterSetting>& filters, std::vector<L1ModuleEntry>& l1Out,
                         PsModuleMap& psModulesOut, PsSapMap& psSapsOut, PsModuleMap& slavePsModulesOut,
                         PsSapMap& slaveSapsOut) {
    if (filters.empty())
        return;
    const FilterSetting& first = filters.front();
    l1Out = first.l1Modules;
    psModulesOut = first.psModules;
    psSapsOut = first.psSaps;
    slavePsModulesOut = first.slavePsModules;
    slaveSapsOut = first.slaveSaps;
    for (size_t i = 1; i < filters.size(); ++i) {
        const FilterSetting& other = filters[i];
        MergeL1(l1Out, other.l1Modules);
        MergeModules(psModulesOut, other.psModules);
        MergeSaps(psSapsOut, other.psSaps);
        MergeModules(slavePsModulesOut, other.slavePsModules);
        MergeSaps(slaveSapsOut, other.slaveSaps);
    }
}
