#pragma once
// Windows of outside programs that run beside this one (the PC simulators,
// the network simulator, ...). A peer announces each of its windows as a
// local socket in the per-user runtime folder (GetRuntimeFolder(), mode
// 0700), named "<window class>@<window title>"; it removes the socket when
// the window closes. A peer is sent copy-data messages (the counterpart of
// WM_COPYDATA) over one connection to that socket, each message as
//   u32 dwData, u32 cbData (little-endian), then cbData bytes;
// the connection is closed after the last one. The peer accepts only
// connections of its own user (SO_PEERCRED).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct PeerWindow {
    std::string windowClass;
    std::string title;
    std::string socketPath;
};

// The windows announced in a folder (by default the runtime folder), sorted
// by class and title. Only sockets of the current user count.
std::vector<PeerWindow> EnumPeerWindows(const std::string& folder = std::string());
// The window whose title is exactly title; false when there is none.
bool FindPeerWindowByTitle(const std::string& title, PeerWindow* out,
                           const std::string& folder = std::string());

struct CopyDataMessage {
    uint32_t dwData = 0;
    std::vector<uint8_t> data;
};
// Sends the messages in order; false when the peer cannot be reached or does
// not take the bytes within the time-out.
bool SendCopyData(const PeerWindow& peer, const std::vector<CopyDataMessage>& messages, int timeoutMs = 1000);

// The running simulator windows among the peers: titles of at most 20
// characters beginning with "KVN_Simulator", numbered by "KVN_Simulator_%d"
// (0 when no number follows), and network-simulator windows, whose title
// contains "Network_Simulator", numbered by the "Network_Simulator_%d" found
// there. Both maps are emptied first; a later window of the same number wins.
void FindSimulatorWindows(const std::vector<PeerWindow>& peers, std::map<int, std::string>& simulators,
                          std::map<int, std::string>& networkSimulators);
