// Connect and disconnect with fake transports: which channels, transports and
// decoders each connection type starts, failures, raw dump recording and the
// joining of a split connection's dump files, and the engine operations on
// the running channels.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <mutex>
#include <thread>

#include "AEvent.h"
#include "ByteStream.h"
#include "DecodedRecords.h"
#include "FakeTransports.h"
#include "FrameEncoder.h"
#include "LumbrixTran.h"
#include "PsFrameBuilder.h"
#include "TempDir.h"
#include "Time.h"
#include "commModule.h"

namespace {

// With this link name, types 0 and 8 open shared memory where an empty link gives serial ports,
// and the engine derives each transport's name from it: type 0 asks for LUMBRIX_ADB_TRC_DSP, and a
// type 8 link ending in _M1 asks for LUMBRIX_ADB_TRC_PS_M1 and LUMBRIX_ADB_TRC_L1_M1.
const std::string kAdb = "LUMBRIX_ADB_TRC";

// Receivers that the splitter threads call; the test waits on them.
struct SyncReceivers : L1RecordReceiver,
                       SysRecordReceiver,
                       PsRecordReceiver,
                       InfoTextReceiver,
                       AsmRecordReceiver {
    // Guards events, which the splitter threads append to while the test thread searches it.
    std::mutex lock;
    AEvent changed{AEvent::AutoReset};
    // Grows for the whole test and keeps old entries, so a wait can be satisfied by something that
    // arrived before it began.
    std::vector<std::string> events;

    // Signals after the inner scope has released the lock, so a woken WaitFor doesn't run straight
    // into a held mutex.
    void Note(const std::string& e) {
        {
            std::lock_guard<std::mutex> g(lock);
            events.push_back(e);
        }
        changed.Set();
    }
    void OnL1Record(const L1_Trace&) override { Note("l1"); }
    void OnSysRecord(const SYS_Trace&) override { Note("sys"); }
    // The kind comes before the text, so a prefix such as "ps 18" matches whatever text the record
    // carries.
    void OnPsRecord(const PS_Trc_Prim& r) override { Note("ps " + std::to_string(r.kind) + " " + r.text); }
    void OnInfoText(const InfoText& t) override { Note("info " + t.text); }
    // The first raw byte is printed in decimal: a bus-monitor record built with 0xC3 is noted as
    // "asm 195".
    void OnAsmRecord(const ASMTrace& r) override { Note("asm " + std::to_string(r.raw[0])); }

    // Static because the endpoint takes a plain function pointer; the object comes back through
    // context, which must be the SyncReceivers pointer that Connect stored. The text is built from
    // pointer and length, so it needs no terminating zero.
    static void OnChannelData(int channel, int length, const uint8_t* buffer, void* context) {
        static_cast<SyncReceivers*>(context)->Note(
            "vc" + std::to_string(channel) + " " +
            std::string(reinterpret_cast<const char*>(buffer), static_cast<size_t>(length)));
    }
    // Waits (at most thirty seconds, however many other events come) for an
    // event that begins with e.
    bool WaitFor(const std::string& e) {
        // Fixed once before the loop, so a steady flow of other events can't push the end of the
        // wait further away.
        const uint64_t deadline = GetTickCount64() + 30000;
        for (;;) {
            {
                std::lock_guard<std::mutex> g(lock);
                // The whole list is searched on each pass, not just the newest entry: one signal
                // may stand for several notes, and the wanted one may have come before this call.
                for (const std::string& x : events)
                    if (x.rfind(e, 0) == 0)
                        return true;
            }
            // Tested after the search, so the list is looked at once more before the wait gives
            // up.
            if (GetTickCount64() >= deadline)
                break;
            // The short slice brings the loop back to the deadline check even when no further
            // event is signalled.
            changed.Wait(50);
        }
        // The splitter threads may still be adding events after a timeout, so printing the list
        // needs the lock as well.
        std::lock_guard<std::mutex> g(lock);
        for (const std::string& x : events)
            std::fprintf(stderr, "event: %s\n", x.c_str());
        return false;
    }
};

// The record a loss-indicator frame becomes (kind 18).
const std::string kLossRecord = "ps 18";

// A layer-1 frame carrying data of virtual channel 0.
Bytes ChannelFrame(const std::string& data, uint8_t escape = 0) {
    // Four fixed bytes go ahead of the data: ChannelFrame("hi") has a six-byte payload, and the
    // receiver then notes "vc0 hi". The escape argument has to match the scheme of the channel the
    // frame is fed to, 1 for channel 0 and 2 for channel 1 in these tests.
    Bytes payload{0xF9, 0xD0, 0x08, 0x00};
    payload.insert(payload.end(), data.begin(), data.end());
    return FrameEncoder(escape).L1Frame(payload);
}

// A PS frame the decoder turns into a loss record without any database.
Bytes LossPsFrame(uint8_t escape = 0) {
    return FrameEncoder(escape).PsFrame(192, PsFrameBuilder::LossIndicator(3, 0x05, 10));
}

// Gives each test its own fakes, receivers and engine. The order of the members matters: they are
// built from top to bottom and destroyed in reverse, so the fakes exist before the engine and
// outlive it.
class ConnectTest : public ::testing::Test {
protected:
    // The layer-1 decoder routes virtual-channel data in raw-storage mode.
    ConnectTest() { engine.SetLogFileFlag(true); }
    // A result of 2 means the connection came up; 0 and 1 report that it did not, or not fully,
    // since type 2 returns 1 with channel 0 still running. With withL1 false only the layer-1
    // receiver is null and the other receivers are still passed.
    int Connect(int type, const std::string& link, std::map<uint32_t, uint16_t> modules = {},
                std::set<uint32_t> saps = {}, bool withL1 = true) {
        // The two ports and the two baud rates differ, so a mix-up between the PS and layer-1
        // channels shows in the transport requests.
        const int psPort = 3, l1Port = 4, psBaud = 115200, l1Baud = 921600;
        // A single endpoint at index 0, so data of virtual channel 0 has somewhere to go.
        std::vector<VirtualChannelEndpoint> channels(1);
        channels[0] = {&SyncReceivers::OnChannelData, &rx};
        return engine.Connect(&type, &psPort, &l1Port, &psBaud, &l1Baud, withL1 ? &rx : nullptr, &rx, &rx,
                              &rx, &rx, &rx, modules, saps, channels, 0, 1, 2, link);
    }
    // Null when the channel has no transport, as for channel 3 with ASM off; tests use the pointer
    // only after a Connect that is expected to start that channel.
    FakeTransport* Fake(int channel) { return FakeOf(engine.Channel(channel)); }
    // Asks each of the four channels whether it has a module and checks on the way that the
    // engine's own table agrees, in both its started flag and its module pointer. Every use of
    // this helper therefore tests that consistency too.
    std::vector<bool> Started() {
        std::vector<bool> s;
        for (int i = 0; i < 4; ++i) {
            s.push_back(engine.Channel(i).HasModule());
            EXPECT_EQ(engine.channels[i].started, s.back()) << i;
            EXPECT_EQ(engine.channels[i].module, &engine.Channel(i)) << i;
        }
        return s;
    }

    FakeTransportScope fakes;
    SyncReceivers rx;
    // Destroyed first: its channels stop before the receivers go.
    LumbrixTran engine;
};

// One transport request as the fake recorded it. The port is the serial port number for serial
// transports; the shared-memory rows expect 1 and the mailrun row 0.
struct Expected {
    FakeTransportKind kind;
    int connectionType;
    std::string linkName;
    int port;
};

// One row of the table: the arguments of a Connect and all that should follow from it. The length
// of transports counts too, as a request beyond the list fails the row.
struct TypeCase {
    int type;
    std::string link;
    bool asmOn;
    int result;
    std::vector<Expected> transports; // in start order
    std::vector<bool> started;        // channels 0..3
};

TEST_F(ConnectTest, ChannelsAndTransportsByConnectionType) {
    using K = FakeTransportKind;
    // The type a transport is given can differ from the caller's: types 0 and 9 without a link ask
    // for type 0, and types 0 and 10 with the ADB link ask for type 8. ASM adds channel 3 only on
    // the shared-memory link, since the serial row with ASM on still starts two channels. A
    // trailing _Ext is dropped from the derived names, so _M2_Ext gives _PS_M2 and _L1_M2.
    const std::vector<TypeCase> cases = {
        {0, "", false, 2, {{K::Serial, 0, "", 3}}, {1, 0, 0, 0}},
        {0, kAdb, false, 2, {{K::SharedMemory, 8, kAdb + "_DSP", 1}}, {1, 0, 0, 0}},
        {9, "", false, 2, {{K::Serial, 0, "", 3}}, {1, 0, 0, 0}},
        {10, kAdb, false, 2, {{K::SharedMemory, 8, kAdb + "_DSP", 1}}, {1, 0, 0, 0}},
        {1, "KVN_Simulator_1", false, 2, {{K::SharedMemory, 1, "KVN_Simulator_1", 1}}, {1, 0, 0, 0}},
        {12, "KIVA_LUMBRIX", false, 2, {{K::SharedMemory, 12, "KIVA_LUMBRIX", 1}}, {1, 0, 0, 0}},
        // The slave channel has no transport: channel 0 keeps running, result 1.
        {2, "", false, 1, {{K::Serial, 0, "", 3}}, {1, 0, 0, 0}},
        {3, "", false, 1, {}, {0, 0, 0, 0}},
        {4, "", false, 1, {}, {0, 0, 0, 0}},
        {5, "", false, 1, {}, {0, 0, 0, 0}},
        {6, "", false, 1, {}, {0, 0, 0, 0}},
        {7, "", false, 1, {}, {0, 0, 0, 0}},
        {8, "", false, 2, {{K::Serial, 0, "", 3}, {K::Serial, 0, "", 4}}, {1, 1, 0, 0}},
        {8, "", true, 2, {{K::Serial, 0, "", 3}, {K::Serial, 0, "", 4}}, {1, 1, 0, 0}},
        {8,
         kAdb + "_M1",
         true,
         2,
         {{K::SharedMemory, 8, kAdb + "_PS_M1", 1},
          {K::SharedMemory, 8, kAdb + "_L1_M1", 1},
          {K::SharedMemory, 8, kAdb + "_ASM_M1", 1}},
         {1, 1, 0, 1}},
        {8,
         kAdb + "_M2_Ext",
         false,
         2,
         {{K::SharedMemory, 8, kAdb + "_PS_M2", 1}, {K::SharedMemory, 8, kAdb + "_L1_M2", 1}},
         {1, 1, 0, 0}},
        {11, "", false, 2, {{K::Mailrun, 11, "", 0}}, {1, 0, 0, 0}},
        {13, "", false, 1, {}, {0, 0, 0, 0}},
        {-1, "", false, 1, {}, {0, 0, 0, 0}},
    };
    // All rows run on the same engine, so each one also relies on the Disconnect before it leaving
    // the engine fit for a connection of another type.
    for (const TypeCase& c : cases) {
        const std::string name = std::to_string(c.type) + " '" + c.link + "'" + (c.asmOn ? " asm" : "");
        // Records pile up across connections; clearing them makes index i mean the i-th transport
        // of this row.
        fakes.records.clear();
        // Has to be set for every row, because Disconnect turns ASM off.
        engine.asmEnabled = c.asmOn;
        EXPECT_EQ(Connect(c.type, c.link), c.result) << name;
        EXPECT_EQ(engine.connectionType, c.type) << name;
        // An ASSERT, since the loop below indexes records by the expected count and would run past
        // the end if there were fewer.
        ASSERT_EQ(fakes.records.size(), c.transports.size()) << name;
        for (size_t i = 0; i < c.transports.size(); ++i) {
            const TransportRequest& r = fakes.records[i].request;
            EXPECT_EQ(fakes.records[i].kind, c.transports[i].kind) << name << " #" << i;
            EXPECT_EQ(r.connectionType, c.transports[i].connectionType) << name << " #" << i;
            EXPECT_EQ(r.linkName, c.transports[i].linkName) << name << " #" << i;
            EXPECT_EQ(r.portNumber, c.transports[i].port) << name << " #" << i;
        }
        std::vector<bool> expected(c.started.begin(), c.started.end());
        EXPECT_EQ(Started(), expected) << name;
        EXPECT_TRUE(engine.Disconnect());
        EXPECT_EQ(Started(), std::vector<bool>(4, false)) << name;
        EXPECT_EQ(engine.connectionType, c.type) << "kept after disconnect";
    }
}

TEST_F(ConnectTest, EscapeSchemesAndBaudRatesReachTheTransports) {
    // The scheme must arrive in two places for each channel, the transport's open call and the
    // splitter that later undoes the escapes; if they differed, received frames would be unescaped
    // by the wrong rules.
    ASSERT_EQ(Connect(8, ""), 2);
    EXPECT_EQ(engine.flowControlScheme, 1);
    EXPECT_EQ(Fake(0)->openArg, 1);
    EXPECT_EQ(Fake(0)->request.baudRate, 115200);
    EXPECT_EQ(engine.Channel(0).Splitter().EscapeMode(), 1);
    EXPECT_EQ(Fake(1)->openArg, 2);
    EXPECT_EQ(Fake(1)->request.baudRate, 921600);
    EXPECT_EQ(engine.Channel(1).Splitter().EscapeMode(), 2);
}

TEST_F(ConnectTest, DecodersReceiveTheFramesOfTheirChannels) {
    ASSERT_EQ(Connect(1, "KVN_Simulator_1"), 2);
    // Type 1 has one channel for both kinds of frame. The two frames arrive in a single chunk, so
    // the splitter has to cut them apart and send each to its own decoder.
    Fake(0)->Chunk(Concat({LossPsFrame(1), ChannelFrame("hi", 1)}), 1);
    EXPECT_TRUE(rx.WaitFor(kLossRecord));
    EXPECT_TRUE(rx.WaitFor("vc0 hi")) << "the layer-1 decoder got the virtual-channel table";
    engine.Disconnect();

    // Split: PS on channel 0, layer 1 on channel 1.
    rx.events.clear();
    // The events were emptied first because WaitFor also matches old entries, and the loss record
    // of the first half would otherwise pass for the one expected now.
    ASSERT_EQ(Connect(8, ""), 2);
    Fake(1)->Chunk(ChannelFrame("L1", 2), 1);
    Fake(0)->Chunk(LossPsFrame(1), 1);
    EXPECT_TRUE(rx.WaitFor("vc0 L1"));
    EXPECT_TRUE(rx.WaitFor(kLossRecord));
}

// Both connects return 1, so the result alone can't tell them apart. The bound PS receiver does:
// type 1 gives up before binding anything, while type 6 binds the decoders although it starts no
// channel.
TEST_F(ConnectTest, WithoutALayer1ReceiverNothingStarts) {
    EXPECT_EQ(Connect(1, "SIM", {}, {}, false), 1);
    EXPECT_TRUE(fakes.records.empty());
    EXPECT_EQ(engine.decoder.Receivers().ps, nullptr);
    // The decoder-binding types need none.
    EXPECT_EQ(Connect(6, "", {}, {}, false), 1);
    EXPECT_EQ(engine.decoder.Receivers().ps, &rx);
}

TEST_F(ConnectTest, BindsTheDecoders) {
    TraceMessageDef warn;
    warn.name = "TR_REDUMP_WARN";
    TraceMessageDef lower = warn;
    lower.name = "tr_redump_warn";
    TraceMessageDef lost;
    lost.name = "TST_MSG2";
    // Keys 5 and 9 hold names that differ only in case, which tests both the comparison and which
    // match wins. No entry is made for the end warning, so its id has to come out as -1.
    engine.decoder.TraceMessages()[5] = warn;
    engine.decoder.TraceMessages()[9] = lower;
    engine.decoder.TraceMessages()[12] = lost;
    PsModuleItem bchs;
    bchs.name = "MOD_BCHS";
    engine.filterSet.psModules[44] = bchs;
    // Only the callback's registration and context are checked; no frame is fed in this test, so
    // the empty body is enough.
    auto kdwp = [](int32_t, const uint8_t*, void*) {};
    int document = 0;
    engine.SetKdwpPacketCallback(kdwp, &document);
    engine.SetCtiPacketCallback(kdwp, &document);
    // Switched on beforehand so that the false expected after Connect proves a reset and not just
    // a default.
    engine.decoder.SetDumpFileDecoding(true);

    ASSERT_EQ(Connect(1, "SIM", {{7, 0x00FF}}, {3}), 2);
    EXPECT_EQ(engine.decoder.RedumpWarnId(), 9) << "names compared without case, the last match wins";
    EXPECT_EQ(engine.decoder.RedumpEndWarnId(), -1);
    EXPECT_EQ(engine.decoder.LostMessageId(), 12);
    EXPECT_EQ(engine.decoder.BchsModuleId(), 44);
    EXPECT_FALSE(engine.decoder.DumpFileDecoding());
    EXPECT_EQ(engine.decoder.DecodeModuleFilter(), (std::map<uint32_t, uint16_t>{{7, 0x00FF}}));
    EXPECT_EQ(engine.decoder.DecodeSapFilter(), (std::set<uint32_t>{3}));
    EXPECT_EQ(engine.infoLogCallback, static_cast<InfoTextReceiver*>(&rx));
    // A reference to the decoder's live handlers, so the checks after Disconnect see the changed
    // state and not a copy from here.
    const ResponseHandlers& h = engine.decoder.Handlers();
    EXPECT_TRUE(h.memoryReadHandler.Installed());
    EXPECT_EQ(h.memoryReadHandler.context, &engine);
    EXPECT_TRUE(h.bufMonitorHandler.Installed());
    EXPECT_EQ(h.kdwpHandler.context, &document) << "the document's entries stay";

    // Disconnect takes back what Connect installed, the engine's handlers and the receivers, but
    // leaves the two callbacks that the document registered itself.
    engine.Disconnect();
    EXPECT_FALSE(h.memoryReadHandler.Installed());
    EXPECT_EQ(h.kdwpHandler.context, &document);
    EXPECT_EQ(h.ctiHandler.context, &document);
    EXPECT_EQ(engine.decoder.Receivers().ps, nullptr);
    EXPECT_EQ(engine.l1Decoder.Receivers().l1, nullptr);
    EXPECT_EQ(engine.infoLogCallback, nullptr);

    // With the tables emptied, the second connect must look the ids up again; keeping the old 9
    // and 44 would attach special handling to ids that no longer exist. The two lookups report
    // absence by different values, -1 and kNoBchsModule.
    engine.decoder.TraceMessages().clear();
    engine.filterSet.psModules.clear();
    ASSERT_EQ(Connect(1, "SIM"), 2);
    EXPECT_EQ(engine.decoder.RedumpWarnId(), -1);
    EXPECT_EQ(engine.decoder.BchsModuleId(), TraceDecoder::kNoBchsModule);
}

// Channels start in the order PS, layer 1, ASM, so a failure on port 4 or on the ASM name comes
// when earlier channels are already running, and Connect has to stop those again.
TEST_F(ConnectTest, SplitFailuresStopTheOtherChannels) {
    struct Case {
        const char* name;
        std::string link;
        bool asmOn;
        // Makes the fake open fail for one serial port or one shared-memory name. The value is
        // what that open returns, and the rows show Connect handing it on: 1 stays 1, and 0, a
        // port without sync, stays 0.
        std::function<void(FakeTransportScope&)> spoil;
        int result;
    } cases[] = {
        {"serial L1 port fails", "", false, [](FakeTransportScope& f) { f.openResultByPort[4] = 1; }, 1},
        {"serial PS port fails", "", false, [](FakeTransportScope& f) { f.openResultByPort[3] = 1; }, 1},
        {"PS port without sync", "", false, [](FakeTransportScope& f) { f.openResultByPort[3] = 0; }, 0},
        {"ADB ASM channel fails", kAdb + "_M1", true,
         [](FakeTransportScope& f) { f.openResultByName[kAdb + "_ASM_M1"] = 1; }, 1},
        {"ADB L1 channel fails", kAdb + "_M1", true,
         [](FakeTransportScope& f) { f.openResultByName[kAdb + "_L1_M1"] = 1; }, 1},
    };
    for (auto& c : cases) {
        // Without this the failure set up by one row would still be in force in the next.
        fakes.openResultByPort.clear();
        fakes.openResultByName.clear();
        c.spoil(fakes);
        engine.asmEnabled = c.asmOn;
        EXPECT_EQ(Connect(8, c.link), c.result) << c.name;
        // Checked before Disconnect, so it is Connect itself that must have stopped the channels.
        EXPECT_EQ(Started(), std::vector<bool>(4, false)) << c.name;
        engine.Disconnect();
    }
}

TEST_F(ConnectTest, SingleChannelStartResultPassesThrough) {
    fakes.openResultByPort[3] = 0;
    EXPECT_EQ(Connect(0, ""), 0);
    // There is no Disconnect between the two attempts, so a failed start must not block the next
    // Connect.
    fakes.openResultByPort[3] = 1;
    EXPECT_EQ(Connect(0, ""), 1);
    EXPECT_EQ(Started(), std::vector<bool>(4, false));
}

// With both dump files set, channels 0 and 1 record in every case; a module or SAP filter makes
// only channel 0 forward its data as well, and layer 1 is recorded without forwarding.
TEST_F(ConnectTest, RawDumpForwardsOnlyWithDecodeFilters) {
    TempDir dir;
    const struct {
        const char* name;
        std::map<uint32_t, uint16_t> modules;
        std::set<uint32_t> saps;
        bool forward;
    } cases[] = {
        {"no filters", {}, {}, false}, {"module filter", {{1, 1}}, {}, true}, {"SAP filter", {}, {9}, true}};
    for (const auto& c : cases) {
        // Repeated for each case because Disconnect clears the dump paths and switches recording
        // off.
        engine.SetRawDumpFiles(dir.File("ps.dmp"), dir.File("l1.dmp"), "", true);
        ASSERT_EQ(Connect(8, "", c.modules, c.saps), 2) << c.name;
        EXPECT_TRUE(Fake(0)->IsDumping()) << c.name;
        EXPECT_TRUE(Fake(1)->IsDumping()) << c.name;
        EXPECT_EQ(Fake(0)->ForwardWhileDumping(), c.forward) << c.name;
        EXPECT_FALSE(Fake(1)->ForwardWhileDumping()) << c.name;
        engine.Disconnect();
    }
}

// Plays a dump file through a fresh channel and lists its frames as text, such as "PS 96 ..." or
// "L1 ...". The list is read without any waiting, so it relies on StartReplay having delivered
// every frame by the time it returns.
std::vector<std::string> ReplayFrames(const std::string& path) {
    struct Out {
        std::vector<std::string> frames;
    } out;
    // The braces zero all members, so callbacks not assigned below are null and not random
    // pointers.
    FrameCallbacks c{};
    // Built from the pointer range, so control bytes and zeros in a frame survive into the
    // compared text.
    c.l1Frame = [](const uint8_t* p, int n, void* ctx) {
        static_cast<Out*>(ctx)->frames.push_back("L1 " + std::string(p, p + n));
    };
    c.l1Context = &out;
    c.psFrame = [](const uint8_t* type, const uint8_t* p, int n, void* ctx) {
        static_cast<Out*>(ctx)->frames.push_back("PS " + std::to_string(*type) + " " + std::string(p, p + n));
    };
    c.psContext = &out;
    commModule channel;
    EXPECT_EQ(channel.StartReplay(c, path, 0, 0), 2);
    return out.frames;
}

// Any failure of stat counts as absent, not only a missing file.
bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

TEST_F(ConnectTest, DisconnectJoinsTheDumpFilesOfASplitConnection) {
    // Runs without and with ASM, so both two and three streams are joined.
    for (bool asmOn : {false, true}) {
        TempDir dir;
        const std::string ps = dir.File("ps.dmp"), l1 = dir.File("l1.dmp"), asmPath = dir.File("asm.dmp");
        engine.SetRawDumpFiles(ps, l1, asmPath, true);
        engine.asmEnabled = asmOn;
        ASSERT_EQ(Connect(8, kAdb + "_M2"), 2);
        // One encoder for each escape scheme: the PS stream uses 1, the layer-1 and ASM streams
        // use 2. The payloads hold 0x11 and 0x13 so that the streams differ in how they are
        // escaped, and a join that treated them alike would spoil one of them.
        FrameEncoder ps1(1), l2(2);
        Fake(0)->Chunk(ps1.PsFrame(0x60, {'a', 0x11}), 1);
        Fake(1)->Chunk(l2.L1Frame({'b', 0x13}), 1);
        if (asmOn)
            Fake(3)->Chunk(l2.L1Frame({'c'}), 1);
        EXPECT_TRUE(engine.Disconnect());
        // The join leaves one file: the PS path now holds everything and the other two must be
        // gone.
        EXPECT_FALSE(Exists(l1));
        EXPECT_FALSE(Exists(asmPath));
        const std::string joined = ReadWholeFile(ps);
        ByteReader r(joined);
        // The joined file opens with two 32-bit numbers, 13 and then the number of streams, which
        // is 3 when ASM took part.
        EXPECT_EQ(r.U32(), 13u);
        EXPECT_EQ(r.U32(), asmOn ? 3u : 2u);
        // Frames come back in channel order, PS then layer 1 then ASM. The type byte 0x60 reads as
        // 96, and 0x11 and 0x13 are back in their unescaped form.
        std::vector<std::string> expected{"PS 96 a\x11", "L1 b\x13"};
        if (asmOn)
            expected.push_back("L1 c");
        EXPECT_EQ(ReplayFrames(ps), expected) << "every channel's stream with its own escapes";
        EXPECT_TRUE(engine.psDumpPath.empty());
        EXPECT_EQ(engine.rawDumpOn, 0);
        EXPECT_EQ(engine.asmEnabled, 0);
        EXPECT_FALSE(engine.decoder.RawDumpMode());
    }
}

TEST_F(ConnectTest, DisconnectClearsTheConnection) {
    TempDir dir;
    engine.SetRawDumpFiles(dir.File("ps.dmp"), dir.File("l1.dmp"), "", false);
    // Set by hand to a busy state, so the zeros after Disconnect prove a reset without a real wait
    // having to run.
    engine.memoryWaitBusy = 1;
    engine.transferWaitBusy = 1;
    engine.asmEnabled = 1;
    ASSERT_EQ(Connect(1, "SIM"), 2);
    // Changed on the running channel to values other than 1, the value both modes must return to
    // on Disconnect.
    engine.Channel(0).SetChecksumMode(3);
    engine.Channel(0).SetPayloadEscapeMode(2);
    EXPECT_TRUE(engine.Disconnect());
    EXPECT_EQ(engine.Channel(0).Splitter().ChecksumMode(), 1);
    EXPECT_EQ(engine.Channel(0).Splitter().PayloadEscapeMode(), 1);
    EXPECT_EQ(engine.l1DeliveryOff, 0);
    EXPECT_EQ(engine.memoryWaitBusy, 0);
    EXPECT_EQ(engine.transferWaitBusy, 0);
    EXPECT_EQ(engine.asmEnabled, 0);
    EXPECT_FALSE(engine.IsLinkActive());
}

// ------------------------------------------------- operations on the channels

TEST_F(ConnectTest, ThroughputCountsTheBytesOfChannelsZeroAndOne) {
    ASSERT_EQ(Connect(8, ""), 2);
    bool psSeen = true, l1Seen = true;
    Fake(0)->Chunk(Bytes(1000, 0), 1);
    EXPECT_EQ(engine.GetThroughput(psSeen, l1Seen, 5000), 0) << "the first call only records";
    EXPECT_EQ(engine.throughputLastBytes, 1000u);
    EXPECT_EQ(engine.throughputFirstTicks, 5000u);
    Fake(0)->Chunk(Bytes(3000, 0), 2);
    Fake(1)->Chunk(Bytes(2000, 0), 2);
    // 3000 bytes on channel 0 and 2000 on channel 1 over 5010 - 5000 = 10 ticks give 500. The
    // first 1000 bytes are only the starting mark, so the total is 5000 and not 6000.
    EXPECT_EQ(engine.GetThroughput(psSeen, l1Seen, 5010), 500);
    EXPECT_EQ(engine.throughputTotal, 5000u);
    EXPECT_EQ(engine.GetThroughput(psSeen, l1Seen, 5010), 0) << "no time passed";
    // A byte counter that wrapped past 2^32 still gives the bytes since.
    engine.throughputLastBytes = 0xFFFFFF00u;
    // The counter stands at 6000 and the last mark at 0xFFFFFF00, so the 32-bit difference is 6000
    // + 256 = 6256; divided by 10 ticks that gives 625, the fraction being cut off.
    EXPECT_EQ(engine.GetThroughput(psSeen, l1Seen, 5020), static_cast<int>((6000u + 0x100u) / 10u));
    EXPECT_EQ(engine.throughputFirstTicks, 5000u);
    // The seen flags are taken.
    Fake(0)->Chunk(LossPsFrame(1), 3);
    // The frame is handled on the splitter thread, so the test waits for its record before it asks
    // for the seen flag.
    ASSERT_TRUE(rx.WaitFor(kLossRecord));
    engine.GetThroughput(psSeen, l1Seen, 5030);
    EXPECT_TRUE(psSeen);
    // The call before reported the frame and reset the flag; with no new frame this one must
    // report false.
    engine.GetThroughput(psSeen, l1Seen, 5040);
    EXPECT_FALSE(psSeen);
    // After the disconnect the connection's figures stay.
    const uint64_t total = engine.throughputTotal;
    engine.Disconnect();
    EXPECT_EQ(engine.GetThroughput(psSeen, l1Seen, 6000), 0);
    EXPECT_EQ(engine.throughputTotal, total);
    // A new connection starts from zero.
    ASSERT_EQ(Connect(1, "SIM"), 2);
    EXPECT_EQ(engine.throughputTotal, 0u);
    EXPECT_EQ(engine.throughputFirstTicks, 0u);
}

TEST_F(ConnectTest, FrameThreadsAndStalledTransports) {
    EXPECT_EQ(engine.StopFrameThreads(), 1) << "channels not in use count as success";
    ASSERT_EQ(Connect(8, ""), 2);
    engine.ResumeStalledTransports();
    // The count shows that each running transport is resumed exactly once.
    EXPECT_EQ(Fake(0)->resumes, 1);
    EXPECT_EQ(Fake(1)->resumes, 1);
    EXPECT_EQ(engine.StopFrameThreads(), 1);
    EXPECT_FALSE(engine.Channel(0).Splitter().IsRunning());
    EXPECT_FALSE(engine.Channel(1).Splitter().IsRunning());
    // Fed while the splitters are stopped: the chunk must be kept and come out once the threads
    // run again.
    Fake(1)->Chunk(ChannelFrame("late", 2), 1);
    EXPECT_EQ(engine.StartFrameThreads(), 1);
    EXPECT_TRUE(rx.WaitFor("vc0 late"));
}

TEST_F(ConnectTest, AsmOutputsGoToTheAsmChannelWhenAsmIsOn) {
    // The document binds the ASM outputs before it connects.
    engine.SetAsmOutputs(true, &rx, &rx, nullptr, nullptr, nullptr, nullptr, false);
    EXPECT_EQ(engine.asmEnabled, 0);
    ASSERT_EQ(Connect(8, kAdb + "_M1"), 2); // ASM off: no channel 3
    EXPECT_EQ(Fake(3), nullptr);
    const uint8_t x[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Without channel 3 the bus-monitor record travels on channel 0 and still reaches the ASM
    // receiver. Its byte 0xC3 is the 195 waited for.
    Fake(0)->Chunk(FrameEncoder::BusMonitorRecord(0x10, 0x20, 0xC3, x), 1);
    EXPECT_TRUE(rx.WaitFor("asm 195")) << "ASM off: channel 0 carries the records";
    EXPECT_EQ(engine.IsBusMonitorSeen(), 1);
    engine.Disconnect();

    // Bound again with the last argument true, as the Disconnect above has left ASM off; this must
    // come before Connect, which decides then whether channel 3 starts.
    engine.SetAsmOutputs(true, &rx, &rx, nullptr, nullptr, nullptr, nullptr, true);
    EXPECT_EQ(engine.asmEnabled, 1);
    ASSERT_EQ(Connect(8, kAdb + "_M1"), 2);
    ASSERT_NE(Fake(3), nullptr);
    EXPECT_EQ(engine.IsBusMonitorSeen(), 0) << "a new run";
    // Uses 0xC2, noted as 194, because "asm 195" from the first half is still in the list and
    // would satisfy the wait at once.
    Fake(3)->Chunk(FrameEncoder::BusMonitorRecord(0x10, 0x20, 0xC2, x), 1);
    EXPECT_TRUE(rx.WaitFor("asm 194"));
    EXPECT_EQ(engine.IsBusMonitorSeen(), 1);
}

TEST_F(ConnectTest, VisibleFilterAndPrimaryDevice) {
    EXPECT_FALSE(engine.SetVisibleFilter(true)) << "no transport";
    EXPECT_TRUE(engine.DisconnectPrimaryDevice());
    // The module entry makes this connection one with a decode filter, which holds forwarding on
    // whatever the visible filter says; the second connection has none and follows the switch.
    ASSERT_EQ(Connect(1, "SIM", {{2, 1}}), 2);
    EXPECT_TRUE(engine.SetVisibleFilter(true));
    EXPECT_TRUE(Fake(0)->ForwardWhileDumping());
    EXPECT_TRUE(engine.SetVisibleFilter(false)) << "ignored while a decode filter holds entries";
    EXPECT_TRUE(Fake(0)->ForwardWhileDumping());
    engine.Disconnect();
    ASSERT_EQ(Connect(1, "SIM"), 2);
    EXPECT_TRUE(engine.SetVisibleFilter(true));
    EXPECT_TRUE(engine.SetVisibleFilter(false));
    EXPECT_FALSE(Fake(0)->ForwardWhileDumping());
    // The fake now refuses to disconnect, and the engine must hand that answer on instead of
    // reporting success.
    Fake(0)->disconnectResult = false;
    EXPECT_FALSE(engine.DisconnectPrimaryDevice());
    EXPECT_EQ(Fake(0)->disconnects, 1);
}

TEST_F(ConnectTest, PreparedFrameKeepsItsLeadAndIsEscapedByTheFlowControlMode) {
    // 0x55 stands both in the two-byte lead and in the body, so the test can tell the part that is
    // sent as it is from the part that is escaped.
    const uint8_t frame[] = {0x55, 0x00, 0x55, 0x11, 0x5A, 0x42};
    EXPECT_FALSE(engine.SendPreparedFrame(frame, sizeof frame)) << "no channel";
    ASSERT_EQ(Connect(1, "SIM"), 2); // channel 0 escape scheme 1
    ASSERT_TRUE(engine.SendPreparedFrame(frame, sizeof frame));
    ASSERT_EQ(Fake(0)->Sent().size(), 1u);
    // The lead 55 00 is unchanged. After it 55 becomes 5A 01, 11 becomes 77 01, 5A becomes 5A 5A,
    // and 42 needs no escape: six bytes grow to nine.
    EXPECT_EQ(Fake(0)->Sent()[0], (Bytes{0x55, 0x00, 0x5A, 0x01, 0x77, 0x01, 0x5A, 0x5A, 0x42}));
    EXPECT_FALSE(engine.SendPreparedFrame(frame, 0));
}

TEST_F(ConnectTest, RelaySettingsReachChannelZero) {
    // Given before any connection exists: the settings are kept in channel 0 until a mailrun
    // transport is opened. Each text is different, so swapped arguments would show.
    engine.SetRelayDccConfig("A", "B", "PA", "PB", 4096, 2);
    engine.SetRelayTraceConfig(1, 1, 0, "TA", "TB", "L", "SHM", 256, 10);
    const MailrunLinkSettings& s = engine.Channel(0).MailrunSettings();
    EXPECT_EQ(s.dccDescription1, "A");
    EXPECT_EQ(s.dccPipeName2, "PB");
    EXPECT_EQ(s.dccQueueLength, 2);
    EXPECT_EQ(s.enable2, 1);
    EXPECT_EQ(s.traceDescription2, "TB");
    EXPECT_EQ(s.traceBlockSize, 256);
    engine.relayBasePath = "/relay/base";
    ASSERT_EQ(Connect(11, ""), 2);
    // Compares addresses: the transport gets a pointer to the channel's own settings, not a copy,
    // so they have to stay in place while it runs.
    EXPECT_EQ(Fake(0)->request.mailrun, &s);
    EXPECT_EQ(Fake(0)->request.razeBasePath, "/relay/base");
}

} // namespace
