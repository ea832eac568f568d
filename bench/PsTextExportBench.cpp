// Save All PS as Text over a million PS records: every record decoded and
// dumped as its text block (primitives with a local parameter structure and
// a peer message as hex, traces as lines). Records/s and MB/s of text.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "DecodedRecords.h"
#include "LumbrixTran.h"
#include "PsRecordText.h"
#include "PsSyntheticSource.h"
#include "TestTargetDb.h"

namespace {

constexpr int64_t kRecords = 1'000'000;

// The synthetic records, with the primitives' message ids on one message
// whose local parameter has a structure, and a 32-byte peer message.
class DecodedSource : public PsSyntheticSource {
public:
    using PsSyntheticSource::PsSyntheticSource;
    bool ReadRecord(int64_t record, PS_Trc_Prim& out) override {
        if (!PsSyntheticSource::ReadRecord(record, out))
            return false;
        if (out.kind == kPsPrimitive) {
            uint8_t local[16];
            uint8_t peer[32];
            for (int i = 0; i < 32; ++i)
                peer[i] = static_cast<uint8_t>(record + i);
            for (int i = 0; i < 16; ++i)
                local[i] = static_cast<uint8_t>(record * 3 + i);
            local[0] = 2; // numElements of the array
            out.msgId = 0x201;
            out.SetLocalParam(local, sizeof local);
            out.SetPeerMsg(peer, sizeof peer);
        }
        return true;
    }
};

void BM_WriteAllRecords(benchmark::State& state) {
    TestTypeDb db;
    db.Enum("colour", "RED = 1, GREEN = 2", 1)
        .Struct("inner_struct", "unsigned char a; unsigned char b")
        .Struct("local_struct", "unsigned char numElements; unsigned char flags; unsigned short arr[3]; "
                                "enum colour c; unsigned char pad; unsigned int word; inner_struct in")
        .Message(0x201, "local_struct");
    LumbrixTran engine;
    engine.primaryDb = db.Db();
    DecodedSource source(kRecords);
    for (auto _ : state) {
        FILE* out = std::fopen("/dev/null", "w");
        if (!out) {
            state.SkipWithError("/dev/null cannot be opened");
            return;
        }
        PsRecordText text(source, &engine);
        benchmark::DoNotOptimize(text.WriteAllRecords(out, nullptr));
        std::fclose(out);
    }
    // The text size per record, measured on the first ten thousand records.
    std::string sample;
    PsRecordText text(source, &engine);
    for (int64_t n = 0; n < 10000; ++n)
        text.WriteRecordText(sample, n);
    const double bytesPerRecord = static_cast<double>(sample.size()) / 10000.0;
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.SetBytesProcessed(static_cast<int64_t>(static_cast<double>(state.iterations() * kRecords) * bytesPerRecord));
    state.counters["bytes/record"] = bytesPerRecord;
}
BENCHMARK(BM_WriteAllRecords)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
