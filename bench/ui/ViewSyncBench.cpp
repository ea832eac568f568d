// One sync token to every open view: 25 PS log windows over a synthetic
// store of ten million records, offscreen, in the document's PS view table;
// a token sent through the application's switch is distributed by the main
// frame's routine, every view moves to the token's local time and paints.
// The time is from the send until every view has settled (target: under
// 50 ms). RealLogViewBench.cpp does the same over a real log.
#include <benchmark/benchmark.h>

#include "PsSyntheticSource.h"
#include "SyncTokenViews.h"

namespace {

constexpr int64_t kSyncRecords = 10'000'000;

void BM_SyncTokenToAllViews(benchmark::State& state) {
    PsSyntheticSource source(kSyncRecords);
    SendSyncTokensToViews(state, source, kSyncRecords);
}
BENCHMARK(BM_SyncTokenToAllViews)->Unit(benchmark::kMillisecond);

} // namespace
