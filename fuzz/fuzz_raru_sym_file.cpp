// Traceloom's ".sym" symbol reader on hostile text: lines of any length,
// tokens of any length, any bytes. Nothing may crash; every symbol kept has a
// name.
#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzSeeds.h"
#include "RARUJobList.h"

namespace {
void Seeds(const fuzz_seeds::Writer& write) {
    write("plain", "0x1000 T fa\n0x2000 D data\n0X3000 t fb\n");
    write("long", "0x1000 T " + std::string(700, 'n') + "\n0x1000 T dup\n0x5\n");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_seeds::WriteSeedsIfAsked(Seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    FILE* f = fmemopen(text.empty() ? nullptr : text.data(), text.size(), "rb");
    if (!f)
        return 0;
    RARUJobList list;
    list.ReadSymStream(f);
    std::fclose(f);
    for (const auto& [address, name] : list.functionByAddress)
        fuzz_seeds::Check(!name.empty());
    return 0;
}
