#pragma once
// The log the find benchmarks search in the form the program writes by
// default: the simulated target captured over a pseudo-terminal (the
// program's transport, splitter and decoders), saved as the program saves a
// capture, frame-stored (every record's target frame kept and decoded again
// when it is read), and opened by a document of its own. Made once per
// program, on first use.
#include <cstdint>
#include <memory>
#include <string>

#include "ConsoleDocHost.h"
#include "LumbrixDoc.h"
#include "SimCaptureLog.h"
#include "TempDir.h"

// Layer-1 and PS records the capture brings at least.
inline constexpr uint64_t kCapturedFindRecords = 10'000'000;

struct CapturedFindLog {
    CapturedFindLog() {
        const std::string path = dir.File("captured.lmg");
        SimCaptureRequest request;
        request.bytesPerSecond = 0; // as fast as the port takes it
        request.enough = [](CLumbrixDoc&, const CaptureCounts& c) {
            return c.l1 + c.primitives + c.psOther + c.psLosses >= kCapturedFindRecords;
        };
        if (!CaptureSimLog(dir, path, request, error))
            return;
        readerHost.quiet = true;
        reader = std::make_unique<CLumbrixDoc>(readerHost);
        if (!reader->OnOpenDocument(path)) {
            error = "the captured log did not open";
            reader.reset();
        }
    }
    TempDir dir{"bench-captured-find"};
    ConsoleDocHost readerHost;
    std::unique_ptr<CLumbrixDoc> reader;
    std::string error;
};

inline CapturedFindLog& CapturedLogForFind() {
    static CapturedFindLog log;
    return log;
}
