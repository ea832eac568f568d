#include "DefaultFilterList.h"

#include <algorithm>
#include <fstream>
#include <iterator>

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
constexpr size_t kSectionPrefixLength = sizeof(kSectionPrefix) - 1; // 14
constexpr const char kVariantEnum[] = "lumbrix_default_filter_info";

std::string TrimBlanks(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    const size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// The value of the first entry with the key (without case), trimmed and
// without one pair of surrounding quotes, as the profile functions read it.
std::string ProfileValue(const std::vector<std::string>& keys, const std::vector<std::string>& values,
                         const char* key) {
    const size_t n = std::min(keys.size(), values.size());
    for (size_t i = 0; i < n; ++i) {
        if (!EqualsNoCase(keys[i], key))
            continue;
        std::string v = TrimBlanks(values[i]);
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.substr(1, v.size() - 2);
        return v;
    }
    return {};
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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

std::string FindDefaultFilterFile(const FilterTextErrorFn& onMissing) {
    SeedProgramFile(kDefaultFilterFileName);
    std::string path = FindProgramFile(kDefaultFilterFileName);
    if (path.empty() && onMissing)
        onMissing(kDefaultFilterMissingMessage);
    return path;
}

std::string DefaultFilterName(const std::string& section, const std::vector<std::string>& keys,
                              const std::vector<std::string>& values) {
    std::string name = section;
    const std::string tool = ProfileValue(keys, values, "OnlyInTool");
    if (!tool.empty() && !EqualsNoCase(tool, "Lumbrix")) {
        // Hidden; the alias is looked up under the hidden name and so found
        // nowhere.
        name += "@noshow";
    } else {
        const std::string alias = ProfileValue(keys, values, "LumbrixAlias");
        if (!alias.empty())
            name = kSectionPrefix + alias;
    }
    name = TrimBlanks(name);
    if (name.compare(0, kSectionPrefixLength, kSectionPrefix) == 0)
        name.erase(0, kSectionPrefixLength);
    return name;
}

DefaultFilterGroup GroupOfDefaultFilter(const std::string& name) {
    if (name.find('@', 1) != std::string::npos)
        return DefaultFilterGroup::Hidden;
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
    sourcePsModules_ = psModules;
    sourcePsSaps_ = psSaps;
    sourceSlavePsModules_ = slavePsModules;
    sourceSlaveSaps_ = slaveSaps;
    sourceL1Modules_ = l1Modules;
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
    return sourcePsModules_ && sourcePsSaps_ && sourceSlavePsModules_ && sourceSlaveSaps_ && sourceL1Modules_;
}

void DefaultFilterList::Report(const std::string& message) const {
    if (message_)
        message_(message);
}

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

void DefaultFilterList::ReadDefaultFilterFile(const std::string& path, bool import, bool namesOnly) {
    if (path.empty() || !HasSources())
        return;
    ModemTypeTable modemTypes;
    const bool ftMode = BuildModemTypeTable(database_, *sourceL1Modules_, modemTypes);
    std::string prefix;
    const size_t slash = path.rfind('/');
    if (import && slash != std::string::npos && slash > 0)
        prefix = std::string(1, '#').append(path, slash + 1).append(1, '_');
    const bool contentPass = !import && !namesOnly;
    const bool namesOfOwnFile = !import && namesOnly;
    const std::vector<IniSectionText> sections = SplitIniSections(ReadText(path));
    // The content pass fills only the chosen entries of this file: each
    // resolved entry points straight at its section.
    std::vector<int> entryOfSection;
    if (contentPass) {
        entryOfSection.assign(sections.size(), -1);
        const size_t known = std::min(filters_.size(), origins_.size());
        for (const int position : resolved_) {
            if (position < 0 || static_cast<size_t>(position) >= known)
                continue;
            const Origin& origin = origins_[static_cast<size_t>(position)];
            if (origin.ownFile && origin.section < sections.size())
                entryOfSection[origin.section] = position;
        }
    }
    const FilterSetting start = StartingRecord();
    std::vector<std::string> keys, values;
    for (size_t p = 0; p < sections.size(); ++p) {
        const int entry = contentPass ? entryOfSection[p] : -1;
        if (contentPass && entry < 0)
            continue;
        const IniSectionText& section = sections[p];
        if (!ParseIniEntryLines(section.lines, section.name, keys, values, message_))
            continue;
        FilterSetting record = start;
        record.name = prefix + DefaultFilterName(section.name, keys, values);
        // The file changed since the names were read: the entry stays as
        // the first pass made it.
        if (contentPass && filters_[entry].name != record.name)
            continue;
        if (!namesOfOwnFile)
            ApplyFilterLines(keys, values, record, modemTypes, ftMode, message_);
        if (contentPass) {
            filters_[entry] = std::move(record);
        } else {
            filters_.push_back(std::move(record));
            origins_.resize(filters_.size() - 1);
            origins_.push_back({!import, p});
        }
    }
}

size_t DefaultFilterList::ImportFile(const std::string& path) {
    const size_t first = filters_.size();
    if (!importedFiles_)
        return first;
    // A file already imported is not listed a second time.
    if (std::find(importedFiles_->begin(), importedFiles_->end(), path) != importedFiles_->end())
        return first;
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
        selected_.push_back(position);
        resolved_.push_back(ResolveVariant(position, variants));
    }
    if (selected_.empty()) {
        Report(kNothingSelectedMessage);
        return false;
    }
    std::vector<std::string> names;
    for (const int position : resolved_) {
        if (position >= 0 && static_cast<size_t>(position) < filters_.size())
            names.push_back(filters_[static_cast<size_t>(position)].name);
    }
    if (log_)
        log_(SetDefaultFilterLine(names));
    ReadOwnFileContent();
    if (!HasDocument())
        return true;
    std::vector<FilterSetting> chosen;
    for (const int position : resolved_) {
        if (position >= 0 && static_cast<size_t>(position) < filters_.size())
            chosen.push_back(filters_[static_cast<size_t>(position)]);
    }
    MergeFilterSettings(chosen, result_.l1Modules, result_.psModules, result_.psSaps, result_.slavePsModules,
                        result_.slaveSaps);
    return true;
}

bool DefaultFilterList::ApplyDefaultFilter(const std::string& name) {
    if (!LoadDefaultFilters())
        return false;
    int found = -1;
    for (const std::string& variant : DefaultFilterVariants(database_)) {
        found = FindByName(name + "@" + variant);
        if (found >= 0)
            break;
    }
    if (found < 0)
        found = FindByName(name);
    if (found < 0)
        return false;
    resolved_ = {found};
    ReadOwnFileContent();
    const FilterSetting& entry = filters_[static_cast<size_t>(found)];
    result_.l1Modules = entry.l1Modules;
    result_.psModules = entry.psModules;
    result_.psSaps = entry.psSaps;
    result_.slavePsModules = entry.slavePsModules;
    result_.slaveSaps = entry.slaveSaps;
    return true;
}
