// Index traces of a frame-stored capture reach the document with their texts
// left for later: the simulated target streams index traces beside its
// layer-1 frames and primitives into a log document as the program connects
// it; the texts composed afterwards from the live records must equal those
// the capture's own store gives when it reads the frames back, and those a
// separate process prints from the saved and reopened log, record by record.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "ConsoleDocHost.h"
#include "DecodedRecords.h"
#include "DocCapture.h"
#include "DumpRecordPrinter.h"
#include "LogDatabaseBlock.h"
#include "LumbrixDoc.h"
#include "RunProgram.h"
#include "SimCapture.h"
#include "SimTarget.h"
#include "TempDir.h"
#include "commModule.h"

namespace {

const int64_t kOnDemandBound = 120000; // generous bound of every wait (ms)

// Keeps the PS records the document took, in order (calls serialised).
struct KeptPsRecords final : PsRecordReceiver {
    void OnPsRecord(const PS_Trc_Prim& record) override {
        std::lock_guard<std::mutex> lock(mutex);
        records.push_back(record);
    }
    std::mutex mutex;
    std::vector<PS_Trc_Prim> records;
};

// The printed line of a PS record.
std::string PrintedPsLine(const PS_Trc_Prim& record) {
    char* buffer = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&buffer, &size);
    {
        DumpRecordPrinter printer(f);
        printer.OnPsRecord(record);
    }
    std::fclose(f);
    std::string line(buffer, size);
    std::free(buffer);
    while (!line.empty() && line.back() == '\n')
        line.pop_back();
    return line;
}

std::vector<std::string> PrintedPsLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("PS ", 0) == 0)
            lines.push_back(line);
    return lines;
}

TEST(TraceTextOnDemandCapture, TextsComposedLaterEqualTheStoredAndReopenedLogs) {
    LumbrixTran targetDb;
    std::string error;
    ASSERT_TRUE(LoadDatabaseFile(LUMBRIX_SAMPLE_DB, targetDb, &error)) << error;
    // The traces of the database, but the one of the module the decoder
    // drops: each trace frame then makes one record.
    TraceMessageDefMap traces = targetDb.decoder.TraceMessages();
    const int32_t bchs = TraceDecoder::LastTraceIdNamed(traces, "TRC_BCHS_LINK");
    ASSERT_NE(bchs, -1);
    traces.erase(bchs);
    ASSERT_GE(traces.size(), 5u);

    SimTargetOptions options;
    options.frames = 5000;
    options.traceEvery = 3;
    options.traces = &traces;
    options.bytesPerSecond = 1.5e6;
    SimTarget target(targetDb.primaryDb, targetDb.l1Groups, options);
    const std::string slave = target.OpenPty(&error);
    ASSERT_FALSE(slave.empty()) << error;
    ASSERT_TRUE(target.Start());

    TempDir dir;
    const std::string logPath = dir.File("traces.lmg");
    ConsoleDocHost host;
    host.quiet = true;
    host.loggingMode = 1;
    host.loggingState = 3;
    KeptPsRecords live;
    std::vector<std::string> composedLater;
    size_t deferred = 0;
    SimStreamTotals totals;
    {
        CLumbrixDoc doc(host);
        doc.Container().host.frameStoredLogs = true;
        ASSERT_TRUE(LoadDatabaseFile(LUMBRIX_SAMPLE_DB, doc.Engine(), &error)) << error;
        ASSERT_TRUE(doc.OpenLogFile(1, nullptr, 0)) << (host.messages.empty() ? "" : host.messages.back());
        // The stores read frames back through the engine's decoders, as
        // after the program's connect.
        doc.BindEngineDecoders();
        doc.Engine().waitTimes.generalAck = kOnDemandBound;
        DocCapture capture(doc);
        capture.SetObserver(nullptr, nullptr, &live, nullptr);
        ASSERT_EQ(capture.Connect(slave), commModule::kRunning);
        int out = 0;
        ASSERT_TRUE(doc.Engine().SetPrimModFilter(false, &out));
        ASSERT_TRUE(doc.Engine().generalAckEvent.Wait(kOnDemandBound));
        // Under the module filter the connection sent.
        totals = target.Schedule().Totals(options.frames);
        ASSERT_GT(totals.psTraces, 1000u);
        ASSERT_TRUE(target.WaitStreamed(kOnDemandBound));
        ASSERT_TRUE(capture.counts.WaitFor(
            [&](const CaptureCounts& c) {
                return c.l1 >= totals.l1Records && c.primitives >= totals.primitives && c.psOther >= totals.psTraces;
            },
            kOnDemandBound))
            << "l1 " << capture.counts.Counts().l1 << " of " << totals.l1Records << ", primitives "
            << capture.counts.Counts().primitives << " of " << totals.primitives << ", other PS records "
            << capture.counts.Counts().psOther << " for " << totals.psTraces << " traces, PS errors "
            << capture.counts.Counts().psErrors;
        capture.Disconnect();

        // Every trace waited for its text; composed now, each equals the
        // text the store composes when it reads the frame back.
        std::lock_guard<std::mutex> lock(live.mutex);
        ASSERT_EQ(doc.Hub().GetPsDB().GetCount(), static_cast<int64_t>(live.records.size()));
        for (size_t i = 0; i < live.records.size(); ++i) {
            PS_Trc_Prim& r = live.records[i];
            if (r.HasDeferredText()) {
                ++deferred;
                ASSERT_TRUE(r.text.empty()) << i;
                ASSERT_TRUE(doc.Engine().decoder.ComposeDeferredText(r)) << i;
                ASSERT_FALSE(r.text.empty()) << i;
            }
            PS_Trc_Prim stored;
            ASSERT_TRUE(doc.Hub().GetPsDB().GetRecord(static_cast<int64_t>(i), stored, false)) << i;
            if (r.kind == kPsTrace || r.kind == kPsInternalTrace)
                ASSERT_EQ(r.text, stored.text) << "record " << i;
            composedLater.push_back(PrintedPsLine(r));
        }
        EXPECT_GE(deferred, totals.psTraces);
        doc.SetModifiedFlag(true);
        ASSERT_TRUE(doc.DoSave(logPath, true)) << (host.messages.empty() ? "" : host.messages.back());
        ASSERT_TRUE(doc.WriteInfoBlock());
    }
    target.Stop();

    // The saved log, opened in a process of its own.
    const ProgramRun run = RunCommand(LUMBRIX_LOGDUMP_EXE, {logPath}, dir.Path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> saved = PrintedPsLines(run.out);
    ASSERT_EQ(saved.size(), composedLater.size());
    size_t traced = 0;
    for (size_t i = 0; i < saved.size(); ++i) {
        if (live.records[i].kind != kPsTrace)
            continue;
        ++traced;
        ASSERT_EQ(composedLater[i], saved[i]) << "record " << i;
    }
    EXPECT_GE(traced, totals.psTraces);
}

} // namespace
