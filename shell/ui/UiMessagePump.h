#pragma once
// Delivers the messages of a MessageQueue on the Qt UI thread: a post or send
// from any thread wakes the Qt event loop, which then pumps the queue. Wake-ups
// are coalesced: one pump per turn of the loop however many messages came.
//
// Made and destroyed on the UI thread, one per queue. On destruction the
// queue is unbound: nothing wakes the loop any more, messages still queued
// stay there (a later pump delivers them), and senders end by their time-out.
// There is deliberately no helper that makes the UI wait for a message: a UI
// wait must never depend on a thread that is sending to it.
#include <memory>

class MessageQueue;
class QObject;

class UiMessagePump {
public:
    // queue == nullptr: the main queue. Binds the queue to the calling thread
    // and delivers what is already queued once the event loop runs.
    explicit UiMessagePump(MessageQueue* queue = nullptr);
    ~UiMessagePump();
    UiMessagePump(const UiMessagePump&) = delete;
    UiMessagePump& operator=(const UiMessagePump&) = delete;

    MessageQueue& Queue() const;

private:
    struct State;
    // Any thread: asks the UI thread to pump unless a pump is already on its way.
    static void RequestPump(const std::shared_ptr<State>& state, QObject* context);

    std::shared_ptr<State> state_;
    std::unique_ptr<QObject> context_; // lives on the UI thread; queued pumps are called on it
};
