/*
 * Drives the program's start-up and its open commands through the real Qt main frame and checks
 * which log, workspace or automation file is taken, which is refused, and what the user is told.
 * The fixture writes a small log and creates the frame; a test then calls Start once, which runs
 * InitInstance with the given arguments, and reads the result from the application's document and
 * state, the shell's registered frames and its list of shown messages. Later opens in the same
 * test go through OnModeCommand. The final test leaves logs aside and cancels a long command list
 * load in the frame's command bars.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QComboBox>
#include <QMdiArea>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include "AppWorkspaces.h"
#include "CCommandBars.h"
#include "CChildFrame.h"
#include "CLumbrixApp.h"
#include "CMainFrame.h"
#include "CProgressDlg.h"
#include "LogBuilder.h"
#include "LumbrixTran.h"
#include "QtShell.h"
#include "QtTestEnvironment.h"
#include "SampleTargetDatabase.h"
#include "TempDir.h"

namespace {

// The order of the fields matters: shell is built from app, so app must be declared before it.
// Destruction runs the other way, so the shell goes first and the temporary folder outlives both.
class QtShellTest : public testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so the tests can rely on the log file
    // and on a main frame being there.
    void SetUp() override {
        LumbrixTran engine;
        ASSERT_TRUE(FillSampleTargetDatabase(engine));
        log = temp.File("small.lmg");
        std::string error;
        ASSERT_TRUE(WriteTestLog(engine, log, {{}}, {}, {}, &error)) << error;
        shell.SetUnattended(true);
        app.SetWindows(&shell);
        ASSERT_TRUE(shell.CreateMainFrame());
        shell.MainFrame()->resize(1300, 800);
        shell.MainFrame()->show();
    }
    // InitInstance gets a whole command line, so the program name goes in front: Start({log})
    // passes {"lumbrix", log}.
    void Start(const std::vector<std::string>& args) {
        std::vector<std::string> argv{"lumbrix"};
        argv.insert(argv.end(), args.begin(), args.end());
        app.InitInstance(argv);
    }
    // A FIFO in the temporary folder: opening it for reading would wait for
    // a writer for good.
    std::string Fifo(const std::string& name) {
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot stand in a
        // function that returns a string. Mode 0600 lets the owner read and write, so a refusal
        // does not come from missing permissions.
        const std::string path = temp.File(name);
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
        return path;
    }
    // Searches every message shown so far for a part of its text, so neither the order of the
    // messages nor the wording around the part matters.
    bool Shown(const std::string& part) const {
        for (const std::string& text : shell.MessagesShown())
            if (text.find(part) != std::string::npos)
                return true;
        return false;
    }
    TempDir temp;
    std::string log;
    CLumbrixApp app;
    QtShell shell{app};
};

TEST_F(QtShellTest, NoArgumentShowsTheEmptyFrame) {
    Start({});
    EXPECT_EQ(app.m_loggingState.State(), LiveState::Idle);
    EXPECT_EQ(app.CurrentDocument(), nullptr);
    EXPECT_TRUE(shell.MainFrame()->MdiArea()->subWindowList().isEmpty());
}

TEST_F(QtShellTest, LogArgumentOpensTheLogInItsViews) {
    Start({log});
    ASSERT_NE(app.CurrentDocument(), nullptr);
    EXPECT_EQ(app.m_loggingState.State(), LiveState::LogOpen);
    EXPECT_TRUE(shell.MessagesShown().empty());
    // The whole-trace layer-1 view and the integrated PS view are shown; the
    // others wait hidden.
    ASSERT_NE(shell.RegisteredFrame("L1 2"), nullptr);
    EXPECT_TRUE(shell.RegisteredFrame("L1 2")->isVisible());
    EXPECT_TRUE(shell.RegisteredFrame("PS -1")->isVisible());
    EXPECT_FALSE(shell.RegisteredFrame("SYS 0")->isVisible());
    EXPECT_FALSE(shell.RegisteredFrame("PS -50")->isVisible());
    EXPECT_EQ(shell.MainFrame()->MdiArea()->activeSubWindow(), shell.RegisteredFrame("PS -1"));
}

TEST_F(QtShellTest, UpperCaseExtensionIsNotALog) {
    const std::string upper = temp.File("small.LMG");
    // The file is renamed, not copied: its content is still a good log, and only the case of the
    // extension can make the difference.
    ASSERT_EQ(std::rename(log.c_str(), upper.c_str()), 0);
    Start({upper});
    EXPECT_EQ(app.m_loggingState.State(), LiveState::Idle);
    EXPECT_EQ(app.CurrentDocument(), nullptr);
}

TEST_F(QtShellTest, AMissingLogChoosesNoMode) {
    const std::string missing = temp.File("missing.lmg");
    Start({missing});
    EXPECT_EQ(app.CurrentDocument(), nullptr);
    EXPECT_EQ(app.m_loggingState.State(), LiveState::Idle);
    // The message names the cause: no such file.
    EXPECT_TRUE(Shown("Failed to open input file.\n\n" + missing + ": No such file or directory"))
        << testing::PrintToString(shell.MessagesShown());
    EXPECT_FALSE(Shown("non-English")) << testing::PrintToString(shell.MessagesShown());
}

TEST_F(QtShellTest, ClosingAWholeTraceViewKeepsItsFrame) {
    Start({log});
    CChildFrame* sys = shell.RegisteredFrame("SYS 0");
    CChildFrame* l1 = shell.RegisteredFrame("L1 2");
    ASSERT_TRUE(sys && l1);
    // The view is hidden after the open, so it is shown first; otherwise finding it hidden after
    // close() would prove nothing.
    sys->show();
    sys->close();
    l1->close();
    // Both stay; the system-trace view goes back to its stored (hidden) state.
    EXPECT_EQ(shell.RegisteredFrame("SYS 0"), sys);
    EXPECT_FALSE(sys->isVisible());
    EXPECT_TRUE(l1->isVisible());
}

TEST_F(QtShellTest, OpeningAnotherLogReplacesTheDocument) {
    Start({log});
    CLumbrixDoc* first = app.CurrentDocument();
    ASSERT_NE(first, nullptr);
    // The open command takes its file from this field, so it must be set before the command runs.
    app.m_strCmdLineLogPath = log;
    app.OnModeCommand(40008);
    EXPECT_NE(app.CurrentDocument(), nullptr);
    // The count tells a replacement from a second document opened beside the first. Comparing with
    // the old pointer would not do, since a new object may get a freed one's address.
    EXPECT_EQ(shell.DocumentCount(), 1u);
    EXPECT_EQ(app.m_loggingState.State(), LiveState::LogOpen);
}

// Files the user names are opened only when they are regular files: a FIFO
// named as the log, the workspace, the automation file or its workspace gets
// a clear error and the program goes on.
TEST_F(QtShellTest, FifoAsTheLogIsRefusedAndALogOpensAfterwards) {
    // The extension is the one of a log, so the argument gets as far as being opened as one.
    const std::string fifo = Fifo("pipe.lmg");
    Start({fifo});
    EXPECT_EQ(app.CurrentDocument(), nullptr);
    EXPECT_TRUE(Shown(fifo + ": not a regular file (a FIFO)"))
        << testing::PrintToString(shell.MessagesShown());
    // The program goes on: the next log opens.
    app.m_strCmdLineLogPath = log;
    app.OnModeCommand(40008);
    EXPECT_NE(app.CurrentDocument(), nullptr);
}

TEST_F(QtShellTest, FifoAsTheWorkspaceIsRefused) {
    AppWorkspaces workspaces(app);
    // Must come before Start, which already handles the workspace argument.
    app.SetWorkspaceCommands(&workspaces);
    Start({Fifo("pipe.csw")});
    EXPECT_TRUE(Shown("Failed to open workspace.")) << testing::PrintToString(shell.MessagesShown());
    // A refused workspace must not be remembered in the settings either.
    EXPECT_EQ(app.m_settings.workspaceFile.find("pipe.csw"), std::string::npos);
}

TEST_F(QtShellTest, FifoAsTheAutomationFilesWorkspaceIsRefused) {
    const std::string automation = temp.File("auto.ini");
    // The automation file itself is a regular file and readable; only the workspace it names is a
    // FIFO, so the refusal has to come from that second open.
    ASSERT_TRUE(WriteWholeFile(automation, "[Lumbrix]\nWorkspace=" + Fifo("pipe.csw") + "\nConnect=false\n"));
    AppWorkspaces workspaces(app);
    app.SetWorkspaceCommands(&workspaces);
    Start({automation});
    EXPECT_TRUE(Shown("The Workspace file cannot be read.")) << testing::PrintToString(shell.MessagesShown());
    EXPECT_EQ(app.CurrentDocument(), nullptr);
}

TEST_F(QtShellTest, FifoAsTheAutomationFileIsRefused) {
    Start({Fifo("auto.ini")});
    EXPECT_FALSE(shell.MessagesShown().empty());
    EXPECT_EQ(app.CurrentDocument(), nullptr);
}

} // namespace

// A long command list loads behind the program's progress window, whose
// Cancel gives the load up: the name list stays as it was.
TEST_F(QtShellTest, TheCommandListLoadIsCancelledInItsProgressWindow) {
    // 200000 lines keep the load busy long enough for the window to be found and its button
    // clicked.
    std::string text;
    for (int i = 0; i < 200000; ++i)
        text += "MOD 1 s name_" + std::to_string(i) + "\n";
    const std::string path = temp.File("long.txt");
    ASSERT_TRUE(WriteWholeFile(path, text));
    CCommandBars& bars = shell.MainFrame()->CommandBarControls();
    // Without a delay the progress window is up as soon as the load starts, so the search below
    // finds it at once.
    bars.SetProgressDelay(0);
    bars.LoadCommandList(path, true);
    // LoadCommandList has returned while the load still runs; the rest of the test depends on
    // that.
    ASSERT_TRUE(bars.IsLoadingCommands());
    CProgressDlg* progress = nullptr;
    // The frame may own other progress windows that are hidden, so visibility picks the one in
    // use.
    for (CProgressDlg* dialog : shell.MainFrame()->findChildren<CProgressDlg*>())
        if (dialog->isVisible())
            progress = dialog;
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->windowTitle().toStdString(), CCommandBars::kLoadingCommandsText);
    ASSERT_TRUE(progress->IsCancellable());
    QPushButton* cancel = nullptr;
    for (QPushButton* button : progress->findChildren<QPushButton*>())
        if (button->isVisible())
            cancel = button;
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
    // The click only asks for the end. The wait keeps the event loop turning until the load has
    // really stopped, for at most 120 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bars.IsLoadingCommands(); }, 120000));
    EXPECT_FALSE(progress->isVisible());
    // Nothing was loaded before, so an unchanged list is an empty one; entries read before the
    // click must not show up.
    EXPECT_EQ(bars.NameList()->count(), 0);
    EXPECT_TRUE(bars.Commands().names.empty());
}
