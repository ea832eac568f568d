// The readers of a capture's checkpoints on arbitrary bytes: a block body
// framed with a correct tag, length and CRC (so that the body parser itself is
// reached), and a log tail whose open map names a block somewhere in the
// bytes. Every block taken names records only before itself and behind the
// first map; nothing is read outside the image.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ByteStream.h"
#include "CaptureRecovery.h"
#include "CheckpointBlock.h"

namespace {

constexpr int64_t kMap = 64;

void CheckBlock(const CheckpointBlock& b, int64_t position) {
    for (const CheckpointStorePart& s : b.stores) {
        for (size_t i = 0; i < s.positions.size(); ++i) {
            if (s.positions[i] < kMap || s.positions[i] >= position ||
                (i > 0 && s.positions[i] < s.positions[i - 1]))
                std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // 1. The body behind a valid frame.
    std::vector<uint8_t> framed(kCheckpointTag, kCheckpointTag + kCheckpointTagSize);
    ByteWriter w(&framed);
    w.U32(static_cast<uint32_t>(size));
    w.Bytes(data, size);
    w.U32(CheckpointCrc(framed.data(), framed.size()));
    CheckpointBlock block;
    int64_t blockSize = 0;
    if (DecodeCheckpointBlock(framed.data(), framed.size(), block, &blockSize) &&
        blockSize != static_cast<int64_t>(framed.size()))
        std::abort();

    // 2. A log image: zeros up to the open map, the map with its fourth slot
    // taken from the first bytes, then the bytes.
    if (size < 8)
        return 0;
    std::vector<uint8_t> image(static_cast<size_t>(kMap) + 32, 0);
    std::memcpy(image.data() + kMap + 24, data, 8);
    image.insert(image.end(), data + 8, data + size);
    FILE* f = fmemopen(image.data(), image.size(), "rb");
    if (!f)
        return 0;
    const int64_t fileSize = static_cast<int64_t>(image.size());
    CaptureRecovery::SaveInterrupted(f, LogVersion{4, 0}, kMap, fileSize);
    CaptureRecovery chain(f, LogVersion{4, 0}, kMap, fileSize, kMap);
    if (chain.ChainEnd() > fileSize)
        std::abort();
    while (chain.Next(block))
        CheckBlock(block, chain.ChainEnd());
    std::fclose(f);
    return 0;
}
