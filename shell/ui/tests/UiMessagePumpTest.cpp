// Message delivery on the Qt UI thread, driven headless.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "AEvent.h"
#include "MessageSink.h"
#include "QtTestEnvironment.h"
#include "Time.h"
#include "UiMessagePump.h"

namespace {
// Generous: only a broken pump ever waits this long.
constexpr int kPumpPatienceMs = 30000;

// A payload that counts its own destruction. A count of exactly one per send shows that it was
// neither leaked nor freed twice.
struct Record {
    explicit Record(std::atomic<int>* freed) : freed_(freed) {}
    ~Record() { ++*freed_; }
    std::atomic<int>* freed_;
};

class Window : public MessageReceiver {
public:
    explicit Window(MessageQueue* q = nullptr) : MessageReceiver(q) {}
    // Detached here and not left to the base class, so that no message can reach OnMessage once
    // the members it writes to are being destroyed.
    ~Window() override { DetachReceiver(); }
    void OnMessage(WindowMessage& m) override {
        // Compared with the thread that made the window. A flag is kept for the test to check once
        // delivery is over.
        if (std::this_thread::get_id() != uiThread)
            offUiThread = true;
        seen.push_back(m);
        // Twice the argument, so that each sender can tell its own answer from another's and from
        // the 0 of a failed send.
        m.result = static_cast<intptr_t>(m.wParam) * 2;
    }
    struct Seen {
        // Converts implicitly, so a message can be pushed straight into the list. Only the numbers
        // are kept; the payload stays with the message.
        Seen(const WindowMessage& m) : id(m.id), wParam(m.wParam), lParam(m.lParam) {}
        uint32_t id;
        uintptr_t wParam;
        intptr_t lParam;
    };
    std::vector<Seen> seen;
    std::thread::id uiThread = std::this_thread::get_id();
    bool offUiThread = false;
};

bool Saw(const Window& w, uint32_t id) {
    for (const auto& s : w.seen)
        if (s.id == id)
            return true;
    return false;
}
} // namespace

TEST(UiMessagePump, PostsFromSeveralThreadsArriveInOrderOnTheUiThread) {
    UiMessagePump pump; // the main queue
    Window w;
    constexpr int kThreads = 4;
    constexpr int kPerThread = 500;
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
                EXPECT_TRUE(PostMessageTo(w.Ref(), 1129, static_cast<uintptr_t>(i), t));
        });
    // All 2000 posts are delivered by the loop run here, so the list of seen messages is touched
    // by this thread alone and needs no lock.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.seen.size() == size_t(kThreads) * kPerThread; }, kPumpPatienceMs));
    for (auto& worker : workers)
        worker.join();
    EXPECT_FALSE(w.offUiThread);
    // Order is promised only within one sender. The threads may interleave freely, but the numbers
    // of each must run 0, 1, 2 and so on.
    std::vector<uintptr_t> next(kThreads, 0);
    for (const auto& s : w.seen) {
        ASSERT_EQ(s.wParam, next[s.lParam]) << "thread " << s.lParam << " out of order";
        ++next[s.lParam];
    }
}

TEST(UiMessagePump, SendsFromWorkersGetTheirResultsWhileTheLoopRuns) {
    MessageQueue q;
    // As long as the test's own patience, so a slow machine does not turn a send into a timed-out
    // 0.
    ASSERT_TRUE(q.SetDefaultSendTimeout(kPumpPatienceMs));
    UiMessagePump pump(&q);
    Window w(&q);
    constexpr int kThreads = 3;
    constexpr int kPerThread = 50;
    std::atomic<int> done{0};
    // Sized before the threads start; each worker then appends to its own inner list only, without
    // a lock.
    std::vector<std::vector<intptr_t>> results(kThreads);
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 1; i <= kPerThread; ++i)
                results[t].push_back(SendMessageTo(w.Ref(), 1130, static_cast<uintptr_t>(i * 10 + t)));
            ++done;
        });
    // The workers are joined only after this, because each send needs the loop to run before it
    // can return.
    EXPECT_TRUE(QTest::qWaitFor([&] { return done == kThreads; }, kPumpPatienceMs));
    for (auto& worker : workers)
        worker.join();
    EXPECT_FALSE(w.offUiThread);
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(results[t].size(), size_t(kPerThread));
        // For i = 1 and t = 2 the argument is 12 and the answer 24. Counting from 1 keeps 0, the
        // result of a failed send, out of the expected values.
        for (int i = 1; i <= kPerThread; ++i)
            EXPECT_EQ(results[t][i - 1], (i * 10 + t) * 2);
    }
}

TEST(UiMessagePump, SendToADestroyedReceiverReturnsZeroAndFreesThePayload) {
    MessageQueue q;
    ASSERT_TRUE(q.SetDefaultSendTimeout(kPumpPatienceMs));
    UiMessagePump pump(&q);
    auto w = std::make_unique<Window>(&q);
    ReceiverRef ref = w->Ref();
    std::atomic<int> freed{0};
    std::atomic<intptr_t> queuedResult{-1};
    std::thread worker(
        [&] { queuedResult = SendMessageTo(ref, 1130, 7, 0, OwnedPayload::Own(new Record(&freed))); });
    // The send waits in the queue; the loop has not run yet.
    const uint64_t deadline = GetTickCount64() + kPumpPatienceMs;
    // Yields without running the Qt loop, so the message stays queued and its receiver can be
    // destroyed before delivery.
    while (q.Pending() == 0 && GetTickCount64() < deadline)
        std::this_thread::yield();
    ASSERT_EQ(q.Pending(), 1u);
    w.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return queuedResult != -1; }, kPumpPatienceMs));
    worker.join();
    EXPECT_EQ(queuedResult.load(), 0);
    EXPECT_EQ(freed.load(), 1);

    // This send starts after the receiver is gone. It is joined without running the loop, so it
    // has to return by itself.
    intptr_t lateResult = -1;
    std::thread late([&] { lateResult = SendMessageTo(ref, 1130, 7, 0, OwnedPayload::Own(new Record(&freed))); });
    late.join();
    EXPECT_EQ(lateResult, 0);
    EXPECT_EQ(freed.load(), 2);
}

// The UI thread waits for a worker without running its loop while the worker
// sends to it: the send ends by its time-out and is never delivered later.
TEST(UiMessagePump, UiWaitingForASendingWorkerEndsByTheTimeout) {
    MessageQueue q;
    // Short because the test sits through it: the send can end in no other way while this thread
    // is blocked.
    ASSERT_TRUE(q.SetDefaultSendTimeout(50));
    UiMessagePump pump(&q);
    Window w(&q);
    std::atomic<int> freed{0};
    AEvent finished;
    intptr_t result = -1;
    std::thread worker([&] {
        result = SendMessageTo(w.Ref(), 1130, 21, 0, OwnedPayload::Own(new Record(&freed)));
        finished.Set();
    });
    EXPECT_TRUE(finished.Wait(kPumpPatienceMs)) << "the worker hung on the waiting UI";
    worker.join();
    EXPECT_EQ(result, 0);
    // Freed although it was never delivered.
    EXPECT_EQ(freed.load(), 1);

    // The loop runs again: a later post arrives, the timed-out send does not.
    PostMessageTo(w.Ref(), 1131);
    // Posted after the timed-out send, this message marks the point by which that one would have
    // been seen as well.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Saw(w, 1131); }, kPumpPatienceMs));
    EXPECT_FALSE(Saw(w, 1130));
}

TEST(UiMessagePump, PostingAfterThePumpIsGoneIsHarmless) {
    MessageQueue q;
    Window w(&q);
    auto pump = std::make_unique<UiMessagePump>(&q);
    PostMessageTo(w.Ref(), 1); // its wake-up is queued in the Qt loop when the pump goes
    pump.reset();
    std::thread worker([&] { EXPECT_TRUE(PostMessageTo(w.Ref(), 2)); });
    worker.join();
    // Runs the wake-up left behind by the destroyed pump, which must neither touch it nor deliver
    // anything.
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.seen.empty()) << "nothing is delivered without a pump";
    // The queue owns the messages, so both outlast the pump.
    EXPECT_EQ(q.Pending(), 2u);

    // No further post is made: a new pump has to notice by itself what is already waiting.
    UiMessagePump next(&q); // delivers what was left
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.seen.size() == 2; }, kPumpPatienceMs));
    EXPECT_TRUE(Saw(w, 1) && Saw(w, 2));
}
