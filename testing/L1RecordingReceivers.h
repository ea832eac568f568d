#pragma once
// Receivers that keep what the layer-1 and bus-monitor decoders deliver, for
// tests, benchmarks and fuzzers. Header-only: users link lumbrix_decoding.
#include <string>
#include <vector>

#include "L1TraceDecoder.h"
#include "RecordingReceivers.h"

struct RecordingL1Receiver : L1RecordReceiver, RecordingReceiverBase<L1_Trace> {
    void OnL1Record(const L1_Trace& record) override { Take(record); }
};

struct RecordingAsmReceiver : AsmRecordReceiver, RecordingReceiverBase<ASMTrace> {
    void OnAsmRecord(const ASMTrace& record) override { Take(record); }
};

// One recorder per receiver slot of the layer-1 decoder; warnings keep their texts.
struct RecordingL1DecoderReceivers {
    RecordingL1Receiver l1;
    RecordingInfoReceiver info;
    RecordingInfoReceiver info2;
    std::vector<std::string> warnings;

    static void OnWarning(const InfoText& text, void* context) {
        static_cast<RecordingL1DecoderReceivers*>(context)->warnings.push_back(text.text);
    }
    L1DecoderReceivers Receivers() { return {&l1, &info, &OnWarning, this, &info2}; }
    void SetKeep(bool keep) { l1.keep = info.keep = info2.keep = keep; }
    void Clear() {
        l1.Clear();
        info.Clear();
        info2.Clear();
        warnings.clear();
    }
};
