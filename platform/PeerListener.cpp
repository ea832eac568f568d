#include "PeerListener.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

int PeerListener::Run() {
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            Log("listener stopped: " + ErrnoText());
            return 1;
        }
        if (fds[1].revents != 0)
            return 0;
        if (fds[0].revents & (POLLERR | POLLNVAL)) {
            Log("listener stopped: the socket failed");
            return 1;
        }
        const int connection = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (connection < 0)
            continue; // gone before it was taken, or out of descriptors for now
        Serve(connection);
        ::close(connection);
    }
}

void PeerListener::Serve(int fd) {
    uint32_t uid = 0;
    const bool known = options_.peerUid ? options_.peerUid(fd, &uid) : PeerSocketUid(fd, &uid);
    if (!known || !IsOwnUid(uid)) {
        Log(known ? "refused a connection of uid " + std::to_string(uid) + " (another user)"
                  : "refused a connection of unknown uid");
        return;
    }
    const auto limit = std::chrono::milliseconds(std::max(options_.readTimeoutMs, 0));
    const std::string late = "no complete record within " + std::to_string(limit.count()) + " ms";
    std::vector<uint8_t> data;
    std::vector<uint8_t> answer;
    for (;;) {
        const PeerDeadline deadline = std::chrono::steady_clock::now() + limit;
        uint8_t header[kPeerRecordHeaderBytes];
        size_t got = 0;
        PeerIo io = ReadPeerBytes(fd, header, sizeof header, deadline, wakeFd_, &got);
        if (io == PeerIo::kStopped || (io == PeerIo::kClosed && got == 0))
            return;
        if (io != PeerIo::kOk) {
            Log(io == PeerIo::kClosed ? "truncated record header (" + std::to_string(got) + " bytes)"
                : got == 0 ? "idle connection closed after " + std::to_string(limit.count()) + " ms"
                           : late);
            return;
        }
        uint32_t dwData = 0, cbData = 0;
        ParsePeerRecordHeader(header, &dwData, &cbData);
        if (cbData > options_.maxRecordBytes) {
            Log("record of " + std::to_string(cbData) + " bytes over the limit of " +
                std::to_string(options_.maxRecordBytes));
            return;
        }
        data.resize(cbData);
        io = ReadPeerBytes(fd, data.data(), data.size(), deadline, wakeFd_, &got);
        if (io == PeerIo::kStopped)
            return;
        if (io != PeerIo::kOk) {
            Log(io == PeerIo::kClosed
                    ? "truncated record (" + std::to_string(got) + " of " + std::to_string(cbData) + " bytes)"
                    : late);
            return;
        }
        uint32_t result = 0;
        try {
            result = handler_ ? handler_(dwData, data) : 0;
        } catch (const std::exception& e) {
            Log(std::string("record handler failed: ") + e.what());
            return;
        }
        answer.clear();
        AppendPeerAnswer(&answer, result);
        if (WritePeerBytes(fd, answer.data(), answer.size(), std::chrono::steady_clock::now() + limit,
                           wakeFd_) != PeerIo::kOk)
            return;
    }
}

void PeerListener::Log(const std::string& reason) const {
    if (options_.log)
        options_.log(path_ + ": " + reason);
}
