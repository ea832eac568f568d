// The dump-file replay reader of every dump version on hostile files:
//   byte 0  bits 0-2 the version word written first (1, 2, 3, 4, 11, 13, 21,
//           or the next input bytes' own), bits 3-4 the segment to replay
//           (0: all);
//   the rest is the dump after its version word.
// The dump is read from memory (a memfd named by its /proc path) through
// ReadSome in varying chunks until its end; a dump that does not open is
// fine. Nothing may crash, hang, or read or allocate beyond the bytes present.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ByteStream.h"
#include "DumpFileBuf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int fd = memfd_create("dump-fuzz", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    static const uint32_t kVersions[] = {1, 2, 3, 4, 11, 13, 21};
    if (size < 1 || fd < 0)
        return 0;
    std::vector<uint8_t> dump;
    const unsigned pick = data[0] & 7;
    if (pick < 7) {
        dump.resize(4);
        StoreLe32(dump.data(), kVersions[pick]);
    }
    dump.insert(dump.end(), data + 1, data + size);
    if (ftruncate(fd, 0) != 0 ||
        (!dump.empty() && pwrite(fd, dump.data(), dump.size(), 0) != static_cast<ssize_t>(dump.size())))
        return 0;

    uint8_t escapeMode = 0;
    DumpFileBuf buf;
    if (!buf.Open(path, &escapeMode, (data[0] >> 3) & 3))
        return 0;
    std::vector<unsigned char> chunk(4096);
    // Every read hands out at least one byte or ends the dump; the bound only
    // turns a reader that stalls into a finding instead of a hang.
    const size_t bound = dump.size() * 2 + 64;
    size_t reads = 0;
    size_t chunkSize = 1;
    while (!buf.IsEof()) {
        if (++reads > bound)
            __builtin_trap();
        const int n = buf.ReadSome(chunk.data(), static_cast<int>(chunkSize));
        if (n < 0 || n > static_cast<int>(chunkSize))
            __builtin_trap();
        (void)buf.LastReadTime();
        chunkSize = chunkSize * 7 % 4093 + 1;
    }
    (void)buf.SegmentTable();
    return 0;
}
