#pragma once
// The filters the record handlers and the refiltering test records against,
// compiled from the settings' filter model into sorted arrays so that a
// record meets twenty named filters in a few binary searches.
//
// PS rules (the record's source and destination module must both have an
// entry, else the record fails):
//   traces (kinds 0, 16, 17): trace class below 16 and, for the source or
//   the destination entry, its module flag and the flag of that class;
//   kinds 1, 4, 5, 9, 10: the SAP has an entry with a level above 0 and the
//   source or destination entry has its module flag;
//   other kinds fail.
// The current filter (worksheet mode off) also lets a trace of class 255
// pass when the source entry's module flag is set.
// L1 rule: the module index is inside the module list, that module is on,
// the record's class is inside its class list and on.
#include <cstdint>
#include <vector>

#include "DecodedRecords.h"
#include "FilterSetting.h"

class PS_Trc_Prim;
class L1_Trace;

class PsFilterPart {
public:
    struct Module {
        int32_t id = 0;
        bool on = false;
        uint16_t classes = 0; // bit c: trace class c on
    };
    struct Sap {
        int32_t id = 0;
        int32_t level = 0;
    };
    PsFilterPart() = default;
    PsFilterPart(const PsModuleMap& modules, const PsSapMap& saps);
    const Module* FindModule(int32_t id) const;
    const Sap* FindSap(int32_t id) const;
    // Both modules of the record have an entry.
    bool HasModules(const PS_Trc_Prim& record) const;
    // The named-filter test; lone255: the current filter's rule for class 255.
    bool Passes(const PS_Trc_Prim& record, bool lone255 = false) const;

private:
    std::vector<Module> modules_; // ascending ids
    std::vector<Sap> saps_;       // ascending ids
};

class L1FilterPart {
public:
    L1FilterPart() = default;
    explicit L1FilterPart(const std::vector<L1ModuleEntry>& modules);
    bool Passes(const L1_Trace& record) const;

private:
    struct Module {
        bool on = false;
        std::vector<uint8_t> classes;
    };
    std::vector<Module> modules_;
};

// One worksheet's named filter: its view slot (PS list -2 - slot, L1 view
// slot + 3) and both parts.
struct WorksheetFilter {
    int32_t viewSlot = 0;
    PsFilterPart ps;
    L1FilterPart l1;
    int32_t PsListKey() const { return -2 - viewSlot; }
    int32_t L1ViewKey() const { return viewSlot + 3; }
};
std::vector<WorksheetFilter> CompileWorksheetFilters(const std::vector<FilterSetting>& filters);

// Record kinds and types the handlers tell apart.
// Kinds the message sequence chart shows.
inline bool IsPsChartKind(int32_t kind) {
    return kind == 1 || kind == 2 || kind == 4 || kind == 5 || kind == 9 || kind == 10;
}
// Layer-1 records that carry timing instead of a message.
inline bool IsL1TimingType(int32_t type) {
    return type == 3 || (type >= 5 && type <= 20) || (type >= 22 && type <= 36);
}
