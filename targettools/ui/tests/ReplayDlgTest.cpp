// The replay dialog offscreen over a replay of a log written with the
// document's writer: the slider's span, a click on its channel, the lamp
// while a seek runs, the speed combo and the time text of an old log.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include "CReplayDlg.h"
#include "DecodedRecords.h"
#include "LogBuilder.h"
#include "LogFileFlag.h"
#include "LogFormatVersion.h"
#include "LumbrixTran.h"
#include "QtTestEnvironment.h"
#include "QtTestInput.h"
#include "RecordingReceivers.h"
#include "ReplayThread.h"
#include "SampleTargetDatabase.h"
#include "TargetCapability.h"
#include "TempDir.h"

namespace {

constexpr uint64_t kDlgT0 = 0x01D0000000000000ull;

struct DlgReceivers final : L1RecordReceiver, SysRecordReceiver, PsRecordReceiver, InfoTextReceiver {
    void OnL1Record(const L1_Trace&) override {}
    void OnSysRecord(const SYS_Trace&) override {}
    void OnPsRecord(const PS_Trc_Prim&) override {}
    void OnInfoText(const InfoText&) override {}
};

class ReplayDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetLogFormatVersion(4, 0);
        SetRawFrameLogFlag(false);
        TargetCapability::Global().Clear();
        ASSERT_TRUE(FillSampleTargetDatabase(engine));
        // System traces from t0 to t0 + 100.5 s (the replay ends when every
        // stream's last record is the next one: two lie near the end).
        TestLogSegment s;
        for (int i : {0, 5, 995, 1005}) {
            SYS_Trace r;
            r.time = kDlgT0 + static_cast<uint64_t>(i) * 1'000'000;
            r.text = "sys";
            s.sys.push_back(r);
        }
        LogBuilder log(engine, path);
        ASSERT_TRUE(log.Begin());
        first = log.Container().FirstIndexMap();
        for (const SYS_Trace& r : s.sys)
            log.AddSys(r);
        ASSERT_TRUE(log.SaveSegment());
        ASSERT_TRUE(log.Finish());
        ASSERT_TRUE(replay.Init(path, first, &engine, nullptr, {&sink, &sink, &sink, &sink}));
        hooks.loggingState = [this] { return state; };
        hooks.start = [this] { state = CReplayDlg::kPlaying; };
        hooks.pause = [this] { state = CReplayDlg::kPaused; };
        hooks.resume = [this] { state = CReplayDlg::kPlaying; };
        hooks.stop = [this] { state = CReplayDlg::kStopped; };
        hooks.closed = [this] { ++closed; };
    }
    void TearDown() override {
        SetLogFormatVersion(4, 0);
        TargetCapability::Global().Clear();
    }

    TempDir dir;
    std::string path = dir.File("replay.lmg");
    int64_t first = 0;
    LumbrixTran engine;
    DlgReceivers sink;
    ReplayThread replay;
    ReplayDialogHooks hooks;
    int state = CReplayDlg::kStopped;
    int closed = 0;
};

TEST_F(ReplayDlgTest, TheSliderSpansWholeSecondsAndAChannelClickSeeksToTheClickedSecond) {
    CReplayDlg dlg(replay, hooks);
    dlg.resize(420, 120);
    dlg.show();
    // (end - 1 - start) / 1 s: 100.5 s - 100 ns gives 100.
    EXPECT_EQ(dlg.Slider()->Maximum(), 100);
    dlg.OnPlay();
    ASSERT_EQ(state, CReplayDlg::kPlaying);
    EXPECT_TRUE(dlg.PositionTimerRunning());
    CReplaySliderCtrl* slider = dlg.Slider();
    ASSERT_TRUE(slider->isEnabled());
    // Half-way along the channel (client width - 21) is second 50.
    const int x = (slider->width() - 21 + 1) / 2;
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(x, 10));
    EXPECT_EQ(slider->Position(), 50);
    EXPECT_TRUE(replay.IsSeeking());
    EXPECT_EQ(dlg.Lamp()->State(), "Seeking");
    EXPECT_FALSE(slider->isEnabled());
    // The seek's target is that second (the clock ends at the first whole
    // step at or beyond it).
    while (replay.IsSeeking())
        ASSERT_TRUE(replay.RunTick());
    uint64_t start, current, end;
    replay.GetTimes(start, current, end);
    EXPECT_EQ(current, kDlgT0 + 50 * ReplayThread::kStep);
    dlg.RefreshState();
    EXPECT_TRUE(slider->isEnabled());
    EXPECT_EQ(dlg.Lamp()->State(), "Playing");
}

TEST_F(ReplayDlgTest, ASeekWhilePausedLeavesTheSliderEnabled) {
    CReplayDlg dlg(replay, hooks);
    dlg.show();
    dlg.OnPlay();
    dlg.OnPlay();
    ASSERT_EQ(state, CReplayDlg::kPaused);
    replay.Suspend();
    const uint64_t target = kDlgT0 + 30 * ReplayThread::kStep;
    dlg.OnSeek(static_cast<uint32_t>(target >> 32), static_cast<uint32_t>(target));
    EXPECT_TRUE(replay.IsSeeking());
    EXPECT_TRUE(dlg.Slider()->isEnabled());
    EXPECT_EQ(dlg.Lamp()->State(), "Paused");
    replay.Resume();
}

TEST_F(ReplayDlgTest, TheSpeedComboSetsTheTickAndShowsTheReplaysSpeed) {
    {
        CReplayDlg dlg(replay, hooks);
        EXPECT_EQ(dlg.SpeedCombo()->count(), 8);
        EXPECT_EQ(dlg.SpeedCombo()->itemText(7), "x 1000");
        EXPECT_EQ(dlg.SpeedCombo()->currentIndex(), 0);
        dlg.show();
        ASSERT_TRUE(ChooseComboEntry(dlg.SpeedCombo(), "x 1000"));
        EXPECT_EQ(replay.TickInterval(), 1u);
        ASSERT_TRUE(ChooseComboEntry(dlg.SpeedCombo(), "x 10"));
        EXPECT_EQ(replay.Speed(), 10u);
    }
    // A dialog opened again shows the speed the replay runs at.
    CReplayDlg again(replay, hooks);
    EXPECT_EQ(again.SpeedCombo()->currentText(), "x 10");
}

TEST_F(ReplayDlgTest, StopAndCloseGoThroughTheApplication) {
    CReplayDlg dlg(replay, hooks);
    dlg.show();
    EXPECT_EQ(dlg.Lamp()->State(), "Stopped");
    EXPECT_FALSE(dlg.StopButton()->isEnabled());
    dlg.OnPlay();
    EXPECT_TRUE(dlg.StopButton()->isEnabled());
    dlg.OnStop();
    EXPECT_EQ(state, CReplayDlg::kStopped);
    EXPECT_FALSE(dlg.PositionTimerRunning());
    EXPECT_FALSE(dlg.Slider()->isEnabled());
    dlg.close();
    EXPECT_EQ(closed, 1);
}

TEST_F(ReplayDlgTest, TheTimeTextOfALogWithoutTimeInformationIsASlash) {
    CReplayDlg dlg(replay, hooks);
    EXPECT_NE(dlg.Lamp()->TimeText(), "/");
    SetLogFormatVersion(3, 2);
    dlg.UpdatePosition();
    EXPECT_EQ(dlg.Lamp()->TimeText(), "/");
}

} // namespace
