#pragma once
// The rules of the named-filter list of the multi-filter mode: the view
// slots (0 to 19; slot s has the PS view key -s-2 and the layer-1 view key
// s+3), the names, and the multi-filter file that carries the whole list as
// text sections (FilterTextSection) one after the other:
//
//   [name]
//   <layer-1 lines><PS module and SAP lines>
//
//   ;===========================================================================
//
// A name is any text, empty and repeated names included.
#include <cstdint>
#include <string>
#include <vector>

#include "FilterSetting.h"
#include "FilterTextSection.h"

inline constexpr int kMaxNamedFilters = 20;
inline constexpr const char* kNewFilterName = "New Filter";
inline constexpr const char* kDefaultFilterSectionPrefix = "DefaultFilter_";
inline constexpr const char* kSaveMultiFilterFailed = "Failed to save multi-filter setting.";
inline constexpr const char* kOpenMultiFilterFailed = "Failed to open multi-filter setting.";

inline int32_t PsFilterViewKey(int32_t slot) {
    return -slot - 2;
}
inline int32_t L1FilterViewKey(int32_t slot) {
    return slot + 3;
}

// The smallest slot 0 to 19 no filter uses; -1 when all are used.
int FindFreeViewSlot(const std::vector<FilterSetting>& filters);
// A section name as a filter name: blanks trimmed off both ends, then a
// leading "DefaultFilter_" dropped.
std::string NamedFilterNameFromSection(const std::string& section);
// A filter of that name and slot with copies of the five parts of active.
FilterSetting MakeNamedFilter(const FilterSetting& active, const std::string& name, int32_t slot);

// The multi-filter file's text of the filters, in list order.
std::string WriteMultiFilterText(const std::vector<FilterSetting>& filters);
// Writes it through a temporary file renamed over path; false (the old file
// kept) when it cannot be written.
bool WriteMultiFilterFile(const std::string& path, const std::vector<FilterSetting>& filters);
// The filters of a multi-filter file, in file order, given slots 0, 1, ...:
// each a copy of active's parts with every layer-1 and PS module and class
// off (SAPs as in active) and its section's lines applied. A section with a
// malformed entry is skipped (the reader's message to onError) and takes no
// slot; sections beyond the 20th are ignored. Sections of the same name are
// separate filters, as they were exported. False, with out unchanged,
// when the file cannot be opened or read; a file without sections gives an
// empty list.
bool ReadMultiFilterFile(const std::string& path, const FilterSetting& active, const ModemTypeTable& modemTypes,
                         bool ftMode, std::vector<FilterSetting>& out, const FilterTextErrorFn& onError = {});
