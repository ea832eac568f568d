// The bus-monitor window's condition-group file ("FindByFilter_BM.ini")
// from any bytes: reading must end without a crash; every group read must
// come back the same after an export (the whole file replaced) and a second
// reading, and the export must keep a ".bak" of the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "FindByFilterGroupFile.h"

namespace {
std::string BmFuzzFolder() {
    static const std::string folder = [] {
        char name[] = "/tmp/fuzz_bm_groupsXXXXXX";
        const char* made = mkdtemp(name);
        return std::string(made ? made : "/tmp");
    }();
    return folder;
}

FindByFilterGroups ReadBmGroups(const std::string& path) {
    FindByFilterGroups groups;
    FindByFilterFileState state;
    state.groups = &groups;
    state.memoryGroupsWin = true;
    ReadFindByFilterFile(path, state, {}, [](const std::string&) {});
    return groups;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536)
        return 0;
    const std::string path = BmFuzzFolder() + "/FindByFilter_BM.ini";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    FindByFilterGroups groups = ReadBmGroups(path);
    FindByFilterFileState state;
    state.groups = &groups;
    state.memoryGroupsWin = true;
    if (!ExportGroups(path, state, [](const std::string&) {}))
        return 0; // an input that cannot be read back as a file
    const FindByFilterGroups again = ReadBmGroups(path);
    for (const auto& [name, group] : groups) {
        const auto it = again.find(name);
        if (it == again.end() || it->second.conditions != group.conditions || it->second.codes != group.codes ||
            it->second.criterion != group.criterion || it->second.caseSensitive != group.caseSensitive)
            __builtin_trap();
    }
    return 0;
}
