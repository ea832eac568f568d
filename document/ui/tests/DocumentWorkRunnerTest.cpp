// The document's long work on a thread of its own: progress, Cancel and the
// main queue held while it runs.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "ConsoleDocHost.h"
#include "DocumentWorkRunner.h"
#include "LumbrixDoc.h"
#include "MessageSink.h"

namespace {
// Records the progress window's life; Cancel is chosen at the third step it
// shows (when asked to).
class ProgressDocHost : public ConsoleDocHost {
public:
    bool cancelAtThirdStep = false;
    std::vector<std::string> calls;
    int shows = 0;
    int64_t lastTop = 0;
    bool OpenProgress() override {
        calls.push_back("open");
        return true;
    }
    void CloseProgress() override { calls.push_back("close"); }
    void ShowProgress(const std::string& caption, int64_t top, int64_t position) override {
        ++shows;
        lastTop = top;
        EXPECT_EQ(caption, "Working ...");
        EXPECT_GE(position, 0);
        EXPECT_LE(position, top);
    }
    void SetProgressCancellable(bool on) override { calls.push_back(on ? "cancellable" : "not cancellable"); }
    bool ProgressCancelled() const override { return cancelAtThirdStep && shows >= 3; }
};

class DocumentWorkRunnerTest : public testing::Test {
protected:
    DocumentWorkRunnerTest() {
        host.quiet = true;
        doc = std::make_unique<CLumbrixDoc>(host);
    }
    ProgressDocHost host;
    std::unique_ptr<CLumbrixDoc> doc;
};

TEST_F(DocumentWorkRunnerTest, CancelReachesTheJobOnceAndTheWindowCloses) {
    host.cancelAtThirdStep = true;
    std::atomic<bool> stop{false};
    std::atomic<int> cancels{0};
    std::atomic<bool> heldDuring{false};
    std::atomic<bool> onOtherThread{false};
    const std::thread::id ui = std::this_thread::get_id();
    DocumentWork work;
    work.caption = "Working ...";
    work.holdMessages = true;
    work.total = [] { return int64_t{1000}; };
    work.done = [] { return int64_t{2000}; }; // shown clamped to the total
    work.cancel = [&] {
        ++cancels;
        stop = true;
    };
    work.run = [&] {
        onOtherThread = std::this_thread::get_id() != ui;
        heldDuring = MessageQueue::Main().Held();
        // Only Cancel ends this job.
        while (!stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    RunDocumentWork(*doc, work);
    EXPECT_TRUE(onOtherThread);
    EXPECT_TRUE(heldDuring);
    EXPECT_FALSE(MessageQueue::Main().Held());
    EXPECT_EQ(cancels.load(), 1);
    EXPECT_EQ(host.lastTop, 1000);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"open", "cancellable", "not cancellable", "close"}));
}

// Qt's own events go on while the job runs (the window is painted); without
// holdMessages the main queue is not held.
TEST_F(DocumentWorkRunnerTest, TheEventLoopRunsWhileTheJobWorks) {
    std::atomic<bool> timerFired{false};
    std::atomic<bool> heldDuring{true};
    QTimer::singleShot(0, [&] { timerFired = true; });
    DocumentWork work;
    work.caption = "Working ...";
    work.run = [&] {
        heldDuring = MessageQueue::Main().Held();
        while (!timerFired)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    RunDocumentWork(*doc, work);
    EXPECT_TRUE(timerFired);
    EXPECT_FALSE(heldDuring);
}

// Called off the user-interface thread the job runs there, nothing shown.
TEST_F(DocumentWorkRunnerTest, OffTheUserInterfaceThreadTheJobRunsInPlace) {
    std::thread::id ran;
    std::thread other([&] {
        DocumentWork work;
        work.run = [&] { ran = std::this_thread::get_id(); };
        RunDocumentWork(*doc, work);
        EXPECT_EQ(ran, std::this_thread::get_id());
    });
    other.join();
    EXPECT_TRUE(host.calls.empty());
}
} // namespace
