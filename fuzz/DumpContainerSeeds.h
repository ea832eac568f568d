#pragma once
// Seeds of the memory-dump container readers, made by the main program's
// writers (the container's own fuzz target and Symharvest's).
#include <cstdint>
#include <cstdio>
#include <string>

#include "DumpContainer.h"

namespace dump_seeds {

// The bytes written to f, which is closed.
inline std::string TakeFile(FILE* f) {
    std::string out(size_t(std::ftell(f)), '\0');
    std::rewind(f);
    if (std::fread(out.data(), 1, out.size(), f) != out.size())
        out.clear();
    std::fclose(f);
    return out;
}

// A small legacy container: both RAM regions, one register block, one DSP
// section, and the trailer when code >= 0.
inline std::string Legacy(int code = -1) {
    FILE* f = std::tmpfile();
    LegacyDumpWriter w(f);
    const uint8_t bytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    w.Magic();
    w.FirstSizes(8, 4);
    w.Bytes(bytes, 4);
    w.SecondSizes(8, 4);
    w.Bytes(bytes, 8);
    w.RegisterCount(1);
    w.RegisterSize(2);
    w.Bytes(bytes, 2);
    w.BeginSection("dsp_mem_0x00000010");
    w.Bytes(bytes, 16);
    w.EndSection();
    if (code >= 0)
        w.Trailer(code);
    return TakeFile(f);
}

} // namespace dump_seeds
