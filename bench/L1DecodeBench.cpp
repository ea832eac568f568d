// Layer-1 decoding: records per second in decode mode (formatted lines) and
// in raw-storage mode, over payloads of time marks and ordinary messages.
#include <benchmark/benchmark.h>

#include <vector>

#include "L1RecordingReceivers.h"
#include "L1Statistics.h"
#include "L1TraceDecoder.h"
#include "L1TraceGroupTable.h"
#include "RecordTime.h"
#include "TargetCapability.h"

namespace {

// The 8 groups of 32 definitions cover the three upper and five lower bits of the header byte that
// BenchPayload builds. All definitions are alike, so no header picks a cheaper one.
L1TraceGroupTable BenchTable() {
    L1TraceGroupTable t;
    for (int g = 0; g < 8; ++g) {
        L1TraceGroup group;
        group.name = "L1_GROUP";
        group.stringList = {"IDLE", "BUSY"};
        for (int m = 0; m < 32; ++m) {
            L1TraceDef d;
            d.name = "MESSAGE";
            d.kind = 1;
            // The four % marks pair with the four arguments added below, and the line break gives
            // the two lines per message.
            d.format = "arfcn=% rssi=% state=%\nqual=%";
            for (uint32_t type : {2u, 1u, 5u, 4u}) {
                L1TraceArg a;
                a.type = type;
                a.displayKind = type == 4 ? L1TraceArg::kHexadecimal : L1TraceArg::kSignedDecimal;
                a.width = 4;
                d.params.push_back(a);
            }
            // Equals the size of body in BenchPayload, header byte included, so the two change
            // together.
            d.length = 9;
            group.definitions.push_back(d);
        }
        t.groups.push_back(group);
    }
    return t;
}

// One payload: an L1Time and 20 ordinary messages of 9 bytes (2 lines each).
std::vector<uint8_t> BenchPayload() {
    std::vector<uint8_t> p = {0xFF, 0x00, 0x10, 0x00, 0x00, 0x01};
    for (int i = 0; i < 20; ++i) {
        // i % 7 keeps the upper bits at 0 to 6, so no header equals 0xFF, the byte that opens the
        // time mark. For i = 8 the header is (1 << 5) | 8 = 0x28.
        const uint8_t header = static_cast<uint8_t>(((i % 7) << 5) | (i % 32));
        const uint8_t body[] = {header, 0x01, static_cast<uint8_t>(i), 0xF0, 1, 0xDE, 0xAD, 0xBE, 0xEF};
        p.insert(p.end(), body, body + sizeof body);
    }
    return p;
}

void RunL1Decode(benchmark::State& state, bool raw) {
    static const L1TraceGroupTable table = BenchTable();
    const std::vector<uint8_t> payload = BenchPayload();
    // A global, put back to 0 after the loop so that later benchmarks don't inherit it.
    RecordTimeOverride = 1;
    TargetCapability caps;
    L1Statistics stats;
    FrameTimeBase base;
    RecordingL1DecoderReceivers rx;
    rx.SetKeep(false);
    L1TraceDecoder decoder;
    decoder.SetCapability(&caps);
    decoder.SetStatistics(&stats);
    decoder.SetTimeBase(&base);
    decoder.SetGroupTable(&table);
    decoder.SetReceivers(rx.Receivers());
    decoder.SetRawFrameLog(raw);
    for (auto _ : state)
        decoder.OnL1Bytes(payload.data(), static_cast<int>(payload.size()));
    // The count has built up over the whole loop, and kIsRate divides it by the elapsed time.
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(rx.l1.count), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(payload.size()));
    RecordTimeOverride = 0;
}

void BM_L1DecodeMode(benchmark::State& state) {
    RunL1Decode(state, false);
}
void BM_L1RawStorageMode(benchmark::State& state) {
    RunL1Decode(state, true);
}
BENCHMARK(BM_L1DecodeMode);
BENCHMARK(BM_L1RawStorageMode);

} // namespace
