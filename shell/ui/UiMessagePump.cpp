#include "UiMessagePump.h"

#include <QMetaObject>
#include <QObject>

#include <atomic>

#include "MessageSink.h"
#include "ThreadHandOver.h"

// Shared with the queued calls, which may outlive the pump object by the
// time Qt drops them.
struct UiMessagePump::State {
    explicit State(MessageQueue& q) : queue(q) {}
    MessageQueue& queue;
    std::atomic<bool> pumpQueued{false};
};

UiMessagePump::UiMessagePump(MessageQueue* queue)
    : state_(std::make_shared<State>(queue ? *queue : MessageQueue::Main())), context_(std::make_unique<QObject>()) {
    state_->queue.BindToCurrentThread();
    std::shared_ptr<State> state = state_;
    QObject* context = context_.get();
    state_->queue.SetWakeHandler([state, context] { RequestPump(state, context); });
    if (state_->queue.Pending() != 0)
        RequestPump(state_, context);
}

UiMessagePump::~UiMessagePump() {
    // Returns once no wake-up runs on another thread; only then may the
    // context go. Deleting it drops the pumps still queued on it.
    state_->queue.SetWakeHandler(nullptr);
    context_.reset();
}

MessageQueue& UiMessagePump::Queue() const {
    return state_->queue;
}

void UiMessagePump::RequestPump(const std::shared_ptr<State>& state, QObject* context) {
    if (state->pumpQueued.exchange(true))
        return;
    // The queued call carries the shared state to the pumping thread.
    QMetaObject::invokeMethod(
        context,
        HandedOver([state] {
            // Cleared first: a message queued while we pump asks for the next
            // turn, so one turn delivers what was there when it began and
            // the window's own events come between turns.
            state->pumpQueued = false;
            state->queue.PumpPending();
        }),
        Qt::QueuedConnection);
}
