// The replay in the program's own windows and services: replay mode on a
// log, "Replay" (40125) opens the dialog on the document's replay thread,
// Play starts it through the application, the thread's end comes back to the
// main frame (UM_REPLAY_END), which stops the replay through the dialog, and
// the records reached the document.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>

#include <string>

#include "CLumbrixApp.h"
#include "CMainFrame.h"
#include "CReplayDlg.h"
#include "DecodedRecords.h"
#include "LogBuilder.h"
#include "LumbrixDoc.h"
#include "LumbrixTran.h"
#include "MainCommandIds.h"
#include "MainMenus.h"
#include "ProgramWindows.h"
#include "QtShell.h"
#include "QtTestEnvironment.h"
#include "QtTestInput.h"
#include "SampleTargetDatabase.h"
#include "ShellServices.h"
#include "TargetToolAdapters.h"
#include "TempDir.h"
#include "UiMessagePump.h"
#include "UiWait.h"

namespace {

// System traces and PS primitives over six seconds of log time.
void WriteReplayLog(const std::string& path) {
    LumbrixTran engine;
    ASSERT_TRUE(FillSampleTargetDatabase(engine));
    TestLogSegment segment;
    const uint64_t t0 = 0x01D0000000000000ull;
    for (int i = 0; i < 60; ++i) {
        SYS_Trace sys;
        sys.time = t0 + static_cast<uint64_t>(i) * 1'000'000;
        sys.text = "replayed system trace " + std::to_string(i);
        segment.sys.push_back(sys);
        PS_Trc_Prim ps;
        ps.kind = kPsTrace;
        ps.time = sys.time + 500;
        ps.text = "replayed trace " + std::to_string(i);
        segment.ps.push_back(ps);
    }
    std::string error;
    ASSERT_TRUE(WriteTestLog(engine, path, {segment}, {}, {}, &error)) << error;
}

TEST(ReplayProgramTest, ReplayModeTheDialogPlayAndTheEndThroughTheMainFrame) {
    TempDir dir;
    const std::string log = dir.File("replayed.lmg");
    ASSERT_NO_FATAL_FAILURE(WriteReplayLog(log));

    UiMessagePump pump;
    CLumbrixApp app;
    QtShell shell{app};
    shell.SetUnattended(true);
    app.SetWindows(&shell);
    ProgramWindows windows(app, shell);
    ASSERT_TRUE(windows.Create());
    auto* tools = dynamic_cast<TargetToolAdapters*>(windows.Services().targetTools);
    ASSERT_NE(tools, nullptr);
    shell.MainFrame()->SetServices(&windows.Services());
    shell.MainFrame()->show();
    app.InitInstance({"lumbrix"});

    // Replay mode on the log (named as the command line names one).
    app.m_strCmdLineLogPath = log;
    shell.RunCommand(kCmdModeReplay);
    CLumbrixDoc* doc = app.CurrentDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(app.m_loggingState.State(), LiveState::ReplayReady);
    EXPECT_EQ(tools->ReplayOf(*doc).Count(ReplayThread::kSysStream), 60);

    shell.UpdateCommands();
    QAction* replayCommand = shell.MainFrame()->Menus().Action(kCmdReplayDialog);
    ASSERT_NE(replayCommand, nullptr);
    ASSERT_TRUE(replayCommand->isEnabled());
    replayCommand->trigger();
    CReplayDlg* dialog = tools->ReplayDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Lamp()->State(), "Stopped");
    ASSERT_TRUE(ChooseComboEntry(dialog->SpeedCombo(), "x 1000"));
    dialog->OnPlay();
    EXPECT_EQ(app.m_loggingState.State(), LiveState::Replaying);
    EXPECT_EQ(dialog->Lamp()->State(), "Playing");
    // The end: UM_REPLAY_END makes the main frame press the dialog's Stop.
    ASSERT_TRUE(PumpUntil([&] { return app.m_loggingState.State() == LiveState::ReplayReady; }, 60000));
    EXPECT_EQ(dialog->Lamp()->State(), "Stopped");
    EXPECT_FALSE(dialog->PositionTimerRunning());
    // Every record but the streams' last ones reached the document's stores.
    ASSERT_TRUE(PumpUntil([&] { return doc->Hub().GetSysDB().GetCount() >= 59; }, 60000));
    EXPECT_GE(doc->Hub().GetPsDB().GetCount(), 59);

    // Closing the dialog goes through the main frame too.
    dialog->close();
    EXPECT_TRUE(PumpUntil([&] { return !tools->IsDialogOpen(ToolDialog::Replay); }, 60000));
    app.ExitInstance();
}

} // namespace
