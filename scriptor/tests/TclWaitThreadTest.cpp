// The message-wait thread beside a real interpreter: it takes the record
// indices the store announces on its own thread, holds TclWaitLock while it
// matches, posts its message boxes to the console and ends with the Tcl
// thread.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "TclThreadFixture.h"

namespace {
AEvent g_scriptRuns{AEvent::ManualReset, false};

std::atomic<bool> g_matchOver{false};

int WaitTestSignal(ClientData, Tcl_Interp*, int, Tcl_Obj* const[]) {
    g_scriptRuns.Set();
    return TCL_OK;
}
// Whether the match that queued the calling line had ended.
int TestMatchOver(ClientData, Tcl_Interp* interp, int, Tcl_Obj* const[]) {
    Tcl_SetObjResult(interp, Tcl_NewIntObj(g_matchOver.load() ? 1 : 0));
    return TCL_OK;
}

// What the wait thread was handed, on which thread.
struct RecordedMatches {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int64_t> indices;
    std::vector<uint32_t> threads;

    void Add(int64_t index) {
        std::lock_guard lock(mutex);
        indices.push_back(index);
        threads.push_back(CurrentThreadId());
        changed.notify_all();
    }
    bool WaitFor(size_t count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return indices.size() >= count; });
    }
};

class TclWaitThreadTest : public TclThreadFixture {
protected:
    TclThreadOptions WithMatching(PsRecordHandler handler) {
        TclThreadOptions o;
        o.onPsRecord = std::move(handler);
        o.onInterpReady = [](Tcl_Interp* interp) {
            Tcl_CreateObjCommand(interp, "testsignal", WaitTestSignal, nullptr, nullptr);
            Tcl_CreateObjCommand(interp, "testmatchover", TestMatchOver, nullptr, nullptr);
        };
        return o;
    }
};
} // namespace

TEST_F(TclWaitThreadTest, EveryAnnouncedRecordIsMatchedInOrderOnTheWaitThread) {
    RecordedMatches matches;
    Start(WithMatching([&matches](TclWaitThread&, int64_t index) { matches.Add(index); }));
    ASSERT_TRUE(thread->WaitThreadRunning());
    constexpr int kRecords = 10000;
    // The store announces from a thread of its own.
    std::thread store([this] {
        for (int i = 0; i < kRecords; ++i)
            thread->OnNewPsRecord(i);
    });
    store.join();
    ASSERT_TRUE(matches.WaitFor(kRecords));
    for (int i = 0; i < kRecords; ++i)
        ASSERT_EQ(matches.indices[i], i);
    const uint32_t waitThread = matches.threads.front();
    for (uint32_t t : matches.threads)
        ASSERT_EQ(t, waitThread);
    EXPECT_NE(waitThread, CurrentThreadId());
    EXPECT_NE(waitThread, thread->ThreadId());

    // It ends with the Tcl thread; nothing is matched afterwards.
    thread->Stop();
    EXPECT_FALSE(thread->WaitThreadRunning());
    thread->OnNewPsRecord(kRecords);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::lock_guard lock(matches.mutex);
    EXPECT_EQ(matches.indices.size(), static_cast<size_t>(kRecords));
}

// A wait's handler line queued during a match runs only once the match is
// over (TclWaitLock), although the Tcl thread is idle and waiting for lines.
TEST_F(TclWaitThreadTest, AHandlerLineQueuedDuringAMatchRunsAfterTheMatch) {
    g_matchOver = false;
    Start(WithMatching([](TclWaitThread& waits, int64_t) {
        waits.Owner().PushCommand("testmatchover");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        g_matchOver = true;
    }));
    const int prompts = console.prompts;
    const size_t from = console.output.size();
    thread->OnNewPsRecord(1);
    WaitPrompts(prompts + 1);
    EXPECT_EQ(console.output.substr(from), "1\r\n");
}

TEST_F(TclWaitThreadTest, MessageBoxesAndTextsOfTheWaitThreadArePostedToTheConsole) {
    AEvent matched{AEvent::ManualReset, false};
    Start(WithMatching([&matched](TclWaitThread& waits, int64_t index) {
        waits.Owner().ShowMessage("Fatal Error! Can't get the ilmessage structure.");
        waits.Owner().PrintToConsole("Got MSG_ID_X (index: " + std::to_string(index) + ")\r\n");
        matched.Set();
    }));
    queue.Pump();
    console.messages.clear();
    thread->OnNewPsRecord(5);
    ASSERT_TRUE(matched.Wait(30000));
    // Nothing is shown from the worker: the texts wait for the console's
    // own (user-interface) thread.
    EXPECT_TRUE(console.messages.empty());
    while (console.messages.empty() && queue.WaitAndPump(30000)) {
    }
    queue.Pump();
    ASSERT_EQ(console.messages.size(), 1u);
    EXPECT_EQ(console.messages[0], "Fatal Error! Can't get the ilmessage structure.");
    EXPECT_NE(console.output.find("Got MSG_ID_X (index: 5)\r\n"), std::string::npos) << console.output;
}

// A handler line that fails while a script runs is reported with the wait
// handler's text, and the script goes on.
TEST_F(TclWaitThreadTest, AFailingHandlerLineDuringAScriptIsAWaitHandlerError) {
    g_scriptRuns.Reset();
    Start(WithMatching([](TclWaitThread& waits, int64_t) { waits.Owner().PushCommand("set ::seen 1; error boom"); }));
    const int prompts = console.prompts;
    const size_t from = console.output.size();
    thread->PushCommand("testsignal; while {![info exists ::seen]} {lumbrix_dummy}; puts end");
    ASSERT_TRUE(g_scriptRuns.Wait(30000));
    thread->OnNewPsRecord(7);
    WaitPrompts(prompts + 1);
    EXPECT_EQ(console.output.substr(from), "Error in wait handler!!\r\nboom\r\nend\n");
}

// An xwait's pause, with the script not ready for it (TclWaitLock held while
// the wait thread waits for the script), still ends on the stop: the console's
// reset is never held up for the length of the pause.
TEST_F(TclWaitThreadTest, AStopEndsThePauseThatWaitsForTheScriptToBeReady) {
    AEvent paused{AEvent::ManualReset, false};
    Start(WithMatching([&paused](TclWaitThread& waits, int64_t) {
        waits.Owner().ReadyToBlockWaitEvent().Reset();
        waits.RequestPause(10 * 60 * 1000);
        paused.Set();
    }));
    thread->OnNewPsRecord(3);
    ASSERT_TRUE(paused.Wait(30000));
    AEvent stopped{AEvent::ManualReset, false};
    std::thread stopper([&] {
        thread->Stop();
        stopped.Set();
    });
    EXPECT_TRUE(stopped.Wait(30000));
    stopper.join();
    EXPECT_FALSE(thread->WaitThreadRunning());
}
