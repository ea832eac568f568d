// Lmg2Txt's log reader and line writers on hostile logs. Every input keeps a
// valid database block (decoding one from random bytes would stop every run
// at the first step); what follows it comes from the input:
//   byte 0 mode: 0 the rest of the input is the log after the block;
//                1 / 2 the rest patches a stored-record / frame-stored
//                template log (3-byte patches: 16-bit offset, value), and
//   byte 1 (modes 1, 2) cuts the template to that many 256ths (255: whole).
// The reader opens the log (a damaged one throws LmgFileEx), reads up to
// 2,000 records of each kind and writes their lines. Nothing may crash, hang
// or allocate from an unchecked count.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "CommonHelpers.h"
#include "ConverterLogFixture.h"
#include "LmgFile.h"
#include "LogFileFlag.h"
#include "LumbrixTran.h"
#include "TargetCapability.h"
#include "TextWriters.h"

namespace {

struct Templates {
    Bytes block;
    Bytes storedRecord; // after the block
    Bytes frameStored;  // after the block (same block)
    int fd = -1;
    std::string path;
    FILE* sink = nullptr;
};

Templates& Shared() {
    static Templates t = [] {
        Templates t;
        LumbrixTran engine;
        const Bytes luml = LineFormLog(engine, {4, 0}, {TargetCapability::kUl1Timestamp});
        const Bytes ldxp = FrameStoredLog(engine, {});
        t.block = FixtureDatabaseBlock(engine);
        t.storedRecord.assign(luml.begin() + static_cast<long>(FixtureDatabaseBlock(engine).size()),
                              luml.end());
        t.frameStored.assign(ldxp.begin() + static_cast<long>(t.block.size()), ldxp.end());
        t.fd = memfd_create("lmg2txt-fuzz", 0);
        t.path = "/proc/self/fd/" + std::to_string(t.fd);
        t.sink = std::fopen("/dev/null", "w");
        return t;
    }();
    return t;
}

template <class Record, class Get, class Line> void ReadAll(int64_t count, Get get, Line line) {
    Record r;
    for (int64_t n = 0; n < count && n < 2000; ++n) {
        if (get(n, r))
            line(r);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Templates& t = Shared();
    if (size < 1 || t.fd < 0 || !t.sink)
        return 0;
    Bytes log = t.block;
    const uint8_t mode = data[0] % 3;
    if (mode == 0) {
        log.insert(log.end(), data + 1, data + size);
    } else {
        Bytes tail = mode == 1 ? t.storedRecord : t.frameStored;
        size_t i = 1;
        if (size > 1) {
            if (data[1] != 255)
                tail.resize(tail.size() * data[1] / 256);
            i = 2;
        }
        for (; i + 3 <= size && !tail.empty(); i += 3)
            tail[(data[i] | (data[i + 1] << 8)) % tail.size()] = data[i + 2];
        log.insert(log.end(), tail.begin(), tail.end());
    }
    if (ftruncate(t.fd, 0) != 0 ||
        pwrite(t.fd, log.data(), log.size(), 0) != static_cast<ssize_t>(log.size()))
        return 0;

    TextOutputOptions options;
    options.slave = true;
    options.progress = false;
    try {
        LumbrixTran engine;
        LmgFile lmg(t.path, engine, true);
        CollectSim2Modules(engine);
        ReadAll<L1_Trace>(
            lmg.L1Count(), [&](int64_t n, L1_Trace& r) { return lmg.GetL1Record(n, r, engine); },
            [&](const L1_Trace& r) { WriteL1Line(t.sink, r, options); });
        ReadAll<SYS_Trace>(
            lmg.SysCount(), [&](int64_t n, SYS_Trace& r) { return lmg.GetSysRecord(n, r, engine); },
            [&](const SYS_Trace& r) { WriteSysLine(t.sink, r); });
        ReadAll<PS_Trc_Prim>(
            lmg.PsCount(), [&](int64_t n, PS_Trc_Prim& r) { return lmg.GetPsRecord(n, r, engine); },
            [](const PS_Trc_Prim&) {});
        std::string time;
        for (const InfoText& info : lmg.InformationRecords()) {
            FileTimeToText(info.time, time, true);
            std::fprintf(t.sink, "%s %s\n", time.c_str(), info.text.c_str());
        }
    } catch (const LmgFile::LmgFileEx&) {
    }
    SetRawFrameLogFlag(false);
    TargetCapability::Global().Clear();
    return 0;
}
