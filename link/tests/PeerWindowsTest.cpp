/*
 * Checks the path from finding a peer window to sending it data, with FakePeerWindow objects
 * playing the other programs. A lookup by title fills a PeerWindow, SendCopyData writes to it, and
 * the fake hands back the bytes it got. Sorting simulators by number works on a plain list and
 * needs no fakes. The last test covers the list tables and defaults of the connection settings.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "ConnectionSettings.h"
#include "FakePeerWindow.h"
#include "PeerWindows.h"
#include "ProgramFolder.h"

TEST(PeerWindows, ListsTheSocketsOfTheRuntimeFolder) {
    FakePeerWindow a("HalvexClassName", "KVN_Simulator_2");
    FakePeerWindow b("QuadleClassName", "Quadle Network_Simulator_1 v3");
    // An ordinary file with a Class@Title name; the count of three below holds only if it is
    // passed over.
    std::ofstream(GetRuntimeFolder() + "/Fake@NotASocket") << "x";
    FakePeerWindow c("NoTitle", "");
    const auto peers = EnumPeerWindows();
    // The order is not that of creation: NoTitle was made last but comes before Quadle.
    ASSERT_EQ(peers.size(), 3u);
    EXPECT_EQ(peers[0].windowClass, "HalvexClassName");
    EXPECT_EQ(peers[0].title, "KVN_Simulator_2");
    EXPECT_EQ(peers[1].windowClass, "NoTitle");
    EXPECT_EQ(peers[2].title, "Quadle Network_Simulator_1 v3");
    PeerWindow found;
    EXPECT_TRUE(FindPeerWindowByTitle("Quadle Network_Simulator_1 v3", &found));
    EXPECT_EQ(found.windowClass, "QuadleClassName");
    EXPECT_FALSE(FindPeerWindowByTitle("Quadle Network_Simulator_1", &found)) << "the whole title must match";
    EXPECT_TRUE(EnumPeerWindows("/nonexistent/folder").empty());
}

TEST(PeerWindows, FindsSimulatorAndNetworkSimulatorWindows) {
    std::vector<PeerWindow> peers;
    for (const char* title :
         {"KVN_Simulator_1", "KVN_Simulator_12", "KVN_Simulator", "KVN_Simulator_x",
          "KVN_Simulator_3 and more text", "Q Network_Simulator_4 v1", "Network_Simulator", "Other window"})
        peers.push_back({"Class", title, ""});
    // Key 9 is filled beforehand so that the comparisons fail unless old entries are removed.
    std::map<int, std::string> simulators{{9, "stale"}}, network{{9, "stale"}};
    FindSimulatorWindows(peers, simulators, network);
    EXPECT_EQ(simulators, (std::map<int, std::string>{
                              {0, "KVN_Simulator_x"}, {1, "KVN_Simulator_1"}, {12, "KVN_Simulator_12"}}))
        << "titles over 20 characters are ignored; no number counts as 0, the later window wins";
    // The limit of 20 characters does not hold here: the title with number 4 has 24 and is kept.
    EXPECT_EQ(network,
              (std::map<int, std::string>{{0, "Network_Simulator"}, {4, "Q Network_Simulator_4 v1"}}));
}

TEST(PeerWindows, SendsCopyDataMessagesInOrder) {
    FakePeerWindow peer("QuadleClassName", "Quadle Network_Simulator_1 v3");
    PeerWindow target;
    ASSERT_TRUE(FindPeerWindowByTitle("Quadle Network_Simulator_1 v3", &target));
    ASSERT_TRUE(SendCopyData(target, {{3, {0x78, 0x56, 0x34, 0x12}}, {4, {'K', 'V', 'N', 0}}, {7, {}}}));
    const std::string bytes = peer.Received();
    // Each message is a little-endian id, a little-endian payload length and the payload: 12 + 12
    // + 8 = 32 bytes. The size is passed because the text holds zero bytes that would otherwise
    // end it.
    const std::string expected("\3\0\0\0\4\0\0\0\x78\x56\x34\x12"
                               "\4\0\0\0\4\0\0\0KVN\0"
                               "\7\0\0\0\0\0\0\0",
                               32);
    EXPECT_EQ(bytes, expected);
    PeerWindow gone{"C", "T", GetRuntimeFolder() + "/C@T"};
    EXPECT_FALSE(SendCopyData(gone, {{3, {}}}));
    // Longer than the path field of a Unix socket address, so the send must report failure.
    PeerWindow tooLong{"C", "T", GetRuntimeFolder() + "/" + std::string(200, 'x')};
    EXPECT_FALSE(SendCopyData(tooLong, {{3, {}}}));
}

TEST(ConnectionSettings, ListTablesConvertBothWays) {
    EXPECT_EQ(BaudRateIndex(2400), 0);
    EXPECT_EQ(BaudRateIndex(115200), 6);
    EXPECT_EQ(BaudRateIndex(1500000), 10);
    EXPECT_EQ(BaudRateIndex(38400), -1);
    EXPECT_EQ(BaudRateAt(6), 115200);
    EXPECT_EQ(BaudRateAt(-1), -1);
    // Index 10 is the last, so 11 is one past the end.
    EXPECT_EQ(BaudRateAt(11), -1);
    EXPECT_EQ(FlowControlIndex(1), 0);
    EXPECT_EQ(FlowControlIndex(2), 1);
    EXPECT_EQ(FlowControlIndex(0), -1);
    EXPECT_EQ(FlowControlAt(0), 1);
    EXPECT_EQ(FlowControlAt(1), 2);
    EXPECT_EQ(FlowControlAt(-1), -1);
    const ConnectionSettings defaults;
    EXPECT_EQ(defaults.comPort, 0);
    EXPECT_EQ(defaults.gpsComPort, -1);
    EXPECT_EQ(defaults.connMode, -1);
    EXPECT_EQ(defaults.mailrunFcoreTrace, "TRACE_LMU_FCORE4");
}
