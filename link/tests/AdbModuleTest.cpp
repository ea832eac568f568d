/*
 * Runs the ADB shared-memory module against a relay that is either played inside the test process
 * or started as a peer process. Trace bytes go from the relay's server channel through the module
 * into a circular buffer, while commands go the other way over a channel the module itself serves,
 * cut into blocks of at most 100 bytes. The relay's trace channel has to exist before a module is
 * opened, and a command client can attach only after that. Byte streams are checked by length and
 * content, so a lost, repeated or swapped block shows up.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "ACircularBufEx.h"
#include "ADBModule.h"
#include "IPCModule.h"
#include "NamedSharedMemory.h"
#include "PeerProcess.h"
#include "SharedMemoryChannel.h"
#include "ShmPeers.h"
#include "ShmTestSupport.h"
#include "Time.h"

namespace {
class AdbRelay : public SharedObjectTest {
protected:
    // Plays the relay's trace side in this process and opens a module on it.
    void OpenOnInProcessRelay(ADBModule& module, const std::string& suffix) {
        // The trace channel comes first because opening the module fails without it. The numbers
        // are block size and block count, in the same order as the 100 and 500 of the command
        // channel.
        relayTrace_.Create("LUMBRIX_ADB_TRC" + suffix, 300, 50000);
        ASSERT_TRUE(ring_.Init(1 << 16, 1));
        ASSERT_EQ(module.Start(&ring_, false, false, "", false, 0, 8), ModuleThread::kOpened);
    }
    // Both members belong to the fixture, so they outlive a module declared in a test body that
    // was started on them.
    SharedMemoryServer relayTrace_;
    ACircularBufEx ring_;
};

// Byte i is (31 * i + seed) mod 256. With seed 1 that gives 1, 32, 63 and so on, and the byte 100
// places further on is 28 higher, so neighbouring blocks of 100 differ and a swap cannot go
// unnoticed.
std::string Pattern(size_t n, int seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 31 + static_cast<size_t>(seed)) & 0xFF);
    return s;
}

// Every block waiting in a command ring, in order.
std::vector<std::string> TakeBlocks(SharedMemoryClient& client) {
    std::vector<std::string> blocks;
    uint32_t length = 0;
    // A null pointer ends the loop, not a length of 0: an empty block is still a block and is
    // collected as an empty string.
    while (const unsigned char* data = client.Read(0, &length)) {
        // The bytes are copied before Release, which gives the block back to the writing side.
        blocks.emplace_back(reinterpret_cast<const char*>(data), length);
        client.Release();
    }
    return blocks;
}
} // namespace

TEST_F(AdbRelay, ModuleChosenFromTheLinkName) {
    const struct {
        const char* link;
        // The suffix is what follows the first match, which need not be at the start: the fourth
        // row skips the x and keeps the second LUMBRIX_ADB_TRC as part of the suffix. The match is
        // case-sensitive, so the lower-case name gives a mailbox module.
        const char* adbSuffix; // null: a mailbox module
    } table[] = {{"LUMBRIX_ADB_TRC_PS_M2", "_PS_M2"},
                 {"LUMBRIX_ADB_TRC_DSP", "_DSP"},
                 {"LUMBRIX_ADB_TRC", ""},
                 {"xLUMBRIX_ADB_TRC_L1LUMBRIX_ADB_TRC_2", "_L1LUMBRIX_ADB_TRC_2"},
                 {"KIVA_LUMBRIX", nullptr},
                 {"lumbrix_adb_trc_ps", nullptr},
                 {"KVN_Simulator_2", nullptr}};
    for (const auto& row : table) {
        std::unique_ptr<ModuleThread> m = CreateSharedMemoryModule(row.link);
        if (row.adbSuffix) {
            auto* adb = dynamic_cast<ADBModule*>(m.get());
            ASSERT_NE(adb, nullptr) << row.link;
            EXPECT_EQ(adb->NameSuffix(), row.adbSuffix);
        } else {
            auto* ipc = dynamic_cast<IPCModule*>(m.get());
            ASSERT_NE(ipc, nullptr) << row.link;
            EXPECT_EQ(ipc->LinkName(), row.link);
        }
    }
}

TEST_F(AdbRelay, OpenFailsWithoutTheRelayAndLeavesNothingAttached) {
    DebugTexts debug;
    ADBModule module("_PS");
    EXPECT_EQ(module.Open(false, 0), ModuleThread::kFailed);
    EXPECT_FALSE(module.IsStarted());
    EXPECT_TRUE(debug.Has("OpenFailed"));
    // The marker stands for an attached trace client. If it were still there after a failed open,
    // the trace channel would look occupied.
    EXPECT_FALSE(NamedMarker::Exists("lumbrix_adb_trc_ps_V2MutexClient"));
    EXPECT_FALSE(SendBytes(module, "x"));

    // The command channel is taken by another server: the open fails after the
    // trace channel opened, and lets go of it again.
    SharedMemoryServer relayTrace;
    relayTrace.Create("LUMBRIX_ADB_TRC_PS", 300, 50000);
    SharedMemoryServer squatter;
    squatter.Create("LUMBRIX_ADB_CMD_PS", 100, 500);
    EXPECT_EQ(module.Open(false, 0), ModuleThread::kFailed);
    EXPECT_FALSE(NamedMarker::Exists("lumbrix_adb_trc_ps_V2MutexClient"));
    // Only the command name is given up here; relayTrace stays open. The Start below therefore
    // succeeds only if the failed open really detached from the trace channel.
    squatter.Close();
    ACircularBufEx ring;
    ASSERT_TRUE(ring.Init(1 << 16, 1));
    EXPECT_EQ(module.Start(&ring, false, false, "", false, 0, 8), ModuleThread::kOpened);
    EXPECT_EQ(module.Open(false, 0), ModuleThread::kFailed) << "already open";
    module.Close();
}

// The relay's side played in this process: frames are cut into blocks of 100.
TEST_F(AdbRelay, CommandFramesAreCutIntoBlocksOfAHundred) {
    ADBModule module("_T");
    OpenOnInProcessRelay(module, "_T");
    SharedMemoryClient relayCommands;
    // The lower-case name reaches the channel the module serves for suffix _T, so channel names
    // are matched without regard to case.
    relayCommands.Open("lumbrix_adb_cmd_t", 100, 500);

    const struct {
        // A frame ends with a block shorter than 100, which means length / 100 + 1 blocks. 250
        // gives 100, 100, 50, while 200 needs an empty third block to mark its end, and an empty
        // frame is one empty block.
        size_t length;
        std::vector<size_t> blocks;
    } table[] = {
        {250, {100, 100, 50}}, {200, {100, 100, 0}}, {99, {99}}, {100, {100, 0}}, {0, {0}}, {1, {1}}};
    for (const auto& row : table) {
        const std::string frame = Pattern(row.length, static_cast<int>(row.length));
        ASSERT_TRUE(SendBytes(module, frame)) << row.length;
        const std::vector<std::string> blocks = TakeBlocks(relayCommands);
        ASSERT_EQ(blocks.size(), row.blocks.size()) << row.length;
        std::string joined;
        for (size_t i = 0; i < blocks.size(); ++i) {
            EXPECT_EQ(blocks[i].size(), row.blocks[i]) << row.length << " block " << i;
            joined += blocks[i];
        }
        EXPECT_EQ(joined, frame);
    }
    // The length is passed by pointer, and both a negative value and a null pointer are refused
    // with false.
    int negative = -1;
    EXPECT_FALSE(module.SendFrame(reinterpret_cast<const unsigned char*>("x"), &negative));
    EXPECT_FALSE(module.SendFrame(reinterpret_cast<const unsigned char*>("x"), nullptr));
    module.Close();
}

TEST_F(AdbRelay, FullCommandRingFailsAfterThreeWaitsAndKeepsCommittedBlocks) {
    ADBModule module("_F");
    module.SetRetryDelayMs(1);
    OpenOnInProcessRelay(module, "_F");
    // 500 blocks hold 499: 497 one-block frames leave room for two blocks.
    for (int i = 0; i < 497; ++i)
        ASSERT_TRUE(SendBytes(module, "c" + std::to_string(i))) << i;
    // The frame needs blocks of 100, 100 and 50. The first two fill slots 498 and 499, the third
    // finds no room, and the send gives up with false without taking the first two back.
    EXPECT_FALSE(SendBytes(module, Pattern(250, 1))) << "three blocks, two free";

    SharedMemoryClient relayCommands;
    relayCommands.Open("LUMBRIX_ADB_CMD_F", 100, 500);
    const std::vector<std::string> blocks = TakeBlocks(relayCommands);
    ASSERT_EQ(blocks.size(), 499u);
    EXPECT_EQ(blocks[496], "c496");
    EXPECT_EQ(blocks[497] + blocks[498], Pattern(200, 1)) << "committed blocks stay";
    // Draining the ring makes room again. The missing 50 bytes of the failed frame are not queued
    // for later, so the next read finds this one block alone.
    EXPECT_TRUE(SendBytes(module, "after"));
    EXPECT_EQ(TakeBlocks(relayCommands), std::vector<std::string>{"after"});
    module.Close();
}

TEST_F(AdbRelay, ForkedRelayCarriesTraceAndEchoesCommands) {
    RelayPeerScript script;
    script.suffix = "_PS_M2";
    script.trace = {"first trace chunk", Pattern(1000, 7)};
    script.commands = 3;
    script.echo = true;
    PeerProcess relay;
    ASSERT_TRUE(relay.Start([&](PeerReport& r) { return RunRelayPeer(r, script); }));
    // The module may start only once the relay has reported ready, since its trace channel must
    // exist by then.
    ASSERT_TRUE(relay.WaitForReport("ready", 30000));

    ACircularBufEx ring;
    ASSERT_TRUE(ring.Init(1 << 20, 1));
    std::unique_ptr<ModuleThread> module = CreateSharedMemoryModule("LUMBRIX_ADB_TRC_PS_M2");
    ASSERT_EQ(module->Start(&ring, false, false, "", false, 0, 8), ModuleThread::kOpened);
    std::string expected = script.trace[0] + script.trace[1];
    EXPECT_EQ(PeerDigest(DrainRing(ring, expected.size(), 30000)), PeerDigest(expected));

    const std::vector<std::string> frames = {"tst-command", Pattern(300, 3), Pattern(12345, 9)};
    // Builds the report the relay should have written, one line per frame with its length and
    // digest, the first being for 11 bytes. The 300-byte frame also covers an exact multiple of
    // 100, whose end is an empty block.
    std::string report = "ready\n";
    std::string echoes;
    for (const std::string& f : frames) {
        EXPECT_TRUE(SendBytes(*module, f));
        report += "cmd " + std::to_string(f.size()) + " " + PeerDigest(f) + "\n";
        echoes += f;
    }
    EXPECT_EQ(PeerDigest(DrainRing(ring, echoes.size(), 30000)), PeerDigest(echoes));
    // Echoes count as received trace like the scripted chunks: 1017 + 12656 = 13673 bytes.
    EXPECT_EQ(module->ReceivedBytes(), expected.size() + echoes.size());
    ring.Reset();
    module->Close();
    EXPECT_EQ(relay.Wait(30000), 0);
    // The report is compared only after Wait, when the relay has ended and can add nothing more.
    EXPECT_EQ(relay.Report(), report);
}

TEST_F(AdbRelay, CloseWhileTheRelayKeepsWritingLosesAndRepeatsNothing) {
    RelayPeerScript script;
    script.suffix = "_L1";
    script.stream = true;
    PeerProcess relay;
    ASSERT_TRUE(relay.Start([&](PeerReport& r) { return RunRelayPeer(r, script); }));
    ASSERT_TRUE(relay.WaitForReport("ready", 30000));

    ACircularBufEx ring;
    ASSERT_TRUE(ring.Init(1 << 16, 1));
    ADBModule module("_L1");
    ASSERT_EQ(module.Start(&ring, false, false, "", false, 0, 8), ModuleThread::kOpened);
    // 200000 bytes are more than three times the 65536 the ring is set up with, so the data must
    // wrap while it is being written and drained.
    const std::string got = DrainRing(ring, 200000, 30000);
    ASSERT_GE(got.size(), 200000u);
    // The channel's stop order: the ring first, then the module.
    ring.Reset();
    module.Close();
    EXPECT_FALSE(module.IsStarted());
    EXPECT_EQ(relay.Wait(30000), 0);
    EXPECT_EQ(PeerDigest(got), PeerDigest(RelayStreamBytes(got.size()))) << "in order, no gap, no repeat";
    // The module may have taken in more than was drained; what was still in the ring went with
    // Reset, so only a lower bound holds.
    EXPECT_GE(module.ReceivedBytes(), got.size());
    EXPECT_NE(relay.Report().find("streamed "), std::string::npos);
}
