#pragma once
// Windows of outside programs that run beside this one (the PC simulators,
// the network simulator, ...). A peer announces each of its windows as a
// local socket "<window class>@<window title>" (PeerTransport.h) and removes
// it when the window closes. A window is sent copy-data messages (the
// counterpart of a synchronous WM_COPYDATA) as peer records over one
// connection, each answered by the window before the next goes out.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "PeerTransport.h"

struct PeerWindow {
    std::string windowClass;
    std::string title;
    std::string socketPath;
};

// The windows announced with a title in a folder (by default the runtime
// folder), sorted by class and title. Only sockets of the current user count;
// peers found by class alone (no title) are not among them.
std::vector<PeerWindow> EnumPeerWindows(const std::string& folder = std::string());
// The window whose title is exactly title; false when there is none.
bool FindPeerWindowByTitle(const std::string& title, PeerWindow* out,
                           const std::string& folder = std::string());

using CopyDataMessage = PeerRecord;
// Sends the messages in order and waits for each answer; false when the peer
// cannot be reached, closes the connection or does not answer every message
// within the time-out (for all of them together).
bool SendCopyData(const PeerWindow& peer, const std::vector<CopyDataMessage>& messages, int timeoutMs = 1000);

// The running simulator windows among the peers: titles of at most 20
// characters beginning with "KVN_Simulator", numbered by "KVN_Simulator_%d"
// (0 when no number follows), and network-simulator windows, whose title
// contains "Network_Simulator", numbered by the "Network_Simulator_%d" found
// there. Both maps are emptied first; a later window of the same number wins.
void FindSimulatorWindows(const std::vector<PeerWindow>& peers, std::map<int, std::string>& simulators,
                          std::map<int, std::string>& networkSimulators);
