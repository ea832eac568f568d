#pragma once
// One named filter: the user-edited parts of the filter model for the master
// database (L1 modules, PS modules, SAPs) and the slave database (PS modules,
// SAPs), a name and the slot of its own views (0 to 19; its PS view key is
// -viewSlot - 2, its L1 view key viewSlot + 3).
#include <cstdint>
#include <string>
#include <vector>

#include "TraceFilterSet.h"

struct FilterSetting {
    std::vector<L1ModuleEntry> l1Modules;
    PsModuleMap psModules;
    PsSapMap psSaps;
    PsModuleMap slavePsModules;
    PsSapMap slaveSaps;
    std::string name;
    int32_t viewSlot = 0;

    bool operator==(const FilterSetting&) const = default;
};

// A stored PS filter setting of find by filter (a "DefaultFilter_" condition
// names it): the master database's PS module and SAP maps.
struct PsFindSet {
    PsModuleMap psModules;
    PsSapMap psSaps;
    bool operator==(const PsFindSet&) const = default;
};

// The union of the named filters into the five parts. With no filter the
// outputs are unchanged; otherwise each output starts as the first filter's
// part and takes every flag that a further filter has set: L1 modules and
// classes paired by position (positions the first filter lacks are left
// out), map entries through the smallest key of the same name in the further
// filter's map; a SAP's flags combine field by field (the larger level and
// size code, the options or-ed). A zero never clears a flag.
void MergeFilterSettings(const std::vector<FilterSetting>& filters, std::vector<L1ModuleEntry>& l1Out,
                         PsModuleMap& psModulesOut, PsSapMap& psSapsOut, PsModuleMap& slavePsModulesOut,
                         PsSapMap& slaveSapsOut);
