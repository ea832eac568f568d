// The layer-2 coprocessor window's searches over a real ".l2g" file of
// 10,000,000 records through the reader and the plug-in stand-in:
// - find all with a text query (the description column) and with a raw-data
//   query, one walk over every record with the description cache warm
//   (goal: 1,000,000 records/s);
// - the worst synchronisation refinement by target time: from the last row
//   back to time 0, 500 probes and then the search between the last two
//   bounds (goal: under 50 ms).
// LUMBRIX_L2G_BENCH_FILE names another .l2g file to search (for instance
// one lumbrix_make_sample_l2g wrote); its record count is used then.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>

#include "L2CoproSearch.h"
#include "L2gBenchFile.h"
#include "L2gFileReader.h"

namespace {

constexpr int64_t kSearchRecords = 10'000'000;

L2gFileReader& SearchReader() {
    static std::unique_ptr<L2gFileReader> reader = [] {
        const char* given = std::getenv("LUMBRIX_L2G_BENCH_FILE");
        auto r = NewL2gBenchReader(given && *given ? std::string(given) : L2gBenchFile("search.l2g", kSearchRecords));
        // Warm: every (channel, type) description asked once.
        L2CoproRecord record;
        for (int i = 0; i < 1000 && i < r->GetRecordCount(); ++i)
            r->ReadRecord(i, record);
        return r;
    }();
    return *reader;
}

void RunL2CoproFindAll(benchmark::State& state, const L2CoproQuery& query) {
    L2gFileReader& reader = SearchReader();
    const int64_t records = reader.GetRecordCount();
    if (records <= 0) {
        state.SkipWithError("the file did not open");
        return;
    }
    const L2CoproRowToRecord identity = [](int64_t row) { return row; };
    std::atomic<bool> stop{false};
    size_t found = 0;
    for (auto _ : state) {
        std::vector<uint32_t> hits;
        if (L2CoproFindAllRows(reader, query, records, identity, stop, hits)) {
            state.SkipWithError("syntax error");
            return;
        }
        found = hits.size();
    }
    state.counters["found"] = static_cast<double>(found);
    state.SetItemsProcessed(state.iterations() * records);
}

void BM_L2CoproFindAllText(benchmark::State& state) {
    L2CoproQuery query;
    query.text = "RLC PDU ch2";
    query.columns[0] = query.columns[1] = query.columns[2] = false;
    RunL2CoproFindAll(state, query);
}
BENCHMARK(BM_L2CoproFindAllText)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_L2CoproFindAllRaw(benchmark::State& state) {
    L2CoproQuery query;
    query.rawData = true;
    query.text = "[2]=0x07";
    RunL2CoproFindAll(state, query);
}
BENCHMARK(BM_L2CoproFindAllRaw)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_L2CoproSyncRefineWorst(benchmark::State& state) {
    L2gFileReader& reader = SearchReader();
    const L2CoproRowTime32 timeOf = [&reader](int64_t row, uint32_t& time) {
        L2CoproRecord record;
        if (!reader.ReadRecord(static_cast<int>(row), record))
            return false;
        time = record.targetTime;
        return true;
    };
    const int64_t records = reader.GetRecordCount();
    int64_t row = 0;
    for (auto _ : state)
        row = L2CoproRefineByTargetTime(records, records - 1, 0, timeOf);
    state.counters["row"] = static_cast<double>(row);
}
BENCHMARK(BM_L2CoproSyncRefineWorst)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
