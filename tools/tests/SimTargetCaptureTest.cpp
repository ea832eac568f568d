// Captures from the simulated target through the real serial transport: the
// target on a pseudo-terminal, the engine connected to its slave side, the
// frame splitter and the decoders delivering into recording receivers.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "CodecLibraryCheck.h"
#include "DumpFileDecoding.h"
#include "EMInfoDecoder.h"
#include "L1Statistics.h"
#include "LogDatabaseBlock.h"
#include "LoopbackTarget.h"
#include "MessageCodecApi.h"
#include "SimCapture.h"
#include "SimEmReports.h"
#include "SimTarget.h"
#include "SimTargetCli.h"
#include "TempDir.h"
#include "TestTargetDb.h"
#include "Time.h"
#include "commModule.h"

namespace {

// Generous bound of every wait; SIMTARGET_TEST_BOUND (ms) shortens it when debugging.
const int64_t kBound = std::getenv("SIMTARGET_TEST_BOUND") ? std::atoll(std::getenv("SIMTARGET_TEST_BOUND"))
                                                           : 120000; // generous bound of every wait

// The splitter's notice that the ring was full (the transport waited; nothing lost).
constexpr const char* kBufferFull = "Lumbrix processing buffer full!";

struct TargetDb {
    LumbrixTran engine;
    TargetDb() {
        std::string error;
        if (!LoadDatabaseFile(LUMBRIX_SAMPLE_DB, engine, &error))
            ADD_FAILURE() << error;
    }
};

int32_t CommandValue(const LumbrixTran& e, const std::string& name) {
    int32_t value = -1;
    if (const EnumContent* commands = e.primaryDb.FindEnum("tst_command_type"))
        commands->GetValue(name, value);
    return value;
}

// Everything the host must have once the whole schedule arrived.
bool AllArrived(const CaptureCounts& c, const SimStreamTotals& t) {
    return c.l1 >= t.l1Records + t.l1Losses && c.primitives >= t.primitives && c.psLosses >= t.psLosses &&
           c.psErrors >= t.corrupted;
}

std::string Describe(const CaptureCounts& c, const SimStreamTotals& t) {
    return "received l1 " + std::to_string(c.l1) + " (lost " + std::to_string(c.l1Lost) + "), primitives " +
           std::to_string(c.primitives) + ", PS losses " + std::to_string(c.psLosses) + ", PS errors " +
           std::to_string(c.psErrors) + ", other PS " + std::to_string(c.psOther) + "; sent l1 records " +
           std::to_string(t.l1Records) + " + losses " + std::to_string(t.l1Losses) + ", primitives " +
           std::to_string(t.primitives) + ", PS losses " + std::to_string(t.psLosses) + ", corrupted " +
           std::to_string(t.corrupted);
}

// The primitives must be exactly the schedule's good, unfiltered ones, in order.
void ExpectPrimitivesOfSchedule(const std::vector<PS_Trc_Prim>& ps, const SimTraceSchedule& s,
                                uint64_t frames) {
    std::vector<uint64_t> expected;
    for (uint64_t i = 0; i < frames; ++i)
        if (s.KindOf(i) == SimFrameKind::PsPrimitive && s.ModuleOn(s.SourceModule(i)))
            expected.push_back(i);
    std::vector<const PS_Trc_Prim*> got;
    for (const PS_Trc_Prim& r : ps)
        if (r.kind == kPsPrimitive)
            got.push_back(&r);
    if (got.size() != expected.size()) {
        // Name the first primitive that did not come.
        std::set<uint32_t> seen;
        for (const PS_Trc_Prim* r : got)
            seen.insert(r->frameNumber);
        for (uint64_t i : expected) {
            if (!seen.count(static_cast<uint32_t>(i))) {
                ADD_FAILURE() << "primitive " << i << " (module " << s.SourceModule(i) << ", message "
                              << s.MessageId(i) << ", " << s.LocalParameter(i).size()
                              << " local bytes) missing";
                break;
            }
        }
    }
    ASSERT_EQ(got.size(), expected.size());
    for (size_t k = 0; k < got.size(); ++k) {
        const PS_Trc_Prim& r = *got[k];
        const uint64_t i = expected[k];
        ASSERT_EQ(r.frameNumber, static_cast<uint32_t>(i)) << "primitive " << k;
        EXPECT_EQ(r.srcModId, s.SourceModule(i));
        EXPECT_EQ(r.destModId, s.DestinationModule(i));
        EXPECT_EQ(r.msgId, s.MessageId(i));
        EXPECT_EQ(r.sapId, s.SapId(i));
        const Bytes local = s.LocalParameter(i);
        ASSERT_EQ(r.localLen, local.size());
        EXPECT_TRUE(std::equal(local.begin(), local.end(), r.localParam.get())) << "primitive " << i;
    }
}

// The L1Time marks carry the schedule's frame numbers, in order.
void ExpectL1TimesOfSchedule(const std::vector<L1_Trace>& l1, const SimTraceSchedule& s, uint64_t frames) {
    std::vector<uint32_t> expected, got;
    for (uint64_t i = 0; i < frames; ++i)
        if (s.KindOf(i) == SimFrameKind::L1Trace)
            expected.push_back(s.L1FrameNumber(i));
    for (const L1_Trace& r : l1)
        if (r.recordType == 3)
            got.push_back(r.frame);
    EXPECT_EQ(got, expected);
}

// A bounded stream at a moderate rate with loss indicators and spoiled frames.
SimTargetOptions FaultyStream(uint64_t frames, uint32_t lossEvery, uint32_t corruptEvery, double rate) {
    SimTargetOptions options;
    options.frames = frames;
    options.lossEvery = lossEvery;
    options.corruptEvery = corruptEvery;
    options.bytesPerSecond = rate;
    return options;
}

class SimTargetCapture : public ::testing::Test {
protected:
    // The target and the host on one database (another build than the
    // plain sample's when given).
    void StartTarget(const SimTargetOptions& options, const std::string& database = LUMBRIX_SAMPLE_DB) {
        std::string error;
        if (database != LUMBRIX_SAMPLE_DB) {
            ASSERT_TRUE(LoadDatabaseFile(database, targetDb_.engine, &error)) << error;
        }
        target_ = std::make_unique<SimTarget>(targetDb_.engine.primaryDb, targetDb_.engine.l1Groups, options);
        slave_ = target_->OpenPty(&error);
        ASSERT_FALSE(slave_.empty()) << error;
        ASSERT_TRUE(target_->Start());
        ASSERT_TRUE(host_.LoadDatabase(database, &error)) << error;
        host_.engine.waitTimes.generalAck = kBound;
    }

    // A target at a moderate rate, connected; its stream started by the
    // module filter, whose acknowledgement is taken (so that the next
    // command's wait sees its own).
    void StartConnected(SimTargetOptions options = {}, const std::string& database = LUMBRIX_SAMPLE_DB) {
        options.bytesPerSecond = 2e5;
        ASSERT_NO_FATAL_FAILURE(StartTarget(options, database));
        ASSERT_EQ(host_.Connect(slave_), commModule::kRunning);
        int out = 0;
        ASSERT_TRUE(host_.engine.SetPrimModFilter(false, &out));
        ASSERT_TRUE(host_.engine.generalAckEvent.Wait(kBound));
        host_.engine.generalAckEvent.Reset();
        ASSERT_TRUE(target_->WaitStreamStarted(kBound));
    }

    TargetDb targetDb_;
    SimCaptureHost host_;
    std::unique_ptr<SimTarget> target_;
    std::string slave_;
    TempDir dir_;
};

// The stream with loss indicators and corrupted frames: every frame is decoded
// or accounted for; the module filter and a memory read make round trips.
TEST_F(SimTargetCapture, EveryFrameIsAccountedForAndCommandsRoundTrip) {
    const SimTargetOptions options = FaultyStream(3000, 37, 101, 2e6);
    StartTarget(options);
    ASSERT_EQ(host_.Connect(slave_), commModule::kRunning);
    L1Statistics::Global().Reset();

    // The module filter (MOD_UART off in the sample's filter set) is the first
    // command: the target applies it, acknowledges it and starts streaming.
    int out = 0;
    ASSERT_TRUE(host_.engine.SetPrimModFilter(false, &out));
    ASSERT_TRUE(host_.engine.generalAckEvent.Wait(kBound));
    EXPECT_EQ(host_.engine.ackCommandType, CommandValue(host_.engine, "TST_SET_PRIM_MOD_FILTER"));
    EXPECT_EQ(host_.engine.ackReturnCode, 1);
    ASSERT_TRUE(target_->WaitStreamStarted(kBound));
    int32_t uart = -1;
    ASSERT_TRUE(host_.engine.filterSet.FindModuleId("MOD_UART", uart));
    EXPECT_FALSE(target_->Schedule().ModuleOn(static_cast<uint32_t>(uart)));

    // A memory read in the middle of the stream, in 256-byte chunks.
    std::vector<uint8_t> memory(1000);
    ASSERT_TRUE(host_.engine.ReadMemory(0x1100, 1000, 256, memory.data(), false, 0, false, &out));
    for (uint32_t k = 0; k < memory.size(); ++k)
        ASSERT_EQ(memory[k], SimMemoryByte(0x1100 + k)) << k;
    // Sleep mode off and on again, as a target-file reading brackets itself:
    // each answered at its first send.
    ASSERT_TRUE(host_.engine.SetSleepMode(false, &out));
    EXPECT_EQ(host_.engine.sleepModeState, 0);
    ASSERT_TRUE(host_.engine.SetSleepMode(true, &out));
    EXPECT_EQ(host_.engine.sleepModeState, 1);

    ASSERT_TRUE(target_->WaitStreamed(kBound));
    const SimStreamTotals totals = target_->Schedule().Totals(options.frames);
    EXPECT_GT(totals.filtered, 0u);
    EXPECT_GT(totals.corrupted, 0u);
    EXPECT_GT(totals.psLosses, 0u);
    EXPECT_GT(totals.l1Losses, 0u);
    ASSERT_TRUE(host_.records.WaitFor([&](const CaptureCounts& c) { return AllArrived(c, totals); }, kBound))
        << Describe(host_.records.Counts(), totals);
    host_.Disconnect();

    const CaptureCounts c = host_.records.Counts();
    EXPECT_EQ(c.l1, totals.l1Records + totals.l1Losses);
    EXPECT_EQ(c.l1Lost, totals.l1Losses);
    EXPECT_EQ(c.primitives, totals.primitives);
    EXPECT_EQ(c.psLosses, totals.psLosses);
    EXPECT_EQ(c.psErrors, totals.corrupted);
    EXPECT_EQ(L1Statistics::Global().OverflowMessages(), static_cast<int64_t>(totals.l1LostMessages));
    ExpectPrimitivesOfSchedule(host_.records.Ps(), target_->Schedule(), options.frames);
    ExpectL1TimesOfSchedule(host_.records.L1(), target_->Schedule(), options.frames);
    // The sample's layer-1 texts mark each parameter with a lone '%': the
    // numbers stand plain ("band 5", never "band 5d"), enumerations by name.
    const std::regex start("Search start band -?[0-9]+ arfcn [0-9]+");
    const std::regex result(
        "Search arfcn [0-9]+ rssi -?[0-9]+: (SRCH_OK|SRCH_NOT_FOUND|SRCH_ABORTED|\\([0-9]+\\))");
    int starts = 0, results = 0;
    for (const L1_Trace& r : host_.records.L1()) {
        if (r.text.rfind("Search start", 0) == 0 && ++starts)
            EXPECT_TRUE(std::regex_match(r.text, start)) << r.text;
        if (r.text.rfind("Search arfcn", 0) == 0 && ++results)
            EXPECT_TRUE(std::regex_match(r.text, result)) << r.text;
    }
    EXPECT_GT(starts + results, 0);
    for (const PS_Trc_Prim& r : host_.records.Ps()) {
        if (r.kind == kPsPrimitive) {
            ASSERT_NE(r.srcModId, static_cast<uint32_t>(uart));
        }
    }
    // The version report the stream opens with.
    const std::vector<InfoText> info = host_.records.Info();
    EXPECT_TRUE(std::any_of(info.begin(), info.end(), [](const InfoText& t) {
        return t.text.find("Target version   -- HW: CV1200, SW: CORVANE.R12.0042.") != std::string::npos;
    }));
    EXPECT_EQ(target_->BadCommands(), 0u);
}

// A capture recorded as a raw dump replays to the same records with the same
// times: live records are stamped with the receive time of their bytes, the
// time the dump's index stores for them. L1, system and PS records alike.
TEST_F(SimTargetCapture, RecordedDumpReplaysToTheSameRecordsAndTimes) {
    SimTargetOptions options = FaultyStream(1500, 41, 97, 1e6);
    options.sysEvery = 11;
    StartTarget(options);
    const std::string dump = dir_.File("capture.dmp");
    ASSERT_EQ(host_.Connect(slave_, dump), commModule::kRunning);
    int out = 0;
    ASSERT_TRUE(host_.engine.SetPrimModFilter(false, &out));
    ASSERT_TRUE(target_->WaitStreamed(kBound));
    const SimStreamTotals totals = target_->Schedule().Totals(options.frames);
    ASSERT_GT(totals.sysTraces, 0u);
    auto everything = [&](const CaptureCounts& c) {
        return AllArrived(c, totals) && c.sys >= totals.sysTraces;
    };
    ASSERT_TRUE(host_.records.WaitFor(everything, kBound)) << Describe(host_.records.Counts(), totals);
    host_.Disconnect();

    CaptureRecorder replayed, replayedReads;
    DumpFileDecodingRequest request;
    request.path = dump;
    request.l1 = &replayed;
    request.ps = &replayed;
    request.ps2 = &replayedReads;
    request.sys = &replayed;
    request.text = &replayed;
    ASSERT_EQ(host_.engine.DecodeDumpFile(request), 2);

    const std::vector<L1_Trace> liveL1 = host_.records.L1(), replayL1 = replayed.L1();
    ASSERT_EQ(replayL1.size(), liveL1.size());
    std::set<FileTime> times;
    for (size_t k = 0; k < liveL1.size(); ++k) {
        ASSERT_EQ(replayL1[k].text, liveL1[k].text) << k;
        EXPECT_EQ(replayL1[k].recordType, liveL1[k].recordType);
        EXPECT_EQ(replayL1[k].frame, liveL1[k].frame);
        EXPECT_EQ(replayL1[k].moduleId, liveL1[k].moduleId) << k;
        EXPECT_EQ(replayL1[k].messageId, liveL1[k].messageId) << k;
        // Time marks carry no message of their own.
        if (liveL1[k].recordType == 3) {
            EXPECT_EQ(liveL1[k].moduleId, 0u) << k;
            EXPECT_EQ(liveL1[k].messageId, 0u) << k;
        }
        EXPECT_NE(liveL1[k].time, 0u);
        ASSERT_EQ(replayL1[k].time, liveL1[k].time) << "L1 record " << k;
        times.insert(liveL1[k].time);
    }
    // How many reads the stream takes depends on the machine's load; a
    // single receive time would make the comparison above say little.
    EXPECT_GT(times.size(), 1u) << "the capture spans several receive times";

    const std::vector<SYS_Trace> liveSys = host_.records.Sys(), replaySys = replayed.Sys();
    ASSERT_EQ(liveSys.size(), totals.sysTraces);
    ASSERT_EQ(replaySys.size(), liveSys.size());
    for (size_t k = 0; k < liveSys.size(); ++k) {
        EXPECT_EQ(liveSys[k].text, target_->Schedule().SysText(liveSys[k].frameNumber)) << k;
        EXPECT_EQ(replaySys[k].frameNumber, liveSys[k].frameNumber) << k;
        EXPECT_EQ(replaySys[k].timeStamp, liveSys[k].timeStamp);
        EXPECT_EQ(replaySys[k].text, liveSys[k].text);
        EXPECT_NE(liveSys[k].time, 0u);
        ASSERT_EQ(replaySys[k].time, liveSys[k].time) << "system trace " << k;
    }

    // Every PS record but the live link's notices that its ring was full.
    auto psRecords = [](const std::vector<PS_Trc_Prim>& all) {
        std::vector<const PS_Trc_Prim*> kept;
        for (const PS_Trc_Prim& r : all)
            if (!(r.kind == kPsErrorText && r.text == kBufferFull))
                kept.push_back(&r);
        return kept;
    };
    const std::vector<PS_Trc_Prim> livePsAll = host_.records.Ps(), replayPsAll = replayed.Ps();
    const auto livePs = psRecords(livePsAll), replayPs = psRecords(replayPsAll);
    ASSERT_EQ(replayPs.size(), livePs.size());
    for (size_t k = 0; k < livePs.size(); ++k) {
        const PS_Trc_Prim& l = *livePs[k];
        const PS_Trc_Prim& r = *replayPs[k];
        ASSERT_EQ(r.kind, l.kind) << k;
        EXPECT_EQ(r.frameType, l.frameType);
        EXPECT_EQ(r.frameNumber, l.frameNumber);
        EXPECT_EQ(r.msgId, l.msgId);
        EXPECT_EQ(r.srcModId, l.srcModId);
        EXPECT_EQ(r.text, l.text);
        ASSERT_EQ(r.localLen, l.localLen);
        if (l.localLen) {
            EXPECT_TRUE(std::equal(l.localParam.get(), l.localParam.get() + l.localLen, r.localParam.get()));
        }
        EXPECT_NE(l.time, 0u);
        ASSERT_EQ(r.time, l.time) << "PS record " << k << " (kind " << l.kind << ")";
    }
    EXPECT_EQ(replayed.Counts().primitives, totals.primitives);
    EXPECT_EQ(replayed.Counts().psErrors, totals.corrupted);
    EXPECT_EQ(replayed.Counts().sys, totals.sysTraces);
}

// As fast as the pseudo-terminal carries it: nothing is lost on the way.
TEST_F(SimTargetCapture, FullSpeedStreamLosesNothing) {
    SimTargetOptions options;
    options.frames = 40000;
    options.l1Messages = 12;
    StartTarget(options);
    ASSERT_EQ(host_.Connect(slave_), commModule::kRunning);
    target_->StartStream();
    ASSERT_TRUE(target_->WaitStreamed(kBound));
    const SimStreamTotals totals = target_->Schedule().Totals(options.frames);
    EXPECT_TRUE(host_.records.WaitFor([&](const CaptureCounts& c) { return AllArrived(c, totals); }, kBound))
        << Describe(host_.records.Counts(), totals);
    host_.Disconnect();
    const CaptureCounts c = host_.records.Counts();
    for (const PS_Trc_Prim& r : host_.records.Ps())
        if (r.kind == kPsErrorText && r.text != kBufferFull)
            ADD_FAILURE() << r.text;
    EXPECT_EQ(c.l1, totals.l1Records);
    EXPECT_EQ(c.primitives, totals.primitives);
    EXPECT_EQ(c.psErrors, 0u);
    EXPECT_EQ(c.psLosses, 0u);
    EXPECT_GT(totals.bytes, 2u * 1000 * 1000);
    ExpectPrimitivesOfSchedule(host_.records.Ps(), target_->Schedule(), options.frames);
    ExpectL1TimesOfSchedule(host_.records.L1(), target_->Schedule(), options.frames);
}

// The target program: it names its port, streams, answers a variable read.
TEST(SimTargetProgram, RunsAsAChildProcessAndAnswers) {
    SimTargetChild child;
    std::string error;
    ASSERT_TRUE(
        child.Start(LUMBRIX_SIMTARGET_EXE, {"--db", LUMBRIX_SAMPLE_DB, "--frames", "400"}, 30000, &error))
        << error;
    ASSERT_EQ(child.Port().rfind("/dev/pts/", 0), 0u) << child.Port();
    SimCaptureHost host;
    ASSERT_TRUE(host.LoadDatabase(LUMBRIX_SAMPLE_DB, &error)) << error;
    ASSERT_EQ(host.Connect(child.Port()), commModule::kRunning);
    const auto it = host.engine.globalVariables.find("g_meas_table");
    ASSERT_NE(it, host.engine.globalVariables.end());
    std::vector<uint8_t> value(static_cast<size_t>(it->second.byteSize));
    int expected = static_cast<int>(value.size());
    ASSERT_TRUE(host.engine.ReadGlobalVariable(it->second, value.data(), &expected));
    for (size_t k = 0; k < value.size(); ++k)
        EXPECT_EQ(value[k],
                  SimMemoryByte(static_cast<uint32_t>(it->second.offset + static_cast<int32_t>(k))));
    ASSERT_TRUE(
        host.records.WaitFor([](const CaptureCounts& c) { return c.primitives > 0 && c.l1 > 0; }, kBound));
    host.Disconnect();
    EXPECT_EQ(child.Stop(), 0);
}

// The program that ends by itself once its frames are out still delivers
// its last frames to a host that reads slower than it writes: it closes its
// port only after the host has read what it queued there.
TEST(SimTargetProgram, EndingByItselfDeliversTheLastFrame) {
    const std::vector<std::string> args = {"--db", LUMBRIX_SAMPLE_DB, "--frames", "1000", "--start",
                                           "now",  "--exit-when-done"};
    std::vector<const char*> argv{"lumbrix_simtarget"};
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    SimTargetCommandLine cli;
    std::string error;
    ASSERT_TRUE(ParseSimTargetCommandLine(static_cast<int>(argv.size()), argv.data(), cli, error)) << error;
    TargetDb db;
    const SimTraceSchedule schedule(db.engine.primaryDb, db.engine.l1Groups, cli.options);
    const SimStreamTotals totals = schedule.Totals(cli.options.frames);
    Bytes last;
    ASSERT_TRUE(schedule.AppendWire(cli.options.frames - 1, last));

    SimTargetChild child;
    ASSERT_TRUE(child.Start(LUMBRIX_SIMTARGET_EXE, args, 30000, &error)) << error;
    const int port = ::open(child.Port().c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(port, 0) << child.Port();
    // A slow host: small reads paced by a pause (the pause only slows the
    // reader; nothing waits on it), so the port's buffers are full when the
    // target writes its last frame. The stream ends when the target closes
    // the port.
    Bytes received;
    const uint64_t deadline = GetTickCount64() + static_cast<uint64_t>(kBound);
    while (GetTickCount64() < deadline) {
        pollfd p{port, POLLIN, 0};
        if (::poll(&p, 1, 1000) <= 0)
            continue;
        uint8_t chunk[256];
        const ssize_t got = ::read(port, chunk, sizeof chunk);
        if (got <= 0)
            break;
        received.insert(received.end(), chunk, chunk + got);
        SleepMs(5);
    }
    ::close(port);
    EXPECT_EQ(child.Stop(), 0);
    ASSERT_GE(received.size(), totals.bytes);
    EXPECT_TRUE(std::equal(last.rbegin(), last.rend(), received.rbegin()))
        << "the stream does not end with the last frame";
}

// The program's options.
TEST(SimTargetProgram, CommandLine) {
    struct Case {
        std::vector<const char*> args;
        bool ok;
    };
    const Case cases[] = {
        {{"--frames", "2k", "--rate", "1.5M", "--loss-every", "10", "--corrupt-every", "7", "--start", "now",
          "--escape-mode", "1", "--l1-messages", "3", "--memory-base", "0x2000", "--duration", "2"},
         true},
        {{"--frames"}, false},
        {{"--frames", "-3"}, false},
        {{"--frames", "1.5"}, false},
        {{"--rate", "3X"}, false},
        {{"--sys-every", "x"}, false},
        {{"--start", "later"}, false},
        {{"--escape-mode", "3"}, false},
        {{"--l1-messages", "0"}, false},
        {{"--memory-base", "0xFFFFFFFF"}, false},
        {{"--gdi-mode", "jpeg"}, false},
        {{"--gdi-mode"}, false},
        {{"--bogus"}, false},
        {{"--help"}, true},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv{"lumbrix_simtarget"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        SimTargetCommandLine cli;
        std::string error;
        EXPECT_EQ(ParseSimTargetCommandLine(static_cast<int>(argv.size()), argv.data(), cli, error), c.ok)
            << c.args[0] << " " << error;
    }
    SimTargetCommandLine cli;
    std::string error;
    const char* argv[] = {"x",   "--frames",      "2k", "--rate",        "1.5M",   "--start",
                          "now", "--escape-mode", "1",  "--memory-base", "0x2000", "--sys-every",
                          "4"};
    ASSERT_TRUE(ParseSimTargetCommandLine(13, argv, cli, error)) << error;
    EXPECT_EQ(cli.options.sysEvery, 4u);
    EXPECT_EQ(cli.options.frames, 2000u);
    EXPECT_DOUBLE_EQ(cli.options.bytesPerSecond, 1.5e6);
    EXPECT_FALSE(cli.options.startOnCommand);
    EXPECT_EQ(cli.options.escapeMode, 1);
    EXPECT_EQ(cli.options.memoryBase, 0x2000u);
    EXPECT_EQ(cli.options.gdiMode, SimGdiMode::Memory);
    // The program's stream has the WiFi lines and the layer-1 reports unless told otherwise.
    EXPECT_TRUE(cli.options.wifiLines);
    EXPECT_TRUE(cli.options.l1Reports);
    {
        SimTargetCommandLine quiet;
        const char* quietArgv[] = {"x", "--no-wifi", "--no-l1-reports"};
        ASSERT_TRUE(ParseSimTargetCommandLine(3, quietArgv, quiet, error)) << error;
        EXPECT_FALSE(quiet.options.wifiLines);
        EXPECT_FALSE(quiet.options.l1Reports);
    }
    const std::pair<const char*, SimGdiMode> modes[] = {
        {"memory", SimGdiMode::Memory}, {"normal", SimGdiMode::Normal}, {"capture", SimGdiMode::Capture}};
    for (const auto& [name, mode] : modes) {
        const char* modeArgv[] = {"x", "--gdi-mode", name};
        SimTargetCommandLine modeCli;
        ASSERT_TRUE(ParseSimTargetCommandLine(3, modeArgv, modeCli, error)) << error;
        EXPECT_EQ(modeCli.options.gdiMode, mode) << name;
    }
}

} // namespace

// Engineering mode on: the target sends its 2G, 3G, GPRS and video-telephony
// reports a few times a second as engineering-mode primitives, which an EM decoder of SIM 1 over
// the same database turns into its value groups; a per-item request leaves
// them on, engineering mode off stops them.
TEST_F(SimTargetCapture, EngineeringModeReportsFillTheDecodersGroups) {
    ASSERT_NO_FATAL_FAILURE(StartConnected());
    int out = 0;
    EXPECT_EQ(target_->EmReportsSent(), 0u);
    ASSERT_TRUE(host_.engine.EnableEmMode(&out));
    const SimEmReports kinds(host_.engine.primaryDb);
    const uint64_t wanted = kinds.Kinds().size() + 2;
    auto emRecords = [](const CaptureCounts& c) { return c.psOther; };
    ASSERT_TRUE(host_.records.WaitFor([&](const CaptureCounts& c) { return emRecords(c) >= wanted; }, kBound))
        << target_->EmReportsSent() << " sent";
    // A per-item request ("Enable All EM Info" sends one to any target) is
    // not engineering mode's end for a target that switches it as a whole.
    const EnumContent* items = host_.engine.primaryDb.FindEnum("em_info_enum");
    ASSERT_NE(items, nullptr);
    int32_t count = 0;
    ASSERT_TRUE(items->GetValue("NUM_OF_EM_INFO", count));
    const std::vector<uint8_t> everyItem(static_cast<size_t>(count), 0);
    host_.engine.generalAckEvent.Reset();
    ASSERT_TRUE(host_.engine.ConfigureEmInfo(everyItem.data(), count, 1, &out));
    ASSERT_TRUE(host_.engine.generalAckEvent.Wait(kBound));
    EXPECT_TRUE(target_->EmModeOn());
    host_.engine.generalAckEvent.Reset();
    ASSERT_TRUE(host_.engine.DisableEmMode(&out));
    ASSERT_TRUE(host_.engine.generalAckEvent.Wait(kBound)); // answered once applied
    EXPECT_FALSE(target_->EmModeOn());
    host_.Disconnect();

    EMInfoDecoder decoder;
    decoder.SetSourceModules(0, {static_cast<int32_t>(kinds.Module())});
    decoder.SetDatabase(&host_.engine.primaryDb);
    for (const PS_Trc_Prim& r : host_.records.Ps()) {
        if (r.kind == kPsEmPrimitive)
            decoder.Dispatch(r);
    }
    EXPECT_GE(decoder.DecodedReportCount(), static_cast<int64_t>(wanted));
    for (const std::string& kind : kinds.Kinds())
        EXPECT_GT(decoder.KindReportCount(EMInfoDecoder::KindIndex(kind)), 0) << kind;
    const EmValueGroups g = decoder.CopyGroups();
    EXPECT_NE(g.rrLai.cell_id, 0);
    EXPECT_NE(g.gmm.ready_timer, 0);
    EXPECT_NE(g.csceServCell.serv_cell.uarfcn_DL, 0);
    EXPECT_NE(g.vt.statistic.vt_DL_video_frame_size, 0u);
}

// A build that keeps engineering mode per item (the bus-monitor sample):
// the target reports only the items the host's request bytes switched on
// (0 start, 1 stop, 2 no change), each about once a second, its neighbour
// cells in the layout such a build's decoder reads, and the FLC pools'
// states move from report to report.
TEST_F(SimTargetCapture, EngineeringModePerItemReportsOnlyTheItemsSwitchedOn) {
    ASSERT_NO_FATAL_FAILURE(StartConnected({}, LUMBRIX_SAMPLE_BM_DB));
    LumbrixTran& e = host_.engine;
    const SimEmReports kinds(e.primaryDb);
    ASSERT_TRUE(kinds.PerItem());
    const EnumContent* items = e.primaryDb.FindEnum("em_info_enum");
    ASSERT_NE(items, nullptr);
    int32_t count = 0, flc = 0, neighbours = 0;
    ASSERT_TRUE(items->GetValue("NUM_OF_EM_INFO", count));
    ASSERT_TRUE(items->GetValue("FLC_EM_INFO", flc));
    ASSERT_TRUE(items->GetValue("CSCE_EM_NEIGH_CELL_IND_STRUCT_INFO", neighbours));
    const auto request = [&](std::initializer_list<std::pair<int32_t, uint8_t>> switches) {
        std::vector<uint8_t> bytes(static_cast<size_t>(count), 2);
        for (const auto& [item, state] : switches)
            bytes[static_cast<size_t>(item)] = state;
        int out = 0;
        e.generalAckEvent.Reset();
        ASSERT_TRUE(e.ConfigureEmInfo(bytes.data(), count, 1, &out));
        ASSERT_TRUE(e.generalAckEvent.Wait(kBound)); // answered once applied
    };
    const auto emRecords = [](const CaptureCounts& c) { return c.psOther; };
    ASSERT_NO_FATAL_FAILURE(request({{flc, 0}, {neighbours, 0}}));
    EXPECT_TRUE(target_->EmModeOn());
    ASSERT_TRUE(host_.records.WaitFor([&](const CaptureCounts& c) { return emRecords(c) >= 6; }, kBound))
        << target_->EmReportsSent() << " sent";
    // The pools stop; the neighbour cells go on.
    ASSERT_NO_FATAL_FAILURE(request({{flc, 1}}));
    const size_t flcOff = host_.records.Ps().size();
    const uint64_t before = emRecords(host_.records.Counts());
    ASSERT_TRUE(host_.records.WaitFor([&](const CaptureCounts& c) { return emRecords(c) >= before + 3; }, kBound));
    ASSERT_NO_FATAL_FAILURE(request({{neighbours, 1}}));
    EXPECT_FALSE(target_->EmModeOn());
    host_.Disconnect();

    EMInfoDecoder decoder;
    decoder.SetSourceModules(0, {static_cast<int32_t>(kinds.Module())});
    decoder.SetDatabase(&e.primaryDb);
    int32_t pools = 0;
    ASSERT_TRUE(e.primaryDb.FindEnum("flc2_pool_id_enum")->GetValue("FLC2_POOL_TOTAL", pools));
    decoder.Reset(pools, 7);
    const int flcKind = EMInfoDecoder::KindIndex("FLC_EM_INFO");
    const int neighbourKind = EMInfoDecoder::KindIndex("CSCE_EM_NEIGH_CELL_IND_STRUCT_INFO");
    std::set<std::string> poolStates;
    int64_t flcAfterOff = 0;
    const std::vector<PS_Trc_Prim> ps = host_.records.Ps();
    for (size_t i = 0; i < ps.size(); ++i) {
        if (ps[i].kind != kPsEmPrimitive)
            continue;
        const int64_t flcBefore = decoder.KindReportCount(flcKind);
        decoder.Dispatch(ps[i]);
        if (decoder.KindReportCount(flcKind) == flcBefore)
            continue;
        poolStates.insert(decoder.GetFlcPoolStatusText(0));
        flcAfterOff += i >= flcOff;
    }
    EXPECT_GE(decoder.KindReportCount(flcKind), 2);
    EXPECT_EQ(flcAfterOff, 0) << "pool reports after their item was switched off";
    EXPECT_GE(decoder.KindReportCount(neighbourKind), 3);
    EXPECT_EQ(decoder.DecodedReportCount(),
              decoder.KindReportCount(flcKind) + decoder.KindReportCount(neighbourKind))
        << "reports of items never switched on";
    EXPECT_GE(poolStates.size(), 2u) << testing::PrintToString(poolStates);
    EXPECT_FALSE(poolStates.count("")) << "a pool report without the pool's state";
    const CsceEmNeighCellInfo& cells = decoder.CopyGroups().csceNeighCell;
    EXPECT_EQ(cells.neigh_cells_count, 1);
    EXPECT_EQ(cells.neigh_cells[0].psc, 120);
}

// The primitives the windows inject: the video-telephony configuration is
// answered with the target's configuration and a set request changes the
// choices it does not leave at -1; the end of a validation test case comes
// back from its module; a quick screen capture is answered with the path of
// the JPEG the target left.
TEST_F(SimTargetCapture, InjectedPrimitivesAndTheQuickCaptureAreAnswered) {
    SimTargetOptions options;
    options.echoDelayMs = 0;
    ASSERT_NO_FATAL_FAILURE(StartConnected(options));
    int out = 0;
    LumbrixTran& e = host_.engine;
    const EnumContent* messages = e.primaryDb.GetMsgTypeEnum();
    ASSERT_NE(messages, nullptr);
    int32_t getReq = 0, getRsp = 0, setReq = 0, stop = 0, l4c = 0;
    ASSERT_TRUE(messages->GetValue("MSG_ID_MMI_VT_EM_GET_CONFIG_REQ", getReq));
    ASSERT_TRUE(messages->GetValue("MSG_ID_MMI_VT_EM_GET_CONFIG_RSP", getRsp));
    ASSERT_TRUE(messages->GetValue("MSG_ID_MMI_VT_EM_SET_CONFIG_REQ", setReq));
    ASSERT_TRUE(messages->GetValue("MSG_ID_DPS_TEST_STOP_REQ", stop));
    ASSERT_TRUE(e.FindModuleId("MOD_L4C", l4c));
    // The configuration comes only as an answer: never in the ordinary stream.
    for (uint64_t i = 0; i < 4000; ++i)
        ASSERT_NE(target_->Schedule().MessageId(i), static_cast<uint32_t>(getRsp)) << i;
    const int32_t configAt = e.primaryDb.GetFieldOffset("em_config", "mmi_vt_em_get_config_rsp_struct", 0);
    const DataFormat* config = e.primaryDb.FindStruct("vt_em_config_struct", false);
    ASSERT_GE(configAt, 0);
    ASSERT_NE(config, nullptr);
    // The n-th answer of a message (0 based) from MOD_L4C back to the
    // injection's source (-1 in the injection header's 16 bits, as wide as
    // the stream's header keeps it), once it arrived.
    const FieldFormat* destField =
        e.primaryDb.FindStruct("tst_log_prim_header_struct", false)->FindField("dest_mod_id");
    ASSERT_NE(destField, nullptr);
    const uint32_t noModule = destField->byteSize >= 2 ? 0xFFFFu : 0xFFu;
    auto answer = [&](int32_t msg, size_t n, PS_Trc_Prim& found) {
        return host_.records.WaitFor(
            [&](const CaptureCounts&) {
                size_t seen = 0;
                for (const PS_Trc_Prim& r : host_.records.Ps()) {
                    if (r.kind == kPsPrimitive && r.msgId == static_cast<uint32_t>(msg) &&
                        r.srcModId == static_cast<uint32_t>(l4c) && r.destModId == noModule && seen++ == n) {
                        found = r;
                        return true;
                    }
                }
                return false;
            },
            kBound);
    };
    auto choice = [&](const PS_Trc_Prim& r, const char* field) {
        const FieldFormat* f = config->FindField(field);
        EXPECT_NE(f, nullptr) << field;
        const size_t at = static_cast<size_t>(configAt + (f ? f->offset : 0));
        return at < r.localLen ? static_cast<int8_t>(r.localParam.get()[at]) : -2;
    };

    ASSERT_TRUE(e.InjectPrimitive(-1, l4c, getReq, -1, nullptr, 0, nullptr, 0));
    PS_Trc_Prim first;
    ASSERT_TRUE(answer(getRsp, 0, first));
    EXPECT_EQ(choice(first, "mux_level_choice"), 3);
    EXPECT_EQ(choice(first, "wnsrp_choice"), 1);
    EXPECT_EQ(choice(first, "h264_support"), 0);

    // Apply: the terminal type becomes slave (2), every other choice -1.
    const DataFormat* set = e.primaryDb.FindStruct("mmi_vt_em_set_config_req_struct", false);
    ASSERT_NE(set, nullptr);
    std::vector<uint8_t> request(static_cast<size_t>(set->byteSize), 0);
    std::fill(request.begin() + configAt, request.begin() + configAt + config->byteSize, 0xFF);
    request[static_cast<size_t>(configAt + config->FindField("terminal_type_choice")->offset)] = 2;
    ASSERT_TRUE(e.InjectPrimitive(-1, l4c, setReq, -1, request.data(), static_cast<int>(request.size()), nullptr, 0));
    ASSERT_TRUE(e.InjectPrimitive(-1, l4c, getReq, -1, nullptr, 0, nullptr, 0));
    PS_Trc_Prim second;
    ASSERT_TRUE(answer(getRsp, 1, second));
    EXPECT_EQ(choice(second, "terminal_type_choice"), 2);
    EXPECT_EQ(choice(second, "mux_level_choice"), 3) << "left as it was";

    ASSERT_TRUE(e.InjectPrimitive(-1, l4c, stop, -1, nullptr, 0, nullptr, 0));
    PS_Trc_Prim stopped;
    EXPECT_TRUE(answer(stop, 0, stopped));

    ASSERT_TRUE(e.QuickCaptureScreen(7, &out));
    ASSERT_TRUE(host_.records.WaitFor(
        [&](const CaptureCounts&) {
            for (const PS_Trc_Prim& r : host_.records.Ps())
                if (r.kind == kPsScreenImage && r.traceId == 7)
                    return true;
            return false;
        },
        kBound));
    for (const PS_Trc_Prim& r : host_.records.Ps()) {
        if (r.kind != kPsScreenImage)
            continue;
        EXPECT_EQ(r.msgId, 0xFFFFFFFFu) << "a capture: status -1";
        std::string path;
        for (uint16_t k = 0; k + 1 < r.localLen; k += 2)
            path.push_back(static_cast<char>(r.localParam.get()[k]));
        Bytes jpeg;
        ASSERT_TRUE(target_->TargetFile(path, jpeg)) << path;
        ASSERT_GE(jpeg.size(), 4u);
        EXPECT_EQ(jpeg[0], 0xFF);
        EXPECT_EQ(jpeg[1], 0xD8);
    }
    host_.Disconnect();
}

// An open-ended stream of the program carries the layer-1 Tx power and
// sleep-mode reports, a tick's worth every TDMA block, among the ordinary
// layer-1 frames: the capture decodes them to the texts the document reads.
TEST_F(SimTargetCapture, OpenEndedStreamCarriesTheLayerOneReports) {
    SimTargetOptions options = ProgramSimTargetOptions();
    options.bytesPerSecond = 2e5;
    StartTarget(options);
    ASSERT_EQ(host_.Connect(slave_), commModule::kRunning);
    target_->StartStream();
    ASSERT_TRUE(target_->WaitStreamStarted(kBound));
    // Two seconds of reports: two calibration results.
    auto texts = [&](const char* start) {
        size_t n = 0;
        for (const L1_Trace& r : host_.records.L1())
            n += r.text.rfind(start, 0) == 0 ? 1 : 0;
        return n;
    };
    ASSERT_TRUE(host_.records.WaitFor([&](const CaptureCounts&) { return texts("2G_SM: fmResult: ") >= 2; }, kBound));
    host_.Disconnect();
    EXPECT_GE(target_->L1ReportFramesSent(), 54u);
    const std::regex txPower("TX power [0-9]+ (NB|AB)");
    std::set<std::string> powers;
    size_t locks = 0;
    for (const L1_Trace& r : host_.records.L1()) {
        if (r.text.rfind("TX power", 0) == 0) {
            EXPECT_TRUE(std::regex_match(r.text, txPower)) << r.text;
            powers.insert(r.text);
        }
        if (r.text.rfind("state=", 0) == 0) {
            ++locks;
            EXPECT_TRUE(std::regex_match(r.text, std::regex("state=(lock|unlock) smDis=0x[0-9A-F]+ idx=[0-9] Flag=[01] "
                                                            "API=0x[0-9A-F]+")))
                << r.text;
        }
    }
    EXPECT_GE(powers.size(), 3u) << "the power moves";
    EXPECT_GE(locks, 2u);
    EXPECT_GE(texts("S_AGCNB AntPower "), 54u);
    EXPECT_GE(texts("TAC : error-sum "), 5u);
    EXPECT_GE(texts("2G_SM: RTOS_WakeUp="), 1u);
}

// The older build's sample database: the first TBF layout (the decoder reads
// it as such, the simulated target fills it) and no modem types; everything
// else as the current build's.
TEST(SampleDatabases, TheOlderBuildHasTheFirstTbfLayoutAndNoModemTypes) {
    LumbrixTran current, old;
    std::string error;
    ASSERT_TRUE(LoadDatabaseFile(LUMBRIX_SAMPLE_DB, current, &error)) << error;
    ASSERT_TRUE(LoadDatabaseFile(LUMBRIX_SAMPLE_OLD_DB, old, &error)) << error;
    for (LumbrixTran* e : {&current, &old}) {
        const bool isOld = e == &old;
        SCOPED_TRACE(isOld ? "old" : "current");
        EMInfoDecoder decoder;
        decoder.SetDatabase(&e->primaryDb);
        EXPECT_EQ(decoder.IsOldTbfLayout(), isOld);
        EXPECT_EQ(e->primaryDb.FindEnum("@modem_type") == nullptr, isOld);
        EXPECT_NE(e->primaryDb.FindStruct("rr_em_tbf_status_struct", false), nullptr);
        const SimEmReports sim(e->primaryDb);
        EXPECT_EQ(std::count(sim.Kinds().begin(), sim.Kinds().end(), "RR_EM_TBF_INFO"), 1);
        EXPECT_EQ(std::count(sim.Kinds().begin(), sim.Kinds().end(), "RR_EM_BLK_INFO"), isOld ? 0 : 1);
        EXPECT_NO_THROW(SimTarget(e->primaryDb, e->l1Groups, ProgramSimTargetOptions()));
    }
}

// The sample database's codec library: it passes the version check against
// the sample database and a database of its build (and fails it against
// another build's), unpacks the
// packed PDUs the simulated target sends into a structure the database
// names for its id, and packs the message-instance structures the PC-side
// database gives ids to.
TEST_F(SimTargetCapture, SampleCodecLibraryUnpacksTheTargetsPackedPdus) {
    void* codec = dlopen(LUMBRIX_SAMPLE_CODEC, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(codec, nullptr) << dlerror();
    struct Closer {
        void* h;
        ~Closer() { dlclose(h); }
    } closer{codec};
    auto verno = reinterpret_cast<get_ruziru_verno_fn>(dlsym(codec, "get_ruziru_verno"));
    auto unpack = reinterpret_cast<msg_peer_unpack_fn>(dlsym(codec, "msg_peer_unpack"));
    auto dealloc = reinterpret_cast<struct_dealloc_fn>(dlsym(codec, "struct_dealloc"));
    auto pack = reinterpret_cast<struct_pack_fn>(dlsym(codec, "struct_pack"));
    ASSERT_TRUE(verno && unpack && dealloc && pack);
    std::string error;
    EXPECT_TRUE(CheckCodecLibraryVersion(verno, &targetDb_.engine.primaryDb, true, error)) << error;
    for (const char* build : {"CORVANE.R12.0042", "CORVANE.R13.0001"}) {
        TestTargetDb versions;
        versions.TypedefWithText("KVN_TARGET_HW_VERSION_FOR_LUMBRIX", "int", "CV1200");
        versions.TypedefWithText("KVN_TARGET_SW_VERSION_FOR_LUMBRIX", "int", build);
        TargetTypeDB db;
        versions.LoadInto(db);
        EXPECT_EQ(CheckCodecLibraryVersion(verno, &db, true, error), std::string(build) == "CORVANE.R12.0042") << build << error;
    }

    SimTargetOptions options = ProgramSimTargetOptions();
    options.bytesPerSecond = 2e5;
    StartTarget(options);
    ASSERT_EQ(host_.Connect(slave_), commModule::kRunning);
    target_->StartStream();
    int32_t peerData = 0;
    ASSERT_TRUE(host_.engine.primaryDb.Enums().FindValue("MSG_ID_RRC_PEER_DATA_IND", peerData));
    auto packed = [&](std::vector<PS_Trc_Prim>& found) {
        found.clear();
        for (const PS_Trc_Prim& r : host_.records.Ps())
            if (r.kind == kPsPrimitive && r.msgId == static_cast<uint32_t>(peerData) && r.peerLen > 0)
                found.push_back(r);
        return found.size() >= 2;
    };
    std::vector<PS_Trc_Prim> pdus;
    ASSERT_TRUE(host_.records.WaitFor([&](const CaptureCounts&) { return packed(pdus); }, kBound));
    host_.Disconnect();
    const DataFormat* peerHeader = host_.engine.primaryDb.FindStruct("peer_buff_struct", false);
    ASSERT_NE(peerHeader, nullptr);
    const EnumContent* ids = host_.engine.primaryDb.FindEnum("qln_struct_id");
    ASSERT_NE(ids, nullptr);
    std::set<uint32_t> counts;
    for (const PS_Trc_Prim& r : pdus) {
        ASSERT_GT(r.peerLen, static_cast<uint32_t>(peerHeader->byteSize));
        const uint8_t* pdu = r.peerMsg.get() + peerHeader->byteSize;
        qln_struct_id id = QLN_UNKNOWN_STRUCT_ID;
        void* result = nullptr;
        ASSERT_EQ(unpack(r.msgId, pdu, &id, &result), 1);
        std::string name;
        ASSERT_TRUE(ids->GetName(id, name)) << id;
        EXPECT_EQ(name, "QLNSTRUCT_QLN_PEER_DATA_STRUCT");
        const DataFormat* shown = host_.engine.secondaryDb.FindStruct("qln_peer_data_struct", false);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->byteSize, 16) << "a count and a host pointer";
        uint32_t elements = 0;
        std::memcpy(&elements, result, 4);
        EXPECT_EQ(elements, pdu[0]);
        EXPECT_EQ(elements + 1 + static_cast<uint32_t>(peerHeader->byteSize), r.peerLen);
        counts.insert(elements);
        dealloc(id, result, 1);
    }
    EXPECT_GE(counts.size(), 2u) << "the PDUs change";

    int32_t pointId = -1;
    ASSERT_TRUE(host_.engine.secondaryDb.Enums().FindValue("STRUCT_ID_inst_point_struct", pointId));
    const int32_t image[3] = {0x123, 4, 5};
    uint8_t out[16] = {};
    uint32_t bits = 0;
    ASSERT_NE(pack(pointId, image, out, sizeof out, &bits), 0);
    EXPECT_EQ(bits, 12u) << "the low 12 bits of x";
    EXPECT_EQ(out[0], 0x23);
}

// The tools' commands are answered: the software tracer starts (general
// acknowledgement) and stops with its buffer inside the memory image, the
// connection test comes back, the RAZE header has its descriptions, the
// bus monitor, watchdog and RAZE default start are acknowledged, the
// debugger and virtual channels answer a packet each.
TEST_F(SimTargetCapture, ToolCommandsAreAnswered) {
    SimTargetOptions options;
    ASSERT_NO_FATAL_FAILURE(StartConnected(options));
    int out = 0;
    LumbrixTran& e = host_.engine;
    e.waitTimes.reply = kBound;
    int status = -1;
    const uint32_t tasks[1] = {0};
    ASSERT_TRUE(e.StartSoftwareTracer(32768, 1, 0, 0, 0, tasks, 1, 256, tasks, 0, true, &status));
    EXPECT_EQ(status, 0);
    SoftwareTraceBufferReply buffer;
    ASSERT_TRUE(e.StopSoftwareTracer(buffer, &out));
    EXPECT_GE(static_cast<uint32_t>(buffer.stBufferStart), options.memoryBase);
    EXPECT_LT(buffer.stBufferStart, buffer.stBufferCurrent);
    EXPECT_LT(buffer.stBufferCurrent, buffer.stBufferEnd);
    EXPECT_LE(static_cast<uint32_t>(buffer.stBufferEnd), options.memoryBase + options.memorySize);
    EXPECT_TRUE(e.TestConnection(&out));
    uint8_t raze[1100] = {};
    int razeLength = 0;
    ASSERT_TRUE(e.QueryRazeHeader(raze, &razeLength, true, &out));
    EXPECT_EQ(razeLength, 12 + 32) << "the three lengths, then the bytes they count";
    for (bool enable : {true, false}) {
        status = -1;
        EXPECT_TRUE(e.SetRazeDefaultStart(enable, &status));
        EXPECT_EQ(status, 0);
    }
    const uint8_t addresses[32] = {};
    status = -1;
    EXPECT_TRUE(e.StartBusMonitor(addresses, 0, &status));
    EXPECT_EQ(status, 0);
    status = -1;
    EXPECT_TRUE(e.StopBusMonitor(&status));
    EXPECT_EQ(status, 0);
    status = -1;
    EXPECT_TRUE(e.EnableWdtIrq(1, &status));
    EXPECT_EQ(status, 0);
    const uint64_t before = target_->AnswersSent();
    const uint8_t packet[] = {1, 2, 3};
    ASSERT_TRUE(e.SendKdwpPacket(packet, 3, &out));
    ASSERT_TRUE(e.SendCtiPacket(packet, 3, &out));
    ASSERT_TRUE(e.SendVirtualChannelPacket(packet, 3, 2, &out));
    ASSERT_TRUE(e.QueryRaruHeader(&out));
    const int64_t until = static_cast<int64_t>(GetTickCount64()) + kBound;
    while (target_->AnswersSent() < before + 4 && static_cast<int64_t>(GetTickCount64()) < until)
        SleepMs(5);
    EXPECT_EQ(target_->AnswersSent(), before + 4);
    host_.Disconnect();
}
