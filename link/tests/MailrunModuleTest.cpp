// The relay-service transport module against a stand-in of the service
// (testing/RelayServicePeer.h): the command sequences of open, reconnect and
// close, the routing of the trace channels and the side files.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "ACircularBufEx.h"
#include "FrameEncoder.h"
#include "MailrunModule.h"
#include "RelayServicePeer.h"
#include "ShmTestSupport.h"
#include "TempDir.h"
#include "Time.h"

namespace {

std::string MailStr(const Bytes& b) {
    return std::string(b.begin(), b.end());
}
std::string Word(uint32_t w) {
    // Lowest byte first: 0xE5CF0000 becomes 00 00 CF E5.
    return MailStr({uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24)});
}
// Primary-queue words: frame queue 0, then the bytes padded to whole words.
std::string Words(const std::string& bytes) {
    std::string s = Word(0xE5CF0000) + Word(0) + bytes;
    // Rounds up to whole words. The two leading words take 8 bytes, so 13 bytes of content make 21
    // and are padded with zeros to 24.
    s.resize((s.size() + 3) / 4 * 4, '\0');
    return s;
}

const std::string kFrame = MailStr(FrameEncoder::ShortPsFrame(0x61, {1, 2, 3, 4}, true));
// What the ring receives after the frame when an empty record with second argument 1 follows on
// the main channel.
const std::string kLoss = MailStr({0x56, 0x00, 0xE1, 0xB7, 0x56, 0x00, 0xE1, 0xB7});
// Two words that follow 0xE5CF8203 in a payload and belong in the RAZE file, not in the ring.
const std::string kRazeData = Word(0xAAAA0001) + Word(0xAAAA0002);

class MailrunModuleTest : public ::testing::Test {
protected:
    void StartPeer(const RelayServiceScript& script) {
        // The peer's function reads the script through this fixture after StartPeer has been
        // entered, so it works on the member and not on the caller's local.
        script_ = script;
        ASSERT_TRUE(peer_.Start([this](PeerReport& r) { return RunRelayServicePeer(r, script_); }, 60));
        // The module must not start before the peer is ready: with no service there, Start returns
        // kFailed.
        ASSERT_TRUE(peer_.WaitForReport("ready\n", 10000)) << peer_.Report();
    }
    // A module with small rings and short protocol delays.
    void Configure(int e1, int e2, int e3, const std::string& list3 = "L2A,L2B") {
        // The flags switch the first channel, the second channel and the channels of list3. 300
        // and 64 come back as BlockSize and QueueLen in the create command, and the service sees
        // the base name with a number added, such as LUMBRIX_TRC_0.
        module_.SetTraceSettings(e1, e2, e3, "TRACE_LMU_MDARM", "TRACE_LMU_FCORE4", list3, "LUMBRIX_TRC", 300,
                                 64);
        // The side files take this base and add their own endings, such as cap_raze_0.bin or
        // cap_Fcore.ptd.
        module_.SetRazeBase(dir_.File("cap"));
        module_.SetDelays(5, 5, 5);
    }
    int Open() {
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
        // return one.
        EXPECT_TRUE(ring_.Init(1 << 16, 1));
        return module_.Start(&ring_, false, false, "", false, 0, kConnectionTypeMailrun);
    }
    // Closes the module and waits for the peer to see both command pipes go.
    void CloseAndEnd() {
        module_.Close();
        // The closing commands are part of what the tests compare, so Commands() is read after
        // this wait when the whole sequence matters.
        EXPECT_EQ(peer_.Wait(20000), 0) << peer_.Report();
    }
    // What the ring holds once `want` bytes arrived (a lost frame fails the
    // test instead of blocking it).
    std::string Ring(size_t want) { return DrainRing(ring_, want, 30000); }
    std::vector<std::string> Commands(int connection) {
        return RelayPeerCommands(peer_.Report(), connection);
    }

    // Members are destroyed in reverse order: the module goes first, while the ring it fills, the
    // peer it talks to and the directory of its files still exist.
    TempDir dir_;
    RelayServiceScript script_;
    PeerProcess peer_;
    ACircularBufEx ring_;
    MailrunModule module_;
};

TEST_F(MailrunModuleTest, OpenRouteSendAndCloseWithTheFirstChannel) {
    RelayServiceScript script;
    script.queryPrefix = "+hello$";
    // The record of channel 9 carries the same frame as the one of channel 3, so a routing mistake
    // would show as a second frame in the ring. In the record of channel 3 the word 0xE5CF8203
    // switches the target in the middle of the payload: the frame goes to the ring, the two words
    // after it to the RAZE file.
    script.records = {
        QueuedRecord(9, 0, Words(kFrame)), // no channel of ours: dropped
        QueuedRecord(3, 0, Words(kFrame) + Word(0xE5CF8203) + kRazeData),
        QueuedRecord(3, 1, ""),
    };
    StartPeer(script);
    Configure(1, 0, 0);
    ASSERT_EQ(Open(), ModuleThread::kOpened) << peer_.Report();
    // Waiting for the exact number of bytes also makes sure the records were routed before the
    // module is closed.
    EXPECT_EQ(Ring(kFrame.size() + kLoss.size()), kFrame + kLoss);
    EXPECT_EQ(module_.DccChannelId(1), "11");
    EXPECT_EQ(module_.TraceChannelId(1), 3);
    EXPECT_EQ(module_.TraceSharedMemoryName(), "LUMBRIX_TRC_0");
    const unsigned char frame[] = {0xA5, 1, 2, 3, 4};
    const int five = 5;
    EXPECT_TRUE(module_.SendFrame(frame, &five));
    EXPECT_FALSE(module_.WriteSecondChannel(frame, &five)) << "no second DCC pipe";
    CloseAndEnd();
    // The order matters. A pipe left under the same name is closed first, with the ownership check
    // bypassed. The id 11 from the Enum reply then runs through get, connect, CreatePipe and
    // disconnect. Logging is switched on after the shared memory exists, so there is a place for
    // the records to go. Closing disconnects the DCC channel before its pipe is closed, and the
    // shared memory goes last.
    EXPECT_EQ(Commands(0), (std::vector<std::string>{
                               "Set Mailrun Query=session",
                               "Close LUMBRIX_DCC_ARM bypass=ownershipchecking",
                               "Enum DCChannel description=DCC_ARM11_0",
                               "get 11 DccConfigAddr",
                               "ReadTargetMemory sib1 address=0x80001000 accesstype=2161836034",
                               "ReadTargetMemory sib1 address=4108",
                               "ReadTargetMemory sib1 address=4112",
                               "connect 11 param=77",
                               "CreatePipe LUMBRIX_DCC_ARM Channel=11 BlockSize=65536 QueueLen=4",
                               "Enum TraceChannel description=TRACE_LMU_MDARM",
                               "CreateLosslessSharedMemory LUMBRIX_TRC_0 Channel=3 BlockSize=300 QueueLen=64",
                               "tcc_tracereader_internal sib1 mode=1 attribute=0",
                               "Set 3 loggingmode=online",
                               "disconnect 11",
                               "Close LUMBRIX_DCC_ARM",
                               "Close LUMBRIX_TRC_0",
                           }));
    // Unsolicited messages are asked for on the second connection, which leaves the first one to
    // commands and their replies.
    EXPECT_EQ(Commands(1), std::vector<std::string>{"Set Mailrun UnsolicitedMsgLevel=All"});
    // A 5-byte frame goes out as 8 bytes.
    EXPECT_EQ(RelayPeerDccBytes(peer_.Report(), "LUMBRIX_DCC_ARM"), MailStr({0xA5, 1, 2, 3, 4, 0, 0, 0}));
    // The file header is 8 + 504 = 512 bytes, and the data starts right behind it.
    EXPECT_EQ(ReadWholeFile(dir_.File("cap_raze_0.bin")), "RAZEBIN2" + std::string(504, '\0') + kRazeData);
    EXPECT_EQ(module_.RazeFileNumber(), 0);
    // A side file appears when there is something for it, so the unused ones must not exist even
    // as empty files.
    for (const char* absent : {"cap_Fcore.ptd", "cap_QBR.cqbr", "cap_L2Copro.ptd"})
        EXPECT_FALSE(std::filesystem::exists(dir_.File(absent))) << absent;
    EXPECT_FALSE(module_.IsCommandPipeOpen());
}

TEST_F(MailrunModuleTest, TheSecondChannelAloneCarriesCommandsFeedsTheParserAndWritesQbr) {
    const std::string qbr = MailStr({0x60, 0x04, 0x00, 0x64, 1, 2, 3, 4});
    RelayServiceScript script;
    script.records = {QueuedRecord(5, 0, Words(qbr + kFrame))};
    StartPeer(script);
    // With the first channel off, the second one takes over its work: channel 5 is parsed into the
    // ring. With both on, as in the next test, channel 5 goes raw into a file.
    Configure(0, 1, 0);
    ASSERT_EQ(Open(), ModuleThread::kOpened) << peer_.Report();
    EXPECT_EQ(Ring(kFrame.size()), kFrame);
    const unsigned char frame[] = {1, 2, 3, 4, 5, 6, 7, 8};
    const int eight = 8;
    EXPECT_TRUE(module_.SendFrame(frame, &eight)) << "DCC pipe 2 when pipe 1 is not open";
    EXPECT_TRUE(module_.WriteSecondChannel(frame, &eight));
    CloseAndEnd();
    const std::vector<std::string> commands = Commands(0);
    ASSERT_GE(commands.size(), 3u);
    EXPECT_EQ(commands[1], "Close LUMBRIX_DCC_FCORE4 bypass=ownershipchecking");
    EXPECT_EQ(commands[2], "Enum DCChannel description=DCC_FCORE4_0");
    EXPECT_NE(std::find(commands.begin(), commands.end(),
                        "CreateLosslessSharedMemory LUMBRIX_TRC_0 Channel=5 BlockSize=300 QueueLen=64"),
              commands.end());
    // SendFrame and WriteSecondChannel both end on this pipe, so the frame is there twice. Eight
    // bytes are two whole words and get no padding.
    EXPECT_EQ(RelayPeerDccBytes(peer_.Report(), "LUMBRIX_DCC_FCORE4"),
              MailStr(Bytes(frame, frame + 8)) + MailStr(Bytes(frame, frame + 8)));
    // The first ten bytes are the file's header. The leading four bytes of the message, 60 04 00
    // 64, are not stored, just the payload behind them.
    EXPECT_EQ(ReadWholeFile(dir_.File("cap_QBR.cqbr")),
              MailStr({'C', 'Q', 'B', 'R', 1, 0, 0, 0, 0xAD, 0xDA, 1, 2, 3, 4}));
    // The channel was parsed, so no raw copy of it is kept.
    EXPECT_FALSE(std::filesystem::exists(dir_.File("cap_Fcore.ptd")));
}

TEST_F(MailrunModuleTest, SecondAndListThreeChannelsLandRawInTheirSideFiles) {
    const std::string second = QueuedRecord(5, 0, "\x11\x22\x33\x44");
    const std::string l2a = QueuedRecord(7, 0, "\x5A\xA5\x00\x00");
    const std::string l2b = QueuedRecord(8, 1, "");
    RelayServiceScript script;
    // L2A and L2B are the default list of Configure. Their ids follow those of the first two
    // channels in list order, which gives Channel=3,5,7,8 in the create command.
    script.traceChannels = {{"TRACE_LMU_MDARM", "3"}, {"TRACE_LMU_FCORE4", "5"}, {"L2A", "7"}, {"L2B", "8"}};
    script.records = {second, l2a, l2b, QueuedRecord(3, 0, Words(kFrame))};
    StartPeer(script);
    Configure(1, 1, 1);
    ASSERT_EQ(Open(), ModuleThread::kOpened) << peer_.Report();
    EXPECT_EQ(module_.TraceChannelIds3(), (std::vector<int>{7, 8}));
    EXPECT_EQ(Ring(kFrame.size()), kFrame) << "the main channel's frame comes after the side records";
    CloseAndEnd();
    const std::vector<std::string> commands = Commands(0);
    EXPECT_NE(std::find(commands.begin(), commands.end(),
                        "CreateLosslessSharedMemory LUMBRIX_TRC_0 Channel=3,5,7,8 BlockSize=300 QueueLen=64"),
              commands.end());
    // Logging is switched on channel by channel, while the shared memory is created once for the
    // four of them. 12 is the id of the second DCC channel, next to 11 for the first.
    for (const char* on : {"Set 3 loggingmode=online", "Set 5 loggingmode=online", "Set 7 loggingmode=online",
                           "Set 8 loggingmode=online", "disconnect 12", "Close LUMBRIX_DCC_FCORE4"})
        EXPECT_NE(std::find(commands.begin(), commands.end(), on), commands.end()) << on;
    // Side files hold whole records, with their record headers. The two channels of the list share
    // one file, in order of arrival.
    EXPECT_EQ(ReadWholeFile(dir_.File("cap_Fcore.ptd")), second);
    EXPECT_EQ(ReadWholeFile(dir_.File("cap_L2Copro.ptd")), l2a + l2b);
    EXPECT_FALSE(std::filesystem::exists(dir_.File("cap_QBR.cqbr")));
}

TEST_F(MailrunModuleTest, SharedMemoryNamesAreTriedUntilOneOpens) {
    RelayServiceScript script;
    script.failSharedMemory = 2; // "_0", "_1" refused by the service
    script.fakeSharedMemory = 1; // "_2" answered but never made: the client gives it back
    StartPeer(script);
    Configure(1, 0, 0);
    ASSERT_EQ(Open(), ModuleThread::kOpened) << peer_.Report();
    EXPECT_EQ(module_.TraceSharedMemoryName(), "LUMBRIX_TRC_3");
    CloseAndEnd();
    std::vector<std::string> creates;
    // Keeps the create commands and the one release between them. The text is cut at " Channel";
    // the release has no such part, find returns npos and the whole command stays.
    for (const std::string& c : Commands(0))
        if (c.rfind("CreateLossless", 0) == 0 || c == "Close LUMBRIX_TRC_2")
            creates.push_back(c.substr(0, c.find(" Channel")));
    // The number goes up after a refusal and also after a name that was granted but could not be
    // opened. That one is closed at the service before the next try, or it would stay reserved
    // there.
    EXPECT_EQ(creates,
              (std::vector<std::string>{"CreateLosslessSharedMemory LUMBRIX_TRC_0",
                                        "CreateLosslessSharedMemory LUMBRIX_TRC_1",
                                        "CreateLosslessSharedMemory LUMBRIX_TRC_2", "Close LUMBRIX_TRC_2",
                                        "CreateLosslessSharedMemory LUMBRIX_TRC_3"}));
}

TEST_F(MailrunModuleTest, OpenFailsCleanly) {
    // The last command shows how far the open came. A stopped session ends it after the query. The
    // later failures happen before a shared memory was created, so the closing command carries the
    // base name without a number.
    const struct {
        const char* name;
        RelayServiceScript script;
        const char* lastCommand;
    } cases[] = {
        {"session stopped",
         [] {
             RelayServiceScript s;
             s.session = "SESSION_STOP";
             return s;
         }(),
         "Set Mailrun Query=session"},
        {"no DCC configuration block",
         [] {
             RelayServiceScript s;
             s.dccMagic = 1;
             return s;
         }(),
         "Close LUMBRIX_TRC"},
        {"unknown trace channel",
         [] {
             RelayServiceScript s;
             s.traceChannels.clear();
             return s;
         }(),
         "Close LUMBRIX_TRC"},
        {"trace channel id not a number",
         [] {
             RelayServiceScript s;
             s.traceChannels = {{"TRACE_LMU_MDARM", "3x"}};
             return s;
         }(),
         "Close LUMBRIX_TRC"},
        {"trace channel id beyond an int (3 when cut to 32 bits)",
         [] {
             RelayServiceScript s;
             s.traceChannels = {{"TRACE_LMU_MDARM", "4294967299"}};
             return s;
         }(),
         "Close LUMBRIX_TRC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A row needs its own peer and module, because the peer ends when the module lets go of
        // it.
        PeerProcess peer;
        script_ = c.script;
        ASSERT_TRUE(peer.Start([this](PeerReport& r) { return RunRelayServicePeer(r, script_); }, 60));
        ASSERT_TRUE(peer.WaitForReport("ready\n", 10000));
        MailrunModule module;
        module.SetTraceSettings(1, 0, 0, "TRACE_LMU_MDARM", "", "", "LUMBRIX_TRC", 300, 64);
        module.SetDelays(5, 5, 5);
        ACircularBufEx ring;
        ASSERT_TRUE(ring.Init(4096, 1));
        EXPECT_EQ(module.Start(&ring, false, false, "", false, 0, kConnectionTypeMailrun),
                  ModuleThread::kFailed);
        EXPECT_FALSE(module.IsCommandPipeOpen());
        EXPECT_FALSE(module.IsDccPipeOpen(1));
        // Close() has not been called and the module still exists, so this wait ends in time just
        // because the failed Start gave up its pipes itself.
        EXPECT_EQ(peer.Wait(20000), 0) << peer.Report();
        const std::vector<std::string> commands = RelayPeerCommands(peer.Report(), 0);
        ASSERT_FALSE(commands.empty());
        EXPECT_EQ(commands.back(), c.lastCommand);
        // With the wrong word at 4108 the sequence has to stop before connect. The search is bound
        // to the start of the command, so "disconnect 11" does not match.
        if (c.script.dccMagic == 1) {
            for (const std::string& command : commands)
                EXPECT_NE(command.rfind("connect ", 0), 0u) << "no connect without a configuration block";
        }
    }
    // No service at all.
    MailrunModule module;
    module.SetDelays(1, 1, 1);
    ACircularBufEx ring;
    ASSERT_TRUE(ring.Init(4096, 1));
    EXPECT_EQ(module.Start(&ring, false, false, "", false, 0, kConnectionTypeMailrun), ModuleThread::kFailed);
}

TEST_F(MailrunModuleTest, AlreadyConnectedChannelIsGood) {
    RelayServiceScript script;
    // The reply to connect has no "OK" ending here, yet the open must go on to the pipe and the
    // trace channels.
    script.alreadyConnected = true;
    StartPeer(script);
    Configure(1, 0, 0);
    EXPECT_EQ(Open(), ModuleThread::kOpened) << peer_.Report();
    CloseAndEnd();
}

// "+session_start$" (after bytes that cannot start a message) takes the module
// through its reconnect: the channels are released at the service and opened
// again under the same shared-memory name, every time.
TEST_F(MailrunModuleTest, ReconnectsOnEachNewSessionUnderTheSameNames) {
    RelayServiceScript script;
    script.records = {QueuedRecord(3, 0, Words(kFrame))};
    // Two new sessions after the first make three, and the one record is fed again in each.
    script.sessionStarts = 2;
    script.garbage = "noise";
    StartPeer(script);
    Configure(1, 0, 0);
    ASSERT_EQ(Open(), ModuleThread::kOpened) << peer_.Report();
    ASSERT_TRUE(peer_.WaitForReport("session 3\n", 20000)) << peer_.Report();
    EXPECT_EQ(Ring(3 * kFrame.size()), kFrame + kFrame + kFrame) << "every session's records arrive";
    CloseAndEnd();
    const std::vector<std::string> commands = Commands(0);
    int creates = 0;
    int releases = 0;
    for (const std::string& c : commands) {
        // The comparison is added as 0 or 1.
        creates += c == "CreateLosslessSharedMemory LUMBRIX_TRC_0 Channel=3 BlockSize=300 QueueLen=64";
        releases += c == "Close LUMBRIX_TRC_0";
    }
    // Three creates are the first open and two reconnects; three releases are two reconnects and
    // the final close. If a number were added to the current name and not to the configured one,
    // the second create would ask for a longer name and this count would drop.
    EXPECT_EQ(creates, 3) << "the name does not grow with the reconnects";
    EXPECT_EQ(releases, 3);
    EXPECT_EQ(module_.TraceSharedMemoryName(), "LUMBRIX_TRC_0");
    EXPECT_EQ(module_.ConfiguredSharedMemoryName(), "LUMBRIX_TRC");
    // The reconnect's own sequence: release, then the DCC and trace opens again.
    const auto first = std::find(commands.begin(), commands.end(), "Set 3 loggingmode=online");
    ASSERT_NE(first, commands.end());
    EXPECT_EQ(std::vector<std::string>(first + 1, first + 5),
              (std::vector<std::string>{"disconnect 11", "Close LUMBRIX_DCC_ARM", "Close LUMBRIX_TRC_0",
                                        "Close LUMBRIX_DCC_ARM bypass=ownershipchecking"}));
    // The second connection lives through the reconnects, so its level is set once and not again
    // per session.
    EXPECT_EQ(Commands(1), std::vector<std::string>{"Set Mailrun UnsolicitedMsgLevel=All"});
}

TEST_F(MailrunModuleTest, AFailedReconnectClosesTheModule) {
    RelayServiceScript script;
    script.sessionStarts = 1;
    // The first open gets its trace channel; the same request during the reconnect is refused.
    script.refuseTraceAfter = 1;
    StartPeer(script);
    Configure(1, 0, 0);
    ASSERT_EQ(Open(), ModuleThread::kOpened) << peer_.Report();
    // The module lets go of the service by itself.
    EXPECT_EQ(peer_.Wait(20000), 0) << peer_.Report();
    module_.Close(); // joins the listener, which did the closing; nothing else is left to do
    EXPECT_FALSE(module_.IsCommandPipeOpen());
    EXPECT_FALSE(module_.IsDccPipeOpen(1));
    const unsigned char frame[] = {1, 2, 3, 4};
    const int four = 4;
    // A command thread that still sends after the module closed itself gets a failure, not a wait.
    EXPECT_FALSE(module_.SendFrame(frame, &four));
    const std::vector<std::string> commands = Commands(0);
    ASSERT_GE(commands.size(), 4u);
    // The refused Enum is followed by the same three releases as a normal close. The DCC side had
    // been opened again by then, so it has to be disconnected once more.
    EXPECT_EQ(std::vector<std::string>(commands.end() - 4, commands.end()),
              (std::vector<std::string>{"Enum TraceChannel description=TRACE_LMU_MDARM", "disconnect 11",
                                        "Close LUMBRIX_DCC_ARM", "Close LUMBRIX_TRC_0"}));
}

// A new session of the service reconnects the channels, but the capture goes
// on: the side files keep what the earlier sessions wrote (no truncation, no
// RAZE file started again from nothing).
TEST_F(MailrunModuleTest, SideFilesKeepEverySessionAcrossAReconnect) {
    const std::string second = QueuedRecord(5, 0, "\x11\x22\x33\x44");
    RelayServiceScript script;
    // The second channel's record comes before the main channel's: once both
    // sessions' frames are in the ring, every record has reached the receive
    // thread (the close waits for the one it is routing).
    script.records = {second, QueuedRecord(3, 0, Words(kFrame) + Word(0xE5CF8203) + kRazeData)};
    script.sessionStarts = 1;
    StartPeer(script);
    Configure(1, 1, 0);
    ASSERT_EQ(Open(), ModuleThread::kOpened) << peer_.Report();
    EXPECT_EQ(Ring(2 * kFrame.size()), kFrame + kFrame) << peer_.Report();
    ASSERT_TRUE(peer_.WaitForReport("session 2\n", 30000)) << peer_.Report();
    CloseAndEnd();
    EXPECT_EQ(ReadWholeFile(dir_.File("cap_Fcore.ptd")), second + second);
    // The file header is there once and the data twice: the second session continues the open
    // file. Opening it anew would lose the first pair of words or start cap_raze_1.bin.
    EXPECT_EQ(ReadWholeFile(dir_.File("cap_raze_0.bin")),
              "RAZEBIN2" + std::string(504, '\0') + kRazeData + kRazeData);
    EXPECT_FALSE(std::filesystem::exists(dir_.File("cap_raze_1.bin")));
    EXPECT_EQ(module_.RazeFileNumber(), 0);
}

// While a raw dump is written it holds the received records byte for byte,
// and no side file is made.
TEST_F(MailrunModuleTest, ARawDumpTakesTheRecordsAndNoSideFileIsWritten) {
    const std::string record = QueuedRecord(3, 0, Words(kFrame));
    RelayServiceScript script;
    script.records = {record, record};
    StartPeer(script);
    Configure(1, 0, 0);
    ASSERT_TRUE(ring_.Init(1 << 16, 1));
    // Start is called directly because Open() passes no dump file.
    ASSERT_EQ(module_.Start(&ring_, false, true, dir_.File("relay.ptd"), false, 0, kConnectionTypeMailrun),
              ModuleThread::kOpened)
        << peer_.Report();
    ASSERT_TRUE(peer_.WaitForReport("fed LUMBRIX_TRC_0 2 session 1\n", 20000)) << peer_.Report();
    // The receive thread takes the records at its own pace.
    for (uint64_t until = GetTickCount64() + 20000; module_.ReceivedBytes() < 2 * record.size();)
        if (GetTickCount64() > until)
            break;
        else
            SleepMs(1);
    module_.Close();
    ASSERT_TRUE(module_.CloseDump());
    EXPECT_EQ(peer_.Wait(20000), 0);
    EXPECT_EQ(module_.ReceivedBytes(), 2 * record.size());
    // The dump keeps the record headers as well, and the frame inside is not parsed out.
    EXPECT_EQ(ReadWholeFile(dir_.File("relay.ptd")), record + record);
    EXPECT_TRUE(ring_.IsEmpty()) << "nothing forwarded while dumping";
    EXPECT_FALSE(std::filesystem::exists(dir_.File("cap_raze_0.bin")));
}

// Command threads keep sending while reconnects close and reopen the DCC
// pipes: every frame either goes out whole on a DCC pipe or fails, and none
// lands anywhere else. Each new session waits for frames on its pipe, so
// the sender works through every reconnect.
TEST_F(MailrunModuleTest, SendsDuringReconnectsNeverReachAnotherPipe) {
    RelayServiceScript script;
    script.sessionStarts = 6;
    script.sessionStartAfterDcc = true;
    StartPeer(script);
    Configure(1, 0, 0);
    ASSERT_EQ(Open(), ModuleThread::kOpened) << peer_.Report();
    std::atomic<bool> done{false};
    std::atomic<int> sent{0};
    std::thread sender([&] {
        // No command text contains 0xEE, so a single stray byte is enough to tell that a frame
        // went to the wrong pipe.
        const unsigned char frame[] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
        const int eight = 8;
        while (!done.load())
            sent += module_.SendFrame(frame, &eight);
    });
    // The result is kept and checked after the join. An ASSERT here would leave the test with the
    // sender still running, and destroying a joinable std::thread ends the program.
    const bool all = peer_.WaitForReport("session 7\n", 30000);
    done = true;
    sender.join();
    ASSERT_TRUE(all) << peer_.Report();
    CloseAndEnd();
    for (const std::string& c : RelayPeerCommands(peer_.Report()))
        EXPECT_EQ(c.find('\xEE'), std::string::npos) << "a frame reached the command pipe";
    const std::string dcc = RelayPeerDccBytes(peer_.Report(), "LUMBRIX_DCC_ARM");
    EXPECT_EQ(dcc.find_first_not_of('\xEE'), std::string::npos);
    // The frames are 8 bytes long, so a frame cut off by a reconnect would leave a remainder.
    EXPECT_EQ(dcc.size() % 8, 0u);
    EXPECT_GT(sent.load(), 0);
    int sessionsWithFrames = 0;
    for (size_t at = 0; (at = peer_.Report().find("received LUMBRIX_DCC_ARM\n", at)) != std::string::npos; ++at)
        ++sessionsWithFrames;
    // There are seven sessions, but the last one may see no frame, because the sender is stopped
    // as soon as that session is reported.
    EXPECT_GE(sessionsWithFrames, 6) << "frames on the pipe of every session that was reconnected";
}

// A frame larger than the DCC pipe takes at once waits to retry without
// holding the pipes: a close meanwhile goes ahead (its retry delay here is
// longer than the test may run), ends the wait, and the frame fails.
TEST_F(MailrunModuleTest, CloseGoesAheadOfAFrameWaitingToRetry) {
    RelayServiceScript script;
    script.keepDccBytes = false;
    StartPeer(script);
    Configure(1, 0, 0);
    // This has to come after Configure, which sets the retry delay to 5. One hour means a close
    // that waited for the retry would run into the timeout of the peer.
    module_.SetDelays(5, 5, 3600 * 1000);
    ASSERT_EQ(Open(), ModuleThread::kOpened) << peer_.Report();
    std::atomic<int> result{-1};
    std::thread writer([&] {
        // 16 MiB is far beyond what the pipe buffers, so the first write takes part of the frame
        // and the rest has to wait.
        const std::vector<unsigned char> frame(16 << 20, 0xEE);
        const int length = static_cast<int>(frame.size());
        result = module_.SendFrame(frame.data(), &length);
    });
    // The first part of the frame went out: the writer is at its retry.
    const bool started = peer_.WaitForReport("received LUMBRIX_DCC_ARM\n", 30000);
    // The close comes before the check of started, since it is what releases the writer; without
    // it the join below would block for the hour.
    CloseAndEnd();
    writer.join();
    ASSERT_TRUE(started) << peer_.Report();
    // 0 is the false of SendFrame, while -1 would mean that no result was stored.
    EXPECT_EQ(result.load(), 0);
    EXPECT_FALSE(module_.IsDccPipeOpen(1));
    EXPECT_EQ(Commands(0).back(), "Close LUMBRIX_TRC_0") << "every reply came in time";
}

TEST(MailrunCmdPipeListner, MessagesAreCutFromThePendingText) {
    // A message runs from '+' to '$'. Text outside of one is dropped, whether before, between or
    // after, because it cannot begin a message: "+a$tail+b" gives "+a$" and leaves "+b". An
    // unfinished "+c" stays in the pending text, as the rest may come with the next read.
    const struct {
        std::string pending;
        std::vector<std::string> messages;
        std::string left;
    } cases[] = {
        {"+session_start$", {"+session_start$"}, ""},
        {"+a$+b$+c", {"+a$", "+b$"}, "+c"},
        {"junk+SESSION_START$", {"+SESSION_START$"}, ""},
        {"junk only", {}, ""},
        {"+a$tail", {"+a$"}, ""},
        {"+a$tail+b", {"+a$"}, "+b"},
        {"", {}, ""},
    };
    for (const auto& c : cases) {
        std::string pending = c.pending;
        EXPECT_EQ(MailrunCmdPipeListner::TakeMessages(pending), c.messages) << c.pending;
        EXPECT_EQ(pending, c.left) << c.pending;
    }
    // With the '+' the text is one byte over kMaxPending, and the whole of it is thrown away.
    std::string endless = "+" + std::string(MailrunCmdPipeListner::kMaxPending, 'x');
    EXPECT_TRUE(MailrunCmdPipeListner::TakeMessages(endless).empty());
    EXPECT_TRUE(endless.empty()) << "an unfinished message does not grow without bound";
}

} // namespace
