// The multi-filter file (the named filters' export) from any bytes: reading
// must end with at most 20 filters, each with the active filter's parts
// (modules and classes switched, never added or removed) and its own slot;
// what was read, written again, reads back as as many filters, and a second
// writing of those is a fixed point (the first writing may still change a
// name or an option: a section "DefaultFilter_ x" names " x", read back as
// "x"; "Local(64)" on a level-1 SAP is dropped).
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzFilterSetting.h"
#include "FuzzSeeds.h"
#include "NamedFilterList.h"

namespace {
using fuzz_seeds::Check;

struct MemFile {
    explicit MemFile(const char* name) : fd(memfd_create(name, 0)), path("/proc/self/fd/" + std::to_string(fd)) {}
    bool Hold(const void* bytes, size_t size) const {
        return fd >= 0 && ftruncate(fd, 0) == 0 && pwrite(fd, bytes, size, 0) == static_cast<ssize_t>(size);
    }
    int fd;
    std::string path;
};


const ModemTypeTable& ModemTypes() {
    static const ModemTypeTable table = {{"gsm", {"SRCH", "NONE"}}, {"@others", {"SRCH"}}};
    return table;
}

void Prepare() {
    if (TraceClassNames().empty())
        TraceClassNames() = {"TRACE_INFO", "TRACE_WARNING", "TRACE_ERROR"};
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_seeds::WriteSeedsIfAsked([](const fuzz_seeds::Writer& write) {
        Prepare();
        const FilterSetting active = fuzz_seeds::ActiveFilter();
        FilterSetting all = MakeNamedFilter(active, "All", 0);
        FilterSetting some = MakeNamedFilter(active, "Some", 1);
        some.l1Modules[0].classes[1].on = 1;
        some.l1Modules[0].on = 1;
        write("two_filters", WriteMultiFilterText({all, some}));
        write("one_filter", WriteMultiFilterText({some}));
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const MemFile input("multi-filter-fuzz");
    static const MemFile again("multi-filter-fuzz-again");
    static const FilterSetting active = fuzz_seeds::ActiveFilter();
    Prepare();
    if (size > 65536 || !input.Hold(data, size))
        return 0;
    const bool ftMode = size % 2 == 0;
    std::vector<FilterSetting> filters;
    if (!ReadMultiFilterFile(input.path, active, ModemTypes(), ftMode, filters))
        return 0;
    Check(filters.size() <= 20);
    for (size_t i = 0; i < filters.size(); ++i) {
        const FilterSetting& f = filters[i];
        Check(f.viewSlot == static_cast<int32_t>(i));
        Check(f.l1Modules.size() == 1 && f.l1Modules[0].classes.size() == 4);
        Check(f.psModules.size() == 1 && f.psSaps.size() == 1 && f.slavePsModules.size() == 1 &&
              f.slaveSaps.size() == 1);
    }
    const std::string text = WriteMultiFilterText(filters);
    if (!again.Hold(text.data(), text.size()))
        return 0;
    std::vector<FilterSetting> reread;
    Check(ReadMultiFilterFile(again.path, active, ModemTypes(), ftMode, reread));
    Check(reread.size() == filters.size());
    const std::string second = WriteMultiFilterText(reread);
    if (!again.Hold(second.data(), second.size()))
        return 0;
    std::vector<FilterSetting> third;
    Check(ReadMultiFilterFile(again.path, active, ModemTypes(), ftMode, third));
    Check(WriteMultiFilterText(third) == second);
    return 0;
}
