#include "MessageSink.h"

#include <chrono>

struct MessageQueue::SendState {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    bool delivered = false;
    WindowMessage* message = nullptr;
};

bool ReceiverLink::Alive() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return receiver_ != nullptr;
}

MessageReceiver::MessageReceiver(MessageQueue* queue) : link_(std::make_shared<ReceiverLink>()) {
    link_->receiver_ = this;
    link_->queue_ = queue ? queue : &MessageQueue::Main();
}

MessageReceiver::~MessageReceiver() {
    DetachReceiver();
}

void MessageReceiver::DetachReceiver() {
    std::lock_guard<std::recursive_mutex> lock(link_->mutex_);
    link_->receiver_ = nullptr;
}

MessageQueue::MessageQueue() : owner_(std::this_thread::get_id()) {}

MessageQueue::~MessageQueue() {
    std::deque<Item> left;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        left.swap(items_);
    }
    for (Item& item : left) {
        if (item.send) {
            std::lock_guard<std::mutex> lock(item.send->mutex);
            item.send->done = true;
            item.send->cv.notify_all();
        }
    }
}

MessageQueue& MessageQueue::Main() {
    static MessageQueue queue;
    return queue;
}

void MessageQueue::BindToCurrentThread() {
    std::lock_guard<std::mutex> lock(mutex_);
    owner_ = std::this_thread::get_id();
}

bool MessageQueue::OnOwnerThread() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return owner_ == std::this_thread::get_id();
}

void MessageQueue::SetWakeHandler(std::function<void()> wake) {
    std::lock_guard<std::mutex> lock(mutex_);
    wake_ = std::move(wake);
}

bool MessageQueue::Deliver(const std::shared_ptr<ReceiverLink>& link, WindowMessage& message) {
    if (!link)
        return false;
    std::lock_guard<std::recursive_mutex> lock(link->mutex_);
    if (!link->receiver_)
        return false;
    link->receiver_->OnMessage(message);
    return true;
}

bool MessageQueue::Post(const ReceiverRef& to, WindowMessage message) {
    if (!to || !to->Alive())
        return false; // the payload is freed with the message
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        items_.push_back(Item{to, std::move(message), nullptr});
        wake = wake_;
    }
    cv_.notify_all();
    if (wake)
        wake();
    return true;
}

bool MessageQueue::Send(const ReceiverRef& to, WindowMessage& message, int64_t timeoutMs) {
    if (!to)
        return false;
    if (OnOwnerThread())
        return Deliver(to, message);
    auto state = std::make_shared<SendState>();
    state->message = &message;
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        items_.push_back(Item{to, WindowMessage{}, state});
        wake = wake_;
    }
    cv_.notify_all();
    if (wake)
        wake();
    std::unique_lock<std::mutex> lock(state->mutex);
    if (timeoutMs < 0) {
        state->cv.wait(lock, [&] { return state->done; });
    } else if (!state->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return state->done; })) {
        state->message = nullptr; // the pump will skip it
        return false;
    }
    return state->delivered;
}

size_t MessageQueue::Pump() {
    size_t handled = 0;
    for (;;) {
        Item item;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (items_.empty())
                break;
            item = std::move(items_.front());
            items_.pop_front();
        }
        auto link = item.to.lock();
        if (item.send) {
            std::unique_lock<std::mutex> lock(item.send->mutex);
            if (item.send->message) {
                item.send->delivered = Deliver(link, *item.send->message);
                handled += item.send->delivered;
            }
            item.send->done = true;
            item.send->cv.notify_all();
        } else {
            handled += Deliver(link, item.message);
        }
        // item.message's payload, if the handler left it, is freed here.
    }
    return handled;
}

size_t MessageQueue::WaitAndPump(int64_t timeoutMs) {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (items_.empty()) {
            if (timeoutMs < 0)
                cv_.wait(lock, [&] { return !items_.empty(); });
            else
                cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !items_.empty(); });
        }
    }
    return Pump();
}

size_t MessageQueue::Pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return items_.size();
}

bool PostMessageTo(const ReceiverRef& to, uint32_t id, uintptr_t wParam, intptr_t lParam,
                   OwnedPayload payload) {
    if (!to)
        return false;
    WindowMessage m;
    m.id = id;
    m.wParam = wParam;
    m.lParam = lParam;
    m.payload = std::move(payload);
    return to->Queue()->Post(to, std::move(m));
}

intptr_t SendMessageTo(const ReceiverRef& to, uint32_t id, uintptr_t wParam, intptr_t lParam,
                       OwnedPayload payload) {
    if (!to)
        return 0;
    WindowMessage m;
    m.id = id;
    m.wParam = wParam;
    m.lParam = lParam;
    m.payload = std::move(payload);
    return to->Queue()->Send(to, m) ? m.result : 0;
}
