/*
 * Links one debugger connection to the target in both directions. Debugger bytes are cut into
 * packets and passed to the command sender at once; target bytes collect in a buffer until the UI
 * flushes them. The state goes from no connection to listening to connected, and Close leads back
 * to no connection from either. One lock covers state, client socket and buffer, while a second
 * mutex serves only the handshake between a flush and the transport thread waiting for it.
 */
#include "KdwpChannel.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "ChannelCommandSender.h"
#include "ChannelNotifier.h"
#include "MainFrameMessages.h"
#include "SystemError.h"

KdwpChannel::KdwpChannel(SocketOwner* owner, ChannelCommandSender& sender, ChannelNotifier& notifier)
    : sender_(sender), notifier_(notifier), buffer_(kInitialBufferSize) {
    listener_.SetOwner(owner, CListeningSocket::kNoChannel);
    listener_.SetKdwp(true);
    client_.SetReceive([this](const uint8_t* bytes, size_t length) { OnClientData(bytes, length); });
    client_.SetOnClose([this] { OnClientClosed(); });
}

KdwpChannel::~KdwpChannel() {
    // First, so that a transport thread waiting in OnTargetData is let go before the sockets are
    // closed.
    StopWaits();
    client_.Close();
    listener_.Close();
    // A handler that closed the channel itself may still be on its way out.
    client_.WaitForHandler();
    listener_.WaitForHandler();
}

std::string KdwpChannel::StateText(int state) {
    switch (state) {
    case kListening:
        return "KDWP: Listening";
    case kConnected:
        return "KDWP: Connected";
    default:
        return "KDWP: No Connection";
    }
}

int KdwpChannel::GetState() const {
    ALockGuard guard(lock_);
    return state_;
}

size_t KdwpChannel::BufferSize() const {
    ALockGuard guard(lock_);
    return buffer_.size();
}

size_t KdwpChannel::BufferCount() const {
    ALockGuard guard(lock_);
    return count_;
}

void KdwpChannel::SetState(int state) {
    {
        ALockGuard guard(lock_);
        state_ = state;
    }
    // Posted after the lock is released, so the notifier is not called with it held.
    notifier_.Post(UM_KDWP_STATUS, kStateChanged, state);
}

void KdwpChannel::SendControl(int control) {
    int result = 0;
    sender_.SendKdwpControl(control, &result);
}

bool KdwpChannel::Open() {
    const int state = GetState();
    if (state == kListening)
        return true;
    if (state == kConnected)
        Close();
    // On failure the state stays at no connection, since a connected channel was closed above, and
    // Open can be tried again.
    if (!listener_.Listen(port_, address_)) {
        notifier_.ShowText(UM_KDWP_STATUS, LastSystemErrorText());
        SendControl(2);
        return false;
    }
    SetState(kListening);
    return true;
}

bool KdwpChannel::Close() {
    int listenFd = -1;
    int clientFd = -1;
    {
        ALockGuard guard(lock_);
        if (state_ == kNoConnection)
            return true;
        listenFd = listener_.Release();
        clientFd = client_.Release();
    }
    // Outside the lock: disposing waits for a running socket handler.
    listener_.Dispose(listenFd);
    client_.Dispose(clientFd);
    SetState(kNoConnection);
    return true;
}

void KdwpChannel::OnAccept() {
    {
        ALockGuard guard(lock_);
        // One debugger at a time: a second connection is not taken.
        if (state_ != kListening || !listener_.Accept(client_))
            return;
        // Set under the same lock as the accept, so Flush does not see the new client socket while
        // the state still says listening.
        state_ = kConnected;
    }
    notifier_.Post(UM_KDWP_STATUS, kStateChanged, kConnected);
    int result = 0;
    // The target has to take control 3 with result 0 before the connection counts as usable. If
    // not, Close drops the listener along with the client, and Open is needed to listen again.
    if (!sender_.SendKdwpControl(3, &result) || result != 0) {
        notifier_.ShowText(UM_KDWP_STATUS, kAcceptFailedText);
        Close();
    }
}

void KdwpChannel::OnClientData(const uint8_t* bytes, size_t length) {
    // Bytes that arrive in any other state are dropped.
    if (GetState() != kConnected)
        return;
    for (size_t at = 0; at < length;) {
        // With packets of at most 512 bytes, 1300 bytes go out as 512, 512 and 276. The first
        // packet that fails closes the channel and the remaining bytes are not sent.
        const int chunk = static_cast<int>(std::min<size_t>(ChannelCommandSender::kMaxPacket, length - at));
        int result = 0;
        if (!sender_.SendKdwpPacket(bytes + at, chunk, &result) || result != 0) {
            notifier_.ShowText(UM_KDWP_STATUS, kSendFailedText);
            Close();
            return;
        }
        at += static_cast<size_t>(chunk);
    }
}

void KdwpChannel::OnClientClosed() {
    if (GetState() != kConnected)
        return;
    // Sent before Close, while the state is still connected. If the state has already changed, the
    // check above returns and the target gets no control 4.
    SendControl(4);
    Close();
}

void KdwpChannel::OnTargetData(int length, const uint8_t* data) {
    if (length < 1 || !data)
        return;
    // The first byte is the status and the rest is payload, so a message of length 1 carries a
    // status only and leaves the buffer alone.
    const uint8_t status = data[0];
    if (status == 0)
        notifier_.Post(UM_KDWP_STATUS, kOpen, 0);
    else if (status == 1)
        notifier_.Post(UM_KDWP_STATUS, kClose, 0);
    if (length >= 2) {
        const size_t payload = static_cast<size_t>(length - 1);
        ALockGuard guard(lock_);
        size_t size = buffer_.size();
        // Doubles until the new bytes fit: with 16000 bytes held and 20000 arriving, 16384 grows
        // through 32768 to 65536. From the initial size, the largest buffer reached this way is
        // 8388608 bytes.
        while (size < count_ + payload) {
            size *= 2;
            if (size >= kOversizedBufferSize)
                break;
        }
        // Drops both the collected bytes and this payload, and returns before the flush request
        // even when the status is 3. The buffer keeps its present size.
        if (size >= kOversizedBufferSize) {
            notifier_.Post(UM_KDWP_STATUS, kOversized, 0);
            count_ = 0;
            return;
        }
        if (size != buffer_.size())
            buffer_.resize(size);
        std::memcpy(buffer_.data() + count_, data + 1, payload);
        count_ += payload;
    }
    if (status != 3)
        return;
    // The UI flushes on 1924 (3); the wait for it is bounded and ends at
    // once when the connection stops.
    std::unique_lock<std::mutex> wait(waitMutex_);
    // Read before the message is posted, so a flush that finishes before the wait begins has
    // already changed the count and the wait ends at once. lock_ is not held here, because Flush
    // needs it.
    const uint64_t before = flushCount_;
    wait.unlock();
    notifier_.Post(UM_KDWP_STATUS, kFlush, 0);
    wait.lock();
    flushed_.wait_for(wait, std::chrono::milliseconds(std::max(flushWaitMs_, 0)),
                      [&] { return stopped_ || flushCount_ != before; });
}

bool KdwpChannel::Flush() {
    bool ok = true;
    {
        ALockGuard guard(lock_);
        if (state_ == kConnected) {
            const long sent = count_ > 0 ? client_.Send(buffer_.data(), count_) : 0;
            // A short send and a negative result both land here; what was not sent is not kept for
            // another try.
            if (sent < static_cast<long>(count_)) {
                notifier_.ShowText(UM_KDWP_STATUS, kDataLostText);
                ok = false;
            }
        } else if (count_ > 0) {
            notifier_.ShowText(UM_KDWP_STATUS, kNotConnectedText);
            ok = false;
        }
        // Emptied in every case, also after a failed send or without a connection, so old bytes do
        // not reach a later debugger. Only the count is reset; the memory stays for the next
        // payload.
        count_ = 0;
    }
    {
        std::lock_guard<std::mutex> wait(waitMutex_);
        // Counted after failures too, as the waiting thread needs to know that the flush is over,
        // not that it succeeded.
        ++flushCount_;
    }
    flushed_.notify_all();
    return ok;
}

void KdwpChannel::StopWaits() {
    {
        std::lock_guard<std::mutex> wait(waitMutex_);
        // Set under waitMutex_ so that a thread between testing the condition and going to sleep
        // cannot miss the change.
        stopped_ = true;
    }
    flushed_.notify_all();
}

void KdwpChannel::ResumeWaits() {
    std::lock_guard<std::mutex> wait(waitMutex_);
    stopped_ = false;
}
