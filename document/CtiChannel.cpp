/*
 * Relays packets between one TCP client and the target. Open listens, OnAccept takes the client,
 * and its bytes run through ParseCtiStream into HandlePacket, which walks the two-step handshake
 * and then hands payloads to SendMessageToTarget. In the other direction OnTargetData gathers
 * chunks until the announced total is there and SendAreaLocked sends them on. The socket, parser
 * and transport threads meet in state_, so lock_ guards it along with the receive area. The parser
 * holds parserLock_ while it takes lock_; keep that order in new code.
 */
#include "CtiChannel.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ChannelCommandSender.h"
#include "ChannelNotifier.h"
#include "MainFrameMessages.h"
#include "SystemError.h"

CtiChannel::CtiChannel(SocketOwner* owner, ChannelCommandSender& sender, ChannelNotifier& notifier,
                       std::function<bool()> liveConnected)
    : sender_(sender), notifier_(notifier), liveConnected_(std::move(liveConnected)) {
    listener_.SetOwner(owner, CListeningSocket::kNoChannel);
    listener_.SetCti(true);
    client_.SetReceive([this](const uint8_t* bytes, size_t length) { OnClientData(bytes, length); });
    client_.SetOnClose([this] { OnClientClosed(); });
}

// The receive and close handlers capture this, so both sockets are closed first and then waited
// for before the members go.
CtiChannel::~CtiChannel() {
    client_.Close();
    listener_.Close();
    // A handler that closed the channel itself may still be on its way out.
    client_.WaitForHandler();
    listener_.WaitForHandler();
}

std::string CtiChannel::StateText(int state, bool liveConnected) {
    switch (state) {
    case kListening:
        return "CTI: Listening";
    case kConnected:
        return liveConnected ? "CTI: Connected" : "CTI: Replay";
    case kHandshaking:
        return "CTI: Handshaking";
    default:
        return "CTI: No Connection";
    }
}

// The count is shown as a negative number: 3 while live gives "CTI: Connected (-3)".
std::string CtiChannel::LossText(int lossCount, bool liveConnected) {
    return (liveConnected ? "CTI: Connected (-" : "CTI: Replay (-") + std::to_string(lossCount) + ")";
}

int CtiChannel::GetState() const {
    ALockGuard guard(lock_);
    return state_;
}

// Posts the event after lock_ is released, so the notifier is not called with the lock held from
// here.
void CtiChannel::SetState(int state) {
    {
        ALockGuard guard(lock_);
        state_ = state;
    }
    notifier_.Post(UM_CTI_STATUS, kStateChanged, state);
}

// Opening while listening changes nothing; opening with a client present drops that client and
// listens afresh.
bool CtiChannel::Open() {
    const int state = GetState();
    if (state == kListening)
        return true;
    if (state == kConnected || state == kHandshaking)
        Close();
    if (!listener_.Listen(port_, address_)) {
        notifier_.ShowText(UM_CTI_STATUS, LastSystemErrorText());
        return false;
    }
    {
        // ParseCtiStream takes parserLock_ again inside this block, so the lock has to be
        // re-entrant. The reset clears a half-read packet of the previous client, whose rest would
        // otherwise be taken from the new client's first bytes.
        ALockGuard parser(parserLock_);
        handshakeStep_ = 0;
        ParseCtiStream(-1, nullptr);
    }
    // Comes last because OnAccept turns clients away in any other state: none gets in before the
    // parser is reset.
    SetState(kListening);
    return true;
}

// Gives up the listener as well as the client, so nobody can connect again until the next Open.
// The descriptors are taken out under lock_ and disposed of after it is released. Closing a closed
// channel succeeds without an event.
bool CtiChannel::Close() {
    int listenFd = -1;
    int clientFd = -1;
    {
        ALockGuard guard(lock_);
        if (state_ == kNoConnection)
            return true;
        listenFd = listener_.Release();
        clientFd = client_.Release();
    }
    listener_.Dispose(listenFd);
    client_.Dispose(clientFd);
    SetState(kNoConnection);
    return true;
}

void CtiChannel::OnAccept() {
    {
        // Checking the state and accepting under one lock keeps Close from slipping in between,
        // and the change to handshaking makes a second accept return here.
        ALockGuard guard(lock_);
        if (state_ != kListening || !listener_.Accept(client_))
            return;
        state_ = kHandshaking;
    }
    notifier_.Post(UM_CTI_STATUS, kStateChanged, kHandshaking);
}

void CtiChannel::OnClientData(const uint8_t* bytes, size_t length) {
    const int state = GetState();
    // Handshake packets arrive by this path too, so handshaking has to pass as well as connected.
    if (state != kConnected && state != kHandshaking)
        return;
    ParseCtiStream(static_cast<int>(length), bytes);
}

void CtiChannel::OnClientClosed() {
    const int state = GetState();
    if (state == kConnected || state == kHandshaking)
        Close();
}

// Packets may be split or joined in any way across calls, so all progress is kept in members. A
// false return leaves the remaining bytes of this call unread.
bool CtiChannel::ParseCtiStream(int length, const uint8_t* data) {
    ALockGuard parser(parserLock_);
    if (length < 0 || !data) {
        headerHave_ = 0;
        payloadLength_ = 0;
        payloadHave_ = 0;
        skipping_ = false;
        return true;
    }
    int at = 0;
    while (at < length) {
        if (headerHave_ < 4) {
            header_[headerHave_++] = data[at++];
            if (headerHave_ < 4)
                continue;
            // Low byte first: header bytes 33, 5, 0x2C, 0x01 announce 0x012C = 300 payload bytes.
            payloadLength_ = header_[2] | (header_[3] << 8);
            payloadHave_ = 0;
            // The payload of an oversized packet is still counted but not copied, as payload_
            // holds 1,024 bytes. With a length of 2,000 the next 2,000 bytes are passed over and
            // the parser is back at a header.
            skipping_ = payloadLength_ > kMaxPayload;
            if (skipping_) {
                char text[96];
                std::snprintf(text, sizeof text, kOversizedPacketFormat, payloadLength_);
                notifier_.ShowText(UM_CTI_STATUS, text);
            }
        } else {
            const int take = std::min(length - at, payloadLength_ - payloadHave_);
            if (!skipping_)
                std::memcpy(payload_ + payloadHave_, data + at, static_cast<size_t>(take));
            payloadHave_ += take;
            at += take;
        }
        // Tested right after the header as well, so a packet of length 0 is complete without
        // waiting for another byte.
        if (headerHave_ == 4 && payloadHave_ == payloadLength_) {
            // A complete packet; the next byte starts a header again.
            headerHave_ = 0;
            if (skipping_) {
                skipping_ = false;
                continue;
            }
            HandlePacket();
            if (GetState() == kNoConnection)
                return false;
        }
    }
    return true;
}

// Packets of a type the current step does not expect are ignored and leave the step as it is.
void CtiChannel::HandlePacket() {
    const uint8_t type = header_[0];
    const uint8_t id = header_[1];
    switch (handshakeStep_) {
    case 0:
        if (type != kFirstHandshake)
            return;
        // The step advances only when the answer went out whole; otherwise the client has to send
        // the packet again.
        if (Answer(id))
            handshakeStep_ = 1;
        return;
    case 1:
        if (type != kSecondHandshake)
            return;
        connectionId_ = id;
        if (!Answer(id))
            return;
        // Decided once, when the handshake completes: a later change of the logging state does not
        // turn a replay channel live until a new handshake.
        replay_ = !(liveConnected_ && liveConnected_());
        SetState(kConnected);
        handshakeStep_ = 2;
        return;
    default:
        if (type != kClientData || replay_)
            return;
        if (!SendMessageToTarget(payload_, payloadLength_)) {
            notifier_.ShowText(UM_CTI_STATUS, kSendFailedText);
            Close();
        }
        return;
    }
}

// Needs all four bytes sent. A socket that would block counts as a lost answer, not as a socket
// error, but both give false.
bool CtiChannel::Answer(uint8_t id) {
    const uint8_t answer[4] = {kHandshakeAnswer, id, 0, 0};
    long sent;
    {
        ALockGuard guard(lock_);
        sent = client_.Send(answer, sizeof answer);
    }
    if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        notifier_.ShowText(UM_CTI_STATUS, LastSystemErrorText());
        return false;
    }
    if (sent < static_cast<long>(sizeof answer)) {
        notifier_.ShowText(UM_CTI_STATUS, kAnswerLostText);
        return false;
    }
    return true;
}

// A payload of 600 bytes goes as {0x58, 0x02} with 510 bytes, then {0, 0} with 90. The loop tests
// at its end, so an empty payload still sends one chunk of two bytes.
bool CtiChannel::SendMessageToTarget(const uint8_t* payload, int length) {
    uint8_t chunk[ChannelCommandSender::kMaxPacket];
    int at = 0;
    bool first = true;
    do {
        const int take = std::min(kChunkPayload, length - at);
        const int prefix = first ? length : 0;
        chunk[0] = static_cast<uint8_t>(prefix);
        chunk[1] = static_cast<uint8_t>(prefix >> 8);
        std::memcpy(chunk + 2, payload + at, static_cast<size_t>(take));
        int result = 0;
        // The call has to succeed and the target has to report 0; after a failure the chunks
        // already sent are not taken back.
        if (!sender_.SendCtiPacket(chunk, take + 2, &result) || result != 0)
            return false;
        at += take;
        first = false;
    } while (at < length);
    return true;
}

// Chunks of two bytes or fewer carry no payload and are dropped, as is everything that comes while
// no client is connected.
void CtiChannel::OnTargetData(int length, const uint8_t* data) {
    if (length <= 2 || !data)
        return;
    ALockGuard guard(lock_);
    if (state_ != kConnected)
        return;
    // A nonzero prefix is the total of a new message; 0 marks a continuation.
    const bool starts = data[0] != 0 || data[1] != 0;
    if (starts) {
        if (length > kAreaSize) {
            notifier_.Post(UM_CTI_STATUS, kOversized, 0);
            return;
        }
        if (areaCount_ > 0)
            notifier_.Post(UM_CTI_STATUS, kIncompleteDropped, 0);
        // Offset 2 leaves room for the type and connection id, so the finished message is sent
        // from the same buffer. areaCount_ counts the two bytes of the total but not those two.
        std::memcpy(sendBuffer_ + 2, data, static_cast<size_t>(length));
        areaCount_ = length;
    } else {
        const int payload = length - 2;
        if (areaCount_ + payload > kAreaSize) {
            notifier_.Post(UM_CTI_STATUS, kOversized, 0);
            return;
        }
        // A chunk with no message begun, or one going past the total, ends
        // the message.
        const int total = areaCount_ >= 2 ? (sendBuffer_[2] | (sendBuffer_[3] << 8)) : 0;
        if (areaCount_ < 2 || areaCount_ - 2 + payload > total) {
            areaCount_ = 0;
            notifier_.Post(UM_CTI_STATUS, kIncompleteDropped, 0);
            return;
        }
        std::memcpy(sendBuffer_ + 2 + areaCount_, data + 2, static_cast<size_t>(payload));
        areaCount_ += payload;
    }
    const int total = sendBuffer_[2] | (sendBuffer_[3] << 8);
    // For a total of 600 the first chunk brings areaCount_ to 512 and a second with 90 payload
    // bytes to 602; 602 - 2 matches and the message goes out.
    if (total > 0 && areaCount_ - 2 == total)
        SendAreaLocked();
}

bool CtiChannel::SendCtiToClient() {
    ALockGuard guard(lock_);
    return SendAreaLocked();
}

// The caller must hold lock_. The area is emptied whatever the outcome, so a message that could
// not be sent is not tried again.
bool CtiChannel::SendAreaLocked() {
    sendBuffer_[0] = kTargetData;
    sendBuffer_[1] = connectionId_;
    bool ok = true;
    if (state_ == kConnected) {
        // Less than 3 means the total without a payload byte, which sends nothing and still counts
        // as success.
        if (areaCount_ >= 3) {
            const long sent = client_.Send(sendBuffer_, static_cast<size_t>(areaCount_ + 2));
            // A partly sent packet is reported as lost data; its rest is not sent later.
            if (sent < areaCount_ + 2) {
                notifier_.Post(UM_CTI_STATUS, kDataLost, 0);
                ok = false;
            }
        }
    } else {
        notifier_.Post(UM_CTI_STATUS, kNotConnected, 0);
        ok = false;
    }
    areaCount_ = 0;
    return ok;
}
