// The Qt shell's side of connect and disconnect: the connection commands
// reach the application, a wait keeps the windows alive, the application
// sets its timers on the frame's service, and the GPS reader's reports reach
// the status bar.
#include <gtest/gtest.h>

#include <QAction>
#include <QElapsedTimer>
#include <QTimer>

#include "CLumbrixApp.h"
#include "CMainFrame.h"
#include "FakeShellServices.h"
#include "MainCommandIds.h"
#include "MainFrameMessages.h"
#include "MainMenus.h"
#include "QtShell.h"
#include "QtTestEnvironment.h"

namespace {

class QtShellConnectTest : public testing::Test {
protected:
    void SetUp() override {
        shell.SetUnattended(true);
        app.SetWindows(&shell);
        ASSERT_TRUE(shell.CreateMainFrame());
    }
    CLumbrixApp app;
    QtShell shell{app};
};

TEST_F(QtShellConnectTest, ConnectionCommandsReachTheApplication) {
    const std::string noDocument = CLumbrixApp::kNoDocumentText;
    shell.RunCommand(kCmdConnect);
    ASSERT_EQ(shell.MessagesShown().size(), 1u);
    EXPECT_EQ(shell.MessagesShown().back(), noDocument);
    // The menu items do the same (the state rules aside).
    MainMenus& menus = shell.MainFrame()->Menus();
    for (int id : {kCmdConnect, kCmdConnectOfflineParse, kCmdDisconnect, kCmdOpenDumpFile, kCmdOpenPtdFile})
        EXPECT_TRUE(menus.IsConnected(id)) << id;
    QAction* disconnect = menus.Action(kCmdDisconnect);
    ASSERT_NE(disconnect, nullptr);
    disconnect->setEnabled(true);
    disconnect->trigger();
    ASSERT_EQ(shell.MessagesShown().size(), 2u);
    EXPECT_EQ(shell.MessagesShown().back(), noDocument);
    shell.RunCommand(kCmdOpenPtdFile);
    EXPECT_EQ(shell.MessagesShown().back(), noDocument);
    EXPECT_EQ(app.m_loggingState.State(), LiveState::Idle);
}

// A command whose handler is not there (a neighbour that is not installed)
// is greyed in the menus; run by id it is ignored as the menu item would be.
// Only an id that no menu knows is reported.
TEST_F(QtShellConnectTest, ADisabledCommandRunByIdIsIgnoredSilently) {
    MainMenus& menus = shell.MainFrame()->Menus();
    constexpr int kUnknownId = 1;
    ASSERT_EQ(menus.Action(kUnknownId), nullptr);
    const std::pair<int, bool> cases[] = {
        {kCmdTclViewMsgDatabase, false},
        {kCmdTclInjectMessage, false},
        {kUnknownId, true},
    };
    for (const auto& [id, reported] : cases) {
        if (id != kUnknownId) {
            ASSERT_NE(menus.Action(id), nullptr) << id;
            // Disabled by their rule: no Tcl document here.
            shell.UpdateCommands();
            ASSERT_FALSE(menus.Action(id)->isEnabled()) << id;
        }
        testing::internal::CaptureStderr();
        shell.RunCommand(id);
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(printed.find("not available yet") != std::string::npos, reported) << id << ": " << printed;
    }
    EXPECT_TRUE(shell.MessagesShown().empty());
}

TEST_F(QtShellConnectTest, TheApplicationSetsItsTimersOnTheFramesService) {
    EXPECT_EQ(app.Timers(), shell.Timers());
}

TEST_F(QtShellConnectTest, AWaitKeepsTheEventLoopTurning) {
    bool ran = false;
    QTimer::singleShot(0, shell.MainFrame(), [&] { ran = true; });
    QElapsedTimer clock;
    clock.start();
    shell.WaitKeepingUiAlive(120);
    EXPECT_TRUE(ran);
    EXPECT_GE(clock.elapsed(), 120);
    // No wait at all for nothing.
    clock.restart();
    shell.WaitKeepingUiAlive(0);
    EXPECT_LT(clock.elapsed(), 100);
}

// A connection starts the throughput pane with its figure, whatever the
// alternation of the last one reached.
TEST_F(QtShellConnectTest, ANewConnectionStartsTheThroughputPaneAfresh) {
    CMainFrame& frame = *shell.MainFrame();
    frame.ShowThroughput(5, true, false);
    shell.ResetConnectionFlags();
    frame.ShowThroughput(7, true, false);
    EXPECT_EQ(frame.StatusText(4), "000007KBps");
    frame.ShowThroughput(7, true, false);
    EXPECT_EQ(frame.StatusText(4), "PS(O) L1(X)");
}

// Disconnect cancels the memory dump that reads over the connection; with
// no dump dialog open nothing is cancelled.
TEST_F(QtShellConnectTest, DisconnectCancelsTheMemoryDumpDialog) {
    FakeShellServices fakes;
    app.SetServices(&fakes.services);
    shell.CancelConnectionDialog();
    EXPECT_FALSE(fakes.targetTools.log.Called("MemoryDumpOnCancel"));
    fakes.targetTools.openDialogs.insert(ToolDialog::MemoryDump);
    shell.CancelConnectionDialog();
    EXPECT_EQ(fakes.targetTools.log.Calls(), (std::vector<std::string>{"MemoryDumpOnCancel"}));
    app.SetServices(nullptr);
}

TEST_F(QtShellConnectTest, GpsReportsReachTheStatusBar) {
    MessageQueue::Main().BindToCurrentThread();
    shell.SetGpsStatusInvalid();
    EXPECT_EQ(shell.MainFrame()->StatusText(3), "GPS:Invalid");
    ASSERT_TRUE(PostMessageTo(shell.MainWindowReceiver(), UM_GPS_STATUS, 1));
    MessageQueue::Main().Pump();
    EXPECT_EQ(shell.MainFrame()->StatusText(3), "GPS:OK");
}

} // namespace
