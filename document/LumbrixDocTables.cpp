#include "LumbrixDocTables.h"

#include <algorithm>

#include "IniFile.h"
#include "RegData.h"
#include "TargetTypeDB.h"

const int32_t kSapColorPalette[kSapPaletteSize] = {
    0xBFBFFF, 0x80BFFF, 0x84FFFF, 0xA2FFA2, 0xFFFFD0, 0xFFBFDF, 0xD0D0D0, 0x7CBEBE, 0x00FF00, 0xFF97FF,
    0x0000FF, 0x0080FF, 0x00FFFF, 0x008000, 0xFF8000, 0xFF0000, 0xFF00FF, 0x408080, 0x404080, 0x808080,
};

namespace {

constexpr char kPoolEnumName[] = "flc2_pool_id_enum";
constexpr char kPoolTotalName[] = "FLC2_POOL_TOTAL";
constexpr char kTestModuleName[] = "MOD_TST";
constexpr char kWarningClassName[] = "TRACE_WARNING";
constexpr char kDefaultFilterName[] = "Default";

template <class Map> auto FindByName(Map& map, const std::string& name) {
    return std::find_if(map.begin(), map.end(), [&](const auto& entry) { return entry.second.name == name; });
}

// The user-set flags of a PS module: the module-on flag and the 16 class
// flags (the extra flag belongs to the database).
void CopyModuleFlags(PsModuleItem& to, const PsModuleItem& from) {
    to.on = from.on;
    to.classOn = from.classOn;
}

// The user-set part of a SAP: its whole filter byte (level, size code and the
// two options are all edited by the user).
void CopySapFlags(SapItem& to, const SapItem& from) {
    to.flags = from.flags;
}

// Copies the flags of every entry of from into the entry of to with the same
// name; entries without a match are left as they are.
void CarryModules(PsModuleMap& to, const PsModuleMap& from) {
    for (const auto& [key, item] : from) {
        auto target = FindModuleByName(to, item.name);
        if (target != to.end())
            CopyModuleFlags(target->second, item);
    }
}

void CarrySaps(PsSapMap& to, const PsSapMap& from) {
    for (const auto& [key, item] : from) {
        auto target = FindSapByName(to, item.name);
        if (target != to.end())
            CopySapFlags(target->second, item);
    }
}

// Copies the on flags of the L1 modules of from, and class by class of their
// classes, into the first module (class) of to with the same name.
void CarryL1Modules(std::vector<L1ModuleEntry>& to, const std::vector<L1ModuleEntry>& from) {
    for (const L1ModuleEntry& stored : from) {
        auto module =
            std::find_if(to.begin(), to.end(), [&](const L1ModuleEntry& m) { return m.name == stored.name; });
        if (module == to.end())
            continue;
        module->on = stored.on;
        for (const L1TraceClass& storedClass : stored.classes) {
            auto cls = std::find_if(module->classes.begin(), module->classes.end(),
                                    [&](const L1TraceClass& c) { return c.name == storedClass.name; });
            if (cls != module->classes.end())
                cls->on = storedClass.on;
        }
    }
}

uint8_t CombineSapFlags(uint8_t a, uint8_t b) {
    const uint8_t level = std::max<uint8_t>(a & 0x07, b & 0x07);
    const uint8_t size = std::max<uint8_t>(a & 0x38, b & 0x38);
    return static_cast<uint8_t>(level | size | ((a | b) & 0xC0));
}

void MergeModules(PsModuleMap& out, const PsModuleMap& other) {
    for (const auto& [key, item] : other) {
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

PsModuleMap::const_iterator FindModuleByName(const PsModuleMap& map, const std::string& name) {
    return FindByName(map, name);
}
PsModuleMap::iterator FindModuleByName(PsModuleMap& map, const std::string& name) {
    return FindByName(map, name);
}
PsSapMap::const_iterator FindSapByName(const PsSapMap& map, const std::string& name) {
    return FindByName(map, name);
}
PsSapMap::iterator FindSapByName(PsSapMap& map, const std::string& name) {
    return FindByName(map, name);
}

size_t LoadPoolNames(const TargetTypeDB& master, PoolNameTable& names) {
    names.clear();
    const EnumContent* pools = master.FindEnum(kPoolEnumName);
    if (!pools)
        return 0;
    int32_t bound = 0;
    // Without the bound no enumerator is known to be a pool: none is loaded.
    if (!pools->GetValue(kPoolTotalName, bound))
        return 0;
    for (const Enumerator& e : pools->enumerators) {
        if (e.value >= bound)
            break;
        names.emplace(e.value, e.name);
    }
    return names.size();
}

void RebuildTraceClassColors(const EngineFilterTables& engine, RegData& settings) {
    const TraceClassColorMap& old = settings.traceClassColors;
    TraceClassColorMap rebuilt;
    const std::vector<std::string>& classes = engine.traceClassNames;
    for (const auto& [key, module] : engine.master.psModules) {
        const auto stored = FindModuleByName(settings.savedPsModuleFilters, module.name);
        const bool known = stored != settings.savedPsModuleFilters.end();
        const bool testModule = EqualsNoCase(module.name, kTestModuleName);
        std::vector<int32_t> colors(classes.size(), kWhiteColor);
        for (size_t i = 0; i < classes.size(); ++i) {
            if (testModule && EqualsNoCase(classes[i], kWarningClassName)) {
                colors[i] = kTestModuleWarningColor;
            } else if (known) {
                const int32_t color = old.GetTraceClassColor(stored->first, static_cast<int>(i));
                colors[i] = color ? color : kWhiteColor;
            }
        }
        rebuilt.colors.emplace(key, std::move(colors));
    }
    settings.traceClassColors = std::move(rebuilt);
    settings.traceClassColors.name.clear();
}

void RebuildSapColors(const EngineFilterTables& engine, RegData& settings) {
    SapColorMap rebuilt;
    int palette = 0;
    for (const auto& [key, sap] : engine.master.psSaps) {
        int32_t color = 0;
        const auto stored = FindSapByName(settings.savedSapFilters, sap.name);
        if (stored != settings.savedSapFilters.end())
            color = IntMapLookupOrZero(settings.sapColors.colors, stored->first);
        if (color == 0) {
            color = kSapColorPalette[palette];
            palette = (palette + 1) % kSapPaletteSize;
        }
        rebuilt.colors.emplace(key, color);
    }
    rebuilt.name = "SapColor";
    settings.sapColors = std::move(rebuilt);
}

void ReconcileFilterTables(const EngineFilterTables& engine, RegData& settings, int mode) {
    TraceFilterSet& master = engine.master;
    TraceFilterSet& slave = engine.slave;

    // A logging mode starts: the user's current filter goes into the tables
    // the new database brought.
    if (mode != 0) {
        CarryL1Modules(master.l1Modules, settings.savedL1Filters);
        CarryModules(master.psModules, settings.savedPsModuleFilters);
        CarrySaps(master.psSaps, settings.savedSapFilters);
        CarryModules(slave.psModules, settings.unsavedPsModuleFilters);
        CarrySaps(slave.psSaps, settings.unsavedSapFilters);
    }

    // The current filter is the engine's.
    settings.savedL1Filters = master.l1Modules;
    settings.savedPsModuleFilters = master.psModules;
    settings.savedSapFilters = master.psSaps;
    settings.unsavedPsModuleFilters = slave.psModules;
    settings.unsavedSapFilters = slave.psSaps;

    // The offline-visibility filter: what it does not name is hidden.
    PsModuleMap visibleModules = master.psModules;
    for (auto& [key, item] : visibleModules) {
        const auto stored = FindModuleByName(settings.extraPsModuleFilters, item.name);
        if (stored != settings.extraPsModuleFilters.end()) {
            CopyModuleFlags(item, stored->second);
        } else {
            item.on = 0;
            item.classOn.fill(0);
        }
    }
    settings.extraPsModuleFilters = std::move(visibleModules);
    PsSapMap visibleSaps = master.psSaps;
    for (auto& [key, item] : visibleSaps) {
        const auto stored = FindSapByName(settings.extraSapFilters, item.name);
        if (stored != settings.extraSapFilters.end())
            CopySapFlags(item, stored->second);
        else
            item.flags = 0;
    }
    settings.extraSapFilters = std::move(visibleSaps);

    // The named filters, rebuilt on working copies made once: an entry a
    // filter does not name keeps what an earlier filter gave it.
    std::vector<L1ModuleEntry> l1 = master.l1Modules;
    PsModuleMap modules = master.psModules;
    PsSapMap saps = master.psSaps;
    PsModuleMap slaveModules = slave.psModules;
    PsSapMap slaveSaps = slave.psSaps;
    for (FilterSetting& filter : settings.namedFilters) {
        CarryL1Modules(l1, filter.l1Modules);
        filter.l1Modules = l1;
        CarryModules(modules, filter.psModules);
        filter.psModules = modules;
        CarrySaps(saps, filter.psSaps);
        filter.psSaps = saps;
        CarryModules(slaveModules, filter.slavePsModules);
        filter.slavePsModules = slaveModules;
        CarrySaps(slaveSaps, filter.slaveSaps);
        filter.slaveSaps = slaveSaps;
    }

    if (mode != 0 && settings.multiFilterMode != 0) {
        if (settings.namedFilters.empty()) {
            FilterSetting defaults;
            defaults.l1Modules = master.l1Modules;
            defaults.psModules = master.psModules;
            defaults.psSaps = master.psSaps;
            defaults.slavePsModules = slave.psModules;
            defaults.slaveSaps = slave.psSaps;
            defaults.name = kDefaultFilterName;
            defaults.viewSlot = 0;
            settings.namedFilters.push_back(std::move(defaults));
        }
        // The slave tables stay as they are: only the master parts are united.
        PsModuleMap unitedSlaveModules = slave.psModules;
        PsSapMap unitedSlaveSaps = slave.psSaps;
        MergeFilterSettings(settings.namedFilters, master.l1Modules, master.psModules, master.psSaps,
                            unitedSlaveModules, unitedSlaveSaps);
    }
}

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

namespace {
template <class Map>
const typename Map::mapped_type* FindInNamedFilter(const RegData& settings, unsigned index, int32_t key,
                                                   Map FilterSetting::*part) {
    if (index >= settings.namedFilters.size())
        return nullptr;
    const Map& map = settings.namedFilters[index].*part;
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}
} // namespace

const PsModuleItem* FindNamedFilterModule(const RegData& settings, unsigned index, int32_t key) {
    return FindInNamedFilter(settings, index, key, &FilterSetting::psModules);
}

const SapItem* FindNamedFilterSap(const RegData& settings, unsigned index, int32_t key) {
    return FindInNamedFilter(settings, index, key, &FilterSetting::psSaps);
}
