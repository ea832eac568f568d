#pragma once
// The condition-group file of find by filter ("FindByFilter_L1.ini",
// "FindByFilter_PS.ini" in the config folder): one section per condition
// group, "[FindByFilter_" + name + "]", and one per stored filter setting a
// group uses, "[DefaultFilter_" + name + "]". Any other section and any line
// outside sections survives an export unchanged.
//
//   [FindByFilter_G]
//   Case_sensitive = true
//   0 = ABC
//   1 = DefaultFilter_x
//   criterion =(0&1)
//
// The file is read every time the find-by-filter dialog opens (its groups and
// settings replace same-named ones in memory) and written only by an export,
// which removes the sections of groups and settings gone or changed in
// memory and appends those not yet in the file. The bus monitor's trace
// window keeps its groups in a file of the same form without settings.
//
// Plain code, no windows: messages go to the caller's function.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "FilterSetting.h"
#include "FilterTextSection.h"

// One saved condition group.
struct FindByFilterGroup {
    std::string name = "undefined";
    std::string criterion;
    std::vector<std::string> conditions;
    std::vector<std::string> codes; // parallel to conditions
    int32_t caseSensitive = 0;
    bool operator==(const FindByFilterGroup&) const = default;
};
using FindByFilterGroups = std::map<std::string, FindByFilterGroup>;

inline constexpr char kFindByFilterGroupPrefix[] = "FindByFilter_";
inline constexpr char kFindByFilterSettingPrefix[] = "DefaultFilter_";

// What one view kind's file works on. groups is required; the stores are
// those of the kind (the layer-1 file has l1Store, the PS file psStore, the
// bus monitor neither); changed holds the names of stored settings changed
// since the last export (any value; an export empties it).
struct FindByFilterFileState {
    FindByFilterGroups* groups = nullptr;
    std::map<std::string, std::vector<L1ModuleEntry>>* l1Store = nullptr;
    std::map<std::string, PsFindSet>* psStore = nullptr;
    std::map<std::string, int32_t>* changed = nullptr;
    // The bus monitor's file rules: reading leaves a group already in
    // memory as it is; an export checks every group before the file changes
    // ("Wrong codes and condition size" writes nothing), rewrites a group
    // whose section no longer matches it, and puts the new file in place in
    // one rename (".bak" keeps the previous content).
    bool memoryGroupsWin = false;
};

// What a stored setting read from the file starts from: the document's
// active layer-1 part and master PS maps, the modem-type table and FT mode of
// its database.
struct FindByFilterSettingBase {
    std::vector<L1ModuleEntry> l1Modules;
    PsModuleMap psModules;
    PsSapMap psSaps;
    ModemTypeTable modemTypes;
    bool ftMode = false;
};

// A group from one section's keys and values in file order: "Case_sensitive"
// (any case) is 1 for "true" in any case, else 0; "criterion" (any case) the
// criterion; every other key a code with its value as the condition. The
// name is the section name from its 14th character on.
FindByFilterGroup ReadGroups(const std::string& section, const std::vector<std::string>& keys,
                             const std::vector<std::string>& values);

// Appends the section of every group whose name is not in skip, in name
// order, each after an empty line. A group whose codes and conditions differ
// in number reports "Wrong codes and condition size" and ends the writing
// there (false).
bool WriteGroups(std::string& out, const FindByFilterGroups& groups, const std::set<std::string>& skip,
                 const FilterTextErrorFn& onMessage = {});

// The section text of a stored setting (after the "[name]" line): the layer-1
// part when the state has an l1Store, else the PS part with empty second-core
// maps.
void WriteFindByFilterSetting(std::string& out, const FindByFilterFileState& state, const std::string& name);

// Reads the file into the state (nothing for an empty path or a missing
// file): every group section replaces the group of its name, every setting
// section the stored setting of its name. A malformed line reports the
// reader's message and its section is not loaded.
void ReadFindByFilterFile(const std::string& path, const FindByFilterFileState& state,
                          const FindByFilterSettingBase& base, const FilterTextErrorFn& onMessage = {});

// "&Export to ini": copies the file to path + ".bak", removes the sections of
// groups no longer in memory, of settings no group uses and of changed
// settings (through path + ".tmp", renamed over the file), then appends the
// settings groups use that are changed or not in the file and the groups not
// in the file. True with "Export to %s successfully."; false with "Failed to
// open %s." when an existing file cannot be read or the copy or the append
// cannot be written (nothing appended), or after "Wrong codes and condition
// size"; the changed set is emptied only on success. A missing file is
// created.
bool ExportGroups(const std::string& path, const FindByFilterFileState& state,
                  const FilterTextErrorFn& onMessage = {});
