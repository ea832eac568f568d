// The whole program in a live capture: the main window as the program builds
// it, connected to the simulated target, with the windows that read the
// records while they arrive open (engineering mode and its power-level
// history, the MSC chart, the Tcl console, the bus-monitor trace, load
// analysis started on the target), and the memory watch sampling the
// document's stores all the while. Run in the ThreadSanitizer build, it is
// where a store read on the user-interface thread without the record lock
// shows up.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <memory>
#include <string>

#include "CLumbrixApp.h"
#include "CMainFrame.h"
#include "CMcuConfigDlg.h"
#include "LoggingDB.h"
#include "LumbrixDoc.h"
#include "LumbrixDocViews.h"
#include "WorksheetLists.h"
#include "LumbrixTran.h"
#include "MainCommandIds.h"
#include "MainMenus.h"
#include "ProgramWindows.h"
#include "QtShell.h"
#include "SampleTargetConnect.h"
#include "ShellServices.h"
#include "SimTarget.h"
#include "TargetCapability.h"
#include "UiMessagePump.h"
#include "UiWait.h"

namespace {

class LiveCaptureWindowsTest : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(LoadDatabaseFile(LUMBRIX_SAMPLE_BM_DB, targetDb, &error)) << error;
        SimTargetOptions options;
        options.bytesPerSecond = 1e6; // until stopped
        options.busMonitorEvery = 40;
        options.sysEvery = 30;
        options.wifiLines = true;
        target = std::make_unique<SimTarget>(targetDb.primaryDb, targetDb.l1Groups, options);
        slave = target->OpenPty(&error);
        ASSERT_FALSE(slave.empty()) << error;
        ASSERT_TRUE(target->Start());

        neighbours = std::make_unique<ProgramNeighbours>();
        shell.SetUnattended(true);
        app.SetWindows(&shell);
        windows = std::make_unique<ProgramWindows>(app, shell);
        ASSERT_TRUE(windows->Create());
        neighbours->Wire(*windows, shell);
        shell.MainFrame()->resize(1400, 900);
        shell.MainFrame()->show();
        // The MSC chart opens between two connections (its command is off
        // while connected) and goes on reading while records arrive.
        SetSampleTargetSettings(app, slave, LUMBRIX_SAMPLE_BM_DB);
        app.ChooseMode(1);
        ASSERT_NE(app.CurrentDocument(), nullptr);
        app.OnConnect();
        ASSERT_EQ(app.m_loggingState.State(), LiveState::Connected) << testing::PrintToString(shell.MessagesShown());
        ASSERT_TRUE(app.Disconnect("", false, ""));
        ASSERT_NO_FATAL_FAILURE(Trigger(kCmdShowMscView));
        ASSERT_NE(shell.CurrentDocViews()->AuxFrame(kAuxMsc), nullptr);
        app.OnConnect();
        ASSERT_EQ(app.m_loggingState.State(), LiveState::Connected) << testing::PrintToString(shell.MessagesShown());
    }
    void TearDown() override {
        if (app.m_loggingState.State() == LiveState::Connected)
            app.Disconnect("", false, "");
        app.ExitInstance();
        neighbours->Close();
        windows.reset();
        target.reset();
        // The bus-monitor database's features, taken on at the connection.
        TargetCapability::Global().Clear();
    }
    void Trigger(int id) {
        shell.UpdateCommands();
        QAction* action = shell.MainFrame()->Menus().Action(id);
        ASSERT_NE(action, nullptr) << id;
        ASSERT_TRUE(action->isEnabled()) << id;
        action->trigger();
    }
    int64_t PsRecords() {
        CLumbrixDoc* doc = app.CurrentDocument();
        return doc ? doc->Hub().GetPsDB().GetCount() : 0;
    }

    LumbrixTran targetDb;
    std::unique_ptr<SimTarget> target;
    std::string slave;
    UiMessagePump pump;
    // Outlives the program's windows, as in the program.
    std::unique_ptr<ProgramNeighbours> neighbours;
    CLumbrixApp app;
    QtShell shell{app};
    std::unique_ptr<ProgramWindows> windows;
};

TEST_F(LiveCaptureWindowsTest, TheLiveWindowsAndTheMemoryWatchReadTheStoresWhileRecordsArrive) {
    // Load analysis: the configuration dialog's Start makes the target stream
    // its load records.
    QTimer::singleShot(0, [] {
        auto* dialog = dynamic_cast<CMcuConfigDlg*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no load analysis dialog";
            if (QApplication::activeModalWidget())
                QApplication::activeModalWidget()->close();
            return;
        }
        dialog->OnButtonStart();
        dialog->reject();
    });
    ASSERT_NO_FATAL_FAILURE(Trigger(kCmdConfigLoadAnalysis));
    for (int id : {kCmdEmServingCell, kCmdEmPowerLevelHistory, kCmdBusMonitorTrace, kCmdTclEditor})
        ASSERT_NO_FATAL_FAILURE(Trigger(id));
    ScriptConsoleServices& console = windows->Services().ScriptConsole();
    ASSERT_TRUE(PumpUntil([&] { return console.HasDocument(); }));

    // The memory watch, as its timer runs it, many times a second instead
    // of once a minute.
    int watched = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        shell.MainFrame()->OnTimer(CMainFrame::kMemoryWatchTimer);
        ++watched;
    });
    watch.start(5);
    const int64_t before = PsRecords();
    int64_t atLastWatch = before;
    int watchesWhileArriving = 0;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const int64_t now = PsRecords();
        if (now > atLastWatch)
            ++watchesWhileArriving;
        atLastWatch = now;
    });
    int tclRuns = 0;
    QTimer tcl;
    QObject::connect(&tcl, &QTimer::timeout, [&] {
        console.RunTclCommand("puts live", 1, 1);
        ++tclRuns;
    });
    tcl.start(200);
    ASSERT_TRUE(PumpUntil([&] { return watchesWhileArriving >= 200 && PsRecords() > before + 20000; }, 240000))
        << watchesWhileArriving << " watches while records arrived, " << PsRecords() - before << " records";
    watch.stop();
    tcl.stop();
    EXPECT_GT(watched, 0);
    EXPECT_GT(tclRuns, 0);
    // The watch never split the log: the stores stay far below its limit.
    EXPECT_EQ(app.m_loggingState.State(), LiveState::Connected)
        << testing::PrintToString(shell.MessagesShown());
}

} // namespace
