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
#include "L2gFileBuilder.h"
#include "L2gFileReader.h"
#include "TempDir.h"
#include "TestTargetDb.h"

namespace {

constexpr int64_t kRecords = 5'000'000;

TempDir& Folder() {
    static TempDir dir("lumbrix-l2g-bench");
    return dir;
}

const std::string& BigFile() {
    static const std::string path = [] {
        const std::string p = Folder().File("big.l2g");
        FILE* f = std::fopen(p.c_str(), "wb");
        std::vector<uint8_t> out;
        out.reserve(2u << 20);
        ByteWriter w(&out);
        for (char c : {'L', '2', 'C', 'P'})
            w.U8(static_cast<uint8_t>(c));
        w.U32(2);
        w.U64(0);
        std::vector<uint64_t> positions;
        positions.reserve(kRecords);
        L2gFileBuilder::TargetTimes targetTimes;
        L2gFileBuilder::LocalTimes localTimes;
        uint64_t at = 0;
        std::vector<uint8_t> payload;
        for (int64_t i = 0; i < kRecords; ++i) {
            positions.push_back(at + out.size());
            const uint8_t channel = static_cast<uint8_t>(i % 3);
            w.U8(channel);
            std::vector<uint32_t> words;
            if (i % 100 == 0) {
                words = L2gFileBuilder::TimeStamp(static_cast<uint32_t>(i / 100));
                targetTimes.emplace_back(static_cast<int32_t>(i), static_cast<uint32_t>(i / 100));
            } else {
                payload.assign(static_cast<size_t>(5 + i % 36), static_cast<uint8_t>(i));
                words = L2gFileBuilder::Frame(static_cast<uint8_t>(1 + i % 16), payload);
            }
            if (i % 1000 == 0)
                localTimes.emplace_back(static_cast<int32_t>(i), 0x01DA000000000000ull + static_cast<uint64_t>(i));
            for (uint32_t word : words)
                w.U32(word);
            if (out.size() > (1u << 20)) {
                std::fwrite(out.data(), 1, out.size(), f);
                at += out.size();
                out.clear();
            }
        }
        const uint64_t index = at + out.size();
        L2gFileBuilder::AppendIndex(out, positions, targetTimes, localTimes);
        std::fwrite(out.data(), 1, out.size(), f);
        uint8_t head[8];
        StoreLe64(head, index);
        std::fseek(f, 8, SEEK_SET);
        std::fwrite(head, 1, 8, f);
        std::fclose(f);
        return p;
    }();
    return path;
}

class BenchHost : public L2CoproReaderHost {
public:
    BenchHost() { types_.Enum("DntUl2CoproVersion", "UL2_COPRO_VERSION_2"); }
    void ShowMessage(const std::string& text) override { std::fprintf(stderr, "l2g bench: %s\n", text.c_str()); }
    void LogInfo(const std::string&) override {}
    const TargetTypeDB* TargetDatabase() override { return &types_.Db(); }

private:
    TestTypeDb types_;
};

std::unique_ptr<L2gFileReader> NewReader() {
    auto reader = std::make_unique<L2gFileReader>(std::make_unique<BenchHost>());
    reader->SetDllPath(LUMBRIX_L2COPRO_PLUGIN_FULL);
    return reader;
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
