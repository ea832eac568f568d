#pragma once
// The KDWP channel of the log document: a debugger on the PC connects to a
// TCP port of the program and talks to the target's debug agent through it.
// Bytes from the debugger go to the target as "TST_KDWP_RECV_CMD" packets of
// at most 512 bytes; bytes from the target come through the engine's KDWP
// callback (transport thread) as {status, payload} and collect in a buffer
// that the main window flushes to the debugger on message 1924 (3).
//
// Threads: Open, Close and Flush run on the UI thread; accepting, receiving
// and the client's end on the socket thread; OnTargetData on the transport
// thread. The state, the client socket and the buffer are shared under one
// lock. The transport thread waits for the flush of a complete payload, but
// never longer than the flush wait, and not at all once StopWaits was called
// (a disconnect that joins the transport never waits on the UI).
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "ACriticalSection.h"
#include "VirtualChannels.h"

class ChannelCommandSender;
class ChannelNotifier;

class KdwpChannel {
public:
    enum State : int { kListening = 0, kConnected = 1, kNoConnection = 2 };
    // Events of message 1924 (wParam).
    enum Event : uintptr_t { kOpen = 1, kClose = 2, kFlush = 3, kStateChanged = 4, kOversized = 5 };
    static constexpr int kDefaultPort = 7000;
    static constexpr size_t kInitialBufferSize = 16384;
    // A buffer that would have to reach this size is emptied instead.
    static constexpr size_t kOversizedBufferSize = 16777216;
    static constexpr int kDefaultFlushWaitMs = 5000;

    static constexpr const char* kAcceptFailedText =
        "KDWP Channel Error: Can't send command to target.Please reconfigure the environment";
    static constexpr const char* kSocketErrorText = "KDWP Channel: Error occurred at socket.";
    static constexpr const char* kSendFailedText =
        "KDWP Channel Error: Can't send data to target.Please reconfigure the environment";
    static constexpr const char* kDataLostText = "KDWP Channel: Some data can't be sent out through KDWP socket and lost.";
    static constexpr const char* kNotConnectedText =
        "KDWP Channel Error: Target sends data while KDWP channel not connected.";
    static constexpr const char* kOversizedText =
        "KDWP: Accumulated data are oversized in one packet, please check target-side codes.";

    KdwpChannel(SocketOwner* owner, ChannelCommandSender& sender, ChannelNotifier& notifier);
    ~KdwpChannel();
    KdwpChannel(const KdwpChannel&) = delete;
    KdwpChannel& operator=(const KdwpChannel&) = delete;

    // Listens on the port (a connected channel is closed first); nothing
    // while listening. A failure shows the system error and sends KDWP
    // control 2.
    bool Open();
    // Closes both sockets unless there is no connection.
    bool Close();
    // Message 1924 (3): sends the buffer to the debugger when connected,
    // empties it and ends the transport thread's wait.
    bool Flush();
    // The engine's KDWP callback (transport thread).
    void OnTargetData(int length, const uint8_t* data);

    // Socket events (socket thread).
    void OnAccept();
    void OnClientData(const uint8_t* bytes, size_t length);
    void OnClientClosed();

    // Ends every flush wait at once, and keeps later ones from waiting,
    // until ResumeWaits.
    void StopWaits();
    void ResumeWaits();

    int GetState() const;
    void SetPort(int port) { port_ = port; }
    int Port() const { return port_; }
    void SetBindAddress(const std::string& address) { address_ = address; }
    void SetFlushWaitMs(int ms) { flushWaitMs_ = ms; }
    int BoundPort() const { return listener_.BoundPort(); }
    std::string BoundAddress() const { return listener_.BoundAddress(); }
    size_t BufferSize() const;
    size_t BufferCount() const;
    // Status-bar text of a state.
    static std::string StateText(int state);

private:
    void SetState(int state);
    void SendControl(int control);

    ChannelCommandSender& sender_;
    ChannelNotifier& notifier_;
    CListeningSocket listener_;
    CClientSocket client_;
    int port_ = kDefaultPort;
    std::string address_ = "127.0.0.1";
    int flushWaitMs_ = kDefaultFlushWaitMs;
    // Guards the state, the client socket's use and the buffer.
    mutable ACriticalSection lock_;
    int state_ = kNoConnection;
    std::vector<uint8_t> buffer_;
    size_t count_ = 0;
    // The flush-done signal: a count of flushes, and the stop flag.
    std::mutex waitMutex_;
    std::condition_variable flushed_;
    uint64_t flushCount_ = 0;
    bool stopped_ = false;
};
