// Reading software traces into Traceloom's job list: 10 million samples in a
// version-640 file as the main program writes it while logging (the prefix
// header, the target's header block, packets of 2,040 records), matched
// against 20,000 function symbols from a ".sym" file. Tasks change every few
// samples and functions within them, so the list holds millions of jobs.
// Counters: samples/s (items), MB/s (bytes), jobs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "RARUJobList.h"
#include "RaruFileBuilder.h"
#include "TempDir.h"

namespace {
constexpr uint32_t kRaruBenchSamples = 10'000'000;
constexpr uint32_t kRaruBenchSymbols = 20'000;

struct RaruBenchFiles {
    TempDir dir{"lumbrix-raru-read-bench"};
    std::string trace = dir.File("trace.bin");
    std::string symbols = dir.File("functions.sym");
    size_t bytes = 0;
};

void WriteFiles(RaruBenchFiles& f) {
    {
        // Functions of 256 bytes from 0x100000 on.
        std::string sym;
        for (uint32_t i = 0; i < kRaruBenchSymbols; ++i) {
            char line[64];
            std::snprintf(line, sizeof line, "0x%08X T function_%05u\n", 0x100000u + i * 256u, i);
            sym += line;
        }
        WriteWholeFile(f.symbols, sym);
        RaruFileBuilder header;
        header.SamplingPeriod(1).StartTimes(1000, 0).TimeScale(4615000);
        FILE* out = std::fopen(f.trace.c_str(), "wb");
        const std::string head = header.Version640();
        std::fwrite(head.data(), 1, head.size(), out);
        const char* tasks[] = {"IDLE", "L1", "RRC", "MAC", "NAS", "RLC", "SIM", "PDCP", "GMM", "DSP"};
        uint32_t seed = 11, time = 1000, task = 1, function = 0;
        for (uint32_t n = 0; n < kRaruBenchSamples; n += 2040) {
            RaruFileBuilder packet;
            for (uint32_t k = 0; k < 2040 && n + k < kRaruBenchSamples; ++k) {
                seed = seed * 1103515245u + 12345u;
                if ((seed >> 16) % 4 == 0)
                    task = (seed >> 8) % 10;
                if ((seed >> 20) % 3 == 0)
                    function = (seed >> 4) % kRaruBenchSymbols;
                packet.Record(time, tasks[task], 0x100000u + function * 256u + (seed & 0xFC));
                time += 1000;
            }
            const std::string bytes = packet.Version640().substr(1032);
            std::fwrite(bytes.data(), 1, bytes.size(), out);
        }
        f.bytes = static_cast<size_t>(std::ftell(out));
        std::fclose(out);
    }
}

const RaruBenchFiles& Files() {
    static RaruBenchFiles files;
    static const bool written = (WriteFiles(files), true);
    (void)written;
    return files;
}

void BM_RaruReadFile(benchmark::State& state) {
    const RaruBenchFiles& files = Files();
    size_t jobs = 0;
    for (auto _ : state) {
        RARUJobList list;
        list.ReadFile(files.symbols, files.trace);
        jobs = list.size();
        benchmark::DoNotOptimize(list.totalUnits);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRaruBenchSamples);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * files.bytes));
    state.counters["jobs"] = static_cast<double>(jobs);
}
BENCHMARK(BM_RaruReadFile)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace
