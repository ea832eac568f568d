// The document's record handlers: filing PS and layer-1 records into the
// views' lists with 0 and 20 named filters (per storing thread), and a
// refilter pass over ten million stored PS records.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "BenchDocHost.h"
#include "DecodedRecords.h"
#include "LumbrixDoc.h"
#include "RegData.h"
#include "TempDir.h"

namespace {

constexpr int kModules = 8;

class QuietHandlerHost : public RecordHandlerHost {
public:
    bool Post(uint32_t, uintptr_t, intptr_t, OwnedPayload) override { return true; }
};

// Named filter i passes traces of class i % 16 from module i % kModules and
// layer-1 messages of class i % 4 of module i % kModules.
std::vector<FilterSetting> NamedFilters(int count) {
    std::vector<FilterSetting> out;
    for (int i = 0; i < count; ++i) {
        FilterSetting f;
        f.viewSlot = i;
        for (int m = 0; m < kModules; ++m) {
            PsModuleItem item;
            item.moduleId = m;
            item.on = m == i % kModules ? 1 : 0;
            item.classOn[static_cast<size_t>(i % 16)] = 1;
            f.psModules[m] = item;
            L1ModuleEntry l1;
            l1.on = m == i % kModules ? 1 : 0;
            for (uint32_t c = 0; c < 4; ++c)
                l1.classes.push_back({"c", c, static_cast<uint8_t>(c == static_cast<uint32_t>(i % 4))});
            f.l1Modules.push_back(l1);
        }
        f.psSaps[1].flags = 3;
        out.push_back(std::move(f));
    }
    return out;
}

struct HandlerRig {
    explicit HandlerRig(int filters) : doc(host) {
        doc.Container().host.frameStoredLogs = false;
        if (!doc.StartCapture(1, dir.Path() + "/bench.lmg"))
            throw std::runtime_error("capture did not start");
        doc.SetHandlerHost(&quiet);
        host.settings.namedFilters = NamedFilters(filters);
        host.settings.multiFilterMode = filters > 0 ? 1 : 0;
        ALockGuard lock(doc.RecordLock());
        for (int32_t key = -2 - filters + 1; key <= kModules; ++key)
            doc.PsModules().AddModule(key, nullptr, 5, "");
        doc.PsModules().AddModule(-50, nullptr, 5, "");
    }
    TempDir dir{"lumbrix-handler-bench"};
    BenchDocHost host;
    QuietHandlerHost quiet;
    CLumbrixDoc doc;
};

PS_Trc_Prim Trace(int64_t i) {
    PS_Trc_Prim r;
    r.kind = (i & 7) == 7 ? kPsPrimitive : kPsTrace;
    r.srcModId = static_cast<uint32_t>(i % kModules);
    r.destModId = static_cast<uint32_t>((i / kModules) % kModules);
    r.traceClass = static_cast<uint8_t>(i % 16);
    r.sapId = 1;
    r.text = "t";
    return r;
}

} // namespace

static void BM_PsRecordHandler(benchmark::State& state) {
    HandlerRig rig(static_cast<int>(state.range(0)));
    rig.doc.PublishFilters();
    PS_Trc_Prim records[64];
    for (int i = 0; i < 64; ++i)
        records[i] = Trace(i);
    int64_t index = 0;
    for (auto _ : state) {
        rig.doc.PsRecordAdded(records[index & 63], index);
        ++index;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["named_filters"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_PsRecordHandler)->Arg(0)->Arg(20)->Iterations(2'000'000);

static void BM_L1RecordHandler(benchmark::State& state) {
    HandlerRig rig(static_cast<int>(state.range(0)));
    rig.doc.PublishFilters();
    L1_Trace records[64];
    for (int i = 0; i < 64; ++i) {
        records[i].recordType = i % 16 == 0 ? 3 : 0; // a timing record now and then
        records[i].frame = static_cast<uint32_t>(i);
        records[i].moduleId = static_cast<uint32_t>(i % kModules);
        records[i].messageClass = static_cast<uint32_t>(i % 4);
    }
    int64_t index = 0;
    for (auto _ : state) {
        rig.doc.L1RecordAdded(records[index & 63], index, index + 1);
        ++index;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["named_filters"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_L1RecordHandler)->Arg(0)->Arg(20)->Iterations(2'000'000);

// Ten million stored PS records filed again with 20 named filters.
static void BM_RefilterTenMillionPsRecords(benchmark::State& state) {
    HandlerRig rig(20);
    const int64_t n = state.range(0);
    for (int64_t i = 0; i < n; ++i)
        rig.doc.Intake().OnPsRecord(Trace(i));
    for (auto _ : state)
        rig.doc.RefilterPSModules();
    state.SetItemsProcessed(state.iterations() * n);
    ALockGuard lock(rig.doc.RecordLock());
    state.counters["listed_in_-1"] = static_cast<double>(rig.doc.PsModules().GetMessageCount(-1));
}
BENCHMARK(BM_RefilterTenMillionPsRecords)->Arg(10'000'000)->Iterations(1)->Unit(benchmark::kSecond);
