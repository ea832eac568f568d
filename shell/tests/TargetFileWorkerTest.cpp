// The transfer worker as the reading's transfer: a stop ends the engine's
// wait through the source's abort and joins within its bound; a worker whose
// engine call does not give up is left to its destructor.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "MainFrameMessageIds.h"
#include "MessageSink.h"
#include "TargetFileWorker.h"

namespace {

// An engine call that waits until it is aborted (or, stubborn, until the
// test releases it), like a transfer to a target that does not answer.
class BlockingSource : public TargetFileSource {
public:
    explicit BlockingSource(bool stubborn) : stubborn_(stubborn) {}
    bool HasDocument() override { return true; }
    bool TransferFile(const std::string&, int32_t, int* length, int* out) override {
        std::unique_lock<std::mutex> lock(mutex_);
        entered_ = true;
        cv_.notify_all();
        // Bounded so a broken test cannot hang.
        cv_.wait_for(lock, std::chrono::seconds(20), [this] { return released_ || (aborted_ && !stubborn_); });
        *length = 0;
        *out = 0;
        return false;
    }
    void AbortTransfer() override {
        std::lock_guard<std::mutex> lock(mutex_);
        aborted_ = true;
        cv_.notify_all();
    }
    bool WaitEntered() {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, std::chrono::seconds(10), [this] { return entered_; });
    }
    void Release() {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        cv_.notify_all();
    }

private:
    const bool stubborn_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool entered_ = false;
    bool aborted_ = false;
    bool released_ = false;
};

class Sink : public MessageReceiver {
public:
    explicit Sink(MessageQueue* queue) : MessageReceiver(queue) {}
    ~Sink() override { DetachReceiver(); }
    void OnMessage(WindowMessage&) override {}
};

TEST(TargetFileWorkerTest, StopEndsABlockedTransferWithinTheBound) {
    MessageQueue queue;
    Sink frame(&queue);
    BlockingSource source(false);
    TargetFileWorker worker(source, frame.Ref(), "C:\\GDILog\\1.log", 0);
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(source.WaitEntered());
    TargetFileTransfer& transfer = worker;
    EXPECT_TRUE(transfer.StopWithin(10000)) << "the abort ends the engine's wait";
    EXPECT_TRUE(transfer.StopWithin(0)) << "an ended worker stays ended";
}

TEST(TargetFileWorkerTest, AStubbornTransferIsLeftToTheDestructor) {
    MessageQueue queue;
    Sink frame(&queue);
    BlockingSource source(true);
    {
        TargetFileWorker worker(source, frame.Ref(), "C:\\GDILog\\1.log", 0);
        ASSERT_TRUE(worker.Start());
        ASSERT_TRUE(source.WaitEntered());
        EXPECT_FALSE(worker.StopWithin(50));
        // The engine's own watchdog would end it; here the test does.
        source.Release();
    }
}

} // namespace
