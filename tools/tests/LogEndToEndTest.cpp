// The main road of the tool, end to end: the simulated target streams over a
// pseudo-terminal into a log document, the capture is saved while records
// still arrive and once more after the stream ended (two segments of one
// file), the document is closed, and a separate process opens the log and
// prints every record: each one must come back equal, with its time.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "ConsoleDocHost.h"
#include "DecodedRecords.h"
#include "DocCapture.h"
#include "DumpRecordPrinter.h"
#include "LogDatabaseBlock.h"
#include "LumbrixDoc.h"
#include "MscViewIndex.h"
#include "PsModuleTable.h"
#include "RunProgram.h"
#include "SimCapture.h"
#include "SimTarget.h"
#include "TempDir.h"
#include "WorksheetFilters.h"
#include "commModule.h"

namespace {

const int64_t kEndToEndBound = 120000; // generous bound of every wait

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

// The printer's PS records, counted by what the document files them into: the
// chart takes the records of the chart kinds, a module's list the records it
// sent. Read once the capture's threads have ended.
struct PsCountingPrinter final : PsRecordReceiver {
    explicit PsCountingPrinter(DumpRecordPrinter& printer) : printer(printer) {}
    void OnPsRecord(const PS_Trc_Prim& record) override {
        printer.OnPsRecord(record);
        ++records;
        if (IsPsChartKind(record.kind))
            ++chartRecords;
        if (record.srcModId != 0xFFFFFFFFu)
            ++bySource[static_cast<int32_t>(record.srcModId)];
    }
    DumpRecordPrinter& printer;
    int32_t records = 0;
    int32_t chartRecords = 0;
    std::map<int32_t, int32_t> bySource;
};

// The chart rows and PS lists of a log document.
struct DocTables {
    int32_t chartRows = 0;
    bool chartInRecordOrder = true;
    std::set<int32_t> chartModules;
    int32_t integrated = 0;
    std::map<int32_t, int32_t> bySource; // the listed modules' counts
};

DocTables TablesOf(CLumbrixDoc& doc, const std::set<int32_t>& listed) {
    ALockGuard lock(doc.RecordLock());
    DocTables t;
    const MscViewIndex& chart = doc.MscIndex();
    t.chartRows = chart.GetCount();
    for (int32_t row = 1; row < t.chartRows; ++row)
        t.chartInRecordOrder = t.chartInRecordOrder && chart.GetRecord(row - 1) < chart.GetRecord(row);
    t.chartModules = chart.Modules();
    t.integrated = doc.PsModules().GetMessageCount(PSModuleTable::kIntegratedKey);
    for (int32_t key : listed)
        if (const int32_t n = doc.PsModules().GetMessageCount(key))
            t.bySource[key] = n;
    return t;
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
    PsCountingPrinter livePs(live.printer);
    std::set<int32_t> listed; // the modules with a PS list open
    DocTables capturedTables;
    std::string capturePath;
    {
        CLumbrixDoc doc(host);
        doc.Container().host.frameStoredLogs = frameStored;
        ASSERT_TRUE(LoadDatabaseFile(LUMBRIX_SAMPLE_DB, doc.Engine(), &error)) << error;
        // A new capture file, as a connect makes it (a temporary name).
        ASSERT_TRUE(doc.OpenLogFile(1, nullptr, 0)) << (host.messages.empty() ? "" : host.messages.back());
        capturePath = doc.CapturePath();
        ASSERT_FALSE(capturePath.empty());
        doc.Engine().waitTimes.generalAck = kEndToEndBound;

        // The PS view of every record and one per module of the database are
        // open: their lists fill as the records come.
        {
            ALockGuard lock(doc.RecordLock());
            doc.PsModules().AddModule(PSModuleTable::kIntegratedKey, nullptr, 5, "");
            for (const auto& [key, module] : doc.Engine().filterSet.psModules) {
                doc.PsModules().AddModule(key, nullptr, 5, "");
                listed.insert(key);
            }
        }
        ASSERT_FALSE(listed.empty());

        DocCapture capture(doc);
        capture.SetObserver(&live.printer, &live.printer, &livePs, &live.printer);
        ASSERT_EQ(capture.Connect(slave), commModule::kRunning);
        int out = 0;
        ASSERT_TRUE(doc.Engine().SetPrimModFilter(false, &out));
        ASSERT_TRUE(doc.Engine().generalAckEvent.Wait(kEndToEndBound));

        // The first save while the stream runs.
        const SimStreamTotals totals = target.Schedule().Totals(options.frames);
        ASSERT_TRUE(capture.counts.WaitFor(
            [&](const CaptureCounts& c) { return c.l1 >= totals.l1Records / 3; }, kEndToEndBound));
        doc.SetModifiedFlag(true);
        ASSERT_TRUE(doc.DoSave(logPath, true)) << (host.messages.empty() ? "" : host.messages.back());
        EXPECT_TRUE(doc.CapturePath().empty());
        EXPECT_EQ(doc.GetLogPath(), logPath);
        EXPECT_FALSE(std::filesystem::exists(capturePath));

        // The rest of the stream, then the second save.
        ASSERT_TRUE(target.WaitStreamed(kEndToEndBound));
        ASSERT_TRUE(capture.counts.WaitFor(
            [&](const CaptureCounts& c) {
                return c.l1 >= totals.l1Records + totals.l1Losses && c.primitives >= totals.primitives;
            },
            kEndToEndBound));
        capture.Disconnect();
        // The records went through the document's record handlers: the
        // chart has a row per chart record, in record order, and the PS
        // lists count every record and each module the records it sent.
        capturedTables = TablesOf(doc, listed);
        EXPECT_EQ(capturedTables.chartRows, livePs.chartRecords);
        EXPECT_GT(capturedTables.chartRows, 100);
        EXPECT_TRUE(capturedTables.chartInRecordOrder);
        EXPECT_GE(capturedTables.chartModules.size(), 2u);
        EXPECT_EQ(capturedTables.integrated, livePs.records);
        std::map<int32_t, int32_t> sentByListed;
        for (const auto& [key, n] : livePs.bySource)
            if (listed.count(key))
                sentByListed[key] = n;
        EXPECT_FALSE(sentByListed.empty());
        EXPECT_EQ(capturedTables.bySource, sentByListed);
        doc.SetModifiedFlag(true);
        ASSERT_TRUE(doc.DoSave(logPath, true)) << (host.messages.empty() ? "" : host.messages.back());
        ASSERT_TRUE(doc.WriteInfoBlock());
    } // closed
    target.Stop();

    // The saved log gives the chart and the module lists back as they were.
    {
        CLumbrixDoc opened(host);
        ASSERT_TRUE(opened.Container().OpenExistingLog(logPath, opened.SectionReaders()))
            << opened.Container().LastError();
        const DocTables back = TablesOf(opened, listed);
        EXPECT_EQ(back.chartRows, capturedTables.chartRows);
        EXPECT_EQ(back.chartModules, capturedTables.chartModules);
        EXPECT_EQ(back.bySource, capturedTables.bySource);
    }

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

// Two variables read during a capture: each reply record names its own
// variable when the saved log is opened again and when a separate process
// prints it, although the engine that decodes the stored records then has
// read nothing (or read the other variable last).
TEST_P(LogEndToEnd, VariableReadsKeepTheirNamesInTheSavedLog) {
    SimTargetOptions options;
    options.frames = 300;
    SimTarget target(targetDb_.primaryDb, targetDb_.l1Groups, options);
    std::string error;
    const std::string slave = target.OpenPty(&error);
    ASSERT_FALSE(slave.empty()) << error;
    ASSERT_TRUE(target.Start());

    const std::vector<std::string> names = {"g_serving_plmn", "g_meas_table"};
    const std::string logPath = dir_.File("reads.lmg");
    ConsoleDocHost host;
    host.quiet = true;
    host.loggingMode = 1;
    host.loggingState = 3;
    {
        CLumbrixDoc doc(host);
        doc.Container().host.frameStoredLogs = GetParam();
        ASSERT_TRUE(LoadDatabaseFile(LUMBRIX_SAMPLE_DB, doc.Engine(), &error)) << error;
        ASSERT_TRUE(doc.OpenLogFile(1, nullptr, 0)) << (host.messages.empty() ? "" : host.messages.back());
        DocCapture capture(doc);
        ASSERT_EQ(capture.Connect(slave), commModule::kRunning);
        for (const std::string& name : names) {
            const auto it = doc.Engine().globalVariables.find(name);
            ASSERT_NE(it, doc.Engine().globalVariables.end()) << name;
            std::vector<uint8_t> value(static_cast<size_t>(it->second.byteSize));
            int expected = static_cast<int>(value.size());
            ASSERT_TRUE(doc.Engine().ReadGlobalVariable(it->second, value.data(), &expected)) << name;
        }
        ASSERT_TRUE(target.WaitStreamed(kEndToEndBound));
        capture.Disconnect();
        doc.SetModifiedFlag(true);
        ASSERT_TRUE(doc.DoSave(logPath, true)) << (host.messages.empty() ? "" : host.messages.back());
        ASSERT_TRUE(doc.WriteInfoBlock());
    }
    target.Stop();

    std::vector<std::string> reopened;
    {
        ConsoleDocHost openingHost; // a log opened as the program opens one
        openingHost.quiet = true;
        CLumbrixDoc opened(openingHost);
        ASSERT_TRUE(opened.OnOpenDocument(logPath))
            << (openingHost.messages.empty() ? "" : openingHost.messages.back());
        PS_Trc_PrimDB& ps = opened.Hub().GetPsDB();
        PS_Trc_Prim r;
        for (int64_t i = 0; i < ps.GetCount(); ++i) {
            ASSERT_TRUE(ps.GetRecord(i, r, false)) << i;
            // The stream's own raw-data traces carry no variable name.
            if (r.kind == kPsRawData && r.peerLen > 2 &&
                std::string_view(reinterpret_cast<const char*>(r.peerMsg.get()), 2) == "g_")
                reopened.emplace_back(reinterpret_cast<const char*>(r.peerMsg.get()),
                                      strnlen(reinterpret_cast<const char*>(r.peerMsg.get()), r.peerLen));
        }
    }
    EXPECT_EQ(reopened, names);

    const ProgramRun run = RunCommand(LUMBRIX_LOGDUMP_EXE, {logPath}, dir_.Path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> printed;
    auto lines = LinesByKind(run.out);
    for (const std::string& line : lines["PS"]) {
        const size_t peer = line.find(" peer=");
        if (line.find(" kind=" + std::to_string(kPsRawData) + " ") == std::string::npos || peer == std::string::npos)
            continue;
        const std::string hex = line.substr(peer + 6, line.find(' ', peer + 6) - peer - 6);
        std::string text;
        for (size_t k = 0; k + 1 < hex.size(); k += 2)
            text.push_back(static_cast<char>(std::stoi(hex.substr(k, 2), nullptr, 16)));
        if (text.rfind("g_", 0) == 0)
            printed.push_back(text.c_str());
    }
    EXPECT_EQ(printed, names);
}

INSTANTIATE_TEST_SUITE_P(BothFormats, LogEndToEnd, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "FrameStored" : "StoredRecords";
                         });

} // namespace
