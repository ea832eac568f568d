/*
 * Manages named filters as copies of an active filter, each tied to a view slot, and moves the
 * whole list to and from text. Writing joins one section per filter and replaces the file in one
 * step. Reading splits the text into sections, turns each into a copy of the active filter,
 * applies its lines and hands over the list at the end.
 */
#include "NamedFilterList.h"

#include <array>
#include <fstream>
#include <iterator>

#include "IniFile.h"

int FindFreeViewSlot(const std::vector<FilterSetting>& filters) {
    std::array<bool, kMaxNamedFilters> used{};
    for (const FilterSetting& filter : filters) {
        // Slots outside the range are passed over, which also keeps the array index valid. With
        // slots 0, 1 and 3 taken the result is 2.
        if (filter.viewSlot >= 0 && filter.viewSlot < kMaxNamedFilters)
            used[static_cast<size_t>(filter.viewSlot)] = true;
    }
    for (int slot = 0; slot < kMaxNamedFilters; ++slot) {
        if (!used[static_cast<size_t>(slot)])
            return slot;
    }
    return -1;
}

std::string NamedFilterNameFromSection(const std::string& section) {
    const size_t first = section.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    // A non-blank character is known to exist here, so the last position is valid. For "
    // DefaultFilter_A " the bounds are 2 and 16, giving 15 characters, and dropping the prefix
    // leaves "A".
    std::string name = section.substr(first, section.find_last_not_of(" \t") - first + 1);
    const std::string prefix = kDefaultFilterSectionPrefix;
    if (name.compare(0, prefix.size(), prefix) == 0)
        name.erase(0, prefix.size());
    return name;
}

FilterSetting MakeNamedFilter(const FilterSetting& active, const std::string& name, int32_t slot) {
    FilterSetting filter = active;
    filter.name = name;
    filter.viewSlot = slot;
    return filter;
}

std::string WriteMultiFilterText(const std::vector<FilterSetting>& filters) {
    std::string text;
    for (const FilterSetting& filter : filters) {
        text += "[" + filter.name + "]\n";
        WriteL1FilterSection(text, filter.l1Modules);
        WritePsFilterSections(text, filter.psModules, filter.slavePsModules, filter.psSaps, filter.slaveSaps);
        text += "\n\n";
        text += kFilterSectionSeparator;
        text += "\n";
    }
    return text;
}

bool WriteMultiFilterFile(const std::string& path, const std::vector<FilterSetting>& filters) {
    return !path.empty() && WriteFileAtomically(path, WriteMultiFilterText(filters));
}

bool ReadMultiFilterFile(const std::string& path, const FilterSetting& active, const ModemTypeTable& modemTypes,
                         bool ftMode, std::vector<FilterSetting>& out, const FilterTextErrorFn& onError) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad())
        return false;
    std::vector<FilterSetting> read;
    for (const IniSectionText& section : SplitIniSections(text, false)) {
        // Tested before parsing, so once 20 filters are accepted a later malformed section reports
        // nothing.
        if (static_cast<int>(read.size()) == kMaxNamedFilters)
            break;
        std::vector<std::string> keys, values;
        if (!ParseIniEntryLines(section.lines, section.name, keys, values, onError))
            continue;
        // The count of accepted filters is the next slot, so good, malformed, good yields slots 0
        // and 1 without a gap.
        FilterSetting filter = MakeNamedFilter(active, NamedFilterNameFromSection(section.name),
                                               static_cast<int32_t>(read.size()));
        ApplyFilterLines(keys, values, filter, modemTypes, ftMode, onError);
        read.push_back(std::move(filter));
    }
    // The list is built aside and moved in last, so the earlier failure returns leave the caller's
    // list alone.
    out = std::move(read);
    return true;
}
