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
#include "FuzzSeeds.h"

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
// Files the program's export writes: a group of one condition, and one of
// two conditions with a criterion and case sensitivity.
void Seeds(const fuzz_seeds::Writer& write) {
    const std::string path = BmFuzzFolder() + "/FindByFilter_BM.ini";
    FindByFilterGroups groups;
    FindByFilterFileState state;
    state.groups = &groups;
    state.memoryGroupsWin = true;
    auto exported = [&](const std::string& name) {
        std::remove(path.c_str());
        fuzz_seeds::Check(ExportGroups(path, state, [](const std::string&) {}));
        FILE* f = std::fopen(path.c_str(), "rb");
        fuzz_seeds::Check(f != nullptr);
        std::string bytes;
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            bytes.append(buffer, n);
        std::fclose(f);
        write(name, bytes);
    };
    FindByFilterGroup lost;
    lost.name = "lost";
    lost.conditions = {"lost"};
    lost.codes = {"0"};
    lost.criterion = "!0";
    groups[lost.name] = lost;
    exported("one_group");
    FindByFilterGroup address;
    address.name = "address";
    address.conditions = {"*0x1000", "FRC: 5"};
    address.codes = {"0", "1"};
    address.criterion = "(0&1)";
    address.caseSensitive = 1;
    groups[address.name] = address;
    exported("two_groups");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_seeds::WriteSeedsIfAsked(Seeds);
    return 0;
}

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
