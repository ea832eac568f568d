/*
 * Finds which user owns the far end of an IPv4 TCP connection when that end is on this machine.
 * FindTcpPeerOwner takes both addresses from the socket and reads the kernel's connection table,
 * then TcpPeerOwnerInTable looks for the peer's own row and compares its uid with the effective
 * user.
 */
#include "TcpPeerOwner.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {
// One row of /proc/net/tcp: "sl local rem st queues timer retransmits uid ...",
// addresses as the 32-bit word in memory order and the port, both in hex.
bool ParseTcpRow(const char* line, uint32_t& localIp, unsigned& localPort, uint32_t& remoteIp,
                 unsigned& remotePort, unsigned& uid) {
    unsigned state = 0;
    // Starred fields are parsed but not counted, so 6 means that every stored field was read, up
    // to the uid at the end.
    return std::sscanf(line, " %*u: %8X:%4X %8X:%4X %2X %*X:%*X %*X:%*X %*X %u", &localIp, &localPort, &remoteIp,
                       &remotePort, &state, &uid) == 6;
}
} // namespace

TcpPeerOwner TcpPeerOwnerInTable(std::string_view table, const sockaddr_in& self, const sockaddr_in& peer,
                                 uid_t user, uid_t* uid) {
    TcpPeerOwner result = TcpPeerOwner::NotLocal;
    bool first = true;
    std::string line;
    while (!table.empty()) {
        const size_t end = table.find('\n');
        line.assign(table.substr(0, end));
        // A last line without a newline is taken whole, and emptying the view ends the loop.
        table.remove_prefix(end == std::string_view::npos ? table.size() : end + 1);
        if (first) { // the column titles
            first = false;
            continue;
        }
        uint32_t localIp = 0;
        uint32_t remoteIp = 0;
        unsigned localPort = 0;
        unsigned remotePort = 0;
        unsigned owner = 0;
        if (!ParseTcpRow(line.c_str(), localIp, localPort, remoteIp, remotePort, owner))
            continue;
        if (localIp == peer.sin_addr.s_addr && localPort == ntohs(peer.sin_port) &&
            remoteIp == self.sin_addr.s_addr && remotePort == ntohs(self.sin_port)) {
            if (uid)
                *uid = static_cast<uid_t>(owner);
            result = owner == user ? TcpPeerOwner::SameUser : TcpPeerOwner::OtherUser;
            break;
        }
    }
    // A loopback peer, or one connecting from this socket's own address, is
    // always local: one the table does not show (gone already) is nobody
    // known.
    if (result == TcpPeerOwner::NotLocal &&
        ((ntohl(peer.sin_addr.s_addr) >> 24) == 127 || peer.sin_addr.s_addr == self.sin_addr.s_addr))
        return TcpPeerOwner::Unknown;
    return result;
}

TcpPeerOwner FindTcpPeerOwner(int fd, uid_t* uid, std::string* peer) {
    sockaddr_in self{};
    sockaddr_in other{};
    socklen_t selfLength = sizeof self;
    socklen_t otherLength = sizeof other;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&self), &selfLength) != 0 ||
        ::getpeername(fd, reinterpret_cast<sockaddr*>(&other), &otherLength) != 0 || self.sin_family != AF_INET ||
        other.sin_family != AF_INET)
        return TcpPeerOwner::Unknown;
    // Filled before the table is opened, so the caller has the address even if that fails.
    if (peer) {
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &other.sin_addr, text, sizeof text);
        *peer = std::string(text) + ":" + std::to_string(ntohs(other.sin_port));
    }
    FILE* file = std::fopen("/proc/net/tcp", "re");
    if (!file)
        return TcpPeerOwner::Unknown;
    std::string table;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        table.append(chunk, n);
    std::fclose(file);
    return TcpPeerOwnerInTable(table, self, other, ::geteuid(), uid);
}
