// The usage distribution's recomputation (the per-period usage table of
// every task with the extra-information curve and the remainder band) over
// 5 million jobs cut into 10,000 periods, and the memory the table takes.
// The log is a RAZE file written the way the sample-log tool writes them
// (old clock, interrupts returning to the interrupted task, two extra
// values per record) and read by the job list's reader; a job list filled
// directly in memory sits beside it. Counters: jobs, periods, table_MB (the
// ratio table and curve as allocated), rss_MB (resident growth while the
// table exists).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "BenchPeakMemory.h"
#include "McuJobList.h"
#include "McuUsage.h"
#include "RazeFileBuilder.h"
#include "TempDir.h"
#include "ui/McuBenchRaze.h" // the RAZE benchmarks' reader database (no Qt)

namespace {

using UsageBuilder = RazeFileBuilder;
constexpr uint64_t kUsagePeriods = 10000;
constexpr size_t kUsageJobs = 5'000'000;

// About 5 million jobs: eight records a frame, each a task switch or an
// interrupt that returns to its task.
std::unique_ptr<McuJobList> ReadUsageLog() {
    static TempDir dir("lumbrix-usage-bench");
    const std::string path = dir.File("usage.bin");
    UsageBuilder header;
    header.Flags(UsageBuilder::kOldClock | UsageBuilder::kIrqReturnsToTask).JobSize(12).Item(259, 8).InitNames(259, {"cpu", "mem"});
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return nullptr;
    McuJobList::WriteTarskPrefixHeader(f);
    const std::string head = header.Header();
    std::fseek(f, 12, SEEK_SET);
    std::fwrite(head.data(), 1, head.size(), f);
    std::fseek(f, 0, SEEK_END);
    const uint32_t frames = static_cast<uint32_t>(kUsageJobs / 8 + 1);
    for (uint32_t base = 0; base < frames; base += 1024) {
        UsageBuilder b;
        for (uint32_t k = 0; k < 1024 && base + k < frames; ++k) {
            const uint32_t frame = base + k + 1;
            const uint32_t cpu = (frame * 7) % 100;
            b.Record(UsageBuilder::Task("IDLE"), 100, frame, {cpu, 300})
                .Record(UsageBuilder::Task("TSKA"), 600, frame, {cpu + 1, 310})
                .Record(UsageBuilder::IrqEntry(0x12), 1100, frame, {cpu + 2, 320})
                .Record(UsageBuilder::IrqExit(), 1600, frame, {cpu + 3, 330})
                .Record(UsageBuilder::Task("TSKB"), 2100, frame, {cpu + 4, 340})
                .Record(UsageBuilder::Task("TSKC"), 2600, frame, {cpu + 5, 350})
                .Record(UsageBuilder::Task("IDLE"), 3100, frame, {cpu + 6, 360})
                .Record(UsageBuilder::Task("TSKD"), 3600, frame, {cpu + 7, 370});
        }
        std::fwrite(b.Records().data(), 1, b.Records().size(), f);
    }
    std::fclose(f);
    std::unique_ptr<McuJobList> list = McuBenchRead(path);
    std::remove(path.c_str());
    return list;
}

// The same shape filled directly: eight tasks in turn, 100 QBits each.
std::unique_ptr<McuJobList> SyntheticUsageLog() {
    auto list = std::make_unique<McuJobList>();
    const char* names[] = {"IDLE", "TSKA", "IRQ12", "TSKA", "TSKB", "TSKC", "IDLE", "TSKD"};
    list->reserve(kUsageJobs);
    for (size_t i = 0; i < kUsageJobs; ++i) {
        const std::string name = names[i % 8];
        list->push_back(McuJob(name, i * 100, i * 100 + 100));
        ++list->jobCount[name];
        if (i % 4 == 0)
            list->extraInfos.push_back(ExtraInfo{i * 100, {static_cast<int>(i % 100), 300}, name});
    }
    list->endTime = kUsageJobs * 100;
    list->extraInfoCount = 2;
    list->extraInfoNames = {"cpu", "mem"};
    list->extraInfoMin = {0, 300};
    list->extraInfoMax = {99, 300};
    return list;
}

double UsageTableMb(const McuUsageTable& table) {
    size_t bytes = table.extraInfo.capacity() * sizeof(int32_t);
    for (const auto& entry : table.ratios)
        bytes += entry.second.capacity() * sizeof(float) + entry.first.capacity() + 64;
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

void DistributionRecalculate(benchmark::State& state, const McuJobList* list) {
    if (!list || list->empty()) {
        state.SkipWithError("no log");
        return;
    }
    const uint64_t start = list->beginTime;
    const uint64_t end = list->endTime;
    const uint64_t period = (end - start + kUsagePeriods - 1) / kUsagePeriods;
    McuUsageTable table;
    double rss = 0;
    for (auto _ : state) {
        state.PauseTiming();
        table.Clear();
        const double before = ResidentMemoryMb();
        state.ResumeTiming();
        McuCalculateUsage(*list, period, 1, {}, start, end, 0, table);
        McuAddRemainderBand(table);
        benchmark::DoNotOptimize(table.sampleCount);
        state.PauseTiming();
        rss = ResidentMemoryMb() - before;
        state.ResumeTiming();
    }
    state.counters["jobs"] = static_cast<double>(list->size());
    state.counters["periods"] = table.sampleCount;
    state.counters["rows"] = static_cast<double>(table.ratios.size());
    state.counters["table_MB"] = UsageTableMb(table);
    state.counters["rss_MB"] = rss;
}

void BM_UsageDistributionRazeFile5M(benchmark::State& state) {
    static const std::unique_ptr<McuJobList> list = ReadUsageLog();
    DistributionRecalculate(state, list.get());
}
BENCHMARK(BM_UsageDistributionRazeFile5M)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_UsageDistributionSynthetic5M(benchmark::State& state) {
    static const std::unique_ptr<McuJobList> list = SyntheticUsageLog();
    DistributionRecalculate(state, list.get());
}
BENCHMARK(BM_UsageDistributionSynthetic5M)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
