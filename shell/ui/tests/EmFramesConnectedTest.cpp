// The engineering-mode and GDI Snapshot frames while connected to the
// simulated target: the Advanced menu's Serving Cell enters engineering mode
// on the target (it acknowledges), the View menu's GDI Snapshot opens its
// frame, and a screenshot of the main window shows both.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QThread>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "AuxLogAdapters.h"
#include "CGDICanvas.h"
#include "CGDILayerView.h"
#include "CGDIListView.h"
#include "CLumbrixApp.h"
#include "CMainFrame.h"
#include "EmFrames.h"
#include "GdiSnapshotFrames.h"
#include "LogDatabaseBlock.h"
#include "LumbrixTran.h"
#include "MessageSink.h"
#include "MainCommandIds.h"
#include "MainFrameMessages.h"
#include "MainMenus.h"
#include "QtShell.h"
#include "QtTestEnvironment.h"
#include "SampleTargetConnect.h"
#include "ShellServices.h"
#include "SimTarget.h"
#include "TempDir.h"
#include "UiMessagePump.h"

namespace {

// The simulated target on a pseudo terminal over the sample database,
// sending frames PS frames at 1.5 MB/s.
void StartSampleTarget(LumbrixTran& targetDb, uint64_t frames, std::unique_ptr<SimTarget>& target,
                       std::string& slave) {
    std::string error;
    ASSERT_TRUE(LoadDatabaseFile(LUMBRIX_SAMPLE_DB, targetDb, &error)) << error;
    SimTargetOptions options;
    options.frames = frames;
    options.bytesPerSecond = 1.5e6;
    target = std::make_unique<SimTarget>(targetDb.primaryDb, targetDb.l1Groups, options);
    slave = target->OpenPty(&error);
    ASSERT_FALSE(slave.empty()) << error;
    ASSERT_TRUE(target->Start());
}

TEST(EmFramesConnectedTest, FramesOpenFromTheMenusWhileConnected) {
    LumbrixTran targetDb;
    std::unique_ptr<SimTarget> target;
    std::string slave;
    ASSERT_NO_FATAL_FAILURE(StartSampleTarget(targetDb, 200, target, slave));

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

// Runs the user-interface thread until done() holds (thirty seconds at most:
// a loaded machine is slow, never this slow).
bool PumpUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 30000) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    return done();
}

// A GDI snapshot while connected: the simulated target answers
// with its test picture in memory-mode pieces; when the last piece is in the
// GDI Snapshot frame shows with the report's row selected, its LCD drawn in
// the layer view; a scripted snapshot is saved into its folder.
TEST(EmFramesConnectedTest, GdiSnapshotOfTheSimulatedTargetIsShownAndSaved) {
    LumbrixTran targetDb;
    std::unique_ptr<SimTarget> target;
    std::string slave;
    ASSERT_NO_FATAL_FAILURE(StartSampleTarget(targetDb, 50, target, slave));

    // The main window takes posted messages as the program does.
    UiMessagePump pump;
    CLumbrixApp app;
    QtShell shell{app};
    AuxLogAdapters snapshotPages(app, shell);
    ShellServices services;
    services.auxLogs = &snapshotPages;
    app.SetServices(&services);
    shell.SetUnattended(true);
    app.SetWindows(&shell);
    ASSERT_TRUE(shell.CreateMainFrame());
    shell.MainFrame()->resize(1300, 900);
    shell.MainFrame()->show();
    ASSERT_NO_FATAL_FAILURE(ConnectToSampleTarget(app, shell, slave));

    // Scriptor's "gdi_snapshot" without a folder.
    PostMessageTo(shell.MainWindowReceiver(), UM_TCL_GDI_SNAPSHOT, 0, 0, OwnedPayload::Own(new std::string()));
    GdiSnapshotFrames* gdi = shell.GdiSnapshots();
    const auto client = [&] {
        QMdiSubWindow* frame = gdi->Frame();
        return frame ? dynamic_cast<GdiFrameClient*>(frame->widget()) : nullptr;
    };
    const auto shown = [&] { return client() && !client()->LayerView()->Canvases().empty(); };
    ASSERT_TRUE(PumpUntil(shown)) << testing::PrintToString(shell.MessagesShown()) << " listed "
                                  << app.CurrentDocument()->GdiAnnouncements().size() << " status "
                                  << (client() ? client()->LayerView()->StatusText() : std::string("-"));
    QMdiSubWindow* frame = gdi->Frame();
    EXPECT_TRUE(frame->isVisible());
    CGDIListView* list = client()->List();
    EXPECT_EQ(list->SelectedRow(), 0);
    EXPECT_EQ(list->Text(0, 2), "MNT Mode, success!");
    EXPECT_EQ(client()->LayerView()->StatusText(), "");
    frame->setGeometry(20, 20, 1100, 560);
    QApplication::processEvents();
    const QString path = QDir::current().absoluteFilePath("gdi_snapshot_connected.png");
    EXPECT_TRUE(shell.MainFrame()->grab().save(path, "PNG")) << path.toStdString();

    // Scripted: "gdi_snapshot {folder}" ends with the second report shown
    // and saved into the folder.
    TempDir folder;
    const std::string saved = folder.File("shots");
    PostMessageTo(shell.MainWindowReceiver(), UM_TCL_GDI_SNAPSHOT, 0, 0,
                  OwnedPayload::Own(new std::string(saved)));
    ASSERT_TRUE(PumpUntil([&] { return list->SelectedRow() == 1; }));
    EXPECT_FALSE(std::filesystem::is_empty(saved));

    ASSERT_TRUE(app.Disconnect("", false, ""));
}

} // namespace
