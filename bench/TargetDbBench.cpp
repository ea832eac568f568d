// Target database: load time and memory of a large generated database, and
// the cost of the structure lookups the decoders make per record.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>
#include <string>
#include <vector>

#include "ByteStream.h"
#include "DatabaseStream.h"
#include "TargetTypeDB.h"
#include "TestTargetDb.h"

namespace {

// These sizes give 240,000 structure members and 100,000 enumerators. Message m takes structure m
// as its parameter, so kMessages must not exceed kStructs.
constexpr int kStructs = 20000;
constexpr int kFieldsPerStruct = 12;
constexpr int kEnums = 4000;
constexpr int kEnumerators = 25;
constexpr int kMessages = 10000;

// Name("tst_generated_", 7) gives "tst_generated_7_struct". Definitions, nested members, message
// parameters and lookups all build their names here, so they stay in step.
std::string Name(const char* prefix, int i) {
    return prefix + std::to_string(i) + "_struct";
}

// A database the size of a large target build: structures of twelve
// members (basic types, arrays, pointers and nested structures), an alias
// per structure, enumerations and message local parameters.
const TestTypeDb& LargeDatabase() {
    // Built on the first call and kept for the whole run. Initialisation of a local static is
    // guarded, so the threaded benchmark's threads may call this together.
    static const std::unique_ptr<TestTypeDb> db = [] {
        auto b = std::make_unique<TestTypeDb>(0);
        static const char* const kTypes[] = {"unsigned char", "short", "int", "unsigned int", "long long"};
        static const int32_t kSizes[] = {1, 2, 4, 4, 8};
        static const uint32_t kFlags[] = {FieldFormat::kChar | FieldFormat::kUnsigned, FieldFormat::kShort,
                                          FieldFormat::kInt, FieldFormat::kInt | FieldFormat::kUnsigned,
                                          FieldFormat::kLongLong};
        for (int i = 0; i < kStructs; ++i) {
            DataFormat d;
            d.name = Name("tst_generated_", i);
            int32_t offset = 0;
            for (int f = 0; f < kFieldsPerStruct; ++f) {
                FieldFormat field;
                // One index picks from kTypes, kSizes and kFlags, so the three tables must keep
                // the same order and length. Structure 2, member 4 gives t = 1, a short of 2
                // bytes.
                const int t = (i + f) % 5;
                field.fieldName = "member_" + std::to_string(f);
                // The nested type is the structure before this one, which is already added, so
                // references form a chain without cycles. Structure 0 has no predecessor and gets
                // a basic member here.
                if (f == 7 && i > 0) { // a nested structure
                    field.typeName = Name("tst_generated_", i - 1);
                    field.flags = FieldFormat::kStruct;
                    field.byteSize = 8;
                } else {
                    field.typeName = kTypes[t];
                    field.flags = kFlags[t];
                    field.byteSize = kSizes[t];
                    if (f == 3) {
                        // Four by two is eight elements, hence the factor 8 on the size: an
                        // unsigned int member grows from 4 to 32 bytes.
                        field.SetDimensions({4, 2});
                        field.byteSize *= 8;
                    } else if (f == 5) {
                        field.flags |= 1; // a pointer
                        field.byteSize = 4;
                    }
                }
                // Taken from the whole member's size and capped at 4, so a lone short gets 2 but
                // an array of eight chars gets 4.
                field.alignment = static_cast<int8_t>(field.byteSize >= 4 ? 4 : field.byteSize);
                field.offset = offset;
                // The running sum places the next member and ends as the structure's size. In
                // structure 0 the first members start at 0, 1, 3 and 7, and the total is 72.
                offset += field.byteSize;
                d.fields.push_back(std::move(field));
            }
            d.byteSize = offset;
            b->AddStruct(d.name, d);
            FieldFormat alias;
            alias.flags = FieldFormat::kStruct;
            alias.typeName = d.name;
            alias.byteSize = offset;
            // The alias "gen_7_t" stands for "tst_generated_7_struct"; the lookup benchmark
            // rebuilds both spellings.
            b->AddTypedef("gen_" + std::to_string(i) + "_t", alias);
        }
        for (int e = 0; e < kEnums; ++e) {
            EnumContent c;
            c.byteSize = 4;
            c.baseType = FieldFormat(7, 0);
            for (int v = 0; v < kEnumerators; ++v)
                c.enumerators.push_back({"GEN_ENUM_" + std::to_string(e) + "_VALUE_" + std::to_string(v), v});
            b->AddEnum("gen_enum_" + std::to_string(e), std::move(c));
        }
        for (int m = 0; m < kMessages; ++m) {
            FieldFormat param;
            param.flags = FieldFormat::kStruct;
            param.typeName = Name("tst_generated_", m);
            b->AddMessage(m, param);
        }
        return b;
    }();
    return *db;
}

const std::vector<uint8_t>& LargeStream() {
    // Serialised once and kept, so load iterations read the same bytes and the timing leaves out
    // generation.
    static const std::vector<uint8_t> bytes = LargeDatabase().Stream();
    return bytes;
}

// Bytes in chunks malloc has handed out across the process, so a single reading means little and
// callers take the difference of two.
size_t HeapInUse() {
    return mallinfo2().uordblks;
}

void BM_TargetDbLoad(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = LargeStream();
    for (auto _ : state) {
        auto db = std::make_unique<TargetTypeDB>();
        ByteReader in(bytes);
        db->Read(in);
        if (!in.Ok())
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(db->Structs().size());
        state.PauseTiming(); // freeing the database is not part of the load
        // Must happen while the timer is paused; left to the end of the scope, the destructor
        // would run inside the timed part.
        db.reset();
        state.ResumeTiming();
    }
    // Memory of one loaded database (outside the timed loop).
    const size_t before = HeapInUse();
    // This database stays alive past the second heap reading, so the difference covers what it
    // still holds.
    auto db = std::make_unique<TargetTypeDB>();
    ByteReader in(bytes);
    db->Read(in);
    const size_t after = HeapInUse();
    state.counters["stream_MB"] = static_cast<double>(bytes.size()) / 1e6;
    state.counters["heap_MB"] = static_cast<double>(after - before) / 1e6;
    state.counters["structs"] = static_cast<double>(db->Structs().size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_TargetDbLoad)->Unit(benchmark::kMillisecond);

void BM_TargetDbWrite(benchmark::State& state) {
    const TargetTypeDB& db = LargeDatabase().Db();
    std::vector<uint8_t> bytes;
    for (auto _ : state) {
        // clear() keeps the capacity, so later iterations reuse the buffer instead of growing it
        // again.
        bytes.clear();
        ByteWriter out(&bytes);
        db.Write(out);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_TargetDbWrite)->Unit(benchmark::kMillisecond);

// The per-record lookup of the live decoders: cached, by name and by alias.
void BM_TargetDbFindStruct(benchmark::State& state) {
    const bool useCache = state.range(0) != 0;
    const bool viaAlias = state.range(1) != 0;
    const TargetTypeDB& db = LargeDatabase().Db();
    std::vector<std::string> names;
    for (int i = 0; i < 64; ++i) {
        // The stride spreads the 64 names over the database: 0, 311, 622 and so on up to 19593,
        // all distinct and below kStructs.
        const int n = (i * 311) % kStructs;
        names.push_back(viaAlias ? "gen_" + std::to_string(n) + "_t" : Name("tst_generated_", n));
    }
    size_t i = 0;
    for (auto _ : state) {
        const DataFormat* d = db.FindStruct(names[i++ & 63], useCache);
        benchmark::DoNotOptimize(d);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_TargetDbFindStruct)
    ->ArgNames({"cache", "alias"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1});

void BM_TargetDbFindStructThreads(benchmark::State& state) {
    const TargetTypeDB& db = LargeDatabase().Db();
    // Threads share one const database but look up different structures, 1234 to 1237 with four
    // threads.
    const std::string name = Name("tst_generated_", 1234 + state.thread_index());
    for (auto _ : state)
        benchmark::DoNotOptimize(db.FindStruct(name, true));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_TargetDbFindStructThreads)->Threads(1)->Threads(4);

} // namespace
