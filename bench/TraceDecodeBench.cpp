// Trace decoding: index traces decoded per second, live into a counting
// receiver (no copy) and re-decoded for a reader, for a typical trace (three
// integer arguments and an enumeration) and a text-heavy one; and the
// composition of a trace text alone.
#include <benchmark/benchmark.h>

#include <vector>

#include "PsFrameBuilder.h"
#include "RecordTime.h"
#include "RecordingReceivers.h"
#include "TestTargetDb.h"
#include "TraceDecoder.h"
#include "TraceParsing.h"

namespace {

struct TraceSetup {
    TraceSetup() {
        PsFrameBuilder::DeclareHeaderTypes(decl);
        PsFrameBuilder::DeclareTraceHeaders(decl);
        decl.Enum("rrc_state", "RRC_IDLE = 0, RRC_CONNECTED = 1, RRC_CELL_FACH = 2");
        decl.PsTrace("TRC_TYPICAL", "[RRC] cell % rssi % state % flags 0x%",
                     "id=100 module=MOD_L4C d -4d e1:rrc_state 08x");
        decl.PsTrace("TRC_TEXT", "[MM] name % arfcn %\tbits %", "id=101 module=MOD_L4C s hu 0b");
        decl.LoadInto(db);
        decl.LoadTraceMessagesInto(decoder.TraceMessages());
        decoder.SetPrimaryDb(&db);
        decoder.SetTraceParser(&parser);
        out.SetKeep(false);
        decoder.SetReceivers(out.Receivers());
        PsFrameBuilder build(db);
        typical =
            build.Struct("tst_index_trace_header_struct",
                         {{"time_stamp", 1000}, {"msg_index", 100}, {"trace_class", 2}, {"module_id", 0x10}});
        const uint8_t args[] = {0x39, 0x30, 0, 0, 0xB5, 0xFF, 0xFF, 0xFF, 1, 0xEF, 0xBE, 0, 0};
        typical.insert(typical.end(), args, args + sizeof args);
        text =
            build.Struct("tst_index_trace_header_struct",
                         {{"time_stamp", 1000}, {"msg_index", 101}, {"trace_class", 2}, {"module_id", 0x10}});
        const char name[] = "PLMN 460-00 cell search";
        text.insert(text.end(), name, name + sizeof name);
        const uint8_t tail[] = {0x0A, 0x00, 0x05};
        text.insert(text.end(), tail, tail + sizeof tail);
    }
    TestTargetDb decl;
    TargetTypeDB db;
    TraceTextParser parser;
    TraceDecoder decoder;
    RecordingPsDecoderReceivers out;
    Bytes typical;
    Bytes text;
};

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
