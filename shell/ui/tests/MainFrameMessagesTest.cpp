// The main frame as the main window's message receiver and remote-control
// socket: messages from worker threads and records from a peer reach the
// frame on the UI thread while the event loop runs.
#include <gtest/gtest.h>

#include <QTest>

#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "CMainFrame.h"
#include "FakeShellServices.h"
#include "FakeSysfs.h"
#include "FakeTimerService.h"
#include "MainCommandIds.h"
#include "MainFrameMessages.h"
#include "MainFrameOwner.h"
#include "MainFrameReceiver.h"
#include "PeerTransport.h"
#include "ProgramFolder.h"
#include "QtTestEnvironment.h"
#include "RemoteControl.h"
#include "RemoteControlServer.h"
#include "TempDir.h"
#include "UiMessagePump.h"
#include "UsbPortLocator.h"

namespace {

// Stands in for the frame's owner: it answers with a connected, logging state and records what the
// frame asks for, so a test can compare whole vectors and so also notice a command or message too
// many.
struct MessageOwner : MainFrameOwner {
    LiveState State() const override { return LiveState::Connected; }
    LiveMode Mode() const override { return LiveMode::Logging; }
    bool HasCurrentDocument() const override { return hasDocument; }
    bool IsLoggingSuspended() const override { return false; }
    void RunCommand(int id) override { commands.push_back(id); }
    int ArrangementChoice() const override { return 0; }
    void SetArrangementChoice(int) override {}
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    bool IsOptionOn(int commandId) const override { return commandId == kCmdOptSlaveKiva; }
    void SetLinkVariant(int variant) override { linkVariant = variant; }
    void CloseEngineeringFrame(int n) override { closedFrames.push_back(n); }

    bool hasDocument = true;
    std::vector<int> commands;
    std::vector<std::string> messages;
    int linkVariant = 0;
    std::vector<int> closedFrames;
};

struct MessageFixture : testing::Test {
    // The frame is handed the addresses of timers and locator and a reference to owner, so it is
    // declared last: members are built in declaration order and destroyed in reverse, which lets
    // the frame go while all of these still live.
    MessageFixture() : locator(sys.Roots("")), frame(owner, &timers, &locator) {}
    MessageOwner owner;
    FakeTimerService timers;
    FakeSysfs sys;
    UsbPortLocator locator;
    UiMessagePump pump;
    CMainFrame frame;
};

// The newest frame takes the registration over. When it is destroyed the receiver becomes null;
// the first frame, though still alive, does not get it back.
TEST_F(MessageFixture, FrameIsTheMainWindowReceiverWhileItLives) {
    EXPECT_EQ(MainWindowReceiver(), frame.Messages().Ref());
    {
        CMainFrame second(owner, &timers, &locator);
        EXPECT_EQ(MainWindowReceiver(), second.Messages().Ref());
    }
    EXPECT_EQ(MainWindowReceiver(), nullptr) << "the frame that went takes its registration along";
}

TEST_F(MessageFixture, WorkerPostsReachThePanes) {
    std::thread worker([] {
        PostToMainWindow(UM_PARSE_PROGRESS, 0, 12);
        PostToMainWindow(UM_GPS_STATUS, 1, 0);
    });
    // Joining before the wait shows that the posts outlive the thread that made them: they are
    // handled once qWaitFor runs the event loop here.
    worker.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame.StatusText(7) == "Parsed : 12 MB"; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame.StatusText(3) == "GPS:OK"; }, 10000));
}

TEST_F(MessageFixture, ScriptRequestSentFromAnotherThreadGetsItsResult) {
    // -1 means that no answer has come yet; the wait below ends on any other value.
    std::atomic<intptr_t> result{-1};
    std::thread script([&] { result = SendMessageTo(MainWindowReceiver(), UM_REMOTE_DISCONNECT); });
    // The event loop has to run before the join. The script thread is held in its send until this
    // thread handles the message, so joining first would leave the two waiting for each other.
    ASSERT_TRUE(QTest::qWaitFor([&] { return result != -1; }, 10000));
    script.join();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(owner.commands, std::vector<int>{kCmdDisconnect});
}

TEST_F(MessageFixture, PeerRecordRunsOnTheUiThreadAndIsLogged) {
    ASSERT_TRUE(frame.StartRemoteControl()) << frame.RemoteControlSocket()->Error();
    const std::string titled = "LumbrixClassName@" + std::to_string(::getpid());
    EXPECT_NE(frame.RemoteControlSocket()->HandleListener().SocketPath().find(titled), std::string::npos);
    std::atomic<bool> done{false};
    // answered and result need not be atomic: the peer writes them before it sets done, and they
    // are read after the join.
    bool answered = false;
    uint32_t result = 9;
    std::thread peer([&] {
        // The text conn_hw goes out as seven bytes without a terminating zero. It leads to two
        // effects checked below: link variant 1 and the connect command.
        answered = SendPeerRecord("LumbrixClassName", kRemoteModemText, {'c', 'o', 'n', 'n', '_', 'h', 'w'},
                                  10000, &result);
        done = true;
    });
    // The wait of 15 s is longer than the 10 s the peer is given for its answer, so a peer left
    // unanswered can still finish and be joined.
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 15000));
    peer.join();
    EXPECT_TRUE(answered);
    EXPECT_EQ(result, kRemoteDefaultResult);
    EXPECT_EQ(owner.linkVariant, 1);
    EXPECT_EQ(owner.commands, std::vector<int>{kCmdConnect});
    EXPECT_EQ(ReadWholeFile(ProgramFilePath("Lumbrix_CopyData.txt")), "") << "created, no line for dwData 6";
}

TEST_F(MessageFixture, NoDocumentIsToldAndRefused) {
    owner.hasDocument = false;
    const std::vector<uint8_t> name = {'/', 'x', 0};
    EXPECT_EQ(frame.OnCopyData(kRemoteSaveLog, name.data(), name.size()), 0u);
    EXPECT_EQ(owner.messages, std::vector<std::string>{"Lumbrix Document doesn't exist."});
}

TEST_F(MessageFixture, TclFrameAndEngineeringFrames) {
    EXPECT_EQ(frame.GetTclFrame(), nullptr);
    FakeShellServices services;
    frame.SetServices(&services.services);
    EXPECT_EQ(frame.GetTclFrame(), nullptr) << "no console document";
    services.scriptConsole.hasDocument = true;
    EXPECT_EQ(frame.GetTclFrame(), &services.scriptConsole);
    // The numbers 1 and 16 are the ends of the accepted range; 0, 17 and -1 lie just outside it or
    // below zero and must not reach the owner.
    for (int n : {0, 1, 16, 17, -1})
        frame.CloseEngineeringFrame(n);
    EXPECT_EQ(owner.closedFrames, (std::vector<int>{1, 16}));
    // services is local to this test and is destroyed before the fixture's frame, so the frame
    // must let go of the pointer first.
    frame.SetServices(nullptr);
}

TEST_F(MessageFixture, ReplayCommandWithoutDocumentDoesNothing) {
    FakeShellServices services;
    frame.SetServices(&services.services);
    frame.OnReplay();
    EXPECT_TRUE(services.targetTools.log.Calls().empty());
    frame.SetServices(nullptr);
}

} // namespace
