#include "RemoteControlServer.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "CopyDataRequest.h"
#include "DebugOutput.h"
#include "MainFrameMessages.h"
#include "MessageSink.h"

RemoteControlServer::RemoteControlServer(std::shared_ptr<ReceiverLink> frame, Options options)
    : frame_(std::move(frame)), replyTimeoutMs_(options.replyTimeoutMs) {
    if (replyTimeoutMs_ < 0)
        replyTimeoutMs_ = frame_ && frame_->Queue() ? frame_->Queue()->DefaultSendTimeout()
                                                    : MessageQueue::kDefaultSendTimeoutMs;
    PeerListenerOptions listener = std::move(options.listener);
    listener.maxRecordBytes = std::min(listener.maxRecordBytes, kMaxRecordBytes);
    if (!listener.log)
        listener.log = [](const std::string& reason) {
            OutputDebugString("Remote control: " + reason + "\n");
        };
    // Sockets left by instances that were killed ("LumbrixClassName@<pid>" of
    // dead processes) go before this one's come.
    PeerListener::RemoveStaleSockets(listener.folder);
    const uint32_t handle = options.windowHandle ? options.windowHandle : static_cast<uint32_t>(::getpid());
    auto handler = [this](uint32_t dwData, const std::vector<uint8_t>& data) {
        return Forward(dwData, data);
    };
    classListener_ = std::make_unique<PeerListener>(kClassName, handler, listener);
    handleListener_ = std::make_unique<PeerListener>(kClassName, std::to_string(handle), handler, listener);
}

RemoteControlServer::~RemoteControlServer() {
    stopping_ = true;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& reply : waiting_) {
            // Taking the reply's lock orders the flag before the waiter's
            // next look at it.
            { std::lock_guard<std::mutex> replyLock(reply->mutex); }
            reply->cv.notify_all();
        }
    }
    classListener_.reset();
    handleListener_.reset();
}

bool RemoteControlServer::IsListening() const {
    return classListener_->IsListening() || handleListener_->IsListening();
}

std::string RemoteControlServer::Error() const {
    std::string error = classListener_->Error();
    if (!handleListener_->Error().empty())
        error += (error.empty() ? "" : "; ") + handleListener_->Error();
    return error;
}

uint32_t RemoteControlServer::Forward(uint32_t dwData, const std::vector<uint8_t>& data) {
    auto reply = std::make_shared<CopyDataReply>();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_)
            return 0;
        waiting_.insert(reply);
    }
    auto* request = new CopyDataRequest;
    request->dwData = dwData;
    request->data = data;
    request->reply = reply;
    uint32_t result = 0;
    if (PostMessageTo(frame_, WM_COPYDATA, 0, 0, OwnedPayload::Own(request))) {
        std::unique_lock<std::mutex> lock(reply->mutex);
        // The time-out bounds the wait for the record's turn; a handler
        // that has begun is waited for to its end (a save that copies the
        // whole capture answers with its result when the copy is written).
        reply->cv.wait_for(lock, std::chrono::milliseconds(replyTimeoutMs_),
                           [&] { return reply->phase != CopyDataReply::Phase::Queued || stopping_; });
        if (reply->phase == CopyDataReply::Phase::Running)
            reply->cv.wait(lock, [&] { return reply->phase == CopyDataReply::Phase::Done || stopping_; });
        if (reply->phase == CopyDataReply::Phase::Done)
            result = reply->result;
        else
            reply->phase = CopyDataReply::Phase::Abandoned;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    waiting_.erase(reply);
    return result;
}
