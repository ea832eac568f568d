// The layer-2 coprocessor log (.l2g): opening a file of 5,000,000 records
// (the index and the two time tables read into memory) and reading random
// records by number, as the list view paints and the find-all worker
// searches, with one thread and with two reading at once. The file is laid
// out as the dump replay writes it: PDU frames of 5 to 40 payload bytes on
// three channels, a time stamp every 100 records, a local-time change every
// 1,000. The decoding plug-in is the test stand-in (descriptions come from
// the reader's cache after the first record of a pair).
// Counters: records/s, the file's MB/s (open), and the resident memory the
// open reader holds per record (bytes_per_record).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "ByteStream.h"
#include "L2CoproPluginStandinPaths.h"
#include "L2gBenchFile.h"
#include "L2gFileReader.h"
#include "TempDir.h"
#include "TestTargetDb.h"

namespace {

constexpr int64_t kRecords = 5'000'000;

const std::string& BigFile() {
    return L2gBenchFile("big.l2g", kRecords);
}

std::unique_ptr<L2gFileReader> NewReader() {
    return NewL2gBenchReader();
}

double ResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) * 1024.0;
    return 0;
}

void BM_L2gOpen(benchmark::State& state) {
    const std::string& path = BigFile();
    auto reader = NewReader();
    if (!reader->LoadDllForDocument()) {
        state.SkipWithError("no plug-in");
        return;
    }
    double perRecord = 0;
    for (auto _ : state) {
        state.PauseTiming();
        reader->Reset();
        const double before = ResidentBytes();
        state.ResumeTiming();
        if (!reader->OpenL2gFile(path) || reader->GetRecordCount() != kRecords) {
            state.SkipWithError("open failed");
            return;
        }
        state.PauseTiming();
        perRecord = (ResidentBytes() - before) / static_cast<double>(kRecords);
        state.ResumeTiming();
    }
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const double bytes = static_cast<double>(in.tellg());
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.counters["MB/s"] = benchmark::Counter(bytes / 1e6 * static_cast<double>(state.iterations()),
                                                benchmark::Counter::kIsRate);
    state.counters["bytes_per_record"] = perRecord;
}
BENCHMARK(BM_L2gOpen)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

L2gFileReader& OpenReader() {
    static std::unique_ptr<L2gFileReader> reader = [] {
        auto r = NewReader();
        r->OpenL2gFile(BigFile());
        return r;
    }();
    return *reader;
}

// ReadRecord (the list's row) of random records; with two threads both read
// through the one open file.
void BM_L2gRandomRecords(benchmark::State& state) {
    // Made (the file written and opened) before the timed loop starts.
    L2gFileReader& reader = OpenReader();
    std::mt19937 random(static_cast<uint32_t>(17 + state.thread_index()));
    std::uniform_int_distribution<int> pick(0, static_cast<int>(kRecords) - 1);
    L2CoproRecord record;
    int64_t failed = 0;
    for (auto _ : state) {
        if (!reader.ReadRecord(pick(random), record))
            ++failed;
        benchmark::DoNotOptimize(record.length);
    }
    if (failed)
        state.SkipWithError("a record failed to read");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_L2gRandomRecords)->Threads(1)->Threads(2)->UseRealTime();

// The find worker's per-record work: the summary text of random records.
void BM_L2gRandomSummaries(benchmark::State& state) {
    std::mt19937 random(static_cast<uint32_t>(29 + state.thread_index()));
    std::uniform_int_distribution<int> pick(0, static_cast<int>(kRecords) - 1);
    const bool columns[4] = {true, true, true, true};
    L2gFileReader& reader = OpenReader();
    for (auto _ : state)
        benchmark::DoNotOptimize(reader.GetSummaryText(pick(random), columns));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_L2gRandomSummaries)->Threads(1)->Threads(2)->UseRealTime();

} // namespace
