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

} // namespace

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
