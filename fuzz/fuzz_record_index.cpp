// Record index structures of a log from hostile bytes. The first byte picks
// the log version and the storage mode; the rest is a log tail laid behind a
// 16-byte database block and a 32-byte index map whose SYS and PS slots point
// at the start of that tail (the L1 slot stays 0). The stores load their
// index blocks (the corrupted-log exception included) and read every record
// back; the information block, the local-time section and the layer-1
// time-map section are read from the tail too. Nothing may crash, hang or
// allocate from an unchecked count.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ACriticalSection.h"
#include "BlockCacheFile.h"
#include "ByteStream.h"
#include "DecodedRecords.h"
#include "FakePsRedecoder.h"
#include "FuzzLogImage.h"
#include "L1TimeMap.h"
#include "LogFileFlag.h"
#include "LogFormatVersion.h"
#include "PS_Trc_PrimDB.h"
#include "RecordIndexFormat.h"
#include "SYS_TraceDB.h"

namespace {

constexpr int64_t kHead = kFuzzLogHead;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    const bool v4 = FuzzApplyLogMode(mode);

    std::vector<uint8_t> file = FuzzLogImage(data + 1, size - 1, v4, {kSysIndexSlot, kPsIndexSlot});
    FILE* f = fmemopen(file.data(), file.size(), "r+");
    if (!f)
        return 0;

    ACriticalSection lock;
    BlockCacheFile frames;
    frames.Attach(f);
    FakePsRedecoder decoder;
    SYS_TraceDB sys;
    PS_Trc_PrimDB ps;
    TraceDB* dbs[] = {&sys, &ps};
    for (TraceDB* db : dbs) {
        db->SetFile(f);
        db->SetFrameReader(&frames);
        db->SetCriticalSection(&lock);
    }
    sys.SetRedecoder(&decoder);
    ps.SetRedecoder(&decoder);
    const int width = v4 ? 8 : 4;
    sys.SetIndexSlot(16 + kSysIndexSlot * width);
    ps.SetIndexSlot(16 + kPsIndexSlot * width);
    bool loaded = true;
    try {
        loaded = sys.LoadIndex(f) && ps.LoadIndex(f);
    } catch (const CorruptedLogException&) {
        loaded = false;
    }
    sys.ReadIndexCount();
    if (loaded) {
        FuzzReadAll<SYS_Trace>(sys);
        FuzzReadAll<PS_Trc_Prim>(ps);
    }
    // The L1 slot is 0: always the corrupted-log exception.
    SYS_TraceDB l1;
    l1.SetFile(f);
    l1.SetCriticalSection(&lock);
    l1.SetIndexSlot(16);
    try {
        l1.LoadIndex(f);
        std::abort();
    } catch (const CorruptedLogException&) {
    }

    // The sections, each from the start of the tail.
    fseeko(f, kHead, SEEK_SET);
    ReadInfoBlock(
        f, LogFormatVersion(), [](InfoText&) { return true; }, nullptr, nullptr);
    fseeko(f, kHead, SEEK_SET);
    SegmentedArray<KeyValue64> a, b, c;
    SegmentedArray<KeyValue32> d, e;
    ReadLocalTimeSection(f, {&a, &b, &c, &d, &e});
    fseeko(f, kHead, SEEK_SET);
    std::vector<L1TimeMap> g1, g2;
    if (ReadL1TimeMapSection(f, g1, g2)) {
        for (const L1TimeMap& m : g1)
            m.MapFrame(1000, 5);
    }
    frames.Detach();
    std::fclose(f);
    return 0;
}
