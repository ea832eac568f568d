#pragma once
// Who is at the other end of an accepted TCP connection on this machine: the
// listening channels (virtual channels, KDWP, CTI) serve only their own user,
// as the local-socket peers do (SO_PEERCRED), but a TCP socket has no peer
// credentials. The peer's socket is found instead in the kernel's table of
// this network namespace (/proc/net/tcp): the entry whose local address is
// our peer's and whose remote address is ours, and its owner's uid. Called on
// whatever thread accepted the connection; reads a small procfs file.
#include <netinet/in.h>
#include <sys/types.h>

#include <string>
#include <string_view>

enum class TcpPeerOwner {
    SameUser,    // a local socket of this process's effective user
    OtherUser,   // a local socket of another user (*uid says which)
    NotLocal,    // no local socket has the address: another host
    Unknown,     // the addresses or the table could not be read, or a
                 // loopback peer is not in the table (gone already)
};

// The owner of the peer of the connected IPv4 socket fd; *uid (when given)
// gets the peer's uid when it is local, *peer (when given) "address:port".
TcpPeerOwner FindTcpPeerOwner(int fd, uid_t* uid = nullptr, std::string* peer = nullptr);

// The owner of the peer of the connection between self and peer (IPv4) found
// in the text of a /proc/net/tcp table, user being this process's effective
// uid; *uid (when given) gets the owner's uid of the row found. Rows that do
// not read as IPv4 rows are passed over.
TcpPeerOwner TcpPeerOwnerInTable(std::string_view table, const sockaddr_in& self, const sockaddr_in& peer,
                                 uid_t user, uid_t* uid = nullptr);
