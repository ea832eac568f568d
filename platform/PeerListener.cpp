#include "PeerListener.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <exception>

#include "PeerTransport.h"
#include "ProgramFolder.h"

namespace {
std::string ErrnoText() {
    return std::strerror(errno);
}

// Name of the lock that makes "is the old socket dead? then replace it" one
// step among the listeners of a folder.
constexpr const char* kBindLockName = ".peers.lock";

// True when a process listens on the socket at path.
bool SomeoneListens(const sockaddr_un& addr) {
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (probe < 0)
        return true; // cannot tell: keep the socket
    const int rc = ::connect(probe, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    const int code = errno;
    ::close(probe);
    // A full backlog (EAGAIN) still means a live listener.
    return rc == 0 || code == EAGAIN || code == EINPROGRESS;
}

// Holds an exclusive lock on a file for its lifetime.
class FolderLock {
public:
    explicit FolderLock(const std::string& path)
        : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {
        while (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~FolderLock() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_;
};
} // namespace

namespace {
// A process of that id runs (perhaps of another user).
bool ProcessRuns(const std::string& id) {
    if (id.empty() || id.size() > 9 || id.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const long pid = std::stol(id);
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}
} // namespace

size_t PeerListener::RemoveStaleSockets(const std::string& folderOrEmpty) {
    const std::string folder = folderOrEmpty.empty() ? GetRuntimeFolder() : folderOrEmpty;
    if (folder.empty())
        return 0;
    FolderLock lock(folder + "/" + kBindLockName);
    size_t removed = 0;
    for (const PeerSocket& peer : ListPeerSockets(folder)) {
        // A window named after a running process is left alone unasked.
        if (peer.titled && ProcessRuns(peer.title))
            continue;
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        if (peer.socketPath.size() >= sizeof addr.sun_path)
            continue;
        peer.socketPath.copy(addr.sun_path, peer.socketPath.size());
        if (!SomeoneListens(addr) && ::unlink(peer.socketPath.c_str()) == 0)
            ++removed;
    }
    return removed;
}

PeerListener::PeerListener(const std::string& windowClass, Handler handler, PeerListenerOptions options)
    : handler_(std::move(handler)), options_(std::move(options)) {
    const std::string name = PeerSocketName(windowClass);
    if (name.empty())
        error_ = "not a window class for a peer: \"" + windowClass + "\"";
    else
        Open(name);
}

PeerListener::PeerListener(const std::string& windowClass, const std::string& title, Handler handler,
                           PeerListenerOptions options)
    : handler_(std::move(handler)), options_(std::move(options)) {
    const std::string name = PeerSocketName(windowClass, title);
    if (name.empty())
        error_ = "not a window class and title for a peer: \"" + windowClass + "\", \"" + title + "\"";
    else
        Open(name);
}

PeerListener::~PeerListener() {
    Stop();
    if (listenFd_ >= 0) {
        // Only our own socket goes: a file put there since is left alone.
        struct stat st {};
        if (lstat(path_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_)
            ::unlink(path_.c_str());
        ::close(listenFd_);
    }
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
}

void PeerListener::Open(const std::string& socketName) {
    if (!options_.folder.empty() && ::mkdir(options_.folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error_ = "cannot create the folder " + options_.folder + ": " + ErrnoText();
        return;
    }
    const std::string folder = options_.folder.empty() ? GetRuntimeFolder() : options_.folder;
    if (folder.empty()) {
        error_ = "no private runtime folder";
        return;
    }
    path_ = PeerSocketPath(socketName, folder);
    if (path_.empty()) {
        error_ = "peer socket path too long: " + folder + "/" + socketName;
        return;
    }
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (wakeFd_ < 0 || fd < 0) {
        error_ = "no socket: " + ErrnoText();
        if (fd >= 0)
            ::close(fd);
        return;
    }
    struct stat st {};
    {
        // Until it listens, a freshly bound socket looks dead to the others.
        FolderLock lock(folder + "/" + kBindLockName);
        const bool bound = BindSocket(fd);
        if (!bound || ::listen(fd, SOMAXCONN) != 0 || lstat(path_.c_str(), &st) != 0) {
            if (error_.empty())
                error_ = "cannot listen on " + path_ + ": " + ErrnoText();
            if (bound)
                ::unlink(path_.c_str());
            ::close(fd);
            return;
        }
    }
    device_ = st.st_dev;
    inode_ = st.st_ino;
    listenFd_ = fd;
    if (!Start()) {
        error_ = "no listener thread";
        ::unlink(path_.c_str());
        ::close(fd);
        listenFd_ = -1;
    }
}

bool PeerListener::BindSocket(int fd) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    path_.copy(addr.sun_path, path_.size());
    const auto* sa = reinterpret_cast<const sockaddr*>(&addr);
    if (::bind(fd, sa, sizeof addr) != 0) {
        if (errno != EADDRINUSE) {
            error_ = "cannot bind " + path_ + ": " + ErrnoText();
            return false;
        }
        struct stat st {};
        if (lstat(path_.c_str(), &st) == 0 && (!S_ISSOCK(st.st_mode) || st.st_uid != geteuid())) {
            error_ = path_ + " is in the way (not a socket of this user)";
            return false;
        }
        if (SomeoneListens(addr)) {
            error_ = "a live peer already listens on " + path_;
            return false;
        }
        // The socket of a peer that died without removing it.
        ::unlink(path_.c_str());
        if (::bind(fd, sa, sizeof addr) != 0) {
            error_ = "cannot bind " + path_ + ": " + ErrnoText();
            return false;
        }
    }
    if (::chmod(path_.c_str(), 0600) != 0) {
        error_ = "cannot restrict " + path_ + ": " + ErrnoText();
        ::unlink(path_.c_str());
        return false;
    }
    return true;
}

void PeerListener::Stop() {
    if (wakeFd_ >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
    }
    Join();
}

// One client connection of the serving loop: the record being read, the
// answer being written and the moment its wait ends.
struct PeerListener::Connection {
    int fd = -1;
    PeerDeadline deadline;
    uint8_t header[kPeerRecordHeaderBytes] = {};
    size_t headerGot = 0;
    uint32_t dwData = 0;
    uint32_t cbData = 0;
    std::vector<uint8_t> data; // grows with the bytes that came, never ahead of them
    std::vector<uint8_t> answer;
    size_t answerPut = 0;

    bool Idle() const { return headerGot == 0 && answer.empty(); }
};

namespace {
int MsUntil(PeerDeadline deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Rounded up, so a wake-up never comes before the deadline.
    return left.count() <= 0 ? 0 : static_cast<int>(std::min<int64_t>(left.count() + 1, INT32_MAX));
}
} // namespace

int PeerListener::Run() {
    std::vector<Connection> connections;
    std::vector<pollfd> fds;
    auto closeAll = [&] {
        for (Connection& c : connections)
            ::close(c.fd);
    };
    for (;;) {
        fds.clear();
        fds.push_back({wakeFd_, POLLIN, 0});
        // At the cap a newcomer waits in the backlog (its command is kept)
        // until a connection ends or a silent one can make room.
        const bool room = connections.size() < kMaxConnections || SilentConnection(connections) != kNone;
        fds.push_back({listenFd_, static_cast<short>(room ? POLLIN : 0), 0});
        int timeout = -1;
        for (const Connection& c : connections) {
            fds.push_back({c.fd, static_cast<short>(c.answer.empty() ? POLLIN : POLLOUT), 0});
            const int ms = MsUntil(c.deadline);
            timeout = timeout < 0 ? ms : std::min(timeout, ms);
        }
        if (::poll(fds.data(), fds.size(), timeout) < 0) {
            if (errno == EINTR)
                continue;
            Log("listener stopped: " + ErrnoText());
            closeAll();
            return 1;
        }
        if (fds[0].revents != 0) {
            closeAll();
            return 0;
        }
        if (fds[1].revents & (POLLERR | POLLNVAL)) {
            Log("listener stopped: the socket failed");
            closeAll();
            return 1;
        }
        // Serve the connections that are ready, then drop the finished and
        // the late ones; new ones join at the end.
        const auto now = std::chrono::steady_clock::now();
        size_t kept = 0;
        for (size_t k = 0; k < connections.size(); ++k) {
            Connection& c = connections[k];
            bool open = true;
            if (fds[k + 2].revents != 0)
                open = Serve(c);
            if (open && now >= c.deadline) {
                if (!c.answer.empty())
                    Log("answer not taken within " + std::to_string(options_.readTimeoutMs) + " ms");
                else if (c.headerGot == 0)
                    Log("idle connection closed after " + std::to_string(options_.readTimeoutMs) + " ms");
                else
                    Log("no complete record within " + std::to_string(options_.readTimeoutMs) + " ms");
                open = false;
            }
            if (!open) {
                ::close(c.fd);
                continue;
            }
            if (kept != k)
                connections[kept] = std::move(c);
            ++kept;
        }
        connections.resize(kept);
        if (fds[1].revents & POLLIN)
            Accept(connections);
    }
}

void PeerListener::Accept(std::vector<Connection>& connections) {
    const auto limit = std::chrono::milliseconds(std::max(options_.readTimeoutMs, 0));
    for (;;) {
        const bool full = connections.size() >= kMaxConnections;
        if (full && SilentConnection(connections) == kNone)
            return; // the rest wait in the backlog
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return; // none left, gone before it was taken, or out of descriptors for now
        uint32_t uid = 0;
        const bool known = options_.peerUid ? options_.peerUid(fd, &uid) : PeerSocketUid(fd, &uid);
        if (!known || !IsOwnUid(uid)) {
            Log(known ? "refused a connection of uid " + std::to_string(uid) + " (another user)"
                      : "refused a connection of unknown uid");
            ::close(fd);
            continue;
        }
        if (connections.size() >= kMaxConnections) {
            // Room for the newcomer: the silent connection whose wait ends
            // first goes (one that sent a record, or has its bytes waiting, is
            // never closed for another).
            const size_t silent = SilentConnection(connections);
            if (silent == kNone) {
                ::close(fd); // cannot happen: checked before the accept
                return;
            }
            Log("more than " + std::to_string(kMaxConnections) +
                " connections: closed a silent one waiting longest");
            ::close(connections[silent].fd);
            connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(silent));
        }
        Connection c;
        c.fd = fd;
        c.deadline = std::chrono::steady_clock::now() + limit;
        connections.push_back(std::move(c));
    }
}

size_t PeerListener::SilentConnection(const std::vector<Connection>& connections) const {
    size_t found = kNone;
    for (size_t k = 0; k < connections.size(); ++k) {
        const Connection& c = connections[k];
        int waiting = 0;
        if (!c.Idle() || ::ioctl(c.fd, FIONREAD, &waiting) != 0 || waiting > 0)
            continue;
        if (found == kNone || c.deadline < connections[found].deadline)
            found = k;
    }
    return found;
}

bool PeerListener::Serve(Connection& c) {
    const auto limit = std::chrono::milliseconds(std::max(options_.readTimeoutMs, 0));
    for (;;) {
        if (!c.answer.empty()) {
            const ssize_t w = ::send(c.fd, c.answer.data() + c.answerPut, c.answer.size() - c.answerPut,
                                     MSG_DONTWAIT | MSG_NOSIGNAL);
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return true; // the rest when the client takes it
            if (w <= 0)
                return false; // the client is gone
            c.answerPut += static_cast<size_t>(w);
            if (c.answerPut < c.answer.size())
                continue;
            // Answered: the wait for the next record starts.
            c.answer.clear();
            c.answerPut = 0;
            c.deadline = std::chrono::steady_clock::now() + limit;
        }
        // Only the bytes of the current record are taken, so those of the
        // next one wait in the socket until this one is answered.
        const bool inHeader = c.headerGot < sizeof c.header;
        uint8_t scratch[16384];
        const size_t want = inHeader ? sizeof c.header - c.headerGot
                                     : std::min<size_t>(sizeof scratch, c.cbData - c.data.size());
        ssize_t r = 0;
        if (want > 0) {
            r = ::recv(c.fd, inHeader ? c.header + c.headerGot : scratch, want, MSG_DONTWAIT);
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return true;
            if (r == 0 || (r < 0 && errno == ECONNRESET)) {
                if (c.headerGot == 0)
                    return false; // the client is done
                Log(inHeader ? "truncated record header (" + std::to_string(c.headerGot) + " bytes)"
                             : "truncated record (" + std::to_string(c.data.size()) + " of " +
                                   std::to_string(c.cbData) + " bytes)");
                return false;
            }
            if (r < 0)
                return false;
        }
        if (inHeader) {
            c.headerGot += static_cast<size_t>(r);
            if (c.headerGot < sizeof c.header)
                continue;
            ParsePeerRecordHeader(c.header, &c.dwData, &c.cbData);
            if (c.cbData > options_.maxRecordBytes) {
                Log("record of " + std::to_string(c.cbData) + " bytes over the limit of " +
                    std::to_string(options_.maxRecordBytes));
                return false;
            }
            c.data.clear();
        } else {
            c.data.insert(c.data.end(), scratch, scratch + r);
        }
        if (c.data.size() < c.cbData)
            continue;
        uint32_t result = 0;
        try {
            result = handler_ ? handler_(c.dwData, c.data) : 0;
        } catch (const std::exception& e) {
            Log(std::string("record handler failed: ") + e.what());
            return false;
        }
        c.headerGot = 0;
        c.data.clear();
        AppendPeerAnswer(&c.answer, result);
        // The client has its own time to take the answer, however long the handler ran.
        c.deadline = std::chrono::steady_clock::now() + limit;
    }
}

void PeerListener::Log(const std::string& reason) const {
    if (options_.log)
        options_.log(path_ + ": " + reason);
}
