// The views of the main frame on an opened log: the auxiliary windows and
// their worksheet entries, the console and bus-monitor toggles, the worksheet
// commands and the document that closes with its last window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QTabBar>

#include "CChildFrame.h"
#include "CLumbrixApp.h"
#include "CMainFrame.h"
#include "FakeShellServices.h"
#include "FramePlacement.h"
#include "LogBuilder.h"
#include "LumbrixDoc.h"
#include "LumbrixDocViews.h"
#include "LumbrixTran.h"
#include "MainCommandIds.h"
#include "MainMenus.h"
#include "QtShell.h"
#include "QtTestEnvironment.h"
#include "SampleTargetDatabase.h"
#include "TempDir.h"
#include "TimerService.h"
#include "WorksheetLists.h"

namespace {

// Each test starts on a program with one log already open in a shown main frame of 1300 by 800.
// The member order matters: the shell is built on the app, so it is declared after it and
// destroyed before it, and the fakes and the temporary folder outlive both.
class MainFrameViewsTest : public testing::Test {
protected:
    void SetUp() override {
        LumbrixTran engine;
        ASSERT_TRUE(FillSampleTargetDatabase(engine));
        log = temp.File("small.lmg");
        std::string error;
        ASSERT_TRUE(WriteTestLog(engine, log, {{}}, {}, {}, &error)) << error;
        // The app gets its windows and services before the frame is made, and the frame exists
        // before InitInstance opens the log into it.
        shell.SetUnattended(true);
        app.SetWindows(&shell);
        app.SetServices(&fakes.services);
        ASSERT_TRUE(shell.CreateMainFrame());
        shell.MainFrame()->resize(1300, 800);
        shell.MainFrame()->show();
        // The arguments look like a command line: the program name, then the log to open. Without
        // a document the helpers below would dereference null, so the check after it is fatal.
        app.InitInstance({"lumbrix", log});
        ASSERT_NE(app.CurrentDocument(), nullptr);
        views = shell.Views();
    }
    // Dereferences the current document's views without a check, so it may be used only while a
    // document is open.
    LumbrixDocViews& DocViews() { return *shell.CurrentDocViews(); }
    // Returns a reference into the settings, so a test can read what a window stored and also
    // plant an entry before the window is made.
    WindowMap& AuxMap(size_t worksheet = 0) { return app.m_settings.auxViewMaps.at(worksheet); }
    // Runs a command whatever its enabling rule says: a disabled QAction ignores trigger(), so the
    // action is enabled by force first. The fatal check leaves only this helper; after a missing
    // id the calling test goes on with the failure recorded.
    void Trigger(int id) {
        QAction* action = shell.MainFrame()->Menus().Action(id);
        ASSERT_NE(action, nullptr) << id;
        action->setEnabled(true);
        action->trigger();
    }
    // Runs the posted commands until the condition holds (or 5 s pass).
    bool ProcessUntil(const std::function<bool()>& done) {
        QElapsedTimer clock;
        clock.start();
        // Events run in slices of at most 20 ms, so the condition is looked at often and a command
        // that posts another one still gets its turn.
        while (!done() && clock.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        // Asked once more, so a condition that came true in the last slice counts even when the
        // time is up.
        return done();
    }
    // Hidden subwindows are in the list too, so the count grows when a frame is made and stays
    // when one is hidden or raised.
    size_t FrameCount() const { return shell.MainFrame()->MdiArea()->subWindowList().size(); }

    TempDir temp;
    std::string log;
    FakeShellServices fakes;
    CLumbrixApp app;
    QtShell shell{app};
    // Borrowed from the shell, and null until SetUp has reached its last line.
    MainFrameViews* views = nullptr;
};

TEST_F(MainFrameViewsTest, FirstCommentTableRecordsItsPlacementThenIsRaised) {
    const size_t before = FrameCount();
    Trigger(kCmdShowCommentTable);
    QMdiSubWindow* comments = DocViews().AuxFrame(kAuxComments);
    ASSERT_NE(comments, nullptr);
    EXPECT_EQ(FrameCount(), before + 1);
    EXPECT_TRUE(comments->isVisible());
    EXPECT_EQ(comments->windowTitle(), "Comments");
    ASSERT_EQ(AuxMap().views.count(kAuxComments), 1u);
    const ViewPlacement stored = AuxMap().views.at(kAuxComments);
    EXPECT_EQ(stored.showState, kShowStateShown);
    // The stored placement must equal the one computed from the live frame, so the entry describes
    // where the window really ended up.
    EXPECT_EQ(stored.placement, GetFramePlacement(comments));
    // The splitter value an entry gets when nothing was saved for the window before.
    EXPECT_EQ(stored.splitB, 200);

    // The second raises the same frame.
    QMdiSubWindow* l1 = shell.RegisteredFrame("L1 2");
    // Another frame is made active first; otherwise the comment table would still be active and
    // the last check would prove nothing about raising it.
    shell.MainFrame()->MdiArea()->setActiveSubWindow(l1);
    Trigger(kCmdShowCommentTable);
    EXPECT_EQ(DocViews().AuxFrame(kAuxComments), comments);
    EXPECT_EQ(FrameCount(), before + 1);
    EXPECT_EQ(shell.MainFrame()->MdiArea()->activeSubWindow(), comments);
}

TEST_F(MainFrameViewsTest, ASavedEntryPlacesTheWindowAndTheCloseButtonHidesIt) {
    WindowPlacement saved;
    saved.showCmd = kSwShowNormal;
    saved.left = 40;
    saved.top = 30;
    saved.right = 540;
    saved.bottom = 330;
    // The entry is saved as hidden on purpose: the command must use its placement, show the window
    // all the same and turn the stored state to shown.
    AuxMap().views[kAuxMsc] = NewViewPlacement(saved, kShowStateHidden);
    Trigger(kCmdShowMscView);
    QMdiSubWindow* chart = DocViews().AuxFrame(kAuxMsc);
    ASSERT_NE(chart, nullptr);
    // The placement holds edges and QRect holds a size: 540 - 40 gives the width 500, and 330 - 30
    // the height 300.
    EXPECT_EQ(chart->geometry(), QRect(40, 30, 500, 300));
    EXPECT_EQ(AuxMap().views.at(kAuxMsc).showState, kShowStateShown);

    // Moved before the close, so the stored left edge of 60 shows that closing records the latest
    // position and not the 40 the window was opened with.
    chart->move(60, 70);
    chart->close();
    EXPECT_EQ(DocViews().AuxFrame(kAuxMsc), chart) << "kept, only hidden";
    EXPECT_FALSE(chart->isVisible());
    EXPECT_EQ(AuxMap().views.at(kAuxMsc).showState, kShowStateHidden);
    EXPECT_EQ(AuxMap().views.at(kAuxMsc).placement.left, 60);
}

TEST_F(MainFrameViewsTest, TxPowerAndSleepModeStartAt800By600AndStatisticsCanStartHidden) {
    // No entry exists for this kind yet, so the frame takes its starting size, and the right edge
    // recorded is 0 + 800.
    views->ShowAuxFrame(kAuxTxPower);
    QMdiSubWindow* tx = DocViews().AuxFrame(kAuxTxPower);
    ASSERT_NE(tx, nullptr);
    EXPECT_EQ(tx->geometry(), QRect(0, 0, 800, 600));
    EXPECT_EQ(AuxMap().views.at(kAuxTxPower).placement.right, 800);
    views->ShowAuxFrame(kAuxSleepMode);
    QMdiSubWindow* sleep = DocViews().AuxFrame(kAuxSleepMode);
    ASSERT_NE(sleep, nullptr);
    EXPECT_EQ(sleep->geometry(), QRect(0, 0, 800, 600));

    // With kSwHide the frame is made and recorded as hidden without being shown. The command
    // afterwards must find this same frame and show it, not make a second one.
    views->ShowAuxFrame(kAuxStatistics, kSwHide);
    QMdiSubWindow* statistics = DocViews().AuxFrame(kAuxStatistics);
    ASSERT_NE(statistics, nullptr);
    EXPECT_FALSE(statistics->isVisible());
    EXPECT_EQ(AuxMap().views.at(kAuxStatistics).showState, kShowStateHidden);
    Trigger(kCmdShowStatistics);
    EXPECT_EQ(DocViews().AuxFrame(kAuxStatistics), statistics);
    EXPECT_TRUE(statistics->isVisible());
    EXPECT_EQ(AuxMap().views.at(kAuxStatistics).showState, kShowStateShown);
}

// Closing the Tx power or sleep-mode window stops its own refresh timer
// (the one its command started) and leaves the other's running.
TEST_F(MainFrameViewsTest, ClosingTxPowerOrSleepModeStopsItsRefreshTimer) {
    // Each case names the window closed, the timer that must stop with it and the timer that must
    // go on.
    struct Case {
        int kind;
        int stopped;
        int kept;
    } const cases[] = {
        {kAuxTxPower, CMainFrame::kTxPowerTimer, CMainFrame::kSleepModeTimer},
        {kAuxSleepMode, CMainFrame::kSleepModeTimer, CMainFrame::kTxPowerTimer},
    };
    TimerService* timers = shell.Timers();
    ASSERT_NE(timers, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        views->ShowAuxFrame(c.kind);
        QMdiSubWindow* frame = DocViews().AuxFrame(c.kind);
        ASSERT_NE(frame, nullptr);
        // Both timers are started by hand, because ShowAuxFrame is called directly here and not
        // through the commands. Only with both running can the test tell that one was stopped and
        // the other left alone.
        timers->SetTimer(CMainFrame::kTxPowerTimer, 1000);
        timers->SetTimer(CMainFrame::kSleepModeTimer, 1000);
        frame->close();
        EXPECT_FALSE(frame->isVisible());
        EXPECT_FALSE(timers->IsTimerSet(c.stopped));
        EXPECT_TRUE(timers->IsTimerSet(c.kept));
        timers->KillTimer(c.kept);
    }
}

// A failed creation must leave no frame pointer, no worksheet entry and no extra subwindow, only
// its message. A leftover entry would claim a placement for a window that does not exist.
TEST_F(MainFrameViewsTest, AFrameThatCannotBeMadeLeavesNothingBehind) {
    struct Case {
        int kind;
        FrameKind content;
        bool templateMissing;
        const char* message;
    } cases[] = {
        {kAuxComments, FrameKind::Comments, false, "Failed to create Comment frame."},
        {kAuxException, FrameKind::Exception, false, "Failed to create Error Record frame."},
        {kAuxStatistics, FrameKind::Statistics, false, "Failed to create system statistics frame."},
        {kAuxEventView, FrameKind::EventView, true, "Failed to new Evv DocTemplate."},
        {kAuxSleepMode, FrameKind::SleepMode, true, "Failed to new Sleep Mode DocTemplate."},
        {kAuxTxPower, FrameKind::TxPower, true, "Failed to new Tx Power DocTemplate."},
    };
    for (const Case& c : cases) {
        const size_t frames = FrameCount();
        // The two ways to fail: a null factory stands for a template that cannot be built, while a
        // factory returning an empty FrameContent runs but yields no view.
        if (c.templateMissing)
            views->Factory().Register(c.content, nullptr);
        else
            views->Factory().Register(c.content, [](CLumbrixDoc&) { return FrameContent{}; });
        views->ShowAuxFrame(c.kind);
        ASSERT_FALSE(shell.MessagesShown().empty());
        // Messages pile up over the cases, so only the newest one belongs to this case.
        EXPECT_EQ(shell.MessagesShown().back(), c.message);
        EXPECT_EQ(DocViews().AuxFrame(c.kind), nullptr) << c.kind;
        EXPECT_EQ(AuxMap().views.count(c.kind), 0u) << c.kind;
        EXPECT_EQ(FrameCount(), frames);
    }
    // A template that could not be built is tried again.
    views->Factory().Register(FrameKind::EventView, [](CLumbrixDoc&) {
        // A plain widget is enough as the view. The kind failed in the loop above, so success here
        // shows that the failure was not remembered.
        auto* view = new QWidget;
        return FrameContent{view, nullptr};
    });
    views->ShowAuxFrame(kAuxEventView);
    EXPECT_NE(DocViews().AuxFrame(kAuxEventView), nullptr);
}

TEST_F(MainFrameViewsTest, TclToggleHidesTheConsoleAndStoresItsSplitter) {
    FakeScriptConsoleServices& console = fakes.scriptConsole;
    console.hasDocument = true;
    console.frameVisible = true;
    console.framePlacement.left = 12;
    console.splitterRowHeight = 155;
    // Hiding copies the console's placement and splitter height into the worksheet entry; the next
    // toggle copies them back from there.
    views->ToggleTclConsole();
    EXPECT_FALSE(console.frameVisible);
    const ViewPlacement& entry = AuxMap().views.at(kAuxTclEditor);
    EXPECT_EQ(entry.showState, kShowStateHidden);
    EXPECT_EQ(entry.splitB, 155);
    EXPECT_EQ(entry.placement.left, 12);

    // Shown again where it was, with its splitter.
    console.splitterRowHeight = 90;
    // The fake's splitter was set to 90 meanwhile, so finding 155 again proves that the value came
    // from the entry.
    views->ToggleTclConsole();
    EXPECT_TRUE(console.frameVisible);
    EXPECT_EQ(console.splitterRowHeight, 155);
    EXPECT_EQ(AuxMap().views.at(kAuxTclEditor).showState, kShowStateShown);
    // The 12 is the left edge given to the fake above, returned through the stored entry.
    EXPECT_TRUE(console.log.Called("SetFramePlacement 0 12 0 0 0"));
}

TEST_F(MainFrameViewsTest, ScriptFrameTakesTheWorksheetsPlacementAndHides) {
    FakeScriptConsoleServices& console = fakes.scriptConsole;
    console.hasDocument = true;
    console.frameVisible = true;
    console.framePlacement.left = 3;
    // With no entry yet, the frame's present placement becomes the entry. With one, as in the
    // second call, the entry places the frame. Both ways end with the frame hidden.
    shell.PlaceScriptFrame(*app.CurrentDocument());
    EXPECT_FALSE(console.frameVisible);
    EXPECT_EQ(AuxMap().views.at(kAuxTclEditor), NewViewPlacement(console.framePlacement, kShowStateHidden));

    AuxMap().views[kAuxTclEditor].placement.left = 99;
    AuxMap().views[kAuxTclEditor].splitB = -4;
    // Made visible again, or the last check would pass without the second call hiding anything.
    console.frameVisible = true;
    shell.PlaceScriptFrame(*app.CurrentDocument());
    EXPECT_EQ(console.framePlacement.left, 99);
    EXPECT_EQ(console.splitterRowHeight, 0) << "no negative splitter row";
    EXPECT_FALSE(console.frameVisible);
}

TEST_F(MainFrameViewsTest, BusMonitorToggleShowsThenHides) {
    FakeBusMonitorServices& monitor = fakes.busMonitor;
    Trigger(kCmdBusMonitorTrace);
    EXPECT_TRUE(monitor.log.Called("OpenView Bus Monitor Trace"));
    EXPECT_TRUE(monitor.log.Called("SetBMModuleID bm1 -1"));
    EXPECT_TRUE(monitor.log.Called("Insert -1 bm1 5"));
    EXPECT_TRUE(monitor.log.Called("RegisterCallBack fn fn fn fn fn"));
    // The item count is set last, after the view is open, has its module and entry, and its
    // callbacks are registered.
    EXPECT_EQ(monitor.log.Last(), "SetDefaultViewItemCountEx 0");
    EXPECT_TRUE(views->IsBusMonitorTraceShown());

    monitor.log.Clear();
    Trigger(kCmdBusMonitorTrace);
    // The whole call list is compared, so both the order and the absence of further calls count:
    // the frame is hidden before its entry is marked as not shown.
    EXPECT_EQ(monitor.log.Calls(),
              (std::vector<std::string>{"ShowViewFrame bm1 1", "ShowViewFrame bm1 0", "SetShow -1 0"}));
    EXPECT_FALSE(views->IsBusMonitorTraceShown());

    // A third time shows the same view again.
    Trigger(kCmdBusMonitorTrace);
    EXPECT_TRUE(monitor.log.Called("ShowViewFrame bm1 5"));
    EXPECT_EQ(monitor.log.CountNamed("OpenView"), 0u);

    FakeBusMonitorServices failing;
    // A fresh fake has no view open, so showing the trace must try to open one and meets the
    // failure set below.
    fakes.services.busMonitor = &failing;
    failing.openResult = FrameOpenResult::FrameFailed;
    views->ShowBusMonitorTrace(true);
    EXPECT_EQ(shell.MessagesShown().back(), "Failed to create BM frame.");
    EXPECT_FALSE(failing.HasEntry(-1));
    // The failing fake is a local and dies before the app does, so the services must point at the
    // fixture's own fake again before the test ends.
    fakes.services.busMonitor = &fakes.busMonitor;
}

TEST_F(MainFrameViewsTest, PlacementQueriesOfTheEngineeringModeWindows) {
    app.m_settings.emViewMaps.clear();
    EXPECT_TRUE(views->ViewShownNowhere(4)) << "no worksheets";
    EXPECT_TRUE(views->NoEmViewShownAnywhere());
    EXPECT_TRUE(views->NoEmViewShownInWorksheet());
    app.m_settings.emViewMaps.resize(2);
    app.m_settings.emViewMaps[1].views[4] = NewViewPlacement({}, kShowStateShown);
    // An entry that is present but hidden must not count as shown, which is why view 5 is still
    // shown nowhere while view 4 is not.
    app.m_settings.emViewMaps[0].views[5] = NewViewPlacement({}, kShowStateHidden);
    EXPECT_FALSE(views->ViewShownNowhere(4));
    EXPECT_TRUE(views->ViewShownNowhere(5));
    EXPECT_FALSE(views->NoEmViewShownAnywhere());
    // The current worksheet has index 0 and holds only the hidden view 5; view 4 is shown at index
    // 1.
    EXPECT_TRUE(views->NoEmViewShownInWorksheet()) << "worksheet 1 shows none";
}

TEST_F(MainFrameViewsTest, NewWorksheetFromTheFileMenuAddsATab) {
    CMainFrame& frame = *shell.MainFrame();
    // With a single worksheet the tab panel stays hidden and renaming is disabled; the second
    // worksheet brings both.
    EXPECT_FALSE(frame.WorksheetPanel()->isVisible());
    shell.UpdateCommands();
    EXPECT_FALSE(frame.Menus().Action(kCmdRenameWorksheet)->isEnabled());
    Trigger(kCmdNewWorksheet);
    EXPECT_TRUE(frame.WorksheetPanel()->isVisible());
    ASSERT_EQ(frame.WorksheetTabs()->count(), 2);
    EXPECT_EQ(frame.WorksheetTabs()->tabText(1), "Worksheet 2");
    EXPECT_EQ(app.CurrentDocument()->CurrentWorksheet(), 1);
    // The settings keep one view map for each worksheet, so the new tab must add one.
    EXPECT_EQ(app.m_settings.viewMaps.size(), 2u);
    shell.UpdateCommands();
    EXPECT_TRUE(frame.Menus().Action(kCmdRenameWorksheet)->isEnabled());
    EXPECT_TRUE(frame.Menus().Action(kCmdDeleteWorksheet)->isEnabled());

    // Switching tabs rearranges: the system trace shown only on worksheet 2.
    Trigger(kCmdSysTraceView);
    CChildFrame* sys = shell.RegisteredFrame("SYS 0");
    EXPECT_TRUE(sys->isVisible());
    frame.WorksheetTabs()->setCurrentIndex(0);
    EXPECT_EQ(app.CurrentDocument()->CurrentWorksheet(), 0);
    EXPECT_FALSE(sys->isVisible());
    frame.WorksheetTabs()->setCurrentIndex(1);
    EXPECT_TRUE(sys->isVisible());

    // Deletes the current second worksheet. The first one becomes current again, and the system
    // trace was never shown there.
    Trigger(kCmdDeleteWorksheet);
    EXPECT_EQ(frame.WorksheetTabs()->count(), 1);
    EXPECT_FALSE(sys->isVisible());
}

TEST_F(MainFrameViewsTest, TheDocumentClosesWithItsLastWindow) {
    shell.UpdateCommands();
    EXPECT_TRUE(shell.CurrentCommandContext().shownViewKeys.count(-1)) << "the PS view is checked";
    // Each of these two commands takes away a window that the opened log showed. The document goes
    // only after the second one.
    Trigger(kCmdL1TraceView);
    Trigger(kCmdPsIntegratedView);
    // The close does not have to be finished when the command returns, so events are run until the
    // document is gone.
    EXPECT_TRUE(ProcessUntil([&] { return app.CurrentDocument() == nullptr; }));
    EXPECT_EQ(shell.DocumentCount(), 0u);
    EXPECT_EQ(app.m_loggingState.State(), LiveState::Idle);
    EXPECT_TRUE(shell.MainFrame()->MdiArea()->subWindowList().isEmpty());
}

TEST_F(MainFrameViewsTest, HiddenSystemTraceShowsWhenRecordsArrive) {
    // The frame is registered although it is hidden, so it can be looked up before it has ever
    // been shown.
    CChildFrame* sys = shell.RegisteredFrame("SYS 0");
    ASSERT_FALSE(sys->isVisible());
    // Three records are reported for view 0, the system trace. The refresh then finds a hidden
    // view with content and brings it up.
    app.CurrentDocument()->ViewStates().SetCount(0, 3);
    shell.DocHost().RefreshAllViews();
    EXPECT_TRUE(ProcessUntil([&] { return sys->isVisible(); }));
    EXPECT_TRUE(app.CurrentDocument()->ViewStates().IsShown(0));
}

} // namespace
