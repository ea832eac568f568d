// The queued (".ptd") dump replay with its side files, and the reader of the
// layer-2 coprocessor log it writes (".l2g"), on hostile dumps.
//   byte 0  bit 0: the input is the whole dump (else a version record and
//           a configuration naming queues 1 to 9 come first), bits 1-3: the
//           primary queue, the secondary queue and the coprocessor queues
//           enabled;
//   the rest: records (u16 length, u8 queue, i8 kind, payload).
// The dump and its side files live in a private folder (in memory where
// /dev/shm exists). After the replay the ".l2g" file it wrote is read back.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ByteStream.h"
#include "DumpFileBuf.h"
#include "L2CoproLogReader.h"
#include "L2CoproQueue.h"
#include "QueuedReplay.h"

namespace {

void Record(std::vector<uint8_t>& out, uint8_t queue, int8_t kind, const std::string& payload) {
    uint8_t header[4];
    StoreLe16(header, static_cast<uint16_t>(payload.size()));
    header[2] = queue;
    header[3] = static_cast<uint8_t>(kind);
    out.insert(out.end(), header, header + 4);
    out.insert(out.end(), payload.begin(), payload.end());
}

// The private folder of the run, removed with what it holds at exit.
struct Folder {
    std::string path;
    Folder() {
        std::error_code ec;
        const std::string base = std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : "/tmp";
        std::string pattern = base + "/lumbrix-fuzz-ptd-XXXXXX";
        if (mkdtemp(pattern.data()))
            path = pattern;
    }
    ~Folder() {
        std::error_code ec;
        if (!path.empty())
            std::filesystem::remove_all(path, ec);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Folder scratch;
    const std::string& folder = scratch.path;
    static const std::string path = folder + "/fuzz.ptd";
    if (size < 1 || folder.empty())
        return 0;
    std::vector<uint8_t> dump;
    if (!(data[0] & 1)) {
        std::string version(8, '\0');
        Record(dump, 0, -4, version); // major 0, minor 0
        Record(dump, 9, -3,
               "TRACE_LMU_MDARM=1,TRACE_LMU_FCORE4=2,TRACE_L2Copro_DPA_MAC=3,TRACE_L2Copro_DPA_RLC_IM=4,"
               "TRACE_L2Copro_DPA_RLC_RO=5,TRACE_L2Copro_DPA_RLC_CTRL=6,TRACE_L2Copro_DPA_RLC_SDU=7,"
               "TRACE_L2Copro_UPA_MAC=8,TRACE_L2Copro_UPA_RLC=9");
    }
    dump.insert(dump.end(), data + 1, data + size);
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        const bool ok = std::fwrite(dump.data(), 1, dump.size(), f) == dump.size();
        if (std::fclose(f) != 0 || !ok)
            return 0;
    } else {
        return 0;
    }

    {
        DumpFileBuf buf;
        if (buf.OpenQueued(path, data[0] & 2, data[0] & 4, data[0] & 8, kL2CoproDefaultQueueNames)) {
            std::vector<unsigned char> chunk(8192);
            // Each record is read once; every read takes at least one or ends.
            const size_t bound = dump.size() + 64;
            for (size_t reads = 0; !buf.IsEof(); ++reads) {
                if (reads > bound)
                    __builtin_trap();
                const int n = buf.ReadSome(chunk.data(), static_cast<int>(chunk.size()));
                if (n < 0 || n > static_cast<int>(chunk.size()))
                    __builtin_trap();
            }
        }
    } // closes the side files
    const std::string l2g = folder + "/fuzz.l2g";
    L2gFileIndex index;
    std::string error;
    (void)ReadL2gFileIndex(l2g, index, error);
    // The raw input as an .l2g file of its own.
    if (FILE* f = std::fopen(l2g.c_str(), "wb")) {
        std::fwrite(data + 1, 1, size - 1, f);
        std::fclose(f);
        L2gFileIndex raw;
        (void)ReadL2gFileIndex(l2g, raw, error);
    }
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        std::filesystem::remove(entry.path(), ec);
    return 0;
}
