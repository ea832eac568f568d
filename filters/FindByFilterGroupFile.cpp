/*
 * Reads and writes filter groups, and the stored settings their conditions name, as sections of an
 * INI text file. ReadFindByFilterFile sorts sections by the prefix in their names and fills the
 * maps the state points to. ExportGroups goes one of two ways by memoryGroupsWin:
 * ExportGroupsWhole builds the new text in memory and renames it into place, while the other way
 * strips outdated sections and appends what the file lacks. With both stores set, l1Store is the
 * one that settings are read into and written from.
 */
#include "FindByFilterGroupFile.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

#include "IniFile.h"

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The group a section names: the section name after "FindByFilter_"'s 13
// characters (the reading and the export agree on it).
std::string GroupNameOf(const std::string& section) {
    // sizeof counts the terminating zero of the array, hence the 1 less. A name no longer than the
    // prefix gives an empty group name.
    constexpr size_t kPrefix = sizeof kFindByFilterGroupPrefix - 1;
    return section.size() > kPrefix ? section.substr(kPrefix) : std::string();
}

// Puts path in for the first %s as plain text, so a percent sign in a path has no effect. pattern
// must hold a %s: replace throws std::out_of_range when find returns npos.
std::string Format(const char* pattern, const std::string& path) {
    std::string text = pattern;
    text.replace(text.find("%s"), 2, path);
    return text;
}

// The stored setting from its section's lines, started from the base with
// every module off; the store of the state's kind takes it.
void ReadSetting(const std::string& name, const std::vector<std::string>& keys,
                 const std::vector<std::string>& values, const FindByFilterFileState& state,
                 const FindByFilterSettingBase& base, const FilterTextErrorFn& onMessage) {
    if (state.l1Store) {
        std::vector<L1ModuleEntry> modules = base.l1Modules;
        // The lines are applied in file order onto this blank state, on a copy that leaves the
        // base as it was. The result then replaces any setting stored under the same name.
        SetAllL1Filters(modules, 0);
        for (size_t i = 0; i < keys.size(); ++i) {
            if (EqualsNoCase(keys[i], "L1_Filter"))
                ApplyL1FilterValue(values[i], modules, base.ftMode);
            else
                ApplyL1FilterLine(keys[i], values[i], modules, base.modemTypes, base.ftMode);
        }
        (*state.l1Store)[name] = std::move(modules);
    } else if (state.psStore) {
        PsFindSet set{base.psModules, base.psSaps};
        SetAllPsModules(set.psModules, 0);
        // MOD_ is compared byte for byte, and a key that is neither ALL_SAP nor a module is handed
        // on as a SAP line.
        for (size_t i = 0; i < keys.size(); ++i) {
            if (EqualsNoCase(keys[i], "ALL_SAP"))
                ApplyAllSapLine(values[i], set.psSaps, onMessage);
            else if (StartsWith(keys[i], "MOD_"))
                ApplyPsModuleLine(keys[i], values[i], set.psModules);
            else
                ApplySapLine(keys[i], values[i], set.psSaps, onMessage);
        }
        (*state.psStore)[name] = std::move(set);
    }
}

bool HasSetting(const FindByFilterFileState& state, const std::string& name) {
    return (state.l1Store && state.l1Store->count(name)) || (state.psStore && state.psStore->count(name));
}

// Scans instead of using the set's own lookup, which would find exact spellings only.
bool InSet(const std::set<std::string>& names, const std::string& name) {
    for (const std::string& n : names) {
        if (EqualsNoCase(n, name))
            return true;
    }
    return false;
}

// Renames the finished ".tmp" copy over the file; false with the message
// (the copy removed, the file unchanged) when it cannot.
bool MoveTmpOver(const std::string& tmpPath, const std::string& path, const FilterTextErrorFn& onMessage) {
    std::error_code error;
    // The finished copy replaces an existing file as a whole, so path is not left half written.
    // The remove below reuses error, whose value no longer matters.
    std::filesystem::rename(tmpPath, path, error);
    if (error) {
        std::filesystem::remove(tmpPath, error);
        ReportFilterText(onMessage, Format("Failed to open %s.", path));
        return false;
    }
    return true;
}

// Copies the file to path + ".tmp" without the sections named in remove and
// puts the copy in its place. False with the message when the file cannot
// be read or the copy cannot be written (the file is then unchanged).
bool RemoveSections(const std::string& path, const std::set<std::string>& remove,
                    const FilterTextErrorFn& onMessage) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ReportFilterText(onMessage, Format("Failed to open %s.", path));
        return false;
    }
    const std::string tmpPath = path + ".tmp";
    std::ofstream out(tmpPath, std::ios::binary | std::ios::trunc);
    if (!out) {
        ReportFilterText(onMessage, Format("Failed to open %s.", tmpPath));
        return false;
    }
    // Lines before the first header are kept. A header sets dropping for itself and for the lines
    // up to the next header.
    bool dropping = false;
    bool readWhole = false;
    std::string line;
    try {
        while (std::getline(in, line)) {
            std::string_view name;
            if (IniHeaderName(IniLineContent(line), name))
                dropping = InSet(remove, std::string(name));
            // Each kept line gets a newline, also a last one that had none, so that ExportGroups
            // can append right after it. Binary mode keeps a carriage return as part of the line.
            if (!dropping)
                out << line << '\n';
        }
        // getline also stops on a failed read, so the loop's end alone does not show that the
        // whole file was copied.
        readWhole = in.eof() && !in.bad();
    } catch (const std::exception&) {
        // A read error (the path names a folder) throws from the stream buffer.
    }
    // Closing flushes the buffer, so a write error may show in out just here; the test has to come
    // after it.
    out.close();
    std::error_code error;
    if (!readWhole || !out) {
        std::filesystem::remove(tmpPath, error);
        ReportFilterText(onMessage, Format("Failed to open %s.", readWhole ? tmpPath : path));
        return false;
    }
    return MoveTmpOver(tmpPath, path, onMessage);
}

} // namespace

// A key other than the two options is a code with its condition, and both are pushed together to
// keep the lists parallel in file order. A repeated criterion line overwrites the earlier one.
FindByFilterGroup ReadGroups(const std::string& section, const std::vector<std::string>& keys,
                             const std::vector<std::string>& values) {
    FindByFilterGroup group;
    group.name = GroupNameOf(section);
    for (size_t i = 0; i < keys.size() && i < values.size(); ++i) {
        if (EqualsNoCase(keys[i], "Case_sensitive")) {
            group.caseSensitive = EqualsNoCase(values[i], "true") ? 1 : 0;
        } else if (EqualsNoCase(keys[i], "criterion")) {
            group.criterion = values[i];
        } else {
            group.codes.push_back(keys[i]);
            group.conditions.push_back(values[i]);
        }
    }
    return group;
}

bool WriteGroups(std::string& out, const FindByFilterGroups& groups, const std::set<std::string>& skip,
                 const FilterTextErrorFn& onMessage) {
    for (const auto& [name, group] : groups) {
        if (skip.count(name))
            continue;
        // Groups before the mismatched one are already in out when this returns false.
        if (group.codes.size() != group.conditions.size()) {
            ReportFilterText(onMessage, "Wrong codes and condition size");
            return false;
        }
        out += "\n[";
        out += kFindByFilterGroupPrefix;
        out += name;
        out += "]\nCase_sensitive = ";
        out += group.caseSensitive == 1 ? "true" : "false";
        out += '\n';
        for (size_t i = 0; i < group.codes.size(); ++i) {
            out += group.codes[i];
            out += " = ";
            out += group.conditions[i];
            out += '\n';
        }
        out += "criterion =";
        out += group.criterion;
        out += '\n';
    }
    return true;
}

// Writes the body alone, as ExportGroups puts the section header before it. An unknown name writes
// nothing.
void WriteFindByFilterSetting(std::string& out, const FindByFilterFileState& state, const std::string& name) {
    if (state.l1Store) {
        const auto it = state.l1Store->find(name);
        if (it != state.l1Store->end())
            WriteL1FilterSection(out, it->second);
    } else if (state.psStore) {
        const auto it = state.psStore->find(name);
        if (it != state.psStore->end())
            WritePsFilterSections(out, it->second.psModules, {}, it->second.psSaps, {});
    }
}

void ReadFindByFilterFile(const std::string& path, const FindByFilterFileState& state,
                          const FindByFilterSettingBase& base, const FilterTextErrorFn& onMessage) {
    if (path.empty() || !state.groups)
        return;
    std::vector<std::string> keys, values;
    for (const IniSectionText& section : SplitIniSections(ReadIniFileText(path))) {
        // A section name holding both prefixes counts as a setting, and one with neither is passed
        // over.
        const bool setting = section.name.find(kFindByFilterSettingPrefix) != std::string::npos;
        const bool group = !setting && section.name.find(kFindByFilterGroupPrefix) != std::string::npos;
        if (!setting && !group)
            continue;
        keys.clear();
        values.clear();
        if (!ParseIniEntryLines(section.lines, section.name, keys, values, onMessage))
            continue;
        if (setting) {
            ReadSetting(section.name, keys, values, state, base, onMessage);
        } else {
            FindByFilterGroup g = ReadGroups(section.name, keys, values);
            const std::string name = g.name;
            // With memoryGroupsWin the file's group gives way to the one in memory. Groups read
            // earlier in this loop count as well: of two sections with one name the first wins
            // with the flag, the last without it. Settings have no such rule and replace what is
            // stored.
            if (state.memoryGroupsWin && state.groups->count(name))
                continue;
            (*state.groups)[name] = std::move(g);
        }
    }
}

namespace {

bool SameGroupContent(const FindByFilterGroup& a, const FindByFilterGroup& b) {
    return a.criterion == b.criterion && a.conditions == b.conditions && a.codes == b.codes &&
           a.caseSensitive == b.caseSensitive;
}

// The whole text without the sections named in remove (a line that,
// trimmed, is "[name]" starts a section).
std::string WithoutSections(const std::string& text, const std::set<std::string>& remove) {
    std::string out;
    bool dropping = false;
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = text.find('\n', begin);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string_view line(text.data() + begin, end - begin);
        std::string_view name;
        // line still ends with its newline, if it has one, and the subtraction takes 1 or 0 off.
        // back() is valid because begin < text.size() leaves at least one character.
        if (IniHeaderName(IniLineContent(line.substr(0, line.size() - (line.back() == '\n'))), name))
            dropping = InSet(remove, std::string(name));
        if (!dropping) {
            out.append(line);
            if (out.back() != '\n')
                out += '\n';
        }
        begin = end;
    }
    return out;
}

// The bus monitor's export: every group checked first, changed groups
// rewritten, the new file renamed into place.
bool ExportGroupsWhole(const std::string& path, const FindByFilterGroups& groups,
                       const FilterTextErrorFn& onMessage) {
    // Runs before any file is touched and rules out the one failure WriteGroups can report, so the
    // result of that later call goes unused.
    for (const auto& [name, group] : groups) {
        if (group.codes.size() != group.conditions.size()) {
            ReportFilterText(onMessage, "Wrong codes and condition size");
            return false;
        }
    }
    std::error_code error;
    const bool exists = std::filesystem::exists(path, error);
    std::string old;
    if (exists) {
        std::ifstream in(path, std::ios::binary);
        bool read = in && std::filesystem::is_regular_file(path, error);
        if (read) {
            try {
                old.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
                read = !in.bad();
            } catch (const std::exception&) {
                read = false;
            }
        }
        if (!read) {
            ReportFilterText(onMessage, Format("Failed to open %s.", path));
            return false;
        }
        // Keeps the previous content beside the file; the export goes on whether or not this copy
        // succeeds.
        std::filesystem::copy_file(path, path + ".bak", std::filesystem::copy_options::overwrite_existing, error);
    }
    // remove collects full section names, present collects group names. A section whose group is
    // gone, differs or fails to parse is removed, and WriteGroups writes the current group, if
    // there is one, anew. Sections without the group prefix are left as they are.
    std::set<std::string> remove, present;
    std::vector<std::string> keys, values;
    for (const IniSectionText& section : SplitIniSections(old)) {
        if (section.name.find(kFindByFilterGroupPrefix) == std::string::npos)
            continue;
        const std::string name = GroupNameOf(section.name);
        const auto it = groups.find(name);
        keys.clear();
        values.clear();
        if (it != groups.end() && ParseIniEntryLines(section.lines, section.name, keys, values) &&
            SameGroupContent(ReadGroups(section.name, keys, values), it->second))
            present.insert(name);
        else
            remove.insert(section.name);
    }
    std::string text = WithoutSections(old, remove);
    // Every group written starts with its own empty line.
    while (text.size() >= 2 && text.compare(text.size() - 2, 2, "\n\n") == 0)
        text.pop_back();
    // The loop above stops at a single newline; when that is all that remains, no section was kept
    // and the text starts empty.
    if (text == "\n")
        text.clear();
    WriteGroups(text, groups, present, onMessage);
    const std::string tmpPath = path + ".tmp";
    {
        std::ofstream out(tmpPath, std::ios::binary | std::ios::trunc);
        if (out)
            out << text;
        out.close();
        if (!out) {
            std::filesystem::remove(tmpPath, error);
            ReportFilterText(onMessage, Format("Failed to open %s.", tmpPath));
            return false;
        }
    }
    if (!MoveTmpOver(tmpPath, path, onMessage))
        return false;
    ReportFilterText(onMessage, Format("Export to %s successfully.", path));
    return true;
}

} // namespace

bool ExportGroups(const std::string& path, const FindByFilterFileState& state,
                  const FilterTextErrorFn& onMessage) {
    if (path.empty() || !state.groups)
        return false;
    if (state.memoryGroupsWin)
        return ExportGroupsWhole(path, *state.groups, onMessage);
    const FindByFilterGroups& groups = *state.groups;
    std::error_code error;
    const bool exists = std::filesystem::exists(path, error);
    // Refuses a folder before any backup or copy is made.
    if (exists && !std::filesystem::is_regular_file(path, error)) {
        ReportFilterText(onMessage, Format("Failed to open %s.", path));
        return false;
    }
    if (exists)
        std::filesystem::copy_file(path, path + ".bak", std::filesystem::copy_options::overwrite_existing, error);

    // Settings that some group refers to, each once; setting sections outside this set are removed
    // from the file below.
    std::set<std::string> used;
    for (const auto& [name, group] : groups) {
        for (const std::string& condition : group.conditions) {
            if (StartsWith(condition, kFindByFilterSettingPrefix))
                used.insert(condition);
        }
    }
    // A changed setting has its old section removed so that the new one can be appended without
    // leaving two of the same name.
    std::set<std::string> remove;
    if (state.changed) {
        for (const auto& [name, mark] : *state.changed)
            remove.insert(name);
    }
    std::set<std::string> groupsInFile, settingsInFile;
    if (exists) {
        std::vector<std::string> sections;
        ReadIniSectionNames(path, sections);
        for (const std::string& section : sections) {
            if (section.find(kFindByFilterGroupPrefix) != std::string::npos) {
                const std::string name = GroupNameOf(section);
                // A group whose name the file already has is not written again, since groupsInFile
                // becomes the skip list of WriteGroups.
                if (groups.count(name))
                    groupsInFile.insert(name);
                else
                    remove.insert(section);
            } else if (section.find(kFindByFilterSettingPrefix) != std::string::npos) {
                if (used.count(section))
                    settingsInFile.insert(section);
                else
                    remove.insert(section);
            }
        }
        if (!RemoveSections(path, remove, onMessage))
            return false;
    }

    std::string text;
    for (const std::string& name : used) {
        if (!HasSetting(state, name))
            continue;
        // With settings A and B in use, both in the file and just B changed, A stays where it is
        // and B is written at the end, its old section gone.
        if ((state.changed && state.changed->count(name)) || !settingsInFile.count(name)) {
            text += "\n[";
            text += name;
            text += "]\n";
            WriteFindByFilterSetting(text, state, name);
        }
    }
    const bool whole = WriteGroups(text, groups, groupsInFile, onMessage);

    // Appending relies on RemoveSections having ended the text with a newline. When WriteGroups
    // stopped at a mismatched group, what it collected before that is still written.
    std::ofstream out(path, std::ios::binary | std::ios::app);
    if (out)
        out << text;
    out.close();
    if (!out) {
        ReportFilterText(onMessage, Format("Failed to open %s.", path));
        return false;
    }
    if (!whole)
        return false;
    // Cleared after full success only, so a failed export leaves the marks for the next one.
    if (state.changed)
        state.changed->clear();
    ReportFilterText(onMessage, Format("Export to %s successfully.", path));
    return true;
}
