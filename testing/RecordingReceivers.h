#pragma once
// Record receivers that keep a copy of everything a decoder delivers, in
// order, for tests, benchmarks and fuzzers of the decoders. Header-only:
// users link lumbrix_decoding themselves.
#include <cstddef>
#include <vector>

#include "DecodedRecordReceivers.h"
#include "DecodedRecords.h"

template <class Record> struct RecordingReceiverBase {
    std::vector<Record> records;
    // When false only the count grows (benchmarks).
    bool keep = true;
    size_t count = 0;

    void Take(const Record& record) {
        ++count;
        if (keep)
            records.push_back(record);
    }
    void Clear() {
        records.clear();
        count = 0;
    }
};

struct RecordingSysReceiver : SysRecordReceiver, RecordingReceiverBase<SYS_Trace> {
    void OnSysRecord(const SYS_Trace& record) override { Take(record); }
};
struct RecordingPsReceiver : PsRecordReceiver, RecordingReceiverBase<PS_Trc_Prim> {
    void OnPsRecord(const PS_Trc_Prim& record) override { Take(record); }
};
struct RecordingInfoReceiver : InfoTextReceiver, RecordingReceiverBase<InfoText> {
    void OnInfoText(const InfoText& record) override { Take(record); }
};

// One recorder per receiver slot of the PS decoder.
struct RecordingPsDecoderReceivers {
    RecordingSysReceiver sys;
    RecordingPsReceiver ps;
    RecordingPsReceiver ps2;
    RecordingInfoReceiver info;
    RecordingInfoReceiver info2;

    PsDecoderReceivers Receivers() { return {&sys, &ps, &ps2, &info, &info2}; }
    size_t Total() const { return sys.count + ps.count + ps2.count + info.count + info2.count; }
    void SetKeep(bool keep) { sys.keep = ps.keep = ps2.keep = info.keep = info2.keep = keep; }
    void Clear() {
        sys.Clear();
        ps.Clear();
        ps2.Clear();
        info.Clear();
        info2.Clear();
    }
};
