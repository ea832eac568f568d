// The memory-dump container reader on hostile bytes: both layouts, the
// table, the entries, the trailer. Every item the reader accepts lies inside
// the input, and extracting it never allocates beyond what its stream can
// hold nor reads outside the input (the sanitizers watch that).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "DumpContainer.h"
#include "DumpContainerSeeds.h"
#include "FuzzSeeds.h"

namespace {
std::string SeedV4(size_t complete, int code) {
    CMemoryTypeInfo type("sys_mem", 1), raze("raze", 2);
    type.AddBlock(0, 0x80);
    type.AddBlock(0x1000, 0x40);
    raze.AddBlock(0x2010, 0x10);
    raze.AddBlock(0x2000, 0x10);
    FILE* f = std::tmpfile();
    DumpContainerWriter writer;
    std::string error;
    writer.Open(f, BuildDumpTable({type, raze}), error);
    std::vector<uint8_t> bytes(0x80);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 13);
    for (size_t i = 0; i < complete; ++i) {
        writer.BeginEntry(error);
        writer.Append(bytes.data(), writer.Entries()[i].uncompressedSize, error);
        writer.EndEntry(error);
    }
    writer.Finish(code, error);
    return dump_seeds::TakeFile(f);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_seeds::WriteSeedsIfAsked([](const fuzz_seeds::Writer& write) {
        write("v4_complete", SeedV4(3, -1));
        write("v4_stopped", SeedV4(1, 3));
        write("legacy", dump_seeds::Legacy());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DumpContainerContents contents;
    std::string error;
    if (!ReadDumpContainer(data, size, contents, error)) {
        fuzz_seeds::Check(!error.empty());
        return 0;
    }
    for (const auto& item : contents.items) {
        fuzz_seeds::Check(item.dataPosition <= size && item.compressedSize <= size - item.dataPosition);
        std::vector<uint8_t> content;
        if (ExtractDumpItem(data, size, contents, item, content, error))
            fuzz_seeds::Check(content.size() == item.uncompressedSize);
    }
    return 0;
}
