// Menu commands of the program as shell/main builds it (its real services,
// offscreen): the keys the Edit menu shows, the Edit commands on the focused
// control, the enabling of the tool commands in the states that allow them,
// the exception record viewer against the simulated target, and Save Log As
// (Quick) on a log opened from disk.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "CLumbrixApp.h"
#include "CMainFrame.h"
#include "CMcuView.h"
#include "CommonHelpers.h"
#include "LumbrixDoc.h"
#include "MainCommandIds.h"
#include "MainMenus.h"
#include "OpenAnswerChooser.h"
#include "ProgramWindows.h"
#include "QtShell.h"
#include "RazeFileBuilder.h"
#include "TempDir.h"
#include "UiMessagePump.h"
#include "UiWait.h"
#include "WidgetSearch.h"

namespace {

// The program's windows and neighbours, wired as shell/main wires them.
class ProgramMenuCommandsTest : public testing::Test {
protected:
    void SetUp() override {
        app = std::make_unique<CLumbrixApp>();
        shell = std::make_unique<QtShell>(*app);
        app->SetWindows(shell.get());
        shell->SetUnattended(true);
        windows = std::make_unique<ProgramWindows>(*app, *shell);
        ASSERT_TRUE(windows->Create());
        neighbours.Wire(*windows, *shell);
        shell->MainFrame()->resize(1300, 900);
        shell->MainFrame()->show();
        QApplication::setActiveWindow(shell->MainFrame());
        app->InitInstance({"lumbrix"});
    }
    void TearDown() override {
        app->ExitInstance();
        neighbours.Close();
        windows.reset();
        shell.reset();
        app.reset();
    }
    void Pump() {
        for (int i = 0; i < 8; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
    }
    QAction* Action(int id) {
        shell->UpdateCommands();
        return shell->MainFrame()->Menus().Action(id);
    }
    bool Enabled(int id) {
        QAction* action = Action(id);
        return action && action->isEnabled();
    }
    void Trigger(int id) {
        QAction* action = Action(id);
        ASSERT_NE(action, nullptr) << id;
        ASSERT_TRUE(action->isEnabled()) << id;
        action->trigger();
        Pump();
    }
    // Logging mode on the sample database: a document, no log, no target.
    void ChooseLogging() {
        app->m_settings.databasePath = LUMBRIX_SAMPLE_DB;
        app->ChooseMode(1);
        ASSERT_NE(app->CurrentDocument(), nullptr);
        Pump();
    }
    template <class View> View* FrameView() {
        for (QMdiSubWindow* sub : shell->MainFrame()->MdiArea()->subWindowList())
            if (View* view = FindWidgetOf<View>(sub))
                return view;
        return nullptr;
    }

    TempDir temp;
    UiMessagePump pump;
    ProgramNeighbours neighbours;
    std::unique_ptr<CLumbrixApp> app;
    std::unique_ptr<QtShell> shell;
    std::unique_ptr<ProgramWindows> windows;
};

// The keys the menu shows for Zoom In and Zoom Out ("Ctrl+'+'", "Ctrl+'-'")
// work from the keypad and from the main block of a laptop keyboard.
TEST_F(ProgramMenuCommandsTest, ZoomKeysZoomTheLoadAnalysisTimeline) {
    ASSERT_NO_FATAL_FAILURE(ChooseLogging());
    // The RAZE clock of the target that wrote the file.
    EnumContent clock;
    clock.enumerators = {{"RAZE_Clock_Wrap", 0x10000}, {"RAZE_Clock_Origin_Rate", 2}, {"RAZE_Clock_Rate", 1}};
    app->CurrentDocument()->Engine().primaryDb.MutableEnums().InsertEnum("Lumbrix_RAZE_Clock", clock);
    RazeFileBuilder raze;
    raze.Flags(RazeFileBuilder::kOldClock).JobSize(12);
    raze.Record(RazeFileBuilder::Task("IDLE"), 10, 1).Record(RazeFileBuilder::Task("L1"), 30, 1);
    const std::string path = temp.File("raze.bin");
    ASSERT_TRUE(WriteWholeFile(path, raze.Version1()));
    {
        OpenAnswerChooser chooser(path);
        ASSERT_NO_FATAL_FAILURE(Trigger(kCmdDisplayLoadAnalysis));
    }
    CMcuView* timeline = FrameView<CMcuView>();
    ASSERT_NE(timeline, nullptr);
    QApplication::setActiveWindow(shell->MainFrame());
    timeline->setFocus();
    Pump();
    shell->UpdateCommands();
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        float zoom; // the level afterwards
        const char* what;
    } keys[] = {
        {Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, 2, "Ctrl + keypad '+'"},
        {Qt::Key_Plus, Qt::ControlModifier, 4, "Ctrl+'+'"},
        {Qt::Key_Equal, Qt::ControlModifier, 8, "Ctrl+'=' (the '+' key unshifted)"},
        {Qt::Key_Minus, Qt::ControlModifier, 4, "Ctrl+'-'"},
        {Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, 2, "Ctrl + keypad '-'"},
    };
    EXPECT_EQ(timeline->geo.zoomLevel, 1.0f);
    for (const auto& k : keys) {
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : timeline, k.key, k.modifiers);
        Pump();
        EXPECT_EQ(timeline->geo.zoomLevel, k.zoom) << k.what;
    }
}

} // namespace
