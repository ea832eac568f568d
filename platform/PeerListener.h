#pragma once
// The listening end of a local peer (PeerTransport.h): the window that other
// programs find by its class and send copy-data records to.
//
// The listener binds its socket (mode 0600) in the folder (created with mode
// 0700 when missing). A socket of that name left by a dead peer is replaced;
// one that a live peer listens on is never taken: the listener then stays
// closed and Error() says why. The socket is removed again on destruction.
//
// Connections are served side by side by one poll loop on the listener's own
// thread, each with its own time-out: a silent or slow client delays no
// other. The uid of the connecting process is checked before a byte is read,
// and a connection of another user is closed. Each record must arrive whole
// within readTimeoutMs (the wait for the next record of a connection counts
// too); a truncated record, one larger than maxRecordBytes or a client that
// stays silent ends its connection without a call to the handler. At most
// kMaxConnections are held; a newcomer beyond that closes the silent
// connection (nothing sent, nothing waiting to be read) whose wait ends
// first, and when every connection is busy it waits in the backlog until one
// ends: a client that sent its record never loses it to another. Refusals are
// reported through log.
//
// The handler runs on the listener thread, one record at a time, and its
// result is the record's answer. The shell forwards the record to the UI thread and waits there for
// the result; such a handler must give up its wait when the UI side shuts
// down, since destroying the listener waits for a running handler to return.
// A program never sends to its own listener from the thread its handler waits for.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "AThread.h"

struct PeerListenerOptions {
    // Largest payload (cbData) taken.
    uint32_t maxRecordBytes = 1u << 20;
    // Time a record may take to arrive whole.
    int readTimeoutMs = 2000;
    // Folder of the socket; the runtime folder when empty.
    std::string folder;
    // Reads the uid of the process at the other end of a connection (default:
    // SO_PEERCRED); tests put a stand-in here.
    std::function<bool(int fd, uint32_t* uid)> peerUid;
    // Told why a connection or record was refused (listener thread).
    std::function<void(const std::string& reason)> log;
};

class PeerListener : private AThread {
public:
    static constexpr size_t kMaxConnections = 256;

    using Handler = std::function<uint32_t(uint32_t dwData, const std::vector<uint8_t>& data)>;

    // A peer found by its class alone ("<class>").
    PeerListener(const std::string& windowClass, Handler handler, PeerListenerOptions options = {});
    // A window announced with its title ("<class>@<title>").
    PeerListener(const std::string& windowClass, const std::string& title, Handler handler,
                 PeerListenerOptions options = {});
    ~PeerListener() override;

    bool IsListening() const { return listenFd_ >= 0; }
    // Why the listener is not listening ("" while it is).
    const std::string& Error() const { return error_; }
    const std::string& SocketPath() const { return path_; }

    // Removes the peer sockets of this user in folder (the runtime folder when
    // empty) that nobody listens on any more: those of processes that ended
    // without removing them. A titled socket named after a running process id
    // ("<class>@<pid>") is not even probed. Returns how many went.
    static size_t RemoveStaleSockets(const std::string& folder = std::string());

    // Stops serving (after the running handler returns); the socket stays
    // bound until destruction.
    void Stop() override;

private:
    void Open(const std::string& socketName);
    bool BindSocket(int fd);
    struct Connection;
    int Run() override;
    void Accept(std::vector<Connection>& connections);
    // The connection that has sent nothing (no record begun, no answer owed,
    // no bytes waiting) whose wait ends first; kNone when there is none.
    static constexpr size_t kNone = SIZE_MAX;
    size_t SilentConnection(const std::vector<Connection>& connections) const;
    // Reads, answers and writes what the connection has ready; false when it ends.
    bool Serve(Connection& connection);
    void Log(const std::string& reason) const;

    Handler handler_;
    PeerListenerOptions options_;
    std::string path_;
    std::string error_;
    int listenFd_ = -1;
    int wakeFd_ = -1;
    uint64_t device_ = 0;
    uint64_t inode_ = 0;
};
