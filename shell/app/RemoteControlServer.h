#pragma once
// The remote-control socket of the main window: the counterpart of the
// window of class "LumbrixClassName" that other programs send WM_COPYDATA.
// Two peer listeners (PeerListener.h) in the per-user runtime folder: the
// class-only one ("LumbrixClassName"), which a second running instance
// cannot take, and one under this process's window handle, the process id
// ("LumbrixClassName@<pid>"), which a program that was given that handle
// finds. Sockets that dead processes left in the folder are removed first
// (PeerListener::RemoveStaleSockets). Only peers of the same user are served (SO_PEERCRED), and records
// over the size limit, truncated or late are refused before any effect.
//
// Each record is handed to the main frame's receiver on its queue (the UI
// thread) as WM_COPYDATA with a CopyDataRequest, and the listener thread waits
// for the handler's result: a record whose turn has not come within the
// reply time-out is dropped and answered 0; a handler that has begun is
// waited for to its end, as a sent message is. Destroying the server ends
// every wait at once (answer 0) and then the listeners.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "PeerListener.h"

class ReceiverLink;
struct CopyDataReply;

class RemoteControlServer {
public:
    static constexpr const char* kClassName = "LumbrixClassName";
    // Largest record taken (a Tcl command line, a frame, a "SYNC" record).
    static constexpr uint32_t kMaxRecordBytes = 256u * 1024u;

    struct Options {
        // Folder, uid check, read time-out and refusal log of the listeners;
        // maxRecordBytes is cut to kMaxRecordBytes. Refusals go to the
        // debugger output unless a log is given.
        PeerListenerOptions listener;
        // The wait for the record's turn; negative: the default send
        // time-out of the frame's queue.
        int64_t replyTimeoutMs = -1;
        // The window handle the titled socket is named after; 0: the process id.
        uint32_t windowHandle = 0;
    };

    RemoteControlServer(std::shared_ptr<ReceiverLink> frame, Options options);
    explicit RemoteControlServer(std::shared_ptr<ReceiverLink> frame)
        : RemoteControlServer(std::move(frame), Options()) {}
    ~RemoteControlServer();
    RemoteControlServer(const RemoteControlServer&) = delete;
    RemoteControlServer& operator=(const RemoteControlServer&) = delete;

    // At least one of the two sockets listens.
    bool IsListening() const;
    // Why a socket does not listen ("" when both do).
    std::string Error() const;
    const PeerListener& ClassListener() const { return *classListener_; }
    const PeerListener& HandleListener() const { return *handleListener_; }

private:
    uint32_t Forward(uint32_t dwData, const std::vector<uint8_t>& data);

    std::shared_ptr<ReceiverLink> frame_;
    int64_t replyTimeoutMs_;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::set<std::shared_ptr<CopyDataReply>> waiting_;
    std::unique_ptr<PeerListener> classListener_;
    std::unique_ptr<PeerListener> handleListener_;
};
