// The document's record handlers as the application wires them: a record
// stored on a worker thread reaches the main frame as a posted message, and
// the frame carries the request out on its own thread (timer 115, Scriptor,
// the target-file queue, the VT configuration page); the sleep-mode view
// through the charts.
#include <gtest/gtest.h>

#include <thread>

#include "ChartSleepModeView.h"
#include "FakeChartServices.h"
#include "ConnectRig.h"
#include "FakeMainFrameMessageHost.h"
#include "MainFrameReceiver.h"
#include "PumpWhile.h"
#include "TempDir.h"

namespace {

// A main-frame receiver on a queue that the test thread delivers. The host and the queue are
// declared before the receiver because it is built from them and has to be destroyed first.
struct FrameRig {
    FakeMainFrameMessageHost host;
    MessageQueue queue;
    MainFrameReceiver receiver{host, &queue};
    std::thread::id uiThread = std::this_thread::get_id();

    std::vector<std::string> ScriptCalls() { return host.neighbours.scriptConsole.log.Calls(); }
    // Posts from a second thread and delivers here; the handler's result.
    intptr_t Post(uint32_t id, uintptr_t wParam, OwnedPayload payload = {}) {
        WindowMessage m;
        m.id = id;
        m.wParam = wParam;
        m.payload = std::move(payload);
        // Send waits for the result, so it runs on the second thread while this one delivers; the
        // 10000 ms only bound a failure. The result is read after PumpWhile has returned.
        EXPECT_TRUE(PumpWhile(queue, [&] { EXPECT_TRUE(queue.Send(receiver.Ref(), m, 10000)); }));
        return m.result;
    }
};

TEST(RecordHandlerWiringTest, AnAssertAndAFileAnnouncementStoredOnAWorkerAreCarriedOutByTheFrame) {
    FrameRig frame;
    frame.host.neighbours.scriptConsole.hasDocument = true;
    TempDir dir("lumbrix-handler-wiring");
    ConnectRig rig;
    // The document's posts now land in this frame's queue, which the test delivers with PumpWhile.
    rig.windows.mainFrameReceiver = frame.receiver.Ref();
    rig.services.scriptConsole.hasDocument = true; // Scriptor has a document: its calls are posted
    ASSERT_TRUE(rig.ChooseLogging());
    CLumbrixDoc& doc = rig.Doc();
    doc.Container().host.frameStoredLogs = false; // records read back as stored, without their frames
    ASSERT_TRUE(doc.StartCapture(1, dir.Path() + "/w.lmg"));
    doc.RegisterStoreCallbacks();

    PS_Trc_Prim gdi;
    gdi.kind = kPsScreenImage;
    gdi.msgId = 0; // a GDI log
    gdi.srcModId = 0;
    gdi.destModId = 1; // one raw-image pair
    gdi.sapId = 'D';
    // The number 7, low byte first, gives the file names below; the module ids 0 and 1 appear in
    // 7_0_1.raw.
    const uint8_t number[4] = {7, 0, 0, 0};
    gdi.SetLocalParam(number, 4);
    std::thread::id storing;
    ASSERT_TRUE(PumpWhile(frame.queue, [&] {
        // The lambda runs on the second thread. Keeping its id lets the test prove that the
        // records were not stored on the frame's thread.
        storing = std::this_thread::get_id();
        SYS_Trace assert;
        assert.text = "Assert fail: l1.c 12";
        doc.Intake().OnSysRecord(assert);
        doc.Intake().OnPsRecord(gdi);
    }));
    EXPECT_NE(storing, frame.uiThread);
    const std::vector<std::string> calls = frame.host.log.Calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "KillRestartTimer"), calls.end());
    EXPECT_EQ(frame.ScriptCalls(), std::vector<std::string>({"SetAssertFlag Assert fail: l1.c 12"}));
    const TargetFileQueue& files = frame.receiver.PendingTargetFiles();
    // One record queues three files, the log first and the raw images after it.
    ASSERT_EQ(files.Count(), 3u);
    EXPECT_EQ(files.Front()->path, "D:\\GDILog\\7.log");
    EXPECT_EQ(files.Items().back().path, "D:\\GDILog\\7_0_1.raw");

    // A document forgotten no longer posts through the application's host.
    rig.app.ForgetDocument(&doc);
    // Without clearing, the KillRestartTimer of the first part would still be in the log and fail
    // the check below.
    frame.host.log.Clear();
    ASSERT_TRUE(PumpWhile(frame.queue, [&] {
        SYS_Trace again;
        again.text = "Fatal Error";
        doc.Intake().OnSysRecord(again);
    }));
    // The record still goes through the document's intake; what must be missing is the call in the
    // frame.
    const std::vector<std::string> after = frame.host.log.Calls();
    EXPECT_EQ(std::find(after.begin(), after.end(), "KillRestartTimer"), after.end());
}

TEST(RecordHandlerWiringTest, ScriptorRequestsNeedItsDocument) {
    struct Case {
        uint32_t id;
        uintptr_t wParam;
        bool text;
        const char* call;
    };
    // The dumping request carries its flag in wParam, where 1 means true and 0 false. Only the
    // assert request needs a text payload.
    const Case cases[] = {
        {UM_TCL_SET_ASSERT_FLAG, 0, true, "SetAssertFlag boom"},
        {UM_TCL_START_MEMORY_DUMP, 0, false, "StartMemoryDump"},
        {UM_TCL_SET_DUMPING, 1, false, "SetDumping true"},
        {UM_TCL_SET_DUMPING, 0, false, "SetDumping false"},
    };
    for (const Case& c : cases) {
        // With a document the request returns 1 and makes exactly one call; without one it returns
        // 0 and makes none.
        for (bool scriptor : {true, false}) {
            FrameRig frame;
            frame.host.neighbours.scriptConsole.hasDocument = scriptor;
            // The payload is built anew in the loop because posting moves it away.
            OwnedPayload text = c.text ? OwnedPayload::Own(new std::string("boom")) : OwnedPayload{};
            EXPECT_EQ(frame.Post(c.id, c.wParam, std::move(text)), scriptor ? 1 : 0) << c.call;
            EXPECT_EQ(frame.ScriptCalls(), scriptor ? std::vector<std::string>{c.call} : std::vector<std::string>{})
                << c.call;
        }
    }
    FrameRig frame;
    frame.host.neighbours.scriptConsole.hasDocument = true;
    // Scriptor has a document here, so the 0 comes from the missing text alone.
    EXPECT_EQ(frame.Post(UM_TCL_SET_ASSERT_FLAG, 0), 0) << "no text";
    EXPECT_TRUE(frame.ScriptCalls().empty());
}

TEST(RecordHandlerWiringTest, TimerAndVtConfigRequests) {
    FrameRig frame;
    EXPECT_EQ(frame.Post(UM_KILL_RESTART_TIMER, 0), 1);
    PS_Trc_Prim vt;
    vt.msgId = 321;
    // The message owns its payload, so it gets a heap copy and the local record stays with the
    // test.
    EXPECT_EQ(frame.Post(UM_VT_EM_CONFIG_RECORD, 0, OwnedPayload::Own(new PS_Trc_Prim(vt))), 1);
    EXPECT_EQ(frame.Post(UM_VT_EM_CONFIG_RECORD, 0), 0) << "no record";
    // One ShowVtConfigRecord for two requests: the one without a record never reached the host.
    EXPECT_EQ(frame.host.log.Calls(), std::vector<std::string>({"KillRestartTimer", "ShowVtConfigRecord 321"}));
}

TEST(RecordHandlerWiringTest, TargetFileBatchesQueueInOrderWhileReadingRuns) {
    FrameRig frame;
    frame.host.targetFileReading = true; // already reading: only queued
    frame.Post(UM_TARGET_FILE_START, 0, OwnedPayload::Own(new TargetFileBatch{{"C:\\a", 1, 2}, {"C:\\b", 1, 2}}));
    frame.Post(UM_TARGET_FILE_START, 0, OwnedPayload::Own(new TargetFileBatch{{"C:\\c", 5, 0}}));
    // A start message without a payload adds nothing, so the count stays at three.
    frame.Post(UM_TARGET_FILE_START, 0); // no items
    TargetFileQueue& q = frame.receiver.PendingTargetFiles();
    ASSERT_EQ(q.Count(), 3u);
    EXPECT_EQ(q.Front()->path, "C:\\a");
    q.PopFront();
    // The two batches are joined into one queue, and items leave it in the order they were posted.
    EXPECT_EQ(*q.Front(), (TargetFileItem{"C:\\b", 1, 2}));
    q.Clear();
    EXPECT_TRUE(q.IsEmpty());
    EXPECT_EQ(q.Front(), nullptr);
    q.PopFront(); // nothing queued: nothing happens
}

TEST(RecordHandlerWiringTest, TheDocumentsSleepModeRefreshReachesTheChartsView) {
    FakeChartServices charts;
    SleepModeViewHandle* view = charts.log.NewHandle<SleepModeViewHandle>("sleep");
    ChartSleepModeView port(charts, view);
    // Set after the view was built: it asks the charts at the time of the call and keeps no copy
    // of these values.
    charts.sleepSim = 1;
    charts.sleepRows[1] = 4;
    charts.sleepAutoScroll[1] = true;
    EXPECT_TRUE(port.HasActiveView());
    EXPECT_EQ(port.ShownSim(), 1u);
    EXPECT_EQ(port.RowCount(1), 4);
    EXPECT_TRUE(port.AutoScroll(1));
    // Scrolling is kept per SIM, and only SIM 1 was switched on.
    EXPECT_FALSE(port.AutoScroll(0));
    port.SetListCountAndScroll(1, 9, true);
    EXPECT_EQ(charts.sleepRows[1], 9);
    charts.sleepViewActive = false;
    port.SetListCountAndScroll(1, 12, true); // no window: dropped
    // Still 9 from the earlier call, since the 12 was dropped.
    EXPECT_EQ(charts.sleepRows[1], 9);
    ChartSleepModeView none(charts, nullptr);
    EXPECT_FALSE(none.HasActiveView());
    // There is nothing to compare here: the call has to return without using the null view.
    none.SetShownCount(0);
}

} // namespace
