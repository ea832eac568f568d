// Symharvest's extraction of a 2 GB version-4 container (eight 256 MB
// regions written by the main program's container writer, target-like bytes:
// zero pages, counters and noise) into region files. Counters: MB/s of the
// regions' bytes, and the peak resident memory above the process's resident
// size before the extraction (peak_over_base_MB; the goal is under 64 MB,
// since blocks are streamed and no region is held whole).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchPeakMemory.h"
#include "DumpContainer.h"
#include "DumpExtractor.h"
#include "TempDir.h"

namespace {

constexpr uint32_t kSymharvestRegion = 256u << 20;
constexpr int kSymharvestRegions = 8;

void SymharvestFillRegion(std::vector<uint8_t>& bytes, uint32_t base) {
    for (uint32_t i = 0; i < bytes.size(); ++i) {
        const uint32_t a = base + i;
        const uint32_t page = a >> 12;
        bytes[i] = page % 4 == 0 ? 0 : page % 4 == 1 ? uint8_t(a >> 2) : uint8_t((a * 2654435761u) >> 24);
    }
}

// The container, written once per run of the program.
bool SymharvestWriteContainer(const std::string& path) {
    CMemoryTypeInfo type("sys_mem", 1);
    for (int r = 0; r < kSymharvestRegions; ++r)
        type.AddBlock(0x10000000u + uint32_t(r) * kSymharvestRegion, kSymharvestRegion);
    FILE* f = std::fopen(path.c_str(), "w+b");
    if (!f)
        return false;
    DumpContainerWriter writer;
    std::string error;
    bool ok = writer.Open(f, BuildDumpTable({type}), error);
    std::vector<uint8_t> chunk(4u << 20);
    for (int r = 0; ok && r < kSymharvestRegions; ++r) {
        ok = writer.BeginEntry(error);
        for (uint32_t done = 0; ok && done < kSymharvestRegion; done += uint32_t(chunk.size())) {
            SymharvestFillRegion(chunk, 0x10000000u + uint32_t(r) * kSymharvestRegion + done);
            ok = writer.Append(chunk.data(), chunk.size(), error);
        }
        ok = ok && writer.EndEntry(error);
    }
    ok = ok && writer.Finish(-1, error) == -1;
    return std::fclose(f) == 0 && ok;
}

void BM_SymharvestExtractV4(benchmark::State& state) {
    TempDir dir("lumbrix-symharvest-bench");
    const std::string dump = dir.File("MemoryDump.bin");
    if (!SymharvestWriteContainer(dump)) {
        state.SkipWithError("the container could not be written");
        return;
    }
    const std::string out = dir.File("out/");
    double overBase = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        state.ResumeTiming();
        const double base = ResidentMemoryMb();
        ResetPeakMemory();
        DumpExtractor extractor(nullptr);
        extractor.ReadDumpContainer(dump, out);
        overBase = PeakMemoryMb() - base;
        if (extractor.Failed() || extractor.WrittenFiles().size() != size_t(kSymharvestRegions))
            state.SkipWithError("the extraction failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSymharvestRegions * int64_t(kSymharvestRegion));
    state.counters["peak_over_base_MB"] = overBase;
}
BENCHMARK(BM_SymharvestExtractV4)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace
