// A log captured from the simulated target and saved as the program saves a
// capture, opened by a log document in replay mode: the document hands its
// log to the replay (its first index map, its engine), and the replay plays
// every stream back in time order up to the end.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "DecodedRecords.h"
#include "SimReplayLog.h"
#include "LogFormatVersion.h"
#include "ReplayThread.h"

namespace {

// Each stream's record times, in delivery order.
struct TimeJournal final : L1RecordReceiver, SysRecordReceiver, PsRecordReceiver, InfoTextReceiver {
    void OnL1Record(const L1_Trace& r) override {
        if (L1_Trace::IsTimed(r.recordType))
            l1.push_back(r.time);
        ++l1Count;
    }
    void OnSysRecord(const SYS_Trace& r) override { sys.push_back(r.time); }
    void OnPsRecord(const PS_Trc_Prim& r) override { ps.push_back(r.time); }
    void OnInfoText(const InfoText& r) override { info.push_back(r.time); }
    std::vector<uint64_t> l1, sys, ps, info;
    int64_t l1Count = 0;
};

bool InTimeOrder(const std::vector<uint64_t>& times) {
    for (size_t i = 1; i < times.size(); ++i)
        if (times[i] < times[i - 1])
            return false;
    return true;
}

TEST(ReplayCapture, ACapturedLogOpenedForReplayPlaysEveryStreamInTimeOrder) {
    TempDir dir;
    const std::string path = dir.File("captured.lmg");
    // Some seconds of log time, so that a seek has somewhere to go.
    std::string error;
    ASSERT_TRUE(CaptureSimLogFor(dir, path, std::chrono::seconds(5), 1e5, 1000, 100, error)) << error;

    ReplayThread replay;
    TimeJournal journal;
    SimReplayHost host;
    host.replay = &replay;
    host.receivers = {&journal, &journal, &journal, &journal};
    std::unique_ptr<CLumbrixDoc> doc;
    ASSERT_TRUE(OpenSimLogForReplay(host, doc, path, error)) << error;
    ASSERT_GT(host.firstIndexMap, 0);
    EXPECT_EQ(host.gpsPort, -1);
    const int64_t l1 = replay.Count(ReplayThread::kL1Stream);
    const int64_t sys = replay.Count(ReplayThread::kSysStream);
    const int64_t ps = replay.Count(ReplayThread::kPsStream);
    ASSERT_GE(l1, 1000);
    ASSERT_GE(ps, 100);

    uint64_t start, current, end;
    replay.GetTimes(start, current, end);
    ASSERT_LT(start, end);
    replay.SetSpeed(1000);
    int ticks = 0;
    const int most = static_cast<int>((end - start) / ReplayThread::kStep) + 3;
    while (replay.RunTick() && ticks < most)
        ++ticks;
    ASSERT_LT(ticks, most) << "the replay did not end";
    // Every stream reached its last record or the one before.
    EXPECT_GE(journal.l1Count, l1 - 1);
    EXPECT_GE(static_cast<int64_t>(journal.sys.size()), sys - 1);
    EXPECT_GE(static_cast<int64_t>(journal.ps.size()), ps - 1);
    EXPECT_TRUE(InTimeOrder(journal.l1));
    EXPECT_TRUE(InTimeOrder(journal.sys));
    EXPECT_TRUE(InTimeOrder(journal.ps));
    // From the start again, a seek to the middle plays only the second half.
    const size_t before = journal.ps.size();
    replay.Reset();
    ASSERT_TRUE(replay.Seek(start + (end - start) / 2));
    while (replay.IsSeeking() && replay.RunTick()) {
    }
    EXPECT_EQ(journal.ps.size(), before);
    while (replay.RunTick()) {
    }
    ASSERT_GT(journal.ps.size(), before);
    EXPECT_GE(journal.ps[before], start + (end - start) / 2 - ReplayThread::kStep);
    EXPECT_LT(journal.ps.size() - before, before);
}

} // namespace
