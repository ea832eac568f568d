// The line operations of filter text sections on hostile keys and values:
// each line "key = value" of the input is applied to a filter; the filter so
// made, written as text and read back, must read back as itself after one
// pass (the first pass keeps only what the text carries).
#include <cstddef>
#include <cstdint>
#include <string>

#include "FilterTextSection.h"

namespace {
// Class names of one grouping: "_H"/"_M" out of FT mode, "_FT" in it.
FilterSetting Filter(bool ftMode) {
    FilterSetting f;
    L1ModuleEntry a;
    a.name = "SRCH";
    if (ftMode)
        a.classes = {{"SRCH_FT", 0, 0}, {"SRCH_X", 1, 0}, {"SRCH2_FT", 2, 0}};
    else
        a.classes = {{"SRCH_H", 0, 0}, {"SRCH_M", 1, 0}, {"SRCH_X", 2, 0}};
    L1ModuleEntry b;
    b.name = "MEAS";
    b.classes = {{ftMode ? "MEAS_FT" : "MEAS_H", 0, 0}, {"MEAS_Y", 1, 0}};
    f.l1Modules = {a, b};
    PsModuleItem m;
    m.name = "MOD_A";
    f.psModules[1] = m;
    m.name = "MOD_B";
    f.psModules[2] = m;
    m.name = "MOD_S";
    f.slavePsModules[1] = m;
    SapItem s;
    s.name = "A_SAP";
    s.flags = 4;
    f.psSaps[1] = s;
    s.name = "B_SAP";
    f.psSaps[3] = s;
    s.name = "S_SAP";
    f.slaveSaps[1] = s;
    return f;
}

std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

std::string Text(const FilterSetting& f) {
    std::string text = "[F]\n";
    WriteL1FilterSection(text, f.l1Modules);
    WritePsFilterSections(text, f.psModules, f.slavePsModules, f.psSaps, f.slaveSaps);
    return text;
}

FilterSetting ReadBack(const std::string& text, const FilterSetting& start, const ModemTypeTable& modemTypes,
                       bool ftMode) {
    std::vector<std::string> keys, values;
    if (!ParseIniSectionEntries(text, "F", keys, values))
        __builtin_trap(); // the writers never write a malformed entry
    FilterSetting f = start;
    ApplyFilterLines(keys, values, f, modemTypes, ftMode);
    return f;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    static const ModemTypeTable modemTypes = {{"gsm", {"MEAS"}}, {"@others", {"SRCH", "MEAS", "NONE"}}};
    if (TraceClassNames().empty())
        TraceClassNames() = {"TRACE_INFO", "TRACE_WARNING", "TRACE_ERROR"};
    const bool ftMode = data[0] & 1;
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);

    FilterSetting f = Filter(ftMode);
    std::vector<std::string> keys, values;
    size_t pos = 0;
    while (pos <= input.size() && keys.size() < 64) {
        size_t end = input.find('\n', pos);
        if (end == std::string::npos)
            end = input.size();
        const std::string line = input.substr(pos, end - pos);
        pos = end + 1;
        const size_t eq = line.find('=');
        const std::string key = Trim(line.substr(0, eq));
        const std::string value = eq == std::string::npos ? std::string() : Trim(line.substr(eq + 1));
        if (ParseSapOptions(value) & 7)
            __builtin_trap(); // options never touch the level bits
        keys.push_back(key);
        values.push_back(value);
    }
    ApplyFilterLines(keys, values, f, modemTypes, ftMode);
    for (const auto* saps : {&f.psSaps, &f.slaveSaps})
        for (const auto& [id, sap] : *saps)
            if ((sap.flags & 7) > 4)
                __builtin_trap();

    const FilterSetting once = ReadBack(Text(f), f, modemTypes, ftMode);
    const FilterSetting twice = ReadBack(Text(once), f, modemTypes, ftMode);
    if (!(once == twice))
        __builtin_trap();
    return 0;
}
