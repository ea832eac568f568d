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
