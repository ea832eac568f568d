// The main road of the tool, end to end: the simulated target streams over a
// pseudo-terminal into a log document, the capture is saved while records
// still arrive and once more after the stream ended (two segments of one
// file), the document is closed, and a separate process opens the log and
// prints every record: each one must come back equal, with its time.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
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

const int64_t kBound = 120000; // generous bound of every wait

// The printed lines of each record kind ("L1", "SYS", "PS", "INFO"), in order.
std::map<std::string, std::vector<std::string>> LinesByKind(const std::string& text) {
    std::map<std::string, std::vector<std::string>> kinds;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        kinds[line.substr(0, line.find(' '))].push_back(line);
    return kinds;
}

// A printer into memory.
struct MemoryPrinter {
    char* buffer = nullptr;
    size_t size = 0;
    FILE* file = open_memstream(&buffer, &size);
    DumpRecordPrinter printer{file};
    ~MemoryPrinter() {
        if (file)
            std::fclose(file);
        std::free(buffer);
    }
    std::string Text() {
        std::fflush(file);
        return std::string(buffer, size);
    }
};

// A line without its text: a frame-stored capture hands its records on with
// the text still to be made (made when the stored frame is read again).
std::string WithoutText(const std::string& line) {
    return line.substr(0, line.find(" | "));
}

// A line as the stored-record form keeps it: a layer-1 record whose type
// carries no time of its own (ordinary messages, losses, warnings: they take
// the time of the timed record before them) loses its time, a system trace
// and a PS record their frame type (kept only with the raw frame).
std::string AsStoredRecord(const std::string& line) {
    auto drop = [](std::string text, const char* field) {
        const size_t at = text.find(field);
        if (at == std::string::npos)
            return text;
        const size_t end = text.find(' ', at + 1);
        return text.substr(0, at) + (end == std::string::npos ? std::string() : text.substr(end));
    };
    if (line.rfind("SYS ", 0) == 0 || line.rfind("PS ", 0) == 0)
        return drop(line, " type=");
    const size_t type = line.find(" type=");
    if (line.rfind("L1 ", 0) != 0 || type == std::string::npos ||
        L1_Trace::IsTimed(std::atoi(line.c_str() + type + 6)))
        return line;
    return drop(line, "t=");
}

class LogEndToEnd : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(LoadDatabaseFile(LUMBRIX_SAMPLE_DB, targetDb_, &error)) << error;
    }
    LumbrixTran targetDb_;
    TempDir dir_;
};

TEST_P(LogEndToEnd, CaptureSavedTwiceOpensInAFreshProcessWithEveryRecordAndItsTime) {
    const bool frameStored = GetParam();
    SimTargetOptions options;
    options.frames = 6000;
    options.lossEvery = 53;
    options.sysEvery = 29;
    options.bytesPerSecond = 1.5e6;
    SimTarget target(targetDb_.primaryDb, targetDb_.l1Groups, options);
    std::string error;
    const std::string slave = target.OpenPty(&error);
    ASSERT_FALSE(slave.empty()) << error;
    ASSERT_TRUE(target.Start());

    const std::string logPath = dir_.File("capture.lmg");
    ConsoleDocHost host;
    host.quiet = true;
    host.loggingMode = 1;
    host.loggingState = 3;
    MemoryPrinter live;
    std::string capturePath;
    {
        CLumbrixDoc doc(host);
        doc.Container().host.frameStoredLogs = frameStored;
        ASSERT_TRUE(LoadDatabaseFile(LUMBRIX_SAMPLE_DB, doc.Engine(), &error)) << error;
        // A new capture file, as a connect makes it (a temporary name).
        ASSERT_TRUE(doc.OpenLogFile(1, nullptr, 0)) << (host.messages.empty() ? "" : host.messages.back());
        capturePath = doc.CapturePath();
        ASSERT_FALSE(capturePath.empty());
        doc.Engine().waitTimes.generalAck = kBound;

        DocCapture capture(doc);
        capture.SetObserver(&live.printer, &live.printer, &live.printer, &live.printer);
        ASSERT_EQ(capture.Connect(slave), commModule::kRunning);
        int out = 0;
        ASSERT_TRUE(doc.Engine().SetPrimModFilter(false, &out));
        ASSERT_TRUE(doc.Engine().generalAckEvent.Wait(kBound));

        // The first save while the stream runs.
        const SimStreamTotals totals = target.Schedule().Totals(options.frames);
        ASSERT_TRUE(capture.counts.WaitFor(
            [&](const CaptureCounts& c) { return c.l1 >= totals.l1Records / 3; }, kBound));
        doc.SetModifiedFlag(true);
        ASSERT_TRUE(doc.DoSave(logPath, true)) << (host.messages.empty() ? "" : host.messages.back());
        EXPECT_TRUE(doc.CapturePath().empty());
        EXPECT_EQ(doc.GetLogPath(), logPath);
        EXPECT_FALSE(std::filesystem::exists(capturePath));

        // The rest of the stream, then the second save.
        ASSERT_TRUE(target.WaitStreamed(kBound));
        ASSERT_TRUE(capture.counts.WaitFor(
            [&](const CaptureCounts& c) {
                return c.l1 >= totals.l1Records + totals.l1Losses && c.primitives >= totals.primitives;
            },
            kBound));
        capture.Disconnect();
        doc.SetModifiedFlag(true);
        ASSERT_TRUE(doc.DoSave(logPath, true)) << (host.messages.empty() ? "" : host.messages.back());
        ASSERT_TRUE(doc.WriteInfoBlock());
    } // closed
    target.Stop();

    const ProgramRun run = RunCommand(LUMBRIX_LOGDUMP_EXE, {logPath}, dir_.Path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    auto saved = LinesByKind(run.out);
    auto captured = LinesByKind(live.Text());
    ASSERT_GT(captured["L1"].size(), 1000u);
    ASSERT_GT(captured["PS"].size(), 100u);
    ASSERT_GT(captured["SYS"].size(), 10u);
    for (const char* kind : {"L1", "SYS", "PS", "INFO"}) {
        const auto& a = captured[kind];
        const auto& b = saved[kind];
        EXPECT_EQ(a.size(), b.size()) << kind;
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
            if (frameStored) {
                ASSERT_EQ(WithoutText(a[i]), WithoutText(b[i])) << kind << " record " << i;
            } else {
                ASSERT_EQ(AsStoredRecord(a[i]), AsStoredRecord(b[i])) << kind << " record " << i;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothFormats, LogEndToEnd, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "FrameStored" : "StoredRecords";
                         });

} // namespace
