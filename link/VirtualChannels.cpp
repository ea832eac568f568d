#include "VirtualChannels.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "AThread.h"
#include "DebugOutput.h"
#include "MainFrameMessages.h"
#include "SystemError.h"
#include "TcpPeerOwner.h"

namespace {

// The core's socket thread: watches every open socket and runs its handler
// when the descriptor becomes readable (a pending connection, data, or the
// peer's end).
class SocketEventLoop : public AThread {
public:
    static SocketEventLoop& Instance() {
        static SocketEventLoop loop;
        return loop;
    }

    void Add(CSocket* socket, int fd) {
        {
            std::lock_guard<std::mutex> lock(registry_);
            sockets_[socket] = fd;
        }
        EnsureStarted();
        Wake();
    }

    // After it returns the socket's handler no longer runs (when called from
    // another thread than the socket thread, it waits for a running handler).
    void Remove(CSocket* socket) {
        {
            std::lock_guard<std::mutex> lock(registry_);
            sockets_.erase(socket);
        }
        Wake();
        if (CurrentThreadId() != ThreadId()) {
            std::lock_guard<std::recursive_mutex> wait(dispatch_);
        }
    }

    void Stop() override {
        stop_.store(true);
        Wake();
        Join();
    }

    int Run() override {
        std::vector<pollfd> fds;
        std::vector<CSocket*> owners;
        while (!stop_.load()) {
            fds.clear();
            owners.clear();
            fds.push_back({wake_, POLLIN, 0});
            owners.push_back(nullptr);
            {
                std::lock_guard<std::mutex> lock(registry_);
                for (const auto& [socket, fd] : sockets_) {
                    fds.push_back({fd, POLLIN, 0});
                    owners.push_back(socket);
                }
            }
            const int n = ::poll(fds.data(), fds.size(), -1);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return 1;
            }
            if (fds[0].revents) {
                uint64_t value;
                (void)!::read(wake_, &value, sizeof value);
            }
            for (size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLERR | POLLHUP | POLLNVAL)))
                    continue;
                std::lock_guard<std::recursive_mutex> hold(dispatch_);
                if (!StillWatched(owners[i], fds[i].fd))
                    continue;
                owners[i]->OnReadable();
            }
        }
        return 0;
    }

private:
    SocketEventLoop() { wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }
    ~SocketEventLoop() override {
        Stop();
        if (wake_ >= 0)
            ::close(wake_);
    }

    bool StillWatched(CSocket* socket, int fd) {
        std::lock_guard<std::mutex> lock(registry_);
        auto it = sockets_.find(socket);
        return it != sockets_.end() && it->second == fd && socket->Handle() == fd;
    }

    void EnsureStarted() {
        std::lock_guard<std::mutex> lock(startLock_);
        if (!IsStarted())
            Start();
    }

    void Wake() {
        const uint64_t one = 1;
        (void)!::write(wake_, &one, sizeof one);
    }

    std::mutex registry_;
    std::map<CSocket*, int> sockets_;
    std::recursive_mutex dispatch_;
    std::mutex startLock_;
    std::atomic<bool> stop_{false};
    int wake_ = -1;
};

void PostChannelStatus(uintptr_t event, uint8_t index) {
    PostToMainWindow(UM_CHANNEL_STATUS, event, index);
}

// Event 5 carries the error text: the UI thread cannot read this thread's errno.
void PostSystemError(uint8_t index, const std::string& text) {
    PostMessageTo(MainWindowReceiver(), UM_CHANNEL_STATUS, kChannelSystemError, index,
                  OwnedPayload::Own(new std::string(text)));
}

} // namespace

// ------------------------------------------------------------------ CSocket

CSocket::~CSocket() {
    Close();
}

void CSocket::Adopt(int fd) {
    fd_.store(fd, std::memory_order_release);
    SocketEventLoop::Instance().Add(this, fd);
}

void CSocket::WaitForHandler() {
    SocketEventLoop::Instance().Remove(this);
}

void CSocket::Dispose(int fd) {
    if (fd < 0)
        return;
    SocketEventLoop::Instance().Remove(this);
    ::close(fd);
}

// ------------------------------------------------------------ CClientSocket

long CClientSocket::Send(const uint8_t* bytes, size_t length) {
    const int fd = Handle();
    if (fd < 0) {
        errno = ENOTCONN;
        return -1;
    }
    ssize_t n;
    do {
        n = ::send(fd, bytes, length, MSG_DONTWAIT | MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    return static_cast<long>(n);
}

void CClientSocket::OnReadable() {
    const int fd = Handle();
    if (fd < 0)
        return;
    uint8_t buffer[4096];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
        if (receive_)
            receive_(buffer, static_cast<size_t>(n));
        return;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    // The peer ended the connection (or it failed).
    if (onClose_)
        onClose_();
    else
        Close();
}

// --------------------------------------------------------- CListeningSocket

bool CListeningSocket::Listen(int port, const std::string& address) {
    if (IsOpen())
        return true;
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<uint16_t>(port));
    if (port < 0 || port > 65535 || ::inet_pton(AF_INET, address.c_str(), &at.sin_addr) != 1) {
        errno = EINVAL;
        return false;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(fd, kBacklog) != 0) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return false;
    }
    Adopt(fd);
    return true;
}

int CListeningSocket::BoundPort() const {
    const int fd = Handle();
    if (fd < 0)
        return 0;
    sockaddr_in at{};
    socklen_t len = sizeof at;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &len) != 0)
        return 0;
    return ntohs(at.sin_port);
}

std::string CListeningSocket::BoundAddress() const {
    const int fd = Handle();
    sockaddr_in at{};
    socklen_t len = sizeof at;
    char text[INET_ADDRSTRLEN] = {};
    if (fd < 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &len) != 0 ||
        !::inet_ntop(AF_INET, &at.sin_addr, text, sizeof text))
        return {};
    return text;
}

bool CListeningSocket::Accept(CClientSocket& client) {
    const int fd = Handle();
    if (fd < 0 || client.IsOpen())
        return false;
    int c;
    do {
        c = ::accept4(fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    } while (c < 0 && errno == EINTR);
    if (c < 0)
        return false;
    // Another user's process on this machine must not reach the target
    // through the channel: only this user's peers, or another host's when
    // the bind address setting opens the port to the network.
    uid_t uid = 0;
    std::string peer;
    const TcpPeerOwner peerOwner = FindTcpPeerOwner(c, &uid, &peer);
    if (peerOwner != TcpPeerOwner::SameUser && peerOwner != TcpPeerOwner::NotLocal) {
        OutputDebugString("[Channel Socket] Connection from " + peer + " refused: " +
                          (peerOwner == TcpPeerOwner::OtherUser
                               ? "it belongs to user " + std::to_string(uid) + ", not to this program's user"
                               : std::string("its owner cannot be found")));
        ::close(c);
        return false;
    }
    client.Adopt(c);
    return true;
}

void CListeningSocket::OnReadable() {
    // A wake-up with no connection waiting (a stale event, or one of a
    // descriptor number used again) calls nobody: the clean-up below would
    // close a connection that arrives just after the handler found none.
    pollfd waiting{Handle(), POLLIN, 0};
    if (waiting.fd < 0 || ::poll(&waiting, 1, 0) <= 0 || !(waiting.revents & POLLIN))
        return;
    OnAccept(0);
    // One client at a time: a connection nobody took is closed at once
    // rather than left to wake this thread again and again.
    const int fd = Handle();
    if (fd < 0)
        return;
    for (;;) {
        const int c = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0)
            break;
        ::close(c);
    }
}

void CListeningSocket::OnAccept(int errorCode) {
    if (!owner_)
        return;
    if (kdwp_) {
        owner_->OnKdwpAccept();
    } else if (cti_) {
        OutputDebugString("[CTI Socket] OnAccept Error Code: " + std::to_string(errorCode));
        owner_->OnCtiAccept();
    } else {
        owner_->OnVirtualChannelAccept(channelIndex_);
    }
}

// ---------------------------------------------------- VirtualChannel_Socket

void VirtualChannel_Socket::Listener::OnAccept(int errorCode) {
    if (Owner())
        CListeningSocket::OnAccept(errorCode);
    else
        channel_.AcceptClient();
}

VirtualChannel_Socket::VirtualChannel_Socket(SocketOwner* owner, VirtualChannelDataFn function, void* ctx,
                                             uint8_t channelIndex, int sendCapacity, int port)
    : VirtualChannel(function, ctx), index_(channelIndex), capacity_(sendCapacity > 0 ? sendCapacity : 0),
      listener_(*this), port_(port) {
    if (capacity_ > 0)
        sendBuffer_ = std::make_unique<uint8_t[]>(static_cast<size_t>(capacity_));
    listener_.SetOwner(owner, channelIndex);
    // A client that goes away makes the channel listen again.
    client_.SetOnClose([this] { OnClientEnded(); });
}

VirtualChannel_Socket::~VirtualChannel_Socket() {
    // Both sockets stop being watched before the channel they call into goes.
    client_.Close();
    listener_.Close();
    client_.WaitForHandler();
    listener_.WaitForHandler();
}

void VirtualChannel_Socket::PostState() const {
    PostChannelStatus(kChannelState, index_);
}

int VirtualChannel_Socket::GetState() const {
    ALockGuard guard(lock_);
    return state_;
}

int VirtualChannel_Socket::Pending() const {
    ALockGuard guard(lock_);
    return pending_;
}

bool VirtualChannel_Socket::Listen() {
    int previous;
    {
        ALockGuard guard(lock_);
        if (state_ == kListening)
            return true;
        previous = state_;
    }
    if (previous == kConnected) {
        Close();
        previous = kClosed;
    }
    if (!listener_.Listen(port_, address_)) {
        const std::string text = LastSystemErrorText();
        if (listener_.Owner())
            PostSystemError(index_, text);
        return false;
    }
    {
        ALockGuard guard(lock_);
        state_ = kListening;
    }
    PostState();
    return true;
}

bool VirtualChannel_Socket::Close() {
    int listenFd = -1;
    int clientFd = -1;
    {
        ALockGuard guard(lock_);
        if (state_ != kClosed) {
            listenFd = listener_.Release();
            clientFd = client_.Release();
        }
        state_ = kClosed;
    }
    // Outside the lock: disposing waits for a running socket handler, which
    // may itself be waiting for the lock.
    listener_.Dispose(listenFd);
    client_.Dispose(clientFd);
    PostState();
    return true;
}

bool VirtualChannel_Socket::CloseClient() {
    int clientFd = -1;
    {
        ALockGuard guard(lock_);
        if (state_ != kClosed)
            clientFd = client_.Release();
        state_ = kListening;
    }
    client_.Dispose(clientFd);
    PostState();
    return true;
}

void VirtualChannel_Socket::OnClientEnded() {
    int clientFd = -1;
    {
        ALockGuard guard(lock_);
        // A Close that ran while this handler waited for the lock has the
        // last word: the channel stays closed rather than claim to listen.
        if (state_ != kConnected)
            return;
        clientFd = client_.Release();
        state_ = kListening;
    }
    client_.Dispose(clientFd);
    PostState();
}

bool VirtualChannel_Socket::AcceptClient() {
    {
        ALockGuard guard(lock_);
        if (state_ != kListening || !listener_.Accept(client_))
            return false;
        state_ = kConnected;
    }
    PostState();
    return true;
}

bool VirtualChannel_Socket::SendPending() {
    ALockGuard guard(lock_);
    const int waiting = pending_;
    pending_ = 0;
    if (state_ != kConnected) {
        PostChannelStatus(kChannelDataWhileDisconnected, index_);
        return false;
    }
    const long sent = waiting > 0 ? client_.Send(sendBuffer_.get(), static_cast<size_t>(waiting)) : 0;
    // A client whose socket buffer is full takes nothing: the packet is
    // lost as in a partial send, not a socket error.
    if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        PostSystemError(index_, LastSystemErrorText());
        return false;
    }
    if (sent < waiting) {
        PostChannelStatus(kChannelDataLost, index_);
        return false;
    }
    return true;
}

bool VirtualChannel_Socket::Forward(const uint8_t* bytes, int length) {
    if (!bytes || length < 1)
        return false;
    ALockGuard guard(lock_);
    if (length > capacity_ - pending_) {
        PostChannelStatus(kChannelOversized, index_);
        return false;
    }
    std::memcpy(sendBuffer_.get() + pending_, bytes, static_cast<size_t>(length));
    pending_ += length;
    return SendPending();
}

void VirtualChannel_Socket::ForwardData(int /*channel*/, int length, const uint8_t* buffer, void* context) {
    if (context)
        static_cast<VirtualChannel_Socket*>(context)->Forward(buffer, length);
}
