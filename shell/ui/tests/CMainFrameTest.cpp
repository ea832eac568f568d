/*
 * Checks the program's main window and the plain functions it computes with, first the functions
 * on tables of inputs, then a real Qt frame. The frame is built over fakes: it asks the fake owner
 * for state and hands commands back to it, sets its timers in a fake service and watches ports in
 * a fake device tree. A test changes the owner's fields, calls the frame and reads back panes,
 * geometry, timers or recorded commands. The debug output sink, EngineConfig and TargetCapability
 * are shared by the whole process, so tests that change them put them back before they end.
 */
#include <gtest/gtest.h>

#include <QDockWidget>
#include <QFontMetrics>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QWindow>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CMainFrame.h"
#include "CommonUiHelpers.h"
#include "DebugOutput.h"
#include "EngineConfig.h"
#include "FakeSysfs.h"
#include "FakeTimerService.h"
#include "MainFrameOwner.h"
#include "MainFrameRules.h"
#include "ModeCommands.h"
#include "QtTestEnvironment.h"
#include "StatusPaneStrip.h"
#include "TargetCapability.h"
#include "UsbPortWatch.h"

namespace {

// Answers the frame from plain fields and records what the frame asks for. A test may change a
// field after the frame is built, and the next call sees the new value.
struct FakeOwner : MainFrameOwner {
    LiveState State() const override { return state; }
    // Fixed, so these tests vary the state but not the mode.
    LiveMode Mode() const override { return LiveMode::Logging; }
    bool HasCurrentDocument() const override { return hasDocument; }
    bool IsLoggingSuspended() const override { return suspended; }
    void RunCommand(int id) override { commands.push_back(id); }
    int ArrangementChoice() const override { return arrangement; }
    void SetArrangementChoice(int how) override { arrangement = how; }
    // An unknown name gives an empty string, which is how a test stands for a target that has not
    // reported a value.
    std::string TargetValueText(const char* name) const override {
        const auto it = values.find(name);
        return it == values.end() ? std::string() : it->second;
    }
    bool AddThroughputInfo() const override { return throughputInfo; }
    void LogLumInfo(const std::string& text) override { info.push_back(text); }

    // With the defaults, F5 means connect: ModeReady, a document, not suspended. A test changes
    // just the fields its case needs.
    LiveState state = LiveState::ModeReady;
    bool hasDocument = true;
    bool suspended = false;
    int arrangement = 0;
    bool throughputInfo = false;
    std::map<std::string, std::string> values;
    std::vector<int> commands;
    std::vector<std::string> info;
};

// A frame over a fake owner, fake timers and a locator over an empty fake
// device tree.
struct FrameFixture : testing::Test {
    FrameFixture() : locator(sys.Roots("VID_0E8D")), frame(owner, &timers, &locator) {}
    // The resize may arrive later through the event loop, so this waits up to five seconds for the
    // exact size. A failed ASSERT leaves this helper but not the calling test, which goes on with
    // the wrong size.
    void ShowAt(int width, int height) {
        frame.show();
        frame.resize(width, height);
        ASSERT_TRUE(QTest::qWaitFor([&] { return frame.width() == width && frame.height() == height; }, 5000));
    }
    // The order of these members matters. C++ initialises them in this order, whatever the
    // constructor's list says, so the locator finds sys ready and the frame finds its owner,
    // timers and locator. Destruction runs backwards, so the frame goes before the objects it was
    // given.
    FakeOwner owner;
    FakeTimerService timers;
    FakeSysfs sys;
    UsbPortLocator locator;
    CMainFrame frame;
};

// Records the keys its widget receives.
class KeySink : public QWidget {
public:
    std::vector<int> keys;

protected:
    // The base class is not called, so the event stays accepted and Qt does not offer the key to
    // the parent widgets. A key that the frame reacts to was therefore not passed up from here.
    void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
};

} // namespace

TEST(MainFrameRules, StatusPaneZeroTakesTheWidthBeyond1200) {
    const struct {
        // Pane 0 gets the frame width less 1200, but at least 100: 1301 gives 101, while 1299
        // would give 99 and is raised to 100. Zero and negative widths end at the same minimum.
        int frame, pane0;
    } cases[] = {{1300, 100}, {1400, 200}, {1301, 101}, {1299, 100}, {1000, 100}, {0, 100}, {-40, 100}, {2560, 1360}};
    for (const auto& c : cases)
        EXPECT_EQ(StatusPaneWidths(c.frame)[0], c.pane0) << "frame " << c.frame;
    // The other seven panes have fixed widths that add up to 1090. With pane 0 at its minimum of
    // 100 the strip needs 1190, which fits the 1200 that the rule sets aside.
    const auto widths = StatusPaneWidths(1400);
    EXPECT_EQ(std::vector<int>(widths.begin() + 1, widths.end()), (std::vector<int>{100, 200, 70, 70, 150, 150, 350}));
}

// A command of 0 means that F5 does nothing. Suspended logging blocks the disconnect but not the
// connect: Disconnected with suspended set still gives kCmdConnect.
TEST(MainFrameRules, F5ConnectsOrDisconnectsByState) {
    const struct {
        LiveState state;
        bool document, suspended;
        int command;
    } cases[] = {
        {LiveState::ModeReady, true, false, kCmdConnect},
        {LiveState::Disconnected, true, false, kCmdConnect},
        {LiveState::Disconnected, true, true, kCmdConnect},
        {LiveState::Connected, true, false, kCmdDisconnect},
        {LiveState::Validating, true, false, kCmdDisconnect},
        {LiveState::Connected, true, true, 0},
        {LiveState::Validating, true, true, 0},
        {LiveState::ModeReady, false, false, 0},
        {LiveState::Connected, false, false, 0},
        {LiveState::Idle, true, false, 0},
        {LiveState::LogOpen, true, false, 0},
        {LiveState::ReplayReady, true, false, 0},
        {LiveState::Replaying, true, false, 0},
        {LiveState::ReplayPaused, true, false, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(F5Command(c.state, c.document, c.suspended), c.command)
            << "state " << static_cast<int>(c.state) << " document " << c.document << " suspended " << c.suspended;
}

// The texts are compared byte for byte, with their newline and, in two of the resume lines, the
// space before it. Numbers in the gaps, such as 1 and 5, and those below or above the known range
// share one fallback text.
TEST(MainFrameRules, PowerEventTexts) {
    const struct {
        int event;
        const char* text;
    } cases[] = {
        {0, "Request for permission to suspend.\n"},
        {2, "Suspension request denied.\n"},
        {4, "System is suspending operation.\n"},
        {6, "Operation resuming after critical suspension. \n"},
        {7, "Operation resuming after suspension. \n"},
        {9, "Battery power is low\n"},
        {10, "Power status has changed.\n"},
        {11, "OEM-defined event occurred.\n"},
        {18, "Operation resuming automatically after event.\n"},
        {1, "unkonwn Power State\n"},
        {5, "unkonwn Power State\n"},
        {-1, "unkonwn Power State\n"},
        {32787, "unkonwn Power State\n"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(PowerEventText(c.event), c.text) << "event " << c.event;
}

TEST(MainFrameRules, StatusTexts) {
    // The last argument asks for the PS and L1 marks instead of the number, and the two before it
    // set those marks. A throughput of 0 overrides the request and shows the number.
    EXPECT_EQ(ThroughputPaneText(0, true, true, true), "000000KBps") << "no marks without throughput";
    // Six digits is a minimum, filled up with zeros; a seven-digit value is not cut.
    EXPECT_EQ(ThroughputPaneText(1234567, false, false, false), "1234567KBps");
    EXPECT_EQ(ThroughputPaneText(5, false, false, true), "PS(X) L1(X)");
    EXPECT_EQ(ThroughputPaneText(5, true, false, true), "PS(O) L1(X)");
    EXPECT_EQ(ThroughputPaneText(5, false, true, true), "PS(X) L1(O)");
    EXPECT_EQ(ThroughputInfoText(42), "Throughput: 000042KBps");
    // 5000000000 does not fit in 32 bits, so the totals must stay 64 bits wide all the way into
    // the text.
    EXPECT_EQ(ByteTotalsText(5000000000LL, 0), "L1 bytes: 5000000000, PS bytes: 0");
    EXPECT_EQ(ParseProgressText(12), "Parsed : 12 MB");
    // A negative size is the way to clear the text.
    EXPECT_EQ(ParseProgressText(-1), "");
    EXPECT_EQ(TargetFileProgressText(true, true, 3), "Downloading.Remain 3");
    EXPECT_EQ(TargetFileProgressText(true, false, 0), "Idle.Remain 0");
    // The first argument wins: when it is false, neither the running download nor the remaining
    // count is shown.
    EXPECT_EQ(TargetFileProgressText(false, true, 3), "Idle...");
}

TEST_F(FrameFixture, StatusBarHasEightPanesSizedByTheFrameWidth) {
    ASSERT_EQ(frame.StatusPanes()->PaneCount(), 8);
    // Counting the labels as well shows that the strip holds no label besides its panes.
    EXPECT_EQ(frame.StatusPanes()->findChildren<QLabel*>().size(), 8);
    ShowAt(1300, 700);
    EXPECT_EQ(frame.StatusPaneWidth(0), 100);
    ShowAt(1400, 700);
    EXPECT_EQ(frame.StatusPaneWidth(0), 200);
    EXPECT_EQ(frame.StatusPanes()->Pane(0)->width(), 200);
    EXPECT_EQ(frame.StatusPanes()->Pane(7)->width(), 350);
    // QRect::right() is the last pixel inside the pane, so the next free one is right() + 1.
    // Adding 3 therefore means a gap of two pixels between panes.
    EXPECT_EQ(frame.StatusPanes()->Pane(1)->x(), frame.StatusPanes()->Pane(0)->geometry().right() + 3)
        << "panes follow each other left to right";
    // Panes 3 and 4 have a fixed width of 70, so their longest usual texts must fit in the strip's
    // own font. A change of font or margin shows up here.
    const QFontMetrics metrics(frame.StatusPanes()->font());
    for (const char* text : {"000000KBps", "PS(O) L1(O)"})
        EXPECT_LE(metrics.horizontalAdvance(text), frame.StatusPanes()->Pane(4)->contentsRect().width()) << text;
    EXPECT_LE(metrics.horizontalAdvance("GPS:Invalid"), frame.StatusPanes()->Pane(3)->contentsRect().width());
    // At 900 the panes want 1190 in total. If they set a minimum width on the frame, it could not
    // shrink to 900 and the wait in ShowAt would fail.
    ShowAt(900, 600);
    EXPECT_EQ(frame.StatusPaneWidth(0), 100);
    EXPECT_EQ(frame.width(), 900) << "the panes do not hold the frame wide";
}

TEST_F(FrameFixture, CommandBarsAreDockableAndInTheirRows) {
    // The frame must be shown first: isVisible() is false for children of a hidden window, and the
    // rows have no final positions before layout.
    ShowAt(1400, 700);
    const struct {
        QToolBar* bar;
        const char* name;
        const char* title;
        // Compared with toolBarBreak(), which is true for a bar that begins a new row. The others
        // continue a row: Auto Clear lies beside Command, and Auto Save beside AT Command.
        bool startsRow;
    } bars[] = {
        {frame.CommandBar(), "CommandBar", "Command", true},
        {frame.AtCommandBar(), "AtCommandBar", "AT Command", true},
        {frame.AutoClearBar(), "AutoClearBar", "Auto Clear", false},
        {frame.AutoDumpBar(), "AutoDumpBar", "Auto Dump", false},
        {frame.AutoSaveBar(), "AutoSaveBar", "Auto Save", false},
    };
    for (const auto& b : bars) {
        ASSERT_NE(b.bar, nullptr) << b.name;
        // The lookup goes by object name, which is also what QMainWindow uses to recognise bars
        // when it saves and restores a layout. Renaming a bar would break both.
        EXPECT_EQ(frame.findChild<QToolBar*>(b.name), b.bar);
        EXPECT_EQ(b.bar->windowTitle().toStdString(), b.title);
        EXPECT_FALSE(b.bar->actions().isEmpty()) << b.name; // its controls
        EXPECT_TRUE(b.bar->isMovable() && b.bar->isFloatable()) << b.name;
        EXPECT_TRUE(b.bar->isAreaAllowed(Qt::TopToolBarArea) && b.bar->isAreaAllowed(Qt::BottomToolBarArea));
        EXPECT_FALSE(b.bar->isAreaAllowed(Qt::LeftToolBarArea)) << b.name;
        EXPECT_EQ(frame.toolBarArea(b.bar), Qt::TopToolBarArea) << b.name;
        EXPECT_EQ(frame.toolBarBreak(b.bar), b.startsRow) << b.name;
        EXPECT_TRUE(b.bar->isVisible()) << b.name;
        EXPECT_EQ(b.bar->font().family(), "Arial");
    }
    QToolBar* main = frame.findChild<QToolBar*>("Toolbar");
    ASSERT_EQ(main, frame.MainToolBar());
    // The main toolbar holds the table's buttons: Open first.
    ASSERT_FALSE(main->actions().isEmpty());
    EXPECT_EQ(main->actions().front()->data().toInt(), 40008);
    EXPECT_TRUE(main->isAreaAllowed(Qt::LeftToolBarArea));
    EXPECT_LT(main->y(), frame.CommandBar()->y());
    EXPECT_LT(frame.CommandBar()->y(), frame.AtCommandBar()->y());
    EXPECT_EQ(frame.AutoClearBar()->y(), frame.CommandBar()->y());
    EXPECT_EQ(frame.AutoSaveBar()->y(), frame.AtCommandBar()->y());
    EXPECT_GT(frame.AutoSaveBar()->x(), frame.AutoDumpBar()->x());

    frame.ShowCommandBars(false, true, false, true);
    EXPECT_FALSE(frame.AtCommandBar()->isVisible());
    EXPECT_TRUE(frame.CommandBar()->isVisible());
    EXPECT_FALSE(frame.AutoClearBar()->isVisible());
    EXPECT_TRUE(frame.AutoDumpBar()->isVisible());
    EXPECT_TRUE(frame.AutoSaveBar()->isVisible()) << "not one of the four";
}

TEST_F(FrameFixture, PanelsStartAsThePanelCodeExpects) {
    ShowAt(1300, 700);
    // This stops the test if the count is wrong, since the next line reads the tab at index 0.
    ASSERT_EQ(frame.WorksheetTabs()->count(), 1);
    EXPECT_EQ(frame.WorksheetTabs()->tabText(0), "Worksheet 1");
    EXPECT_FALSE(frame.WorksheetPanel()->isVisible()) << "hidden while there is one worksheet";
    EXPECT_FALSE(frame.TimePanel()->isVisible());
    EXPECT_FALSE(frame.UnicodePanel()->isVisible());
    EXPECT_EQ(frame.findChild<QDockWidget*>("CWorksheetPanel"), frame.WorksheetPanel());
    EXPECT_EQ(frame.findChild<QDockWidget*>("CDlgTimePanel"), frame.TimePanel());
    EXPECT_EQ(frame.findChild<QDockWidget*>("CUnicodePanel"), frame.UnicodePanel());
    EXPECT_FALSE(frame.TimePanel()->isAreaAllowed(Qt::LeftDockWidgetArea));
    EXPECT_TRUE(frame.UnicodePanel()->isAreaAllowed(Qt::LeftDockWidgetArea));

    frame.ShowWorksheetPanel(true);
    frame.ShowTimePanel(true);
    // A widget counts as visible only when its parents are too, so seeing the tabs proves that the
    // panel around them is open.
    EXPECT_TRUE(frame.WorksheetTabs()->isVisible());
    EXPECT_EQ(frame.dockWidgetArea(frame.WorksheetPanel()), Qt::BottomDockWidgetArea);
    EXPECT_TRUE(frame.TimePanel()->isVisible());
    frame.ShowTimePanel(false);
    EXPECT_FALSE(frame.TimePanel()->isVisible());
}

TEST_F(FrameFixture, F5RunsTheCommandOfTheState) {
    const struct {
        LiveState state;
        bool document, suspended;
        std::vector<int> commands;
    } cases[] = {
        {LiveState::ModeReady, true, false, {kCmdConnect}},
        {LiveState::Disconnected, true, false, {kCmdConnect}},
        {LiveState::Connected, true, false, {kCmdDisconnect}},
        {LiveState::Validating, true, false, {kCmdDisconnect}},
        {LiveState::Connected, true, true, {}},
        {LiveState::ModeReady, false, false, {}},
        {LiveState::Replaying, true, false, {}},
    };
    // One frame serves all cases, so it must ask the owner afresh at every F5. The command list is
    // emptied each time, and an empty expected list means that nothing was run.
    for (const auto& c : cases) {
        owner.state = c.state;
        owner.hasDocument = c.document;
        owner.suspended = c.suspended;
        owner.commands.clear();
        frame.OnF5KeyDown();
        EXPECT_EQ(owner.commands, c.commands) << "state " << static_cast<int>(c.state);
    }
}

TEST_F(FrameFixture, F5KeyReachesTheFrameAndStillTheFocusWidget) {
    // No delete is needed: addSubWindow puts the widget into a subwindow that belongs to the MDI
    // area, and it goes with the frame.
    auto* sink = new KeySink;
    sink->setFocusPolicy(Qt::StrongFocus);
    frame.MdiArea()->addSubWindow(sink)->show();
    ShowAt(1300, 700);
    frame.activateWindow();
    sink->setFocus();
    // Activation and focus can arrive late. Without this wait the key might go to another widget
    // and the checks on the sink would mean nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == sink; }, 5000));

    owner.state = LiveState::ModeReady;
    // The key is sent to the native window, not to the sink, so it takes Qt's normal route to the
    // focus widget and the frame has to notice it on the way.
    QTest::keyClick(frame.windowHandle(), Qt::Key_F5);
    EXPECT_EQ(owner.commands, (std::vector<int>{kCmdConnect})) << "once, however far the key travels";
    EXPECT_EQ(sink->keys, (std::vector<int>{Qt::Key_F5})) << "the key is passed on";

    owner.hasDocument = false;
    QTest::keyClick(frame.windowHandle(), Qt::Key_F5);
    EXPECT_EQ(owner.commands.size(), 1u) << "no document, no command";
    EXPECT_EQ(sink->keys.size(), 2u);

    owner.hasDocument = true;
    // Another key leaves the count at 1 although a document is open again, so the frame reacts to
    // F5 and not to keys in general.
    QTest::keyClick(frame.windowHandle(), Qt::Key_F6);
    EXPECT_EQ(owner.commands.size(), 1u);
}

TEST_F(FrameFixture, ArrangesTheSubwindows) {
    // The subwindows belong to the MDI area. The last one shown lies on top, so windows[2] is the
    // top window and windows[0] the bottom one in the checks below.
    std::vector<QMdiSubWindow*> windows;
    for (int i = 0; i < 3; ++i) {
        windows.push_back(frame.MdiArea()->addSubWindow(new QWidget));
        windows.back()->setGeometry(10 + i, 20 + i, 200, 150);
        windows.back()->show();
    }
    ShowAt(1300, 800);
    // Taken after ShowAt, because the area inside the frame has its final size only then.
    const QRect area = frame.MdiArea()->viewport()->rect();
    ASSERT_GT(area.height(), 300);

    frame.ArrangeWindows(CMainFrame::kTileHorizontally);
    EXPECT_EQ(owner.arrangement, 2);
    // Heights that add up to the whole area show that no pixel is lost in the division: an area
    // 700 high does not divide by three, so one tile must be a pixel taller.
    int covered = 0;
    for (auto* w : windows) {
        EXPECT_EQ(w->x(), 0);
        EXPECT_EQ(w->width(), area.width()) << "wide windows, one above the other";
        covered += w->height();
    }
    EXPECT_EQ(covered, area.height());
    EXPECT_EQ(windows[2]->y(), 0) << "the window on top takes the first place";
    EXPECT_EQ(windows[0]->geometry().bottom(), area.bottom());

    frame.ArrangeWindows(CMainFrame::kTileVertically);
    EXPECT_EQ(owner.arrangement, 3);
    covered = 0;
    for (auto* w : windows) {
        EXPECT_EQ(w->y(), 0);
        EXPECT_EQ(w->height(), area.height()) << "tall windows side by side";
        covered += w->width();
    }
    EXPECT_EQ(covered, area.width());
    EXPECT_EQ(windows[2]->x(), 0);

    windows[1]->setEnabled(false);
    const QRect disabledBefore = windows[1]->geometry();
    frame.ArrangeWindows(CMainFrame::kCascade);
    EXPECT_EQ(owner.arrangement, 1);
    EXPECT_EQ(windows[1]->geometry(), disabledBefore) << "a disabled window is not cascaded";
    // Cascading begins with the bottom window, the reverse of tiling. The top window ends furthest
    // right and down, so the title bars behind it stay in view.
    EXPECT_EQ(windows[0]->pos(), QPoint(0, 0));
    EXPECT_GT(windows[2]->x(), windows[0]->x());
    EXPECT_GT(windows[2]->y(), windows[0]->y());
    EXPECT_EQ(windows[2]->size(), windows[0]->size());
    EXPECT_TRUE(area.contains(windows[2]->geometry()));

    windows[1]->setEnabled(true);
    // Set directly in the owner, not through the frame, so the call with 0 has to read the choice
    // back. The cascade had left 1 there.
    owner.arrangement = 3;
    frame.ArrangeWindows(0);
    EXPECT_EQ(owner.arrangement, 3) << "0 applies the stored choice";
    EXPECT_EQ(windows[1]->y(), 0);
    EXPECT_EQ(windows[1]->height(), area.height());

    // A minimized window lies along the bottom; the others leave its row.
    windows[0]->showMinimized();
    frame.ArrangeWindows(CMainFrame::kTileHorizontally);
    const QRect icon = windows[0]->geometry();
    EXPECT_EQ(icon.bottom(), area.bottom());
    EXPECT_EQ(icon.left(), 0);
    for (auto* w : {windows[1], windows[2]})
        EXPECT_FALSE(w->geometry().intersects(icon));
    // The two tiles share what the icon's row leaves: with an area of 700 and a row of 30, they
    // would fill the other 670 between them.
    EXPECT_EQ(windows[1]->height() + windows[2]->height() + icon.height(), area.height());
}

TEST_F(FrameFixture, PowerEventsWriteTheirLineAndFollowSuspend) {
    std::vector<std::string> lines;
    // The sink serves the whole process and refers to the local lines, so it is removed before
    // they go out of scope. The text arrives as a view and is copied into a string to outlast the
    // call.
    SetDebugOutputSink([&](std::string_view text) { lines.emplace_back(text); });
    const struct {
        int event;
        // The state carries over from step to step, so their order matters. Event 4 sets it, the
        // unknown 5 and the critical resume 6 leave it set, and 7 clears it.
        bool suspending;
    } steps[] = {{0, false}, {4, true}, {5, true}, {6, true}, {7, false}, {18, false}};
    for (const auto& s : steps) {
        EXPECT_TRUE(frame.OnPowerBroadcast(s.event)) << "every event is answered";
        EXPECT_EQ(frame.IsSuspending(), s.suspending) << "after event " << s.event;
    }
    SetDebugOutputSink({});
    EXPECT_EQ(lines, (std::vector<std::string>{"Request for permission to suspend.\n",
                                               "System is suspending operation.\n", "unkonwn Power State\n",
                                               "Operation resuming after critical suspension. \n",
                                               "Operation resuming after suspension. \n",
                                               "Operation resuming automatically after event.\n"}));
}

TEST_F(FrameFixture, StatusPaneSetters) {
    frame.ShowGpsStatus(false);
    EXPECT_EQ(frame.StatusText(3), "GPS:Invalid");
    // Without an index the text goes to pane 3, the one the GPS status uses.
    frame.SetStatusText("GPS:OK");
    EXPECT_EQ(frame.StatusText(3), "GPS:OK");
    frame.SetStatusText(5, "channel");
    EXPECT_EQ(frame.StatusText(5), "channel");
    // Indexes just outside 0 to 7 are ignored when writing, and reading pane 8 gives an empty
    // text.
    frame.SetStatusText(8, "nowhere");
    frame.SetStatusText(-1, "nowhere");
    EXPECT_EQ(frame.StatusText(8), "");

    owner.values["TARGET_HW_VERSION_FOR_LUMBRIX"] = "HW 1.2";
    frame.ShowTargetVersions();
    EXPECT_EQ(frame.StatusText(1), "HW 1.2");
    EXPECT_EQ(frame.StatusText(2), "") << "a missing value leaves the pane empty";

    owner.throughputInfo = true;
    std::vector<std::string> shown;
    // Calls take turns between number and marks. A 0 shows the number and still uses up its turn:
    // 120 number, 120 marks, 0 number, 7 marks, 7 number.
    for (int kbps : {120, 120, 0, 7, 7}) {
        frame.ShowThroughput(kbps, true, false);
        shown.push_back(frame.StatusText(4));
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"000120KBps", "PS(O) L1(X)", "000000KBps", "PS(O) L1(X)",
                                               "000007KBps"}));
    // The information line is written at every call, also at the two that showed the marks in the
    // pane.
    EXPECT_EQ(owner.info.size(), 5u);
    EXPECT_EQ(owner.info.front(), "Throughput: 000120KBps");
    frame.ShowThroughput(9, false, true);
    frame.ResetThroughputDisplay();
    EXPECT_EQ(frame.StatusText(4), "000000KBps");
    frame.ShowThroughput(9, false, true);
    EXPECT_EQ(frame.StatusText(4), "000009KBps") << "the alternation starts again with the number";

    // Pane 7 is shared by the byte totals and the parse progress: the later call replaces the text
    // of the earlier one, and a progress of -1 empties it.
    frame.ShowByteTotals(10, 20);
    EXPECT_EQ(frame.StatusText(7), "L1 bytes: 10, PS bytes: 20");
    frame.ShowParseProgress(3);
    EXPECT_EQ(frame.StatusText(7), "Parsed : 3 MB");
    frame.ShowParseProgress(-1);
    EXPECT_EQ(frame.StatusText(7), "");
    // Without a document the frame reports idle, even though the call says that a download runs
    // with 2 remaining.
    owner.hasDocument = false;
    frame.ShowTargetFileProgress(true, 2);
    EXPECT_EQ(frame.StatusText(6), "Idle...");
}

TEST_F(FrameFixture, TimerStarters) {
    frame.StartThroughputTimer();
    EXPECT_EQ(timers.PeriodOf(CMainFrame::kThroughputTimer), 2000);

    // Both sources of the Xon period are process-wide, so they are cleared first. A configured
    // interval is used as it stands; with interval 0 the capability alone gives 1000.
    TargetCapability::Global().Clear();
    EngineConfig::Global().xonInterval = 0;
    frame.StartXonTimer();
    EXPECT_FALSE(timers.IsTimerSet(CMainFrame::kXonTimer)) << "no capability and no interval: no timer";
    EngineConfig::Global().xonInterval = 2500;
    frame.StartXonTimer();
    EXPECT_EQ(timers.PeriodOf(CMainFrame::kXonTimer), 2500);
    EngineConfig::Global().xonInterval = 0;
    TargetCapability::Global().Set(TargetCapability::kForceXon);
    frame.StartXonTimer();
    EXPECT_EQ(timers.PeriodOf(CMainFrame::kXonTimer), 1000);
    TargetCapability::Global().Clear();

    frame.StartAutoClearTimers(0);
    EXPECT_FALSE(timers.IsTimerSet(CMainFrame::kAutoClearTimer));
    EXPECT_FALSE(timers.IsTimerSet(CMainFrame::kTrafficCheckTimer));
    EngineConfig::Global().autoClearDisabled = 1;
    // The argument scales the auto-clear period, 1 giving 300000 and 2 giving 600000, while 0
    // starts neither timer. The traffic check is started here with autoClearDisabled at 1 and left
    // out below with it at 0.
    frame.StartAutoClearTimers(2);
    EXPECT_EQ(timers.PeriodOf(CMainFrame::kAutoClearTimer), 600000);
    EXPECT_EQ(timers.PeriodOf(CMainFrame::kTrafficCheckTimer), 20000);
    // Removes the timer of the call before; otherwise it would still be set and the check after
    // the next start could not tell who set it.
    timers.KillTimer(CMainFrame::kTrafficCheckTimer);
    EngineConfig::Global().autoClearDisabled = 0;
    frame.StartAutoClearTimers(1);
    EXPECT_EQ(timers.PeriodOf(CMainFrame::kAutoClearTimer), 300000);
    EXPECT_FALSE(timers.IsTimerSet(CMainFrame::kTrafficCheckTimer)) << "the traffic check is switched off";
    // The process-wide configuration as its file has it again.
    EngineConfig::Global().Load();
}

TEST(MainFrameDeviceWatch, DeviceChangesReachThePortLocator) {
    FakeSysfs sys;
    UsbPortLocator locator(sys.Roots("VID_0E8D"));
    FakePortWatchHost host;
    locator.SetHost(&host);
    // With no delay the rescan happens within OnDeviceChange, so the host's record can be read
    // straight after it without running the event loop.
    locator.SetRescanDelayMs(0);
    int chosen = 0;
    // Selecting on the empty tree fails and leaves the locator waiting. That wait is what turns
    // the port added later into a connect.
    ASSERT_FALSE(locator.SelectPort(0, &chosen)) << "waits for an auto-connect handset";
    FakeOwner owner;
    CMainFrame frame(owner, nullptr, &locator);
    ASSERT_NE(frame.PortWatch(), nullptr);
    EXPECT_TRUE(frame.PortWatch()->Timer().isActive());
    EXPECT_EQ(frame.PortWatch()->Timer().interval(), 1000);

    // Added after the frame exists, so the port is a change and not part of the starting state.
    sys.AddUsbPort("ttyACM0", "1-1", "0e8d", "2000", 0, 1, "cdc_acm");
    frame.OnDeviceChange();
    EXPECT_EQ(host.Take(), (std::vector<std::string>{"connect"}));
}

TEST(MainFrameWindow, IsTheProgramsMainWindowWhileItLives) {
    FakeOwner owner;
    FakeSysfs sys;
    UsbPortLocator locator(sys.Roots(""));
    {
        // The inner block ends the frame's life before the last check, which needs the destructor
        // to have withdrawn the main window. A pointer left behind would dangle.
        CMainFrame frame(owner, nullptr, &locator);
        EXPECT_EQ(frame.objectName(), "LumbrixClassName");
        EXPECT_EQ(qobject_cast<QMdiArea*>(frame.centralWidget()), frame.MdiArea());
        EXPECT_EQ(GetAppMainWnd(), &frame);
    }
    EXPECT_EQ(GetAppMainWnd(), nullptr);
}
