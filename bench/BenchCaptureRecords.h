#pragma once
// Records for the capture benchmarks, entering the document as a capture's
// do (its record intake: heap copies into the stores, appended to the
// capture file).
#include <cstdint>
#include <functional>
#include <string>

#include "ConsoleDocHost.h"
#include "DecodedRecords.h"
#include "LogDatabaseBlock.h"
#include "LumbrixDoc.h"
#include "SimTargetCli.h"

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

// A capturing document on the sample database with a capture file of its
// own, filled by enter as a capture fills it and saved at path as the
// program saves a capture; false with the reason in error.
inline bool SaveBenchCapture(const std::string& path, const std::function<void(CLumbrixDoc&)>& enter,
                             std::string& error) {
    ConsoleDocHost host;
    host.quiet = true;
    host.loggingMode = 1;
    host.loggingState = 5;
    CLumbrixDoc doc(host);
    // Records made here carry no target frames: the stored-record form.
    doc.Container().host.frameStoredLogs = false;
    if (!LoadDatabaseFile(DefaultSampleDatabasePath(nullptr), doc.Engine(), &error) || !doc.OpenLogFile(1, nullptr, 0)) {
        error = "cannot make the capture: " + error;
        return false;
    }
    enter(doc);
    doc.SetModifiedFlag(true);
    if (!doc.DoSave(path, true)) {
        error = "save failed";
        return false;
    }
    return true;
}
