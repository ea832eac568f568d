// Connect and disconnect end to end: the application object connects through
// the serial transport to the simulated target on a pseudo-terminal, records
// reach the document, the off-line parse records and names its raw dump, and
// a dump opened with "Open Dump File" replays with the database it carries.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

#include "ConnectRig.h"
#include "RuzIruLibrary.h"
#include "CommonHelpers.h"
#include "L1Statistics.h"
#include "LogDatabaseBlock.h"
#include "LoopbackTarget.h"
#include "MainCommandIds.h"
#include "PSStatistics.h"
#include "ProgramFolder.h"
#include "SimTarget.h"
#include "Time.h"
#include "TempDir.h"
#include "commModule.h"

namespace {

const int64_t kBound = 120000; // generous bound of every wait

// Waits until done() holds; false after timeoutMs.
bool WaitUntil(const std::function<bool()>& done, int64_t timeoutMs = kBound) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

struct ByteCounts {
    int64_t l1 = 0;
    int64_t ps = 0;
};

// The layer-1 and PS payload bytes a host takes from the first frames of a
// schedule (without flow-control escapes, read from the wire bytes
// themselves), from the version report the target opens its stream with and
// from its acknowledgements (every command sent here is acknowledged so).
ByteCounts PayloadBytes(const SimTarget& target, uint64_t frames, const TargetTypeDB& db) {
    ByteCounts counts;
    auto add = [&](const Bytes& wire) {
        if (wire.empty())
            return;
        if (wire[0] == 0xA5) {
            counts.l1 += wire[1] | (wire[2] << 8);
            return;
        }
        // 0x55: 0x5A escapes after the lead; the length counts the type byte.
        Bytes plain;
        for (size_t k = 1; k < wire.size(); ++k) {
            if (wire[k] == 0x5A && k + 1 < wire.size()) {
                plain.push_back(wire[k + 1] == 0x01 ? 0x55 : wire[k + 1]);
                ++k;
            } else {
                plain.push_back(wire[k]);
            }
        }
        counts.ps += ((plain[0] << 8) | plain[1]) - 1;
    };
    for (uint64_t i = 0; i < frames; ++i) {
        Bytes wire;
        if (target.Schedule().KindOf(i) != SimFrameKind::Corrupted && target.Schedule().AppendWire(i, wire))
            add(wire);
    }
    // The version report: two lengths, then both texts with their NULs.
    auto text = [&](const char* entry, const char* fallback) -> std::string {
        const FieldFormat* f = db.Typedefs().Find(entry);
        return f && !f->fieldName.empty() ? f->fieldName : fallback;
    };
    counts.ps += 4 + text("TARGET_HW_VERSION_FOR_LUMBRIX", "CV1200").size() + 1 +
                 text("TARGET_SW_VERSION_FOR_LUMBRIX", "CORVANE").size() + 1;
    counts.ps += static_cast<int64_t>(target.AnswersSent() * TstReportEncoder(db).QueryAck(0, 0, 1).size());
    return counts;
}

std::string ByteLine(const ByteCounts& c) {
    return "Get L1 bytes: " + std::to_string(c.l1) + ", PS bytes: " + std::to_string(c.ps) +
           " during this connection.";
}

int64_t FileSize(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
}

// The last bytes of a file.
std::string Tail(const std::string& path, size_t n) {
    const std::string whole = ReadWholeFile(path);
    return whole.size() < n ? whole : whole.substr(whole.size() - n);
}

class ConnectCapture : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(LoadDatabaseFile(LUMBRIX_SAMPLE_DB, targetDb_, &error)) << error;
    }
    // A target streaming frames of every kind; it starts on the first command.
    void StartTarget(uint64_t frames) {
        options_.frames = frames;
        options_.lossEvery = 37;
        options_.sysEvery = 29;
        options_.bytesPerSecond = 1.5e6;
        target_ = std::make_unique<SimTarget>(targetDb_.primaryDb, targetDb_.l1Groups, options_);
        std::string error;
        slave_ = target_->OpenPty(&error);
        ASSERT_FALSE(slave_.empty()) << error;
        ASSERT_TRUE(target_->Start());
    }
    void PointAtTarget(ConnectRig& rig) {
        rig.app.m_settings.comPort = DeviceToComPort(slave_);
        ASSERT_GE(rig.app.m_settings.comPort, 3000);
    }
    // Every byte the target wrote was read by the document's transport.
    void WaitAllReceived(ConnectRig& rig) {
        ASSERT_TRUE(target_->WaitStreamed(kBound));
        ASSERT_TRUE(WaitUntil([&] { return rig.Doc().Engine().Channel(0).ReceivedBytes() >= target_->BytesWritten(); }))
            << rig.Doc().Engine().Channel(0).ReceivedBytes() << " of " << target_->BytesWritten();
    }

    LumbrixTran targetDb_;
    SimTargetOptions options_;
    std::unique_ptr<SimTarget> target_;
    std::string slave_;
    TempDir dir_;
};

TEST_F(ConnectCapture, ConnectThroughTheSerialPortRecordsReachTheDocumentAndDisconnectLogsTheTrueByteCounts) {
    StartTarget(3000);
    ConnectRig rig;
    ASSERT_TRUE(rig.ChooseLogging());
    PointAtTarget(rig);

    // The connect command is the first command: the target starts streaming.
    rig.app.OnConnect();
    ASSERT_EQ(rig.app.m_loggingState.State(), LiveState::Connected) << ::testing::PrintToString(rig.Messages());
    EXPECT_TRUE(rig.Messages().empty());
    EXPECT_TRUE(rig.Logged("Use UART -- Port: " + slave_ + ", baudrate: 921600, flow control: Hardware."));
    // A measured stretch of time for the average throughput.
    bool psSeen = false, l1Seen = false;
    rig.Doc().Engine().GetThroughput(psSeen, l1Seen, GetTickCount() - 1000);

    WaitAllReceived(rig);
    const SimStreamTotals totals = target_->Schedule().Totals(options_.frames);
    const ByteCounts expected = PayloadBytes(*target_, options_.frames, targetDb_.primaryDb);
    LoggingDB& hub = rig.Doc().Hub();
    ASSERT_TRUE(WaitUntil([&] {
        return hub.GetL1DB().GetCount() >= static_cast<int64_t>(totals.l1Records + totals.l1Losses) &&
               hub.GetPsDB().GetCount() >= static_cast<int64_t>(totals.primitives + totals.psLosses) &&
               hub.GetSysDB().GetCount() >= static_cast<int64_t>(totals.sysTraces) &&
               L1Statistics::Global().Bytes() >= expected.l1 && PSStatistics::Global().Bytes() >= expected.ps;
    })) << hub.GetL1DB().GetCount() << " L1, " << hub.GetPsDB().GetCount() << " PS records";
    EXPECT_EQ(hub.GetL1DB().GetCount(), static_cast<int64_t>(totals.l1Records + totals.l1Losses));
    EXPECT_EQ(hub.GetSysDB().GetCount(), static_cast<int64_t>(totals.sysTraces));

    ASSERT_TRUE(rig.app.Disconnect("", false, ""));
    EXPECT_EQ(rig.app.m_loggingState.State(), LiveState::Disconnected);
    EXPECT_TRUE(rig.Logged(ByteLine(expected))) << rig.LoggedStartingWith("Get L1 bytes") << " want " << ByteLine(expected);
    EXPECT_NE(rig.LoggedStartingWith("Average throughput: "), "");
    EXPECT_FALSE(rig.Doc().Engine().IsLinkActive());
}

TEST_F(ConnectCapture, OfflineParseRecordsTheRawDumpAndNamesItAtDisconnect) {
    struct Case {
        const char* name;
        bool autoSave;
        bool saveDialogAnswers;
        // Expected names: in the case's folder, or with a "program:" mark in
        // the program folder.
        std::string recorded;
        std::string final;
        bool keptMessage;
    };
    // The raw dump kept by the second case is not written over by the third.
    const Case cases[] = {
        {"automatic base with number 1 taken", true, false, "B_2.dmp", "B_2.dmp", false},
        {"no base, the save dialog cancelled", false, false, "program:Lumbrix_Raw.dmp", "program:Lumbrix_Raw.dmp",
         true},
        {"no base, a name chosen", false, true, "program:Lumbrix_Raw_2.dmp", "chosen.dmp", false},
    };
    auto where = [](const TempDir& folder, const std::string& name) {
        return name.rfind("program:", 0) == 0 ? ProgramFilePath(name.substr(8)) : folder.File(name);
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        StartTarget(400);
        ConnectRig rig;
        ASSERT_TRUE(rig.ChooseLogging());
        PointAtTarget(rig);
        const std::string base = folder.File("B");
        if (c.autoSave) {
            rig.app.m_settings.autoSaveEnabled = 1;
            rig.app.m_settings.autoSaveBase = base;
            ASSERT_TRUE(WriteWholeFile(base + "_1.dmp", "taken"));
        }
        rig.windows.saveFileAnswers = c.saveDialogAnswers;
        rig.windows.saveFilePath = folder.File("chosen.dmp");
        const std::string recorded = where(folder, c.recorded);
        const std::string final = where(folder, c.final);

        rig.app.OnConnectOffline();
        ASSERT_EQ(rig.app.m_loggingState.State(), LiveState::Connected) << ::testing::PrintToString(rig.Messages());
        LumbrixTran& engine = rig.Doc().Engine();
        EXPECT_EQ(engine.psDumpPath, recorded);
        if (c.autoSave) {
            EXPECT_EQ(engine.l1DumpPath, base + "_L1_2.dmp");
            EXPECT_EQ(engine.asmDumpPath, base + "_ASM_2.dmp");
        }
        EXPECT_TRUE(rig.Logged("Connect (offline)."));
        WaitAllReceived(rig);

        rig.windows.calls.clear();
        ASSERT_TRUE(rig.app.Disconnect("", false, "")) << ::testing::PrintToString(rig.Messages());
        EXPECT_EQ(rig.app.m_loggingState.State(), LiveState::Disconnected);
        EXPECT_EQ(rig.Called("AskSaveFilePath Dump file (*.dmp)|*.dmp||"), !c.autoSave);
        EXPECT_EQ(rig.app.m_strRawDumpFile, final);
        if (c.keptMessage)
            EXPECT_EQ(rig.Messages(), std::vector<std::string>{"The recorded dump file is kept as " + recorded + "."});
        else
            EXPECT_TRUE(rig.Messages().empty());
        // The final file holds the whole stream and the trailer with the
        // database; a moved file is gone from where it was recorded.
        EXPECT_GE(FileSize(final), static_cast<int64_t>(target_->BytesWritten()));
        EXPECT_EQ(Tail(final, 16).substr(0, 4), "DMPV");
        std::string database;
        ASSERT_TRUE(rig.app.CheckDumpFileVersion(final, database));
        LumbrixTran loaded;
        std::string error;
        EXPECT_TRUE(LoadDatabaseFile(database, loaded, &error)) << error;
        EXPECT_EQ(FileExists(recorded) != 0, recorded == final);
        EXPECT_EQ(ReadWholeFile(base + "_1.dmp"), c.autoSave ? "taken" : "");
        if (round == 2)
            EXPECT_EQ(Tail(ProgramFilePath("Lumbrix_Raw.dmp"), 16).substr(0, 4), "DMPV");
        target_->Stop();
        ++round;
    }
    EXPECT_EQ(round, 3);
}

TEST_F(ConnectCapture, ADumpOpenedWithoutADocumentReplaysWithTheDatabaseItCarries) {
    StartTarget(2000);
    const std::string dump = dir_.File("capture_1.dmp");
    {
        // The dump: an off-line parse with an automatic base.
        ConnectRig rig;
        ASSERT_TRUE(rig.ChooseLogging());
        PointAtTarget(rig);
        rig.app.m_settings.autoSaveEnabled = 1;
        rig.app.m_settings.autoSaveBase = dir_.File("capture");
        rig.app.OnConnectOffline();
        ASSERT_EQ(rig.app.m_loggingState.State(), LiveState::Connected) << ::testing::PrintToString(rig.Messages());
        WaitAllReceived(rig);
        ASSERT_TRUE(rig.app.Disconnect("", false, ""));
        ASSERT_EQ(rig.app.m_strRawDumpFile, dump);
    }

    // A fresh program: no document, no database path.
    ConnectRig rig;
    rig.app.m_settings.databasePath.clear();
    rig.windows.openFilePath = dump;
    rig.app.OnConnectionCommand(kCmdOpenDumpFile);
    ASSERT_NE(rig.app.CurrentDocument(), nullptr) << ::testing::PrintToString(rig.Messages());
    // The database comes out of the dump into the private dump folder; the
    // dump carries no codec library, so none lies beside it.
    std::string extracted, library;
    rig.app.RuzIru().GetDumpTempPaths(extracted, library);
    EXPECT_EQ(rig.app.m_settings.databasePath, extracted);
    EXPECT_TRUE(FileExists(extracted));
    EXPECT_FALSE(FileExists(library));
    EXPECT_TRUE(rig.Called("AskOpenFilePath Dump file (*.dmp)|*.dmp||"));
    EXPECT_TRUE(rig.app.m_bReadingDumpFile);
    EXPECT_EQ(rig.services.targetTools.log.CountNamed("RunReadDumpFile"), 1u);
    EXPECT_EQ(rig.app.m_loggingState.State(), LiveState::Disconnected);
    EXPECT_FALSE(rig.app.IsDumpReadingActive());
    EXPECT_EQ(rig.Doc().TitlePath(), dump);

    const SimStreamTotals totals = target_->Schedule().Totals(options_.frames);
    LoggingDB& hub = rig.Doc().Hub();
    EXPECT_EQ(hub.GetL1DB().GetCount(), static_cast<int64_t>(totals.l1Records + totals.l1Losses));
    EXPECT_EQ(hub.GetSysDB().GetCount(), static_cast<int64_t>(totals.sysTraces));
    EXPECT_GE(hub.GetPsDB().GetCount(), static_cast<int64_t>(totals.primitives + totals.psLosses));
    EXPECT_TRUE(rig.Logged(ByteLine(PayloadBytes(*target_, options_.frames, targetDb_.primaryDb))))
        << rig.LoggedStartingWith("Get L1 bytes");
}

} // namespace

namespace {

TEST_F(ConnectCapture, ADocumentClosedWhileRecordsFlowStopsItsLinkFirst) {
    StartTarget(0); // endless
    ConnectRig rig;
    ASSERT_TRUE(rig.ChooseLogging());
    PointAtTarget(rig);
    rig.app.OnConnect();
    ASSERT_EQ(rig.app.m_loggingState.State(), LiveState::Connected) << ::testing::PrintToString(rig.Messages());
    LoggingDB& hub = rig.Doc().Hub();
    ASSERT_TRUE(WaitUntil([&] { return hub.GetL1DB().GetCount() > 1000; }));
    // The program quits while connected: the document goes with the link
    // still delivering records; its decoders must be stopped before its
    // stores and locks are gone (the sanitizers catch a late record).
    rig.app.ForgetDocument(rig.app.CurrentDocument());
    rig.windows.documents.clear();
    SUCCEED();
}

} // namespace
