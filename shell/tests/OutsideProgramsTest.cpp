/*
 * Tests how the application starts other programs and exchanges messages with their windows. Peer
 * programs are linked into the program folder and write what they received to a report file, whose
 * path they take from an environment variable. That variable therefore has to be set before the
 * launch, and the test then polls for the report. Windows of programs that are already running are
 * played by fake peer windows, which are there to be found while their objects live. Messages
 * meant for the user land in the fake application windows.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "CLumbrixApp.h"
#include "FakeAppWindows.h"
#include "FakePeerWindow.h"
#include "OutsidePrograms.h"
#include "PeerListener.h"
#include "PeerWindows.h"
#include "ProgramFolder.h"
#include "ProgramOptionFiles.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;

// Waits until the file exists (deadline ms); its text then.
std::string AwaitFile(const std::string& path, int ms = 10000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!fs::exists(path) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return ReadWholeFile(path);
}

// The windows' wait keeps the UI alive for up to ms; here it ends early once
// a relay window is announced.
class RelayWaitWindows : public FakeAppWindows {
public:
    void WaitKeepingUiAlive(int ms) override {
        // The base call comes first so that this wait is recorded and the tests can count it.
        FakeAppWindows::WaitKeepingUiAlive(ms);
        PeerWindow relay;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!FindPeerWindowByTitle("Relayon", &relay) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
};

// Sets an environment variable for the lifetime of the object and then puts back the earlier
// state. The name is kept as a pointer, not copied, so it has to outlive the object; string
// literals do.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        // The old value is copied before setenv, which may invalidate the pointer from getenv. The
        // flag tells a variable that was unset from one set to an empty text, so the destructor
        // knows whether to restore or remove it.
        if (const char* old = std::getenv(name))
            old_ = old, had_ = true;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (had_)
            ::setenv(name_, old_.c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

class OutsideProgramsTest : public testing::Test {
protected:
    void SetUp() override {
        app.SetWindows(&windows);
        folder = GetProgramFolder();
        report = temp.File("report.txt");
        // Nothing of an earlier test in the program folder.
        for (const char* name : {"Uplift/Uplift", "Relayon", "uplift_token"})
            fs::remove(folder + "/" + name);
    }
    // A program of ours placed in the program folder.
    void Install(const std::string& name, const std::string& program) {
        // A name such as "Uplift/Uplift" needs its subfolder first. The old link must go as well,
        // because create_symlink throws when the path already exists.
        fs::create_directories(fs::path(folder + "/" + name).parent_path());
        fs::remove(folder + "/" + name);
        fs::create_symlink(program, folder + "/" + name);
    }
    TempDir temp;
    std::string folder;
    std::string report;
    // Declared before app, which holds a pointer to it: members are destroyed in reverse order, so
    // the windows outlive the application.
    RelayWaitWindows windows;
    CLumbrixApp app;
};

TEST_F(OutsideProgramsTest, TheUpdaterReadsItsTokenFromThePipeOnly) {
    const std::string token = "s3cr3t-Token-4711";
    Install("Uplift/Uplift", LUMBRIX_UPLIFT_PEER);
    ASSERT_TRUE(WriteWholeFile(UpliftSettingsPath(),
                               "[UPDATE_CONFIG]\ncheck_update = 1\nserver_config = //server/share/Uplift.ini\n"));
    ASSERT_TRUE(StoreUpdaterToken(token));
    // The mask keeps the permission bits and drops the file type. The token file must be readable
    // and writable by its owner alone.
    struct stat st {};
    ASSERT_EQ(::stat(UpdaterTokenPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    ScopedEnv env("LUMBRIX_PEER_REPORT", report);
    ASSERT_TRUE(app.LaunchUpdater(true));
    const std::string seen = AwaitFile(report);
    // readlink writes no terminating zero. The zeroed buffer and the size reduced by one make sure
    // that there is one.
    char exe[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    const std::string argv = "argv: [//server/share/Uplift.ini] [-token-fd] [";
    // rfind with position 0 matches at the start only, so this is a prefix test. The descriptor
    // number differs from run to run, so it is cut out between the brackets and checked
    // separately; the text after it is compared exactly.
    ASSERT_EQ(seen.rfind(argv, 0), 0u) << seen;
    const size_t fdEnd = seen.find(']', argv.size());
    ASSERT_NE(fdEnd, std::string::npos);
    // Descriptors 0 to 2 are the standard streams, so the pipe has to have a higher number.
    EXPECT_GT(std::stoi(seen.substr(argv.size(), fdEnd - argv.size())), 2);
    EXPECT_EQ(seen.substr(fdEnd), std::string("] [-exe] [") + exe + "] [-verbose]\ntoken: " + token +
                                      "\ncmdline holds token: no\nother descriptors: 0\n");
    // Nothing the user or a log sees holds it.
    for (const std::string& call : windows.calls)
        EXPECT_EQ(call.find(token), std::string::npos) << call;
}

TEST_F(OutsideProgramsTest, AMissingUpdaterIsReportedAndATokenFileOthersCouldReadIsMadePrivate) {
    // SetUp removed the updater from the program folder, so the launch has nothing to start.
    EXPECT_FALSE(app.LaunchUpdater(false));
    EXPECT_TRUE(windows.Called("ShowMessage Failed to execute: Uplift/Uplift\n"));

    ASSERT_TRUE(WriteWholeFile(UpdaterTokenPath(), "abc\n"));
    ::chmod(UpdaterTokenPath().c_str(), 0644);
    std::string token;
    // Reading does two things here: it drops the line end from the text and tightens the file mode
    // from 0644 to 0600.
    ASSERT_TRUE(ReadUpdaterToken(token));
    EXPECT_EQ(token, "abc");
    struct stat st {};
    ASSERT_EQ(::stat(UpdaterTokenPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(OutsideProgramsTest, ADecoyRelayonInPathOrTheWorkingFolderIsNeverStarted) {
    // The decoy creates this file when it runs, so its absence proves that the decoy was not
    // started.
    const std::string marker = temp.File("decoy-ran");
    const std::string decoy = temp.File("Relayon");
    ASSERT_TRUE(WriteWholeFile(decoy, "#!/bin/sh\ntouch '" + marker + "'\n"));
    ::chmod(decoy.c_str(), 0755);
    // The temporary folder goes in front, so a search through PATH would meet the decoy first. The
    // old PATH is kept behind it, so the decoy's script could still find touch.
    ScopedEnv path("PATH", temp.Path() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : ""));
    const fs::path before = fs::current_path();
    fs::current_path(temp.Path());
    // The result is kept and checked later, because the working folder belongs to the whole
    // process and has to be restored before any check can end the test.
    const bool sent = app.SendRelayCommand(0);
    fs::current_path(before);
    EXPECT_FALSE(sent);
    EXPECT_TRUE(windows.Called("ShowMessage Failed to execute: Relayon\n"));
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_TRUE(app.m_relayWindows.empty());
}

TEST_F(OutsideProgramsTest, ARelayWeStartIsFoundAfterADelayAndClosedAtExit) {
    Install("Relayon", LUMBRIX_RELAYON_PEER);
    ScopedEnv env("LUMBRIX_PEER_REPORT", report);
    // The peer gets this delay through its environment, so it has to be set before the first
    // command starts the relay.
    ScopedEnv delay("LUMBRIX_RELAY_DELAY_MS", "400");
    app.m_settings.connMode = kConnRelayModem1;
    app.m_bRelayVariant = true;
    ASSERT_TRUE(app.SendRelayCommand(3));
    // At least one wait must happen because the relay is not there at once. The upper limit of 11
    // waits of 300 ms allows about 3.3 seconds.
    EXPECT_GE(windows.Count("WaitKeepingUiAlive 300"), 1u);
    EXPECT_LE(windows.Count("WaitKeepingUiAlive 300"), 11u);
    ASSERT_EQ(app.m_relayWindows.size(), 1u);
    // Found running now: no second start.
    ASSERT_TRUE(app.SendRelayCommand(1));
    EXPECT_EQ(app.m_relayWindows.size(), 1u);
    app.ExitInstance();
    // The relay is a separate process and writes its report in its own time, so the test polls for
    // the last line before comparing the whole text. The first two records end with the commands 3
    // and 1, in the order sent.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ReadWholeFile(report).find("closed") == std::string::npos && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(ReadWholeFile(report), "record 3 3\nrecord 3 1\nrecord 16 0\nclosed\n");
}

TEST_F(OutsideProgramsTest, ARelayFoundRunningServesItsKindsAndIsNotClosed) {
    FakePeerWindow modem2("RelayonClassName", "Relayon - Modem 2", 1);
    app.m_settings.connMode = kConnRelayModem2;
    ASSERT_TRUE(app.SendRelayCommand(4));
    // The Ext mode is served by the same "Modem 2" window, so both commands reach one peer.
    app.m_settings.connMode = kConnRelayModem2Ext;
    ASSERT_TRUE(app.SendRelayCommand(2));
    // The list holds relays that the application started itself. One that was found running is not
    // entered, so leaving the application does not close it.
    EXPECT_TRUE(app.m_relayWindows.empty());
    // Kind 2 needs "Relayon - Modem 1" or a plain "Relayon": none runs, none can start.
    app.m_settings.connMode = kConnRelayModem1;
    EXPECT_FALSE(app.SendRelayCommand(0));
    app.ExitInstance();
    // dwData 0, size field = the command, no data beyond it.
    EXPECT_EQ(modem2.Received(), std::string("\0\0\0\0\4\0\0\0\0\0\0\0\0\0\0\0\2\0\0\0\0\0", 22));
}

TEST_F(OutsideProgramsTest, SimulatorWindowsByTitle) {
    {
        // The inner block limits the life of these windows. When it ends they are gone, and the
        // second half starts with its own set and no network simulator.
        FakePeerWindow one("HalvexClassName", "KVN_Simulator_1");
        FakePeerWindow tooLong("HalvexClassName", "KVN_Simulator_1234567");
        FakePeerWindow net("QuadleClassName", "Lab Network_Simulator_2");
        app.m_strSimulatorName.clear();
        EXPECT_TRUE(app.FindSimulatorWindow());
        // A single simulator (the long title is no simulator) is taken at once.
        EXPECT_EQ(app.m_strSimulatorName, "KVN_Simulator_1");
        EXPECT_FALSE(windows.Called("ChooseSimulator KVN_Simulator_1 | Lab Network_Simulator_2"));
        // The key 2 is the number at the end of the title. Network simulators are kept in this map
        // and do not count as a second choice beside the single local one.
        EXPECT_EQ(app.m_networkSimulatorWindows.at(2), "Lab Network_Simulator_2");
    }
    FakePeerWindow one("HalvexClassName", "KVN_Simulator_1");
    FakePeerWindow two("HalvexClassName", "KVN_Simulator_2");
    // 21 characters: no simulator.
    FakePeerWindow ignored("HalvexClassName", "KVN_Simulator_1234567");
    ASSERT_EQ(std::string("KVN_Simulator_1234567").size(), 21u);
    // Cancelled: false.
    EXPECT_FALSE(app.FindSimulatorWindow());
    EXPECT_TRUE(windows.Called("ChooseSimulator KVN_Simulator_1 KVN_Simulator_2 |"));
    // The fake chooser answers with this title, so the same search now succeeds.
    windows.pickedSimulator = "KVN_Simulator_2";
    EXPECT_TRUE(app.FindSimulatorWindow());
    EXPECT_EQ(app.m_strSimulatorName, "KVN_Simulator_2");
    // Earlier chooser calls are dropped so that the count covers OnMultipleSimulators alone. It
    // asks again although a simulator has already been picked.
    windows.calls.clear();
    app.OnMultipleSimulators();
    EXPECT_EQ(windows.Count("ChooseSimulator KVN_Simulator_1 KVN_Simulator_2 |"), 1u);
}

TEST_F(OutsideProgramsTest, RegisterSendsOurHandleToQuadleOrNamesTheMissingClass) {
    FakePeerWindow quadle("QuadleClassName", "", 1);
    FakePeerWindow other("OtherToolClassName", "", 1);
    EXPECT_TRUE(app.RegisterWithWindow("Quadle"));
    const uint32_t pid = static_cast<uint32_t>(::getpid());
    // Three little-endian 32-bit values: 3, the data length 4 and our process id. An id of 4660
    // (0x1234) would end the message with the bytes 34 12 00 00. The comparison passes the array
    // size because zero bytes would otherwise cut the string short.
    const char expected[] = {3, 0, 0, 0, 4, 0, 0, 0, static_cast<char>(pid & 0xFF), static_cast<char>((pid >> 8) & 0xFF),
                             static_cast<char>((pid >> 16) & 0xFF), static_cast<char>((pid >> 24) & 0xFF)};
    EXPECT_EQ(quadle.Received(), std::string(expected, sizeof expected));
    // The class searched for is the given name plus "ClassName". "OtherToolClassName" merely
    // begins alike, so it does not match and receives nothing.
    EXPECT_FALSE(app.RegisterWithWindow("Other"));
    EXPECT_TRUE(windows.Called("ShowMessage Can't find the window : OtherClassName."));
    EXPECT_EQ(other.Received(), "");
}

} // namespace
