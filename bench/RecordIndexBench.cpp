// Record index: saving and loading an index block of 10 million entries,
// random GetFilePosition, and records read back per second in both storage
// modes (raw-frame mode re-decodes through the test decoder, whose cost is
// the parse of a stored form).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ACriticalSection.h"
#include "BlockCacheFile.h"
#include "DecodedRecords.h"
#include "FakePsRedecoder.h"
#include "LogFileFlag.h"
#include "PS_Trc_PrimDB.h"
#include "RecordIndexFormat.h"
#include "TempDir.h"

namespace {

constexpr int64_t kEntries = 10'000'000;
constexpr int64_t kSlot = 100; // an index map right after a 100-byte database block

struct IndexLog {
    TempDir dir{"lumbrix-bench"};
    std::string path = dir.File("index.lmg");
    FILE* f = nullptr;
    ACriticalSection lock;

    IndexLog() {
        f = std::fopen(path.c_str(), "wb+");
        const std::string head(static_cast<size_t>(kSlot + 32), '\0');
        std::fwrite(head.data(), 1, head.size(), f);
    }
    ~IndexLog() { std::fclose(f); }
};

// 10 million records of 40 to 200 bytes: a pair about every 550 records.
void Fill(PS_Trc_PrimDB& db) {
    std::mt19937 rng(1);
    int64_t position = kSlot + 32;
    for (int64_t i = 0; i < kEntries; ++i) {
        db.AddPosition(position);
        position += 40 + static_cast<int64_t>(rng() % 161);
    }
}

void BM_RecordIndexSave10M(benchmark::State& state) {
    IndexLog log;
    for (auto _ : state) {
        state.PauseTiming();
        PS_Trc_PrimDB db;
        db.SetFile(log.f);
        db.SetCriticalSection(&log.lock);
        db.SetIndexSlot(kSlot + 16);
        Fill(db);
        state.ResumeTiming();
        if (!db.SaveIndexIncrement(log.f))
            state.SkipWithError("save failed");
        std::fflush(log.f);
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_RecordIndexSave10M)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RecordIndexLoad10M(benchmark::State& state) {
    IndexLog log;
    {
        PS_Trc_PrimDB db;
        db.SetFile(log.f);
        db.SetCriticalSection(&log.lock);
        db.SetIndexSlot(kSlot + 16);
        Fill(db);
        db.SaveIndexIncrement(log.f);
        std::fflush(log.f);
    }
    for (auto _ : state) {
        PS_Trc_PrimDB db;
        db.SetFile(log.f);
        db.SetCriticalSection(&log.lock);
        db.SetIndexSlot(kSlot + 16);
        if (!db.LoadIndex(log.f) || db.GetCount() != kEntries)
            state.SkipWithError("load failed");
        state.PauseTiming();
        db.Clear(); // freeing is not loading
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_RecordIndexLoad10M)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RecordIndexRandomGetFilePosition(benchmark::State& state) {
    static ACriticalSection lock;
    static PS_Trc_PrimDB* db = [] {
        auto* d = new PS_Trc_PrimDB;
        d->SetCriticalSection(&lock);
        Fill(*d);
        return d;
    }();
    std::mt19937_64 rng(2);
    int64_t sum = 0;
    for (auto _ : state) {
        sum += db->GetFilePosition(static_cast<int64_t>(rng() % kEntries));
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecordIndexRandomGetFilePosition);

// A store of 200,000 PS records of either mode, read back in order or at
// random (random reads miss the cache).
struct ReadBackLog {
    static constexpr int kRecords = 200'000;
    TempDir dir{"lumbrix-bench"};
    std::string path = dir.File("records.lmg");
    FILE* f = nullptr;
    ACriticalSection lock;
    BlockCacheFile frames;
    FakePsRedecoder decoder;
    PS_Trc_PrimDB db;

    explicit ReadBackLog(bool raw) {
        SetRawFrameLogFlag(raw);
        f = std::fopen(path.c_str(), "wb+");
        const std::string head(static_cast<size_t>(kSlot + 32), '\0');
        std::fwrite(head.data(), 1, head.size(), f);
        std::fflush(f);
        frames.Attach(f);
        db.SetFile(f);
        db.SetFrameReader(&frames);
        db.SetCriticalSection(&lock);
        db.SetRedecoder(&decoder);
        PS_Trc_Prim r;
        for (int i = 0; i < kRecords; ++i) {
            r.Clear();
            r.kind = i % 2 ? kPsPrimitive : kPsTrace;
            r.frameNumber = static_cast<uint32_t>(i);
            r.timeStamp = static_cast<uint32_t>(i * 3);
            r.text = "trace line number " + std::to_string(i) + " with some arguments 0x1234 5678";
            r.time = 130000000000000000ull + static_cast<uint64_t>(i) * 1000;
            const auto frame = FakePsRedecoder::EncodePsFrame({r});
            r.frameType = FakePsRedecoder::kPsFrameType;
            r.SetRawFrame(frame.data(), static_cast<uint32_t>(frame.size()));
            db.StoreRecord(r, false);
        }
    }
    ~ReadBackLog() {
        frames.Detach();
        std::fclose(f);
        SetRawFrameLogFlag(false);
    }
};

void ReadBack(benchmark::State& state, bool raw, bool random) {
    ReadBackLog log(raw);
    std::mt19937 rng(3);
    PS_Trc_Prim out;
    int64_t i = 0;
    for (auto _ : state) {
        const int64_t index =
            random ? static_cast<int64_t>(rng() % ReadBackLog::kRecords) : i++ % ReadBackLog::kRecords;
        if (!log.db.GetRecord(index, out, false)) {
            state.SkipWithError("read failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_RecordReread_RecordMode_Sequential(benchmark::State& state) {
    ReadBack(state, false, false);
}
void BM_RecordReread_RecordMode_Random(benchmark::State& state) {
    ReadBack(state, false, true);
}
void BM_RecordReread_RawFrameMode_Sequential(benchmark::State& state) {
    ReadBack(state, true, false);
}
void BM_RecordReread_RawFrameMode_Random(benchmark::State& state) {
    ReadBack(state, true, true);
}
BENCHMARK(BM_RecordReread_RecordMode_Sequential);
BENCHMARK(BM_RecordReread_RecordMode_Random);
BENCHMARK(BM_RecordReread_RawFrameMode_Sequential);
BENCHMARK(BM_RecordReread_RawFrameMode_Random);

} // namespace
