#pragma once
// The CTI channel of the log document: a CTI client on the PC connects to a
// TCP port, shakes hands with the program and then exchanges data packets
// with the target through it.
//
// Client packets: {type, id, length u16} and `length` payload bytes (at most
// 1,024). Handshake: 18 from the client (answered {19, id, 0, 0}), then 17
// (answered the same; its id becomes the connection id); after it, type 33
// carries data for the target, which goes as {total u16, payload} in chunks
// of at most 512 bytes ("TST_CTI_COMMAND_CMD"): the first chunk starts with
// the total, later ones with 0, each followed by up to 510 payload bytes.
// The target answers in chunks of the same form through the engine's CTI
// callback; a complete message goes to the client as type 34.
//
// Threads: Open and Close on the UI thread; accepting, receiving and the
// parser on the socket thread; OnTargetData on the transport thread. The
// parser's state belongs to the channel (one per document); the receive area
// is shared between the transport callback and the client sends under the
// channel's lock.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "ACriticalSection.h"
#include "VirtualChannels.h"

class ChannelCommandSender;
class ChannelNotifier;

class CtiChannel {
public:
    enum State : int { kListening = 0, kConnected = 1, kNoConnection = 2, kHandshaking = 3 };
    // Events of message 1925 (wParam).
    enum Event : uintptr_t {
        kStateChanged = 7,
        kOversized = 8,
        kIncompleteDropped = 9,
        kDataLost = 10,
        kNotConnected = 12,
    };
    enum PacketType : uint8_t {
        kSecondHandshake = 17,
        kFirstHandshake = 18,
        kHandshakeAnswer = 19,
        kClientData = 33,
        kTargetData = 34,
    };
    static constexpr int kDefaultPort = 1234;
    static constexpr int kMaxPayload = 1024;
    static constexpr int kSendBufferSize = 4096;
    static constexpr int kAreaSize = kSendBufferSize - 2;
    static constexpr int kChunkPayload = 510;

    static constexpr const char* kSocketErrorText = "CTI Channel: Error occurred at socket.";
    static constexpr const char* kOversizedPacketFormat = "[CTI Error]: CTI send an oversized packet with length %d.";
    static constexpr const char* kSendFailedText =
        "CTI Channel Error: Can't send data to target.Please reconfigure the environment.";
    static constexpr const char* kAnswerLostText = "CTI Channel: Some data can't be sent to CTI and lost.";

    // liveConnected: the application is in logging state 3 (connected); a
    // handshake completed otherwise makes the channel a replay one, whose
    // client data are not sent to the target.
    CtiChannel(SocketOwner* owner, ChannelCommandSender& sender, ChannelNotifier& notifier,
               std::function<bool()> liveConnected);
    ~CtiChannel();
    CtiChannel(const CtiChannel&) = delete;
    CtiChannel& operator=(const CtiChannel&) = delete;

    bool Open();
    bool Close();
    // Socket events (socket thread).
    void OnAccept();
    void OnClientData(const uint8_t* bytes, size_t length);
    void OnClientClosed();
    // The byte-wise packet parser over calls; (-1, null) resets it. False
    // when the channel was closed on the way.
    bool ParseCtiStream(int length, const uint8_t* data);
    // The engine's CTI callback (transport thread).
    void OnTargetData(int length, const uint8_t* data);
    // Sends the receive area to the client as a type-34 packet and empties it.
    bool SendCtiToClient();
    // One message to the target: {length u16, payload} in chunks of at most
    // 512 bytes; false at the first chunk not sent or refused.
    bool SendMessageToTarget(const uint8_t* payload, int length);

    int GetState() const;
    int HandshakeStep() const { return handshakeStep_; }
    uint8_t ConnectionId() const { return connectionId_; }
    bool IsReplay() const { return replay_; }
    void SetPort(int port) { port_ = port; }
    int Port() const { return port_; }
    void SetBindAddress(const std::string& address) { address_ = address; }
    int BoundPort() const { return listener_.BoundPort(); }
    std::string BoundAddress() const { return listener_.BoundAddress(); }
    // Status-bar text of a state (liveConnected: logging state 3) and of a
    // loss count while connected.
    static std::string StateText(int state, bool liveConnected);
    static std::string LossText(int lossCount, bool liveConnected);

private:
    void SetState(int state);
    void HandlePacket();
    bool Answer(uint8_t id);
    bool SendAreaLocked();

    ChannelCommandSender& sender_;
    ChannelNotifier& notifier_;
    std::function<bool()> liveConnected_;
    CListeningSocket listener_;
    CClientSocket client_;
    int port_ = kDefaultPort;
    std::string address_ = "127.0.0.1";

    // Guards the state, the client socket's use and the receive area.
    mutable ACriticalSection lock_;
    int state_ = kNoConnection;
    // {34, connection id} followed by the receive area: {total u16, payload}.
    uint8_t sendBuffer_[kSendBufferSize] = {};
    int areaCount_ = 0;

    // The parser (socket thread; reset at Open).
    ACriticalSection parserLock_;
    std::atomic<int> handshakeStep_{0};
    std::atomic<uint8_t> connectionId_{0};
    std::atomic<bool> replay_{false};
    uint8_t header_[4] = {};
    int headerHave_ = 0;
    int payloadLength_ = 0;
    int payloadHave_ = 0;
    bool skipping_ = false; // an oversized packet's payload is passed over
    uint8_t payload_[kMaxPayload] = {};
};
