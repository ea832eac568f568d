// "Config Software Tracer" offscreen: labels by the target's flags, the task
// filter sent, and a download running on while the dialog is closed and
// reopened, cancelled, or asked about through the user-interface thread.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "CSWTRConfigDlg.h"
#include "CommonHelpers.h"
#include "MessageSink.h"
#include "TargetCapability.h"
#include "TempDir.h"
#include "TraceloomSharedData.h"

namespace {

// What the fake callbacks record and how they behave. SwtrFakeRead and SwtrFakeAbort share block,
// aborted and failReads under the mutex; a test sets block or failReads before it starts the
// download.
struct SwtrFakeTarget {
    std::vector<int> taskIds;
    bool allTasks = true;
    std::mutex mutex;
    std::condition_variable cv;
    bool block = false;
    bool aborted = false;
    int failReads = 0;
};
// The fakes are free functions without a context argument, so they reach the fixture's target
// through this pointer. It must stay set for as long as the capture may call them.
SwtrFakeTarget* g_swtrTarget = nullptr;

bool SwtrFakeStart(int, bool allTasks, bool, bool, bool, int* taskIds, int taskIdCount, int, int**, int, bool,
                   int& error) {
    g_swtrTarget->allTasks = allTasks;
    // Copies the whole array, unused zero entries included, so a test can check its length too.
    g_swtrTarget->taskIds.assign(taskIds, taskIds + taskIdCount);
    error = 0;
    return true;
}
bool SwtrFakeStop(int& startTime1, int& startTime2, unsigned long& bufferStartAddr, unsigned long& bufferEndAddr,
                  unsigned long& bufferCurrentIndexAddr, int& timeScaleForOneSec, bool& bufferWrapAround,
                  int* error) {
    startTime1 = 10;
    startTime2 = 20;
    bufferStartAddr = 0x1000;
    bufferEndAddr = 0x1000 + 30000;
    // With no wrap-around, the data runs from the start address to this index: 25000 of the 30000
    // bytes, the size RetryAnsweredAndFinished expects in the file after the header.
    bufferCurrentIndexAddr = 0x1000 + 25000;
    timeScaleForOneSec = 1;
    bufferWrapAround = false;
    *error = 0;
    return true;
}
bool SwtrFakeRead(unsigned long, unsigned long length, unsigned long, void* buffer, const int&, bool, unsigned int,
                  bool, int* error) {
    std::unique_lock<std::mutex> lock(g_swtrTarget->mutex);
    if (g_swtrTarget->block) {
        // The wait releases the mutex, which lets SwtrFakeAbort take it. The predicate also covers
        // an abort that came before the wait.
        g_swtrTarget->cv.wait(lock, [] { return g_swtrTarget->aborted; });
        // Used up here, so one abort releases one blocked read and the next one waits again.
        g_swtrTarget->aborted = false;
        *error = 2;
        return false;
    }
    // Each failure uses up one count: with failReads at 2, two calls fail and the third fills the
    // buffer.
    if (g_swtrTarget->failReads > 0) {
        --g_swtrTarget->failReads;
        return false;
    }
    std::memset(buffer, 0x5A, length);
    return true;
}
void SwtrFakeAbort() {
    std::lock_guard<std::mutex> lock(g_swtrTarget->mutex);
    g_swtrTarget->aborted = true;
    g_swtrTarget->cv.notify_all();
}

// Runs a real RaruCapture against the fake target, with message boxes collected in boxes instead
// of shown.
class SwtrConfigDlgTest : public testing::Test {
protected:
    void SetUp() override {
        // Makes the test's thread the one that serves the main queue, which PumpUntilIdle and
        // TearDown then pump.
        MessageQueue::Main().BindToCurrentThread();
        g_swtrTarget = &target;
        SetCommonMessageBox([this](std::string_view text, std::string_view) { boxes.emplace_back(text); });
        callbacks.start = &SwtrFakeStart;
        callbacks.stop = &SwtrFakeStop;
        callbacks.readMemory = &SwtrFakeRead;
        callbacks.abort = &SwtrFakeAbort;
        callbacks.capability = &capability;
    }
    void TearDown() override {
        // The order matters: the capture stops while g_swtrTarget is still valid, the queue is
        // drained while boxes can still take messages, and only then are the message hook and the
        // pointer removed.
        capture.Shutdown();
        MessageQueue::Main().Pump();
        SetCommonMessageBox({});
        g_swtrTarget = nullptr;
    }
    bool Enabled(CSWTRConfigDlg& d, int id) { return d.Control<QWidget>(id)->isEnabled(); }
    // Tries the id as a label first and then as a button, so it must belong to one of the two.
    std::string Text(CSWTRConfigDlg& d, int id) {
        if (auto* label = d.Control<QLabel>(id))
            return label->text().toStdString();
        return d.Control<QPushButton>(id)->text().toStdString();
    }
    // Returns only once the capture is no longer held, so a test with blocked reads has to cancel
    // before calling it.
    void PumpUntilIdle() {
        while (capture.IsHeld())
            MessageQueue::Main().WaitAndPump(-1);
    }

    // Declared before capture, and so destroyed after it.
    SwtrFakeTarget target;
    TargetCapability capability;
    RaruConfigCallbacks callbacks;
    RaruCapture capture;
    TempDir dir;
    std::vector<std::string> boxes;
};

TEST_F(SwtrConfigDlgTest, LabelsByFlags) {
    struct Case {
        std::vector<int> flags;
        const char* unit;
        const char* stop;
        bool userTasks;
    };
    // Flag 37 alone changes the unit and stop labels and turns the user-task choice off. With 39
    // added, the unit becomes "/1 (ms)" while the other effects of 37 remain.
    const Case cases[] = {
        {{}, "/16 (ms)", "Stop\n&&\n&Dump", true},
        {{37}, "/1000 (ms)", "Stop Logging", false},
        {{39}, "/1 (ms)", "Stop\n&&\n&Dump", true},
        {{37, 39}, "/1 (ms)", "Stop Logging", false},
    };
    // One dialog serves all the cases, so each Prepare also has to undo what the previous flags
    // left behind.
    CSWTRConfigDlg dialog(nullptr, &capture);
    for (const Case& c : cases) {
        capability.Clear();
        for (int f : c.flags)
            capability.Set(static_cast<uint32_t>(f));
        // Set again in each round, so that a forced return to 0 in logging mode shows.
        dialog.taskSelection = 1;
        ASSERT_TRUE(dialog.Prepare(callbacks));
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), "Config Software Tracer");
        EXPECT_EQ(Text(dialog, 1964), c.unit);
        EXPECT_EQ(Text(dialog, 1152), c.stop);
        EXPECT_EQ(Enabled(dialog, 1018), c.userTasks);
        // Logging mode traces all tasks whatever was chosen before.
        EXPECT_EQ(dialog.taskSelection, c.userTasks ? 1 : 0);
        EXPECT_EQ(Text(dialog, 1166), "Status : Idle...");
        EXPECT_FALSE(Enabled(dialog, 1197));
        dialog.hide();
    }
    RaruConfigCallbacks none = callbacks;
    none.capability = nullptr;
    EXPECT_FALSE(dialog.Prepare(none));
}

TEST_F(SwtrConfigDlgTest, TaskNamesSentAsIdentifiers) {
    CSWTRConfigDlg dialog(nullptr, &capture);
    ASSERT_TRUE(dialog.Prepare(callbacks));
    dialog.show();
    EXPECT_FALSE(Enabled(dialog, 1344)); // all tasks: the names are off
    dialog.Control<QRadioButton>(1018)->click();
    EXPECT_TRUE(Enabled(dialog, 1344));
    dialog.Control<QLineEdit>(1344)->setText("AB");
    dialog.Control<QLineEdit>(1348)->setText("TASKLONG");
    dialog.Control<QLineEdit>(1343)->setText("16");
    dialog.Control<QPushButton>(1173)->click();
    EXPECT_FALSE(target.allTasks);
    // A name is packed into one int, first character in the lowest byte: "AB" is 0x41, 0x42 and
    // gives 0x00004241. "TASKLONG" gives only "TASK", 0x4B534154; the rest is not sent. The two
    // fields fill the first and third of six entries, and the others stay zero.
    EXPECT_EQ(target.taskIds, (std::vector<int>{0x00004241, 0, 0x4B534154, 0, 0, 0}));
    EXPECT_EQ(traceloom_shared_data.jobList.traceTimeScale, 16u);

    // A time scale out of range is told and not sent.
    target.taskIds.clear();
    // One above the upper limit. SwtrFakeStart would refill the list just cleared, so an empty
    // list afterwards shows that it was not called.
    dialog.Control<QLineEdit>(1343)->setText("1001");
    dialog.Control<QPushButton>(1173)->click();
    EXPECT_TRUE(target.taskIds.empty());
    EXPECT_EQ(boxes, std::vector<std::string>{"Please enter an integer between 1 and 1000."});
}

// Reopening the dialog while a download runs shows it downloading with only
// "&Cancel" usable; Cancel ends it and the dialog goes back to idle.
TEST_F(SwtrConfigDlgTest, ReopenedWhileDownloading) {
    // Holds the read until an abort, so the download is sure to be still running while the dialog
    // is hidden and prepared again.
    target.block = true;
    const std::string path = dir.File("raru.bin");
    CSWTRConfigDlg dialog(nullptr, &capture);
    dialog.chooseFile = [path] { return path; };
    ASSERT_TRUE(dialog.Prepare(callbacks));
    dialog.show();
    dialog.Control<QPushButton>(1152)->click();
    EXPECT_TRUE(capture.IsRunning());
    EXPECT_EQ(Text(dialog, 1166), "Status : Downloading...");
    dialog.hide();

    // The running state comes from the shared capture, so a second Prepare must not reset the
    // controls to idle.
    ASSERT_TRUE(dialog.Prepare(callbacks));
    dialog.show();
    EXPECT_EQ(Text(dialog, 1166), "Status : Downloading...");
    EXPECT_FALSE(Enabled(dialog, 1173));
    EXPECT_FALSE(Enabled(dialog, 1152));
    EXPECT_TRUE(Enabled(dialog, 1197));

    dialog.Control<QPushButton>(1197)->click();
    // The blocked read can return only through SwtrFakeAbort, so getting past this line depends on
    // Cancel reaching the abort callback.
    PumpUntilIdle();
    EXPECT_EQ(Text(dialog, 1166), "Status : Idle...");
    EXPECT_TRUE(Enabled(dialog, 1173));
    EXPECT_TRUE(Enabled(dialog, 1152));
    EXPECT_FALSE(Enabled(dialog, 1197));
    EXPECT_TRUE(boxes.empty()); // a cancelled plain download tells nothing
    // The start time given by SwtrFakeStop is kept even though the download was cancelled.
    EXPECT_EQ(traceloom_shared_data.jobList.headerStartTime1, 10);
}

// The retry question is asked on the user-interface thread; the end is told
// there too.
TEST_F(SwtrConfigDlgTest, RetryAnsweredAndFinished) {
    // Two failed reads lead to one question and one "Can't read" message; after the yes, the third
    // read succeeds and the download finishes.
    target.failReads = 2;
    const std::string path = dir.File("raru.bin");
    std::vector<std::string> questions;
    CSWTRConfigDlg dialog(nullptr, &capture);
    dialog.chooseFile = [path] { return path; };
    dialog.askYesNo = [&questions](const std::string& q) {
        questions.push_back(q);
        return true;
    };
    ASSERT_TRUE(dialog.Prepare(callbacks));
    dialog.show();
    dialog.Control<QPushButton>(1152)->click();
    PumpUntilIdle();
    EXPECT_EQ(questions, std::vector<std::string>{kRaruRetryQuestion});
    EXPECT_EQ(boxes, (std::vector<std::string>{"Can't read debug Info.\nIs target sleeping?\n Please see [View] -> "
                                               "[Lumbrix information]",
                                               "Finish getting Memory."}));
    EXPECT_EQ(Text(dialog, 1166), "Status : Idle...");
    EXPECT_EQ(ReadWholeFile(path).size(), 35u + 25000); // the 35-byte header and the bytes
}

// A declined file chooser starts nothing.
TEST_F(SwtrConfigDlgTest, DeclinedFileStartsNothing) {
    CSWTRConfigDlg dialog(nullptr, &capture);
    // An empty path stands for a declined chooser.
    dialog.chooseFile = [] { return std::string(); };
    ASSERT_TRUE(dialog.Prepare(callbacks));
    dialog.show();
    dialog.Control<QPushButton>(1152)->click();
    // Checked without pumping: the click itself must leave the capture unheld.
    EXPECT_FALSE(capture.IsHeld());
    EXPECT_EQ(Text(dialog, 1166), "Status : Idle...");
}

} // namespace
