#pragma once
// A filter kept as text in one section of an .ini file (the multi-filter
// file, the default-filter file, the PS filter page's export): the writers of
// the section's lines, the readers of .ini sections, the operations that
// apply one line to a filter and the reading of a whole section.
//
// The text names modules, classes and SAPs by their enumerator names, so a
// filter written with one database reads back with another one of the same
// names. Callers write the "[name]" line before a section and the closing
// separator after it, and hold the filter the lines change.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "FilterSetting.h"
#include "TraceFilterSet.h"

// Modem-type key (lower case; "@others" for the modules of no modem type) to
// the names of the L1 modules of that modem type.
using ModemTypeTable = std::map<std::string, std::vector<std::string>>;

// Receives the reader's messages ("Expact ...", "Lost field name ...", the
// two SAP level messages); the windows show them in a message box. May be
// empty: the message is then dropped.
using FilterTextErrorFn = std::function<void(const std::string& message)>;
// Hands a message to onError when there is one.
inline void ReportFilterText(const FilterTextErrorFn& onError, const std::string& message) {
    if (onError)
        onError(message);
}

// The closing line callers write after a section (after two line breaks).
extern const char kFilterSectionSeparator[]; // ";" and 75 "="

// ------------------------------------------------------------------ writers
// Lines 1 to 5: the three comment lines, the global "L1_Filter" line (or
// none) and one line per L1 module the global line does not cover.
void WriteL1FilterSection(std::string& out, const std::vector<L1ModuleEntry>& l1Modules);
// Lines 6 to 10: the PS modules that are on (master, then slave), "ALL_SAP = 4"
// and every SAP whose filter byte is not exactly 4 (master, then slave).
// Trace classes are named by TraceClassNames().
void WritePsFilterSections(std::string& out, const PsModuleMap& psModules, const PsModuleMap& slavePsModules,
                           const PsSapMap& psSaps, const PsSapMap& slaveSaps);

// ------------------------------------------------------------- .ini text
// The whole file's bytes; "" when it cannot be read.
std::string ReadIniFileText(const std::string& path);
// The text without the blanks (spaces and tabs) at either end.
std::string_view TrimIniBlanks(std::string_view text);

// A line as the readers take it (its '\n' already off): one '\r' taken off
// its end, then the blanks at both ends.
inline std::string_view IniLineContent(std::string_view line) {
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return TrimIniBlanks(line);
}

// A section header as the readers take it: a trimmed line beginning with '['
// names the section up to the first ']' (or the line's end), trimmed.
inline bool IniHeaderName(std::string_view trimmedLine, std::string_view& name) {
    if (trimmedLine.empty() || trimmedLine[0] != '[')
        return false;
    const size_t close = trimmedLine.find(']');
    name = TrimIniBlanks(trimmedLine.substr(1, close == std::string_view::npos ? close : close - 1));
    return true;
}

// Calls visit(line, header) for every line of text that is neither empty nor
// a ";" comment, in order, trimmed of blanks (a line may end in "\r\n"). A
// "[name]" line comes as its name (the text between "[" and the first "]",
// or to the end without one, trimmed) with header true; any other line
// whole with header false. Stops when visit returns false. The views point
// into text.
template <class Visit>
void ForEachIniLine(std::string_view text, Visit&& visit) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        line = IniLineContent(line);
        if (line.empty() || line[0] == ';')
            continue;
        const bool header = IniHeaderName(line, line);
        if (!visit(line, header))
            return;
    }
}

// Numbers the sections of a file as the readers below see them: a name seen
// before (without case) keeps its first number unless every header starts a
// section of its own (mergeRepeated off).
class IniSectionNumbers {
public:
    explicit IniSectionNumbers(bool mergeRepeated = true) : mergeRepeated_(mergeRepeated) {}
    // The number of the section a header of that name starts or continues;
    // fresh tells whether it is a new one.
    size_t Enter(std::string_view name, bool& fresh);
    size_t Count() const { return count_; }

private:
    bool mergeRepeated_;
    size_t count_ = 0;
    std::map<std::string, size_t> byName_; // lower-case name -> number
};

// ------------------------------------------------------------------ readers
// The whole file is read; nothing is cut. Section names are compared without
// case; a section written more than once is read across all its blocks in
// file order. Lines may end in "\r\n".

// The names of all sections, in file order, each once; true.
bool ReadIniSectionNames(const std::string& path, std::vector<std::string>& names);
// Every entry line of the section in file order, duplicates included: key the
// text before the first "=", value the text after it, both trimmed of blanks,
// no quotes stripped; ";" comment lines and empty lines are skipped. False,
// with the message given to onError, for a line without "=" or with nothing
// before it (the vectors then hold the entries before it). True for a
// missing or empty section.
bool ReadIniSectionEntries(const std::string& section, const std::string& path,
                           std::vector<std::string>& keys, std::vector<std::string>& values,
                           const FilterTextErrorFn& onError = {});
// One entry line: key the text before the first "=", value the text after it,
// both trimmed (views into line). False, with the message given to onError,
// for a line without "=" or with nothing before it.
bool SplitIniEntryLine(std::string_view line, const std::string& section, std::string_view& key,
                       std::string_view& value, const FilterTextErrorFn& onError = {});
// The same on text already in memory.
bool ParseIniSectionEntries(const std::string& text, const std::string& section,
                            std::vector<std::string>& keys, std::vector<std::string>& values,
                            const FilterTextErrorFn& onError = {});
// The entry lines of one section already split off (SplitIniSections): the
// same keys, values, messages and result as ParseIniSectionEntries.
bool ParseIniEntryLines(const std::vector<std::string>& lines, const std::string& section,
                        std::vector<std::string>& keys, std::vector<std::string>& values,
                        const FilterTextErrorFn& onError = {});
// A whole file's text in one reading: its sections in file order, each once
// (the first spelling of its name, trimmed), with the entry lines (trimmed,
// neither empty nor a comment) of all its blocks in file order. Lines before
// the first section belong to none. Without mergeRepeated every "[name]"
// line starts a section of its own (the multi-filter file, whose names may
// repeat).
struct IniSectionText {
    std::string name;
    std::vector<std::string> lines;
};
std::vector<IniSectionText> SplitIniSections(const std::string& text, bool mergeRepeated = true);
// Every entry line of the section (neither empty nor a comment), trimmed of
// blanks, in file order; true.
bool ReadIniSectionLines(const std::string& section, const std::string& path,
                         std::vector<std::string>& lines);

// ---------------------------------------------------------- line operations
// "L1_Filter" value, ignoring case: ON, OFF, H, H+M or FT; others do nothing.
void ApplyL1FilterValue(const std::string& value, std::vector<L1ModuleEntry>& l1Modules, bool ftMode);
// A modem-type key (the key in lower case found in the table) switches its
// modules by ON, OFF, H or H+M; otherwise the first module named as the key
// (ignoring case) is switched on with TRACE_ALLOFF, TRACE_ALLON or the class
// names of the value.
void ApplyL1FilterLine(const std::string& key, const std::string& value,
                       std::vector<L1ModuleEntry>& l1Modules, const ModemTypeTable& modemTypes, bool ftMode);
// The first PS module named as the key (ignoring case) is switched on with
// TRACE_ALLOFF, TRACE_ALLON or the trace-class names of the value.
void ApplyPsModuleLine(const std::string& key, const std::string& value, PsModuleMap& modules);
// Every SAP's filter byte becomes the level plus, for a level above 0, the
// options. A level outside 0 to 4 reports "The value of \"ALL_SAP\" should be
// 0, 1, 2, 3 or 4." and changes nothing.
void ApplyAllSapLine(const std::string& value, PsSapMap& saps, const FilterTextErrorFn& onError = {});
// The first SAP named as the key (ignoring case) takes the level and, for a
// level above 0, the options. A level outside 0 to 4 reports "The value of
// \"<key>\" should be 0, 1, 2, 3 or 4." and changes nothing.
void ApplySapLine(const std::string& key, const std::string& value, PsSapMap& saps,
                  const FilterTextErrorFn& onError = {});
// Bits 3 to 7 of a SAP filter byte from the "Local(n)" and "Peer(n)" words
// after the level: the Local and Peer bits and the size code of the largest n.
uint8_t ParseSapOptions(const std::string& value);
// atoi of the text before the first blank (the whole text without one),
// clamped to the int range; 0 when it does not begin with a number.
int ParseLeadingInt(const std::string& text);

// -------------------------------------------------------- reading a section
// Applies read lines in order to filter, whose L1 modules and master and
// slave PS modules are first switched off (the SAPs keep their values). Keys
// are tested in this order: "L1_Filter" and "ALL_SAP" (ignoring case), a
// "MOD_" prefix, a "_SAP" in it; any other key is an L1 line and then a PS
// module line. Module and SAP lines go to the master and the slave map; a
// level message is reported once per line.
void ApplyFilterLines(const std::vector<std::string>& keys, const std::vector<std::string>& values,
                      FilterSetting& filter, const ModemTypeTable& modemTypes, bool ftMode,
                      const FilterTextErrorFn& onError = {});
// Reads a section of the file and, when it reads whole, makes result a copy of
// active's five parts with the section's lines applied (name and view slot
// are the caller's). False, with result unchanged, when an entry is
// malformed (the message goes to onError).
bool ApplyFilterSection(const std::string& path, const std::string& section, const FilterSetting& active,
                        FilterSetting& result, const ModemTypeTable& modemTypes, bool ftMode,
                        const FilterTextErrorFn& onError = {});
