/*
 * Lists ready-made filters from INI sections and turns the chosen ones into filter settings. The
 * program's own file is read in two passes: LoadDefaultFilters takes only the names, and after
 * Confirm or ApplyDefaultFilter has put positions into resolved_, ReadOwnFileContent parses those
 * sections. Imported files are parsed whole at once. filters_ and origins_ run in parallel, and a
 * position in them links the steps. The document and the filter sources must be set before
 * loading, which otherwise returns false. The outcome is gathered in result_.
 */
#include "DefaultFilterList.h"

#include <algorithm>
#include <string_view>

#include "IniFile.h"
#include "ModemTypeTable.h"
#include "ProgramFolder.h"
#include "TargetTypeDB.h"

const char kDefaultFilterFileName[] = "Lumbrix.ini";
const char kDefaultFilterMissingMessage[] =
    "Failed to open Lumbrix.ini file.\nPlease put the Lumbrix.ini in the same directory of this application.";

namespace {

constexpr const char kNothingSelectedMessage[] = "You didn't select any default filter.";
constexpr const char kSectionPrefix[] = "DefaultFilter_";
// Subtracts the terminating zero that sizeof counts.
constexpr size_t kSectionPrefixLength = sizeof(kSectionPrefix) - 1; // 14
constexpr const char kVariantEnum[] = "lumbrix_default_filter_info";

// A profile value as the profile functions read it: trimmed and without one
// pair of surrounding quotes.
std::string Unquoted(std::string_view value) {
    // Blanks are trimmed before the quotes come off, so blanks inside quotes survive. A lone quote
    // character or an unmatched pair stays in the value.
    value = TrimIniBlanks(value);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

bool KeyIs(std::string_view key, std::string_view wanted) {
    // Comparing lengths first spares the two string copies for nearly every line that is read.
    return key.size() == wanted.size() && EqualsNoCase(std::string(key), std::string(wanted));
}

// The name a section gives its filter from its first "OnlyInTool" and
// "LumbrixAlias" values (unquoted; "" for none).
std::string NameFromProfile(const std::string& section, const std::string& tool, const std::string& alias) {
    std::string name = section;
    // A foreign tool wins over an alias: the section keeps its own name and the alias is ignored.
    if (!tool.empty() && !EqualsNoCase(tool, "Lumbrix")) {
        // Hidden; the alias is looked up under the hidden name and so found
        // nowhere.
        name += "@noshow";
    } else if (!alias.empty()) {
        // The prefix is added only to be erased again below. Exactly one is removed, so an alias
        // that itself begins with "DefaultFilter_" keeps that part.
        name = kSectionPrefix + alias;
    }
    name = std::string(TrimIniBlanks(name));
    // This comparison is case-sensitive, unlike the key lookups. "DefaultFilter_Calls" becomes
    // "Calls", while "defaultfilter_Calls" stays whole.
    if (name.compare(0, kSectionPrefixLength, kSectionPrefix) == 0)
        name.erase(0, kSectionPrefixLength);
    return name;
}

// The value of the first entry with the key (without case), as the profile
// functions read it.
std::string ProfileValue(const std::vector<std::string>& keys, const std::vector<std::string>& values,
                         const char* key) {
    // Keys and values are matched by index; a surplus in the longer list is ignored.
    const size_t n = std::min(keys.size(), values.size());
    for (size_t i = 0; i < n; ++i) {
        if (EqualsNoCase(keys[i], key))
            return Unquoted(values[i]);
    }
    return {};
}

std::string JoinNames(const std::vector<std::string>& names, const char* before, const char* after) {
    std::string text;
    for (const std::string& name : names) {
        text += before;
        text += name;
        text += after;
    }
    return text;
}

} // namespace

// Returns an empty path when the file is not found. Loading, the content pass and FilterAt can
// each call this, so the message may appear more than once in a session.
std::string FindDefaultFilterFile(const FilterTextErrorFn& onMissing) {
    SeedProgramFile(kDefaultFilterFileName);
    std::string path = FindProgramFile(kDefaultFilterFileName);
    if (path.empty() && onMissing)
        onMissing(kDefaultFilterMissingMessage);
    return path;
}

std::string DefaultFilterName(const std::string& section, const std::vector<std::string>& keys,
                              const std::vector<std::string>& values) {
    return NameFromProfile(section, ProfileValue(keys, values, "OnlyInTool"),
                           ProfileValue(keys, values, "LumbrixAlias"));
}

DefaultFilterGroup GroupOfDefaultFilter(const std::string& name) {
    // Tested first, so a hidden name stays hidden whatever it begins with. That covers "@noshow"
    // and variants such as "Calls@X", which are reached through their base name. The search starts
    // at 1, so a leading "@" alone does not hide a filter.
    if (name.find('@', 1) != std::string::npos)
        return DefaultFilterGroup::Hidden;
    // The two bracketed names must be tested before the plain "(", which would match them as well.
    if (name.rfind("(MMI)", 0) == 0)
        return DefaultFilterGroup::Mmi;
    if (name.rfind("(PS)", 0) == 0)
        return DefaultFilterGroup::Ps;
    if (name.rfind('(', 0) == 0)
        return DefaultFilterGroup::TopLevel;
    if (name.rfind('#', 0) == 0)
        return DefaultFilterGroup::Import;
    return DefaultFilterGroup::Others;
}

std::string SelectedDefaultFiltersText(const std::vector<std::string>& names) {
    return JoinNames(names, "", "  ");
}

std::string SetDefaultFilterLine(const std::vector<std::string>& names) {
    return "Set default filter:" + JoinNames(names, "  ", "") + ".";
}

// The order of the enumerators matters: callers take the first variant for which a filter exists.
// Without a database or the enumeration the list is empty, and base names are used unchanged.
std::vector<std::string> DefaultFilterVariants(const TargetTypeDB* database) {
    std::vector<std::string> variants;
    if (!database)
        return variants;
    if (const EnumContent* list = database->FindEnum(kVariantEnum)) {
        for (const Enumerator& e : list->enumerators)
            variants.push_back(e.name);
    }
    return variants;
}

// ------------------------------------------------------------ the list

void DefaultFilterList::SetDocument(const TargetTypeDB* database, std::vector<std::string>* importedFiles) {
    database_ = database;
    importedFiles_ = importedFiles;
}

void DefaultFilterList::SetFilterSources(const PsModuleMap* psModules, const PsSapMap* psSaps,
                                         const PsModuleMap* slavePsModules, const PsSapMap* slaveSaps,
                                         const std::vector<L1ModuleEntry>* l1Modules) {
    // The pointers are kept beside the copies below, because StartingRecord reads through them
    // later. The sources must therefore outlive their use here.
    sourcePsModules_ = psModules;
    sourcePsSaps_ = psSaps;
    sourceSlavePsModules_ = slavePsModules;
    sourceSlaveSaps_ = slaveSaps;
    sourceL1Modules_ = l1Modules;
    // The result starts as a copy of the current filters, so it holds them until a choice is
    // applied. A null source leaves its part empty.
    result_ = FilterSetting();
    if (psModules)
        result_.psModules = *psModules;
    if (psSaps)
        result_.psSaps = *psSaps;
    if (slavePsModules)
        result_.slavePsModules = *slavePsModules;
    if (slaveSaps)
        result_.slaveSaps = *slaveSaps;
    if (l1Modules)
        result_.l1Modules = *l1Modules;
}

bool DefaultFilterList::HasSources() const {
    // One missing source is enough to stop loading, since StartingRecord dereferences all five.
    return sourcePsModules_ && sourcePsSaps_ && sourceSlavePsModules_ && sourceSlaveSaps_ && sourceL1Modules_;
}

void DefaultFilterList::Report(const std::string& message) const {
    if (message_)
        message_(message);
}

// Gives the base on which the lines of a section are applied: L1 and module filters are set to 0,
// while the SAP maps keep the values of their sources. Call it only when HasSources() is true.
FilterSetting DefaultFilterList::StartingRecord() const {
    FilterSetting record;
    record.l1Modules = *sourceL1Modules_;
    record.psModules = *sourcePsModules_;
    record.psSaps = *sourcePsSaps_;
    record.slavePsModules = *sourceSlavePsModules_;
    record.slaveSaps = *sourceSlaveSaps_;
    SetAllL1Filters(record.l1Modules, 0);
    SetAllPsModules(record.psModules, 0);
    SetAllPsModules(record.slavePsModules, 0);
    return record;
}

bool DefaultFilterList::LoadDefaultFilters() {
    if (!HasSources() || !HasDocument())
        return false;
    // Positions obtained before this call may point to other entries afterwards. Own filters come
    // first, then the imported ones in the order of their files.
    filters_.clear();
    origins_.clear();
    ReadDefaultFilterFile(FindDefaultFilterFile(message_), false, true);
    // A copy: reading never changes the document's list, but be safe with
    // callers that import while iterating.
    const std::vector<std::string> imported = *importedFiles_;
    for (const std::string& path : imported)
        ReadDefaultFilterFile(path, true, true);
    return true;
}

void DefaultFilterList::Append(FilterSetting entry, Origin origin) {
    filters_.push_back(std::move(entry));
    // Brings origins_ to one less than filters_ before adding, so the new origin gets the same
    // index as its filter even if the two had drifted apart.
    origins_.resize(filters_.size() - 1);
    origins_.push_back(origin);
}

const DefaultFilterList::Origin* DefaultFilterList::OriginAt(int position) const {
    // Bounded by the shorter list, so a non-null result also means that filters_ can be indexed
    // with this position.
    if (position < 0 || static_cast<size_t>(position) >= std::min(filters_.size(), origins_.size()))
        return nullptr;
    return &origins_[static_cast<size_t>(position)];
}

void DefaultFilterList::ReadNames(const std::string& text) {
    // Only what names a section is kept: its first spelling, its first
    // "OnlyInTool" and "LumbrixAlias" values and its first malformed line.
    struct SectionName {
        std::string name;
        std::string tool, alias;
        bool toolSeen = false, aliasSeen = false;
        std::string error;
        bool broken = false;
    };
    std::vector<SectionName> sections;
    IniSectionNumbers numbers;
    SectionName* current = nullptr;
    std::string* error = nullptr;
    // Reads the error pointer at the time of the call, so one callback serves all sections.
    // Messages are stored and reported after the scan, in section order.
    const FilterTextErrorFn keepError = [&error](const std::string& message) { *error = message; };
    ForEachIniLine(text, [&](std::string_view line, bool header) {
        if (header) {
            bool fresh = false;
            // A repeated header returns the number of its first occurrence, so its lines continue
            // that section instead of opening another.
            const size_t number = numbers.Enter(line, fresh);
            if (fresh) {
                sections.emplace_back();
                sections.back().name = std::string(line);
            }
            // Taken again at every header, after a possible emplace_back, because growing the
            // vector can move its elements.
            current = &sections[number];
            return true;
        }
        // Lines before the first header belong to no section. After one malformed line the rest of
        // the section is skipped, so at most one error is kept for it.
        if (!current || current->broken)
            return true;
        std::string_view key, value;
        error = &current->error;
        if (!SplitIniEntryLine(line, current->name, key, value, keepError)) {
            current->broken = true;
        } else if (!current->toolSeen && KeyIs(key, "OnlyInTool")) {
            current->toolSeen = true;
            current->tool = Unquoted(value);
        } else if (!current->aliasSeen && KeyIs(key, "LumbrixAlias")) {
            current->aliasSeen = true;
            current->alias = Unquoted(value);
        }
        return true;
    });
    for (size_t p = 0; p < sections.size(); ++p) {
        const SectionName& section = sections[p];
        if (section.broken) {
            Report(section.error);
            continue;
        }
        FilterSetting entry;
        entry.name = NameFromProfile(section.name, section.tool, section.alias);
        // p also counts the broken sections that were skipped. It must, because BuildOwnEntries
        // numbers the sections of the file in the same way to find this one again.
        Append(std::move(entry), {true, false, p});
    }
}

// Returns one record per position, in the same order, and leaves filters_ alone; callers rely on
// that to pair results with positions. A position outside the list gives an empty record.
std::vector<FilterSetting> DefaultFilterList::BuildOwnEntries(const std::string& text,
                                                              const std::vector<int>& positions) const {
    // The lines of the wanted sections only.
    std::vector<std::vector<size_t>> wantedBy; // section -> places in positions
    for (size_t i = 0; i < positions.size(); ++i) {
        const Origin* origin = OriginAt(positions[i]);
        if (!origin || !origin->ownFile)
            continue;
        // Grows only as far as the highest wanted section. For sections 1 and 4 the table has five
        // places, with 0, 2 and 3 empty.
        if (wantedBy.size() <= origin->section)
            wantedBy.resize(origin->section + 1);
        // A list of places, because the same position may be requested twice and each request
        // needs its own lines.
        wantedBy[origin->section].push_back(i);
    }
    std::vector<IniSectionText> sections(positions.size());
    std::vector<bool> found(positions.size(), false);
    IniSectionNumbers numbers;
    const std::vector<size_t>* wanted = nullptr;
    ForEachIniLine(text, [&](std::string_view line, bool header) {
        if (header) {
            bool fresh = false;
            const size_t number = numbers.Enter(line, fresh);
            // Null for unwanted sections, so their lines are passed over without being copied.
            wanted = number < wantedBy.size() && !wantedBy[number].empty() ? &wantedBy[number] : nullptr;
            if (wanted && fresh) {
                for (const size_t i : *wanted) {
                    sections[i].name = std::string(line);
                    found[i] = true;
                }
            }
        } else if (wanted) {
            for (const size_t i : *wanted)
                sections[i].lines.emplace_back(line);
        }
        return true;
    });

    ModemTypeTable modemTypes;
    const bool ftMode = BuildModemTypeTable(database_, *sourceL1Modules_, modemTypes);
    const FilterSetting start = StartingRecord();
    std::vector<FilterSetting> built;
    std::vector<std::string> keys, values;
    for (size_t i = 0; i < positions.size(); ++i) {
        const Origin* origin = OriginAt(positions[i]);
        if (!origin) {
            built.emplace_back();
            continue;
        }
        // Each record begins as a fresh copy, so settings of one section cannot leak into the
        // next.
        FilterSetting record = start;
        record.name = filters_[static_cast<size_t>(positions[i])].name;
        const IniSectionText& section = sections[i];
        // A section gone, broken or naming another filter (the file changed
        // since the names were read): the entry stays as the names made it.
        if (origin->ownFile && found[i] &&
            ParseIniEntryLines(section.lines, section.name, keys, values, message_) &&
            DefaultFilterName(section.name, keys, values) == record.name)
            ApplyFilterLines(keys, values, record, modemTypes, ftMode, message_);
        built.push_back(std::move(record));
    }
    return built;
}

// An own file yields either names or the content of the entries in resolved_, depending on
// namesOnly. For an import that flag makes no difference: its filters are appended complete.
void DefaultFilterList::ReadDefaultFilterFile(const std::string& path, bool import, bool namesOnly) {
    if (!HasSources())
        return;
    // Without the file the content pass still fills the chosen entries: each
    // stays as the names made it.
    if (path.empty() && (import || namesOnly))
        return;
    if (!import && namesOnly) {
        ReadNames(ReadIniFileText(path));
        return;
    }
    if (!import) {
        // The content pass: the chosen entries of the program's own file.
        std::vector<int> own;
        // Imported entries are left out because they are already complete, and so are positions
        // outside the list.
        for (const int position : resolved_) {
            const Origin* origin = OriginAt(position);
            if (origin && origin->ownFile)
                own.push_back(position);
        }
        if (own.empty())
            return;
        std::vector<FilterSetting> built = BuildOwnEntries(ReadIniFileText(path), own);
        for (size_t i = 0; i < own.size(); ++i) {
            filters_[static_cast<size_t>(own[i])] = std::move(built[i]);
            // Marks the entry as complete, so FilterAt returns the stored copy instead of reading
            // the file again.
            origins_[static_cast<size_t>(own[i])].whole = true;
        }
        return;
    }
    // An imported file: whole filters.
    ModemTypeTable modemTypes;
    const bool ftMode = BuildModemTypeTable(database_, *sourceL1Modules_, modemTypes);
    std::string prefix;
    const size_t slash = path.rfind('/');
    // Puts the file name before each filter: section "DefaultFilter_Calls" in "/data/my.ini" is
    // listed as "#my.ini_Calls". The leading "#" is what GroupOfDefaultFilter sorts under Import.
    if (slash != std::string::npos && slash > 0)
        prefix = std::string(1, '#').append(path, slash + 1).append(1, '_');
    const std::vector<IniSectionText> sections = SplitIniSections(ReadIniFileText(path));
    const FilterSetting start = StartingRecord();
    std::vector<std::string> keys, values;
    for (size_t p = 0; p < sections.size(); ++p) {
        const IniSectionText& section = sections[p];
        // A malformed section is left out, and the remaining ones are still read.
        if (!ParseIniEntryLines(section.lines, section.name, keys, values, message_))
            continue;
        FilterSetting record = start;
        record.name = prefix + DefaultFilterName(section.name, keys, values);
        ApplyFilterLines(keys, values, record, modemTypes, ftMode, message_);
        Append(std::move(record), {false, true, p});
    }
}

// Gives the complete filter even when only its name has been loaded, by reading its section from
// the file on demand. The list is not updated, so repeated calls for such an entry read the file
// each time.
FilterSetting DefaultFilterList::FilterAt(int position) const {
    const Origin* origin = OriginAt(position);
    if (!origin)
        return {};
    if (origin->whole || !HasSources())
        return filters_[static_cast<size_t>(position)];
    return BuildOwnEntries(ReadIniFileText(FindDefaultFilterFile(message_)), {position}).front();
}

// Returns the position of the first filter this import adds. If nothing is added, that equals the
// size of the list, so compare before indexing.
size_t DefaultFilterList::ImportFile(const std::string& path) {
    const size_t first = filters_.size();
    if (!importedFiles_)
        return first;
    // A file already imported is not listed a second time.
    if (std::find(importedFiles_->begin(), importedFiles_->end(), path) != importedFiles_->end())
        return first;
    // Recorded before reading, so LoadDefaultFilters reads the file again on a reload, even if it
    // yields no filter now.
    importedFiles_->push_back(path);
    ReadDefaultFilterFile(path, true, true);
    return first;
}

int DefaultFilterList::FindByName(const std::string& name) const {
    for (size_t i = 0; i < filters_.size(); ++i) {
        if (filters_[i].name == name)
            return static_cast<int>(i);
    }
    return -1;
}

// Replaces a base filter by its variant: with variants A and B and only "Calls@B" listed, "Calls"
// resolves to the position of "Calls@B". The position comes back unchanged when no variant exists
// or it lies outside the list.
int DefaultFilterList::ResolveVariant(int position, const std::vector<std::string>& variants) const {
    if (position < 0 || static_cast<size_t>(position) >= filters_.size())
        return position;
    const std::string& name = filters_[static_cast<size_t>(position)].name;
    for (const std::string& variant : variants) {
        const int found = FindByName(name + "@" + variant);
        if (found >= 0)
            return found;
    }
    return position;
}

void DefaultFilterList::ReadOwnFileContent() {
    ReadDefaultFilterFile(FindDefaultFilterFile(message_), false, false);
}

bool DefaultFilterList::Confirm(const std::vector<int>& ticked) {
    selected_.clear();
    resolved_.clear();
    const std::vector<std::string> variants = DefaultFilterVariants(database_);
    for (const int position : ticked) {
        // Both lists grow together, so index i holds the ticked position in one and the one really
        // used in the other.
        selected_.push_back(position);
        resolved_.push_back(ResolveVariant(position, variants));
    }
    if (selected_.empty()) {
        Report(kNothingSelectedMessage);
        return false;
    }
    std::vector<std::string> names;
    for (const int position : resolved_) {
        // The log shows the names after variant resolution, which can differ from the ticked ones.
        if (position >= 0 && static_cast<size_t>(position) < filters_.size())
            names.push_back(filters_[static_cast<size_t>(position)].name);
    }
    if (log_)
        log_(SetDefaultFilterLine(names));
    // Must follow the filling of resolved_, which selects the sections to parse, and precede
    // FilterAt, which then finds complete entries.
    ReadOwnFileContent();
    // Without a document the choice still counts as confirmed, but result_ stays as it was.
    if (!HasDocument())
        return true;
    std::vector<FilterSetting> chosen;
    for (const int position : resolved_) {
        if (OriginAt(position))
            chosen.push_back(FilterAt(position));
    }
    MergeFilterSettings(chosen, result_.l1Modules, result_.psModules, result_.psSaps, result_.slavePsModules,
                        result_.slaveSaps);
    return true;
}

// Applies one filter by name without a dialog. It reloads the list first and replaces the filters
// in result_, where Confirm merges. An unknown name returns false and leaves result_ unchanged.
bool DefaultFilterList::ApplyDefaultFilter(const std::string& name) {
    if (!LoadDefaultFilters())
        return false;
    int found = -1;
    // Searches by name and not through ResolveVariant, which needs the position of a base filter.
    // A variant is therefore found even when its base name is not listed.
    for (const std::string& variant : DefaultFilterVariants(database_)) {
        found = FindByName(name + "@" + variant);
        if (found >= 0)
            break;
    }
    if (found < 0)
        found = FindByName(name);
    if (found < 0)
        return false;
    // The content pass reads its positions from here, so this has to be set before the call below.
    resolved_ = {found};
    ReadOwnFileContent();
    const FilterSetting entry = FilterAt(found);
    result_.l1Modules = entry.l1Modules;
    result_.psModules = entry.psModules;
    result_.psSaps = entry.psSaps;
    result_.slavePsModules = entry.slavePsModules;
    result_.slaveSaps = entry.slaveSaps;
    return true;
}
