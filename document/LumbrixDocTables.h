#pragma once
// The module and trace-class tables of the document, rebuilt every time a
// target database is taken into the engine (a log opens or a logging mode
// starts). The numeric keys of PS modules, SAPs and L1 modules are the values
// of the target build and may change between builds; their names do not.
// These operations carry every value the user's settings hold over to the
// new keys by name:
//
//   LoadPoolNames            after the database block was read
//   RebuildTraceClassColors  after the log's records were read, in this order
//   RebuildSapColors         (both colour rebuilds find the old keys through
//   ReconcileFilterTables     the settings' current filter, which the filter
//   (then RebuildL1Parameters reconciliation replaces)
//
// Names are matched exactly; a lookup by name walks a map in ascending key
// order and takes the first entry with that name. "MOD_TST" and
// "TRACE_WARNING" are compared without regard to case.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "FilterSetting.h"
#include "TraceFilterSet.h"

class RegData;
class TargetTypeDB;

// Pool id -> pool name, for the engineering-mode pool page.
using PoolNameTable = std::map<int32_t, std::string>;

// The colour of the warning class of the test module.
inline constexpr int32_t kTestModuleWarningColor = 0x840084;
// No colour.
inline constexpr int32_t kWhiteColor = 0xFFFFFF;
// New SAPs take these colours in turn, from the first again after the last.
inline constexpr int kSapPaletteSize = 20;
extern const int32_t kSapColorPalette[kSapPaletteSize];

// The two tables of the engine that the rebuilds read and write: the master
// filter model (with the trace-class names of its database) and the slave one.
struct EngineFilterTables {
    TraceFilterSet& master;
    TraceFilterSet& slave;
    const std::vector<std::string>& traceClassNames;
};

// Empties names, then fills it from the enumeration "flc2_pool_id_enum" of
// the master database: the enumerators in database order, up to (not
// including) the first whose value is not below the value of
// "FLC2_POOL_TOTAL". Without that enumeration, or without the bound
// enumerator, the table stays empty. Returns the number of names.
size_t LoadPoolNames(const TargetTypeDB& master, PoolNameTable& names);

// Rebuilds settings.traceClassColors for the engine's master PS modules:
// one colour per trace-class name, carried over from the module of the same
// name in settings.savedPsModuleFilters (a stored 0 or a missing colour is
// white), white for a new module; the warning class of "MOD_TST" is always
// kTestModuleWarningColor. The map's text becomes empty.
void RebuildTraceClassColors(const EngineFilterTables& engine, RegData& settings);

// Rebuilds settings.sapColors for the engine's master SAPs: the colour of the
// SAP of the same name in settings.savedSapFilters, or (new SAP or stored 0)
// the next palette colour. The map's name becomes "SapColor".
void RebuildSapColors(const EngineFilterTables& engine, RegData& settings);

// Reconciles the engine's filter tables and the settings' filters. mode is
// the application's logging mode (0: a log opened without one). With a mode,
// the stored flags of the current filter are first copied into the freshly
// loaded engine tables by name. Always: the current filter becomes a copy of
// the engine's tables; the offline-visibility filter and every named filter
// are rebuilt on the engine's entries, their flags carried by name. With a
// mode and the multi-filter mode on, a "Default" named filter is created when
// there is none and the engine's master tables become the union of the named
// filters (MergeFilterSettings).
void ReconcileFilterTables(const EngineFilterTables& engine, RegData& settings, int mode);

// The entry at key of the master PS module map, respectively the master SAP
// map, of named filter index; null when the key is absent or the index is not
// below the number of named filters.
const PsModuleItem* FindNamedFilterModule(const RegData& settings, unsigned index, int32_t key);
const SapItem* FindNamedFilterSap(const RegData& settings, unsigned index, int32_t key);
