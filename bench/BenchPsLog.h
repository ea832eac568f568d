#pragma once
// A real log of PS records for the benchmarks: the records entered into a
// capturing document as a capture enters them, saved as the program saves,
// and opened again by a document of its own (the reader).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "BenchCaptureRecords.h"
#include "ConsoleDocHost.h"
#include "DecodedRecords.h"
#include "LumbrixDoc.h"
#include "TempDir.h"

struct BenchPsLog {
    // count records, each filled by fill(index, record); error says what failed.
    BenchPsLog(const char* folder, int64_t count, const std::function<void(int64_t, PS_Trc_Prim&)>& fill)
        : dir(folder) {
        const std::string path = dir.File("ps.lmg");
        const bool saved = SaveBenchCapture(
            path,
            [&](CLumbrixDoc& doc) {
                PS_Trc_Prim ps;
                for (int64_t i = 0; i < count; ++i) {
                    fill(i, ps);
                    doc.Intake().OnPsRecord(ps);
                }
            },
            error);
        if (!saved)
            return;
        readerHost.quiet = true;
        reader = std::make_unique<CLumbrixDoc>(readerHost);
        if (!reader->OnOpenDocument(path) || reader->Hub().GetPsDB().GetCount() < count)
            error = "open failed or records missing";
    }
    TempDir dir;
    ConsoleDocHost readerHost;
    std::unique_ptr<CLumbrixDoc> reader;
    std::string error;
};
