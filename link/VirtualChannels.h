#pragma once
// Virtual channels: small data streams the target multiplexes into its
// layer-1 stream. A VirtualChannel is the endpoint the layer-1 decoder calls
// with each channel's data; a VirtualChannel_Socket adds a TCP server socket
// so that one PC tool at a time can connect and receive the data live.
//
// Sockets do not need a UI event loop: every socket is watched by one thread
// of the core (SocketEventLoop), which runs the accept and receive handlers.
// What the user sees goes to the main window as message 1926
// (UM_CHANNEL_STATUS, wParam the event, lParam the channel index); a system
// error (event 5) carries its text as a std::string payload.
//
// Threads: Listen, Close and CloseClient run on any thread (the UI thread in
// the program); accepting runs on the socket thread; Forward and SendPending
// run on the frame-splitter thread that decodes layer 1. The state, the
// client socket and the send buffer are shared by them under the channel's lock.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ACriticalSection.h"

using VirtualChannelDataFn = void (*)(int channel, int length, const uint8_t* buffer, void* context);

class VirtualChannel {
public:
    static constexpr int kDataBufferSize = 8192;
    VirtualChannel() = default;
    VirtualChannel(VirtualChannelDataFn function, void* context) : dataFunction(function), context(context) {}
    virtual ~VirtualChannel() = default;
    VirtualChannel(const VirtualChannel&) = delete;
    VirtualChannel& operator=(const VirtualChannel&) = delete;

    VirtualChannelDataFn dataFunction = nullptr;
    void* context = nullptr;
    // Filled by the layer-1 decoder before each call of the data function.
    uint8_t dataBuffer[kDataBufferSize] = {};
};

// The handlers of the owner of listening sockets (the log document). They
// run on the socket thread.
class SocketOwner {
public:
    virtual void OnKdwpAccept() = 0;
    virtual void OnCtiAccept() = 0;
    virtual void OnVirtualChannelAccept(int channelIndex) = 0;

protected:
    ~SocketOwner() = default;
};

// Base of the sockets: one descriptor watched by the socket thread.
class CSocket {
public:
    CSocket() = default;
    virtual ~CSocket();
    CSocket(const CSocket&) = delete;
    CSocket& operator=(const CSocket&) = delete;

    bool IsOpen() const { return fd_.load(std::memory_order_acquire) >= 0; }
    int Handle() const { return fd_.load(std::memory_order_acquire); }
    // Stops watching and closes the descriptor. After it returns no handler
    // of this socket runs any more (unless Close is called from the handler).
    void Close() { Dispose(Release()); }
    // The two halves of Close: Release makes the socket closed at once and
    // hands out the descriptor; Dispose stops watching it and closes it. A
    // caller that must not wait for the socket thread under its own lock
    // releases under the lock and disposes after it.
    int Release() { return fd_.exchange(-1, std::memory_order_acq_rel); }
    void Dispose(int fd);
    // Waits until no handler of this socket runs (at once on the socket
    // thread): a socket closed from its own handler may still be leaving it.
    void WaitForHandler();

    // Called on the socket thread when the descriptor is readable.
    virtual void OnReadable() {}

protected:
    // Takes the descriptor and starts watching it.
    void Adopt(int fd);

private:
    std::atomic<int> fd_{-1};
};

// An accepted connection. Incoming bytes go to the receive function (or are
// dropped); an orderly or failed end calls the close function.
class CClientSocket : public CSocket {
public:
    using ReceiveFn = std::function<void(const uint8_t* bytes, size_t length)>;
    using CloseFn = std::function<void()>;
    // Stops watching (waiting for a running handler) before the receive and
    // close functions go.
    ~CClientSocket() override { Close(); }
    void SetReceive(ReceiveFn fn) { receive_ = std::move(fn); }
    void SetOnClose(CloseFn fn) { onClose_ = std::move(fn); }
    // One non-blocking send: the bytes sent, or -1 with errno set.
    long Send(const uint8_t* bytes, size_t length);
    void OnReadable() override;

private:
    friend class CListeningSocket;
    ReceiveFn receive_;
    CloseFn onClose_;
};

class CListeningSocket : public CSocket {
public:
    static constexpr int kBacklog = 5;
    static constexpr uint8_t kNoChannel = 255;

    void SetOwner(SocketOwner* owner, uint8_t channelIndex) {
        owner_ = owner;
        channelIndex_ = channelIndex;
    }
    SocketOwner* Owner() const { return owner_; }
    uint8_t ChannelIndex() const { return channelIndex_; }
    void SetKdwp(bool on) { kdwp_ = on; }
    void SetCti(bool on) { cti_ = on; }

    // A stream socket bound to the address (127.0.0.1 unless a setting names
    // another) and port, listening with a backlog of 5. False with errno set.
    bool Listen(int port, const std::string& address = "127.0.0.1");
    // The port bound (useful after Listen on port 0); 0 when not listening.
    int BoundPort() const;
    // The address bound ("" when not listening).
    std::string BoundAddress() const;
    // Takes one pending connection into the client socket; false when none.
    bool Accept(CClientSocket& client);

    // A connection is pending: the owner's handler by kind; connections
    // nobody accepted are closed at once.
    void OnReadable() override;
    virtual void OnAccept(int errorCode);

private:
    SocketOwner* owner_ = nullptr;
    bool cti_ = false;
    bool kdwp_ = false;
    uint8_t channelIndex_ = kNoChannel;
};

class VirtualChannel_Socket : public VirtualChannel {
public:
    enum State : int { kListening = 0, kConnected = 1, kClosed = 2 };

    VirtualChannel_Socket(SocketOwner* owner, VirtualChannelDataFn function, void* context,
                          uint8_t channelIndex, int sendCapacity, int port);
    ~VirtualChannel_Socket() override;

    // Listens on the port (closing a connected client first); true at once
    // while listening. A failure posts the system error (with an owner) and
    // keeps the state.
    bool Listen();
    bool Close();
    // Drops the client and listens again.
    bool CloseClient();
    // Sends every waiting byte in one call; the waiting count becomes 0 in
    // every case. False (and message 1926 with 5, 4 or 6) unless all was sent
    // while connected.
    bool SendPending();
    // Appends a packet and sends at once; a packet larger than the free
    // space is refused with message 1926 event 2.
    bool Forward(const uint8_t* bytes, int length);
    // Accepts a pending connection while listening: state 1, message 1926
    // event 3. False when not listening or nothing is pending.
    bool AcceptClient();
    // A data function for the decoder whose context is the channel itself.
    static void ForwardData(int channel, int length, const uint8_t* buffer, void* context);

    int GetState() const;
    int Pending() const;
    int Capacity() const { return capacity_; }
    int Port() const { return port_; }
    uint8_t Index() const { return index_; }
    // The listening port actually bound (the configured one, or the
    // system's choice for port 0).
    int BoundPort() const { return listener_.BoundPort(); }
    void SetBindAddress(const std::string& address) { address_ = address; }
    // The port of the next Listen (0: the system's choice).
    void SetPort(int port) { port_ = port; }
    std::string BoundAddress() const { return listener_.BoundAddress(); }
    // What the client sends (socket thread); set before the channel listens.
    // Without one the client's bytes are dropped.
    void SetClientReceive(CClientSocket::ReceiveFn receive) { client_.SetReceive(std::move(receive)); }

private:
    // Accepts into the channel itself when no owner handles accepts.
    class Listener : public CListeningSocket {
    public:
        explicit Listener(VirtualChannel_Socket& channel) : channel_(channel) {}
        void OnAccept(int errorCode) override;

    private:
        VirtualChannel_Socket& channel_;
    };
    void PostState() const;
    // The client's end, on the socket thread: listens again, unless the
    // channel was closed (or the client dropped) meanwhile.
    void OnClientEnded();

    uint8_t index_;
    std::unique_ptr<uint8_t[]> sendBuffer_;
    int capacity_;
    int pending_ = 0;
    Listener listener_;
    CClientSocket client_;
    int port_;
    int state_ = kClosed;
    std::string address_ = "127.0.0.1";
    // Guards the state, the client socket and the send buffer.
    mutable ACriticalSection lock_;
};
