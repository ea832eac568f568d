#pragma once
// Records for the capture benchmarks, entering the document as a capture's
// do (its record intake: heap copies into the stores, appended to the
// capture file).
#include <cstdint>

#include "DecodedRecords.h"
#include "LumbrixDoc.h"

// A capture of n records: four layer-1 records to one PS record, as a
// typical capture has them.
inline void CaptureBenchRecords(CLumbrixDoc& doc, int64_t n) {
    L1_Trace l1;
    l1.recordType = 5;
    l1.text = "L1 benchmark message with a few parameters: 12 34 56";
    PS_Trc_Prim ps;
    ps.kind = kPsTrace;
    ps.text = "PS benchmark trace of a protocol module";
    for (int64_t i = 0; i < n; ++i) {
        if (i % 5 == 4) {
            ps.msgId = static_cast<uint32_t>(i);
            ps.time = static_cast<uint64_t>(i) * 10000;
            doc.Intake().OnPsRecord(ps);
        } else {
            l1.frame = static_cast<uint32_t>(i);
            l1.time = static_cast<uint64_t>(i) * 10000;
            doc.Intake().OnL1Record(l1);
        }
    }
}
