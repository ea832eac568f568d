/*
 * Lists the titled windows that other programs announce as sockets, finds one by title, sends
 * records to it and sorts simulator windows by number. EnumPeerWindows is the source of the window
 * list, and the socket path it fills in is what SendCopyData needs to reach a window.
 */
#include "PeerWindows.h"

#include <charconv>

namespace {
// The number after a name ("KVN_Simulator_%d"); 0 when none can be read.
int NumberAfter(const std::string& text, size_t pos) {
    // from_chars rejects a leading plus sign, so it is stepped over first. A minus sign is
    // accepted.
    if (pos < text.size() && text[pos] == '+')
        ++pos;
    int value = 0;
    const auto r = std::from_chars(text.data() + pos, text.data() + text.size(), value);
    // Text after the digits is ignored, so "12abc" gives 12; no digits or a value too large for
    // int gives 0.
    return r.ec == std::errc() ? value : 0;
}
} // namespace

std::vector<PeerWindow> EnumPeerWindows(const std::string& folder) {
    std::vector<PeerWindow> windows;
    for (PeerSocket& peer : ListPeerSockets(folder))
        if (peer.titled)
            windows.push_back(
                {std::move(peer.windowClass), std::move(peer.title), std::move(peer.socketPath)});
    return windows;
}

bool FindPeerWindowByTitle(const std::string& title, PeerWindow* out, const std::string& folder) {
    // The first match wins. Without a match, out is left as it was; it may be null when only the
    // answer matters.
    for (PeerWindow& peer : EnumPeerWindows(folder)) {
        if (peer.title == title) {
            if (out)
                *out = std::move(peer);
            return true;
        }
    }
    return false;
}

bool SendCopyData(const PeerWindow& peer, const std::vector<CopyDataMessage>& messages, int timeoutMs) {
    // Only a socket path: an empty one must not turn into a lookup by class.
    if (peer.socketPath.find('/') == std::string::npos)
        return false;
    return SendPeerRecords(peer.socketPath, messages, timeoutMs);
}

void FindSimulatorWindows(const std::vector<PeerWindow>& peers, std::map<int, std::string>& simulators,
                          std::map<int, std::string>& networkSimulators) {
    static const std::string kSimulator = "KVN_Simulator";
    static const std::string kNetworkSimulator = "Network_Simulator";
    simulators.clear();
    networkSimulators.clear();
    for (const PeerWindow& peer : peers) {
        const std::string& title = peer.title;
        // "KVN_Simulator_" takes 14 of the 20 characters, leaving six for the number.
        // "KVN_Simulator_12" is stored under 12, while "KVN_Simulator" and "KVN_Simulator2" both
        // go under 0, as no underscore follows the name.
        if (title.size() <= 20 && title.compare(0, kSimulator.size(), kSimulator) == 0) {
            const size_t digits = kSimulator.size() + 1;
            const int number = title.size() > kSimulator.size() && title[kSimulator.size()] == '_'
                                   ? NumberAfter(title, digits)
                                   : 0;
            simulators[number] = title;
        }
        // This name may stand anywhere in a title of any length. No title enters both maps, since
        // the two names together need 30 characters.
        const size_t at = title.find(kNetworkSimulator);
        if (at != std::string::npos) {
            const size_t after = at + kNetworkSimulator.size();
            const int number =
                after < title.size() && title[after] == '_' ? NumberAfter(title, after + 1) : 0;
            networkSimulators[number] = title;
        }
    }
}
