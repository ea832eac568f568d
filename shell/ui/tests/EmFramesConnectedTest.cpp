// The engineering-mode and GDI Snapshot frames while connected to the
// simulated target: the Advanced menu's Serving Cell enters engineering mode
// on the target (it acknowledges), the View menu's GDI Snapshot opens its
// frame, and a screenshot of the main window shows both.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMdiSubWindow>
#include <QPixmap>

#include "CLumbrixApp.h"
#include "CMainFrame.h"
#include "EmFrames.h"
#include "GdiSnapshotFrames.h"
#include "LogDatabaseBlock.h"
#include "LumbrixTran.h"
#include "MainCommandIds.h"
#include "MainMenus.h"
#include "QtShell.h"
#include "QtTestEnvironment.h"
#include "SampleTargetConnect.h"
#include "ShellServices.h"
#include "SimTarget.h"

namespace {

TEST(EmFramesConnectedTest, FramesOpenFromTheMenusWhileConnected) {
    LumbrixTran targetDb;
    std::string error;
    ASSERT_TRUE(LoadDatabaseFile(LUMBRIX_SAMPLE_DB, targetDb, &error)) << error;
    SimTargetOptions options;
    options.frames = 200;
    options.bytesPerSecond = 1.5e6;
    SimTarget target(targetDb.primaryDb, targetDb.l1Groups, options);
    const std::string slave = target.OpenPty(&error);
    ASSERT_FALSE(slave.empty()) << error;
    ASSERT_TRUE(target.Start());

    // The GDI Snapshot frame's layer view is the GDI snapshot pages' (no
    // view of their own here).
    AuxLogServices snapshotPages;
    ShellServices services;
    services.auxLogs = &snapshotPages;
    CLumbrixApp app;
    app.SetServices(&services);
    QtShell shell{app};
    shell.SetUnattended(true);
    app.SetWindows(&shell);
    ASSERT_TRUE(shell.CreateMainFrame());
    shell.MainFrame()->resize(1300, 900);
    shell.MainFrame()->show();
    ASSERT_NO_FATAL_FAILURE(ConnectToSampleTarget(app, shell, slave));

    const auto trigger = [&](int id) {
        shell.UpdateCommands();
        QAction* action = shell.MainFrame()->Menus().Action(id);
        ASSERT_NE(action, nullptr) << id;
        EXPECT_TRUE(action->isEnabled()) << id;
        action->trigger();
    };
    const size_t messages = shell.MessagesShown().size();
    trigger(kCmdEmServingCell);
    EmFrames* em = shell.EmWindows();
    ASSERT_NE(em->Frame(1), nullptr);
    EXPECT_TRUE(em->Control().IsEmEntered());
    EXPECT_EQ(shell.MessagesShown().size(), messages) << testing::PrintToString(shell.MessagesShown());
    EXPECT_TRUE(shell.Timers()->IsTimerSet(EmControl::kEmRefreshTimer));
    trigger(kCmdGdiSnapshotView);
    QMdiSubWindow* gdi = shell.GdiSnapshots()->Frame();
    ASSERT_NE(gdi, nullptr);
    EXPECT_TRUE(gdi->isVisible());
    gdi->setGeometry(500, 80, 600, 400);
    QApplication::processEvents();
    const QString path = QDir::current().absoluteFilePath("em_frames_connected.png");
    EXPECT_TRUE(shell.MainFrame()->grab().save(path, "PNG")) << path.toStdString();

    ASSERT_TRUE(app.Disconnect("", false, ""));
    EXPECT_EQ(app.m_loggingState.State(), LiveState::Disconnected);
}

} // namespace
