// The program's script console: View > Tcl Editor opens the Tcl window over
// a real Tcl thread, the main program's lines are echoed with "(WM)", and the
// command hides and shows the window again.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "CLumbrixApp.h"
#include "CMainFrame.h"
#include "CTclConsoleEdit.h"
#include "CTclConsoleView.h"
#include "CTclMDISpChild.h"
#include "FakeShellServices.h"
#include "MainCommandIds.h"
#include "MainMenus.h"
#include "QtShell.h"
#include "QtTestEnvironment.h"
#include "ScriptConsoleAdapters.h"
#include "ScriptorState.h"
#include "UiMessagePump.h"

namespace {
class ScriptConsoleAdapterTest : public testing::Test {
protected:
    void SetUp() override {
        services = fakes.services;
        services.scriptConsole = &console;
        shell.SetUnattended(true);
        app.SetWindows(&shell);
        app.SetServices(&services);
        ASSERT_TRUE(shell.CreateMainFrame());
        shell.MainFrame()->resize(1300, 800);
        shell.MainFrame()->show();
        app.m_settings.databasePath = LUMBRIX_SAMPLE_DB;
        app.ChooseMode(1);
        ASSERT_NE(app.CurrentDocument(), nullptr);
    }
    void TearDown() override {
        console.OnCloseDocument();
        app.SetServices(nullptr);
        ScriptorState::Instance().Reset();
    }
    void Trigger(int id) {
        shell.UpdateCommands();
        QAction* action = shell.MainFrame()->Menus().Action(id);
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
    }
    static bool ProcessUntil(const std::function<bool()>& done) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 30000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }
    QString ConsoleText() const { return console.Window()->Console()->Edit()->toPlainText(); }
    bool Prompted() const { return ConsoleText().endsWith("TCL>") && console.Document()->idle == 1; }

    // The program's messages (the console's among them) on the event loop.
    UiMessagePump pump;
    FakeShellServices fakes;
    ShellServices services;
    CLumbrixApp app;
    QtShell shell{app};
    ScriptConsoleAdapter console{[this] { return shell.MainFrame()->MdiArea(); }};
};
} // namespace

TEST_F(ScriptConsoleAdapterTest, TheTclEditorCommandOpensAWorkingConsoleAndTogglesIt) {
    Trigger(kCmdTclEditor);
    ASSERT_TRUE(ProcessUntil([&] { return console.HasDocument() && console.IsFrameVisible(); }));
    ASSERT_TRUE(ProcessUntil([&] { return Prompted(); }));
    EXPECT_TRUE(ConsoleText().contains("Start TCL Console (with QLN Engine)"));
    EXPECT_EQ(console.Frame()->mdiArea(), shell.MainFrame()->MdiArea());

    services.ScriptConsole().RunTclCommand("puts hi", 1, 1);
    ASSERT_TRUE(ProcessUntil([&] { return Prompted(); }));
    EXPECT_TRUE(ConsoleText().endsWith("TCL>puts hi(WM)\nhi\nTCL>")) << ConsoleText().toStdString();

    Trigger(kCmdTclEditor);
    EXPECT_FALSE(console.IsFrameVisible());
    Trigger(kCmdTclEditor);
    EXPECT_TRUE(console.IsFrameVisible());
    // The thread lives with the document.
    EXPECT_TRUE(console.Document()->Thread()->ReadyEvent().IsSet());
}
