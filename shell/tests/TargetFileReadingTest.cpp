/*
 * Drives the reading of queued target files step by step, with the host, the timers and the
 * transfers faked. Each test plays the message loop itself: OnTargetFileStart begins,
 * OnTargetFileNext starts a transfer for the head of the queue, and OnTargetFileReport gives its
 * outcome, which posts the next step, drops a finished file, retries or stops. What the reading
 * asks of its surroundings is read back from the host's log. GDI snapshots and screen captures
 * requested by scripts are covered here too.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "FakeTargetFileReadingHost.h"
#include "FakeTimerService.h"
#include "LoggingState.h"
#include "TargetFileQueue.h"
#include "TargetFileReading.h"

namespace {

// The reading is built from references to the three members above it, so it has to be declared
// last: it is then made after them and destroyed before them.
struct FileReadingRig {
    FakeTargetFileReadingHost host;
    TargetFileQueue queue;
    FakeTimerService timers;
    TargetFileReading reading{host, queue, timers};
    void Queue(std::vector<TargetFileItem> items) { queue.Append(std::move(items)); }
};

TEST(TargetFileReadingTest, StepsAdvanceAndCompleteFiles) {
    FileReadingRig rig;
    rig.Queue({{"C:\\GDILog\\7.log", 40, 0}, {"C:\\GDILog\\7_1_0.raw", 40, 0}});
    rig.reading.OnTargetFileStart();
    EXPECT_TRUE(rig.host.log.Called("SetSleepMode false"));
    rig.reading.OnTargetFileNext();
    EXPECT_EQ(rig.host.log.Last(), "StartTransfer C:\\GDILog\\7.log 0");
    // A step report moves the address on by the bytes read, from 0 to 512, and the next transfer
    // starts there. The report only posts the next step, so the test calls OnTargetFileNext
    // itself.
    rig.reading.OnTargetFileReport(TargetFileReading::kStepRead, 512);
    EXPECT_EQ(rig.host.log.Last(), "PostNext");
    rig.reading.OnTargetFileNext();
    EXPECT_EQ(rig.host.log.Last(), "StartTransfer C:\\GDILog\\7.log 512");
    rig.reading.OnTargetFileReport(TargetFileReading::kFileComplete, 0);
    ASSERT_EQ(rig.reading.ReadFiles().size(), 1u);
    EXPECT_EQ(rig.reading.ReadFiles()[0].localPath, "/logs/run1.files/7.log");
    // The finished file leaves the queue and the address goes back to 0 for the file behind it.
    EXPECT_EQ(rig.queue.Count(), 1u);
    EXPECT_EQ(rig.reading.HeadAddress(), 0u);
}

TEST(TargetFileReadingTest, HostileNamesStayInsideTheFilesFolder) {
    // The local name is the part after the last backslash. An empty part, a dot name or one with a
    // slash is replaced by the record number and .jpg, here 9.jpg.
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\GDILog\\..", "9.jpg"}, {"C:\\GDILog\\a/b", "9.jpg"}, {"C:\\GDILog\\", "9.jpg"},
        {"", "9.jpg"},                {"C:\\x\\.", "9.jpg"},       {"plain.raw", "plain.raw"},
        {"..\\..\\ok.raw", "ok.raw"},
    };
    for (const auto& [target, local] : cases) {
        SCOPED_TRACE(target);
        EXPECT_EQ(TargetFileReading::LocalFileName(target, 9), local);
    }
    // The length is given because a plain literal would end at its null character and test the
    // harmless name "a".
    EXPECT_EQ(TargetFileReading::LocalFileName(std::string("a\0b", 3), 4), "4.jpg");
    // A name longer than a file name may be is not cut into some other name.
    EXPECT_EQ(TargetFileReading::LocalFileName("C:\\" + std::string(300, 'x') + ".jpg", 5), "5.jpg");
    EXPECT_EQ(TargetFileReading::LocalFileName("C:\\" + std::string(255, 'x'), 5), std::string(255, 'x'));
    FileReadingRig rig;
    rig.Queue({{"C:\\GDILog\\..", 12, 0}});
    // The reading state is set by hand, so the report is taken without a start and a transfer
    // first.
    rig.host.reading = true;
    rig.reading.OnTargetFileReport(TargetFileReading::kFileComplete, 0);
    ASSERT_EQ(rig.reading.ReadFiles().size(), 1u);
    EXPECT_EQ(rig.reading.ReadFiles()[0].localPath, "/logs/run1.files/12.jpg");
}

TEST(TargetFileReadingTest, NoEmptiesTheQueueAndStops) {
    FileReadingRig rig;
    rig.Queue({{"C:\\a", 5, 0}, {"C:\\b", 6, 0}});
    rig.host.snapshots = {5, 6};
    rig.reading.OnTargetFileStart();
    rig.reading.OnTargetFileNext();
    rig.host.answerYes = false;
    // Cleared so that the checks below see only what the failure causes.
    rig.host.log.Clear();
    rig.reading.OnTargetFileReport(TargetFileReading::kTransferFailed, 0);
    EXPECT_TRUE(rig.host.log.Called("AskYesNo Can't read the file: C:\\a.\nAddress: 0\nIs target sleeping?\nDo you "
                                    "want to retry"));
    EXPECT_TRUE(rig.queue.IsEmpty());
    EXPECT_EQ(rig.host.log.Last(), "PostStop");
    rig.host.log.Clear();
    rig.reading.OnTargetFileStop();
    EXPECT_TRUE(rig.host.log.Called("SetSleepMode true"));
    // Record 5 is at position 0 of the host's snapshots, hence row 0.
    EXPECT_TRUE(rig.host.log.Called("SelectGdiRow 0")) << "the pending snapshot finished";
    EXPECT_EQ(rig.reading.PendingRecord(), -1);
}

TEST(TargetFileReadingTest, RetryWaitsAPauseAndEndsWithTheConnection) {
    FileReadingRig rig;
    rig.host.autoRetry = true;
    rig.Queue({{"C:\\a", 5, 0}});
    rig.reading.OnTargetFileStart();
    rig.reading.OnTargetFileNext();
    rig.host.log.Clear();
    rig.reading.OnTargetFileReport(TargetFileReading::kTransferFailed, 0);
    EXPECT_TRUE(rig.host.log.Calls().empty()) << "nothing at once";
    // The fake clock moves by exactly the pause, so the test needs no real waiting.
    rig.timers.AdvanceBy(TargetFileReading::kRetryPauseMs);
    EXPECT_EQ(rig.host.log.Calls(), std::vector<std::string>{"PostNext"});
    rig.reading.OnTargetFileNext();
    rig.reading.OnTargetFileReport(TargetFileReading::kTransferFailed, 0);
    // The state changes while the pause is running. The retry looks at it only when the timer
    // fires, and then posts a stop rather than another step.
    rig.host.state = static_cast<int>(LiveState::Idle); // disconnected meanwhile
    rig.host.log.Clear();
    rig.timers.AdvanceBy(TargetFileReading::kRetryPauseMs);
    EXPECT_EQ(rig.host.log.Calls(), std::vector<std::string>{"PostStop"});
}

TEST(TargetFileReadingTest, DoneForUnknownRecordSelectsNothing) {
    FileReadingRig rig;
    rig.host.snapshots = {3, 8};
    EXPECT_EQ(rig.reading.OnTargetFileDone(99, 0), 1);
    EXPECT_TRUE(rig.host.log.Called("CreateGdiFrame"));
    EXPECT_EQ(rig.host.log.CountNamed("SelectGdiRow"), 0u);
    // The lookup throws if no placement was stored for the view, which fails the test.
    const ViewPlacement& entry = rig.host.auxMap.views.at(TargetFileReading::kGdiViewId);
    EXPECT_EQ(entry.showState, 5);
}

TEST(TargetFileReadingTest, ScriptRequestsGetTokens) {
    FileReadingRig rig;
    rig.reading.OnTclGdiSnapshot("");
    EXPECT_EQ(rig.host.log.Last(), "RequestGdiSnapshot 0");
    rig.reading.OnTclGdiSnapshot("/shots");
    rig.reading.OnTclScreenCapture("/shots");
    // A token is the index of its folder in this list. The empty folder is token 0, while each
    // named request gets a new token even for the same folder, and a missing final slash is added.
    EXPECT_EQ(rig.reading.SnapshotFolders(), (std::vector<std::string>{"", "/shots/", "/shots/"}));
    EXPECT_EQ(rig.host.log.Last(), "QuickCaptureScreen 2");
    rig.host.captureOk = false;
    rig.reading.OnTclScreenCapture("");
    // The failed quick capture falls back to a snapshot under the same token, 0 for the empty
    // folder.
    EXPECT_EQ(rig.host.log.Last(), "RequestGdiSnapshot 0");
    // A finished snapshot of token 2 is saved into its folder.
    rig.host.snapshots = {4};
    rig.reading.OnTargetFileDone(4, 2);
    EXPECT_EQ(rig.host.log.Last(), "SaveSnapshot 0 /shots/");
}

// The capture waits on its own thread: it is running while the target has
// not answered, and falls back to the GDI snapshot only when the quick
// capture failed.
TEST(TargetFileReadingTest, ScreenCaptureWaitsOffTheCallersThreadAndFallsBackOnFailure) {
    for (const bool answered : {false, true}) {
        SCOPED_TRACE(answered);
        std::promise<bool> target;
        // A shared future can be copied, and so can the lambda that holds it.
        std::shared_future<bool> answer = target.get_future().share();
        std::atomic<int> snapshots{0};
        ScreenCaptureCall call([answer] { return answer.get(); }, [&snapshots] { return ++snapshots > 0; });
        // A bound of 0 only asks whether the call has ended, which it cannot have before the
        // promise is set.
        EXPECT_FALSE(call.StopWithin(0)) << "still waiting for the target";
        target.set_value(answered);
        ASSERT_TRUE(call.StopWithin(30000));
        EXPECT_EQ(snapshots.load(), answered ? 0 : 1);
    }
}

TEST(TargetFileReadingTest, StopWithBlockedWorkerReturnsWithinTheBound) {
    FileReadingRig rig;
    rig.host.hungTransfers = true;
    // The worker never finishes by itself, so the stop gives up after 50 ms. It must still clear
    // the reading state and switch sleep mode back on.
    rig.reading.SetStopWait(50);
    rig.Queue({{"C:\\a", 5, 0}});
    rig.reading.OnTargetFileStart();
    rig.reading.OnTargetFileNext();
    ASSERT_TRUE(rig.reading.WorkerRunning());
    EXPECT_EQ(rig.reading.OnTargetFileStop(), 1);
    EXPECT_FALSE(rig.reading.WorkerRunning());
    EXPECT_FALSE(rig.host.reading);
    EXPECT_TRUE(rig.host.log.Called("SetSleepMode true"));
}

} // namespace
