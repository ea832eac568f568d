#pragma once
// A real engineering-mode log for the benchmarks: captured from the
// simulated target with engineering mode on, saved as the program saves a
// capture and opened again by a document of its own.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "ConsoleDocHost.h"
#include "EMInfoDecoder.h"
#include "LogDatabaseBlock.h"
#include "LumbrixDoc.h"
#include "SimCaptureLog.h"
#include "SimEmReports.h"
#include "TempDir.h"

// A log of the simulated target with engineering mode on (every kind of its
// mix at least once), saved by its capture document and opened again by a
// document of its own; the store indices of its engineering-mode records.
struct EmRealLog {
    EmRealLog() {
        const std::string database = DefaultSampleDatabasePath(nullptr);
        LumbrixTran targetDb;
        if (!LoadDatabaseFile(database, targetDb, &error))
            return;
        const std::string path = dir.File("em.lmg");
        const SimEmReports mix(targetDb.primaryDb);
        const uint64_t wanted = mix.Kinds().size() + 4;
        readerHost.quiet = true;
        SimCaptureRequest request;
        request.bytesPerSecond = 2e5; // a modest trace stream beside the reports
        request.engineeringMode = true;
        request.enough = [wanted](CLumbrixDoc&, const CaptureCounts& c) { return c.psOther >= wanted; };
        if (!CaptureSimLog(dir, path, request, error))
            return;
        doc = std::make_unique<CLumbrixDoc>(readerHost);
        if (!doc->OnOpenDocument(path)) {
            error = "the saved log did not open";
            for (const std::string& message : readerHost.messages)
                error.append(": ").append(message);
            return;
        }
        if (doc->EmDecoders().Count() == 0) {
            error = "the saved log opened without an engineering-mode decoder";
            return;
        }
        PS_Trc_PrimDB& store = doc->Hub().GetPsDB();
        PS_Trc_Prim record;
        for (int64_t i = 0; i < store.GetCount(); ++i) {
            if (store.GetRecord(i, record, false) && record.kind == kPsEmPrimitive)
                emRecords.push_back(i);
        }
        if (emRecords.size() < wanted)
            error = "the saved log holds " + std::to_string(emRecords.size()) + " engineering-mode records";
    }
    TempDir dir{"lumbrix-bench"};
    ConsoleDocHost readerHost; // the reopened log's
    std::unique_ptr<CLumbrixDoc> doc;
    std::vector<int64_t> emRecords;
    std::string error;
};

// The real log, or null (the benchmark skipped) when it could not be made.
inline EmRealLog* RealLog(benchmark::State& state) {
    static EmRealLog log;
    if (log.error.empty())
        return &log;
    state.SkipWithError(log.error.c_str());
    return nullptr;
}

// The real log's SIM-1 decoder after every engineering-mode record of it.
inline EMInfoDecoder* RealLogFedDecoder(benchmark::State& state) {
    EmRealLog* log = RealLog(state);
    if (!log)
        return nullptr;
    static bool fed = false;
    EMInfoDecoder& decoder = log->doc->EmDecoders().At(0);
    if (!fed) {
        PS_Trc_PrimDB& store = log->doc->Hub().GetPsDB();
        PS_Trc_Prim record;
        for (const int64_t i : log->emRecords) {
            store.GetRecord(i, record, false);
            decoder.Dispatch(record);
        }
        fed = true;
    }
    return &decoder;
}
