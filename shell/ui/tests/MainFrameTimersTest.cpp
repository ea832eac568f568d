// The main frame's timers on a fake clock, over a real document.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CMainFrame.h"
#include "ClockedModule.h"
#include "ConsoleDocHost.h"
#include "DecodedRecords.h"
#include "EngineConfig.h"
#include "FakeShellServices.h"
#include "FakeSysfs.h"
#include "FakeTimerService.h"
#include "L1Statistics.h"
#include "LumbrixDoc.h"
#include "MainFrameOwner.h"
#include "MainFrameReceiver.h"
#include "MainFrameReceiver.h"
#include "PSStatistics.h"
#include "ProgramFolder.h"
#include "QtTestEnvironment.h"
#include "TargetCapability.h"
#include "TempDir.h"
#include "UsbPortLocator.h"
#include "commModule.h"

namespace {

// A 64-bit constant, because 2 * kGiB is used below as a working set and would overflow a 32-bit
// int.
constexpr int64_t kGiB = 1LL << 30;

// Everything the timers do is written into one list of lines.
using WorkLog = std::vector<std::string>;

// Compares whole lines, not parts of them, so the expected text must match to the last character,
// line ends included.
bool Contains(const WorkLog& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Document host that notes the calls the tests look for. Its Disconnect reports failure, so a
// split that begins by ending the connection leaves one line in the log and stops there.
struct TimerDocHost : ConsoleDocHost {
    explicit TimerDocHost(WorkLog& work) : work(work) { quiet = true; }
    bool Disconnect(const std::string&, bool, const std::string&) override {
        work.push_back("Disconnect");
        return false; // the split goes no further
    }
    void RefreshAllViews() override { work.push_back("RefreshAllViews"); }
    WorkLog& work;
};

// Owner whose answers are plain fields a test can set and whose actions become lines in the shared
// log. It keeps a reference to that log, so the log must be built earlier and live longer.
struct TimerOwner : MainFrameOwner {
    explicit TimerOwner(WorkLog& work) : work(work) {}
    LiveState State() const override { return state; }
    LiveMode Mode() const override { return LiveMode::Logging; }
    bool HasCurrentDocument() const override { return document != nullptr; }
    bool IsLoggingSuspended() const override { return false; }
    void RunCommand(int) override {}
    int ArrangementChoice() const override { return 0; }
    void SetArrangementChoice(int) override {}
    bool AddThroughputInfo() const override { return throughputInfo; }
    void LogLumInfo(const std::string& text) override { work.push_back("LumInfo " + text); }
    // Adds one entry per call, so the length of stillSetWhenAsked also tells how often the
    // document was asked for. The call is const, hence the mutable vector.
    CLumbrixDoc* CurrentDocument() const override {
        // Whether the expiring timer was still set when its handler looked
        // for the document: every handler kills its timer first.
        if (timers)
            stillSetWhenAsked.push_back(timers->IsTimerSet(firing));
        return document;
    }
    void ShowMessage(const std::string& text) override { work.push_back("ShowMessage " + text); }
    void ClearAndRestart() override { work.push_back("ClearAndRestart"); }
    bool AutoGdiSnapshotOn() const override { return gdiSnapshotOn; }
    GdiSnapshotHandle* VisibleGdiSnapshotView() const override { return gdiView; }
    std::vector<EmFrameView> VisibleEmFrames() const override { return emFrames; }
    TxPowerViewHandle* TxPowerView() const override { return txPowerView; }
    bool RefreshSleepModeLists() override {
        work.push_back("RefreshSleepModeLists");
        return sleepFrameOpen;
    }
    void OnStatisticsTimer() override { work.push_back("OnStatisticsTimer"); }

    WorkLog& work;
    LiveState state = LiveState::Connected;
    CLumbrixDoc* document = nullptr;
    bool throughputInfo = false;
    bool gdiSnapshotOn = false;
    GdiSnapshotHandle* gdiView = nullptr;
    std::vector<EmFrameView> emFrames;
    TxPowerViewHandle* txPowerView = nullptr;
    // Returned by RefreshSleepModeLists and decides whether timer 275 goes on: the refresh is
    // logged either way, but the timer is set again only when this is true.
    bool sleepFrameOpen = false;
    // Null until the rig's constructor body fills it in, so document lookups made while the frame
    // is being constructed are not recorded.
    const FakeTimerService* timers = nullptr;
    int firing = 0;
    mutable std::vector<bool> stillSetWhenAsked;
};

// A transport of channel 0 that the test feeds and that counts the XON
// requests reaching it.
class CountingModule : public ClockedModule {
public:
    // Replaces the base behaviour with a count, so a test reads how many requests arrived and
    // nothing is resumed.
    void ResumeIfStalled() override { ++resumes; }
    std::atomic<int> resumes{0};
};

// Writes config.ini of the program folder and reads it into the engine's
// configuration.
void LoadEngineConfig(const std::string& text) {
    // The configuration is global and keeps what was loaded after the test ends. ASSERT_TRUE
    // leaves just this helper when the write fails; the calling test carries on.
    const std::string path = ProgramFilePath("config.ini");
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_TRUE(WriteWholeFile(path, text));
    EngineConfig::Global().Load();
}

// A main frame on fake timers over a document whose log is a small file,
// with every neighbour faked and a working set the test sets.
struct TimerRig {
    // Member order matters here. host and owner keep references to work, doc uses host, and the
    // frame is given owner, timers and locator, so the frame is declared last and destroyed first.
    // As fakes also outlives the frame, no test on this rig has to detach the services.
    TimerRig() : host(work), doc(host), owner(work), locator(sys.Roots("")), frame(owner, &timers, &locator) {
        owner.document = &doc;
        owner.timers = &timers;
        frame.SetServices(&fakes.services);
        // The first probe gives the working set in bytes, the second the time in milliseconds.
        // Reading the time from the fake timers makes rates exact: the clock moves just as far as
        // AdvanceBy takes it.
        frame.SetProcessProbes(
            {[this] { return workingSet; }, [this] { return static_cast<uint32_t>(timers.Now()); }});
        // The frame's handler, noting which timer expires.
        timers.SetHandler([this](int id) {
            // Must be noted before OnTimer runs, since CurrentDocument reads it during the handler
            // to look up the right timer.
            owner.firing = id;
            frame.OnTimer(id);
        });
        // A real file on disk, because the memory watch test later changes its size through the
        // path the document reports.
        const std::string log = dir.File("running.lmg");
        EXPECT_TRUE(WriteWholeFile(log, "LUML"));
        doc.MarkSaved(log);
        // Has the traffic check run unless a test says otherwise. The setting is global, so each
        // new rig also undoes what an earlier test left there; a test wanting another value must
        // set it after building the rig.
        EngineConfig::Global().autoClearDisabled = 1;
    }
    // Everything done so far, the neighbours' calls included.
    WorkLog Work() const {
        // The neighbours' calls are appended after the rig's own lines, so the order across the
        // two groups is not the order in time. Use it to look for a line or for emptiness, not for
        // sequence.
        WorkLog all = work;
        for (const std::string& line : fakes.log.Calls())
            all.push_back(line);
        return all;
    }
    // Trace records as the decoding threads hand them to the document.
    void Records(int count) {
        // The records are counted by the traffic check at its next expiry, so call this before
        // advancing the clock over the window they belong to.
        for (int i = 0; i < count; ++i)
            doc.Intake().OnL1Record(L1_Trace{});
    }
    // Advances by exactly one period, so the timer expires once and what the handler did with it
    // can be read afterwards. Other timers that are set run on the same clock and may expire too.
    void Fire(int id, int periodMs) {
        timers.SetTimer(id, periodMs);
        timers.AdvanceBy(periodMs);
    }

    WorkLog work;
    TempDir dir;
    FakeTimerService timers;
    TimerDocHost host;
    CLumbrixDoc doc;
    TimerOwner owner;
    FakeShellServices fakes;
    FakeSysfs sys;
    UsbPortLocator locator;
    // 100 MiB, well under the 1 GiB at which the memory watch splits, so the watch stays quiet
    // unless a test raises it.
    int64_t workingSet = 100 << 20;
    CMainFrame frame;
};

struct MainFrameTimers : testing::Test {
    TimerRig rig;
};

} // namespace

TEST(MainFrameTimerHandler, EachTimerIsKilledFirstAndSetAgainWhereItsWorkGoesOn) {
    using Setup = std::function<void(TimerRig&)>;
    const Setup none = [](TimerRig&) {};
    // One row per timer and outcome. Some ids come twice, with and without the condition that
    // keeps them going: 267 is set again with snapshots on and stays off without. The timers from
    // 313 to 344 pass their distance from 313 on, so 344 leads to measurement 31.
    const struct {
        int id, period;
        Setup setup;
        bool setAgain;
        std::string work; // a line the work leaves ("" when it leaves none to see)
    } rows[] = {
        {40023, 300, none, true, "RefreshAllViews"},
        {144, 1000, none, true, ""},
        {115, 300000, none, true, "ClearAndRestart"},
        {116, 10000, none, true, ""},
        {124, 2000, [](TimerRig& r) { r.owner.throughputInfo = true; }, true,
         "LumInfo Throughput: 000000KBps"},
        {122, 500, [](TimerRig& r) { r.fakes.emPages.openDialogs.insert(EmDialog::Engineer); }, true,
         "EmPages.EngineerDialogOnTimer 122"},
        {278, 200,
         [](TimerRig& r) {
             // Kind 12 is a kind that answers to timer 278. The fake numbers its handles by name,
             // which is why the expected line says engineer1.
             r.owner.emFrames = {{12, r.fakes.emPages.log.NewHandle<EngineerViewHandle>("engineer"), nullptr}};
         },
         true, "EmPages.OnTimer engineer1 278"},
        {313, 6000, none, true, "EmDecoding.RepeatLastMeasurement & 0"},
        {344, 6000, none, true, "EmDecoding.RepeatLastMeasurement & 31"},
        {140, 1000, none, true, "EmDecoding.OnStateTimer &"},
        {141, 1000, none, true, "EmDecoding.OnVoiceTimer &"},
        {142, 1000, none, true, "EmDecoding.OnQueueTimer &"},
        {266, 1800000, none, true, ""},
        {267, 3600000, [](TimerRig& r) { r.owner.gdiSnapshotOn = true; }, true,
         "ShowMessage Failed to send GDI Snapshot command. Please see [View] -> [Lumbrix information]\r\n"},
        {267, 3600000, none, false, ""},
        {274, 1000,
         [](TimerRig& r) {
             r.owner.txPowerView = r.fakes.charts.log.NewHandle<TxPowerViewHandle>("txpower");
             r.fakes.charts.currentRecordSet = 2;
         },
         true, "Charts.SelectRecordSet txpower1 2"},
        {274, 1000, none, false, ""},
        {275, 1000, [](TimerRig& r) { r.owner.sleepFrameOpen = true; }, true, "RefreshSleepModeLists"},
        {275, 1000, none, false, "RefreshSleepModeLists"},
        {294, 60000, none, true, ""},
        {294, 60000,
         [](TimerRig& r) {
             // Twice the limit, with the host connected, so the watch starts a split. The refused
             // Disconnect ends it there, and the timer is not set again.
             r.workingSet = 2 * kGiB;
             r.host.loggingState = LumbrixDocHost::kStateConnected;
         },
         false, "Disconnect"},
        {349, 10000, none, false, "OnStatisticsTimer"},
        {40059, 2000, none, true, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("timer " + std::to_string(row.id) + " " + row.work);
        // A fresh rig per row keeps the timers, log lines and settings of one row out of the next.
        TimerRig rig;
        row.setup(rig);
        rig.Fire(row.id, row.period);
        const std::vector<bool>& asked = rig.owner.stillSetWhenAsked;
        // Without this the count below would also be zero for a handler that never asked for the
        // document, and the row would prove nothing about the order.
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(std::count(asked.begin(), asked.end(), true), 0) << "killed before anything else";
        if (!row.work.empty()) {
            EXPECT_TRUE(Contains(rig.Work(), row.work));
        }
        if (row.setAgain) {
            EXPECT_EQ(rig.timers.PeriodOf(row.id), row.period);
        } else {
            EXPECT_FALSE(rig.timers.IsTimerSet(row.id));
        }
    }
}

TEST_F(MainFrameTimers, TheWiFiTimersRunOnWithTheDecodersCurrentInterval) {
    // The interval is read when the handler sets its timer again, not when the timer was first
    // set: each one is started with 1000 ms and runs on with 250 ms.
    rig.fakes.emDecoding.sampleInterval = 250;
    for (int id : {140, 141, 142}) {
        rig.Fire(id, 1000);
        EXPECT_EQ(rig.timers.PeriodOf(id), 250) << id;
    }
}

TEST_F(MainFrameTimers, WithoutADocumentEveryTimerStopsAndOthersAreLeftAlone) {
    rig.owner.document = nullptr;
    // These conditions would otherwise keep timers 267 and 275 going and give the engineer dialog
    // work, so that the missing document is what stops them.
    rig.owner.gdiSnapshotOn = true;
    rig.owner.sleepFrameOpen = true;
    rig.fakes.emPages.openDialogs.insert(EmDialog::Engineer);
    std::vector<int> ids = {40023, 144, 115, 116, 124, 122, 278, 140,  141,
                            142,   266, 267, 274, 275, 294, 349, 40059};
    // Adds 313 to 344, which with the 17 ids above makes 49.
    for (int i = 0; i < 32; ++i)
        ids.push_back(313 + i);
    // All timers get the same period, so a single advance of 100 ms expires each of them once.
    for (int id : ids)
        rig.timers.SetTimer(id, 100);
    rig.timers.SetTimer(999, 100); // not one of the frame's
    rig.timers.AdvanceBy(100);
    for (int id : ids)
        EXPECT_FALSE(rig.timers.IsTimerSet(id)) << id;
    EXPECT_TRUE(rig.Work().empty());
    // One lookup per timer of the frame gives 49 entries. A 50th would mean that the foreign timer
    // 999 had been treated as one of its own.
    EXPECT_EQ(rig.owner.stillSetWhenAsked.size(), ids.size()) << "999 does not even ask";
    EXPECT_EQ(rig.timers.PeriodOf(999), 100);
}

TEST_F(MainFrameTimers, AutoClearAtIndexOneClearsEveryFiveMinutes) {
    // Without the traffic check (see below) nothing stops it.
    EngineConfig::Global().autoClearDisabled = 0;
    rig.frame.StartAutoClearTimers(1);
    EXPECT_EQ(rig.timers.PeriodOf(CMainFrame::kAutoClearTimer), 300000);
    // Stops one millisecond short of the period, then steps over it, which pins the clear to
    // 300000 ms exactly. The further 600000 ms hold two more periods and bring the count to three.
    rig.timers.AdvanceBy(299999);
    EXPECT_EQ(std::count(rig.work.begin(), rig.work.end(), "ClearAndRestart"), 0);
    rig.timers.AdvanceBy(1);
    EXPECT_EQ(std::count(rig.work.begin(), rig.work.end(), "ClearAndRestart"), 1);
    rig.timers.AdvanceBy(600000);
    EXPECT_EQ(std::count(rig.work.begin(), rig.work.end(), "ClearAndRestart"), 3);
}

TEST(MainFrameAutoClear, TrafficCheckFollowsConfigIni) {
    // The value false, in either case and with or without spaces round the equals sign, switches
    // the check off. A missing entry, true and even 0 leave it running.
    const struct {
        const char* config;
        bool checkRuns;
    } cases[] = {
        {"", true},
        {"[LUMBRIX_TIME_OUT]\nDISABLE_AUTO_CLEAR_WHEN_NO_LOG=false\n", false},
        {"[LUMBRIX_TIME_OUT]\nDISABLE_AUTO_CLEAR_WHEN_NO_LOG = FALSE\n", false},
        {"[LUMBRIX_TIME_OUT]\nDISABLE_AUTO_CLEAR_WHEN_NO_LOG=true\n", true},
        {"[LUMBRIX_TIME_OUT]\nDISABLE_AUTO_CLEAR_WHEN_NO_LOG=0\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config);
        TimerRig rig;
        // Loaded after the rig is built, because the rig's constructor writes the same setting and
        // would overwrite the loaded one.
        LoadEngineConfig(c.config);
        rig.frame.StartAutoClearTimers(1);
        // PeriodOf gives 0 for a timer that is not set.
        EXPECT_EQ(rig.timers.PeriodOf(CMainFrame::kTrafficCheckTimer), c.checkRuns ? 10000 : 0);
        // Records in the first ten seconds, then none for fifteen minutes:
        // only without the check does clearing go on.
        rig.Records(5);
        // 900000 ms hold three clear periods. With the check running, the window ending at 10 s
        // sees the five records and the one ending at 20 s sees none, so clearing is stopped long
        // before the first clear at 300 s.
        rig.timers.AdvanceBy(900000);
        EXPECT_EQ(std::count(rig.work.begin(), rig.work.end(), "ClearAndRestart"), c.checkRuns ? 0 : 3);
        EXPECT_EQ(rig.timers.IsTimerSet(CMainFrame::kAutoClearTimer), !c.checkRuns);
    }
}

TEST(MainFrameAutoClear, OneQuietWindowAfterTrafficStopsClearing) {
    const auto windows = [](std::initializer_list<int> head, int fill) {
        // Pads the given head to 30 windows. At 10 s each they cover 300 s, exactly one clear
        // period at index 1, so a case yields one clear or none.
        std::vector<int> w(head);
        w.resize(30, fill);
        return w;
    };
    const struct {
        const char* name;
        std::vector<int> records; // per 10-s window, 300 s in all
        int clears;
        bool stillRunning;
    } cases[] = {
        {"never any traffic", windows({}, 0), 1, true},
        {"steady traffic", windows({}, 1), 1, true},
        {"traffic, then quiet", windows({5}, 0), 0, false},
        {"quiet, traffic, quiet", windows({0, 0, 3}, 0), 0, false},
        {"traffic until the last window",
         windows({4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}, 0),
         1, false},
    };
    // In the last case the quiet window ends at 300 s, the moment the clear is due as well. The
    // clear still happens and counts as one; the check then switches both timers off.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TimerRig rig;
        rig.frame.StartAutoClearTimers(1);
        for (int records : c.records) {
            // The records go in before the clock moves, so they belong to the window that ends
            // with this advance.
            rig.Records(records);
            rig.timers.AdvanceBy(10000);
        }
        EXPECT_EQ(std::count(rig.work.begin(), rig.work.end(), "ClearAndRestart"), c.clears);
        EXPECT_EQ(rig.timers.IsTimerSet(CMainFrame::kAutoClearTimer), c.stillRunning);
        EXPECT_EQ(rig.timers.IsTimerSet(CMainFrame::kTrafficCheckTimer), c.stillRunning);
    }
}

TEST_F(MainFrameTimers, AStartForgetsTheTrafficOfTheLastConnection) {
    rig.frame.StartAutoClearTimers(1);
    rig.Records(1);
    rig.timers.AdvanceBy(10000);
    // Killing the timers by hand ends the first run with traffic already seen. If the second start
    // kept that memory, its first quiet window at 10 s would stop clearing and the clear at 300 s
    // would never come.
    rig.timers.KillTimer(CMainFrame::kTrafficCheckTimer);
    rig.timers.KillTimer(CMainFrame::kAutoClearTimer);
    rig.frame.StartAutoClearTimers(1);
    rig.timers.AdvanceBy(300000);
    EXPECT_EQ(std::count(rig.work.begin(), rig.work.end(), "ClearAndRestart"), 1)
        << "quiet windows of the new connection do not stop it";
}

TEST(MainFrameAutoClear, ChoosingAnotherIndexRestartsOnlyWhileConnected) {
    // In the Connected and Validating states the choice replaces the running periods, and index 0
    // leaves both timers off. In the other states listed the timers keep the 300000 and 10000 ms
    // of index 1 they were started with.
    const struct {
        LiveState state;
        int index;
        int clearPeriod, checkPeriod;
    } cases[] = {
        {LiveState::Connected, 0, 0, 0},          {LiveState::Validating, 0, 0, 0},
        {LiveState::Connected, 2, 600000, 20000}, {LiveState::Validating, 6, 1800000, 60000},
        {LiveState::ModeReady, 0, 300000, 10000}, {LiveState::Disconnected, 3, 300000, 10000},
        {LiveState::Replaying, 0, 300000, 10000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.state)) + " index " + std::to_string(c.index));
        TimerRig rig;
        rig.frame.StartAutoClearTimers(1);
        // Changed after the start, so that every case begins with both timers running and differs
        // just in the state at the time of the choice.
        rig.owner.state = c.state;
        rig.frame.OnAutoClearChoice(c.index);
        EXPECT_EQ(rig.timers.PeriodOf(CMainFrame::kAutoClearTimer), c.clearPeriod);
        EXPECT_EQ(rig.timers.PeriodOf(CMainFrame::kTrafficCheckTimer), c.checkPeriod);
    }
}

TEST(MainFrameXon, TimerStartsOnlyWithAnInterval) {
    // A positive interval is raised to at least 1000 ms: 500 becomes 1000, while 2500 is kept.
    // Zero, a negative value or no entry means no timer, unless the target forces XON, which turns
    // 0 into 1000.
    const struct {
        const char* config;
        bool forced;
        int period;
    } cases[] = {
        {"", false, 0},
        {"[UART]\nSWFC_SEND_XON_INTERVAL=0\n", false, 0},
        {"[UART]\nSWFC_SEND_XON_INTERVAL=-5\n", false, 0},
        {"[UART]\nSWFC_SEND_XON_INTERVAL=500\n", false, 1000},
        {"[UART]\nSWFC_SEND_XON_INTERVAL=2500\n", false, 2500},
        {"[UART]\nSWFC_SEND_XON_INTERVAL=0\n", true, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config);
        TimerRig rig;
        LoadEngineConfig(c.config);
        // The capabilities are global, so a forced case must not carry over into the next one; the
        // clear after the loop does the same for later tests.
        TargetCapability::Global().Clear();
        if (c.forced)
            TargetCapability::Global().Set(TargetCapability::kForceXon);
        rig.frame.StartXonTimer();
        EXPECT_EQ(rig.timers.PeriodOf(CMainFrame::kXonTimer), c.period);
    }
    TargetCapability::Global().Clear();
}

TEST_F(MainFrameTimers, XonReachesTheTransportsExceptWhileSuspended) {
    auto owned = std::make_unique<CountingModule>();
    // Taken before ownership moves to the channel with the attach below; the module is read
    // through this pointer for the rest of the test.
    CountingModule* module = owned.get();
    ASSERT_TRUE(rig.doc.Engine().Channel(0).AttachModule(std::move(owned)));
    rig.timers.SetTimer(CMainFrame::kXonTimer, 1000);
    rig.timers.AdvanceBy(1000);
    EXPECT_EQ(module->resumes, 1);
    rig.frame.OnPowerBroadcast(4); // suspending
    // Two expiries pass during the suspension and neither reaches the module, but the timer is
    // still set again each time. That is why the resume needs no new start: the next expiry counts
    // at once.
    rig.timers.AdvanceBy(2000);
    EXPECT_EQ(module->resumes, 1);
    EXPECT_EQ(rig.timers.PeriodOf(CMainFrame::kXonTimer), 1000) << "the timer goes on";
    rig.frame.OnPowerBroadcast(7); // resumed
    rig.timers.AdvanceBy(1000);
    EXPECT_EQ(module->resumes, 2);
}

TEST_F(MainFrameTimers, ThroughputPanesEveryTwoSeconds) {
    auto owned = std::make_unique<CountingModule>();
    CountingModule* module = owned.get();
    ASSERT_TRUE(rig.doc.Engine().Channel(0).AttachModule(std::move(owned)));
    rig.owner.throughputInfo = true;
    // The statistics are global and may hold bytes from earlier tests, so the final pane text is
    // built from these values plus the 100 and 50 added here.
    const int64_t l1Before = L1Statistics::Global().Bytes();
    const int64_t psBefore = PSStatistics::Global().Bytes();
    L1Statistics::Global().CountFrame(100);
    PSStatistics::Global().CountFrame(0x10, 50);

    // These 1000 bytes arrive before the first tick, which shows a zero rate all the same: bytes
    // from before the measurement began are not taken for throughput.
    module->Chunk(std::vector<uint8_t>(1000, 0), 1);
    rig.frame.StartThroughputTimer();
    std::vector<std::string> shown;
    for (int bytes : {4000, 6000, 0}) {
        // Each pass reads the pane first and feeds bytes afterwards, so a chunk shows up in the
        // tick of the following pass. The 4000 bytes appear in the second tick, the 6000 in the
        // third, and the fourth, run after the loop, finds nothing new.
        rig.timers.AdvanceBy(2000);
        shown.push_back(rig.frame.StatusText(4));
        if (bytes)
            module->Chunk(std::vector<uint8_t>(bytes, 0), 2);
    }
    rig.timers.AdvanceBy(2000);
    shown.push_back(rig.frame.StatusText(4));
    // The first tick only takes its bearings; then 4000 and 6000 bytes in
    // two seconds each, shown on alternate ticks as marks and as numbers.
    EXPECT_EQ(shown, (std::vector<std::string>{"000000KBps", "PS(X) L1(X)", "000003KBps", "000000KBps"}));
    // The second tick shows the marks in the pane, yet its rate is still logged: 4000 bytes in two
    // seconds make 2 KBps.
    EXPECT_TRUE(Contains(rig.work, "LumInfo Throughput: 000002KBps"));
    EXPECT_EQ(rig.frame.StatusText(7),
              "L1 bytes: " + std::to_string(l1Before + 100) + ", PS bytes: " + std::to_string(psBefore + 50));
    EXPECT_EQ(rig.timers.PeriodOf(CMainFrame::kThroughputTimer), 2000);
}

TEST_F(MainFrameTimers, ViewRefreshShowsTargetFilesAndTheVisibleGdiList) {
    // Nothing in this test takes the two entries out again, so the remaining count stays 2 while
    // the word before it follows the reading flag.
    rig.frame.Messages().PendingTargetFiles().Append({{"C:\\a", 1, 0}, {"C:\\b", 1, 0}});
    rig.frame.SetTargetFileReading(true);
    rig.Fire(CMainFrame::kViewRefreshTimer, 300);
    EXPECT_EQ(rig.frame.StatusText(6), "Downloading.Remain 2");
    EXPECT_FALSE(Contains(rig.Work(), "AuxLogs.UpdateList gdi1 true -1")) << "no visible GDI frame";

    rig.owner.gdiView = rig.fakes.auxLogs.log.NewHandle<GdiSnapshotHandle>("gdi");
    rig.frame.SetTargetFileReading(false);
    // No new SetTimer is needed, as the first expiry set the timer again. That makes two refreshes
    // in all, which the count below confirms.
    rig.timers.AdvanceBy(300);
    EXPECT_EQ(rig.frame.StatusText(6), "Idle.Remain 2");
    EXPECT_TRUE(Contains(rig.Work(), "AuxLogs.UpdateList gdi1 true -1"));
    EXPECT_EQ(std::count(rig.work.begin(), rig.work.end(), "RefreshAllViews"), 2);

    // Without a document the pane falls back to the plain idle text, although two files are still
    // pending.
    rig.owner.document = nullptr;
    rig.frame.ShowTargetFileProgress();
    EXPECT_EQ(rig.frame.StatusText(6), "Idle...");
}

TEST_F(MainFrameTimers, EngineeringWindowsTakeTheirRefreshTimer) {
    FakeCallLog& pages = rig.fakes.emPages.log;
    EngineerViewHandle* serving = pages.NewHandle<EngineerViewHandle>("engineer");  // engineer1, kind 1
    EngineerViewHandle* irat = pages.NewHandle<EngineerViewHandle>("engineer");   // engineer2, "3G/IRAT Status"
    EmGraphViewHandle* graph = pages.NewHandle<EmGraphViewHandle>("graph");       // graph1
    EngineerViewHandle* vtConfig = pages.NewHandle<EngineerViewHandle>("engineer"); // engineer3, no timer
    // The frames cover each outcome: kind 1 and the graph of kind 0 answer to 122, kind 12 answers
    // to 278, and kind 14 must not be called at all.
    rig.owner.emFrames = {{1, serving, nullptr}, {12, irat, nullptr}, {0, nullptr, graph}, {14, vtConfig, nullptr}};
    rig.fakes.emPages.openDialogs.insert(EmDialog::Engineer);
    // The format decides which dialog page belongs to 278: page 9 with the old one, page 10
    // otherwise. So page 10 takes 122 when oldTbf is true and refuses it when it is false.
    const struct {
        bool oldTbf;
        int activePage;
        int timer;
        bool dialogTakes;
    } cases[] = {
        {false, 3, 122, true}, {false, 10, 122, false}, {false, 10, 278, true}, {false, 9, 278, false},
        {true, 9, 278, true},  {true, 10, 122, true},   {true, 9, 122, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.timer) + " page " + std::to_string(c.activePage));
        rig.fakes.emDecoding.oldTbfFormat = c.oldTbf;
        rig.fakes.emPages.engineerDialogActivePage = c.activePage;
        pages.Clear();
        // The previous case left its timer set again. A leftover 278 at 200 ms would expire twice
        // within the 500 ms of a 122 case and add calls that are not expected.
        rig.timers.KillTimer(122);
        rig.timers.KillTimer(278);
        rig.Fire(c.timer, c.timer == 122 ? 500 : 200);
        // The order is part of the check: the dialog comes first, then the frames in the order of
        // emFrames. Read from the pages' own log, the lines lack the EmPages prefix they carry in
        // Work().
        std::vector<std::string> expected;
        if (c.dialogTakes)
            expected.push_back("EngineerDialogOnTimer " + std::to_string(c.timer));
        if (c.timer == 122) {
            expected.push_back("OnTimer engineer1 122");
            expected.push_back("OnTimer graph1 122");
        } else {
            expected.push_back("OnTimer engineer2 278");
        }
        EXPECT_EQ(pages.Calls(), expected);
    }
}

TEST(MainFrameMemoryWatch, SplitsOnceWhenALimitIsPassedAndStaysOff) {
    // Both limits are inclusive: exactly 1 GiB of working set or 3600000000 bytes of log is
    // allowed, and one byte more splits. Each case moves one value and keeps the other small, so
    // it is clear which limit acted.
    const struct {
        const char* name;
        int64_t workingSet;
        int64_t logSize;
        bool splits;
    } cases[] = {
        {"small", 200 << 20, 4, false},
        {"working set at 1 GiB", kGiB, 4, false},
        {"working set above 1 GiB", kGiB + 1, 4, true},
        {"log file at its limit", 200 << 20, 3600000000LL, false},
        {"log file above its limit", 200 << 20, 3600000001LL, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TimerRig rig;
        rig.host.loggingState = LumbrixDocHost::kStateConnected;
        rig.doc.Container().SetFrameStored(false);
        // Extends the file to the wanted size without writing data, so a log of 3.6 GB can be
        // tested without filling the disk.
        ASSERT_EQ(::truncate(rig.doc.GetLogPath().c_str(), c.logSize), 0); // sparse
        rig.workingSet = c.workingSet;
        rig.timers.SetTimer(CMainFrame::kMemoryWatchTimer, CMainFrame::kMemoryWatchPeriodMs);
        rig.timers.AdvanceBy(60000);
        EXPECT_EQ(Contains(rig.work, "Disconnect"), c.splits) << "the split ends the connection first";
        EXPECT_EQ(rig.timers.IsTimerSet(CMainFrame::kMemoryWatchTimer), !c.splits);
        // Ten more periods pass with the sizes unchanged. A watch that was still on would try to
        // split again each minute, so a single Disconnect shows that it went off.
        rig.timers.AdvanceBy(10 * 60000);
        EXPECT_EQ(std::count(rig.work.begin(), rig.work.end(), "Disconnect"), c.splits ? 1 : 0)
            << "one split, then the watch is off";
    }
}
