/*
 * Checks how the user behind a TCP connection is found in a table laid out like Linux's
 * /proc/net/tcp. The table is passed in as text, so each case joins the title line and chosen
 * rows, then asks who owns the peer's end. The peer's row is the one whose local address is the
 * peer and whose remote address is ourselves.
 */
#include "TcpPeerOwner.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

sockaddr_in TcpAddress(const char* ip, unsigned port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The socket structure holds the port in network byte order.
    address.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, ip, &address.sin_addr);
    return address;
}

const char* const kTitles = "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout "
                            "inode\n";

// Rows as the kernel writes them: 127.0.0.1 is 0100007F, 192.168.1.20
// 1401A8C0, port 8080 1F90 and 50000 C350.
const char* const kPeerRow = "   1: 0100007F:C350 0100007F:1F90 01 00000000:00000000 00:00000000 00000000  1000        "
                             "0 4242 1 0000000000000000 20 4 30 10 -1\n";
// The same connection as kPeerRow, but with user 0 in the uid column.
const char* const kRootPeerRow = "   1: 0100007F:C350 0100007F:1F90 01 00000000:00000000 00:00000000 00000000     "
                                 "0        0 4243 1 0000000000000000 20 4 30 10 -1\n";
// Our own end of the connection, with the two addresses swapped. Its uid is ours, so taking it for
// the peer's row would wrongly report the same user.
const char* const kOwnRow = "   0: 0100007F:1F90 0100007F:C350 01 00000000:00000000 00:00000000 00000000  1000        "
                            "0 4241 1 0000000000000000 20 4 30 10 -1\n";
// Differs from the peer's row only in the port, C351 or 50001, and carries uid 2000 so that a
// wrong match would show.
const char* const kOtherPortRow = "   2: 0100007F:C351 0100007F:1F90 01 00000000:00000000 00:00000000 00000000  "
                                  "2000        0 4244 1 0000000000000000 20 4 30 10 -1\n";
// State 0A is a listening socket, which has no remote end.
const char* const kListenRow = "   3: 00000000:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000     "
                               "   0 4240 1 0000000000000000 100 0 0 10 0\n";
// The peer's connection as a row of the IPv6 table would give it.
const char* const kIpv6Row = "   4: 0000000000000000FFFF00000100007F:C350 0000000000000000FFFF00000100007F:1F90 01 "
                             "00000000:00000000 00:00000000 00000000  3000        0 4245 1 0000000000000000 20 4 30 "
                             "10 -1\n";
// The first row ends before the remote address. The last has both matching addresses but no number
// for a uid, so matching the addresses alone is not enough to accept a row.
const char* const kBrokenRows = "   5: 0100007F:C350\n"
                                "garbage\n"
                                "\n"
                                "   6: 0100007F:C350 0100007F:1F90 01 00000000:00000000 00:00000000 00000000  x\n";

TEST(TcpPeerOwnerTest, FindsThePeersRowInTheTable) {
    const sockaddr_in loopbackSelf = TcpAddress("127.0.0.1", 8080);
    const sockaddr_in loopbackPeer = TcpAddress("127.0.0.1", 50000);
    const sockaddr_in lanSelf = TcpAddress("192.168.1.10", 8080);
    const sockaddr_in lanPeer = TcpAddress("192.168.1.20", 50000);
    // Differs from every uid in the rows, so it shows whether the call wrote one; where no owner
    // is found it must stay as it was.
    const uid_t none = 99999;
    struct Case {
        const char* name;
        std::string table;
        sockaddr_in self;
        sockaddr_in peer;
        TcpPeerOwner owner;
        uid_t uid;
    };
    const Case cases[] = {
        {"own user", std::string(kTitles) + kListenRow + kOwnRow + kPeerRow, loopbackSelf, loopbackPeer,
         TcpPeerOwner::SameUser, 1000},
        {"other user", std::string(kTitles) + kOwnRow + kRootPeerRow, loopbackSelf, loopbackPeer,
         TcpPeerOwner::OtherUser, 0},
        {"other port and IPv6 rows passed over", std::string(kTitles) + kOtherPortRow + kIpv6Row + kPeerRow,
         loopbackSelf, loopbackPeer, TcpPeerOwner::SameUser, 1000},
        {"broken rows passed over", std::string(kTitles) + kBrokenRows + kRootPeerRow, loopbackSelf, loopbackPeer,
         TcpPeerOwner::OtherUser, 0},
        {"last row without a line end", std::string(kTitles) + std::string(kPeerRow, std::strlen(kPeerRow) - 1),
         loopbackSelf, loopbackPeer, TcpPeerOwner::SameUser, 1000},
        // Only the titles may stand first.
        {"row in the titles' place", std::string(kPeerRow) + kListenRow, loopbackSelf, loopbackPeer,
         TcpPeerOwner::Unknown, none},
        // A loopback peer missing from the table has gone.
        {"loopback peer gone", std::string(kTitles) + kOwnRow + kOtherPortRow + kIpv6Row + kBrokenRows,
         loopbackSelf, loopbackPeer, TcpPeerOwner::Unknown, none},
        {"empty table", std::string(), loopbackSelf, loopbackPeer, TcpPeerOwner::Unknown, none},
        {"peer of another host", std::string(kTitles) + kListenRow + kPeerRow, lanSelf, lanPeer,
         TcpPeerOwner::NotLocal, none},
        {"peer from our own address", std::string(kTitles) + kListenRow, lanSelf, TcpAddress("192.168.1.10", 50000),
         TcpPeerOwner::Unknown, none},
    };
    for (const Case& c : cases) {
        uid_t uid = none;
        // The 1000 is the user to compare with: uid 1000 in the peer's row gives SameUser, 0 gives
        // OtherUser.
        EXPECT_EQ(TcpPeerOwnerInTable(c.table, c.self, c.peer, 1000, &uid), c.owner) << c.name;
        EXPECT_EQ(uid, c.uid) << c.name;
    }
}

} // namespace
