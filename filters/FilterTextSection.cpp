/*
 * Turns filters into .ini text and back. Writing emits a global L1 line where one fits, then lines
 * for what it does not cover, then PS modules and SAPs. Reading goes from the file's bytes through
 * the line walker to parallel key and value vectors, which ApplyFilterLines hands one by one to
 * the line operations. The two directions depend on each other: the writers leave out whatever the
 * reader's starting state or an earlier line already gives, so line order matters and a change to
 * either side's defaults needs the same change on the other.
 */
#include "FilterTextSection.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string_view>

#include "IniFile.h"

const char kFilterSectionSeparator[] =
    ";===========================================================================";
// The array size counts the ";", the 75 "=" and the terminating null, so an edit that alters the
// line's length stops the build.
static_assert(sizeof(kFilterSectionSeparator) == 1 + 1 + 75);

namespace {

constexpr char kL1FilterKey[] = "L1_Filter";
constexpr char kAllSapKey[] = "ALL_SAP";
constexpr char kTraceAllOn[] = "TRACE_ALLON";
constexpr char kTraceAllOff[] = "TRACE_ALLOFF";

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool EndsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Changes ASCII letters only and ignores the locale. Section numbering and the modem-type lookup
// both use the result as a map key.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool Contains(const std::string& s, const char* part) {
    return s.find(part) != std::string::npos;
}

// The words of a value, separated by blanks.
std::vector<std::string> Words(const std::string& value) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < value.size()) {
        while (i < value.size() && IsBlank(value[i]))
            ++i;
        const size_t start = i;
        while (i < value.size() && !IsBlank(value[i]))
            ++i;
        if (i > start)
            words.push_back(value.substr(start, i - start));
    }
    return words;
}

// Calls visit(line) for every entry line (trimmed, neither empty nor a
// comment) of the sections named section, in file order, until it returns
// false.
template <class Visit>
void ForEachSectionLine(const std::string& text, const std::string& section, Visit visit) {
    bool inSection = false;
    ForEachIniLine(text, [&](std::string_view line, bool header) {
        if (header) {
            // Each header decides afresh whether the following lines count, so a later block with
            // the same name switches reading on again and repeated sections are joined.
            inSection = EqualsNoCase(std::string(line), section);
            return true;
        }
        // Lines of other sections return true without reaching visit, which keeps the walk going
        // until a wanted section turns up.
        return !inSection || visit(std::string(line));
    });
}

// The level of a SAP value, or -1 (with the message) when it is not 0 to 4.
int SapLevel(const std::string& value, const std::string& key, const FilterTextErrorFn& onError) {
    const int level = ParseLeadingInt(value);
    if (level < 0 || level > 4) {
        ReportFilterText(onError, "The value of \"" + key + "\" should be 0, 1, 2, 3 or 4.");
        return -1;
    }
    return level;
}

// The level fills bits 0 to 2 and the options bits 3 to 7, so adding them cannot carry. "3
// Peer(32)" gives 3 + 0x40 + 0x08 = 0x4B. Level 0 drops the options and yields a zero byte.
uint8_t SapFlags(int level, const std::string& value) {
    return static_cast<uint8_t>(level + (level != 0 ? ParseSapOptions(value) : 0));
}

// Selects the "_H" group (clearing the rest), or "_FT" in FT mode.
void SelectH(L1ModuleEntry& entry, bool ftMode) {
    SelectL1ClassesBySuffix(entry, ftMode ? "_FT" : "_H", true);
}

// Selects "_H" then adds "_M", or selects "_FT" in FT mode.
void SelectHM(L1ModuleEntry& entry, bool ftMode) {
    if (ftMode) {
        SelectL1ClassesBySuffix(entry, "_FT", true);
        return;
    }
    SelectL1ClassesBySuffix(entry, "_H", true);
    // Passing false keeps the "_H" classes selected just above; with true this call would clear
    // them again.
    SelectL1ClassesBySuffix(entry, "_M", false);
}

void SetModule(L1ModuleEntry& entry, uint8_t value) {
    entry.on = value;
    for (L1TraceClass& c : entry.classes)
        c.on = value;
}

// Returns a pointer into the map so that the caller can edit the item in place, or null when no
// name matches. With several matches the one with the smallest key wins.
template <class Map> typename Map::mapped_type* FindByNameNoCase(Map& map, const std::string& name) {
    for (auto& [key, item] : map)
        if (EqualsNoCase(item.name, name))
            return &item;
    return nullptr;
}

void WriteLine(std::string& out, const std::string& name, const std::string& value) {
    out += name;
    out += " = ";
    out += value;
    out += '\n';
}

void WritePsModuleLines(std::string& out, const PsModuleMap& modules) {
    const std::vector<std::string>& names = TraceClassNames();
    // At most 16 classes are written, fewer when the name table is shorter, which also keeps
    // names[i] in range.
    const size_t flagged = std::min<size_t>(16, names.size());
    for (const auto& [key, item] : modules) {
        // A module that is off needs no line, because ApplyFilterLines switches all PS modules off
        // before it applies anything.
        if (item.on != 1)
            continue;
        std::string list;
        size_t listed = 0;
        for (size_t i = 0; i < flagged; ++i) {
            if (item.classOn[i] == 1) {
                list += names[i];
                list += ' ';
                ++listed;
            }
        }
        // A module that is on without any class still gets a line: leaving it out would read back
        // as the module being off.
        if (listed == 0)
            WriteLine(out, item.name, kTraceAllOff);
        else if (listed == flagged)
            WriteLine(out, item.name, kTraceAllOn);
        else
            WriteLine(out, item.name, list);
    }
}

void WriteSapLines(std::string& out, const PsSapMap& saps) {
    for (const auto& [key, item] : saps) {
        // The value 4 is what the preceding "ALL_SAP = 4" line gives every SAP, so only differing
        // bytes need a line.
        if (item.flags == 4)
            continue;
        const int level = item.flags & 7;
        // The size code is an exponent: 0 stands for 16 and 7 for 2048. The byte 0x9A has level 2,
        // code 3 and the Local bit, and is written as "2 Local(128)".
        const int length = 16 << ((item.flags >> 3) & 7);
        std::string value = std::to_string(level);
        // Local goes with levels 2 and 4, Peer with 3 and 4, so level 4 can carry both. They share
        // one length: 0xCC becomes "4 Local(32) Peer(32)".
        if ((level == 2 || level == 4) && (item.flags & 0x80))
            value += " Local(" + std::to_string(length) + ")";
        if ((level == 3 || level == 4) && (item.flags & 0x40))
            value += " Peer(" + std::to_string(length) + ")";
        WriteLine(out, item.name, value);
    }
}

} // namespace

// ------------------------------------------------------------------ writers

void WriteL1FilterSection(std::string& out, const std::vector<L1ModuleEntry>& l1Modules) {
    out += ";L1 Filter/<Modem_Type> = ON/OFF/H/H+M,\n";
    out += ";ON: all filter on, OFF: all filter off, H: only trace with _H on,H+M: only trace with _H or _M "
           "on\n";
    out += ";L1 module name should not start with \"MOD_\"\n";
    if (l1Modules.empty()) {
        out += "L1_Filter = ON\n";
        return;
    }
    // The first three start true and are disproved by the scan: allOn by anything off, hm by an
    // "_H", "_M" or "_FT" class that is off, h by an "_H" class that is off. ftOff records that
    // some "_FT" class is off.
    bool allOn = true, hm = true, h = true, ftOff = false;
    for (const L1ModuleEntry& module : l1Modules) {
        const bool moduleOn = module.on == 1;
        if (!moduleOn)
            allOn = false;
        for (const L1TraceClass& c : module.classes) {
            // A class counts as on only while its module is on too; an off module therefore
            // disproves the flags through each of its classes.
            if (moduleOn && c.on != 0)
                continue;
            allOn = false;
            if (EndsWith(c.name, "_FT")) {
                ftOff = true;
                hm = false;
            }
            if (EndsWith(c.name, "_H"))
                h = false;
            if (EndsWith(c.name, "_H") || EndsWith(c.name, "_M"))
                hm = false;
        }
    }
    if (allOn) {
        out += "L1_Filter = ON\n";
        return;
    }
    // Holds when every "_H" and "_FT" class is on and the sole reason for failing H+M is an "_M"
    // class that is off. If neither form fits, no global line is written and the module lines
    // carry everything.
    const bool hWritten = !hm && h && !ftOff;
    if (hm)
        out += "L1_Filter = H+M\n";
    else if (hWritten)
        out += "L1_Filter = H\n";
    for (const L1ModuleEntry& module : l1Modules) {
        if (module.on != 1)
            continue;
        std::string list;
        // Tracks all classes of the module, including those the global line covers, so that a
        // fully enabled module can be written as TRACE_ALLON instead of a list.
        bool every = true;
        for (const L1TraceClass& c : module.classes) {
            if (c.on != 1) {
                every = false;
                continue;
            }
            // These classes are left to the global line written above. Module lines come after it
            // and only add classes, so they need to name just the rest.
            const bool covered =
                (hm && (EndsWith(c.name, "_H") || EndsWith(c.name, "_M") || EndsWith(c.name, "_FT"))) ||
                (hWritten && EndsWith(c.name, "_H"));
            if (!covered) {
                list += c.name;
                list += ' ';
            }
        }
        // Nothing is on beyond what the global line covers, so the module gets no line.
        if (list.empty())
            continue;
        WriteLine(out, module.name, every ? std::string(kTraceAllOn) : list);
    }
}

void WritePsFilterSections(std::string& out, const PsModuleMap& psModules, const PsModuleMap& slavePsModules,
                           const PsSapMap& psSaps, const PsSapMap& slaveSaps) {
    out += "\n;PS MODULE\n";
    WritePsModuleLines(out, psModules);
    WritePsModuleLines(out, slavePsModules);
    out += "\n;PS SAP, Turn ON/OFF/FT all sap first\n";
    // This must come before the single SAP lines. The reader applies lines in order, and ALL_SAP
    // overwrites every SAP, so placed later it would wipe out their values.
    out += "ALL_SAP = 4\n";
    WriteSapLines(out, psSaps);
    WriteSapLines(out, slaveSaps);
}

// ------------------------------------------------------------- .ini text

std::string ReadIniFileText(const std::string& path) {
    // Binary mode keeps the bytes as stored, including any "\r", which IniLineContent takes off
    // later.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    // A read error (the path names a folder) throws from the stream buffer.
    try {
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::exception&) {
        return {};
    }
}

// The result points into the argument's characters, so these must outlive it. Text made up of
// blanks alone gives an empty view.
std::string_view TrimIniBlanks(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && IsBlank(text[b]))
        ++b;
    while (e > b && IsBlank(text[e - 1]))
        --e;
    return text.substr(b, e - b);
}

size_t IniSectionNumbers::Enter(std::string_view name, bool& fresh) {
    // emplace leaves an existing entry alone, so a repeated name still finds its first number. The
    // headers A, B, a get 0, 1, 0 when merging and 0, 1, 2 when not; in the second case the map's
    // answer is ignored and the counter supplies the number.
    const auto [at, inserted] = byName_.emplace(Lower(std::string(name)), count_);
    fresh = inserted || !mergeRepeated_;
    if (!fresh)
        return at->second;
    return count_++;
}

// ------------------------------------------------------------------ readers

bool ReadIniSectionNames(const std::string& path, std::vector<std::string>& names) {
    names = GetPrivateProfileSectionNames(path);
    return true;
}

bool SplitIniEntryLine(std::string_view line, const std::string& section, std::string_view& key,
                       std::string_view& value, const FilterTextErrorFn& onError) {
    // Only the first "=" splits the line, so "a = b=c" has the value "b=c". An empty value is
    // accepted, an empty key is not.
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
        std::string message = "Expact \"=\" after \"";
        message.append(line).append("\" in section [").append(section).append("].");
        ReportFilterText(onError, message);
        return false;
    }
    key = TrimIniBlanks(line.substr(0, eq));
    if (key.empty()) {
        ReportFilterText(onError, "Lost field name in section [" + section + "].");
        return false;
    }
    value = TrimIniBlanks(line.substr(eq + 1));
    return true;
}

namespace {
// One entry line into keys and values; false (with the message) when it is
// malformed.
bool ParseEntryLine(const std::string& line, const std::string& section, std::vector<std::string>& keys,
                    std::vector<std::string>& values, const FilterTextErrorFn& onError) {
    std::string_view key, value;
    if (!SplitIniEntryLine(line, section, key, value, onError))
        return false;
    // The views point into the line, which may be a temporary of the section walk, so they are
    // copied into strings here.
    keys.emplace_back(key);
    values.emplace_back(value);
    return true;
}
} // namespace

bool ParseIniSectionEntries(const std::string& text, const std::string& section,
                            std::vector<std::string>& keys, std::vector<std::string>& values,
                            const FilterTextErrorFn& onError) {
    keys.clear();
    values.clear();
    bool ok = true;
    ForEachSectionLine(text, section, [&](const std::string& line) {
        // The result serves twice: returned to the walk, it stops at the first malformed line, and
        // kept in ok, it becomes the function's own result.
        ok = ParseEntryLine(line, section, keys, values, onError);
        return ok;
    });
    return ok;
}

bool ParseIniEntryLines(const std::vector<std::string>& lines, const std::string& section,
                        std::vector<std::string>& keys, std::vector<std::string>& values,
                        const FilterTextErrorFn& onError) {
    keys.clear();
    values.clear();
    for (const std::string& line : lines) {
        if (!ParseEntryLine(line, section, keys, values, onError))
            return false;
    }
    return true;
}

std::vector<IniSectionText> SplitIniSections(const std::string& text, bool mergeRepeated) {
    std::vector<IniSectionText> sections;
    IniSectionNumbers numbers(mergeRepeated);
    IniSectionText* current = nullptr;
    ForEachIniLine(text, [&](std::string_view line, bool header) {
        if (header) {
            bool fresh = false;
            // The numbers double as indexes into sections. That works because one element is
            // pushed exactly when a number is fresh, so the two counts stay in step.
            const size_t number = numbers.Enter(line, fresh);
            if (fresh)
                sections.push_back({std::string(line), {}});
            // Taken anew at each header, after the push that may have moved the elements. No push
            // happens between headers, so the pointer stays valid for the lines that follow.
            current = &sections[number];
        } else if (current) {
            current->lines.emplace_back(line);
        }
        return true;
    });
    return sections;
}

bool ReadIniSectionEntries(const std::string& section, const std::string& path,
                           std::vector<std::string>& keys, std::vector<std::string>& values,
                           const FilterTextErrorFn& onError) {
    // An unreadable file arrives as empty text and so counts as a section without entries: the
    // result is true and both vectors are empty.
    return ParseIniSectionEntries(ReadIniFileText(path), section, keys, values, onError);
}

bool ReadIniSectionLines(const std::string& section, const std::string& path,
                         std::vector<std::string>& lines) {
    lines.clear();
    ForEachSectionLine(ReadIniFileText(path), section, [&](const std::string& line) {
        lines.push_back(line);
        return true;
    });
    return true;
}

// ---------------------------------------------------------- line operations

void ApplyL1FilterValue(const std::string& value, std::vector<L1ModuleEntry>& l1Modules, bool ftMode) {
    if (EqualsNoCase(value, "ON")) {
        SetAllL1Filters(l1Modules, 1);
    } else if (EqualsNoCase(value, "OFF")) {
        SetAllL1Filters(l1Modules, 0);
    } else if (EqualsNoCase(value, "H")) {
        for (L1ModuleEntry& m : l1Modules)
            SelectH(m, ftMode);
    } else if (EqualsNoCase(value, "H+M") || EqualsNoCase(value, "FT")) {
        for (L1ModuleEntry& m : l1Modules)
            SelectHM(m, ftMode);
    }
}

void ApplyL1FilterLine(const std::string& key, const std::string& value,
                       std::vector<L1ModuleEntry>& l1Modules, const ModemTypeTable& modemTypes, bool ftMode) {
    // The modem-type table is consulted first, so a key found there is never tried as a module
    // name. Values in this branch are compared with case, unlike in ApplyL1FilterValue.
    const auto group = modemTypes.find(Lower(key));
    if (group != modemTypes.end()) {
        for (const std::string& name : group->second) {
            auto entry = std::find_if(l1Modules.begin(), l1Modules.end(),
                                      [&](const L1ModuleEntry& m) { return m.name == name; });
            // The table may list modules this filter does not have; they are passed over.
            if (entry == l1Modules.end())
                continue;
            if (value == "ON")
                SetModule(*entry, 1);
            else if (value == "OFF")
                SetModule(*entry, 0);
            else if (value == "H")
                SelectH(*entry, ftMode);
            else if (value == "H+M")
                SelectHM(*entry, ftMode);
        }
        return;
    }
    auto entry = std::find_if(l1Modules.begin(), l1Modules.end(),
                              [&](const L1ModuleEntry& m) { return EqualsNoCase(m.name, key); });
    if (entry == l1Modules.end())
        return;
    // Set before the value is looked at, so even TRACE_ALLOFF leaves the module on, with all its
    // classes off.
    entry->on = 1;
    // Found anywhere in the value, this word wins over TRACE_ALLON and over class names beside it.
    if (Contains(value, kTraceAllOff)) {
        for (L1TraceClass& c : entry->classes)
            c.on = 0;
        return;
    }
    if (Contains(value, kTraceAllOn)) {
        for (L1TraceClass& c : entry->classes)
            c.on = 1;
        return;
    }
    // Words only switch classes on. Those an earlier L1_Filter line selected are not cleared here.
    for (const std::string& word : Words(value)) {
        EnableL1ClassByName(*entry, word);
        // Carries a class list over between the two modes. In FT mode "ABC_M" also enables
        // "ABC_FT"; outside it "ABC_FT" also enables "ABC_M" and "ABC_H".
        if (ftMode && (EndsWith(word, "_M") || EndsWith(word, "_H"))) {
            EnableL1ClassByName(*entry, word.substr(0, word.size() - 2) + "_FT");
        } else if (!ftMode && EndsWith(word, "_FT")) {
            const std::string m = word.substr(0, word.size() - 3) + "_M";
            EnableL1ClassByName(*entry, m);
            EnableL1ClassByName(*entry, m.substr(0, m.size() - 2) + "_H");
        }
    }
}

void ApplyPsModuleLine(const std::string& key, const std::string& value, PsModuleMap& modules) {
    PsModuleItem* item = FindByNameNoCase(modules, key);
    if (!item)
        return;
    item->on = 1;
    if (Contains(value, kTraceAllOff)) {
        item->classOn.fill(0);
        return;
    }
    if (Contains(value, kTraceAllOn)) {
        item->classOn.fill(1);
        return;
    }
    const std::vector<std::string>& names = TraceClassNames();
    for (const std::string& word : Words(value)) {
        // A name's position in the table is its index in classOn. The first match ends the search,
        // and an index beyond the array is ignored, as is an unknown word.
        for (size_t i = 0; i < names.size(); ++i) {
            if (EqualsNoCase(names[i], word)) {
                if (i < item->classOn.size())
                    item->classOn[i] = 1;
                break;
            }
        }
    }
}

void ApplyAllSapLine(const std::string& value, PsSapMap& saps, const FilterTextErrorFn& onError) {
    const int level = SapLevel(value, kAllSapKey, onError);
    if (level < 0)
        return;
    const uint8_t flags = SapFlags(level, value);
    for (auto& [key, item] : saps)
        item.flags = flags;
}

void ApplySapLine(const std::string& key, const std::string& value, PsSapMap& saps,
                  const FilterTextErrorFn& onError) {
    // The level is checked before the SAP is looked up, so a bad level is reported even for a name
    // this map does not hold.
    const int level = SapLevel(value, key, onError);
    if (level < 0)
        return;
    if (SapItem* item = FindByNameNoCase(saps, key))
        item->flags = SapFlags(level, value);
}

uint8_t ParseSapOptions(const std::string& value) {
    const size_t blank = value.find(' ');
    if (blank == std::string::npos)
        return 0;
    bool local = false, peer = false;
    int largest = 0;
    for (const std::string& word : Words(value.substr(blank + 1))) {
        // A word counts only with a name before "(" and a ")" after it; "(32)" and "Local(32" are
        // skipped.
        const size_t open = word.find('(');
        if (open == std::string::npos || open == 0)
            continue;
        const size_t close = word.find(')', open + 1);
        if (close == std::string::npos)
            continue;
        const std::string name = word.substr(0, open);
        if (name == "Local")
            local = true;
        else if (name == "Peer")
            peer = true;
        else
            continue;
        // The byte has a single size field for both options, so the larger length is kept.
        largest = std::max(largest, ParseLeadingInt(word.substr(open + 1, close - open - 1)));
    }
    if (!local && !peer)
        return 0;
    int code = 0;
    // Rounds the length up to the next 16 << code, stopping at code 7, which is 2048. "Local(32)
    // Peer(100)" passes 16, 32 and 64 and ends at code 3, that is 128, giving 0xC0 + 0x18 = 0xD8.
    // Lengths up to 16 keep code 0.
    while (code < 7 && (16 << code) < largest)
        ++code;
    return static_cast<uint8_t>((local ? 0x80 : 0) | (peer ? 0x40 : 0) | (code << 3));
}

int ParseLeadingInt(const std::string& text) {
    const std::string head = text.substr(0, text.find(' '));
    // atoi without its undefined overflow: clamp to the int range.
    errno = 0;
    // strtol returns 0 when there are no digits and the limits of long when the number does not
    // fit, so the two tests below clamp such numbers as well.
    const long v = std::strtol(head.c_str(), nullptr, 10);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

// -------------------------------------------------------- reading a section

void ApplyFilterLines(const std::vector<std::string>& keys, const std::vector<std::string>& values,
                      FilterSetting& filter, const ModemTypeTable& modemTypes, bool ftMode,
                      const FilterTextErrorFn& onError) {
    // The text lists only what is on, so modules must start off; otherwise those missing from the
    // section would keep their earlier state.
    SetAllL1Filters(filter.l1Modules, 0);
    SetAllPsModules(filter.psModules, 0);
    SetAllPsModules(filter.slavePsModules, 0);
    const size_t n = std::min(keys.size(), values.size());
    for (size_t i = 0; i < n; ++i) {
        const std::string& key = keys[i];
        const std::string& value = values[i];
        if (EqualsNoCase(key, kL1FilterKey)) {
            ApplyL1FilterValue(value, filter.l1Modules, ftMode);
        } else if (EqualsNoCase(key, kAllSapKey)) {
            ApplyAllSapLine(value, filter.psSaps, onError);
            // Called without onError, since the same value has just been checked for the master
            // map and a bad level would be reported twice.
            ApplyAllSapLine(value, filter.slaveSaps);
        } else if (key.rfind("MOD_", 0) == 0) {
            ApplyPsModuleLine(key, value, filter.psModules);
            ApplyPsModuleLine(key, value, filter.slavePsModules);
        } else if (Contains(key, "_SAP")) {
            ApplySapLine(key, value, filter.psSaps, onError);
            ApplySapLine(key, value, filter.slaveSaps);
        } else {
            // The key does not tell which kind of module it names, so all three lists are tried; a
            // list without that name stays as it is.
            ApplyL1FilterLine(key, value, filter.l1Modules, modemTypes, ftMode);
            ApplyPsModuleLine(key, value, filter.psModules);
            ApplyPsModuleLine(key, value, filter.slavePsModules);
        }
    }
}

bool ApplyFilterSection(const std::string& path, const std::string& section, const FilterSetting& active,
                        FilterSetting& result, const ModemTypeTable& modemTypes, bool ftMode,
                        const FilterTextErrorFn& onError) {
    std::vector<std::string> keys, values;
    if (!ReadIniSectionEntries(section, path, keys, values, onError))
        return false;
    // The lines are applied to a copy and result is replaced only at the end, so active and result
    // may be the same object. A SAP level out of range is reported along the way but does not make
    // the function return false.
    FilterSetting filter = active;
    filter.name = result.name;
    filter.viewSlot = result.viewSlot;
    ApplyFilterLines(keys, values, filter, modemTypes, ftMode, onError);
    result = std::move(filter);
    return true;
}
