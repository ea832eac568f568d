// Symharvest's container readers on hostile files: every version, the table,
// the blocks, the names. Every file the readers write lies directly inside
// the output folder, and none is written when only the version is read.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "DumpContainer.h"
#include "DumpContainerSeeds.h"
#include "DumpExtractor.h"
#include "FuzzSeeds.h"

namespace {
// Shifts out the low byte first, so the seed is little-endian on any host: 0x102 becomes 02 01 00
// 00.
void SymharvestSeedU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out += char(uint8_t(v >> (8 * i)));
}

// Plain entries behind magic ("DBGINFOV2", "DBGINFOV3", "EDBGINFO" + 2).
std::string SymharvestEntrySeed(const std::string& magic) {
    std::string out = magic;
    if (magic == "EDBGINFO")
        SymharvestSeedU32(out, 2);
    // The second name tries to climb out of the output folder, giving the path checks in
    // LLVMFuzzerTestOneInput something to catch from the start.
    for (const std::string& name : {std::string("sys_mem"), std::string("../x.bin")}) {
        const std::string stored = DumpContainer::TransformName(name);
        // The length is taken from the transformed name, then transformed itself, so the name must
        // be converted first.
        SymharvestSeedU32(out, DumpContainer::TransformNameLength(uint32_t(stored.size())));
        out += stored;
        const std::string content = "ab[LoadInfo](B)(V)(F)(T)";
        // The stored length counts the zero appended below: 24 characters of text give 25.
        SymharvestSeedU32(out, uint32_t(content.size() + 1));
        out += content;
        out += '\0';
    }
    return out;
}

std::string SymharvestV4Seed(int code) {
    CMemoryTypeInfo type("sys_mem", 1);
    type.AddBlock(0, 0x40);
    type.AddBlock(0x100, 0x20);
    FILE* f = std::tmpfile();
    DumpContainerWriter writer;
    std::string error;
    writer.Open(f, BuildDumpTable({type}), error);
    // Append is given the entry's uncompressedSize, not this string's length, so the content must
    // be at least that long. The zero padding brings it to 12 + 1 + 22 + 64 = 99 bytes.
    const std::string content = "[LoadInfo]%s" + std::string(1, '\0') + "[LoadInfo](B)(V)(F)(T)" +
                                std::string(0x40, '\0');
    for (size_t i = 0; i < 2; ++i) {
        writer.BeginEntry(error);
        writer.Append(reinterpret_cast<const uint8_t*>(content.data()), writer.Entries()[i].uncompressedSize, error);
        writer.EndEntry(error);
    }
    writer.Finish(code, error);
    return dump_seeds::TakeFile(f);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_seeds::WriteSeedsIfAsked([](const fuzz_seeds::Writer& write) {
        write("v2", SymharvestEntrySeed("DBGINFOV2"));
        write("v3", SymharvestEntrySeed("DBGINFOV3"));
        write("edbginfo2", SymharvestEntrySeed("EDBGINFO"));
        write("v4", SymharvestV4Seed(-1));
        write("v4_cancelled", SymharvestV4Seed(3));
        write("v1_incomplete", dump_seeds::Legacy(1));
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    const std::string dump = fuzz_seeds::ScratchFile("MemoryDump.bin", data, size);
    // The closing slash matters: the prefix test below then rejects a sibling such as "/out2/x",
    // and the search for a further slash starts right at the file name.
    const std::string folder = fuzz_seeds::ScratchFolder() + "/out/";
    fs::create_directories(folder);
    // Both passes read the same dump with a fresh extractor; in the version-only pass a single
    // written file fails the check.
    for (bool versionOnly : {false, true}) {
        DumpExtractor extractor(nullptr);
        extractor.versionOnly = versionOnly;
        extractor.ReadDumpContainer(dump, versionOnly ? folder + "never/" : folder);
        for (const std::string& path : extractor.WrittenFiles()) {
            fuzz_seeds::Check(!versionOnly && path.compare(0, folder.size(), folder) == 0 &&
                              path.find('/', folder.size()) == std::string::npos);
            // "." and ".." contain no slash and so pass the test above, yet they name directories.
            const std::string name = path.substr(folder.size());
            fuzz_seeds::Check(name != "." && name != ".." && !name.empty());
        }
        fuzz_seeds::Check(extractor.loadInformation.size() <= LoadInfoScanner::kMaxText);
    }
    // Emptying the folder keeps one input's files from reaching the next run; with ec, a failed
    // removal is ignored instead of throwing.
    std::error_code ec;
    for (const auto& item : fs::directory_iterator(folder, ec))
        fs::remove(item.path(), ec);
    return 0;
}
