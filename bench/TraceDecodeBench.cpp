// Trace decoding: index traces decoded per second, live into a counting
// receiver (no copy) and re-decoded for a reader, for a typical trace (three
// integer arguments and an enumeration) and a text-heavy one; live in a
// raw-frame capture to a receiver that takes the texts later (the records
// built, their texts left), and the composition of such a text alone; and
// the composition of a trace text alone.
#include <benchmark/benchmark.h>

#include <vector>

#include "RecordTime.h"
#include "TraceBenchSetup.h"

namespace {

void RunLive(benchmark::State& state, bool textHeavy) {
    TraceSetup s;
    const Bytes& frame = textHeavy ? s.text : s.typical;
    // Live, the splitter publishes the receive time of every frame's bytes.
    SetFrameReceiveTime(133000000000000000ull);
    for (auto _ : state)
        s.decoder.DecodePSFrame(97, frame.data(), static_cast<int>(frame.size()), DecodeWorkArea::kLive,
                                false, true);
    if (s.out.ps.count != static_cast<size_t>(state.iterations()) || s.out.info.count != 0)
        state.SkipWithError("traces not decoded");
    SetFrameReceiveTime(0);
    state.SetItemsProcessed(state.iterations());
}

void BM_TraceDecodeIndexLive(benchmark::State& state) {
    RunLive(state, false);
}
BENCHMARK(BM_TraceDecodeIndexLive);

void BM_TraceDecodeIndexLiveText(benchmark::State& state) {
    RunLive(state, true);
}
BENCHMARK(BM_TraceDecodeIndexLiveText);

// A counting receiver that takes deferred texts.
struct DeferringCounter final : PsRecordReceiver {
    void OnPsRecord(const PS_Trc_Prim& record) override {
        ++count;
        deferred += record.HasDeferredText();
    }
    bool TakesDeferredText() const override { return true; }
    size_t count = 0;
    size_t deferred = 0;
};

void RunLiveOnDemand(benchmark::State& state, bool textHeavy) {
    TraceSetup s;
    DeferringCounter records;
    PsDecoderReceivers receivers = s.out.Receivers();
    receivers.ps = &records;
    s.decoder.SetReceivers(receivers);
    s.decoder.SetRawFrameLog(true);
    const Bytes& frame = textHeavy ? s.text : s.typical;
    SetFrameReceiveTime(133000000000000000ull);
    for (auto _ : state)
        s.decoder.DecodePSFrame(97, frame.data(), static_cast<int>(frame.size()), DecodeWorkArea::kLive,
                                false, true);
    if (records.count != static_cast<size_t>(state.iterations()) || records.deferred != records.count ||
        s.out.info.count != 0)
        state.SkipWithError("traces not decoded with their texts left for later");
    SetFrameReceiveTime(0);
    state.SetItemsProcessed(state.iterations());
}

void BM_TraceDecodeIndexLiveOnDemand(benchmark::State& state) {
    RunLiveOnDemand(state, false);
}
BENCHMARK(BM_TraceDecodeIndexLiveOnDemand);

void BM_TraceDecodeIndexLiveTextOnDemand(benchmark::State& state) {
    RunLiveOnDemand(state, true);
}
BENCHMARK(BM_TraceDecodeIndexLiveTextOnDemand);

// The text a deferring receiver composes when it needs it.
void BM_TraceComposeDeferredText(benchmark::State& state) {
    TraceSetup s;
    struct Keep final : PsRecordReceiver {
        void OnPsRecord(const PS_Trc_Prim& record) override { kept = record; }
        bool TakesDeferredText() const override { return true; }
        PS_Trc_Prim kept;
    } keep;
    PsDecoderReceivers receivers = s.out.Receivers();
    receivers.ps = &keep;
    s.decoder.SetReceivers(receivers);
    s.decoder.SetRawFrameLog(true);
    s.decoder.DecodePSFrame(97, s.typical.data(), static_cast<int>(s.typical.size()), DecodeWorkArea::kLive,
                            false, true);
    const int32_t offset = keep.kept.deferredTextOffset;
    if (offset < 0) {
        state.SkipWithError("the text was not left for later");
        return;
    }
    if (!s.decoder.ComposeDeferredText(keep.kept)) {
        state.SkipWithError("the text left for later could not be composed");
        return;
    }
    for (auto _ : state) {
        keep.kept.deferredTextOffset = offset;
        s.decoder.ComposeDeferredText(keep.kept);
        benchmark::DoNotOptimize(keep.kept.text.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TraceComposeDeferredText);

void BM_TraceDecodeIndexRedecode(benchmark::State& state) {
    TraceSetup s;
    for (auto _ : state) {
        s.decoder.ClearPending(DecodeWorkArea::kViewReadBack);
        s.decoder.RedecodePSFrame(97, s.typical.data(), static_cast<int>(s.typical.size()),
                                  DecodeWorkArea::kViewReadBack);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TraceDecodeIndexRedecode);

void BM_TraceComposeText(benchmark::State& state) {
    TraceSetup s;
    const TraceMessageDef& def = s.decoder.TraceMessages().at(100);
    const TraceArgContext context = TraceArgContext::From(&s.db);
    std::string line;
    const int header = static_cast<int>(s.db.FindStruct("tst_index_trace_header_struct", false)->byteSize);
    const uint8_t* args = s.typical.data() + header;
    const int length = static_cast<int>(s.typical.size()) - header;
    for (auto _ : state) {
        ComposeTraceText(
            def, args, length, context, line, [](void*, std::string&) {}, nullptr);
        benchmark::DoNotOptimize(line.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TraceComposeText);

} // namespace
