// The ELF reader on hostile images: sections by name and index, the symbol
// table and the load version. Every read stays inside what libelf hands out
// (the sanitizers watch that).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ElfReader.h"
#include "FuzzSeeds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz_seeds::ScratchFile("image.elf", data, size);
    ElfReader reader;
    if (!reader.Open(path))
        return 0;
    std::string version, error;
    if (reader.GetLoadVersion(version, error))
        fuzz_seeds::Check(!version.empty());
    std::vector<ElfSymbol> symbols;
    reader.ReadSymbols(symbols, error);
    for (size_t i = 0; i < 64; ++i)
        reader.GetSectionByIndex(i);
    reader.GetSectionByName(".RODATA");
    return 0;
}
