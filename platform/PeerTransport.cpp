/*
 * Finds a peer by window class and sends copy-data records to it over a local stream socket,
 * reading one answer per record. A peer is a socket file named by its class, or class and title,
 * in a folder; listing that folder is how a class becomes a path. A send fixes one deadline,
 * connects, checks that the other end runs as the same user, then alternates between writing a
 * record and reading its answer. The byte transfers try the socket first and poll only when it
 * would block. The naming, uid and record format helpers are shared with the listener, so both
 * ends agree on them.
 */
#include "PeerTransport.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "ByteStream.h"
#include "ProgramFolder.h"

namespace {
constexpr char kTitleMark = '@';

// Milliseconds left until the deadline, rounded up so that a wait never ends
// just short of it; 0 once it has passed.
int RemainingMs(PeerDeadline deadline) {
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero())
        return 0;
    // With 0.2 ms left this gives 1, so a result of 0 means only that the deadline has passed. The
    // cap keeps the value inside an int; WaitFd polls again if a capped wait ends early.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return static_cast<int>(std::min<long long>(ms, 1 << 30));
}

// Waits until fd is ready for events, the deadline passes or wakeFd is readable.
PeerIo WaitFd(int fd, short events, PeerDeadline deadline, int wakeFd) {
    // A poll that times out returns 0 and matches no test below; the next turn finds no time left
    // and reports kTimedOut. An interrupted poll likewise resumes with only the time that remains.
    for (;;) {
        const int timeout = RemainingMs(deadline);
        if (timeout == 0)
            return PeerIo::kTimedOut;
        pollfd fds[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
        const int n = ::poll(fds, wakeFd >= 0 ? 2 : 1, timeout);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return PeerIo::kFailed;
        // Tested before fd, so a request to stop wins even when data is ready too.
        if (wakeFd >= 0 && fds[1].revents != 0)
            return PeerIo::kStopped;
        if (fds[0].revents != 0)
            return PeerIo::kOk; // ready, closed or failed: the next call tells
    }
}

bool SetTimeoutOption(int fd, int option, int ms) {
    // A zero timeval means "no limit": at least one millisecond.
    ms = std::max(ms, 1);
    // For example, 2500 ms becomes 2 s and 500000 microseconds; the microseconds field must stay
    // below one million.
    const timeval tv{ms / 1000, (ms % 1000) * 1000};
    return setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv) == 0;
}

// A connected socket to path, non-blocking, or -1 with the reason in error.
int ConnectPeer(const std::string& path, PeerDeadline deadline, std::string& error,
                const PeerSendOptions& options) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // A path as long as the array is refused too: the zeroed address must keep one byte to end the
    // path.
    if (path.empty() || path.size() >= sizeof addr.sun_path) {
        error = "peer socket path too long: " + path;
        return -1;
    }
    path.copy(addr.sun_path, path.size());
    // Left blocking on purpose until connected: SO_SNDTIMEO bounds a blocking connect only.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = "no socket";
        return -1;
    }
    // A local connect waits while the listener's backlog is full; the send
    // time-out bounds that wait. The system counts that time-out in its own
    // ticks and may end it a little before the deadline: the connect is
    // tried again for what is left.
    int result = -1;
    int code = 0;
    for (;;) {
        SetTimeoutOption(fd, SO_SNDTIMEO, RemainingMs(deadline));
        result = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
        code = result == 0 ? 0 : errno;
        // The time is checked after the attempt, so the connect is tried at least once even with a
        // time-out of 0. Only a full backlog or an interruption is worth another try; other errors
        // end the loop at once.
        if (result == 0 || (code != EAGAIN && code != EINPROGRESS && code != EINTR) || RemainingMs(deadline) == 0)
            break;
    }
    if (result != 0) {
        error = code == EAGAIN || code == EINPROGRESS || code == EINTR
                    ? "peer did not take the connection in time"
                : code == ENOENT       ? "no peer at " + path
                : code == ECONNREFUSED ? "peer is gone: " + path
                                       : "cannot connect to " + path;
        ::close(fd);
        return -1;
    }
    // Checked before any record byte is written, so a payload never reaches a process of another
    // user. A failure to read the uid counts as a foreign peer.
    uint32_t uid = 0;
    const bool known = options.peerUid ? options.peerUid(fd, &uid) : PeerSocketUid(fd, &uid);
    if (!known || !IsOwnUid(uid)) {
        error = "peer belongs to another user: " + path;
        ::close(fd);
        return -1;
    }
    const int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    return fd;
}

const char* IoText(PeerIo io) {
    switch (io) {
    case PeerIo::kClosed:
        return "peer closed the connection";
    case PeerIo::kTimedOut:
        return "peer did not answer in time";
    default:
        return "connection failed";
    }
}
} // namespace

bool IsPeerClassName(const std::string& windowClass) {
    // The class is a file name and the part before the title mark. A slash would lead to another
    // folder, a mark would move the split between class and title, and a zero byte would cut the
    // path short in system calls.
    return !windowClass.empty() && windowClass != "." && windowClass != ".." &&
           windowClass.find_first_of("@/") == std::string::npos &&
           windowClass.find('\0') == std::string::npos;
}

bool IsPeerTitle(const std::string& title) {
    // A title may hold the mark itself, since names are split at the first one: "Main@a@b" is
    // class "Main" with title "a@b". An empty title passes as well and gives "Main@", which
    // differs from the untitled "Main".
    return title.find('/') == std::string::npos && title.find('\0') == std::string::npos;
}

std::string PeerSocketName(const std::string& windowClass) {
    return IsPeerClassName(windowClass) ? windowClass : std::string();
}

std::string PeerSocketName(const std::string& windowClass, const std::string& title) {
    if (!IsPeerClassName(windowClass) || !IsPeerTitle(title))
        return {};
    return windowClass + kTitleMark + title;
}

std::string PeerSocketPath(const std::string& socketName, const std::string& folder) {
    if (socketName.empty())
        return {};
    const std::string dir = folder.empty() ? GetRuntimeFolder() : folder;
    if (dir.empty())
        return {};
    std::string path = dir + "/" + socketName;
    // A path cut short to fit the address would name another file.
    if (path.size() >= sizeof(sockaddr_un{}.sun_path))
        return {};
    return path;
}

std::vector<PeerSocket> ListPeerSockets(const std::string& folder) {
    namespace fs = std::filesystem;
    const std::string dir = folder.empty() ? GetRuntimeFolder() : folder;
    std::vector<PeerSocket> peers;
    if (dir.empty())
        return peers;
    std::error_code ec;
    // The error code form does not throw for a missing or unreadable folder; the list then holds
    // what was found up to that point.
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        PeerSocket peer;
        const size_t at = name.find(kTitleMark);
        peer.titled = at != std::string::npos;
        // Without a mark, at is npos and substr takes the whole name as the class.
        peer.windowClass = name.substr(0, at);
        if (peer.titled)
            peer.title = name.substr(at + 1);
        if (!IsPeerClassName(peer.windowClass))
            continue;
        struct stat st {};
        // lstat does not follow links, so a link to a socket is not listed. This test also drops
        // ordinary files whose names pass as a class, such as the listeners' lock file.
        if (lstat(it->path().c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || !IsOwnUid(st.st_uid))
            continue;
        peer.socketPath = it->path().string();
        peers.push_back(std::move(peer));
    }
    // Directory order is arbitrary; sorting makes the choice in FindPeer repeatable. Titles
    // compare as text: "Main", "Main@10", "Main@9".
    std::sort(peers.begin(), peers.end(), [](const PeerSocket& a, const PeerSocket& b) {
        if (a.windowClass != b.windowClass)
            return a.windowClass < b.windowClass;
        if (a.titled != b.titled)
            return !a.titled;
        return a.title < b.title;
    });
    return peers;
}

std::string FindPeer(const std::string& windowClass, const std::string& folder) {
    if (!IsPeerClassName(windowClass))
        return {};
    // The first match is the untitled peer if there is one, otherwise the one with the lowest
    // title. Nothing is probed here, so the socket may belong to a peer that has ended; connecting
    // then reports it.
    for (const PeerSocket& peer : ListPeerSockets(folder))
        if (peer.windowClass == windowClass)
            return peer.socketPath;
    return {};
}

bool PeerSocketUid(int fd, uint32_t* uid) {
    ucred cred{};
    socklen_t length = sizeof cred;
    // On failure *uid is left unset, so callers must look at the result first.
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || length != sizeof cred)
        return false;
    *uid = static_cast<uint32_t>(cred.uid);
    return true;
}

bool IsOwnUid(uint32_t uid) {
    return uid == static_cast<uint32_t>(geteuid());
}

void AppendPeerRecord(std::vector<uint8_t>* out, uint32_t dwData, const uint8_t* data, size_t size) {
    // Appends without clearing, and the size field holds 32 bits: the caller must keep size within
    // UINT32_MAX, as SendPeerRecords does. The field order must match ParsePeerRecordHeader.
    ByteWriter w(out);
    w.U32(dwData);
    w.U32(static_cast<uint32_t>(size));
    w.Bytes(data, size);
}

void ParsePeerRecordHeader(const uint8_t (&header)[kPeerRecordHeaderBytes], uint32_t* dwData,
                           uint32_t* cbData) {
    ByteReader r(header, sizeof header);
    *dwData = r.U32();
    *cbData = r.U32();
}

void AppendPeerAnswer(std::vector<uint8_t>* out, uint32_t result) {
    ByteWriter(out).U32(result);
}

uint32_t ParsePeerAnswer(const uint8_t (&answer)[kPeerAnswerBytes]) {
    return ByteReader(answer, sizeof answer).U32();
}

PeerIo ReadPeerBytes(int fd, void* dst, size_t n, PeerDeadline deadline, int wakeFd, size_t* got) {
    auto* bytes = static_cast<uint8_t*>(dst);
    size_t done = 0;
    PeerIo result = PeerIo::kOk;
    while (done < n) {
        // Reading comes before waiting, so bytes that have already arrived are taken even after
        // the deadline.
        const ssize_t r = ::recv(fd, bytes + done, n - done, MSG_DONTWAIT);
        if (r > 0) {
            done += static_cast<size_t>(r);
            continue;
        }
        // A result of 0 is the end of the stream and sets no errno, so it must be tested before
        // errno is read.
        if (r == 0 || errno == ECONNRESET) {
            result = PeerIo::kClosed;
            break;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            result = PeerIo::kFailed;
            break;
        }
        result = WaitFd(fd, POLLIN, deadline, wakeFd);
        if (result != PeerIo::kOk)
            break;
    }
    // Set on failure too: with kClosed, 0 means the peer ended between messages, and a count
    // between 0 and n means one was cut short.
    if (got)
        *got = done;
    return result;
}

PeerIo WritePeerBytes(int fd, const void* src, size_t n, PeerDeadline deadline, int wakeFd) {
    const auto* bytes = static_cast<const uint8_t*>(src);
    while (n > 0) {
        // MSG_NOSIGNAL turns a write to a vanished peer into EPIPE; without it SIGPIPE would by
        // default end the process. A send may take only part of the bytes, and the loop goes on
        // with the rest.
        const ssize_t w = ::send(fd, bytes, n, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (w > 0) {
            bytes += w;
            n -= static_cast<size_t>(w);
            continue;
        }
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0 && (errno == EPIPE || errno == ECONNRESET))
            return PeerIo::kClosed;
        if (w == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            return PeerIo::kFailed;
        const PeerIo ready = WaitFd(fd, POLLOUT, deadline, wakeFd);
        if (ready != PeerIo::kOk)
            return ready;
    }
    return PeerIo::kOk;
}

bool SendPeerRecords(const std::string& pathOrClass, const std::vector<PeerRecord>& records, int timeoutMs,
                     std::vector<uint32_t>* results, std::string* error) {
    return SendPeerRecords(pathOrClass, records, timeoutMs, results, error, PeerSendOptions());
}

bool SendPeerRecords(const std::string& pathOrClass, const std::vector<PeerRecord>& records, int timeoutMs,
                     std::vector<uint32_t>* results, std::string* error, const PeerSendOptions& options) {
    // One deadline covers the connect and all records together. With 2000 ms and three records, a
    // first answer after 1500 ms leaves 500 ms for the other two.
    const PeerDeadline deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    std::string reason;
    if (results)
        results->clear();
    // A class name cannot contain a slash, so one slash is enough to tell a path from a class.
    const bool byPath = pathOrClass.find('/') != std::string::npos;
    const std::string path = byPath ? pathOrClass : FindPeer(pathOrClass);
    if (path.empty()) {
        if (error)
            *error = "no peer of class \"" + pathOrClass + "\"";
        return false;
    }
    const int fd = ConnectPeer(path, deadline, reason, options);
    bool ok = fd >= 0;
    std::vector<uint8_t> bytes;
    // Each record waits for the answer to the one before. If the third of five fails, results
    // holds two answers and the last two are not sent. A missing answer does not prove that the
    // peer left the record unhandled.
    for (size_t i = 0; ok && i < records.size(); ++i) {
        const PeerRecord& record = records[i];
        if (record.data.size() > UINT32_MAX) {
            reason = "record too large";
            ok = false;
            break;
        }
        bytes.clear();
        AppendPeerRecord(&bytes, record.dwData, record.data.data(), record.data.size());
        PeerIo io = WritePeerBytes(fd, bytes.data(), bytes.size(), deadline);
        uint8_t answer[kPeerAnswerBytes];
        if (io == PeerIo::kOk)
            io = ReadPeerBytes(fd, answer, sizeof answer, deadline);
        if (io != PeerIo::kOk) {
            reason = IoText(io);
            ok = false;
            break;
        }
        if (results)
            results->push_back(ParsePeerAnswer(answer));
    }
    if (fd >= 0)
        ::close(fd);
    if (!ok && error)
        *error = reason;
    return ok;
}

bool SendPeerRecord(const std::string& pathOrClass, uint32_t dwData, const std::vector<uint8_t>& data,
                    int timeoutMs, uint32_t* result, std::string* error) {
    std::vector<uint32_t> results;
    if (!SendPeerRecords(pathOrClass, {PeerRecord{dwData, data}}, timeoutMs, &results, error))
        return false;
    // Success with one record leaves exactly one answer, so front() is valid here.
    if (result)
        *result = results.front();
    return true;
}
