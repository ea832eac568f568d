// The load analysis's statistics table over the whole log: function
// statistics (own-task time with call statistics, and complete calls with
// context switches) over about 1 million function segments of a RAZE file
// read through McuJobList::ReadFile, the same over a list filled directly,
// and task statistics over the sample log of lumbrix_make_sample_raze at its
// largest (1 million records). Counter: segments (or jobs) per second.
// Beside them, the timeline's text export over the same RAZE file, as read
// and with its first call never ended (every later call then waits behind
// it to be written).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

#include "McuStatistics.h"
#include "McuTextExport.h"
#include "RazeFileBuilder.h"
#include "TempDir.h"
#include "TestTargetDb.h"

namespace {

using SB = RazeFileBuilder;

TestTypeDb& StatDb() {
    static TestTypeDb db = [] {
        TestTypeDb d;
        d.Enum("Lumbrix_RAZE_Clock", "RAZE_Clock_Wrap = 0x10000, RAZE_Clock_Origin_Rate = 2, RAZE_Clock_Rate = 1");
        return d;
    }();
    return db;
}

const DataFormat* StatFindStruct(const std::string& name) {
    return StatDb().Db().FindStruct(name, false);
}

const EnumContent* StatFindEnum(const std::string& name) {
    return StatDb().Db().FindEnum(name);
}

TempDir& StatFolder() {
    static TempDir dir("lumbrix-raze-statistics-bench");
    return dir;
}

std::unique_ptr<McuJobList> StatRead(const std::string& path) {
    auto list = std::make_unique<McuJobList>();
    list->registerDBCallback(&StatFindStruct, &StatFindEnum);
    std::string error;
    if (!list->ReadFile(path, error))
        return nullptr;
    return list;
}

// 333,334 frames of a task that calls fa, which calls fb, with an
// interrupt between: three function segments a frame, 1,000,002 in all.
const McuJobList* StatFunctionLog() {
    static std::unique_ptr<McuJobList> list = [] {
        SB b;
        b.Flags(SB::kOldClock | SB::kIrqReturnsToTask).JobSize(12);
        uint32_t counter = 10;
        auto at = [&counter] { return (counter += 7) & 0xFFFF; };
        for (uint32_t frame = 1; frame <= 333334; ++frame) {
            b.Record(SB::Task("IDLE"), at(), frame)
                .Record(SB::Task("TSKA"), at(), frame)
                .Record(SB::FunctionEntry("fa"), at(), frame)
                .Record(SB::IrqEntry(0x12), at(), frame)
                .Record(SB::IrqExit(), at(), frame)
                .Record(SB::FunctionEntry("fb"), at(), frame)
                .Record(SB::FunctionExit("fb"), at(), frame)
                .Record(SB::FunctionExit("fa"), at(), frame);
        }
        const std::string path = StatFolder().File("functions.bin");
        return WriteWholeFile(path, b.Version1()) ? StatRead(path) : nullptr;
    }();
    return list.get();
}

// The same shape filled directly: 1,000,000 segments.
const McuJobList* StatSyntheticLog() {
    static std::unique_ptr<McuJobList> list = [] {
        auto l = std::make_unique<McuJobList>();
        uint64_t t = 0;
        auto seg = [&l](const char* name, uint64_t s, uint64_t e, uint8_t flags) {
            McuJob job(name, s, e);
            job.flags = flags;
            l->customJobs.push_back(job);
        };
        for (uint32_t k = 0; k < 250000; ++k) {
            l->push_back(McuJob("IDLE", t, t + 10));
            l->push_back(McuJob("TSKA", t + 10, t + 30));
            l->push_back(McuJob("IRQ12", t + 30, t + 35));
            l->push_back(McuJob("TSKA", t + 35, t + 60));
            seg("fa", t + 12, t + 30, McuJob::CallEntry);
            seg("fa", t + 35, t + 40, 0);
            seg("fb", t + 40, t + 50, McuJob::CallEntry | McuJob::CallExit);
            seg("fa", t + 50, t + 58, McuJob::CallExit);
            l->customJobsCS["fa"].push_back(McuJob("fa", t + 12, t + 58));
            l->customJobsCS["fb"].push_back(McuJob("fb", t + 40, t + 50));
            t += 60;
        }
        l->jobCount = {{"IDLE", 1}, {"IRQ12", 1}, {"TSKA", 1}};
        l->endTime = t;
        return l;
    }();
    return list.get();
}

// The sample tool's log at 1 million records (written once by the tool
// beside this program).
const McuJobList* StatSampleLog() {
    static std::unique_ptr<McuJobList> list = []() -> std::unique_ptr<McuJobList> {
        char self[PATH_MAX] = {};
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        if (n <= 0)
            return nullptr;
        std::string tool(self, static_cast<size_t>(n));
        tool = tool.substr(0, tool.rfind('/') + 1) + "lumbrix_make_sample_raze";
        const std::string path = StatFolder().File("sample.bin");
        if (std::system((tool + " " + path + " 1000000").c_str()) != 0)
            return nullptr;
        return StatRead(path);
    }();
    return list.get();
}

void StatRun(benchmark::State& state, const McuJobList* source, int kind, int ratio, bool functions) {
    if (!source) {
        state.SkipWithError("no log");
        return;
    }
    McuJobList list = *source;
    list.statisticsKind = kind;
    list.ratioMode = ratio;
    list.durationStart = list.beginTime;
    list.durationEnd = list.endTime;
    McuStatisticsTable table;
    for (auto _ : state) {
        table.CalStatistics(list);
        benchmark::DoNotOptimize(table.results);
    }
    const size_t items = functions ? list.customJobs.size() : list.size();
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(items));
    state.counters["items"] = static_cast<double>(items);
    state.counters["rows"] = static_cast<double>(table.results.size());
}

void BM_RazeFunctionStatisticsFile(benchmark::State& state) {
    StatRun(state, StatFunctionLog(), 1, static_cast<int>(state.range(0)), true);
}
BENCHMARK(BM_RazeFunctionStatisticsFile)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_RazeFunctionStatisticsSynthetic(benchmark::State& state) {
    StatRun(state, StatSyntheticLog(), 1, static_cast<int>(state.range(0)), true);
}
BENCHMARK(BM_RazeFunctionStatisticsSynthetic)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_RazeTaskStatisticsSample(benchmark::State& state) {
    StatRun(state, StatSampleLog(), 0, 0, false);
}
BENCHMARK(BM_RazeTaskStatisticsSample)->Unit(benchmark::kMillisecond);

void BM_RazeTimelineTextFile(benchmark::State& state) {
    const McuJobList* source = StatFunctionLog();
    if (!source) {
        state.SkipWithError("no log");
        return;
    }
    McuJobList list = *source;
    if (state.range(0) == 1) {
        // The first call's entry becomes that of a function called once
        // whose end was lost.
        for (McuJob& seg : list.customJobs) {
            if (seg.flags & McuJob::CallEntry) {
                seg.name = "once";
                seg.flags = McuJob::CallEntry;
                break;
            }
        }
    }
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = McuTimelineText(list);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(list.customJobs.size()));
    state.counters["items"] = static_cast<double>(list.customJobs.size());
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RazeTimelineTextFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
