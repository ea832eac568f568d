// The software trace's two charts over a trace of 1 million jobs read by the
// job list from a version-640 file (as the main program writes it while
// logging) with its ".sym" symbols: the pie's shares over the whole trace
// per task and per function, and the percentage chart's columns (1,000
// columns) per task and per function. Each is computed once per (re)load of
// its window. Counters: jobs/s (items).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "RARUJobList.h"
#include "RaruFileBuilder.h"
#include "SwtrShares.h"
#include "TempDir.h"

namespace {
constexpr uint32_t kSwtrBenchJobs = 1'000'000;

// Every sample starts a job: the task or the function changes each time.
RARUJobList& SwtrBenchList() {
    static RARUJobList list;
    static bool read = false;
    if (read)
        return list;
    TempDir dir{"lumbrix-swtr-charts-bench"};
    std::string sym;
    for (uint32_t i = 0; i < 200; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "0x%08X T function_%03u\n", 0x100000u + i * 256u, i);
        sym += line;
    }
    WriteWholeFile(dir.File("f.sym"), sym);
    RaruFileBuilder header;
    header.SamplingPeriod(1).StartTimes(1000, 0).TimeScale(4615000);
    const std::string path = dir.File("trace.bin");
    FILE* out = std::fopen(path.c_str(), "wb");
    const std::string head = header.Version640();
    std::fwrite(head.data(), 1, head.size(), out);
    const char* tasks[] = {"IDLE", "L1", "RRC", "MAC", "NAS", "RLC", "SIM", "PDCP", "GMM", "DSP"};
    uint32_t seed = 7, time = 1000;
    for (uint32_t n = 0; n < kSwtrBenchJobs; n += 2040) {
        RaruFileBuilder packet;
        for (uint32_t k = 0; k < 2040 && n + k < kSwtrBenchJobs; ++k) {
            seed = seed * 1103515245u + 12345u;
            const uint32_t task = (n + k) % 10;
            packet.Record(time, tasks[task], 0x100000u + ((seed >> 8) % 200) * 256u);
            time += 1000;
        }
        const std::string bytes = packet.Version640().substr(1032);
        std::fwrite(bytes.data(), 1, bytes.size(), out);
    }
    std::fclose(out);
    list.ReadFile(dir.File("f.sym"), path);
    read = true;
    return list;
}

void BM_SwtrPieShares(benchmark::State& state) {
    RARUJobList& list = SwtrBenchList();
    list.pieStartUnit = 0;
    list.pieEndUnit = list.totalUnits;
    list.pieIncludeIdle = 1;
    list.pieByFunction = static_cast<int>(state.range(0));
    for (auto _ : state) {
        SwtrPieShares pie = SwtrCalcShares(list);
        benchmark::DoNotOptimize(pie.total);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(list.size()));
    state.counters["jobs"] = static_cast<double>(list.size());
}
BENCHMARK(BM_SwtrPieShares)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SwtrPercentageColumns(benchmark::State& state) {
    RARUJobList& list = SwtrBenchList();
    const int period = list.totalUnits / 1000;
    for (auto _ : state) {
        SwtrAreaColumns columns = SwtrCalcColumns(list, 0, list.totalUnits, period, state.range(0) != 0);
        benchmark::DoNotOptimize(columns.columnCount);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(list.size()));
    state.counters["jobs"] = static_cast<double>(list.size());
}
BENCHMARK(BM_SwtrPercentageColumns)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace
