// The program's script console: View > Tcl Editor opens the Tcl window over
// a real Tcl thread, the main program's lines are echoed with "(WM)", and the
// command hides and shows the window again; connected to the simulated
// target, the script commands work in it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "CLumbrixApp.h"
#include "CMainFrame.h"
#include "CTCLEditSheet.h"
#include "CTCLEditorPage.h"
#include "CTclConsoleEdit.h"
#include "CTclConsoleView.h"
#include "CTclEditorView.h"
#include "CTclMDISpChild.h"
#include "CTclRichEdit.h"
#include "FakeCodecPaths.h"
#include "FakeShellServices.h"
#include "LoopbackTarget.h"
#include "MainCommandIds.h"
#include "MainFrameRequests.h"
#include "MainMenus.h"
#include "LumbrixDoc.h"
#include "MemoryCommands.h"
#include "QtShell.h"
#include "QtTestEnvironment.h"
#include "RuzIruLibrary.h"
#include "SampleTargetConnect.h"
#include "ScriptConsoleAdapters.h"
#include "ScriptorState.h"
#include "TclCommandTable.h"
#include "TempDir.h"
#include "UiMessagePump.h"

namespace {
class ScriptConsoleAdapterTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(frameMade);
        services = fakes.services;
        services.scriptConsole = &console;
        app.SetServices(&services);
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
    // The program connected to the simulated target, the console open.
    void ConnectAndOpenConsole(LumbrixTran& targetDb, std::unique_ptr<SimTarget>& target,
                               const SimTargetOptions& options = SampleTargetOptions(1)) {
        std::string slave;
        ASSERT_NO_FATAL_FAILURE(StartSampleTarget(targetDb, options, target, slave));
        ASSERT_NO_FATAL_FAILURE(ConnectToSampleTarget(app, shell, slave));
        Trigger(kCmdTclEditor);
        ASSERT_TRUE(ProcessUntil([&] { return console.HasDocument() && Prompted(); }));
    }
    // What a typed line printed between its echo and the next prompt.
    std::string Type(const std::string& line) {
        const qsizetype from = ConsoleText().size();
        services.ScriptConsole().RunTclCommand(line, 1, 1);
        if (!ProcessUntil([&] { return ConsoleText().size() > from && Prompted(); }))
            return "(no prompt)";
        const std::string text = ConsoleText().mid(from).toStdString();
        const std::string echo = line + "(WM)\n";
        const size_t at = text.find(echo);
        if (at == std::string::npos || text.size() < at + echo.size() + 4)
            return "(no echo) " + text;
        return text.substr(at + echo.size(), text.size() - at - echo.size() - 4);
    }

    // The program's messages (the console's among them) on the event loop.
    UiMessagePump pump;
    FakeShellServices fakes;
    ShellServices services;
    CLumbrixApp app;
    QtShell shell{app};
    // The main window comes first, as in the program: the console sends its
    // requests to it.
    bool frameMade = MakeMainFrame();
    ScriptConsoleAdapter console{[this] { return shell.MainFrame()->MdiArea(); }, shell.MainWindowReceiver()};

private:
    bool MakeMainFrame() {
        shell.SetUnattended(true);
        app.SetWindows(&shell);
        return shell.CreateMainFrame();
    }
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

// A script's information line is in the information view at once: the
// rows the view writes right after it hold it. The Tcl window opens inside
// the main window's MDI area, at a size that shows its panes.
TEST_F(ScriptConsoleAdapterTest, AScriptsInformationLineIsInTheInformationViewAtOnce) {
    // The console as the program makes it: its requests reach the main window.
    ScriptConsoleAdapter program([this] { return shell.MainFrame()->MdiArea(); }, shell.MainWindowReceiver());
    services.scriptConsole = &program;
    struct Back {
        ShellServices& services;
        ScriptConsoleAdapter& program;
        ScriptConsoleAdapter& fixture;
        ~Back() {
            program.OnCloseDocument();
            services.scriptConsole = &fixture;
        }
    } back{services, program, console};
    Trigger(kCmdTclEditor);
    const auto prompted = [&] {
        return program.HasDocument() && program.Window()->Console()->Edit()->toPlainText().endsWith("TCL>") &&
               program.Document()->idle == 1;
    };
    ASSERT_TRUE(ProcessUntil(prompted));
    QMdiSubWindow* frame = program.Frame();
    ASSERT_NE(frame, nullptr);
    const QRect room = frame->mdiArea()->viewport()->rect();
    EXPECT_TRUE(room.contains(frame->geometry()))
        << frame->x() << "," << frame->y() << " " << frame->width() << "x" << frame->height();
    EXPECT_GE(frame->width(), 320);
    EXPECT_GE(frame->height(), 200);

    TempDir dir;
    const std::string path = dir.File("info.txt");
    services.ScriptConsole().RunTclCommand("add_luminfo_string {a line of the script}; saveluminfotxt {" + path + "}",
                                           1, 1);
    ASSERT_TRUE(ProcessUntil([&] { return prompted() && std::filesystem::exists(path); }))
        << program.Window()->Console()->Edit()->toPlainText().toStdString();
    EXPECT_NE(ReadWholeFile(path).find("[LumInfo] a line of the script"), std::string::npos) << ReadWholeFile(path);
}

TEST_F(ScriptConsoleAdapterTest, TheTclWindowComesBackAfterTheLogsFramesWereClosed) {
    Trigger(kCmdTclEditor);
    ASSERT_TRUE(ProcessUntil([&] { return Prompted(); }));
    // Closing the log's frames deletes every frame of the MDI area, the Tcl
    // window's too.
    shell.CloseModeFrames();
    EXPECT_FALSE(console.IsFrameVisible());
    // The next log shows its windows again, the Tcl window among them.
    app.ChooseMode(1);
    ASSERT_NE(app.CurrentDocument(), nullptr);
    ASSERT_TRUE(ProcessUntil([&] { return console.HasDocument() && console.IsFrameVisible(); }));
    ASSERT_TRUE(ProcessUntil([&] { return Prompted(); }));
    services.ScriptConsole().RunTclCommand("puts again", 1, 1);
    ASSERT_TRUE(ProcessUntil([&] { return Prompted(); }));
    EXPECT_TRUE(ConsoleText().endsWith("TCL>puts again(WM)\nagain\nTCL>")) << ConsoleText().toStdString();
    Trigger(kCmdTclEditor);
    EXPECT_FALSE(console.IsFrameVisible());
    Trigger(kCmdTclEditor);
    EXPECT_TRUE(console.IsFrameVisible());
}

TEST_F(ScriptConsoleAdapterTest, TheConsoleResolvesTheCodecLibraryTheProgramLoaded) {
    app.m_settings.ruzIruSource = kRuzIruFromPath;
    app.m_settings.ruzIruPath = LUMBRIX_FAKE_CODEC_OLD; // the one with the qln entry points
    app.LoadRUZIRU();
    ASSERT_NE(app.RuzIru().Module(), nullptr);
    Trigger(kCmdTclEditor);
    ASSERT_TRUE(ProcessUntil([&] { return console.HasDocument(); }));
    const CodecEntryPoints codec = ScriptorState::Instance().Codec();
    EXPECT_EQ(codec.module, app.RuzIru().Module());
    EXPECT_NE(codec.qln_unpack, nullptr);
}

// The sample database's codec library packs the console's instances once
// the user named it in the RUZIRU options (the program never picks it by
// itself): before, packing has no function; after, an instance packs as the
// library packs it.
TEST_F(ScriptConsoleAdapterTest, TheSampleCodecLibraryPacksInTheConsoleOnceTheUserNamesIt) {
    LumbrixTran targetDb;
    std::unique_ptr<SimTarget> target;
    ASSERT_NO_FATAL_FAILURE(ConnectAndOpenConsole(targetDb, target));
    EXPECT_EQ(Type("cinst before inst_point_struct {{ x = 0x1abc; };}"), "");
    EXPECT_EQ(Type("displaymsg_packstream before"), "No Pack Function for the msg instance!\n");

    const int oldSource = app.m_settings.ruzIruSource;
    const std::string oldPath = app.m_settings.ruzIruPath;
    app.m_settings.ruzIruSource = kRuzIruFromPath;
    app.m_settings.ruzIruPath = LUMBRIX_SAMPLE_CODEC;
    app.OnRuzIruOptionsChanged(oldSource, oldPath);
    ASSERT_NE(app.RuzIru().Module(), nullptr);
    EXPECT_EQ(Type("cinst after inst_point_struct {{ x = 0x1abc; };}"), "");
    EXPECT_EQ(Type("displaymsg_packstream after"), "{0xbc, 0x0a, }\n");
}

TEST_F(ScriptConsoleAdapterTest, TheTclMenuRunsAScriptAndResetsTheInterpreter) {
    Trigger(kCmdTclEditor);
    ASSERT_TRUE(ProcessUntil([&] { return Prompted(); }));
    TempDir dir;
    const std::string script = dir.File("menu.tcl");
    WriteWholeFile(script, "puts {ran from the menu}\n");
    console.chooseScript = [&] { return script; };
    Trigger(kCmdTclRunScript);
    ASSERT_TRUE(ProcessUntil([&] { return Prompted(); }));
    EXPECT_TRUE(ConsoleText().endsWith("ran from the menu\nTCL>")) << ConsoleText().toStdString();

    // While a line runs, only the reset is offered.
    services.ScriptConsole().RunTclCommand("after 300000", 1, 0);
    shell.UpdateCommands();
    const MainMenus& menus = shell.MainFrame()->Menus();
    EXPECT_FALSE(menus.Action(kCmdTclRunScript)->isEnabled());
    for (int id : {kCmdTclViewMsgDatabase, kCmdTclPsGlobals, kCmdTclInjectMessage})
        EXPECT_FALSE(menus.Action(id)->isEnabled()) << id;
    std::vector<std::string> asked;
    console.Document()->confirm = [&](const std::string& text) {
        asked.push_back(text);
        return true;
    };
    Trigger(kCmdTclReset);
    EXPECT_EQ(asked, std::vector<std::string>{CTclDocument::kResetQuestion});
    ASSERT_TRUE(ProcessUntil([&] { return Prompted(); }));
    const QString text = ConsoleText();
    EXPECT_NE(text.indexOf("Start TCL Console"), text.lastIndexOf("Start TCL Console")) << text.toStdString();
}

// The program connected to the simulated target: the console's interpreter
// has the whole command table, and the filter, memory, variable and file
// commands typed in the console reach the target and print what they read.
TEST_F(ScriptConsoleAdapterTest, TheScriptCommandsRunInTheConsoleAgainstTheSimulatedTarget) {
    LumbrixTran targetDb;
    std::unique_ptr<SimTarget> target;
    ASSERT_NO_FATAL_FAILURE(ConnectAndOpenConsole(targetDb, target));
    const auto type = [&](const std::string& line) { return Type(line); };

    std::string listed = " " + type("puts [info commands]");
    std::replace(listed.begin(), listed.end(), '\n', ' ');
    for (const std::string& name : TclCommandNames())
        EXPECT_NE(listed.find(" " + name + " "), std::string::npos) << name;

    EXPECT_EQ(type("logon 5 2"), "");
    EXPECT_EQ(app.CurrentDocument()->Engine().filterSet.psSaps.at(5).flags, 2);
    const uint8_t image[] = {SimMemoryByte(0x1000), SimMemoryByte(0x1001), SimMemoryByte(0x1002),
                             SimMemoryByte(0x1003)};
    EXPECT_EQ(type("readmem 0x1000 4 long"), MemoryCommands::FormatMemoryUnits(image, 4, 4) + "\n");
    EXPECT_EQ(type("writegv g_mm_reg_status 9"), "");
    EXPECT_EQ(type("readgv g_mm_reg_status"), "0x09\n");

    TempDir dir;
    const Bytes content(1000, 0x3C);
    target->StoreTargetFile("C:\\logs\\trace.bin", content);
    EXPECT_EQ(type("uploadfile {C:\\logs\\trace.bin} " + dir.File("up.bin")), "");
    EXPECT_EQ(ReadWholeFile(dir.File("up.bin")), std::string(content.begin(), content.end()));
    WriteWholeFile(dir.File("down.bin"), std::string(40000, 'd'));
    EXPECT_EQ(type("downloadfile " + dir.File("down.bin") + " {C:\\save\\down.bin}"), "");
    Bytes saved;
    ASSERT_TRUE(target->TargetFile("C:\\save\\down.bin", saved));
    EXPECT_EQ(saved, Bytes(40000, 'd'));
    EXPECT_EQ(type("l1v"),
              "wrong # args: should be \"l1v <StartCaseID> <EndTestCaseID> [<StartPatternID> <EndPatternID>]\"\n");
    EXPECT_EQ(type("qctrlbufinfo"), "wrong # args: should be \"qctrlbufinfo <SaveFilePath>\"\n");
    // The console as it looks now (script_console_connected.png).
    const QString path = QDir::current().absoluteFilePath("script_console_connected.png");
    EXPECT_TRUE(shell.MainFrame()->grab().save(path, "PNG")) << path.toStdString();

    ASSERT_TRUE(app.Disconnect("", false, ""));
}

TEST_F(ScriptConsoleAdapterTest, AScriptNamedAtStartOpensInTheEditorOnce) {
    Trigger(kCmdTclEditor);
    ASSERT_TRUE(ProcessUntil([&] { return console.HasDocument(); }));
    TempDir dir;
    const std::string script = dir.File("start.tcl");
    WriteWholeFile(script, "puts {from the command line}\n");
    services.ScriptConsole().OpenScript(script);
    services.ScriptConsole().OpenScript(script);
    CTclEditorView* editor = console.Window()->Editor();
    ASSERT_EQ(editor->Sheet()->count(), 1);
    EXPECT_EQ(editor->Sheet()->tabText(0), "start.tcl");
    EXPECT_EQ(editor->ActivePage()->Path(), script);
    EXPECT_EQ(editor->ActiveEdit()->toPlainText(), "puts {from the command line}\n");
    // The window's title names the script, no longer the new page it
    // replaced.
    ProcessUntil([&] { return !console.Frame()->windowTitle().contains(QStringLiteral("NewTcl")); });
    EXPECT_TRUE(console.Frame()->windowTitle().startsWith(QString::fromStdString("Tcl Editor - " + script + ", Line:")))
        << console.Frame()->windowTitle().toStdString();
}

// A script's search on the information view never asks the user: a search
// that would wrap ends with -1 at once, no question box is shown, and the
// script is answered within its send's wait (not "can't send").
TEST_F(ScriptConsoleAdapterTest, AScriptSearchThatWouldWrapAnswersMinusOneWithoutAsking) {
    Trigger(kCmdTclEditor);
    ASSERT_TRUE(ProcessUntil([&] { return console.HasDocument() && Prompted(); }));
    // Every box that comes up modally is noted and closed, as a user would.
    std::vector<std::string> boxes;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxes.push_back(box->text().toStdString());
            box->reject();
        }
    });
    watcher.start(20);
    EXPECT_EQ(Type("add_luminfo_string {first needle}"), "");
    EXPECT_EQ(Type("add_luminfo_string {between}"), "");
    const std::string first = Type("search_luminfo_string needle");
    ASSERT_FALSE(first.empty());
    const int row = std::atoi(first.c_str());
    ASSERT_GE(row, 0) << first;
    EXPECT_EQ(Type("add_luminfo_string {last needle}"), "");
    const int last = std::atoi(Type("search_luminfo_string {last needle}").c_str());
    ASSERT_GT(last, row + 1);
    struct Case {
        std::string line;
        std::string answer;
    };
    const Case cases[] = {
        // Forward from the row after the last needle: only a wrap would
        // reach the first one.
        {"search_luminfo_string {first needle} " + std::to_string(last) + " Forward", "-1\n"},
        // Backward from the first needle's row: only a wrap would reach the
        // last one.
        {"search_luminfo_string {last needle} " + std::to_string(row) + " Backward", "-1\n"},
        // Without a wrap the hit is found as before.
        {"search_luminfo_string needle " + std::to_string(row) + " Forward", std::to_string(last) + "\n"},
        {"search_luminfo_string needle " + std::to_string(last) + " Backward", std::to_string(row) + "\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Type(c.line), c.answer) << c.line;
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// A target that never answers a quick screen capture. The script's
// screen_capture is answered at once (the main window waits for the target
// off its own thread, so a send limit far below the engine's wait is kept),
// and once the target has not answered, the capture falls back to a GDI
// snapshot request.
TEST_F(ScriptConsoleAdapterTest, ScreenCaptureOfATargetThatDoesNotAnswerAnswersTheScriptAtOnce) {
    LumbrixTran targetDb;
    std::unique_ptr<SimTarget> target;
    SimTargetOptions silent = SampleTargetOptions(1);
    silent.answerQuickCapture = false;
    ASSERT_NO_FATAL_FAILURE(ConnectAndOpenConsole(targetDb, target, silent));
    struct SendLimit {
        SendLimit() { MainFrameRequests::SetSendTimeout(2000); }
        ~SendLimit() { MainFrameRequests::SetSendTimeout(-1); }
    } limit;
    const auto received = [&](const std::string& name) {
        const std::vector<TstCommand> commands = target->Commands();
        return std::count_if(commands.begin(), commands.end(), [&](const TstCommand& c) { return c.name == name; });
    };
    TempDir dir;
    EXPECT_EQ(Type("screen_capture " + dir.Path()), "");
    ASSERT_TRUE(ProcessUntil([&] { return received("TST_GDI_SNAPSHOT_CMD") == 1; }));
    EXPECT_EQ(received("TST_QUICK_CAPTURE_SCREEN_CMD"), 1);
    // The window answered the console all along.
    EXPECT_EQ(Type("puts still"), "still\n");
    ASSERT_TRUE(app.Disconnect("", false, ""));
}
