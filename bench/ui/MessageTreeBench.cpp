// The decoded-message tree, offscreen: showing a record whose structure holds
// an array of 65,536 16-bit elements (the walk, the model and the window),
// with the node count the per-record limits leave. Target: under 200 ms.
#include <benchmark/benchmark.h>

#include <vector>

#include "CTreeListCtrl.h"
#include "FieldFormat.h"
#include "LumbrixTran.h"
#include "TargetTypeDB.h"

namespace {

void BM_MessageTreeShowLargeArray(benchmark::State& state) {
    constexpr int kElements = 65536;
    LumbrixTran engine;
    FieldFormat array;
    array.flags = FieldFormat::kShort | FieldFormat::kUnsigned;
    array.SetDimensions({kElements});
    array.byteSize = 2 * kElements;
    array.fieldName = "samples";
    array.typeName = "unsigned short";
    DataFormat record;
    record.name = "large_record_struct";
    record.fields = {array};
    record.byteSize = array.byteSize;
    engine.primaryDb.InsertStruct(record.name, record);
    FieldFormat root;
    root.flags = FieldFormat::kStruct;
    root.typeName = root.fieldName = record.name;
    std::vector<uint8_t> bytes(static_cast<size_t>(array.byteSize), 0x5A);

    CTreeListCtrl ctrl;
    ctrl.SetEngine(&engine);
    ctrl.resize(800, 600);
    ctrl.show();
    for (auto _ : state) {
        ctrl.ShowStruct(root, bytes.data(), static_cast<int>(bytes.size()));
        benchmark::DoNotOptimize(ctrl.Tree().NodeCount());
    }
    state.counters["nodes"] = ctrl.Tree().NodeCount();
    state.counters["node_limit"] = ctrl.Walk().Limits().maxNodes;
}
BENCHMARK(BM_MessageTreeShowLargeArray)->Unit(benchmark::kMillisecond);

} // namespace
