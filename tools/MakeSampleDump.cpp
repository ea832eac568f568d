// lumbrix_make_sample_dump DUMP.bin IMAGE.elf: a sample memory dump of the
// target as the main program's memory dump writes it (container version 4:
// two blocks of system memory, the first naming its software load after
// "[LoadInfo]", and the RAZE buffer) and a small 32-bit ARM ELF image whose
// version strings name the same load, for Symharvest's "Extract Memory and
// Save" and "&Extract Version and Compare".
#include <libelf.h>

#include <cstdio>
#include <string>
#include <vector>

#include "SampleElfImage.h"
#include "SampleMemoryDump.h"
#include "SymharvestFixtures.h"
#include "TempDir.h"

namespace {
// .data with the four version strings, each a symbol of its own.
bool WriteVersionElf(const std::string& path) {
    constexpr uint32_t kData = 0x00800000;
    SampleElfSection data{".data", SHT_PROGBITS, SHF_ALLOC | SHF_WRITE, kData, {}, 0};
    std::vector<SampleElfSymbol> symbols;
    const std::pair<const char*, const char*> strings[] = {{"build_branch_str", kSampleLoadBranch},
                                                           {"verno_str", kSampleLoadVersion},
                                                           {"build_flavor_str", kSampleLoadFlavor},
                                                           {"build_date_time_str", kSampleLoadTime}};
    for (const auto& [name, text] : strings) {
        const std::string bytes = std::string(text) + '\0';
        symbols.push_back({name, kData + static_cast<uint32_t>(data.bytes.size()), static_cast<uint32_t>(bytes.size()),
                           STT_OBJECT, 0});
        data.bytes += bytes;
        while (data.bytes.size() % 4)
            data.bytes += '\0';
    }
    return WriteSampleElf(path, {data}, symbols);
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: lumbrix_make_sample_dump DUMP.bin IMAGE.elf\n");
        return 2;
    }
    const std::string dump = Version4Container({{"sys_mem", 0, SysMemWithLoadInfo(kSampleLoadInfo)},
                                                {"sys_mem", kSampleSysMemSecond, PatternBytes(40000, 7)},
                                                {"raze", 0x800, PatternBytes(2000, 9)}});
    if (dump.empty() || !WriteWholeFile(argv[1], dump)) {
        std::fprintf(stderr, "lumbrix_make_sample_dump: cannot write %s\n", argv[1]);
        return 1;
    }
    if (!WriteVersionElf(argv[2])) {
        std::fprintf(stderr, "lumbrix_make_sample_dump: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
