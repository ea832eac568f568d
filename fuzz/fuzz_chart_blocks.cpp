// The chart blocks a drop carries, read from arbitrary bytes: a read never
// goes past the bytes given nor keeps a name above the limit, a failed read
// leaves the block as it was, and a block read writes and reads back to the
// same values.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ByteStream.h"
#include "ChartBlocks.h"
#include "FuzzSeeds.h"

namespace {

using fuzz_seeds::Check;

std::string Bytes(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

bool Same(const ChartBlock& a, const ChartBlock& b) {
    return a.version == b.version && a.rect.left == b.rect.left && a.rect.top == b.rect.top &&
           a.rect.right == b.rect.right && a.rect.bottom == b.rect.bottom && a.id == b.id && a.name == b.name;
}

template <class Block> void ReadBack(const uint8_t* data, size_t size, const Block& before) {
    Block block = before;
    ByteReader in(data, size);
    const ChartBlock::LoadResult result = block.Load(in);
    if (result != ChartBlock::LoadResult::Ok) {
        Check(Same(block, before));
        return;
    }
    Check(block.name.size() <= ChartBlock::kMaxNameBytes && block.name.size() <= size);
    Check(size - in.Remaining() >= block.name.size() + 23);
    Block again;
    Check(again.Load(block.Store()) == ChartBlock::LoadResult::Ok);
    Check(Same(again, block));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_seeds::WriteSeedsIfAsked([](const fuzz_seeds::Writer& write) {
        write("module_box", Bytes(CModuleRect({235, 40}, 7, "MOD_RRC").Store()));
        write("trace_label", Bytes(CTraceRect({0, 0, 160, 20}, 3, "EVENT").Store()));
        write("name_255", Bytes(CModuleRect({0, 0}, 1, std::string(255, 'n')).Store()));
        write("name_5000", Bytes(CTraceRect({1, 2, 3, 4}, 2, std::string(5000, 'x')).Store()));
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ReadBack(data, size, CModuleRect({100, 50}, 4, "BEFORE"));
    ReadBack(data, size, CTraceRect({1, 2, 3, 4}, 9, "LABEL"));
    return 0;
}
