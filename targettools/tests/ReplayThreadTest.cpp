// The log replay engine on logs written with the document's own writer
// (LogBuilder): the index-header chain of both slot widths, the ticks one by
// one through the tick hook (no sleeping), seeks both ways, the end, the
// engineering-mode notice, unreadable records, and a threaded run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "DecodedRecords.h"
#include "EngineRecordNames.h"
#include "LogBuilder.h"
#include "LogFileFlag.h"
#include "LogFormatVersion.h"
#include "LumbrixTran.h"
#include "MainWindowSpy.h"
#include "RecordingReceivers.h"
#include "ReplayThread.h"
#include "SampleTargetDatabase.h"
#include "TargetCapability.h"
#include "TempDir.h"
#include "WiFiEngineerDB.h"

namespace {

constexpr uint64_t kReplayT0 = 0x01D0000000000000ull;

// Log time t0 + tenths of a second.
uint64_t At(int tenths) {
    return kReplayT0 + static_cast<uint64_t>(tenths) * 1'000'000;
}

L1_Trace ReplayL1(int tenths, bool timed, const std::string& text) {
    L1_Trace r;
    r.recordType = timed ? 3 : 0;
    r.time = timed ? At(tenths) : 0;
    r.text = text;
    return r;
}

SYS_Trace ReplaySys(int tenths, const std::string& text) {
    SYS_Trace r;
    r.time = At(tenths);
    r.text = text;
    return r;
}

PS_Trc_Prim ReplayPs(int tenths, int32_t kind, const std::string& text) {
    PS_Trc_Prim r;
    r.kind = kind;
    r.time = At(tenths);
    r.text = text;
    return r;
}

InfoText ReplayInfo(int tenths, const std::string& text) {
    InfoText r;
    r.time = At(tenths);
    r.text = text;
    return r;
}

// Every delivered record as "<stream> <text>", in delivery order.
struct ReplayJournal final : L1RecordReceiver, SysRecordReceiver, PsRecordReceiver, InfoTextReceiver {
    void OnL1Record(const L1_Trace& r) override { lines.push_back("L1 " + r.text); }
    void OnSysRecord(const SYS_Trace& r) override { lines.push_back("SYS " + r.text); }
    void OnPsRecord(const PS_Trc_Prim& r) override { lines.push_back("PS " + r.text); }
    void OnInfoText(const InfoText& r) override { lines.push_back("INFO " + r.text); }
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(lines);
        return out;
    }
    ReplayReceivers Receivers() { return {this, this, this, this}; }
    std::vector<std::string> lines;
};

class ReplayThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetLogFormatVersion(4, 0);
        SetRawFrameLogFlag(false);
        TargetCapability::Global().Clear();
        ASSERT_TRUE(FillSampleTargetDatabase(engine));
        replay.SetMainFrame(spy.Ref());
        replay.showMessage = [this](const std::string& text) { shown.push_back(text); };
        replay.SetEmNoticePause(0);
    }
    void TearDown() override {
        replay.Stop();
        SetLogFormatVersion(4, 0);
        SetRawFrameLogFlag(false);
        TargetCapability::Global().Clear();
    }

    // The log of the segments; the first index header's position.
    int64_t Build(const std::vector<TestLogSegment>& segments, LogBuilderOptions options = {}) {
        LogBuilder log(engine, path, options);
        EXPECT_TRUE(log.Begin()) << log.Error();
        const int64_t first = log.Container().FirstIndexMap();
        for (const TestLogSegment& s : segments)
            EXPECT_TRUE(log.AddSegment(s)) << log.Error();
        EXPECT_TRUE(log.Finish()) << log.Error();
        return first;
    }

    // The log every tick test plays: each stream starts before t0 + 1 s.
    //   L1:   timed 0.5, untimed, timed 2.5, timed 9.0
    //   SYS:  0.2, 1.5, 3.5, 9.0
    //   PS:   0.7, EM 1.2, EM 2.2, 9.0
    //   INFO: 0.1, 4.5, 9.0
    bool InitMixed() {
        TestLogSegment s;
        s.l1 = {ReplayL1(5, true, "a"), ReplayL1(0, false, "b"), ReplayL1(25, true, "c"), ReplayL1(90, true, "d")};
        s.sys = {ReplaySys(2, "a"), ReplaySys(15, "b"), ReplaySys(35, "c"), ReplaySys(90, "d")};
        s.ps = {ReplayPs(7, kPsPrimitive, "a"), ReplayPs(12, kPsEmPrimitive, "em1"),
                ReplayPs(22, kPsEmPrimitive, "em2"), ReplayPs(90, kPsPrimitive, "d")};
        s.info = {ReplayInfo(1, "a"), ReplayInfo(45, "b"), ReplayInfo(90, "c")};
        const int64_t first = Build({s});
        return replay.Init(path, first, &engine, nullptr, journal.Receivers());
    }

    std::vector<uint32_t> Posted() {
        MessageQueue::Main().Pump();
        std::vector<uint32_t> ids;
        for (const MainWindowSpy::Seen& s : spy.seen)
            ids.push_back(s.id);
        spy.seen.clear();
        return ids;
    }
    uint64_t Clock() {
        uint64_t start, current, end;
        replay.GetTimes(start, current, end);
        return current;
    }

    TempDir dir;
    std::string path = dir.File("replay.lmg");
    LumbrixTran engine;
    MainWindowSpy spy;
    ReplayJournal journal;
    ReplayThread replay;
    std::vector<std::string> shown;
};

using Lines = std::vector<std::string>;

TEST_F(ReplayThreadTest, TicksDeliverDueRecordsOfEveryStreamInTheOrderOfTheirTimes) {
    ASSERT_TRUE(InitMixed());
    uint64_t start, current, end;
    replay.GetTimes(start, current, end);
    EXPECT_EQ(start, At(1));
    EXPECT_EQ(end, At(90));
    EXPECT_EQ(current, At(1));

    // Each tick delivers what lies before the clock, the streams interleaved
    // by time, then moves it one second.
    const struct {
        Lines lines;
        uint64_t clockAfter;
    } ticks[] = {
        {{}, At(11)},
        // The untimed L1 record follows the timed one that became due.
        {{"INFO a", "SYS a", "L1 a", "L1 b", "PS a"}, At(21)},
        {{"PS em1", "SYS b"}, At(31)},
        {{"PS em2", "L1 c"}, At(41)},
        {{"SYS c"}, At(51)},
    };
    for (const auto& tick : ticks) {
        ASSERT_TRUE(replay.RunTick());
        EXPECT_EQ(journal.Take(), tick.lines);
        EXPECT_EQ(Clock(), tick.clockAfter);
    }
    Posted();
    // Every stream's next record is then its last one: the replay ends with
    // this tick (the last records are not delivered), the clock one step back.
    EXPECT_FALSE(replay.RunTick());
    EXPECT_EQ(journal.Take(), (Lines{"INFO b"}));
    EXPECT_EQ(Posted(), (std::vector<uint32_t>{UM_REPLAY_END}));
    EXPECT_EQ(Clock(), At(51));
}

TEST_F(ReplayThreadTest, SlicesOfATickDeliverWhatLiesBeforeTheirClockInTimeOrder) {
    ASSERT_TRUE(InitMixed());
    // Tenths of a second from t0 + 0.1 s: each slice moves the clock by
    // 0.1 s and delivers the records before it, of every stream in turn.
    const uint64_t slice = ReplayThread::kStep / 10;
    Lines all;
    std::vector<uint64_t> clocks;
    for (int i = 0; i < 25; ++i) {
        ASSERT_TRUE(replay.RunStep(slice));
        clocks.push_back(Clock());
        const Lines lines = journal.Take();
        all.insert(all.end(), lines.begin(), lines.end());
        if (i == 5) // the clock at 0.7 s: what lies before 0.6 s came
            EXPECT_EQ(all, (Lines{"INFO a", "SYS a", "L1 a", "L1 b"}));
    }
    for (size_t i = 0; i < clocks.size(); ++i)
        EXPECT_EQ(clocks[i], At(2 + static_cast<int>(i)));
    EXPECT_EQ(all, (Lines{"INFO a", "SYS a", "L1 a", "L1 b", "PS a", "PS em1", "SYS b", "PS em2"}));
}

TEST(ReplaySlices, EverySpeedOfTheDialogMovesTheClockAtLeastEvery100Ms) {
    for (uint32_t speed : {1u, 2u, 4u, 10u, 20u, 50u, 100u, 1000u}) {
        const int64_t tick = 1000 / speed;
        const uint64_t slices = ReplayThread::SlicesPerTick(tick);
        EXPECT_LE(tick / static_cast<int64_t>(slices), ReplayThread::kLongestSliceMs) << "x" << speed;
        EXPECT_EQ(ReplayThread::kStep % slices, 0u) << "x" << speed;
    }
    EXPECT_EQ(ReplayThread::SlicesPerTick(1000), 10u);
    EXPECT_EQ(ReplayThread::SlicesPerTick(100), 1u);
}

// The slices' waits at x1 (ten slices of 100 ms): a slice that took longer
// than its share is made up by the next ones' waits, so the replay stays on
// the wall clock; a schedule more than a tick behind starts again from the
// present instead of catching up in a burst; Restart paces from the present.
TEST(ReplaySlices, ASliceThatOverranIsMadeUpByTheWaitsAfterIt) {
    constexpr int64_t kShare = 100000, kTick = 1000000; // microseconds
    struct Case {
        const char* name;
        std::vector<int64_t> nows;  // when each wait is asked for
        std::vector<int64_t> waits; // ms
    };
    const Case cases[] = {
        {"slices that keep up wait the rest of their share", {0, 100000 + 30000, 200000 + 99500}, {100, 70, 1}},
        // Slice 1 took 250 ms: slice 2 is due at once (at 350 ms, due at
        // 200), slice 3 too (due at 300), slice 4 waits for 400 ms.
        {"an overrun of 150 ms is made up by the next waits",
         {0, 100000 + 250000, 350000 + 10000, 360000 + 10000},
         {100, 0, 0, 30}},
        {"more than a tick behind: paced from the present",
         {0, 100000 + 1500000, 1600000 + 5000},
         {100, 0, 95}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReplayPacer pacer;
        std::vector<int64_t> waits;
        for (int64_t now : c.nows)
            waits.push_back(pacer.WaitMs(now, kShare, kTick));
        EXPECT_EQ(waits, c.waits);
    }
    ReplayPacer pacer;
    EXPECT_EQ(pacer.WaitMs(0, kShare, kTick), 100);
    EXPECT_EQ(pacer.WaitMs(600000, kShare, kTick), 0); // 400 ms behind
    pacer.Restart();
    EXPECT_EQ(pacer.WaitMs(600000, kShare, kTick), 100);
}

// The document's side of a replay: the receivers hand every PS record to a
// hub, which shows it to its engineering-mode decoders and its WiFi decoder.
struct ReplayEmCounter final : EmPrimitiveDecoder {
    void Dispatch(const PS_Trc_Prim& r) override { texts.push_back(r.text); }
    std::vector<std::string> texts;
};
struct ReplayHubFeed final : L1RecordReceiver, SysRecordReceiver, PsRecordReceiver, InfoTextReceiver {
    void OnL1Record(const L1_Trace&) override {}
    void OnSysRecord(const SYS_Trace&) override {}
    void OnPsRecord(const PS_Trc_Prim& r) override {
        PS_Trc_Prim copy = r;
        hub.AddPsRecord(copy);
    }
    void OnInfoText(const InfoText&) override {}
    LoggingDB hub;
};

TEST_F(ReplayThreadTest, ReplayedEmReportsAndWiFiLinesReachTheReceivingHubsDecodersNotThePrivateStores) {
    TestLogSegment s;
    s.ps = {ReplayPs(2, kPsEmPrimitive, "em1"), ReplayPs(5, kPsTrace, "[WIFI] LastBSSFrameRXTime: 77"),
            ReplayPs(12, kPsEmPrimitive, "em2"), ReplayPs(30, kPsPrimitive, "end")};
    const int64_t first = Build({s});
    ReplayHubFeed feed;
    ReplayEmCounter em;
    feed.hub.AddEmDecoder(&em);
    auto wifiOwned = std::make_unique<WiFiEngineerDB>();
    WiFiEngineerDB& wifi = *wifiOwned;
    feed.hub.SetWiFiDecoder(std::move(wifiOwned));
    ASSERT_TRUE(replay.Init(path, first, &engine, nullptr, {&feed, &feed, &feed, &feed}));

    // The private store's decoders are bound to the engine's database.
    ASSERT_EQ(replay.EmDecoders().Count(), 1u);
    EXPECT_EQ(replay.EmDecoders().At(0).Database(), &engine.primaryDb);
    EXPECT_EQ(replay.WiFiDecoder().database, &engine.primaryDb);

    while (replay.RunTick()) {
    }
    EXPECT_EQ(em.texts, (Lines{"em1", "em2"}));
    EXPECT_EQ(wifi.bssFrameRxTime, 77);
    // Fetching stored records shows them to no decoder of the private store.
    EXPECT_EQ(replay.WiFiDecoder().bssFrameRxTime, 0);
    feed.hub.ClearEmDecoders();
}

TEST_F(ReplayThreadTest, ThePrivateStoresRecordTextsCarryTheEnginesNames) {
    // A module and a message the sample database names (the name tables as
    // loading a database builds them).
    engine.BuildIdentifierNameTables();
    const EngineRecordNames names(engine);
    std::string moduleName, messageName, name;
    uint32_t module = 0, message = 0;
    for (uint32_t id = 1; id < 4096 && moduleName.empty(); ++id)
        if (names.ModuleName(id, name) && !name.empty())
            module = id, moduleName = name;
    for (uint32_t id = 1; id < 65536 && messageName.empty(); ++id)
        if (names.MessageName(id, name) && !name.empty())
            message = id, messageName = name;
    ASSERT_FALSE(moduleName.empty());
    ASSERT_FALSE(messageName.empty());
    PS_Trc_Prim primitive = ReplayPs(5, kPsPrimitive, "");
    primitive.srcModId = module;
    primitive.msgId = message;
    TestLogSegment s;
    s.ps = {primitive, ReplayPs(20, kPsPrimitive, "end")};
    const int64_t first = Build({s});
    ASSERT_TRUE(replay.Init(path, first, &engine, nullptr, journal.Receivers()));
    // What a text search or a find by filter on names reads during the replay.
    bool columns[TraceDB::kColumnFlagCount];
    std::fill(std::begin(columns), std::end(columns), true);
    const std::string text = replay.Store().GetPsDB().GetRecordText(0, columns, false);
    EXPECT_NE(text.find(moduleName), std::string::npos) << text;
    EXPECT_NE(text.find(messageName), std::string::npos) << text;
}

// A capture's layer-1 stream: a timed mark per frame with untimed message
// lines after it. The lines travel with their mark, so layer 1 keeps step
// with the PS records of the same second, tick by tick.
TEST_F(ReplayThreadTest, UntimedLayer1LinesKeepStepWithTheirTimedMark) {
    TestLogSegment s;
    for (int second = 0; second < 4; ++second) {
        const std::string n = std::to_string(second);
        s.l1.push_back(ReplayL1(second * 10 + 5, true, "t" + n));
        s.l1.push_back(ReplayL1(0, false, "u" + n + "a"));
        s.l1.push_back(ReplayL1(0, false, "u" + n + "b"));
        s.ps.push_back(ReplayPs(second * 10 + 6, kPsPrimitive, "p" + n));
    }
    for (const char* tail : {"x", "y"}) {
        s.l1.push_back(ReplayL1(90, true, tail));
        s.ps.push_back(ReplayPs(90, kPsPrimitive, tail));
    }
    const int64_t first = Build({s});
    ASSERT_TRUE(replay.Init(path, first, &engine, nullptr, journal.Receivers()));
    ASSERT_TRUE(replay.RunTick()); // the clock at the first record: nothing is due yet
    EXPECT_EQ(journal.Take(), Lines{});
    for (int second = 0; second < 4; ++second) {
        const std::string n = std::to_string(second);
        ASSERT_TRUE(replay.RunTick());
        EXPECT_EQ(journal.Take(), (Lines{"L1 t" + n, "L1 u" + n + "a", "L1 u" + n + "b", "PS p" + n})) << second;
    }
}

TEST_F(ReplayThreadTest, GetTimesNeverReportsATimePastTheEnd) {
    ASSERT_TRUE(InitMixed());
    // A seek beyond the end: the clock passes the end, the times do not.
    ASSERT_TRUE(replay.Seek(At(95)));
    while (replay.IsSeeking() && replay.RunTick()) {
    }
    uint64_t start, current, end;
    replay.GetTimes(start, current, end);
    EXPECT_EQ(current, At(90));
    EXPECT_EQ(end, At(90));
    EXPECT_TRUE(journal.Take().empty());
}

TEST_F(ReplayThreadTest, TheFirstEngineeringModeRecordPostsTheNoticeOncePerClear) {
    ASSERT_TRUE(InitMixed());
    for (int i = 0; i < 4; ++i)
        replay.RunTick();
    journal.Take();
    // em1 and em2 were both delivered, one notice.
    const std::vector<uint32_t> first = Posted();
    EXPECT_EQ(std::count(first.begin(), first.end(), UM_REPLAY_RECORD), 1);
    // A new start keeps the notice posted; a clear lets it come again.
    replay.Reset();
    for (int i = 0; i < 4; ++i)
        replay.RunTick();
    const std::vector<uint32_t> again = Posted();
    EXPECT_EQ(std::count(again.begin(), again.end(), UM_REPLAY_RECORD), 0);
    replay.ClearEmNotice();
    replay.Reset();
    for (int i = 0; i < 4; ++i)
        replay.RunTick();
    const std::vector<uint32_t> cleared = Posted();
    EXPECT_EQ(std::count(cleared.begin(), cleared.end(), UM_REPLAY_RECORD), 1);
}

TEST_F(ReplayThreadTest, ForwardSeekEndsAtTheFirstWholeStepAtOrBeyondTheTargetWithNothingDelivered) {
    ASSERT_TRUE(InitMixed());
    replay.SetSpeed(10);
    ASSERT_TRUE(replay.Seek(At(43)));
    EXPECT_TRUE(replay.IsSeeking());
    EXPECT_EQ(replay.TickInterval(), 0u);
    int ticks = 0;
    while (replay.IsSeeking() && ticks < 100) {
        ASSERT_TRUE(replay.RunTick());
        ++ticks;
    }
    EXPECT_TRUE(journal.Take().empty());
    // 0.1 + 5 whole steps = 5.1 is the first at or beyond 4.3.
    EXPECT_EQ(Clock(), At(51));
    EXPECT_EQ(Posted(), (std::vector<uint32_t>{UM_REPLAY_STEP}));
    EXPECT_EQ(replay.Speed(), 10u);
    EXPECT_EQ(replay.TickInterval(), 100u);
    // Play goes on from there: what lies in [4.1, 5.1) comes next.
    EXPECT_FALSE(replay.RunTick());
    EXPECT_EQ(journal.Take(), (Lines{"INFO b"}));
}

TEST_F(ReplayThreadTest, BackwardSeekRunsTheClockBackAndPlaysTheRecordsAfterTheTargetAgain) {
    ASSERT_TRUE(InitMixed());
    for (int i = 0; i < 5; ++i)
        replay.RunTick();
    journal.Take();
    Posted();
    ASSERT_EQ(Clock(), At(51));
    ASSERT_TRUE(replay.Seek(At(25)));
    int ticks = 0;
    while (replay.IsSeeking() && ticks < 100) {
        ASSERT_TRUE(replay.RunTick());
        ++ticks;
    }
    EXPECT_TRUE(journal.Take().empty());
    // 5.1 - 3 steps = 2.1 is the first at or before 2.5.
    EXPECT_EQ(Clock(), At(21));
    EXPECT_EQ(Posted(), (std::vector<uint32_t>{UM_REPLAY_STEP}));
    EXPECT_EQ(replay.Speed(), 1u);
    // Forward again from the record before the clock of the seek's last
    // tick on, as the one-second ticks leave the indexes.
    ASSERT_TRUE(replay.RunTick());
    EXPECT_EQ(journal.Take(), (Lines{"INFO a", "SYS b"}));
    ASSERT_TRUE(replay.RunTick());
    EXPECT_EQ(journal.Take(), (Lines{"PS em2", "L1 c"}));
}

TEST_F(ReplayThreadTest, SeekRefusalsAndASeekWhilePausedTakesEffectWithThePreSeekSpeed) {
    ASSERT_TRUE(InitMixed());
    replay.SetSpeed(4);
    // The current clock: refused, no flag left.
    EXPECT_FALSE(replay.Seek(Clock()));
    EXPECT_FALSE(replay.IsSeeking());
    ASSERT_TRUE(replay.Seek(At(55)));
    // Running and seeking: a second seek is refused.
    EXPECT_FALSE(replay.Seek(At(35)));
    // Paused: accepted; the speed to return to stays the one before the first.
    replay.Suspend();
    EXPECT_TRUE(replay.Seek(At(35)));
    EXPECT_EQ(replay.Speed(), ReplayThread::kSeekSpeed);
    replay.Resume();
    while (replay.IsSeeking())
        ASSERT_TRUE(replay.RunTick());
    EXPECT_EQ(Clock(), At(41));
    EXPECT_EQ(replay.Speed(), 4u);
    EXPECT_EQ(replay.TickInterval(), 250u);
    EXPECT_TRUE(journal.Take().empty());
}

TEST_F(ReplayThreadTest, SpeedZeroIsOneAndTheTickFollowsTheSpeed) {
    const struct {
        uint32_t speed, speedAfter, tick;
    } cases[] = {{0, 1, 1000}, {1, 1, 1000}, {3, 3, 333}, {1000, 1000, 1}, {2000, 2000, 0}};
    for (const auto& c : cases) {
        replay.SetSpeed(c.speed);
        EXPECT_EQ(replay.Speed(), c.speedAfter);
        EXPECT_EQ(replay.TickInterval(), c.tick);
    }
}

TEST_F(ReplayThreadTest, AnEmptyLogEndsAtTheFirstTick) {
    const int64_t first = Build({{}});
    ASSERT_TRUE(replay.Init(path, first, &engine, nullptr, journal.Receivers()));
    EXPECT_FALSE(replay.RunTick());
    EXPECT_EQ(Posted(), (std::vector<uint32_t>{UM_REPLAY_END}));
}

TEST_F(ReplayThreadTest, IndexHeaderChainsOfBothSlotWidthsLoadEverySegment) {
    for (LogVersion version : {LogVersion{3, 10}, LogVersion{4, 0}}) {
        SCOPED_TRACE(version.majorVersion);
        LogBuilderOptions options;
        options.version = version;
        TestLogSegment one, two;
        one.sys = {ReplaySys(1, "a"), ReplaySys(12, "b")};
        one.l1 = {ReplayL1(3, true, "a")};
        two.sys = {ReplaySys(25, "c")};
        two.ps = {ReplayPs(20, kPsPrimitive, "a")};
        two.info = {ReplayInfo(30, "a")};
        const int64_t first = Build({one, two}, options);
        // The first header's slots are as wide as the version says: the
        // second slot of a narrow header starts 4 bytes in.
        FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        uint8_t header[32] = {};
        ASSERT_EQ(fseeko(f, first, SEEK_SET), 0);
        ASSERT_EQ(std::fread(header, 1, sizeof header, f), sizeof header);
        std::fclose(f);
        uint64_t l1Slot = 0, sysSlot = 0;
        const size_t width = version.majorVersion < 4 ? 4 : 8;
        std::memcpy(&l1Slot, header, width);
        std::memcpy(&sysSlot, header + width, width);
        EXPECT_GT(l1Slot, static_cast<uint64_t>(first));
        EXPECT_GT(sysSlot, l1Slot);

        SetLogFormatVersion(version.majorVersion, version.minorVersion);
        ASSERT_TRUE(replay.Init(path, first, &engine, nullptr, journal.Receivers()));
        EXPECT_EQ(replay.Count(ReplayThread::kL1Stream), 1);
        EXPECT_EQ(replay.Count(ReplayThread::kSysStream), 3);
        EXPECT_EQ(replay.Count(ReplayThread::kPsStream), 1);
        EXPECT_EQ(replay.Count(ReplayThread::kInfoStream), 1);
        uint64_t start, current, end;
        replay.GetTimes(start, current, end);
        EXPECT_EQ(start, At(1));
        EXPECT_EQ(end, At(30));
        SetLogFormatVersion(4, 0);
    }
}

TEST_F(ReplayThreadTest, AMissingFileAndACutChainRaiseTheirTexts) {
    try {
        replay.OpenLog(dir.File("absent.lmg"), 0, &engine);
        FAIL() << "no exception";
    } catch (const ReplayThreadEx& e) {
        EXPECT_STREQ(e.what(), "Failed to open file.");
    }
    TestLogSegment s;
    s.sys = {ReplaySys(1, "a"), ReplaySys(12, "b")};
    const int64_t first = Build({s});
    // The index blocks behind the first header are cut off.
    ASSERT_EQ(::truncate(path.c_str(), first + 4 * 8 + 6), 0);
    try {
        replay.OpenLog(path, first, &engine);
        FAIL() << "no exception";
    } catch (const ReplayThreadEx& e) {
        EXPECT_STREQ(e.what(), "Incorrect File.");
    }
}

TEST_F(ReplayThreadTest, AChainThatPointsBackIntoItselfEndsAfterOneRound) {
    TestLogSegment s;
    s.sys = {ReplaySys(1, "a"), ReplaySys(12, "b")};
    const int64_t first = Build({s});
    // The first header's next position names the header itself.
    std::string bytes = ReadWholeFile(path);
    const uint64_t self = static_cast<uint64_t>(first);
    std::memcpy(&bytes[static_cast<size_t>(first) + 3 * 8], &self, 8);
    ASSERT_TRUE(WriteWholeFile(path, bytes));
    ASSERT_TRUE(replay.Init(path, first, &engine, nullptr, journal.Receivers()));
    EXPECT_EQ(replay.Count(ReplayThread::kSysStream), 2);
}

TEST_F(ReplayThreadTest, MissingReceiversAndAnEndBeforeTheStartFailInit) {
    TestLogSegment s;
    s.sys = {ReplaySys(1, "a")};
    const int64_t first = Build({s});
    ReplayReceivers some = journal.Receivers();
    some.text = nullptr;
    EXPECT_FALSE(replay.Init(path, first, &engine, nullptr, some));
    EXPECT_EQ(shown, (std::vector<std::string>{"Replay thread needs all callback functions."}));
    // A stream whose last record lies before its first.
    TestLogSegment backwards;
    backwards.sys = {ReplaySys(20, "late"), ReplaySys(1, "early")};
    const int64_t again = Build({backwards});
    shown.clear();
    EXPECT_FALSE(replay.Init(path, again, &engine, nullptr, journal.Receivers()));
    EXPECT_EQ(shown, (std::vector<std::string>{"The information of local time is invalid."}));
}

TEST_F(ReplayThreadTest, ARecordThatFailsOnThreeTicksIsSkippedWithAnInformationLine) {
    TestLogSegment s;
    s.sys = {ReplaySys(2, "first"), ReplaySys(4, "BROKEN"), ReplaySys(6, "third"), ReplaySys(8, "last")};
    const int64_t first = Build({s});
    // The stored text length of the second record becomes far larger than
    // the file.
    std::string bytes = ReadWholeFile(path);
    const size_t text = bytes.find("BROKEN");
    ASSERT_NE(text, std::string::npos);
    const uint32_t huge = 0x7FFFFFF0u;
    std::memcpy(&bytes[text - 4], &huge, 4);
    ASSERT_TRUE(WriteWholeFile(path, bytes));
    ASSERT_TRUE(replay.Init(path, first, &engine, nullptr, journal.Receivers()));
    Lines all;
    bool ended = false;
    for (int tick = 0; tick < 10 && !ended; ++tick) {
        ended = !replay.RunTick();
        for (const std::string& line : journal.Take())
            all.push_back(line);
    }
    EXPECT_TRUE(ended);
    // Tried on the second, third and fourth tick, then passed over; the
    // records behind it come in the same tick (they are all due by then).
    EXPECT_EQ(all, (Lines{"SYS first", "INFO Replay: record 1 of the SYS records cannot be read; it is skipped.",
                          "SYS third", "SYS last"}));
}

TEST_F(ReplayThreadTest, TheThreadPlaysPausesSeeksAndEndsByItself) {
    ASSERT_TRUE(InitMixed());
    replay.SetSpeed(1000);
    ASSERT_TRUE(replay.Start());
    replay.Suspend();
    EXPECT_TRUE(replay.Seek(At(30)));
    replay.Resume();
    // The user interface reads and sets the shared state meanwhile.
    EXPECT_TRUE(spy.PumpUntil([&] {
        uint64_t start, current, end;
        replay.GetTimes(start, current, end);
        EXPECT_LE(current, end);
        if (!replay.IsSeeking())
            replay.SetSpeed(1000);
        for (const MainWindowSpy::Seen& s : spy.seen)
            if (s.id == UM_REPLAY_END)
                return true;
        return false;
    }));
    replay.Stop();
    EXPECT_FALSE(replay.IsSeeking());
    // A new start plays the whole log again from its start.
    journal.Take();
    spy.seen.clear();
    ASSERT_TRUE(replay.Start());
    EXPECT_TRUE(spy.PumpUntil([&] { return !spy.seen.empty() && spy.seen.back().id == UM_REPLAY_END; }));
    replay.Stop();
    const Lines lines = journal.Take();
    EXPECT_EQ(lines.front(), "INFO a"); // the earliest record
    EXPECT_EQ(lines.size(), 11u); // every record but the four last ones
}

} // namespace
