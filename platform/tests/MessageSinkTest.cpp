/*
 * Exercises messages that worker threads post or send to a receiver and that the owner thread
 * delivers by pumping a MessageQueue. A post returns at once, while a send from another thread
 * waits for the handler's result or its time-out. The test thread creates the queue and acts as
 * owner, and Window records what arrives. Payloads count their live instances, so the tests can
 * tell whether one was taken, freed or is still queued. Events force the thread orders that
 * matter, and workers are joined before their plain results are read.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "AEvent.h"
#include "MessageSink.h"

namespace {
// Counts itself in on construction and out on destruction, so the counter must outlive the record.
// It is atomic because records are made and freed on different threads.
struct Record {
    explicit Record(std::atomic<int>* alive) : alive_(alive) { ++*alive_; }
    ~Record() { --*alive_; }
    std::atomic<int>* alive_;
};

class Window : public MessageReceiver {
public:
    explicit Window(MessageQueue* q) : MessageReceiver(q) {}
    // Detaches here and not later, while the members that OnMessage uses still exist.
    ~Window() override { DetachReceiver(); }
    void OnMessage(WindowMessage& m) override {
        // Runs before the id is recorded and the payload is looked at, so a test can block, post
        // or change the message in the middle of a delivery.
        if (during)
            during(m);
        ids.push_back(m.id);
        // Release hands the record over to kept. Without keep, the payload stays in the message
        // and is freed with it.
        if (keep && m.payload)
            kept.emplace_back(m.payload.Release<Record>());
        // Doubling wParam gives each send a checkable answer: 21 must come back as 42, which
        // cannot be confused with the 0 of a failed send.
        m.result = static_cast<intptr_t>(m.wParam) * 2;
    }
    std::vector<uint32_t> ids;
    std::vector<std::unique_ptr<Record>> kept;
    bool keep = false;
    std::function<void(WindowMessage&)> during;
};

// Generous: only a broken queue ever waits this long.
constexpr int64_t kPatienceMs = 30000;

OwnedPayload NewRecord(std::atomic<int>* alive) {
    return OwnedPayload::Own(new Record(alive));
}
} // namespace

TEST(MessageSink, PostedMessagesArriveInOrderOnPump) {
    MessageQueue q;
    Window w(&q);
    std::thread worker([&] {
        for (uint32_t id = 1129; id <= 1131; ++id)
            EXPECT_TRUE(PostMessageTo(w.Ref(), id));
    });
    worker.join();
    EXPECT_TRUE(w.ids.empty()) << "nothing is delivered before the owner pumps";
    EXPECT_EQ(q.Pump(), 3u);
    EXPECT_EQ(w.ids, (std::vector<uint32_t>{1129, 1130, 1131}));
}

// A turn delivers what was queued when it began: a handler (or a worker)
// that keeps posting cannot hold the owner thread in its pump.
TEST(MessageSink, PumpPendingDeliversOnlyWhatWasQueuedWhenItBegan) {
    MessageQueue q;
    Window w(&q);
    // Each handled id posts the next one up to 1131. The first turn delivers 1129 and 2000 and
    // leaves 1130 queued, and the next two turns deliver one message each.
    w.during = [&w](WindowMessage& m) {
        if (m.id >= 1129 && m.id < 1131)
            PostMessageTo(w.Ref(), m.id + 1);
    };
    PostMessageTo(w.Ref(), 1129);
    PostMessageTo(w.Ref(), 2000);
    EXPECT_EQ(q.PumpPending(), 2u);
    EXPECT_EQ(w.ids, (std::vector<uint32_t>{1129, 2000}));
    EXPECT_EQ(q.Pending(), 1u);
    EXPECT_EQ(q.PumpPending(), 1u);
    EXPECT_EQ(q.PumpPending(), 1u);
    EXPECT_EQ(q.PumpPending(), 0u);
    EXPECT_EQ(w.ids, (std::vector<uint32_t>{1129, 2000, 1130, 1131}));
    // Pump goes on until nothing is queued.
    PostMessageTo(w.Ref(), 1129);
    EXPECT_EQ(q.Pump(), 3u);
}

TEST(MessageSink, PayloadTakenByHandlerOrFreed) {
    std::atomic<int> alive{0};
    MessageQueue q;
    Window w(&q);
    PostMessageTo(w.Ref(), 1, 0, 0, OwnedPayload::Own(new Record(&alive)));
    q.Pump();
    EXPECT_EQ(alive.load(), 0) << "a payload the handler leaves is freed";
    w.keep = true;
    PostMessageTo(w.Ref(), 1, 0, 0, OwnedPayload::Own(new Record(&alive)));
    q.Pump();
    EXPECT_EQ(alive.load(), 1) << "a payload the handler takes is its own";
}

TEST(MessageSink, PayloadFreedWhenReceiverIsGone) {
    std::atomic<int> alive{0};
    MessageQueue q;
    auto w = std::make_unique<Window>(&q);
    ReceiverRef ref = w->Ref();
    EXPECT_TRUE(PostMessageTo(ref, 7, 0, 0, OwnedPayload::Own(new Record(&alive))));
    w.reset();
    EXPECT_EQ(alive.load(), 1);
    // The payload outlives its receiver for as long as the message is queued. Pump drops the
    // message, frees the payload and does not count it as delivered.
    EXPECT_EQ(q.Pump(), 0u);
    EXPECT_EQ(alive.load(), 0);
    // With the receiver known to be gone, the post is refused and its payload is freed before the
    // call returns.
    EXPECT_FALSE(PostMessageTo(ref, 8, 0, 0, OwnedPayload::Own(new Record(&alive))));
    EXPECT_EQ(alive.load(), 0);
}

TEST(MessageSink, SendFromWorkerWaitsForTheOwnerThread) {
    MessageQueue q;
    Window w(&q);
    std::atomic<intptr_t> result{0};
    std::thread worker([&] { result = SendMessageTo(w.Ref(), 1130, 21); });
    // A wait may end with 0 before the worker has sent anything, so the owner keeps pumping until
    // one message is delivered. Joining earlier would block, since the worker waits for this
    // thread.
    while (q.WaitAndPump(1000) == 0) {
    }
    worker.join();
    EXPECT_EQ(result.load(), 42);
    EXPECT_EQ(SendMessageTo(w.Ref(), 1, 5), 10) << "on the owner thread the handler runs at once";
}

TEST(MessageSink, SendTimesOutWhenNobodyPumps) {
    MessageQueue q;
    Window w(&q);
    WindowMessage m;
    m.id = 3;
    std::thread worker([&] { EXPECT_FALSE(q.Send(w.Ref(), m, 30)); });
    worker.join();
    // The sender gave up after 30 ms, so its message must no longer reach the handler.
    EXPECT_EQ(q.Pump(), 0u) << "a timed-out send is dropped";
    EXPECT_TRUE(w.ids.empty());
}

TEST(MessageSink, WakeHandlerRunsOnPost) {
    MessageQueue q;
    Window w(&q);
    std::atomic<int> wakes{0};
    q.SetWakeHandler([&] { wakes++; });
    PostMessageTo(w.Ref(), 1);
    PostMessageTo(w.Ref(), 2);
    EXPECT_EQ(wakes.load(), 2);
    q.Pump();
}

TEST(MessageSink, DefaultSendTimeoutIsASetting) {
    MessageQueue q;
    EXPECT_EQ(q.DefaultSendTimeout(), MessageQueue::kDefaultSendTimeoutMs);
    // A negative value is refused and the old setting stays. Zero is accepted, and a value above
    // the longest time-out is cut down to it.
    EXPECT_FALSE(q.SetDefaultSendTimeout(-1));
    EXPECT_EQ(q.DefaultSendTimeout(), MessageQueue::kDefaultSendTimeoutMs);
    EXPECT_TRUE(q.SetDefaultSendTimeout(0));
    EXPECT_EQ(q.DefaultSendTimeout(), 0);
    EXPECT_TRUE(q.SetDefaultSendTimeout(INT64_MAX));
    EXPECT_EQ(q.DefaultSendTimeout(), MessageQueue::kLongestSendTimeoutMs);
}

TEST(MessageSink, SendWithoutPumpEndsAtTheDefaultTimeoutAndFreesThePayload) {
    std::atomic<int> alive{0};
    MessageQueue q;
    ASSERT_TRUE(q.SetDefaultSendTimeout(20));
    Window w(&q);
    // Starts at -1 so that the 0 checked below must have been stored by the send.
    intptr_t result = -1;
    std::thread worker([&] { result = SendMessageTo(w.Ref(), 1130, 21, 0, NewRecord(&alive)); });
    worker.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(alive.load(), 0);
    EXPECT_EQ(q.Pending(), 0u) << "the timed-out send left the queue";
    EXPECT_EQ(q.Pump(), 0u);
    EXPECT_TRUE(w.ids.empty());
}

// The handler has started when the sender's time-out passes: the sender
// returns at once and the handler still works on a live message.
TEST(MessageSink, SendTimingOutWhileTheHandlerRunsLeavesTheMessageToThePump) {
    std::atomic<int> alive{0};
    MessageQueue q;
    Window w(&q);
    AEvent handlerStarted, senderReturned;
    w.during = [&](WindowMessage& m) {
        handlerStarted.Set();
        EXPECT_TRUE(senderReturned.Wait(kPatienceMs)) << "the sender waited for the handler";
        m.result = 99;
        m.wParam = 0;
    };
    // The sender's clock starts after the wake-up: it starts once the handler runs.
    q.SetWakeHandler([&] { handlerStarted.Wait(kPatienceMs); });
    WindowMessage m;
    m.id = 1130;
    m.payload = NewRecord(&alive);
    bool sent = true;
    std::thread worker([&] {
        sent = q.Send(w.Ref(), m, 20);
        senderReturned.Set();
    });
    // Ends when a message was delivered or the sender has returned, so a sender that gives up
    // early cannot leave this thread looping.
    while (q.WaitAndPump(kPatienceMs) == 0 && !senderReturned.IsSet()) {
    }
    worker.join();
    EXPECT_TRUE(handlerStarted.IsSet());
    EXPECT_FALSE(sent);
    EXPECT_EQ(m.result, 0);
    // Send moved the payload out of the sender's message, so a handler still at work does not
    // depend on the sender's copy.
    EXPECT_FALSE(m.payload);
    EXPECT_EQ(alive.load(), 0) << "the payload the handler left was freed by the pump";
}

TEST(MessageSink, SendToAGoneReceiverReturnsZeroAndFreesThePayload) {
    std::atomic<int> alive{0};
    MessageQueue q;
    ASSERT_TRUE(q.SetDefaultSendTimeout(kPatienceMs));
    auto w = std::make_unique<Window>(&q);
    ReceiverRef ref = w->Ref();
    AEvent queued;
    // The wake-up tells the test that the send is in the queue, so the receiver is destroyed while
    // the worker is really waiting.
    q.SetWakeHandler([&] { queued.Set(); });
    intptr_t queuedResult = -1;
    std::thread worker([&] { queuedResult = SendMessageTo(ref, 1, 5, 0, NewRecord(&alive)); });
    ASSERT_TRUE(queued.Wait(kPatienceMs));
    w.reset(); // gone while the send waits in the queue
    EXPECT_EQ(q.Pump(), 0u);
    worker.join();
    EXPECT_EQ(queuedResult, 0);
    EXPECT_EQ(alive.load(), 0);

    // Gone before the send: from a worker and from the owner thread alike.
    std::thread late([&] { EXPECT_EQ(SendMessageTo(ref, 2, 5, 0, NewRecord(&alive)), 0); });
    late.join();
    // On the owner thread the handler would be called directly, so this path needs its own check
    // for a receiver that is gone.
    EXPECT_EQ(SendMessageTo(ref, 3, 5, 0, NewRecord(&alive)), 0);
    EXPECT_EQ(alive.load(), 0);
    EXPECT_EQ(q.Pending(), 0u);
}

TEST(MessageSink, WorkerPostsWhileTheReceiverHandlesAMessage) {
    MessageQueue q;
    Window w(&q);
    AEvent posted;
    std::thread worker;
    w.during = [&](WindowMessage& m) {
        if (m.id != 1)
            return;
        // The post comes from another thread while the handler is running and waiting for it. If
        // the queue kept a lock during delivery that a post needs, both would stall until the
        // patience runs out and the check fails.
        worker = std::thread([&] {
            EXPECT_TRUE(PostMessageTo(w.Ref(), 2));
            posted.Set();
        });
        EXPECT_TRUE(posted.Wait(kPatienceMs)) << "a post waited for a running handler";
    };
    PostMessageTo(w.Ref(), 1);
    // Pump goes on to the message posted during the first delivery, hence 2.
    EXPECT_EQ(q.Pump(), 2u);
    worker.join();
    EXPECT_EQ(w.ids, (std::vector<uint32_t>{1, 2}));
}

TEST(MessageSink, MessagesGoThroughTheReceiversOwnQueue) {
    MessageQueue mine, other;
    Window w(&mine);
    WindowMessage posted;
    posted.id = 4;
    // The receiver's reference decides the queue, not the object Post is called on, so other stays
    // empty.
    EXPECT_TRUE(other.Post(w.Ref(), std::move(posted)));
    EXPECT_EQ(other.Pending(), 0u);
    EXPECT_EQ(mine.Pump(), 1u);
    EXPECT_EQ(w.ids, (std::vector<uint32_t>{4}));
}

// Whoever clears the wake handler may free what it points at: no call of it
// may still be running.
TEST(MessageSink, ReplacingTheWakeHandlerWaitsForARunningCall) {
    MessageQueue q;
    Window w(&q);
    AEvent inWake, releaseWake, replaced;
    std::atomic<bool> wakeFinished{false};
    q.SetWakeHandler([&] {
        inWake.Set();
        releaseWake.Wait(kPatienceMs);
        wakeFinished = true;
    });
    std::thread poster([&] { PostMessageTo(w.Ref(), 1); });
    // Makes sure that the wake handler is running before the replacer starts, otherwise there
    // would be no call to wait for.
    ASSERT_TRUE(inWake.Wait(kPatienceMs));
    bool finishedWhenReplaced = false;
    std::thread replacer([&] {
        q.SetWakeHandler(nullptr);
        // Read right after SetWakeHandler returns. It is true if the blocked call had finished by
        // then.
        finishedWhenReplaced = wakeFinished.load();
        replaced.Set();
    });
    // A correct queue holds the replacer for the whole wait below.
    EXPECT_FALSE(replaced.Wait(100));
    releaseWake.Set();
    replacer.join();
    poster.join();
    EXPECT_TRUE(finishedWhenReplaced);
    EXPECT_EQ(q.Pump(), 1u);
}

// A held queue keeps its messages, in order, until the last release, which
// wakes the owner's loop; a send from another thread waits meanwhile and is
// answered after; on the owner thread a send still runs at once.
TEST(MessageSink, AHeldQueueDeliversNothingUntilItsLastRelease) {
    MessageQueue q;
    Window w(&q);
    std::atomic<int> unheldWakes{0};
    // Counts a wake-up when the queue is no longer held, so the last release has to lift the hold
    // before it wakes the loop.
    q.SetWakeHandler([&] { unheldWakes += q.Held() ? 0 : 1; });
    // Holds are counted: two of them need two releases.
    q.Hold();
    q.Hold();
    EXPECT_TRUE(q.Held());
    PostMessageTo(w.Ref(), 1);
    PostMessageTo(w.Ref(), 2);
    EXPECT_EQ(q.PumpPending(), 0u);
    EXPECT_EQ(q.Pump(), 0u);
    q.Release();
    EXPECT_EQ(q.Pump(), 0u) << "still held once";
    EXPECT_EQ(unheldWakes.load(), 0);
    q.Release();
    EXPECT_FALSE(q.Held());
    EXPECT_EQ(unheldWakes.load(), 1) << "the last release wakes the loop";
    EXPECT_EQ(q.Pump(), 2u);
    EXPECT_EQ(w.ids, (std::vector<uint32_t>{1, 2}));
    q.Hold();
    q.Release();
    EXPECT_EQ(unheldWakes.load(), 1) << "nothing waited: no wake";

    q.SetWakeHandler(nullptr);
    q.Hold();
    std::atomic<intptr_t> answer{0};
    std::thread sender([&] { answer = SendMessageTo(w.Ref(), 3, 21); });
    // Waits until the send is queued, so that the pump below is tested with a message it must hold
    // back.
    while (q.Pending() == 0)
        std::this_thread::yield();
    EXPECT_EQ(q.Pump(), 0u);
    // Runs directly and returns 2 * 2 = 4, overtaking the queued message 3. That is why the ids
    // end with 4, 3.
    EXPECT_EQ(SendMessageTo(w.Ref(), 4, 2), 4);
    q.Release();
    while (q.WaitAndPump(1000) == 0) {
    }
    sender.join();
    EXPECT_EQ(answer.load(), 42);
    EXPECT_EQ(w.ids, (std::vector<uint32_t>{1, 2, 4, 3}));
}
