#pragma once
// Numbered messages from worker threads to objects that live on a UI thread.
//
// A receiver belongs to one message queue (the thread that pumps it). Core
// code posts or sends a message to a receiver through a ReceiverRef; the
// queue delivers it on its own thread. Message numbers are scoped by the
// receiving class: the same number may mean different things to different
// receivers. A payload the message owns (a record) is freed by the queue when
// its receiver is gone before delivery, when a send fails or times out, or
// when the handler leaves it in the message.
//
// A send never waits longer than its time-out (the queue's default send
// time-out unless the caller gives one): a worker must never hang on a UI
// thread that may itself be waiting for that worker.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// A move-only owner of one heap object of any type.
class OwnedPayload {
public:
    OwnedPayload() = default;
    template <class T> static OwnedPayload Own(T* object) {
        OwnedPayload p;
        p.ptr_ = object;
        p.deleter_ = [](void* o) { delete static_cast<T*>(o); };
        return p;
    }
    OwnedPayload(OwnedPayload&& o) noexcept : ptr_(o.ptr_), deleter_(o.deleter_) { o.ptr_ = nullptr; }
    OwnedPayload& operator=(OwnedPayload&& o) noexcept {
        if (this != &o) {
            Free();
            ptr_ = o.ptr_;
            deleter_ = o.deleter_;
            o.ptr_ = nullptr;
        }
        return *this;
    }
    ~OwnedPayload() { Free(); }
    explicit operator bool() const { return ptr_ != nullptr; }
    void* Get() const { return ptr_; }
    // Hands the object to the caller, who then owns it.
    template <class T> T* Release() {
        T* p = static_cast<T*>(ptr_);
        ptr_ = nullptr;
        return p;
    }

private:
    void Free() {
        if (ptr_)
            deleter_(ptr_);
        ptr_ = nullptr;
    }
    void* ptr_ = nullptr;
    void (*deleter_)(void*) = nullptr;
};

struct WindowMessage {
    uint32_t id = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
    OwnedPayload payload;
    intptr_t result = 0; // set by the handler of a sent message
};

class MessageQueue;
class MessageReceiver;

// Shared link between senders and a receiver; cut when the receiver dies.
class ReceiverLink {
public:
    MessageQueue* Queue() const { return queue_; }
    // Never waits: a worker may ask while the receiver handles a message.
    bool Alive() const { return receiver_.load() != nullptr; }

private:
    friend class MessageReceiver;
    friend class MessageQueue;
    // Held while the receiver handles a message and while it detaches, so
    // that a receiver never dies in the middle of a delivery on another thread.
    std::recursive_mutex deliveryMutex_;
    std::atomic<MessageReceiver*> receiver_{nullptr};
    MessageQueue* queue_ = nullptr;
};
using ReceiverRef = std::shared_ptr<ReceiverLink>;

class MessageReceiver {
public:
    // queue == nullptr: the main queue.
    explicit MessageReceiver(MessageQueue* queue = nullptr);
    virtual ~MessageReceiver();
    MessageReceiver(const MessageReceiver&) = delete;
    MessageReceiver& operator=(const MessageReceiver&) = delete;

    // Called on the queue's thread. The handler may take the payload.
    virtual void OnMessage(WindowMessage& message) = 0;
    const ReceiverRef& Ref() const { return link_; }

protected:
    // Cuts the link; derived destructors call it first so that no message
    // reaches a half-destroyed object. Waits for a delivery running on another
    // thread, so a receiver is destroyed on its queue's thread.
    void DetachReceiver();

private:
    ReceiverRef link_;
};

class MessageQueue {
public:
    static constexpr int64_t kDefaultSendTimeoutMs = 5000;
    // Longer time-outs are cut to this (one day).
    static constexpr int64_t kLongestSendTimeoutMs = 24LL * 3600 * 1000;

    MessageQueue();
    ~MessageQueue();
    MessageQueue(const MessageQueue&) = delete;
    MessageQueue& operator=(const MessageQueue&) = delete;
    // The queue of the program's UI thread (or of the main thread of a console
    // program). It is never destroyed, so a late post at exit stays harmless.
    static MessageQueue& Main();

    // The thread that pumps this queue; by default the one that made it.
    void BindToCurrentThread();
    bool OnOwnerThread() const;
    // Called from any thread after a message was queued (a GUI wakes its loop
    // here). The handler must be quick and must neither post nor replace the
    // handler. Returns only when no call of the previous handler is running,
    // so an object that clears its handler may then go.
    void SetWakeHandler(std::function<void()> wake);

    // The time-out of a send that names none; false (and unchanged) when negative.
    bool SetDefaultSendTimeout(int64_t timeoutMs);
    int64_t DefaultSendTimeout() const { return defaultSendTimeoutMs_.load(); }

    // Queues the message for its receiver; false (the payload freed) when the
    // receiver is gone. A receiver of another queue gets it through its own.
    bool Post(const ReceiverRef& to, WindowMessage message);
    // Delivers on the owner thread and waits for the handler, at most
    // timeoutMs (negative: the default send time-out); runs the handler at
    // once when called on the owner thread. True when the handler ran: the
    // message then holds its result and whatever payload it left. False when
    // the receiver is gone or the time-out passed: its result is 0 and its
    // payload freed, and a message still queued is never delivered (one whose
    // handler already runs finishes there, its result going nowhere).
    bool Send(const ReceiverRef& to, WindowMessage& message, int64_t timeoutMs = -1);

    // Delivers every queued message, those queued meanwhile included;
    // returns how many were handled.
    size_t Pump();
    // Delivers the messages queued when it starts, no later ones: one turn
    // of a user-interface thread, which a producer that keeps posting cannot
    // hold in its pump. Returns how many were handled.
    size_t PumpPending();
    // Waits up to timeoutMs (negative: until one comes) for a message, then pumps.
    size_t WaitAndPump(int64_t timeoutMs);
    size_t Pending() const;

    // While the queue is held (calls nest) its pumps deliver nothing:
    // messages stay queued in their order and a sender on another thread
    // waits for its answer up to its time-out. The user-interface thread
    // holds its queue while the document's work runs on a thread of its own,
    // so that no request reaches the document midway. The last Release wakes
    // the queue when messages wait.
    void Hold();
    void Release();
    bool Held() const { return held_.load() > 0; }

private:
    size_t PumpAtMost(size_t count);
    struct SendState;
    struct Item {
        std::weak_ptr<ReceiverLink> to;
        WindowMessage message;
        std::shared_ptr<SendState> send;
    };
    static bool Deliver(const std::shared_ptr<ReceiverLink>& link, WindowMessage& message);
    void Enqueue(Item item);
    void Wake();
    void DeliverSent(const std::shared_ptr<ReceiverLink>& link, SendState& state, size_t& handled);

    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Item> items_;
    std::thread::id owner_;
    std::atomic<int64_t> defaultSendTimeoutMs_{kDefaultSendTimeoutMs};
    std::atomic<int> held_{0};
    // Held while the wake handler runs or is replaced.
    std::mutex wakeMutex_;
    std::function<void()> wake_;
};

// Convenience calls used by the core.
bool PostMessageTo(const ReceiverRef& to, uint32_t id, uintptr_t wParam = 0, intptr_t lParam = 0,
                   OwnedPayload payload = {});
// The handler's result; 0 when the receiver is gone or does not answer within
// the default send time-out of its queue.
intptr_t SendMessageTo(const ReceiverRef& to, uint32_t id, uintptr_t wParam = 0, intptr_t lParam = 0,
                       OwnedPayload payload = {});
