// Menu commands of the program as shell/main builds it (its real services,
// offscreen): the keys the Edit menu shows, the Edit commands on the focused
// control, the enabling of the tool commands in the states that allow them,
// the exception record viewer against the simulated target, the Tx power and
// sleep-mode windows on its layer-1 reports, and Save Log As (Quick) on a log
// opened from disk.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <memory>
#include <string>
#include <vector>

#include "CLumbrixApp.h"
#include "CMainFrame.h"
#include "CErrorView.h"
#include "CMcuView.h"
#include "CNvramView.h"
#include "CTreeListCtrl.h"
#include "CSleepModeView.h"
#include "CTxPowerView.h"
#include "CommonHelpers.h"
#include "LogBuilder.h"
#include "LumbrixDoc.h"
#include "MainCommandIds.h"
#include "MainMenus.h"
#include "OpenAnswerChooser.h"
#include "ProgramWindows.h"
#include "QtShell.h"
#include "RazeFileBuilder.h"
#include "SampleLogOpen.h"
#include "SampleTargetConnect.h"
#include "SimReportRecord.h"
#include "TargetCapability.h"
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
        target.reset();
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
    // Connected to the simulated target in logging mode (its stream with the
    // layer-1 reports when l1Reports).
    void Connect(bool l1Reports = false) {
        std::string slave;
        ASSERT_NO_FATAL_FAILURE(StartSampleTarget(targetDb, 0, target, slave, SimGdiMode::Memory, l1Reports));
        ASSERT_NO_FATAL_FAILURE(ConnectToSampleTarget(*app, *shell, slave));
        Pump();
    }
    template <class View> View* FrameView() {
        for (QMdiSubWindow* sub : shell->MainFrame()->MdiArea()->subWindowList())
            if (View* view = FindWidgetOf<View>(sub))
                return view;
        return nullptr;
    }

    TempDir temp;
    LumbrixTran targetDb;
    std::unique_ptr<SimTarget> target;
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

namespace {

// The process-wide target features as they were, back at the end of a test.
class CapabilityKeeper {
public:
    CapabilityKeeper() { TargetCapability::Global().CopyTo(saved_); }
    ~CapabilityKeeper() { TargetCapability::Global().Assign(saved_); }

private:
    uint8_t saved_[TargetCapability::kCount] = {};
};

// The tool commands that open files of their own need a chosen mode, not a
// log; the target commands come with the connection: the exception viewer's
// Retrieve, the mini-log dump of a target with the mini log, and the Tx power
// view of the target's SIM (the "Tx Power" popup built with the log's menus).
TEST_F(ProgramMenuCommandsTest, ToolCommandsAreEnabledWhereTheirStatesAllowThem) {
    EXPECT_FALSE(Enabled(kCmdDisplayLoadAnalysis)) << "no mode chosen";
    ASSERT_NO_FATAL_FAILURE(ChooseLogging());
    for (int id : {kCmdDisplayLoadAnalysis, kCmdDisplayLoadAnalysisOtherHeader, kCmdDisplaySoftwareTracer})
        EXPECT_TRUE(Enabled(id)) << id << " with a mode chosen and no log";
    EXPECT_FALSE(Enabled(kCmdRetrieveException)) << "not connected";
    app->m_loggingState.Reset();
    ASSERT_NO_FATAL_FAILURE(Connect());
    EXPECT_TRUE(Enabled(kCmdRetrieveException));
    EXPECT_FALSE(Enabled(kCmdShowException)) << "no log open";
    EXPECT_FALSE(Enabled(kCmdDumpNvramToPc)) << "the target has no mini log";
    {
        CapabilityKeeper keeper;
        TargetCapability::Global().Set(TargetCapability::kMiniLogSupport);
        EXPECT_TRUE(Enabled(kCmdDumpNvramToPc));
    }
    // Advanced > Tx Power holds the entry of the target's SIM.
    QAction* sim1 = Action(kCmdTxPowerSimFirst);
    ASSERT_NE(sim1, nullptr) << "no SIM entry under Tx Power";
    EXPECT_EQ(sim1->text(), "SIM 1");
    EXPECT_TRUE(sim1->isEnabled());
    // Choosing it opens the Tx power view of the capture.
    ASSERT_NO_FATAL_FAILURE(Trigger(kCmdTxPowerSimFirst));
    EXPECT_EQ(shell->MessagesShown(), std::vector<std::string>{});
    CTxPowerView* txPower = FrameView<CTxPowerView>();
    ASSERT_NE(txPower, nullptr);
    EXPECT_TRUE(txPower->isVisible());
}

// Show Exception: the records selected in the PS view of an opened log.
TEST_F(ProgramMenuCommandsTest, ShowExceptionIsEnabledOnAnOpenedLog) {
    ASSERT_NO_FATAL_FAILURE(OpenSampleLog(*app, temp.File("small.lmg")));
    Pump();
    EXPECT_TRUE(Enabled(kCmdShowException));
    EXPECT_FALSE(Enabled(kCmdRetrieveException));
}

// Advanced > Exception / Statistics > Retrieve Exception...: the "Exception
// Handling" frame reads the simulated target's exception records, shows each
// decoded, and goes with the program (its NVRAM access and pane belong to the
// target tools, which go before the main window).
TEST_F(ProgramMenuCommandsTest, ExceptionViewerShowsTheTargetsRecords) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_NO_FATAL_FAILURE(Trigger(kCmdRetrieveException));
    CErrorView* viewer = FrameView<CErrorView>();
    ASSERT_NE(viewer, nullptr);
    QMdiSubWindow* frame = shell->MainFrame()->MdiArea()->activeSubWindow();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isAncestorOf(viewer));
    EXPECT_TRUE(frame->windowTitle().contains("Exception Handling")) << frame->windowTitle().toStdString();
    ASSERT_TRUE(viewer->Initialised());
    auto* read = viewer->findChild<QPushButton*>(QString::number(CErrorView::IDC_READ));
    ASSERT_NE(read, nullptr);
    QTest::mouseClick(read, Qt::LeftButton);
    ASSERT_TRUE(PumpUntil([&] { return viewer->StatusText() == "Status: Record Num = 3."; }))
        << viewer->StatusText();
    CNvramView* pane = FrameView<CNvramView>();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(pane->HasRecords());
    QAbstractItemModel* records = pane->Tree()->View()->model();
    ASSERT_EQ(records->rowCount(), 3);
    std::vector<std::string> shown;
    for (int row = 0; row < records->rowCount(); ++row)
        shown.push_back(records->index(row, 0).data().toString().toStdString());
    EXPECT_EQ(shown, (std::vector<std::string>{"ex_assertfail_record_t", "ex_exception_record_t",
                                               "ex_stackfatalerr_task_record_t"}));
    EXPECT_TRUE(read->isEnabled());
}

// Save Log As (Quick) names the log automatically after the default log
// path and saves a capture there; a log opened from disk has its own name and
// no capture: the command stays grey on it (Save Log As saves it), so that
// choosing it never does nothing.
TEST_F(ProgramMenuCommandsTest, QuickSaveIsNotOfferedOnALogOpenedFromDisk) {
    LumbrixTran engine;
    ASSERT_TRUE(FillSampleTargetDatabase(engine));
    TestLogSegment segment;
    for (int i = 0; i < 20; ++i) {
        SYS_Trace sys;
        sys.time = 132'000'000'000'000'000ULL + static_cast<uint64_t>(i) * 1'000'000;
        sys.text = "system trace " + std::to_string(i);
        segment.sys.push_back(sys);
    }
    const std::string log = temp.File("opened.lmg");
    std::string error;
    ASSERT_TRUE(WriteTestLog(engine, log, {segment}, {}, {}, &error)) << error;
    app->m_strAutoSaveBase = temp.File("quick");
    app->m_strCmdLineLogPath = log;
    app->OnModeCommand(kCmdOpen);
    ASSERT_NE(app->CurrentDocument(), nullptr);
    Pump();
    ASSERT_GT(app->CurrentDocument()->Hub().GetRecordCount(), 0);
    EXPECT_TRUE(Enabled(kCmdSaveLogAs));
    EXPECT_FALSE(Enabled(kCmdSaveLogAsQuick));
}

// Edit > Cut, Paste, Undo (and Copy, Select All) act on the control with the
// keyboard focus, as the Edit menu of a main window does: here the script
// page of the Tcl editor, each enabled when the page can do it.
TEST_F(ProgramMenuCommandsTest, EditCommandsActOnTheFocusedTextControl) {
    ASSERT_NO_FATAL_FAILURE(ChooseLogging());
    ASSERT_NO_FATAL_FAILURE(Trigger(kCmdTclEditor));
    QPlainTextEdit* page = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        for (QPlainTextEdit* edit : shell->MainFrame()->findChildren<QPlainTextEdit*>())
            if (std::string(edit->metaObject()->className()) == "CTclRichEdit" && edit->isVisible())
                page = edit;
        return page != nullptr;
    }));
    QApplication::clipboard()->clear();
    QApplication::setActiveWindow(shell->MainFrame());
    page->setFocus();
    Pump();
    ASSERT_EQ(QApplication::focusWidget(), page);
    QTest::keyClicks(page, "puts hello");
    Pump();
    EXPECT_FALSE(Enabled(kCmdCut)) << "nothing selected";
    EXPECT_FALSE(Enabled(kCmdPaste)) << "nothing to paste";
    EXPECT_TRUE(Enabled(kCmdUndo));
    ASSERT_NO_FATAL_FAILURE(Trigger(kCmdSelectAll));
    ASSERT_NO_FATAL_FAILURE(Trigger(kCmdCut));
    EXPECT_EQ(page->toPlainText(), "");
    EXPECT_EQ(QApplication::clipboard()->text(), "puts hello");
    ASSERT_NO_FATAL_FAILURE(Trigger(kCmdPaste));
    ASSERT_NO_FATAL_FAILURE(Trigger(kCmdPaste));
    EXPECT_EQ(page->toPlainText(), "puts helloputs hello");
    ASSERT_NO_FATAL_FAILURE(Trigger(kCmdUndo));
    EXPECT_EQ(page->toPlainText(), "puts hello");
    QApplication::clipboard()->clear();
}

// Advanced > Tx Power > SIM 1 while connected to the simulated target that
// sends the layer-1 reports: the view shows the record set of SIM 1 and, with
// each refresh, the points that came since (its time span grows while the
// capture runs).
TEST_F(ProgramMenuCommandsTest, TxPowerViewFollowsTheTargetsReports) {
    ASSERT_NO_FATAL_FAILURE(Connect(true));
    ASSERT_NO_FATAL_FAILURE(Trigger(kCmdTxPowerSimFirst));
    EXPECT_EQ(shell->MessagesShown(), std::vector<std::string>{});
    CTxPowerView* view = FrameView<CTxPowerView>();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->RecordSetIndex(), 0);
    const auto points = [view] {
        const CTxPowerView::PointCounts counts = view->CountPoints();
        return counts.txPower + counts.agc + counts.tac;
    };
    ASSERT_TRUE(PumpUntil([&] { return points() > 0 && view->Plot().Span() > 0; }))
        << "points " << points() << ", span " << view->Plot().Span();
    const int64_t span = view->Plot().Span();
    ASSERT_TRUE(PumpUntil([&] { return view->Plot().Span() > span; })) << "the view did not follow the reports";
    const CTxPowerView::PointCounts counts = view->CountPoints();
    EXPECT_GT(counts.txPower, 0u);
    EXPECT_GT(counts.agc, 0u);
    shell->MainFrame()->grab().save(QDir::current().absoluteFilePath("tx_power_connected.png"), "PNG"); // to look at
}

// Advanced > Sleep Mode on the same stream: each list fills as the reports
// come and, where the program places the frame among the trace views, shows
// a few rows with every title and value whole.
TEST_F(ProgramMenuCommandsTest, SleepModeListsShowTheirRows) {
    ASSERT_NO_FATAL_FAILURE(Connect(true));
    ASSERT_NO_FATAL_FAILURE(Trigger(kCmdSleepMode));
    EXPECT_EQ(shell->MessagesShown(), std::vector<std::string>{});
    CSleepModeView* view = FrameView<CSleepModeView>();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    ASSERT_TRUE(PumpUntil([&] {
        for (int kind = 0; kind < 3; ++kind)
            if (view->List(kind)->ItemCount() == 0)
                return false;
        return true;
    })) << view->List(0)->ItemCount() << " " << view->List(1)->ItemCount() << " " << view->List(2)->ItemCount();
    // The windows take their places as the program arranges them (the
    // frame shares the main window with the trace views).
    shell->MainFrame()->ArrangeWindows(CMainFrame::kArrangeStored);
    QApplication::processEvents();
    for (int kind = 0; kind < 3; ++kind) {
        CSleepMode_ListCtrl* list = view->List(kind);
        const int row = list->verticalHeader()->defaultSectionSize();
        // The part of the list the frame shows (not cut off by its box).
        const int shown = list->viewport()->visibleRegion().boundingRect().height();
        EXPECT_GE(shown / row, 4) << "list " << kind << ": " << shown << " px shown, rows of " << row
                                  << " px, frame " << view->height() << " px";
        // The first row is drawn, each title and value whole in its column.
        EXPECT_TRUE(list->visualRect(list->model()->index(0, 0)).intersects(list->viewport()->rect())) << kind;
        const QFontMetrics header(list->horizontalHeader()->font());
        const QFontMetrics cells(list->font());
        for (int column = 0; column < list->model()->columnCount(); ++column) {
            const QString title = list->model()->headerData(column, Qt::Horizontal).toString();
            const QString value = list->model()->index(0, column).data().toString();
            EXPECT_LE(header.horizontalAdvance(title), list->columnWidth(column)) << title.toStdString();
            EXPECT_LE(cells.horizontalAdvance(value), list->columnWidth(column))
                << title.toStdString() << ": " << value.toStdString();
        }
        EXPECT_FALSE(list->model()->index(0, 0).data().toString().isEmpty()) << kind;
    }
    shell->MainFrame()->grab().save(QDir::current().absoluteFilePath("sleep_mode_connected.png"), "PNG"); // to look at
}

} // namespace
