#pragma once
// Runs work on a second thread while the calling thread (the queue's owner)
// delivers the queue's messages, until the work has ended; the work then
// wakes the queue. False when it has not ended by the deadline (the thread is
// still joined: the work must end by itself, as every bounded send does).
#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

#include "MessageSink.h"

class PumpWakeup : public MessageReceiver {
public:
    explicit PumpWakeup(MessageQueue* queue) : MessageReceiver(queue) {}
    ~PumpWakeup() override { DetachReceiver(); }
    void OnMessage(WindowMessage&) override {}
};

template <class Work>
bool PumpWhile(MessageQueue& queue, Work&& work, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    PumpWakeup wakeup(&queue);
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
        PostMessageTo(wakeup.Ref(), 0);
    });
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        queue.WaitAndPump(left.count());
    }
    const bool ended = done;
    worker.join();
    queue.Pump();
    return ended;
}
