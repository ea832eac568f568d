// Field access: the read of one member that the decoders make for every
// field they extract, and the field-path lookups that locate members.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "FieldFormat.h"
#include "FieldPath.h"
#include "FieldPathSampleDb.h"
#include "FieldReading.h"
#include "TargetTypeDB.h"
#include "TypedValue.h"

namespace {

// Times four operations: reading a field through its FieldFormat, parsing one path step, resolving
// a path to an offset, and reading a value by path. The path lookups share the sample type
// database. The basic type tables are published state outside the benchmarks, so the two that read
// values publish the tables they need before their loops, and this one puts the defaults back at
// its end.
void BM_GetFieldValue(benchmark::State& state) {
    const int byteOrder = static_cast<int>(state.range(0));
    BasicTypeTables t = BasicTypeTables::Defaults();
    t.byteOrder = byteOrder;
    PublishBasicTypes(0, t);
    std::vector<uint8_t> record(4096);
    for (size_t i = 0; i < record.size(); ++i)
        record[i] = static_cast<uint8_t>(i * 7);
    FieldFormat fields[4];
    const int32_t sizes[4] = {1, 2, 4, 8};
    for (int i = 0; i < 4; ++i) {
        fields[i].byteSize = sizes[i];
        // Sizes 2 and 8 are read as unsigned, 1 and 4 without that flag.
        fields[i].flags = i % 2 ? FieldFormat::kUnsigned : 0u;
    }
    TypedValue v;
    uint64_t sum = 0;
    size_t at = 0;
    for (auto _ : state) {
        const FieldFormat& f = fields[at & 3];
        GetFieldValue(f, record.data() + at, record.size() - at, v);
        sum += v.value;
        // The step of 5 moves on by one format each time (at & 3 gives 0, 1, 2, 3, 0) and visits
        // aligned and unaligned offsets alike. The mask keeps the offset at 2047 or below, so at
        // least 2049 of the 4096 bytes remain for the widest read.
        at = (at + 5) & 2047;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
    PublishBasicTypes(0, BasicTypeTables::Defaults());
}
BENCHMARK(BM_GetFieldValue)->Arg(0)->Arg(1);

void BM_ParseFieldPathStep(benchmark::State& state) {
    FieldPathResult result;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ParseFieldPathStep("samples[3][1]", result));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseFieldPathStep);

void BM_GetFieldOffset(benchmark::State& state) {
    const TargetTypeDB& db = FieldPathSampleDb();
    for (auto _ : state) {
        benchmark::DoNotOptimize(db.GetFieldOffset("pair[1].y[1]", "outer_struct", 0));
        benchmark::DoNotOptimize(db.GetFieldOffset("u.in.y[1]", "outer_struct", 0));
    }
    // Each iteration makes two lookups.
    state.SetItemsProcessed(2 * state.iterations());
}
BENCHMARK(BM_GetFieldOffset);

void BM_ReadFieldValue(benchmark::State& state) {
    const TargetTypeDB& db = FieldPathSampleDb();
    PublishBasicTypes(0, BasicTypeTables::Defaults());
    std::vector<uint8_t> record(64, 0x5A);
    int64_t sum = 0;
    for (auto _ : state)
        sum += ReadFieldValue(db, record.data(), record.size(), "m[2][1]", "outer_struct", 5);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadFieldValue);

} // namespace
