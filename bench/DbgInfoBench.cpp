// Caller-address conversion: uncached lookups in a DbgInfo database of
// 100,000 functions and 20,000 source files (goal 1,000,000 per second), and
// "Convert all PS traces" over 1,000,000 records into the comment table with
// no comment window open (goal under 3 s). The records come from a synthetic
// source (trace texts as the target writes them, half with a caller address)
// and, beside it, from a real log: the same records entered into a document
// as a capture enters them, saved, opened again and read through the
// document's PS store as the program's "Convert all" reads them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "BenchPsLog.h"
#include "CallerAddressConversion.h"
#include "CommentTable.h"
#include "DbgInfoDatabase.h"
#include "DbgInfoFileBuilder.h"
#include "DecodedRecords.h"
#include "DocumentCallerRecords.h"
#include "LumbrixDoc.h"
#include "TempDir.h"

namespace {
constexpr uint32_t kDbgInfoBase = 0x10000000;

// Functions of 64 to 1,088 bytes one after another (a few nested inside
// their neighbour), files each holding a few runs of them.
struct DbgInfoBenchDatabase {
    TempDir dir{"lumbrix-dbginfo-bench"};
    std::string path;
    uint32_t end = kDbgInfoBase;
    DbgInfoDatabase db;

    DbgInfoBenchDatabase() {
        DbgInfoFileBuilder b;
        std::mt19937 rng(11);
        std::vector<std::pair<uint32_t, uint32_t>> spans;
        uint32_t at = kDbgInfoBase;
        for (int i = 0; i < 100000; ++i) {
            const uint32_t size = 64 + (rng() % 1024) * 2;
            b.Fn("func_" + std::to_string(rng() % 1000000) + "_" + std::to_string(i), at, at + size);
            if (i % 50 == 0)
                b.Fn("inner_" + std::to_string(i), at + 16, at + size / 2);
            spans.push_back({at, at + size - 1});
            at += size;
        }
        end = at;
        for (int f = 0; f < 20000; ++f) {
            std::vector<std::pair<uint32_t, uint32_t>> ranges;
            for (int r = 0; r < 5; ++r) {
                const auto& s = spans[(static_cast<size_t>(f) * 5 + static_cast<size_t>(r)) % spans.size()];
                ranges.push_back(s);
            }
            b.Src("src/module_" + std::to_string(f % 97) + "/file_" + std::to_string(f) + ".c", ranges);
        }
        path = dir.File(b.FileName());
        WriteWholeFile(path, b.Bytes());
        std::string error;
        if (!db.Load(path, error))
            std::fprintf(stderr, "%s\n", error.c_str());
    }
};

DbgInfoBenchDatabase& BenchDatabase() {
    static DbgInfoBenchDatabase database;
    return database;
}

// The database loaded afresh (not timed), its lookup caches empty, so that
// one conversion does not run on the caches an earlier one filled.
void ReloadBenchDatabase(benchmark::State& state, DbgInfoBenchDatabase& d) {
    state.PauseTiming();
    std::string error;
    d.db.Clear();
    if (!d.db.Load(d.path, error))
        state.SkipWithError(error.c_str());
    state.ResumeTiming();
}

void BM_DbgInfoUncachedLookups(benchmark::State& state) {
    DbgInfoBenchDatabase& d = BenchDatabase();
    std::string file, function, error;
    char text[16];
    uint32_t address = kDbgInfoBase;
    const uint32_t span = d.end - kDbgInfoBase;
    uint64_t n = 0;
    for (auto _ : state) {
        // Every address text is new (the caches are bounded): both caches miss.
        address = kDbgInfoBase + static_cast<uint32_t>((n * 2654435761u) % span);
        std::snprintf(text, sizeof text, "0x%08X", address);
        ++n;
        d.db.LookupCallerAddress(d.path, text, file, function, error);
        benchmark::DoNotOptimize(function.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DbgInfoUncachedLookups);

constexpr int64_t kConvertBenchRecords = 1000000;

// Record index's kind and text: every seventh a primitive, the odd ones a
// plain trace line, the others an assert with a caller address in the
// database's range below end.
int32_t ConvertBenchKind(int64_t index) { return index % 7 == 0 ? kPsPrimitive : kPsTrace; }

void ConvertBenchText(int64_t index, uint32_t end, std::string& out) {
    if (index % 2) {
        out = "MM: registration state 3 cause 17";
        return;
    }
    char text[96];
    const uint32_t address = kDbgInfoBase + static_cast<uint32_t>((index * 40503) % (end - kDbgInfoBase));
    std::snprintf(text, sizeof text, "ASSERT Caller Address: 0x%08X Line:%d ", address,
                  static_cast<int>(index % 4000));
    out = text;
}

// One million PS records; half the trace texts carry a caller address.
class SyntheticPsRecords : public CallerAddressRecordSource {
public:
    explicit SyntheticPsRecords(uint32_t end) : end_(end) {}
    int64_t Count() override { return kConvertBenchRecords; }
    Fetch Read(int64_t index, CallerAddressRecord& out) override {
        out.kind = ConvertBenchKind(index);
        out.localTime = 132000000000000000ull + static_cast<uint64_t>(index) * 10000;
        out.time = static_cast<uint32_t>(index);
        ConvertBenchText(index, end_, out.text);
        return kRead;
    }

private:
    uint32_t end_;
};

// The same records in a real log: entered into a capturing document, saved
// as a capture is saved and opened again.
struct ConvertBenchRealLog : BenchPsLog {
    explicit ConvertBenchRealLog(uint32_t end)
        : BenchPsLog("lumbrix-convert-bench", kConvertBenchRecords, [end](int64_t i, PS_Trc_Prim& ps) {
              ps.kind = ConvertBenchKind(i);
              ps.srcModId = static_cast<uint32_t>(i % 7);
              ps.time = 132000000000000000ull + static_cast<uint64_t>(i) * 10000;
              ps.timeStamp = static_cast<uint32_t>(i);
              ConvertBenchText(i, end, ps.text);
          }) {}
};

void BM_ConvertMillionPsRecords(benchmark::State& state) {
    DbgInfoBenchDatabase& d = BenchDatabase();
    int64_t converted = 0;
    for (auto _ : state) {
        ReloadBenchDatabase(state, d);
        CommentTable comments;
        SyntheticPsRecords records(d.end);
        CallerAddressConversionHooks hooks;
        hooks.addComment = [&comments](int64_t index, const CallerAddressRecord& record, const std::string& result) {
            comments.AddComment(kPsCallerCommentKind, record.localTime, static_cast<int32_t>(index), record.text,
                                result, record.time, "Default");
        };
        hooks.step = [] { return true; };
        converted = ConvertCallerAddresses(d.db, d.path, records, true, hooks);
        benchmark::DoNotOptimize(comments.Count());
    }
    state.counters["converted"] = static_cast<double>(converted);
    state.SetItemsProcessed(state.iterations() * kConvertBenchRecords);
}
BENCHMARK(BM_ConvertMillionPsRecords)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same conversion over the real log, into the opened document's comment
// table, as the program converts.
void BM_ConvertMillionPsRecordsRealLog(benchmark::State& state) {
    DbgInfoBenchDatabase& d = BenchDatabase();
    static ConvertBenchRealLog log(d.end);
    if (!log.error.empty()) {
        state.SkipWithError(log.error.c_str());
        return;
    }
    CLumbrixDoc& doc = *log.reader;
    int64_t converted = 0;
    for (auto _ : state) {
        ReloadBenchDatabase(state, d);
        doc.Comments().DeleteAll();
        DocumentCallerRecords records(doc, true);
        CallerAddressConversionHooks hooks;
        hooks.addComment = [&doc](int64_t index, const CallerAddressRecord& record, const std::string& result) {
            AddCallerAddressComment(doc.Comments(), kPsCallerCommentKind, index, record, result);
        };
        hooks.step = [] { return true; };
        converted = ConvertCallerAddresses(d.db, d.path, records, true, hooks);
        benchmark::DoNotOptimize(doc.Comments().Count());
    }
    state.counters["converted"] = static_cast<double>(converted);
    state.SetItemsProcessed(state.iterations() * kConvertBenchRecords);
}
BENCHMARK(BM_ConvertMillionPsRecordsRealLog)->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace
