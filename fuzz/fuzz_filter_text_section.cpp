// Filter text sections from hostile .ini files: the section-name, entry and
// line readers on a file (a memfd named by its /proc path), then the read
// entries applied to a filter as the multi-filter reader does.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "FilterTextSection.h"
#include "FuzzFilterSetting.h"

namespace {
struct Shared {
    int fd = memfd_create("filter-text-fuzz", 0);
    std::string path = "/proc/self/fd/" + std::to_string(fd);
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Shared s;
    static const FilterSetting active = fuzz_seeds::ActiveFilter();
    static const ModemTypeTable modemTypes = {{"gsm", {"SRCH", "NONE"}}, {"@others", {"SRCH"}}};
    if (TraceClassNames().empty())
        TraceClassNames() = {"TRACE_INFO", "TRACE_WARNING", "TRACE_ERROR"};
    if (s.fd < 0 || ftruncate(s.fd, 0) != 0 || pwrite(s.fd, data, size, 0) != static_cast<ssize_t>(size))
        return 0;

    std::vector<std::string> names;
    ReadIniSectionNames(s.path, names);
    size_t read = 0;
    for (const std::string& name : names) {
        if (++read > 16)
            break;
        std::vector<std::string> keys, values, lines;
        size_t messages = 0;
        auto count = [&messages](const std::string&) { ++messages; };
        const bool ok = ReadIniSectionEntries(name, s.path, keys, values, count);
        // A false result always says why; a true one never does.
        if (ok != (messages == 0) || keys.size() != values.size())
            __builtin_trap();
        ReadIniSectionLines(name, s.path, lines);
        if (ok && lines.size() != keys.size())
            __builtin_trap();
        FilterSetting result;
        if (ApplyFilterSection(s.path, name, active, result, modemTypes, size % 2 == 0) != ok)
            __builtin_trap();
        // Parts are switched, never added or removed.
        if (ok && (result.l1Modules.size() != 1 || result.l1Modules[0].classes.size() != 4 ||
                   result.psModules.size() != 1 || result.slaveSaps.size() != 1))
            __builtin_trap();
    }
    return 0;
}
