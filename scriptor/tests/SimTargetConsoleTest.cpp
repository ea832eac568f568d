// The target control commands typed in the console, with the engine
// connected to the simulated target over a pseudo-terminal (sample target
// database).
#include <chrono>
#include <memory>
#include <thread>
#include <regex>
#include <string>
#include <vector>

#include "../../decoding/tests/StoreTestSupport.h"
#include "L1RecordingReceivers.h"
#include "LoggingDB.h"
#include "MsgInstanceList.h"
#include "LogDatabaseBlock.h"
#include "LoopbackTarget.h"
#include "LumbrixTran.h"
#include "RecordingReceivers.h"
#include "SerialPorts.h"
#include "SimTarget.h"
#include "TargetControl.h"
#include "TclThreadFixture.h"
#include "BufMonitorFileBuilder.h"
#include "CtrlBufMonitor.h"
#include "MemoryCommands.h"
#include "TempDir.h"
#include "TraceFilterCommands.h"
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

// The PS records of the link stored as the log document stores them, so
// that the record store announces them to the waits.
struct StoringPsReceiver : PsRecordReceiver {
    void OnPsRecord(const PS_Trc_Prim& record) override {
        PS_Trc_Prim copy(record);
        store->GetPsDB().StoreRecord(copy, false);
    }
    LoggingDB* store = nullptr;
};

class SimTargetConsoleTest : public TclThreadFixture {
protected:
    // frames: the trace frames the target streams once a command came (0:
    // until stopped).
    void Connect(SimTargetOptions options, uint64_t frames = 0) {
        std::string error;
        ASSERT_TRUE(LoadDatabaseFile(LUMBRIX_SAMPLE_DB, targetDb, &error)) << error;
        ASSERT_TRUE(LoadDatabaseFile(LUMBRIX_SAMPLE_DB, engine, &error)) << error;
        options.startOnCommand = true;
        options.frames = frames;
        target = std::make_unique<SimTarget>(targetDb.primaryDb, targetDb.l1Groups, options);
        const std::string slave = target->OpenPty(&error);
        ASSERT_FALSE(slave.empty()) << error;
        ASSERT_TRUE(target->Start());
        const int type = 0, psPort = DeviceToComPort(slave), l1Port = -1, baud = 921600;
        ResetStoreGlobals();
        BindStore(store.GetPsDB(), log, kPsIndexSlot);
        storing.store = &store;
        ASSERT_EQ(engine.Connect(&type, &psPort, &l1Port, &baud, &baud, &l1, &sys, &storing, &ps, &info, &info, {}, {}, {},
                                 0, 0, 0, ""),
                  2);
        connected = true;
        // Short only where no answer comes (the machine may be busy).
        engine.waitTimes.generalAck = options.razeAnswer == SimRazeAnswer::Silent ? 300 : 10000;
        auto h = std::make_shared<ScriptorHandOver>();
        h->engine = &engine;
        h->primaryDb = &engine.primaryDb;
        h->pcDb = &engine.secondaryDb;
        h->store = &store;
        ScriptorState::Instance().SetHandOver(h);
        ScriptorState::Instance().connected = true;
    }
    void TearDown() override {
        TclThreadFixture::TearDown();
        if (connected)
            engine.Disconnect();
        if (target)
            target->Stop();
        InstanceStores::Instance().msg_inst_list.DeleteAll();
        ResetStoreGlobals();
    }
    std::string Eval(const std::string& script) {
        return Run("puts -nonewline \"[catch {" + script + "} r]|$r\"");
    }
    // The names of the commands the target received, the stream's start
    // command aside.
    std::vector<std::string> Commands() const {
        std::vector<std::string> names;
        for (const TstCommand& c : target->Commands())
            names.push_back(c.name);
        return names;
    }

    RecordingL1Receiver l1;
    RecordingSysReceiver sys;
    RecordingPsReceiver ps;
    TestLog log;
    LoggingDB store;
    StoringPsReceiver storing;
    RecordingInfoReceiver info;
    LumbrixTran targetDb;
    LumbrixTran engine;
    std::unique_ptr<SimTarget> target;
    bool connected = false;
};

const std::string kSpan = "Time:from \\d+:\\d+:\\d+ to \\d+:\\d+:\\d+!\r\n";

bool Has(const std::vector<std::string>& names, const std::string& name) {
    for (const std::string& n : names)
        if (n == name)
            return true;
    return false;
}

} // namespace

TEST_F(SimTargetConsoleTest, ResetmAndRazeStart) {
    ASSERT_NO_FATAL_FAILURE(Connect({}));
    Start();
    EXPECT_EQ(Eval("resetm"), "0|");
    EXPECT_EQ(Eval("start_RAZE"), "0|");
    EXPECT_EQ(Eval("stop_RAZE"), "0|");
    EXPECT_EQ(Eval("set_ut_timeout_value 100"), "0|");
    const std::vector<std::string> names = Commands();
    EXPECT_TRUE(Has(names, "TST_REBOOT_TARGET_CMD"));
    EXPECT_TRUE(Has(names, "TST_RAZE_START_CMD"));
    EXPECT_TRUE(Has(names, "TST_RAZE_STOP_CMD"));
    EXPECT_EQ(engine.commandTimeout, 100);
}

TEST_F(SimTargetConsoleTest, RazeStartWithAWrongReport) {
    SimTargetOptions options;
    options.razeAnswer = SimRazeAnswer::WrongAck;
    ASSERT_NO_FATAL_FAILURE(Connect(options));
    Start();
    EXPECT_TRUE(std::regex_match(Eval("start_RAZE"),
                                 std::regex("1\\|Failed to start RAZE! Received wrong report data\\. Please check the "
                                            "connection!\r\n" + kSpan)));
}

TEST_F(SimTargetConsoleTest, RazeStartOnASilentTarget) {
    SimTargetOptions options;
    options.razeAnswer = SimRazeAnswer::Silent;
    ASSERT_NO_FATAL_FAILURE(Connect(options));
    Start();
    EXPECT_TRUE(std::regex_match(Eval("start_RAZE"),
                                 std::regex("1\\|Failed to start RAZE! Timeout\\. Please check the connection!\r\n" +
                                            kSpan)));
}

TEST_F(SimTargetConsoleTest, EngineCommandsAnsweredOverTheLink) {
    SimTargetOptions options;
    options.bufMonitorPath = "C:\\ctrl.bin";
    ASSERT_NO_FATAL_FAILURE(Connect(options));
    std::string data = "node";
    EXPECT_TRUE(engine.UbdbCommand(2, 1, data, nullptr));
    EXPECT_EQ(data, "ubdb:node");
    std::vector<uint8_t> file(2049 + 4, 0x5A);
    int32_t saved = 0, last = 0;
    EXPECT_TRUE(engine.FileSave(3, 0, 0, int32_t(file.size()), 4, file.data(), &saved, &last, nullptr));
    EXPECT_EQ(saved, 2049);
    EXPECT_EQ(last, 5);
    std::string reply;
    EXPECT_TRUE(engine.QueryBufMonitorData(9, 0, reply, nullptr));
    EXPECT_EQ(reply, "C:\\ctrl.bin");
    // Frames that are only recorded: a composed message and a trap filter.
    const uint8_t composed[] = {0x55, 0x5A, 0x77, 0x01};
    EXPECT_TRUE(engine.InjectMessage(composed, 4));
    int out = 0;
    EXPECT_TRUE(engine.SetTrapFilterAll(true, &out));
    // UBDB, three file-save slices, the buffer query, then these two.
    for (int i = 0; i < 100 && target->CommandCount() < 7; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::vector<TstCommand> commands = target->Commands();
    ASSERT_EQ(commands.size(), 7u);
    EXPECT_EQ(commands[5].frameType, 101);
    EXPECT_EQ(commands[5].payload, Bytes(composed, composed + 4));
    EXPECT_EQ(commands[6].name, "TST_SET_TRAP_FILTER_ALL");
    EXPECT_EQ(commands[6].Body(), Bytes(32, 0xFF));
}

// A message built in the console, injected into the simulated target and
// its answer awaited: the target answers from the destination module back
// to the source with the same message, which becomes "waitMsg".
TEST_F(SimTargetConsoleTest, InjectAndWaitForTheAnswer) {
    // One trace frame (a layer-1 frame): no primitive of the stream answers.
    ASSERT_NO_FATAL_FAILURE(Connect({}, 1));
    ASSERT_EQ(target->Schedule().KindOf(0), SimFrameKind::L1Trace);
    Start();
    EXPECT_EQ(Eval("cinst m ilmessage {{ src_mod_id = 3; dest_mod_id = 5; msg_id = MSG_ID_RRC_CONN_EST_REQ; "
                   "sap_id = 2; local_params.local_params_ptr = { 1, 2, 3, 4 }; };}"),
              "0|");
    const std::string out = Run("injectmsg m; puts -nonewline \"[catch {wait 20000 {msgcode == "
                                "MSG_ID_RRC_CONN_EST_REQ}} r]|$r\"");
    EXPECT_TRUE(std::regex_search(out, std::regex("Got MSG_ID_RRC_CONN_EST_REQ \\(index: \\d+\\)\r\n")))
        << out;
    EXPECT_NE(out.find("0|"), std::string::npos) << out;
    EXPECT_EQ(Eval("getfldvalue waitMsg src_mod_id ilmessage"), "0|0x00000005 ");
    EXPECT_EQ(Eval("getfldvalue waitMsg dest_mod_id ilmessage"), "0|0x00000003 ");
    EXPECT_EQ(Eval("getfldvalue waitMsg sap_id ilmessage"), "0|0x00000002 ");
    // What the target received: the composed buffer (two slots, the image,
    // then the local parameter's four bytes behind their header byte).
    std::vector<TstCommand> injected;
    for (const TstCommand& c : target->Commands())
        if (c.frameType == 101)
            injected.push_back(c);
    ASSERT_EQ(injected.size(), 1u);
    const Bytes& composed = injected[0].payload;
    ASSERT_GT(composed.size(), 5u);
    EXPECT_EQ(composed[0], 2);
    EXPECT_EQ(Bytes(composed.end() - 5, composed.end()), (Bytes{0, 1, 2, 3, 4}));
    // Nothing connected: injectmsg and wait refuse.
    ScriptorState::Instance().connected = false;
    EXPECT_EQ(Eval("injectmsg m"), "1|Please connect to the target first!!!");
    EXPECT_EQ(Eval("wait 1 {msgcode == 1}"), "1|Please connect to the target first!!!");
}

namespace {

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Bytes PatternBytes(size_t size, uint8_t seed) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 13 + seed);
    return bytes;
}

} // namespace

// The filter, memory, variable and file commands typed in the console, the
// simulated target answering over the pseudo-terminal.
TEST_F(SimTargetConsoleTest, FilterMemoryVariableAndFileCommands) {
    // One trace frame: the link is then free for the answers.
    ASSERT_NO_FATAL_FAILURE(Connect({}, 1));
    Start();
    EXPECT_EQ(Eval("logon 5 2"), "0|");
    EXPECT_EQ(engine.filterSet.psSaps.at(5).flags, 2);
    for (int i = 0; i < 500 && !Has(Commands(), "TST_SET_PRIM_SAP_FILTER"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(Has(Commands(), "TST_SET_PRIM_SAP_FILTER"));

    // Memory: the target's image, then a write read back.
    const std::string units = MemoryCommands::FormatMemoryUnits(
        Bytes{SimMemoryByte(0x1000), SimMemoryByte(0x1001), SimMemoryByte(0x1002), SimMemoryByte(0x1003)}.data(), 4,
        4);
    EXPECT_EQ(Eval("readmem 0x1000 4 long"), "0|" + units);
    EXPECT_EQ(Eval("writemem 0x1100 \"0a 0b\\n0c 0d\""), "0|");
    EXPECT_EQ(Eval("readmem 0x1100 4 long"), "0|0d0c0b0a ");

    // A global variable: its byte in the image, written and read again.
    char value[8];
    std::snprintf(value, sizeof value, "0x%02x", SimMemoryByte(0x1004));
    EXPECT_EQ(Eval("readgv g_mm_reg_status"), std::string("0|") + value);
    EXPECT_EQ(Eval("writegv g_mm_reg_status 9"), "0|");
    EXPECT_EQ(Eval("readgv g_mm_reg_status"), "0|0x09");

    // Files: an upload replaces the local file; downloads of 0, 32,768 and
    // 40,000 bytes arrive whole.
    TempDir dir;
    const Bytes uploaded = PatternBytes(1000, 3);
    target->StoreTargetFile("C:\\logs\\trace.bin", uploaded);
    std::ofstream(dir.File("up.bin"), std::ios::binary) << std::string(3000, 'o');
    EXPECT_EQ(Eval("uploadfile {C:\\logs\\trace.bin} " + dir.File("up.bin")), "0|");
    EXPECT_EQ(FileText(dir.File("up.bin")), std::string(uploaded.begin(), uploaded.end()));
    for (size_t size : {size_t(0), size_t(32768), size_t(40000)}) {
        SCOPED_TRACE(size);
        const Bytes content = PatternBytes(size, 5);
        std::ofstream(dir.File("down.bin"), std::ios::binary)
            .write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
        EXPECT_EQ(Eval("downloadfile " + dir.File("down.bin") + " {C:\\save\\down.bin}"), "0|");
        Bytes saved;
        ASSERT_TRUE(target->TargetFile("C:\\save\\down.bin", saved));
        EXPECT_EQ(saved, content);
    }
    const std::string failed =
        Eval("set_ut_timeout_value 300; uploadfile {C:\\no\\such.bin} " + dir.File("up.bin"));
    EXPECT_EQ(failed.find("1|Send uploadfile command fail! Please check the connection or the supported option!\r\n"),
              0u)
        << failed;
}

// The buffer-monitor query: the monitor file comes from the target, is
// deleted there and converted; a target path with Tcl syntax in it is
// uploaded as a path and runs nothing.
TEST_F(SimTargetConsoleTest, ControlBufferQuery) {
    TempDir dir;
    SimTargetOptions options;
    options.bufMonitorPath = "x} ; forkp {touch " + dir.File("pwned");
    ASSERT_NO_FATAL_FAILURE(Connect(options, 1));
    Start();
    std::ofstream(dir.File("info.txt")) << "stale";
    EXPECT_EQ(Eval("qctrlbufinfo " + dir.File("info.txt")), "0|");
    struct stat st {};
    EXPECT_NE(::stat(dir.File("pwned").c_str(), &st), 0);
    EXPECT_NE(::stat(dir.File("info.txt.tmp.bin").c_str(), &st), 0);
    Bytes left;
    EXPECT_FALSE(target->TargetFile(options.bufMonitorPath, left)); // deleted on the target
    const MonitorFileContent sample = SampleMonitorFileContent();
    std::string expected = "Buffer_type: MONITOR_CTRL_BUF_TYPE\n  total_levels: 3\n  Used_count[ 32 ]: 1\n"
                           "  Used_count[ 64 ]: 0\n  Used_count[ 128 ]: 1\n";
    for (size_t i = 0; i < sample.records.size(); ++i) {
        const MonitorBufferRecord& r = sample.records[i];
        expected += "  Allocated_buffer_info(" + std::to_string(i) + "): \n" +
                    CtrlBufMonitor::RecordBlock(r.startAddress, r.fileName, r.line, r.allocId, r.size, r.ticksAlloc,
                                                r.reserved);
    }
    EXPECT_EQ(FileText(dir.File("info.txt")), expected);
    EXPECT_EQ(Eval("qflcctrlbufinfo " + dir.File("info2.txt")), "0|");
    EXPECT_EQ(Eval("cmpctrlbufinfofile " + dir.File("info.txt") + " " + dir.File("info2.txt") + " " +
                   dir.File("cmp.txt")),
              "0|Same");
    EXPECT_EQ(Eval("is_ccbu_result_same Same " + dir.File("cmp.txt")), "0|1");
    EXPECT_EQ(Eval("is_ccbu_result_same -1 " + dir.File("none.txt")), "0|0");
    ScriptorState::Instance().connected = false;
    EXPECT_EQ(Eval("qctrlbufinfo " + dir.File("info.txt")), "1|Please connect to the target first!!!");
}

namespace {

// A validation script's test case against the target: the case's pattern
// named in a loop-back request (its size, and the pattern buffer's address
// read from the target), the request injected, and its result indication
// kept under the name l1v reads.
const char* const kLoopbackTestcase = R"tcl(
proc l1v_seen args {}
proc l1v_testcase {c p n} {
    set addr [readgv UL1V_PATTERN_GV]
    foreach name {lp req waitMsgMSG_ID_UL1D_LOOPBACK_RESULT_IND_1} { catch {deletemsg $name} }
    cinst lp ul1d_loopback_req_struct "{ pm = { $c, $p }; sz = { $n, 0, 0 }; ad = { $addr, 0, 0 }; };"
    cinst req ilmessage {{ src_mod_id = 14; dest_mod_id = 6; sap_id = 2; msg_id = MSG_ID_UL1D_LOOPBACK_REQ; local_params.local_params_ptr = lp; };}
    set id [cwait {msgcode == MSG_ID_UL1D_LOOPBACK_RESULT_IND} l1v_seen]
    injectmsg req
    wait 20000 {msgcode == MSG_ID_UL1D_LOOPBACK_RESULT_IND}
    killcwait $id
    return {}
}
)tcl";

std::string ByteSumText(const Bytes& bytes) {
    uint32_t sum = 0;
    for (uint8_t b : bytes)
        sum += b;
    char text[16];
    std::snprintf(text, sizeof text, "%08x", sum);
    return text;
}

} // namespace

// l1v against the simulated target: each pattern lands in the target's
// memory, the target reads it back for the loop-back request and answers
// with its result, which the report records; a pattern buffer outside the
// target's memory fails.
TEST_F(SimTargetConsoleTest, LayerOneValidationAgainstTheLoopback) {
    ASSERT_NO_FATAL_FAILURE(Connect({}, 1));
    TempDir dir;
    ::mkdir(dir.File("patterns").c_str(), 0755);
    ::mkdir(dir.File("patterns/0003").c_str(), 0755);
    ::mkdir(dir.File("reports").c_str(), 0755);
    const Bytes first = PatternBytes(3000, 1), second = PatternBytes(10, 2);
    std::ofstream(dir.File("patterns/0003/00001.bin"), std::ios::binary)
        .write(reinterpret_cast<const char*>(first.data()), static_cast<std::streamsize>(first.size()));
    std::ofstream(dir.File("patterns/0003/00002.bin"), std::ios::binary)
        .write(reinterpret_cast<const char*>(second.data()), static_cast<std::streamsize>(second.size()));
    Start();
    ASSERT_EQ(Eval(kLoopbackTestcase), "0|");
    Run("set L1vPatternPath " + dir.File("patterns") + "; set L1vReportPath " + dir.File("reports"));
    ASSERT_EQ(Eval("writegv UL1V_PATTERN_GV 0x3000"), "0|");
    // Each case's result indication, seen by the case's two waits.
    const auto got = [](int index) {
        const std::string line = "Got MSG_ID_UL1D_LOOPBACK_RESULT_IND (index: " + std::to_string(index) + ")\r\n";
        return line + line;
    };
    EXPECT_EQ(Eval("l1v 3 3 1 2"), got(0) + got(1) + "0|");
    // The patterns are in the target's memory at the buffer's address.
    const Bytes memory = target->MemoryImage();
    EXPECT_EQ(Bytes(memory.begin() + 0x2000, memory.begin() + 0x2000 + 10), second);
    EXPECT_EQ(Bytes(memory.begin() + 0x200A, memory.begin() + 0x2000 + 3000),
              Bytes(first.begin() + 10, first.end()));

    // A pattern buffer the target does not have (a report folder of its
    // own: a report started in the same second has the same name).
    ::mkdir(dir.File("reports2").c_str(), 0755);
    Run("set L1vReportPath " + dir.File("reports2"));
    ASSERT_EQ(Eval("writegv UL1V_PATTERN_GV 0x90000000"), "0|");
    EXPECT_EQ(Eval("l1v 3 3 2 2"), got(2) + "0|");

    std::vector<std::string> reports;
    for (const char* folder : {"reports", "reports2"})
        for (const auto& entry : std::filesystem::directory_iterator(dir.File(folder)))
            reports.push_back(FileText(entry.path().string()));
    ASSERT_EQ(reports.size(), 2u);
    const std::string time = "\"[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\\d \\d\\d:\\d\\d:\\d\\d \\d{4}\",";
    const std::string header = "\"StartTime\",\"EndTime\",\"Case ID\",\"Pattern ID\",\"Reslut\",\"Trace\"\r\n";
    EXPECT_TRUE(std::regex_match(reports[0], std::regex(header + time + time + "\"3\",\"1\",\"Pass\",\"sum " +
                                                        ByteSumText(first) + "\"\r\n" + time + time +
                                                        "\"3\",\"2\",\"Pass\",\"sum " + ByteSumText(second) +
                                                        "\"\r\n")))
        << reports[0];
    EXPECT_TRUE(std::regex_match(
        reports[1], std::regex(header + time + time + "\"3\",\"2\",\"Fail\",\"pattern outside memory\"\r\n")))
        << reports[1];
}
