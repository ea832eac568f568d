#include "PeerWindows.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>

#include "ByteStream.h"
#include "ProgramFolder.h"

namespace {
// The number after a name ("KVN_Simulator_%d"); 0 when none can be read.
int NumberAfter(const std::string& text, size_t pos) {
    if (pos < text.size() && text[pos] == '+')
        ++pos;
    int value = 0;
    const auto r = std::from_chars(text.data() + pos, text.data() + text.size(), value);
    return r.ec == std::errc() ? value : 0;
}

bool WriteAll(int fd, const uint8_t* bytes, size_t n) {
    while (n > 0) {
        const ssize_t w = ::send(fd, bytes, n, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        bytes += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}
} // namespace

std::vector<PeerWindow> EnumPeerWindows(const std::string& folder) {
    namespace fs = std::filesystem;
    const std::string dir = folder.empty() ? GetRuntimeFolder() : folder;
    std::vector<PeerWindow> peers;
    std::error_code ec;
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const size_t at = name.find('@');
        if (at == std::string::npos || at == 0)
            continue;
        struct stat st {};
        if (lstat(it->path().c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != geteuid())
            continue;
        peers.push_back({name.substr(0, at), name.substr(at + 1), it->path().string()});
    }
    std::sort(peers.begin(), peers.end(), [](const PeerWindow& a, const PeerWindow& b) {
        return a.windowClass != b.windowClass ? a.windowClass < b.windowClass : a.title < b.title;
    });
    return peers;
}

bool FindPeerWindowByTitle(const std::string& title, PeerWindow* out, const std::string& folder) {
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
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (peer.socketPath.empty() || peer.socketPath.size() >= sizeof addr.sun_path)
        return false;
    peer.socketPath.copy(addr.sun_path, peer.socketPath.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    for (const CopyDataMessage& m : messages) {
        if (!ok)
            break;
        std::vector<uint8_t> bytes;
        ByteWriter w(&bytes);
        w.U32(m.dwData);
        w.U32(static_cast<uint32_t>(m.data.size()));
        w.Bytes(m.data.data(), m.data.size());
        ok = WriteAll(fd, bytes.data(), bytes.size());
    }
    ::close(fd);
    return ok;
}

void FindSimulatorWindows(const std::vector<PeerWindow>& peers, std::map<int, std::string>& simulators,
                          std::map<int, std::string>& networkSimulators) {
    static const std::string kSimulator = "KVN_Simulator";
    static const std::string kNetworkSimulator = "Network_Simulator";
    simulators.clear();
    networkSimulators.clear();
    for (const PeerWindow& peer : peers) {
        const std::string& title = peer.title;
        if (title.size() <= 20 && title.compare(0, kSimulator.size(), kSimulator) == 0) {
            const size_t digits = kSimulator.size() + 1;
            const int number = title.size() > kSimulator.size() && title[kSimulator.size()] == '_'
                                   ? NumberAfter(title, digits)
                                   : 0;
            simulators[number] = title;
        }
        const size_t at = title.find(kNetworkSimulator);
        if (at != std::string::npos) {
            const size_t after = at + kNetworkSimulator.size();
            const int number =
                after < title.size() && title[after] == '_' ? NumberAfter(title, after + 1) : 0;
            networkSimulators[number] = title;
        }
    }
}
