/*
 * Carries messages from other threads to receivers on the thread that pumps their queue. Post, and
 * Send from a foreign thread, put an Item in items_ and wake the pump; PumpAtMost takes items one
 * by one and runs the handler through Deliver. A waiting sender shares a SendState with the pump,
 * and the phase in it, changed under the state's own mutex, decides which side may touch the
 * message. Items hold only weak references to the receiver's link, so a queued message does not
 * keep the link alive.
 */
#include "MessageSink.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

// A sent message lives here, not on the sender's stack: after a time-out the
// sender returns while the pump may still be delivering it.
struct MessageQueue::SendState {
    // The pump moves the phase from Queued to Delivering to Done. A time-out turns either of the
    // first two into Abandoned, and a dying queue turns Queued straight into Done.
    enum class Phase {
        Queued,     // waiting in the queue
        Delivering, // the handler runs; only the pump touches the message
        Done,       // the sender may take the message back
        Abandoned,  // the sender timed out; the pump drops the message
    };
    std::mutex mutex;
    std::condition_variable cv;
    Phase phase = Phase::Queued;
    // Tells a sender that sees Done whether the handler ran; it stays false when the receiver was
    // gone or the queue ended first.
    bool delivered = false;
    WindowMessage message;
};

MessageReceiver::MessageReceiver(MessageQueue* queue) : link_(std::make_shared<ReceiverLink>()) {
    link_->receiver_ = this;
    link_->queue_ = queue ? queue : &MessageQueue::Main();
}

MessageReceiver::~MessageReceiver() {
    DetachReceiver();
}

void MessageReceiver::DetachReceiver() {
    // Cleared before the lock is taken, so a delivery that has not yet read the pointer finds
    // null. The mutex is recursive, so a handler can detach its own receiver without blocking
    // itself.
    link_->receiver_ = nullptr;
    // A delivery that started before the cut ends before we return.
    std::lock_guard<std::recursive_mutex> lock(link_->deliveryMutex_);
}

MessageQueue::MessageQueue() : owner_(std::this_thread::get_id()) {}

MessageQueue::~MessageQueue() {
    // The items are swapped out first so that senders are woken and payloads freed without mutex_
    // held.
    std::deque<Item> left;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        left.swap(items_);
    }
    for (Item& item : left) {
        if (!item.send)
            continue;
        {
            std::lock_guard<std::mutex> lock(item.send->mutex);
            if (item.send->phase != SendState::Phase::Queued)
                continue;
            item.send->phase = SendState::Phase::Done; // undelivered; the sender frees the payload
        }
        item.send->cv.notify_all();
    }
}

MessageQueue& MessageQueue::Main() {
    // The first caller's thread becomes the owner until BindToCurrentThread names another.
    static MessageQueue* const queue = new MessageQueue;
    return *queue;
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
    std::function<void()> previous;
    {
        std::lock_guard<std::mutex> lock(wakeMutex_);
        previous = std::move(wake_);
        wake_ = std::move(wake);
    }
    // previous (and whatever it holds) goes here, outside the lock
}

bool MessageQueue::SetDefaultSendTimeout(int64_t timeoutMs) {
    if (timeoutMs < 0)
        return false;
    defaultSendTimeoutMs_ = std::min(timeoutMs, kLongestSendTimeoutMs);
    return true;
}

void MessageQueue::Wake() {
    std::lock_guard<std::mutex> lock(wakeMutex_);
    // Running the handler under wakeMutex_ is what makes SetWakeHandler wait for it. A handler
    // that posted to this queue would lock the same mutex twice.
    if (wake_)
        wake_();
}

void MessageQueue::Enqueue(Item item) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        items_.push_back(std::move(item));
    }
    // The condition variable reaches a thread in WaitAndPump, the wake handler a loop that sleeps
    // elsewhere. Both are used after mutex_ is released.
    cv_.notify_all();
    Wake();
}

bool MessageQueue::Deliver(const std::shared_ptr<ReceiverLink>& link, WindowMessage& message) {
    if (!link)
        return false;
    std::lock_guard<std::recursive_mutex> lock(link->deliveryMutex_);
    // Read under the delivery lock, which DetachReceiver also takes, so a receiver cannot finish
    // detaching on another thread while OnMessage runs.
    MessageReceiver* receiver = link->receiver_.load();
    if (!receiver)
        return false;
    receiver->OnMessage(message);
    return true;
}

bool MessageQueue::Post(const ReceiverRef& to, WindowMessage message) {
    if (!to || !to->Alive())
        return false; // the payload is freed with the message
    if (to->Queue() != this)
        return to->Queue()->Post(to, std::move(message));
    Enqueue(Item{to, std::move(message), nullptr});
    return true;
}

bool MessageQueue::Send(const ReceiverRef& to, WindowMessage& message, int64_t timeoutMs) {
    auto fail = [&message] {
        message.payload = OwnedPayload();
        message.result = 0;
        return false;
    };
    if (!to || !to->Alive())
        return fail();
    if (to->Queue() != this)
        return to->Queue()->Send(to, message, timeoutMs);
    // Queueing here would make the pumping thread wait for itself until the time-out. The direct
    // call runs ahead of messages already queued, and also while the queue is held.
    if (OnOwnerThread())
        return Deliver(to, message) || fail();

    if (timeoutMs < 0)
        timeoutMs = DefaultSendTimeout();
    // A huge value would overflow the clock arithmetic inside wait_for.
    timeoutMs = std::min(timeoutMs, kLongestSendTimeoutMs);
    auto state = std::make_shared<SendState>();
    state->message = std::move(message);
    message.payload = OwnedPayload();
    // The item's own message stays empty because the real one sits in state; a non-null send marks
    // the item as sent rather than posted.
    Enqueue(Item{to, WindowMessage{}, state});

    OwnedPayload dropped; // freed after the state's lock is released
    bool stillQueued = false;
    {
        std::unique_lock<std::mutex> lock(state->mutex);
        // Only Done ends the wait early, so a spurious wake goes back to sleep.
        if (state->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [&] { return state->phase == SendState::Phase::Done; })) {
            message = std::move(state->message);
            if (state->delivered)
                return true;
            dropped = std::move(message.payload);
            message.result = 0;
            return false;
        }
        // Timed out. A queued message is dropped here; one whose handler
        // already runs stays with the pump, which frees what the handler leaves.
        stillQueued = state->phase == SendState::Phase::Queued;
        if (stillQueued)
            dropped = std::move(state->message.payload);
        state->phase = SendState::Phase::Abandoned;
    }
    if (stillQueued) {
        // Locked only after the state's mutex is released, so the two are not held together here.
        // The pump may have popped the item already; DeliverSent then sees Abandoned and returns.
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = std::find_if(items_.begin(), items_.end(), [&](const Item& i) { return i.send == state; });
        if (it != items_.end())
            items_.erase(it);
    }
    message.result = 0;
    return false;
}

// Claims the message by moving it to Delivering, runs the handler unlocked, then publishes the
// outcome. A handled message counts even if its sender has left meanwhile.
void MessageQueue::DeliverSent(const std::shared_ptr<ReceiverLink>& link, SendState& state, size_t& handled) {
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (state.phase != SendState::Phase::Queued)
            return; // the sender gave up
        state.phase = SendState::Phase::Delivering;
    }
    // No lock here: while the handler runs the sender only marks the state
    // abandoned, it never touches the message.
    const bool delivered = Deliver(link, state.message);
    handled += delivered;
    // Declared outside the locked block so that the payload's deleter runs after the mutex is
    // released.
    OwnedPayload left;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (state.phase == SendState::Phase::Abandoned) {
            left = std::move(state.message.payload);
            return;
        }
        state.delivered = delivered;
        state.phase = SendState::Phase::Done;
    }
    state.cv.notify_all();
}

size_t MessageQueue::Pump() {
    return PumpAtMost(SIZE_MAX);
}

size_t MessageQueue::PumpPending() {
    // With 3 messages waiting and a handler that posts 2 more, this turn takes 3 and leaves 2.
    return PumpAtMost(Pending());
}

size_t MessageQueue::PumpAtMost(size_t count) {
    size_t handled = 0;
    if (Held())
        return 0;
    for (size_t taken = 0; taken < count; ++taken) {
        Item item;
        {
            // Only the removal is locked, so handlers may post to this queue.
            std::lock_guard<std::mutex> lock(mutex_);
            if (items_.empty())
                break;
            item = std::move(items_.front());
            items_.pop_front();
        }
        // A dead link gives null, which Deliver reports as undelivered. A live one is kept, with
        // its mutex, until the handler is done, even if the receiver is destroyed in it.
        auto link = item.to.lock();
        if (item.send)
            DeliverSent(link, *item.send, handled);
        else
            handled += Deliver(link, item.message);
        // item.message's payload, if the handler left it, is freed here.
    }
    return handled;
}

void MessageQueue::Hold() {
    held_.fetch_add(1);
}

void MessageQueue::Release() {
    // fetch_sub returns the count before the decrement, so 1 marks the last release.
    if (held_.fetch_sub(1) == 1 && Pending() != 0)
        Wake();
}

size_t MessageQueue::WaitAndPump(int64_t timeoutMs) {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (items_.empty()) {
            if (timeoutMs < 0)
                cv_.wait(lock, [&] { return !items_.empty(); });
            else
                cv_.wait_for(lock, std::chrono::milliseconds(std::min(timeoutMs, kLongestSendTimeoutMs)),
                             [&] { return !items_.empty(); });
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
    // A handler that answers 0 looks the same here as a failed send; Send itself tells them apart.
    return to->Queue()->Send(to, m) ? m.result : 0;
}
