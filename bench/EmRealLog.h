#pragma once
// A real engineering-mode log for the benchmarks: captured from the
// simulated target with engineering mode on, saved as the program saves a
// capture and opened again by a document of its own.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "ConsoleDocHost.h"
#include "DocCapture.h"
#include "EMInfoDecoder.h"
#include "LogDatabaseBlock.h"
#include "LumbrixDoc.h"
#include "SimEmReports.h"
#include "SimTarget.h"
#include "SimTargetCli.h"
#include "TempDir.h"
#include "commModule.h"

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
        SimTargetOptions options;
        options.bytesPerSecond = 2e5; // a modest trace stream beside the reports
        SimTarget target(targetDb.primaryDb, targetDb.l1Groups, options);
        const SimEmReports mix(targetDb.primaryDb);
        const uint64_t wanted = mix.Kinds().size() + 4;
        host.quiet = true;
        host.loggingMode = 1;
        host.loggingState = 3;
        readerHost.quiet = true;
        {
            CLumbrixDoc capturing(host);
            const std::string slave = target.OpenPty(&error);
            if (slave.empty() || !target.Start() || !LoadDatabaseFile(database, capturing.Engine(), &error)) {
                error = "cannot start the simulated target: " + error;
                return;
            }
            capturing.ConfigureSims();
            if (!capturing.StartCapture(1, dir.File("capture.lmg"))) {
                error = "cannot create the capture file";
                return;
            }
            DocCapture capture(capturing);
            int out = 0;
            if (capture.Connect(slave) != commModule::kRunning || !capturing.Engine().SetPrimModFilter(false, &out) ||
                !capturing.Engine().generalAckEvent.Wait(10000) || !capturing.Engine().EnableEmMode(&out)) {
                error = "cannot connect and enter engineering mode";
                return;
            }
            if (!capture.counts.WaitFor([&](const CaptureCounts& c) { return c.psOther >= wanted; }, 60000)) {
                error = "too few engineering-mode reports arrived";
                return;
            }
            capture.Disconnect();
            target.Stop();
            // Saved as the program saves a capture.
            capturing.SetModifiedFlag(true);
            if (!capturing.DoSave(path, true) || !capturing.WriteInfoBlock()) {
                error = "cannot save the log";
                return;
            }
        }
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
    ConsoleDocHost host;       // the capture's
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
