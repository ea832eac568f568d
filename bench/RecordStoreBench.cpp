// The parts under the record stores: segmented-array append and floor search,
// the block-cached log file, and the stored forms of the decoded records.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BlockCacheFile.h"
#include "ByteStream.h"
#include "ACriticalSection.h"
#include "DecodedRecords.h"
#include "LogFileFlag.h"
#include "LogFileContainer.h"
#include "PS_Trc_PrimDB.h"
#include "SegmentedArray.h"
#include "TempDir.h"

namespace {

constexpr int64_t kTenMillion = 10'000'000;

template <class Entry, class Make> void AppendEntries(benchmark::State& state, bool large, Make make) {
    const int64_t n = state.range(0);
    int64_t bytes = 0;
    for (auto _ : state) {
        SegmentedArray<Entry> a;
        if (large)
            a.InitLargeBlocks();
        else
            a.InitSmallBlocks();
        for (int64_t i = 0; i < n; ++i)
            a.Append(make(i));
        benchmark::DoNotOptimize(a.At(n - 1));
        bytes = a.AllocatedBytes();
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["bytes_per_entry"] = static_cast<double>(bytes) / static_cast<double>(n);
    state.counters["MB_held"] = static_cast<double>(bytes) / 1e6;
}

} // namespace

static void BM_SegmentedArrayAppendPositions16(benchmark::State& state) {
    AppendEntries<uint16_t>(state, true, [](int64_t i) { return static_cast<uint16_t>(i * 40); });
}
BENCHMARK(BM_SegmentedArrayAppendPositions16)->Arg(kTenMillion)->Unit(benchmark::kMillisecond);

static void BM_SegmentedArrayAppendRecordNumbers32(benchmark::State& state) {
    AppendEntries<int32_t>(state, true, [](int64_t i) { return static_cast<int32_t>(i); });
}
BENCHMARK(BM_SegmentedArrayAppendRecordNumbers32)->Arg(kTenMillion)->Unit(benchmark::kMillisecond);

static void BM_SegmentedArrayAppendTimeMap16Bytes(benchmark::State& state) {
    AppendEntries<KeyValue64>(state, false, [](int64_t i) {
        return KeyValue64{static_cast<int32_t>(i), 0, static_cast<uint64_t>(i) * 46150};
    });
}
BENCHMARK(BM_SegmentedArrayAppendTimeMap16Bytes)->Arg(kTenMillion)->Unit(benchmark::kMillisecond);

static void BM_SegmentedArrayFloorLookup(benchmark::State& state) {
    const int64_t n = state.range(0);
    SegmentedArray<KeyValue64> t;
    for (int64_t i = 0; i < n; ++i)
        t.AppendIfChanged(static_cast<int32_t>(i * 3), static_cast<uint64_t>(i));
    std::mt19937 rng(7);
    std::uniform_int_distribution<int32_t> key(0, static_cast<int32_t>(n * 3));
    uint64_t sum = 0;
    for (auto _ : state)
        sum += t.GetFloorValue(key(rng));
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SegmentedArrayFloorLookup)->Arg(1'000'000);

// Appending records of 64 bytes to a log file through the cache, then flushing.
static void BM_BlockCacheFileAppend(benchmark::State& state) {
    const int64_t total = state.range(0) << 20;
    const size_t record = static_cast<size_t>(state.range(1));
    TempDir dir("lumbrix-bench");
    const std::string path = dir.File("append.bin");
    std::vector<uint8_t> rec(record, 0x5A);
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "wb+");
        BlockCacheFile c;
        c.Attach(f);
        for (int64_t done = 0; done < total; done += static_cast<int64_t>(record))
            c.Write(rec.data(), rec.size());
        if (!c.Detach())
            state.SkipWithError("write-back failed");
        std::fclose(f);
    }
    state.SetBytesProcessed(state.iterations() * total);
}
BENCHMARK(BM_BlockCacheFileAppend)->Args({256, 64})->Unit(benchmark::kMillisecond);

// Reading a file back through the cache: sequentially, and records at random.
static void BM_BlockCacheFileRead(benchmark::State& state) {
    const int64_t total = state.range(0) << 20;
    const bool random = state.range(1) != 0;
    const size_t record = 64;
    TempDir dir("lumbrix-bench");
    const std::string path = dir.File("read.bin");
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        std::vector<uint8_t> chunk(1 << 20, 0x33);
        for (int64_t done = 0; done < total; done += static_cast<int64_t>(chunk.size()))
            std::fwrite(chunk.data(), 1, chunk.size(), f);
        std::fclose(f);
    }
    FILE* f = std::fopen(path.c_str(), "rb+");
    BlockCacheFile c;
    c.Attach(f);
    std::vector<uint8_t> buf(record);
    std::mt19937_64 rng(3);
    const int64_t records = total / static_cast<int64_t>(record);
    int64_t bytes = 0;
    for (auto _ : state) {
        if (random) {
            for (int i = 0; i < 100000; ++i) {
                c.SeekRead(static_cast<int64_t>(rng() % static_cast<uint64_t>(records)) * 64, 0);
                bytes += static_cast<int64_t>(c.Read(buf.data(), record));
            }
        } else {
            c.SeekRead(0, 0);
            size_t got;
            while ((got = c.Read(buf.data(), record)) > 0)
                bytes += static_cast<int64_t>(got);
        }
    }
    c.Detach();
    std::fclose(f);
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_BlockCacheFileRead)->Args({256, 0})->Args({256, 1})->Unit(benchmark::kMillisecond);

// Stored forms of PS records: write into memory, read back.
static void BM_PsRecordStoredFormRoundTrip(benchmark::State& state) {
    PS_Trc_Prim p;
    p.kind = kPsPrimitive;
    p.text = "MSG_ID_SAMPLE_PRIMITIVE_REQ";
    std::vector<uint8_t> local(120, 1), peer(40, 2);
    p.SetLocalParam(local.data(), static_cast<uint16_t>(local.size()));
    p.SetPeerMsg(peer.data(), static_cast<uint16_t>(peer.size()));
    std::vector<uint8_t> out;
    out.reserve(1024);
    PS_Trc_Prim back;
    for (auto _ : state) {
        out.clear();
        ByteWriter w(&out);
        p.Write(w);
        ByteReader r(out);
        back.Read(r, kCurrentStoredFormVersion);
        benchmark::DoNotOptimize(back.localLen);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(out.size()));
}
BENCHMARK(BM_PsRecordStoredFormRoundTrip);

// Storing decoded PS records into a log as a capture does, in the two forms a
// log keeps: range(0) 0 the record form (each record's stored form through
// stdio), 1 the raw-frame form (each record's frame through the block cache).
// Records per second; the record form should stay within twice the raw one.
static void BM_PsStoreRecords(benchmark::State& state) {
    const bool raw = state.range(0) != 0;
    const bool rawBefore = RawFrameLogFlag();
    SetRawFrameLogFlag(raw);
    TempDir dir("lumbrix-bench");
    PS_Trc_Prim record;
    record.kind = kPsTrace;
    record.traceId = 100;
    record.srcModId = 0x10;
    record.text = "[RRC] cell 12345 rssi -75 state RRC_CONNECTED flags 0xBEEF";
    record.frameType = 0x60;
    std::vector<uint8_t> frame(33, 0x42);
    record.SetRawFrame(frame.data(), static_cast<uint32_t>(frame.size()));
    constexpr int kRecords = 200000;
    int64_t stored = 0;
    int64_t written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FILE* f = std::fopen(dir.File("store.lmg").c_str(), "wb+");
        // As the log container buffers a log it creates.
        std::setvbuf(f, nullptr, _IOFBF, kLogFileBufferSize);
        BlockCacheFile frames;
        frames.Attach(f);
        ACriticalSection lock;
        auto store = std::make_unique<PS_Trc_PrimDB>();
        store->SetFile(f);
        store->SetFrameReader(&frames);
        store->SetCriticalSection(&lock);
        state.ResumeTiming();
        for (int i = 0; i < kRecords; ++i) {
            record.frameNumber = static_cast<uint32_t>(i);
            if (!store->StoreRecord(record, false)) {
                state.SkipWithError("a record was not stored");
                break;
            }
        }
        stored += store->GetCount();
        state.PauseTiming();
        store.reset();
        frames.Detach();
        if (std::fflush(f) == 0 && fseeko(f, 0, SEEK_END) == 0)
            written += std::max<int64_t>(0, ftello(f));
        std::fclose(f);
        state.ResumeTiming();
    }
    SetRawFrameLogFlag(rawBefore);
    state.counters["records/s"] = benchmark::Counter(static_cast<double>(stored), benchmark::Counter::kIsRate);
    // The two forms differ in bytes per record; the file system takes them at
    // about the same MB/s, which bounds the ratio of their record rates.
    state.counters["bytes/record"] = stored ? static_cast<double>(written) / static_cast<double>(stored) : 0;
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(written) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PsStoreRecords)->ArgName("rawFrames")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
