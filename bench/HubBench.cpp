// The decoding hub: records entering storage through LoggingDB in a raw-frame
// log, and layer-1 records read back by decoding their stored messages again.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BlockCacheFile.h"
#include "FakeHubPeers.h"
#include "FakePsRedecoder.h"
#include "LogFileFlag.h"
#include "LoggingDB.h"
#include "RecordIndexFormat.h"
#include "TempDir.h"

namespace {

constexpr int kBatch = 10000;

// A raw-frame log with a hub bound to it.
class BenchLog {
public:
    BenchLog() {
        SetRawFrameLogFlag(true);
        file_ = std::fopen(dir_.File("bench.lmg").c_str(), "wb+");
        const std::vector<char> head(100 + 32, 0);
        std::fwrite(head.data(), 1, head.size(), file_);
        std::fflush(file_);
        frames_.Attach(file_);
        hub.SetLog(file_, &frames_, &lock_);
        hub.SetIndexMap(100);
        hub.SetRedecoders(&ps_, &l1_, nullptr);
    }
    ~BenchLog() {
        frames_.Detach();
        std::fclose(file_);
        SetRawFrameLogFlag(false);
    }
    LoggingDB hub;

private:
    TempDir dir_;
    FILE* file_ = nullptr;
    BlockCacheFile frames_;
    ACriticalSection lock_;
    FakePsRedecoder ps_;
    FakeL1Redecoder l1_;
};

L1_Trace L1Line(uint32_t i) {
    L1_Trace r;
    r.recordType = i % 16 == 0 ? 3 : 1;
    r.frame = 1000 + i / 16;
    r.targetTime = 50000 + i / 16;
    r.text = "l1 message";
    r.time = 130000000000000000ull + i / 4;
    const auto bytes = FakeL1Redecoder::EncodeL1Message({r});
    r.SetRawBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return r;
}

PS_Trc_Prim PsTrace(uint32_t i) {
    PS_Trc_Prim r;
    r.kind = kPsTrace;
    r.frameNumber = i;
    r.timeStamp = 1000 + i;
    r.text = "trace text of a typical length";
    r.frameType = FakePsRedecoder::kPsFrameType;
    const auto bytes = FakePsRedecoder::EncodePsFrame({r});
    r.SetRawFrame(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return r;
}

} // namespace

// Work records that stay the caller's (the decoders' reused records).
static void BM_HubAddRecordsRawFrames(benchmark::State& state) {
    BenchLog log;
    L1_Trace l1 = L1Line(1);
    PS_Trc_Prim ps = PsTrace(1);
    InfoText info;
    info.text = "[LumInfo] note";
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            log.hub.AddL1Record(l1);
            log.hub.AddPsRecord(ps);
            if (i % 64 == 0)
                log.hub.AddInfoRecord(LoggingDB::kInfoRecord, info);
        }
    }
    state.SetItemsProcessed(state.iterations() * (2 * kBatch + kBatch / 64));
}
BENCHMARK(BM_HubAddRecordsRawFrames)->Unit(benchmark::kMillisecond);

// Heap records handed over with their kind (the document callbacks' path).
static void BM_HubAddHeapRecordsRawFrames(benchmark::State& state) {
    BenchLog log;
    const L1_Trace l1 = L1Line(1);
    const PS_Trc_Prim ps = PsTrace(1);
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            log.hub.AddRecord(LoggingDB::kL1Record, new L1_Trace(l1));
            log.hub.AddRecord(LoggingDB::kPsRecord, new PS_Trc_Prim(ps));
        }
    }
    state.SetItemsProcessed(state.iterations() * 2 * kBatch);
}
BENCHMARK(BM_HubAddHeapRecordsRawFrames)->Unit(benchmark::kMillisecond);

// Every read misses the cache: the stored message is decoded again and its
// frame values restored.
static void BM_L1ReadBackRedecoded(benchmark::State& state) {
    BenchLog log;
    for (uint32_t i = 0; i < kBatch; ++i) {
        L1_Trace r = L1Line(i);
        log.hub.AddL1Record(r);
    }
    L1_TraceDB& db = log.hub.GetL1DB();
    L1_Trace out;
    for (auto _ : state) {
        db.Reset();
        for (int64_t i = 0; i < kBatch; ++i)
            benchmark::DoNotOptimize(db.GetRecord(i, out, false));
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_L1ReadBackRedecoded)->Unit(benchmark::kMillisecond);
