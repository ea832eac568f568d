// The stores of the decoding hub from hostile bytes. The first byte picks the
// log version and the storage mode; the rest is a log tail laid behind a
// 16-byte database block and a 32-byte index map whose three slots point at
// the start of that tail. The hub loads the segment (index blocks, the
// information block behind the PS block, the local-time section and the
// layer-1 time maps from the tail), reads every record back, rewrites the
// information regions in place, and the same bytes behind an "ASMBM" start
// are opened as a bus-monitor file and read. Nothing may crash, hang or
// allocate from an unchecked count.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "BlockCacheFile.h"
#include "ByteStream.h"
#include "FakeHubPeers.h"
#include "FakePsRedecoder.h"
#include "FuzzLogImage.h"
#include "LogFileFlag.h"
#include "LogFormatVersion.h"
#include "LoggingDB.h"
#include "RecordIndexFormat.h"
#include "TargetCapability.h"

namespace {

constexpr int64_t kHead = kFuzzLogHead;
constexpr int64_t kMaxReads = 2000;

void BusMonitorFile(const uint8_t* data, size_t size) {
    std::vector<uint8_t> file(kBusMonitorFileHeaderSize + size, 0);
    std::memcpy(file.data(), "ASMBM\x01", 6);
    if (size >= 12)
        std::memcpy(file.data() + 9, data, 12); // count and index position from the input
    std::memcpy(file.data() + kBusMonitorFileHeaderSize, data, size);
    FILE* f = fmemopen(file.data(), file.size(), "r+");
    if (!f)
        return;
    ACriticalSection lock;
    FakeBusMonitorDecoder decoder;
    static ASMTraceDB& db = *new ASMTraceDB;
    db.SetCriticalSection(&lock);
    db.SetFile(nullptr);
    db.SetRedecoder(&decoder);
    if (db.LoadBusMonitorFile(f) == ASMTraceDB::FileStatus::kOk) {
        BlockCacheFile frames;
        frames.Attach(f);
        db.SetFile(&frames);
        ASMTrace out;
        for (int64_t i = 0; i < db.GetCount() && i < kMaxReads; ++i)
            db.GetRecord(i, out);
        db.SetFile(nullptr);
        frames.Detach();
    }
    std::fclose(f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    const bool v4 = FuzzApplyLogMode(mode);
    TargetCapability::Global().Clear();
    if (mode & 4)
        TargetCapability::Global().Set(TargetCapability::kPsNoFn);
    if (mode & 8)
        TargetCapability::Global().Set(TargetCapability::kL1Timestamp);

    std::vector<uint8_t> file =
        FuzzLogImage(data + 1, size - 1, v4, {kL1IndexSlot, kSysIndexSlot, kPsIndexSlot});
    FILE* f = fmemopen(file.data(), file.size(), "r+");
    if (!f)
        return 0;

    ACriticalSection lock;
    BlockCacheFile frames;
    frames.Attach(f);
    FakePsRedecoder ps;
    FakeL1Redecoder l1;
    // One hub for every input (building one costs more than a run): bound
    // to this input's file, then emptied.
    static LoggingDB& hub = *new LoggingDB;
    hub.SetLog(f, &frames, &lock);
    hub.Reset();
    hub.SetIndexMap(16);
    hub.SetRedecoders(&ps, &l1, nullptr);
    hub.GetL1DB().InitTimeMaps(2, 2);
    bool loaded = false;
    try {
        loaded = hub.LoadIndexes(f);
    } catch (const CorruptedLogException&) {
    }
    hub.ReadIndexCount();
    fseeko(f, kHead, SEEK_SET);
    hub.LoadLocalTimeMap(f);
    fseeko(f, kHead, SEEK_SET);
    hub.GetL1DB().LoadTimeMaps(f);
    if (loaded || hub.GetRecordCount() > 0) {
        FuzzReadAll<L1_Trace>(hub.GetL1DB());
        FuzzReadAll<SYS_Trace>(hub.GetSysDB());
        FuzzReadAll<PS_Trc_Prim>(hub.GetPsDB());
    }
    for (int sim = 0; sim < 3; ++sim)
        hub.GetL1DB().MapFrame(1 + sim % 2, sim, 1000, 5);
    hub.GetInfoDB().AdjustLocalTimes(1);
    frames.Detach();
    hub.GetInfoDB().RewriteRegions(f);
    hub.SetLog(nullptr, nullptr, nullptr);
    hub.SetRedecoders(nullptr, nullptr, nullptr);
    std::fclose(f);

    BusMonitorFile(data + 1, size - 1);
    return 0;
}
