/*
 * Checks how the program starts, changes mode and ends. Start puts a program name before the
 * arguments and runs InitInstance, which acts on the argument it finds: a log, a workspace, an
 * automation file, a database or a registration request. Results are read from the logging state
 * and from the records of the fake windows and workspace commands. Messages to other programs are
 * caught by PeerListener objects, whose callbacks store them under a mutex. Several tests use real
 * files in the program folder, because start and exit work on that folder.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <mutex>

#include "CLumbrixApp.h"
#include "CTwoRecentFileList.h"
#include "ChildFrameCloseRule.h"
#include "FakeAppWindows.h"
#include "IniFile.h"
#include "PeerListener.h"
#include "ProgramFolder.h"
#include "TempDir.h"

namespace {

class StartUpTest : public testing::Test {
protected:
    void SetUp() override {
        app.SetWindows(&windows);
        app.SetWorkspaceCommands(&workspaces);
        // The database file exists, but its path is not put into the settings here; tests that
        // need it for a mode do that themselves.
        database = temp.File("target.db");
        ASSERT_TRUE(WriteWholeFile(database, "db"));
    }
    // Takes the arguments by value because the program name is inserted in front, as in the
    // argument list of a real process.
    void Start(std::vector<std::string> args) {
        args.insert(args.begin(), "lumbrix");
        app.InitInstance(args);
    }
    TempDir temp;
    std::string database;
    FakeAppWindows windows;
    FakeWorkspaceCommands workspaces;
    CLumbrixApp app;
};

TEST_F(StartUpTest, NoArgumentsChooseNoMode) {
    Start({});
    EXPECT_EQ(app.m_loggingState.State(), LiveState::Idle);
    EXPECT_EQ(app.m_bModeChosen, 0);
    EXPECT_TRUE(windows.openedPaths.empty());
}

TEST_F(StartUpTest, LogArgumentOpensTheLogWithoutAsking) {
    const std::string log = temp.File("capture.lmg");
    Start({log});
    EXPECT_EQ(app.m_loggingState.State(), LiveState::LogOpen);
    EXPECT_EQ(windows.openedPaths, std::vector<std::string>{log});
    EXPECT_FALSE(windows.Called("AskOpenLogPath"));

    // The ending is compared with its case: capture.LMG opens nothing and leaves the program idle.
    // A second app is used because the first already has a log open.
    CLumbrixApp other;
    FakeAppWindows w;
    other.SetWindows(&w);
    other.InitInstance({"lumbrix", temp.File("capture.LMG")});
    EXPECT_EQ(other.m_loggingState.State(), LiveState::Idle);
    EXPECT_TRUE(w.openedPaths.empty());
}

TEST_F(StartUpTest, WorkspaceArgumentIsKeptForTheFirstModeChoice) {
    Start({temp.File("bench.csw")});
    EXPECT_EQ(workspaces.opened, std::vector<std::string>{temp.File("bench.csw") + " apply errors"});
    EXPECT_TRUE(app.m_bWorkspaceChosen);
    app.m_settings.databasePath = database;
    app.OnModeCommand(40012);
    // The count is still 1 after the mode command, so the workspace from the command line serves
    // that first choice and no other is opened.
    EXPECT_EQ(workspaces.opened.size(), 1u);
}

TEST_F(StartUpTest, PcNameStartsHalvexUtLoggingOnThatDatabase) {
    const std::string db = temp.File("sim_PC");
    ASSERT_TRUE(WriteWholeFile(db, "db"));
    Start({db});
    // The path given as argument becomes the database setting, though no test code has set one,
    // and the same path is opened as the document.
    EXPECT_EQ(app.m_settings.databasePath, db);
    EXPECT_EQ(app.m_loggingState.Mode(), LiveMode::HalvexUtLogging);
    EXPECT_EQ(windows.openedPaths, std::vector<std::string>{db});
}

TEST_F(StartUpTest, AutomationFileModeWords) {
    // One row per word that the automation file can yield. clearsConnect makes the fake parser
    // switch the automatic connect off; connects and batch say which of the two follow-up commands
    // must go out.
    struct Case {
        std::string word;
        bool clearsConnect;
        LiveMode mode;
        bool connects;
        bool batch;
    };
    // An empty word means plain logging, and it connects unless the file has cleared that.
    // OpenDump also selects logging but starts the dump batch in place of a connection. The last
    // entry is no mode word at all: it leaves the mode at None and its text is shown to the user.
    const Case cases[] = {
        {"", false, LiveMode::Logging, true, false},
        {"", true, LiveMode::Logging, false, false},
        {"UnitTestonTarget", false, LiveMode::UnitTestOnTarget, true, false},
        {"L1Validation", false, LiveMode::L1Validation, true, false},
        {"DNT", false, LiveMode::Dnt, true, false},
        {"OpenDump", false, LiveMode::Logging, false, true},
        {"Failed to open the settings file.", false, LiveMode::None, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        // A fresh app and fresh fakes for each row, since the mode and the recorded calls would
        // otherwise carry over.
        CLumbrixApp a;
        FakeAppWindows w;
        FakeWorkspaceCommands ws;
        ws.modeWord = c.word;
        ws.clearsAutoConnect = c.clearsConnect;
        a.SetWindows(&w);
        a.SetWorkspaceCommands(&ws);
        a.m_settings.databasePath = database;
        a.InitInstance({"lumbrix", temp.File("bench.ini")});
        EXPECT_EQ(ws.parsed, std::vector<std::string>{temp.File("bench.ini")});
        EXPECT_EQ(a.m_loggingState.Mode(), c.mode);
        // Called returns a bool, so this checks both that the connect command went out and, in
        // other rows, that it did not.
        EXPECT_EQ(w.Called("RunCommand 32775"), c.connects);
        EXPECT_EQ(w.Called("StartDumpBatch"), c.batch);
        if (c.mode == LiveMode::None) {
            EXPECT_TRUE(w.Called("ShowMessage " + c.word));
        }
    }
}

TEST_F(StartUpTest, RegisterTriesTheClassThenWithClassName) {
    std::mutex mutex;
    // Declared before the listeners, so it outlives the callbacks that write to it.
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> got;
    auto record = [&](uint32_t word, const std::vector<uint8_t>& data) {
        std::lock_guard<std::mutex> lock(mutex);
        got.emplace_back(word, data);
        return 0u;
    };
    PeerListener hub("MeridianClassName", record);
    PeerListener quadle("QuadleClassName", record);
    // Both must be listening before Start, because the first registration is already sent from
    // InitInstance.
    ASSERT_TRUE(hub.IsListening() && quadle.IsListening());
    Start({"-reg", "Meridian"});
    EXPECT_EQ(app.m_strRegisterClass, "Meridian");
    EXPECT_EQ(app.m_loggingState.State(), LiveState::Idle);
    // The peer listens as QuadleClassName, so the short name is found only with ClassName added.
    EXPECT_TRUE(app.RegisterWithWindow("Quadle"));
    {
        const uint32_t h = app.MainWindowHandle();
        // The main window handle travels as four bytes, lowest first: 0x01020304 would arrive as
        // 04 03 02 01.
        const std::vector<uint8_t> handle{static_cast<uint8_t>(h), static_cast<uint8_t>(h >> 8),
                                          static_cast<uint8_t>(h >> 16), static_cast<uint8_t>(h >> 24)};
        std::lock_guard<std::mutex> lock(mutex);
        ASSERT_EQ(got.size(), 2u);
        // The word in front of the handle differs by peer: 0 for Meridian, 3 for Quadle.
        EXPECT_EQ(got[0], std::make_pair(0u, handle));
        EXPECT_EQ(got[1], std::make_pair(3u, handle));
    }
    EXPECT_FALSE(windows.Called("ShowMessage Can't find the window : MeridianClassName."));

    EXPECT_FALSE(app.RegisterWithWindow("Nobody"));
    EXPECT_TRUE(windows.Called("ShowMessage Can't find the window : NobodyClassName."));
    // A name that already ends in ClassName does not get it twice: the message is the same as
    // before, so its count rises to 2.
    EXPECT_FALSE(app.RegisterWithWindow("NobodyClassName"));
    EXPECT_EQ(windows.Count("ShowMessage Can't find the window : NobodyClassName."), 2u);
}

TEST_F(StartUpTest, ExitClosesTheRelayWindowsItStarted) {
    std::mutex mutex;
    std::vector<uint32_t> words;
    PeerListener relay("RelayonClassName", "relay 1", [&](uint32_t word, const std::vector<uint8_t>& data) {
        std::lock_guard<std::mutex> lock(mutex);
        words.push_back(word);
        EXPECT_TRUE(data.empty());
        return 0u;
    });
    ASSERT_TRUE(relay.IsListening());
    // The app remembers a relay by its socket path, and that is where ExitInstance sends the close
    // word, with no data.
    app.m_relayWindows.push_back(relay.SocketPath());
    app.ExitInstance();
    std::lock_guard<std::mutex> lock(mutex);
    // Read straight after ExitInstance without waiting, so the relay must have handled the message
    // by the time that call returns.
    EXPECT_EQ(words, std::vector<uint32_t>{CLumbrixApp::kPeerCloseWindow});
}

TEST_F(StartUpTest, ModeCommandStopsWhileAViewStaysOpen) {
    app.m_settings.databasePath = database;
    ASSERT_TRUE(app.OnModeCommand(40012));
    ASSERT_NE(app.CurrentDocument(), nullptr);
    // The user keeps the log open.
    windows.framesStayOpen = true;
    const size_t opened = windows.openedPaths.size();
    // The result is true although the mode stays as it was: the command was recognised, but it
    // stops when the open view refuses to close. The last check shows the other case, a command
    // that is no mode choice and returns false.
    EXPECT_TRUE(app.OnModeCommand(40421));
    EXPECT_EQ(windows.openedPaths.size(), opened);
    EXPECT_EQ(app.m_loggingState.Mode(), LiveMode::Logging);
    EXPECT_FALSE(app.OnModeCommand(32775));
}

TEST_F(StartUpTest, UpdateConfigAndParseOption) {
    // The result of the mkdir that follows is not checked, so a folder that is already there does
    // no harm.
    const std::string folder = GetProgramFolder();
    ::mkdir((folder + "/Uplift").c_str(), 0700);
    Start({});
    EXPECT_FALSE(app.m_bUpdateCheckDisabled);
    EXPECT_TRUE(app.m_bParseL1);
    ASSERT_TRUE(WritePrivateProfileString("UPDATE_CONFIG", "check_update", "never", folder + "/Uplift/Uplift.ini"));
    ASSERT_TRUE(WritePrivateProfileString("LUMBRIX_PARSE_L1", "parse_L1", "0", folder + "/config.ini"));
    // One call reads both files: "never" in Uplift.ini turns the update check off, and "0" in
    // config.ini turns the layer-1 parsing off.
    app.ReadUpdateConfig();
    EXPECT_TRUE(app.m_bUpdateCheckDisabled);
    EXPECT_FALSE(app.m_bParseL1);
}

TEST_F(StartUpTest, ExitRemovesTheExtractedCodecCopyAndScratchFiles) {
    const std::string folder = GetProgramFolder();
    const std::string scratch = folder + "/dmp.tmp.files";
    ASSERT_EQ(::mkdir(scratch.c_str(), 0700), 0);
    ASSERT_TRUE(WriteWholeFile(scratch + "/Lumbrix_DB.tmp", "x"));
    ASSERT_TRUE(WriteWholeFile(scratch + "/RUZIRU.dll", "x"));
    const std::string copy = folder + "/ruziru_1.so";
    ASSERT_TRUE(WriteWholeFile(copy, "x"));
    // The path names a copy inside the program folder. Exit removes that copy and also the scratch
    // folder, which has to be emptied of its two files first.
    app.m_strRuzIruPath = copy;
    app.m_bRuzIruLoaded = true;
    app.ExitInstance();
    struct stat st {};
    // stat returns non-zero once the path no longer exists.
    EXPECT_NE(::stat(copy.c_str(), &st), 0);
    EXPECT_NE(::stat(scratch.c_str(), &st), 0);

    // Folder and name must both fit. The right name in another folder is refused, and so is
    // codec.so in the program folder.
    EXPECT_FALSE(IsExtractedCodecCopy(temp.File("ruziru_1.so"), folder));
    EXPECT_TRUE(IsExtractedCodecCopy(folder + "/ruziru_2.so", folder));
    EXPECT_FALSE(IsExtractedCodecCopy(folder + "/codec.so", folder));
}

TEST(ChildFrameCloseRuleTest, ByViewKey) {
    using A = ChildFrameCloseAction;
    const A keep{};
    const A l1{true, true, false, true};
    const A sys{true, false, true, true};
    // The limits are tried on both sides. Keys up to 2, and 99, keep the frame even when it is
    // closable. Keys 3 and 22 act only when it is closable, whereas 23, 50 and 98 act without
    // that. 100 and 150 give the system action, again without needing it.
    const struct {
        int key;
        bool closable;
        A action;
    } cases[] = {
        {-1, false, keep}, {-1, true, keep}, {0, false, keep}, {0, true, keep},   {1, true, keep},
        {2, false, keep},  {2, true, keep},  {3, false, keep}, {3, true, l1},     {22, false, keep},
        {22, true, l1},    {23, false, l1},  {50, false, l1},  {98, false, l1},   {99, false, keep},
        {99, true, keep},  {100, false, sys}, {150, false, sys}, {150, true, sys},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChildFrameCloseRule(c.key, c.closable), c.action) << c.key << " " << c.closable;
}

} // namespace

namespace {

TEST_F(StartUpTest, OpenedLogsReachTheRecentList) {
    app.CreateRecentLists();
    // Six logs go into a list of four, newest first: log6 is at index 0, log3 at index 3, and log1
    // and log2 have dropped out.
    for (int i = 1; i <= 6; ++i) {
        app.m_strCmdLineLogPath = temp.File("log" + std::to_string(i) + ".lmg");
        app.OnModeCommand(40008);
    }
    // A second app reads the list back while the first still exists and has not run ExitInstance,
    // so entries must be stored as each log is opened.
    CLumbrixApp again;
    again.CreateRecentLists();
    ASSERT_EQ(again.RecentLogs()->GetSize(), 4);
    EXPECT_EQ((*again.RecentLogs())[0], temp.File("log6.lmg"));
    EXPECT_EQ((*again.RecentLogs())[3], temp.File("log3.lmg"));
}

} // namespace

namespace {

TEST_F(StartUpTest, DspLoggingProgramIsToldTheIndex) {
    EXPECT_FALSE(app.NotifyDspLogging(true)); // not running

    std::mutex mutex;
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> got;
    PeerListener dsp(CLumbrixApp::kDspLoggingClass, [&](uint32_t word, const std::vector<uint8_t>& data) {
        std::lock_guard<std::mutex> lock(mutex);
        got.emplace_back(word, data);
        return 0u;
    });
    ASSERT_TRUE(dsp.IsListening()) << dsp.Error();
    // The index comes from the dump name after the auto-save base: /l/base and /l/base_12.dmp give
    // 12, sent as the bytes 12 0 0 0. Both fields must be set before the call.
    app.m_strAutoSaveBase = "/l/base";
    app.m_strRawDumpFile = "/l/base_12.dmp";
    EXPECT_TRUE(app.NotifyDspLogging(true));
    EXPECT_TRUE(app.NotifyDspLogging(false));
    // This name does not begin with the base, so no index can be taken from it and 1 is sent.
    app.m_strRawDumpFile = "/l/other_12.dmp";
    EXPECT_TRUE(app.NotifyDspLogging(true));
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].first, 4u);
    EXPECT_EQ(got[0].second, (std::vector<uint8_t>{12, 0, 0, 0}));
    // The call with false sends its message too, but without an index.
    EXPECT_TRUE(got[1].second.empty());
    EXPECT_EQ(got[2].second, (std::vector<uint8_t>{1, 0, 0, 0}));
}

} // namespace

#include "FakeShellServices.h"

namespace {

TEST_F(StartUpTest, ViewLibrariesGetTheResourceIdAndFreeTheirTemplates) {
    FakeShellServices services;
    // The services must be set before Start, because the resource id is handed to the view
    // libraries during InitInstance.
    app.SetServices(&services.services);
    Start({});
    app.ExitInstance();
    std::string log;
    // Joining the calls into one text turns their order into positions, so a smaller find result
    // means an earlier call.
    for (const std::string& call : services.log.Calls())
        log += call + "\n";
    const size_t setRes = log.find("LoadAnalysis.setResID 132");
    const size_t setRes2 = log.find("SoftwareTrace.SetResID 132");
    const size_t free1 = log.find("LoadAnalysis.freeUsedDocTemplate");
    const size_t free2 = log.find("SoftwareTrace.freeUsedDocTemplate");
    const size_t bm = log.find("BusMonitor.DeleteDocTemplate");
    EXPECT_NE(setRes, std::string::npos) << log;
    EXPECT_NE(setRes2, std::string::npos) << log;
    // This has to stop the test on failure: npos is the largest value, so a missing call would
    // pass the order check below.
    ASSERT_NE(free1, std::string::npos) << log;
    EXPECT_LT(setRes, free1);
    EXPECT_NE(free2, std::string::npos);
    EXPECT_NE(bm, std::string::npos);
}

} // namespace
