// The replay dialog over a capture of the simulated target, played at x1 as
// the replay thread plays it: Play is clicked, then each slice of a tick is
// run; after each one the dialog's clock shows the new time, the slider
// stands on the second, and the records of the four streams came in the
// order of their times, none of a stream ahead of the clock.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "CReplayDlg.h"
#include "DecodedRecords.h"
#include "ReplayThread.h"
#include "SimReplayLog.h"

namespace {

// Every delivered record's stream and time (untimed layer-1 records apart).
struct CaptureDlgJournal final : L1RecordReceiver, SysRecordReceiver, PsRecordReceiver, InfoTextReceiver {
    struct Entry {
        int stream;
        uint64_t time;
    };
    void OnL1Record(const L1_Trace& r) override {
        if (L1_Trace::IsTimed(r.recordType))
            entries.push_back({ReplayThread::kL1Stream, r.time});
    }
    void OnSysRecord(const SYS_Trace& r) override { entries.push_back({ReplayThread::kSysStream, r.time}); }
    void OnPsRecord(const PS_Trc_Prim& r) override { entries.push_back({ReplayThread::kPsStream, r.time}); }
    void OnInfoText(const InfoText& r) override { entries.push_back({ReplayThread::kInfoStream, r.time}); }
    std::vector<Entry> entries;
};

TEST(ReplayDlgCapture, AtX1TheClockMovesEverySliceWithTheStreamsInTimeOrder) {
    TempDir dir;
    const std::string path = dir.File("captured.lmg");
    std::string error;
    ASSERT_TRUE(CaptureSimLogFor(dir, path, std::chrono::seconds(2), 2e5, 1000, 100, error)) << error;
    ReplayThread replay;
    replay.SetEmNoticePause(0);
    CaptureDlgJournal journal;
    SimReplayHost host;
    host.replay = &replay;
    host.receivers = {&journal, &journal, &journal, &journal};
    std::unique_ptr<CLumbrixDoc> doc;
    ASSERT_TRUE(OpenSimLogForReplay(host, doc, path, error)) << error;
    ASSERT_GE(replay.Count(ReplayThread::kL1Stream), 1000);
    ASSERT_GE(replay.Count(ReplayThread::kPsStream), 100);

    // Play starts the replay; the test runs its slices as the thread does.
    int state = CReplayDlg::kStopped;
    ReplayDialogHooks hooks;
    hooks.loggingState = [&] { return state; };
    hooks.start = [&] { state = CReplayDlg::kPlaying; };
    CReplayDlg dlg(replay, hooks);
    dlg.show();
    QTest::mouseClick(dlg.PlayButton(), Qt::LeftButton);
    ASSERT_EQ(state, CReplayDlg::kPlaying);
    ASSERT_TRUE(dlg.PositionTimerRunning());
    ASSERT_EQ(replay.Speed(), 1u);
    const uint64_t slices = ReplayThread::SlicesPerTick(replay.TickInterval());
    ASSERT_EQ(slices, 10u) << "x1 moves the clock every 100 ms";
    const uint64_t slice = ReplayThread::kStep / slices;

    uint64_t start, clock, end;
    replay.GetTimes(start, clock, end);
    std::string shown = dlg.Lamp()->TimeText();
    size_t seen = 0;
    int steps = 0;
    bool playing = true;
    while (playing) {
        const uint64_t before = clock;
        playing = replay.RunStep(slice);
        ++steps;
        ASSERT_LT(steps, 1000) << "the replay did not end";
        replay.GetTimes(start, clock, end);
        if (playing)
            ASSERT_EQ(clock, std::min(before + slice, end));
        // This slice's records lie before the clock, and in time order after
        // everything delivered before: no stream runs ahead of another.
        for (; seen < journal.entries.size(); ++seen) {
            const auto& e = journal.entries[seen];
            ASSERT_LT(e.time, before + slice) << "stream " << e.stream << " record " << seen;
            if (seen > 0)
                ASSERT_GE(e.time, journal.entries[seen - 1].time)
                    << "stream " << e.stream << " after stream " << journal.entries[seen - 1].stream;
        }
        if (!playing || before + slice > end)
            break;
        // The dialog's timer shows the new clock, the slider its second.
        ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.Lamp()->TimeText() != shown; }, 30000)) << steps;
        shown = dlg.Lamp()->TimeText();
        EXPECT_EQ(dlg.Slider()->Position(), static_cast<int>((clock - start) / ReplayThread::kStep));
    }
    // Both streams of the capture played.
    EXPECT_GT(steps, 10);
    bool streams[ReplayThread::kStreamCount] = {};
    for (const auto& e : journal.entries)
        streams[e.stream] = true;
    EXPECT_TRUE(streams[ReplayThread::kL1Stream]);
    EXPECT_TRUE(streams[ReplayThread::kPsStream]);
}

} // namespace
