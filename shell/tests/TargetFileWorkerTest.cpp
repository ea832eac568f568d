// The transfer worker as the reading's transfer: a stop ends the engine's
// wait through the source's abort and joins within its bound; a worker whose
// engine call does not give up is left to its destructor.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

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
        cv_.wait_for(lock, std::chrono::seconds(20),
                     [this] { return released_ || (aborted_ && !stubborn_); });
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
    void OnMessage(WindowMessage& m) override { received.push_back({m.id, m.wParam, m.lParam}); }
    struct Message {
        uint32_t id;
        uintptr_t kind;
        intptr_t value;
    };
    std::vector<Message> received;
};

// A target file of a given size, read in steps of sixteen 512-byte requests:
// the bytes a step's replies add up, as the engine counts them.
class FileSource : public TargetFileSource {
public:
    explicit FileSource(int64_t size) : size_(size) {}
    bool HasDocument() override { return true; }
    bool TransferFile(const std::string&, int32_t start, int* length, int* out) override {
        starts.push_back(start);
        const int64_t from = start < 0 ? size_ : start;
        *length = static_cast<int>(std::clamp<int64_t>(size_ - from, 0, 16 * 512));
        *out = 0;
        return true;
    }
    void AbortTransfer() override {}
    std::vector<int32_t> starts;

private:
    int64_t size_;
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

// A step that read a whole file's worth of chunks reports the bytes it read,
// so the next step starts after them rather than reading the same chunks for
// ever; the step that comes back short ends the file with one last request.
TEST(TargetFileWorkerTest, StepsMoveOnByTheBytesRead) {
    MessageQueue queue;
    Sink frame(&queue);
    FileSource source(8192 + 600);
    uint32_t address = 0;
    for (int step = 0; step < 3; ++step) {
        TargetFileWorker worker(source, frame.Ref(), "C:\\GDILog\\1_0_0.raw", static_cast<int32_t>(address));
        ASSERT_TRUE(worker.Start());
        ASSERT_TRUE(worker.StopWithin(10000));
        queue.Pump();
        ASSERT_EQ(frame.received.size(), static_cast<size_t>(step + 1));
        const Sink::Message& m = frame.received.back();
        EXPECT_EQ(m.id, static_cast<uint32_t>(UM_TARGET_FILE_REPORT));
        if (m.kind != TargetFileWorker::kStepRead)
            break;
        address += static_cast<uint32_t>(m.value);
    }
    const std::vector<int32_t> starts{0, 8192, 8192 + 600, -1};
    EXPECT_EQ(source.starts, starts);
    EXPECT_EQ(frame.received.back().kind, static_cast<uintptr_t>(TargetFileWorker::kFileComplete));
}

} // namespace
