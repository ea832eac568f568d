#pragma once
// The active filter the filter-file targets read against: one layer-1 module
// of four classes, one PS module on both databases, one SAP on each.
#include "FilterSetting.h"

namespace fuzz_seeds {

inline FilterSetting ActiveFilter() {
    FilterSetting f;
    L1ModuleEntry srch;
    srch.name = "SRCH";
    srch.classes = {{"SRCH_H", 0, 1}, {"SRCH_M", 1, 0}, {"SRCH_FT", 2, 1}, {"SRCH_X", 3, 0}};
    f.l1Modules = {srch};
    PsModuleItem m;
    m.name = "MOD_A";
    f.psModules[1] = m;
    f.slavePsModules[1] = m;
    SapItem s;
    s.name = "A_SAP";
    s.flags = 0x92;
    f.psSaps[1] = s;
    f.slaveSaps[4] = s;
    return f;
}

} // namespace fuzz_seeds
