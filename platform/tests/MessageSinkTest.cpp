#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "MessageSink.h"

namespace {
struct Record {
    explicit Record(std::atomic<int>* alive) : alive_(alive) { ++*alive_; }
    ~Record() { --*alive_; }
    std::atomic<int>* alive_;
};

class Window : public MessageReceiver {
public:
    explicit Window(MessageQueue* q) : MessageReceiver(q) {}
    ~Window() override { DetachReceiver(); }
    void OnMessage(WindowMessage& m) override {
        ids.push_back(m.id);
        if (keep && m.payload)
            kept.emplace_back(m.payload.Release<Record>());
        m.result = static_cast<intptr_t>(m.wParam) * 2;
    }
    std::vector<uint32_t> ids;
    std::vector<std::unique_ptr<Record>> kept;
    bool keep = false;
};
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
    EXPECT_EQ(q.Pump(), 0u);
    EXPECT_EQ(alive.load(), 0);
    EXPECT_FALSE(PostMessageTo(ref, 8, 0, 0, OwnedPayload::Own(new Record(&alive))));
    EXPECT_EQ(alive.load(), 0);
}

TEST(MessageSink, SendFromWorkerWaitsForTheOwnerThread) {
    MessageQueue q;
    Window w(&q);
    std::atomic<intptr_t> result{0};
    std::thread worker([&] { result = SendMessageTo(w.Ref(), 1130, 21); });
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
