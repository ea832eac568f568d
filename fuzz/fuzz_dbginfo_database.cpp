// The DbgInfo database reader on hostile bytes: a refused file leaves no
// tables and names its reason; an accepted one answers every lookup (a name
// or "N/A") without reading outside what it loaded (the sanitizers watch).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "DbgInfoDatabase.h"
#include "DbgInfoFileBuilder.h"
#include "FuzzSeeds.h"

namespace {
constexpr const char* kFuzzPath = "/fuzz/DbgInfo_P_V1_2_2010_09_30_14_03";

std::string Seed(bool overlapping) {
    DbgInfoFileBuilder b;
    b.Fn("main", 0x1000, 0x1100).Fn("helper", 0x1100, 0x1180);
    if (overlapping)
        b.Fn("outer", 0x0F00, 0x1200);
    b.Src("main.c", {{0x1000, 0x10FF}}).Src("util.c", {{0x1100, 0x117F}, {0x1000, 0x1003}});
    return b.Bytes();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_seeds::WriteSeedsIfAsked([](const fuzz_seeds::Writer& write) {
        write("plain", Seed(false));
        write("overlapping", Seed(true));
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DbgInfoDatabase db;
    std::string error;
    if (!db.LoadBytes(data, size, kFuzzPath, error)) {
        fuzz_seeds::Check(!error.empty() && db.LoadedPath().empty() && db.FunctionCount() == 0);
        return 0;
    }
    fuzz_seeds::Check(db.LoadedPath() == kFuzzPath);
    // A few addresses taken from the input itself, and the edges.
    std::string file, function;
    for (size_t i = 0; i + 4 <= size && i < 64; i += 4) {
        char text[16];
        const uint32_t a = uint32_t(data[i]) | uint32_t(data[i + 1]) << 8 | uint32_t(data[i + 2]) << 16 |
                           uint32_t(data[i + 3]) << 24;
        std::snprintf(text, sizeof text, "0x%X", a);
        fuzz_seeds::Check(db.LookupCallerAddress(kFuzzPath, text, file, function, error));
        fuzz_seeds::Check(!file.empty() && !function.empty());
    }
    fuzz_seeds::Check(db.LookupCallerAddress(kFuzzPath, "0xFFFFFFFF", file, function, error));
    fuzz_seeds::Check(db.LookupCallerAddress(kFuzzPath, "0", file, function, error));
    return 0;
}
