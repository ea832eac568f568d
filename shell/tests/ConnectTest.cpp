// Connect and disconnect of the application object on faked windows, timers
// and neighbours: the engine and the document are the real ones.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "ConnectRig.h"
#include "FindAllFlags.h"
#include "FakePeerWindow.h"
#include "GpsReceiver.h"
#include "ProgramFolder.h"
#include "TempDir.h"

namespace {

// These timers are looked up one by one after a failed connect and after a disconnect, and none
// may still be set. The auto clear and traffic check timers are not in the list; the
// StartProcessing test checks those itself.
const int kCaptureTimers[] = {CLumbrixApp::kViewRefreshTimer, CLumbrixApp::kMemoryWatchTimer,
                              CLumbrixApp::kWiFiStateTimer,   CLumbrixApp::kWiFiVoiceTimer,
                              CLumbrixApp::kWiFiQueueTimer,   CLumbrixApp::kXonTimer,
                              CLumbrixApp::kThroughputTimer};

// The three functions are static and work from their arguments alone, so no rig is needed. Mode
// and connection kind decide together: Logging gives engine mode 0 on one port but 8 on split
// ports, while UnitTestOnTarget stays at 0 on split ports too.
TEST(Connect, EngineModeTableAndChannelNames) {
    struct Case {
        LiveMode mode;
        int kind;
        bool variant;
        int engineMode;
        int targetIndex;
    };
    // Target index 2 needs both L1Validation and the second Kiva modem; HalvexUtLogging with the
    // same modem keeps 1. Replay and None give engine mode -1, yet their target index is still 1.
    // In the external modem row the variant flag goes with mode 0, where the first relay modem
    // without it gives 8.
    const Case cases[] = {
        {LiveMode::Logging, kConnOnePort, false, 0, 1},
        {LiveMode::Logging, kConnSplitL1Ps, false, 8, 1},
        {LiveMode::Logging, kConnRelayModem1, false, 8, 1},
        {LiveMode::Logging, kConnRelayModem2Ext, true, 0, 1},
        {LiveMode::L1Validation, kConnKivaModem1, false, 12, 1},
        {LiveMode::L1Validation, kConnKivaModem2, false, 12, 2},
        {LiveMode::HalvexUtLogging, kConnKivaModem2, false, 1, 1},
        {LiveMode::UnitTestOnTarget, kConnSplitL1Ps, false, 0, 1},
        {LiveMode::SplitSystem, kConnOnePort, false, 2, 1},
        {LiveMode::Dnt, kConnOnePort, false, 11, 1},
        {LiveMode::Replay, kConnOnePort, false, -1, 1},
        {LiveMode::None, kConnOnePort, false, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode) * 10 + c.kind);
        EXPECT_EQ(CLumbrixApp::EngineModeFor(c.mode, c.kind, c.variant), c.engineMode);
        EXPECT_EQ(CLumbrixApp::TargetIndexFor(c.mode, c.kind), c.targetIndex);
    }
    // The name follows the connection kind, and the variant flag drops the suffix of the external
    // modem: "LUMBRIX_ADB_TRC_M2_Ext" becomes "LUMBRIX_ADB_TRC". A split serial connection has no
    // such channel and gets an empty name.
    EXPECT_EQ(CLumbrixApp::TraceChannelNameFor(kConnRelayModem1, false), "LUMBRIX_ADB_TRC_M1");
    EXPECT_EQ(CLumbrixApp::TraceChannelNameFor(kConnRelayModem2, false), "LUMBRIX_ADB_TRC_M2");
    EXPECT_EQ(CLumbrixApp::TraceChannelNameFor(kConnRelayModem2Ext, false), "LUMBRIX_ADB_TRC_M2_Ext");
    EXPECT_EQ(CLumbrixApp::TraceChannelNameFor(kConnRelayModem2Ext, true), "LUMBRIX_ADB_TRC");
    EXPECT_EQ(CLumbrixApp::TraceChannelNameFor(kConnKivaModem2, false), "KIVA_LUMBRIX");
    EXPECT_EQ(CLumbrixApp::TraceChannelNameFor(kConnSplitL1Ps, false), "");
}

// Each row takes a fresh rig in the logging mode, spoils one thing and calls Connect. Whatever the
// step that failed, the state and mode must be as before, the link and the GPS off and no capture
// timer left, so that the user can correct the setting and try again.
TEST(Connect, EveryFailureAfterTheStateMachineAcceptedReturnsThePreviousState) {
    TempDir temp;
    // An ordinary file stands where a folder is expected. Creating anything below it fails for
    // every user, even one whom missing write permission would not stop.
    const std::string notAFolder = temp.File("file");
    ASSERT_TRUE(WriteWholeFile(notAFolder, "x"));
    // The mode is the one expected after the attempt, which is also the one the set-up leaves
    // behind. It defaults to Logging because ChooseLogging runs first in each row.
    struct Case {
        const char* name;
        std::function<void(CLumbrixApp&)> setUp;
        std::string message; // the start of the one message shown ("" none)
        LiveMode mode = LiveMode::Logging;
    };
    // The first set-up is empty because the rig already leaves both ports at -1, which means no
    // port. Port 0 asks for the automatic choice; the locator searches an empty device tree, finds
    // nothing and Connect ends without a message.
    const Case cases[] = {
        {"no PS port and no GPS port", [](CLumbrixApp&) {}, CLumbrixApp::kConnectFailedText},
        {"the engine cannot open the PS port",
         [](CLumbrixApp& a) { a.m_settings.comPort = 3998; }, CLumbrixApp::kConnectFailedText},
        {"the GPS port cannot be opened", [](CLumbrixApp& a) { a.m_settings.gpsComPort = 3999; },
         "Failed to start GPS, please check if GPS port is correct."},
        {"the auto-save folder is missing",
         [&](CLumbrixApp& a) {
             // The base name lies in a folder "missing" that is not created, so the folder check
             // fails before anything could be saved.
             a.m_settings.autoSaveEnabled = 1;
             a.m_settings.autoSaveBase = temp.File("missing/B");
         },
         "The path of auto save does not exist."},
        {"no USB port for the automatic choice", [](CLumbrixApp& a) { a.m_settings.comPort = 0; }, ""},
        {"replay mode", [](CLumbrixApp& a) { ASSERT_TRUE(a.m_loggingState.EnterMode(LiveMode::Replay)); },
         CLumbrixApp::kModeIncorrectText, LiveMode::Replay},
        {"the program folder cannot take the raw dump",
         [&](CLumbrixApp& a) {
             // Only the off-line parse writes the raw dump into the program folder, so both the
             // flag and the unusable folder are needed to reach this failure.
             a.m_bOfflineParse = true;
             SetProgramFolder(notAFolder);
         },
         "The raw data of the off-line parse cannot be recorded: the program folder " + notAFolder},
    };
    // The program folder belongs to the whole process and not to the rig, so a new rig does not
    // bring it back. It is remembered once, before a row can change it.
    const std::string programFolder = GetProgramFolder();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectRig rig;
        ASSERT_TRUE(rig.ChooseLogging());
        // An ASSERT inside a set-up leaves only the lambda. The replay row would then record its
        // failure and still go on to Connect.
        c.setUp(rig.app);
        // The state is read after the set-up, because a set-up may move it: the replay row enters
        // another mode.
        const LiveState stateBefore = rig.app.m_loggingState.State();
        const bool connected = rig.app.Connect(true, "", true, false);
        // The folder is put back before the checks. The ASSERT_EQ further down can leave the test,
        // and later tests would then run with a file as their program folder.
        SetProgramFolder(programFolder);

        EXPECT_FALSE(connected);
        EXPECT_EQ(rig.app.m_loggingState.State(), stateBefore);
        EXPECT_EQ(rig.app.m_loggingState.Mode(), c.mode);
        const std::vector<std::string> messages = rig.Messages();
        // An empty text means that nothing may be shown. Otherwise exactly one message is wanted,
        // and only its start is compared, since the text may go on with details.
        if (c.message.empty()) {
            EXPECT_TRUE(messages.empty());
        } else {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].substr(0, c.message.size()), c.message);
        }
        EXPECT_FALSE(rig.Doc().Engine().IsLinkActive());
        EXPECT_EQ(rig.app.m_bGpsRunning, 0);
        for (int id : kCaptureTimers)
            EXPECT_FALSE(rig.timers.IsTimerSet(id)) << id;
    }
}

// With the PS port at -1 the GPS port alone has to carry the connection. One rig goes through
// connect, a refused second connect, disconnect and a failed reconnect, so each part builds on the
// state the one before left.
TEST(Connect, GpsOnlyConnectionIsEstablishedASecondConnectIsRefusedAndDisconnectEndsIt) {
    ConnectRig rig;
    ASSERT_TRUE(rig.ChooseLogging());
    SilentPty gps;
    // The port stays -1 when the pseudo-terminal cannot be set up. The test stops here then, as -1
    // in the settings means no GPS port and Connect would fail for a reason that is not under
    // test.
    ASSERT_GE(gps.port, 0);
    rig.app.m_settings.gpsComPort = gps.port;

    ASSERT_TRUE(rig.app.Connect(true, "", true, false)) << ::testing::PrintToString(rig.Messages());
    EXPECT_EQ(rig.app.m_loggingState.State(), LiveState::Connected);
    EXPECT_TRUE(rig.Messages().empty());
    EXPECT_EQ(rig.app.m_bGpsRunning, 1);
    EXPECT_TRUE(rig.app.GpsReader().IsReceiving());
    EXPECT_TRUE(rig.Called("FinishConnectedState"));
    EXPECT_EQ(rig.timers.PeriodOf(CLumbrixApp::kViewRefreshTimer), 300);
    EXPECT_EQ(rig.timers.PeriodOf(CLumbrixApp::kMemoryWatchTimer), 60000);
    // The WiFi timers have no fixed period: it comes from the sample interval of the decoding
    // neighbour, unlike the 300 and 60000 above.
    for (int id : {CLumbrixApp::kWiFiStateTimer, CLumbrixApp::kWiFiVoiceTimer, CLumbrixApp::kWiFiQueueTimer})
        EXPECT_EQ(rig.timers.PeriodOf(id), rig.services.emDecoding.sampleInterval) << id;
    EXPECT_FALSE(rig.services.emDecoding.timersStopped);
    // The connection's description went into the information log once.
    EXPECT_TRUE(rig.Logged("Connect (online)."));
    EXPECT_TRUE(rig.Logged("GPS port: " + gps.device + "."));
    EXPECT_TRUE(rig.Logged("Logging mode. Online logging."));
    EXPECT_TRUE(rig.Doc().IsModified());

    // A second connect is refused without a word.
    rig.windows.calls.clear();
    // The recorded calls were cleared just before, so a FinishConnectedState found below could
    // only come from this second attempt. The refusal must also leave the running GPS receiver
    // alone.
    EXPECT_FALSE(rig.app.Connect(true, "", true, false));
    EXPECT_TRUE(rig.Messages().empty());
    EXPECT_FALSE(rig.Called("FinishConnectedState"));
    EXPECT_EQ(rig.app.m_loggingState.State(), LiveState::Connected);
    EXPECT_TRUE(rig.app.GpsReader().IsReceiving());

    // The end: no throughput line without a measured stretch of time.
    ASSERT_TRUE(rig.app.Disconnect("", false, ""));
    EXPECT_EQ(rig.app.m_loggingState.State(), LiveState::Disconnected);
    EXPECT_EQ(rig.app.m_bGpsRunning, 0);
    EXPECT_FALSE(rig.app.GpsReader().IsReceiving());
    EXPECT_TRUE(rig.Called("SetGpsStatusInvalid"));
    EXPECT_TRUE(rig.Called("MainFrameMessage 1137 send"));
    EXPECT_TRUE(rig.Logged("Disconnect (online)."));
    // LoggedStartingWith gives "" when no line matches. The inequality therefore asks for a byte
    // count line, whatever its number, and the equality after it asks that no throughput line
    // exists.
    EXPECT_NE(rig.LoggedStartingWith("Get L1 bytes: "), "");
    EXPECT_EQ(rig.LoggedStartingWith("Average throughput"), "");
    for (int id : kCaptureTimers)
        EXPECT_FALSE(rig.timers.IsTimerSet(id)) << id;
    EXPECT_TRUE(rig.services.emDecoding.timersStopped);

    // Once disconnected, a reconnect goes past the state check.
    rig.windows.calls.clear();
    rig.app.m_settings.gpsComPort = -1;
    // Without any port the attempt must fail, and the message is the proof wanted here: the
    // refused connect above was silent, so a shown failure text means the state check was passed.
    // The state falls back to Disconnected, where this attempt began, and not to ModeReady.
    EXPECT_FALSE(rig.app.Connect(true, "", true, true));
    EXPECT_EQ(rig.Messages(), std::vector<std::string>{CLumbrixApp::kConnectFailedText});
    EXPECT_EQ(rig.app.m_loggingState.State(), LiveState::Disconnected);
}

// The notification is tried once without and once with a window of the expected class. A missing
// window costs a message only: Connect and Disconnect have to succeed in both passes.
TEST(Connect, TheDspLoggingProgramIsToldOfConnectAndDisconnectWhenItRuns) {
    for (bool running : {false, true}) {
        SCOPED_TRACE(running);
        ConnectRig rig;
        ASSERT_TRUE(rig.ChooseLogging());
        SilentPty gps;
        // The silent GPS port is there to make the connection succeed; without it Connect would
        // roll back and the messages would be different ones.
        rig.app.m_settings.gpsComPort = gps.port;
        rig.app.m_settings.qbrConnectNotify = 1;
        // The pointer lets the peer exist in the second pass only. It has to be created before
        // Connect looks for it and to live until its received bytes are compared.
        std::unique_ptr<FakePeerWindow> peer;
        if (running)
            peer = std::make_unique<FakePeerWindow>(CLumbrixApp::kDspLoggingClass, "");
        ASSERT_TRUE(rig.app.Connect(true, "", true, false));
        ASSERT_TRUE(rig.app.Disconnect("", false, ""));
        if (running) {
            EXPECT_TRUE(rig.Messages().empty());
            // Connect: data word 4 with the index of the current dump (1:
            // none); disconnect: data word 4 alone.
            const std::string expected("\x04\0\0\0\x04\0\0\0\x01\0\0\0\x04\0\0\0\0\0\0\0", 20);
            // The 20 bytes are five little-endian 32-bit words: 4, 4, 1 from connect and 4, 0 from
            // disconnect. The expected string is built with its length, as it would otherwise end
            // at the first zero byte.
            EXPECT_EQ(peer->Received(), expected);
        } else {
            const std::vector<std::string> expected{"Failed to send \"Connect\" command to QBR.",
                                                    "Failed to send \"Disconnect\" command to QBR."};
            EXPECT_EQ(rig.Messages(), expected);
        }
    }
}

TEST(Connect, RelayCommandsThatAreNotSentAreReportedAndTheirWaitsKeepTheWindowsAlive) {
    ConnectRig rig;
    ASSERT_TRUE(rig.ChooseLogging());
    // The rig switches the relay notification off; this test needs it on, with a connection kind
    // that goes over the relay.
    rig.app.m_settings.connMode = kConnRelayModem2;
    rig.app.m_settings.relayConnectNotify = 1;
    // The relay link does not exist here: the engine cannot connect.
    EXPECT_FALSE(rig.app.Connect(true, "", true, false));
    // The channel name is set although the connect failed. It is the one the name table gives for
    // this kind without the variant flag.
    EXPECT_EQ(rig.app.m_strSimulatorName, "LUMBRIX_ADB_TRC_M2");
    // No relay runs and none can be started from our folders.
    const std::vector<std::string> expected{"Failed to execute: Relayon\n",
                                            "Failed to send \"Connect\" command to Relayon.",
                                            CLumbrixApp::kConnectFailedText,
                                            "Failed to execute: Relayon\n",
                                            "Failed to send \"Disconnect\" command to Relayon."};
    // The order shows the rollback: starting the relay and telling it of the connect fail, yet the
    // engine is still tried. After the engine's failure the relay is told of the disconnect too,
    // which first tries to start it once more.
    EXPECT_EQ(rig.Messages(), expected);
    // There are two waits, as many as the attempts to start the relay. They go through the windows
    // object, so the user interface is served meanwhile.
    EXPECT_EQ(rig.windows.Count("WaitKeepingUiAlive 1000"), 2u);
    EXPECT_EQ(rig.app.m_loggingState.State(), LiveState::ModeReady);
}

// The document remembers the modification time of the database it read, and Connect compares it
// with the file on disk. The test works on a copy so that the shared sample keeps its own time.
TEST(Connect, ADatabaseChangedSinceLoadingOffersANewProjectAndConnectsNothing) {
    ConnectRig rig;
    TempDir temp;
    const std::string db = temp.File("copy.db");
    ASSERT_TRUE(WriteWholeFile(db, ReadWholeFile(LUMBRIX_SAMPLE_DB)));
    rig.app.m_settings.databasePath = db;
    ASSERT_TRUE(rig.ChooseLogging());
    // A later modification time than the one the document read.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
    // The first entry, the access time, is left as it is; only the modification time is moved.
    ASSERT_EQ(::utimensat(AT_FDCWD, db.c_str(), times, 0), 0);
    rig.windows.yesNoAnswer = true;
    // Connect returns false even though the answer is yes: the new project is only posted as a
    // command and comes later, so the state stays ModeReady.
    EXPECT_FALSE(rig.app.Connect(true, "", true, false));
    EXPECT_TRUE(rig.Called(std::string("AskYesNo ERROR: ") + CLumbrixApp::kDatabaseModifiedText));
    EXPECT_TRUE(rig.Called("PostCommand 40012"));
    EXPECT_EQ(rig.app.m_loggingState.State(), LiveState::ModeReady);
}

// OnDisconnect has two outcomes, depending on whether the statistics request went out. The setting
// is switched on after connecting, since only the end is of interest here.
TEST(Connect, DisconnectWithAutoReadStatisticsLeavesItToTheRetrieval) {
    ConnectRig rig;
    ASSERT_TRUE(rig.ChooseLogging());
    SilentPty gps;
    rig.app.m_settings.gpsComPort = gps.port;
    ASSERT_TRUE(rig.app.Connect(true, "", true, false));
    rig.app.m_settings.autoReadStatistics = 1;
    // With the request sent, the link is still needed for the answer, so the state must remain
    // Connected after OnDisconnect.
    rig.windows.statisticsRequestSent = true;
    rig.app.OnDisconnect();
    EXPECT_TRUE(rig.Called("CancelConnectionDialog"));
    EXPECT_EQ(rig.app.m_loggingState.State(), LiveState::Connected);
    // When no request could be sent there is nothing to wait for, and the same call disconnects at
    // once.
    rig.windows.statisticsRequestSent = false;
    rig.app.OnDisconnect();
    EXPECT_EQ(rig.app.m_loggingState.State(), LiveState::Disconnected);
}

// StartProcessing and StopProcessing are called directly, without a connection, so the timers seen
// here are their work and not that of Connect.
TEST(CaptureControl, ProcessingStartsAndStopsTheCaptureTimers) {
    ConnectRig rig;
    ASSERT_TRUE(rig.ChooseLogging());
    // The auto clear choice belongs to the windows; its timer is expected below with this choice
    // in place.
    rig.windows.autoClearIndex = 2;
    rig.app.StartProcessing();
    EXPECT_TRUE(rig.Messages().empty());
    EXPECT_EQ(rig.timers.PeriodOf(CLumbrixApp::kViewRefreshTimer), 300);
    EXPECT_EQ(rig.timers.PeriodOf(CLumbrixApp::kMemoryWatchTimer), 60000);
    for (int id : {CLumbrixApp::kXonTimer, CLumbrixApp::kAutoClearTimer, CLumbrixApp::kTrafficCheckTimer,
                   CLumbrixApp::kThroughputTimer})
        EXPECT_TRUE(rig.timers.IsTimerSet(id)) << id;
    rig.app.StopProcessing();
    for (int id : {CLumbrixApp::kViewRefreshTimer, CLumbrixApp::kMemoryWatchTimer, CLumbrixApp::kXonTimer,
                   CLumbrixApp::kAutoClearTimer, CLumbrixApp::kTrafficCheckTimer, CLumbrixApp::kThroughputTimer})
        EXPECT_FALSE(rig.timers.IsTimerSet(id)) << id;
    // Stopping also puts the throughput display back to zeros, so that no old rate stays on the
    // screen.
    EXPECT_TRUE(rig.Called("ShowThroughput 0 0 0"));
}

TEST(CaptureControl, ReplayPausesOnceAndStops) {
    ConnectRig rig;
    ASSERT_TRUE(rig.ChooseLogging());
    // The event takes the state machine to ReplayReady without a log being opened; the target
    // tools are fakes that just record the calls.
    ASSERT_TRUE(rig.app.m_loggingState.Transit(StateEvent::ChooseReplay));
    rig.app.StartConnectionThreads(false);
    EXPECT_EQ(rig.app.m_loggingState.State(), LiveState::Replaying);
    EXPECT_TRUE(rig.timers.IsTimerSet(CLumbrixApp::kViewRefreshTimer));
    // The second pause finds the replay paused already and must not reach the target tools again,
    // so SuspendReplay is counted once.
    rig.app.PauseReplay();
    rig.app.PauseReplay();
    EXPECT_EQ(rig.services.targetTools.log.CountNamed("SuspendReplay"), 1u);
    EXPECT_EQ(rig.app.m_loggingState.State(), LiveState::ReplayPaused);
    EXPECT_FALSE(rig.timers.IsTimerSet(CLumbrixApp::kWiFiStateTimer));
    // Resuming starts no thread again.
    rig.app.StartConnectionThreads(true);
    EXPECT_EQ(rig.services.targetTools.log.CountNamed("StartReplay"), 1u);
    EXPECT_EQ(rig.services.targetTools.log.CountNamed("ResumeReplay"), 1u);
    // The replay is running again at this point. Stopping returns to ReplayReady, from which it
    // could be started anew.
    rig.app.StopReplay();
    EXPECT_EQ(rig.app.m_loggingState.State(), LiveState::ReplayReady);
    EXPECT_FALSE(rig.timers.IsTimerSet(CLumbrixApp::kViewRefreshTimer));
    EXPECT_EQ(rig.services.targetTools.log.CountNamed("StopReplay"), 1u);
}

TEST(CaptureControl, AFailedReplayStartRollsBack) {
    ConnectRig rig;
    ASSERT_TRUE(rig.ChooseLogging());
    ASSERT_TRUE(rig.app.m_loggingState.Transit(StateEvent::ChooseReplay));
    // The fake tools refuse to start. By then the state and the timers may have been changed
    // already, so the test wants ReplayReady back and the refresh timer off.
    rig.services.targetTools.replayStarts = false;
    rig.app.StartConnectionThreads(false);
    EXPECT_EQ(rig.Messages(), std::vector<std::string>{"Failed to start the replay thread."});
    EXPECT_EQ(rig.app.m_loggingState.State(), LiveState::ReplayReady);
    EXPECT_FALSE(rig.timers.IsTimerSet(CLumbrixApp::kViewRefreshTimer));
}

TEST(CaptureControl, EveryFindAllMustBeIdle) {
    ConnectRig rig;
    // Each flag is cleared alone, so a check that forgot one of the three searches would fail in
    // that pass. The flags are global and are set to true again before the next pass, which also
    // keeps later tests unaffected.
    for (std::atomic<bool>* flag : {&g_traceL1FindAllIdle, &g_tracePsFindAllIdle, &g_traceSysFindAllIdle}) {
        rig.windows.calls.clear();
        *flag = false;
        EXPECT_FALSE(rig.app.CheckSearchThreadIdle());
        EXPECT_EQ(rig.app.CloseAllViews(), 0);
        *flag = true;
        // The calls are cleared at the start of the pass, so the two messages are one from the
        // idle check and one from the refused closing of the views.
        EXPECT_EQ(rig.Messages().size(), 2u);
    }
    EXPECT_TRUE(rig.app.CheckSearchThreadIdle());
}

TEST(CaptureControl, UsbPortDefaults) {
    ConnectRig rig;
    // Two devices are put into the fake tree. Ports 2000 and 1000 of the table reach them, and
    // 3999 matches neither.
    rig.sysfs.AddUsbPort("ttyACM0", "1-1", "0e8d", "2000", 0, 1, "cdc_acm");
    rig.sysfs.AddUsbPort("ttyUSB0", "1-2", "1004", "6000", 0, 1, "voredara", true);
    rig.app.m_strSysRoot = rig.sysfs.sys;
    rig.app.m_strDevRoot = rig.sysfs.dev;
    // Baud rate, flow control and the ask flag go in by reference and are changed in place, hence
    // a value before and a wanted value for each.
    struct Case {
        int port;
        int baud, flow;
        bool ask;
        int wantBaud, wantFlow;
        bool wantAsk;
        const char* message;
    };
    const char* targetText = "Target USB port is detected.\n\nUse hardware flow control as default.";
    const char* lgText = "LG USB port is detected, \n\nUse hardware flow control and baudrate 115200 as default.";
    // The first row keeps 921600 and moves flow 2 to 1; the LG row also lowers the rate to 115200.
    // Without ask nothing is touched. Values that are already the defaults bring no message but
    // still clear the flag, and an unknown port leaves it set, so the question remains open.
    const Case cases[] = {
        {2000, 921600, 2, true, 921600, 1, false, targetText},
        {2000, 921600, 2, false, 921600, 2, false, nullptr},
        {1000, 921600, 2, true, 115200, 1, false, lgText},
        {1000, 115200, 1, true, 115200, 1, false, nullptr},
        {3999, 921600, 2, true, 921600, 2, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port * 10 + c.ask);
        rig.windows.calls.clear();
        int baud = c.baud, flow = c.flow;
        bool ask = c.ask;
        rig.app.ApplyUsbPortDefaults(c.port, baud, flow, ask);
        EXPECT_EQ(baud, c.wantBaud);
        EXPECT_EQ(flow, c.wantFlow);
        EXPECT_EQ(ask, c.wantAsk);
        EXPECT_EQ(rig.Messages(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    }
}

} // namespace

namespace {

// LogConnectionDescription is called without Connect, so kinds whose links do not exist here can
// be described too, and no port is opened.
TEST(ConnectionLog, DescriptionLinesFollowModeAndConnectionKind) {
    struct Case {
        LiveMode mode;
        int kind;
        bool offline;
        int flowControl;
        std::vector<std::string> lines; // after the version lines
    };
    // The device names come from the port numbers by the same mapping as in the application, which
    // keeps the expected texts free of fixed paths.
    const std::string uart = ComPortToDevice(1), uartL1 = ComPortToDevice(2);
    // Flow control 1 reads Hardware and 2 Software. SplitSystem gets neither a mode text nor a
    // port line, and the Kiva line has no port or baud rate. The L1 rate of 115200 is set neither
    // by the rig nor by this test.
    const Case cases[] = {
        {LiveMode::Logging, kConnOnePort, false, 1,
         {"Logging mode. Online logging.", "Use UART -- Port: " + uart + ", baudrate: 921600, flow control: Hardware."}},
        {LiveMode::L1Validation, kConnSplitL1Ps, true, 2,
         {"L1 Validation mode. Offline logging.",
          "Use UART (Split L1/PS) -- PS port: " + uart + ", PS baudrate: 921600, PS flow control: Software; L1 port: " +
              uartL1 + ", L1 baudrate: 115200, L1 flow control: Software."}},
        {LiveMode::SplitSystem, kConnOnePort, true, 1, {"Offline logging."}},
        {LiveMode::Logging, kConnKivaModem2, false, 2, {"Logging mode. Online logging.",
                                                         "Use Kiva mode logging (MD 2), flow control: Software."}},
        {LiveMode::Dnt, kConnRelayModem2Ext, false, 1,
         {"DNT mode. Online logging.", "Use Smart Phone USB Logging (MD 2 external modem)."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode) * 10 + c.kind);
        ConnectRig rig;
        ASSERT_TRUE(rig.ChooseLogging());
        RegData& s = rig.app.m_settings;
        s.comPort = 1;
        s.l1ComPort = 2;
        s.connMode = c.kind;
        s.flowControl = c.flowControl;
        // The mode is changed directly after ChooseLogging has opened the document, so every row
        // uses the same kind of document whatever its mode.
        ASSERT_TRUE(rig.app.m_loggingState.SetMode(static_cast<int>(c.mode)));
        rig.app.m_bOfflineParse = c.offline;
        // Opening the document may have logged lines of its own; they would stand before the
        // description and upset the check of the first line.
        rig.Doc().Hub().GetInfoDB().Clear();
        rig.app.LogConnectionDescription();
        std::vector<std::string> lines = rig.InfoLines();
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0].rfind("DataBase version -- ", 0), 0u) << lines[0];
        EXPECT_EQ(lines[0].back(), '.');
        const auto version = std::find(lines.begin(), lines.end(), "Lumbrix version: 3.1352.00.");
        // This has to stop the test: the next step takes the position after the found line, which
        // does not exist when the search ended at the end.
        ASSERT_NE(version, lines.end());
        // The serial port's driver line may come first (when the system can read it).
        std::vector<std::string> rest(version + 1, lines.end());
        rest.erase(std::remove_if(rest.begin(), rest.end(),
                                  [](const std::string& l) { return l.rfind("Driver version", 0) == 0; }),
                   rest.end());
        EXPECT_EQ(rest, c.lines);
    }
}

// A connect and a disconnect come first, to fill the log and to reach Disconnected. The count is
// checked before clearing, since an empty log would prove nothing; afterwards no timer may run, as
// there was no capture to restart.
TEST(ConnectionLog, ClearAndRestartWhileDisconnectedEmptiesTheDocumentAndStartsNothing) {
    ConnectRig rig;
    ASSERT_TRUE(rig.ChooseLogging());
    SilentPty gps;
    rig.app.m_settings.gpsComPort = gps.port;
    ASSERT_TRUE(rig.app.Connect(true, "", true, false));
    ASSERT_TRUE(rig.app.Disconnect("", false, ""));
    ASSERT_GT(rig.Doc().Hub().GetInfoDB().GetCount(), 0);
    rig.app.ClearAndRestart();
    EXPECT_EQ(rig.Doc().Hub().GetInfoDB().GetCount(), 0);
    EXPECT_EQ(rig.app.m_loggingState.State(), LiveState::Disconnected);
    EXPECT_FALSE(rig.timers.IsTimerSet(CLumbrixApp::kViewRefreshTimer));
}

} // namespace
