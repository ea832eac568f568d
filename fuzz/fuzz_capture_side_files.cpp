// The capture side files read back when a log is opened, on hostile files:
//   byte 0 % 2 == 0  the rest is a bus-monitor file ("<log>_bm.bin"): the
//                    store loads its header and time index and reads up to
//                    2,000 of its records back through its block cache;
//               1    the rest is a layer-2 coprocessor log (".l2g").
// The files are read from memory (a memfd named by its /proc path).
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "ACriticalSection.h"
#include "ASMTraceDB.h"
#include "BlockCacheFile.h"
#include "BusMonitorDecoder.h"
#include "DecodedRecords.h"
#include "L2CoproLogReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int fd = memfd_create("side-fuzz", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (size < 1 || fd < 0)
        return 0;
    if (ftruncate(fd, 0) != 0 ||
        (size > 1 && pwrite(fd, data + 1, size - 1, 0) != static_cast<ssize_t>(size - 1)))
        return 0;
    if (data[0] % 2 == 1) {
        L2gFileIndex index;
        std::string error;
        (void)ReadL2gFileIndex(path, index, error);
        return 0;
    }
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return 0;
    ACriticalSection lock;
    BusMonitorDecoder decoder;
    BlockCacheFile cache;
    {
        ASMTraceDB store;
        store.SetCriticalSection(&lock);
        store.SetRedecoder(&decoder);
        if (store.LoadBusMonitorFile(f) == ASMTraceDB::FileStatus::kOk && cache.Attach(f) == 0) {
            store.SetFile(&cache);
            ASMTrace record;
            const int64_t n = store.GetCount();
            for (int64_t i = 0; i < n && i < 2000; ++i)
                store.GetRecord(i, record);
            store.SetFile(nullptr);
        }
    }
    cache.Detach();
    std::fclose(f);
    return 0;
}
