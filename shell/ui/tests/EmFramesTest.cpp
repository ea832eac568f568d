// The engineering-mode frames and the GDI Snapshot frame of the main window
// over an opened log: the Advanced and View menus' commands make real MDI
// frames with their titles, sizes and worksheet placements, the close
// message's types, the SIM choice, the graphs' ids, and a screenshot.
#include <gtest/gtest.h>

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QTest>

#include "CEmGraphView.h"
#include "CEngineerSheet.h"
#include "CEngineerView.h"
#include "CGraph.h"
#include "CLumbrixApp.h"
#include "CMainFrame.h"
#include "CVTConfigPage.h"
#include "CVTPage.h"
#include "EmDecoderHost.h"
#include "EmFrames.h"
#include "EMInfoDecoder.h"
#include "EmPage.h"
#include "EmPageAdapters.h"
#include "EmReportBuilder.h"
#include "FakeShellServices.h"
#include "GdiSnapshotFrames.h"
#include "LogBuilder.h"
#include "LumbrixDoc.h"
#include "LumbrixDocViews.h"
#include "LumbrixTran.h"
#include "MainCommandIds.h"
#include "MainFrameMessages.h"
#include "MainFrameViews.h"
#include "MainMenus.h"
#include "MessageSink.h"
#include "QtShell.h"
#include "QtTestEnvironment.h"
#include "SampleTargetDatabase.h"
#include "TempDir.h"
#include "TestTargetDb.h"
#include "TraceSyncToken.h"
#include "WorksheetLists.h"

namespace {

class EmFramesTest : public testing::Test {
protected:
    virtual std::vector<TestLogSegment> Segments() { return {{}}; }
    void SetUp() override {
        LumbrixTran engine;
        ASSERT_TRUE(FillSampleTargetDatabase(engine));
        log = temp.File("em.lmg");
        std::string error;
        ASSERT_TRUE(WriteTestLog(engine, log, Segments(), {}, {}, &error)) << error;
        shell.SetUnattended(true);
        app.SetWindows(&shell);
        app.SetServices(&fakes.services);
        ASSERT_TRUE(shell.CreateMainFrame());
        shell.MainFrame()->resize(1300, 900);
        shell.MainFrame()->show();
        app.InitInstance({"lumbrix", log});
        ASSERT_NE(app.CurrentDocument(), nullptr);
        em = shell.EmWindows();
        ASSERT_NE(em, nullptr);
    }
    void Trigger(int id) {
        QAction* action = shell.MainFrame()->Menus().Action(id);
        ASSERT_NE(action, nullptr) << id;
        action->setEnabled(true);
        action->trigger();
    }
    // The menu item; kind 11 has none and opens as a worksheet opens it.
    void Open(int command) {
        if (shell.MainFrame()->Menus().Action(command))
            Trigger(command);
        else
            shell.RunCommand(command);
    }
    WindowMap& EmMap() { return app.m_settings.emViewMaps.at(0); }
    intptr_t SendClose(int64_t type) {
        return SendMessageTo(shell.MainWindowReceiver(), UM_CLOSE_EM_FRAME, 0, static_cast<intptr_t>(type));
    }

    TempDir temp;
    std::string log;
    FakeShellServices fakes;
    CLumbrixApp app;
    QtShell shell{app};
    EmFrames* em = nullptr;
};

TEST_F(EmFramesTest, EveryKindOpensFromItsCommandWithItsTitleAndSize) {
    for (const EmControl::Kind& kind : EmControl::Kinds()) {
        SCOPED_TRACE(kind.title);
        Open(kind.command);
        QMdiSubWindow* frame = em->Frame(kind.kind);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->mdiArea(), shell.MainFrame()->MdiArea());
        EXPECT_TRUE(frame->isVisible());
        EXPECT_EQ(frame->windowTitle().toStdString(), kind.title);
        EXPECT_EQ(frame->geometry(), QRect(0, 0, kind.width, kind.height));
        ASSERT_EQ(EmMap().views.count(kind.kind), 1u);
        const ViewPlacement& entry = EmMap().views.at(kind.kind);
        EXPECT_EQ(std::vector<int32_t>({entry.splitA, entry.splitB, entry.showState, entry.splitC, entry.splitD}),
                  std::vector<int32_t>({1, 200, 5, 0, 0}));
        EXPECT_EQ(entry.placement.right - entry.placement.left, kind.width);
    }
    EXPECT_EQ(fakes.emPages.log.CountNamed("AttachSource"), 16u);
    // The command rules see the visible frames.
    const CommandContext context = shell.CurrentCommandContext();
    EXPECT_EQ(context.visibleEmFrames.size(), 16u);
    EXPECT_TRUE(context.emEntered);
    EXPECT_EQ(em->VisibleFrames().size(), 16u);
}

TEST_F(EmFramesTest, ClosedFrameHidesAndComesBackRestoringItsLayoutExceptTop10) {
    // A graph stays shown, so engineering mode goes on.
    Trigger(kCmdEmGraph);
    for (const EmControl::Kind& kind : EmControl::Kinds()) {
        SCOPED_TRACE(kind.title);
        Open(kind.command);
        QMdiSubWindow* frame = em->Frame(kind.kind);
        ASSERT_NE(frame, nullptr);
        frame->close();
        QApplication::processEvents();
        // The frame's close keeps it (hidden) while another one is shown.
        ASSERT_EQ(em->Frame(kind.kind), frame);
        EXPECT_FALSE(frame->isVisible());
        EXPECT_EQ(EmMap().views.at(kind.kind).showState, kShowStateHidden);
        fakes.emPages.log.Clear();
        Open(kind.command);
        EXPECT_EQ(em->Frame(kind.kind), frame);
        EXPECT_TRUE(frame->isVisible());
        EXPECT_EQ(EmMap().views.at(kind.kind).showState, kShowStateShown);
        EXPECT_EQ(fakes.emPages.log.CountNamed("RestoreScrollPosition"),
                  kind.kind == EmControl::kTop10PowerLevelKind ? 0u : 1u);
    }
}

// The real engineering-mode pages in the frames: the view is the frame's
// content with its kind's pages, and the frame's close keeps the active
// page's scroll position for the next showing.
TEST_F(EmFramesTest, RealPagesFillTheFrameAndKeepTheirScrollPosition) {
    Trigger(kCmdEmGraph); // engineering mode goes on when the frame closes
    EmPageAdapters pages;
    pages.Bind([this] { return em->CurrentEmMap(); }, [this]() -> QWidget* { return shell.MainFrame(); });
    fakes.services.emPages = &pages;
    Open(kCmdEmNeighborCell);
    QMdiSubWindow* frame = em->Frame(2);
    ASSERT_NE(frame, nullptr);
    auto* view = dynamic_cast<CEngineerView*>(frame->widget());
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->Sheet(), nullptr);
    EXPECT_EQ(view->Sheet()->tabText(0), "Neighbor Cell + Serving Cell");
    EXPECT_EQ(view->Sheet()->Page(0)->CurrentDecoder(),
              app.CurrentDocument()->EmDecoders().Count() ? &app.CurrentDocument()->EmDecoders().At(0) : nullptr);
    frame->resize(300, 200);
    QApplication::processEvents();
    EmPage* page = view->Sheet()->ActivePage();
    ASSERT_GT(page->Scroll().VRange(), 12);
    page->ScrollAction(Qt::Vertical, QAbstractSlider::SliderPageStepAdd);
    page->ScrollAction(Qt::Vertical, QAbstractSlider::SliderPageStepAdd);
    page->ScrollAction(Qt::Vertical, QAbstractSlider::SliderSingleStepAdd);
    frame->close();
    QApplication::processEvents();
    EXPECT_EQ(EmMap().views.at(2).splitD, 11);
    page->ScrollAction(Qt::Vertical, QAbstractSlider::SliderToMinimum);
    Open(kCmdEmNeighborCell);
    QApplication::processEvents();
    EXPECT_EQ(em->Frame(2), frame);
    EXPECT_EQ(page->Scroll().VPos(), 11);
    // The frames go before the adapter that made their views.
    em->DestroyFrame(2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    fakes.services.emPages = &fakes.emPages;
}

// The real graphs in their frames: the view is the frame's content, Zoom in
// reaches the active graph, a click moves the other shown graph's cursor and
// sends the time, and a closed graph leaves its items and zoom in the
// application's map for the next one of its number.
TEST_F(EmFramesTest, RealGraphsFillTheFrameAndKeepTheirItems) {
    struct RecordingSync : TraceSyncSender {
        std::vector<TraceSyncToken> tokens;
        void SendSyncToken(const TraceSyncToken& token) override { tokens.push_back(token); }
    } sync;
    EmPageAdapters pages;
    pages.Bind([this] { return em->CurrentEmMap(); }, [this]() -> QWidget* { return shell.MainFrame(); });
    pages.BindGraphs({&app.m_settings.emGraphs, &sync, [this] { return app.CurrentDocument(); }});
    fakes.services.emPages = &pages;
    ASSERT_GT(app.CurrentDocument()->EmDecoders().Count(), 0u);
    EMInfoDecoder& decoder = app.CurrentDocument()->EmDecoders().At(0);
    EmHistoryMap history;
    for (int32_t x = 0; x <= 2000; ++x)
        history.Append(100 + x, 134000000000000000ull + static_cast<uint64_t>(x) * EmHistoryMap::kTicksPerFrame,
                       300, 2, "Max BLER");
    decoder.ReplaceHistory(history);
    Trigger(kCmdEmGraph);
    Trigger(kCmdEmGraph);
    QApplication::processEvents();
    auto* a = dynamic_cast<CEmGraphView*>(em->Frame(0x10000)->widget());
    auto* b = dynamic_cast<CEmGraphView*>(em->Frame(0x10001)->widget());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->Decoder(), &decoder);
    a->Model().AddSeries(2, EmGraphMarkerShape::Circle, EmGraphLineStyle::Dash);
    shell.MainFrame()->MdiArea()->setActiveSubWindow(em->Frame(0x10000));
    Trigger(kCmdZoomIn);
    EXPECT_EQ(a->Model().Zoom(), 0.5f);
    QTest::mouseClick(a->viewport(), Qt::LeftButton, {}, QPoint(60, 60));
    QApplication::processEvents(); // the posted cursor
    ASSERT_EQ(sync.tokens.size(), 1u);
    EXPECT_TRUE(sync.tokens[0].Has(SyncToken_Struct::kLocalTime));
    EXPECT_EQ(b->Model().CursorX(), a->Model().CursorX());
    EXPECT_GT(a->Model().CursorX(), 0);
    em->Frame(0x10000)->close();
    QApplication::processEvents();
    ASSERT_EQ(app.m_settings.emGraphs.count(0x10000), 1u);
    EXPECT_EQ(app.m_settings.emGraphs.at(0x10000).items, (std::set<EmGraphItem>{{2, 1, 1}}));
    EXPECT_EQ(app.m_settings.emGraphs.at(0x10000).zoom, 0.5f);
    em->DestroyFrame(0x10000);
    em->DestroyFrame(0x10001);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    fakes.services.emPages = &fakes.emPages;
}

struct CloseCase {
    const char* name;
    int64_t type;
    intptr_t result;
    bool servingCellLeft;
    bool graphLeft;
};

// While records come (no log file), the Tx power view is given its SIM's
// record set at once: the refresh timer keeps the set the view shows, and a
// view without one would never be refreshed.
TEST_F(EmFramesTest, TxPowerFrameWhileCapturingKnowsItsRecordSet) {
    em->ShowTxPowerFrame(1, false);
    ASSERT_EQ(fakes.charts.log.CountNamed("CreateTxPowerView"), 1u);
    EXPECT_EQ(fakes.charts.log.CountNamed("SelectRecordSet"), 1u);
    EXPECT_EQ(fakes.charts.CurrentRecordSet(nullptr), 1);
}

TEST_F(EmFramesTest, CloseMessageTypes) {
    const CloseCase cases[] = {
        {"the dialog, not open", EmControl::kEmDialog, 0, true, true},
        {"a kind with its frame", 1, 1, true, true},
        {"a kind without one", 2, 0, true, true},
        {"an open graph", EmControl::kFirstGraphId, 1, true, true},
        {"an unknown graph", EmControl::kFirstGraphId + 9, 0, true, true},
        {"an unknown type", 0x20000, 1, true, true},
        {"all windows", EmControl::kAllEmWindows, 0, false, false},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.name);
        Trigger(kCmdEmServingCell);
        if (em->GraphIds().empty())
            Trigger(kCmdEmGraph);
        ASSERT_EQ(em->GraphIds(), std::vector<int32_t>{EmControl::kFirstGraphId});
        EXPECT_EQ(SendClose(c.type), c.result);
        EXPECT_EQ(em->HasFrame(1), c.servingCellLeft);
        EXPECT_EQ(!em->GraphIds().empty(), c.graphLeft);
    }
    EXPECT_FALSE(em->Control().IsEmEntered()) << "closing every window stops engineering mode";
}

TEST_F(EmFramesTest, ClosingTheLastShownFrameEndsEngineeringMode) {
    Trigger(kCmdEmServingCell);
    ASSERT_TRUE(em->Control().IsEmEntered());
    ASSERT_TRUE(shell.Timers()->IsTimerSet(EmControl::kEmRefreshTimer));
    em->Frame(1)->close();
    QApplication::processEvents();
    EXPECT_EQ(em->Frame(1), nullptr);
    EXPECT_FALSE(em->Control().IsEmEntered());
    EXPECT_TRUE(em->Control().IsEmIdle());
    EXPECT_FALSE(shell.Timers()->IsTimerSet(EmControl::kEmRefreshTimer));
    // The next command starts again with a new frame.
    Trigger(kCmdEmServingCell);
    EXPECT_NE(em->Frame(1), nullptr);
    EXPECT_TRUE(em->Control().IsEmEntered());
}

TEST_F(EmFramesTest, NewGraphTakesTheSmallestFreeId) {
    Trigger(kCmdEmGraph);
    Trigger(kCmdEmGraph);
    ASSERT_EQ(em->GraphIds(), (std::vector<int32_t>{0x10000, 0x10001}));
    QMdiSubWindow* graph = em->Frame(0x10001);
    EXPECT_EQ(graph->windowTitle().toStdString(), "EM Graph 1 (SIM 1)");
    EXPECT_EQ(graph->geometry(), QRect(0, 0, 800, 600));
    // Graph 0 goes; an entry for 0x10002 in the worksheet keeps its id.
    em->DestroyFrame(0x10000);
    EmMap().views.erase(0x10000);
    EmMap().views[0x10002] = ViewPlacement{};
    Trigger(kCmdEmGraph);
    EXPECT_EQ(em->GraphIds(), (std::vector<int32_t>{0x10000, 0x10001}));
    Trigger(kCmdEmGraph);
    EXPECT_EQ(em->GraphIds(), (std::vector<int32_t>{0x10000, 0x10001, 0x10003}));
}

TEST_F(EmFramesTest, AWorksheetReopensAGraphFromItsEntry) {
    EmMap().views[0x10004] = ViewPlacement{};
    QMdiSubWindow* graph = shell.Views()->OpenEmWindow(0x10004);
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->windowTitle(), "EM Graph 4");
    EXPECT_EQ(em->GraphIds(), std::vector<int32_t>{0x10004});
    EXPECT_EQ(shell.Views()->OpenEmWindow(0x10101), nullptr);
    EXPECT_TRUE(shell.Views()->IsEngineeringModeEntered());
}

TEST_F(EmFramesTest, VideoTelephonyConfigRecordsReachItsFrameWhileItExists) {
    const auto send = [&] {
        auto* record = new PS_Trc_Prim;
        record->msgId = 321;
        return SendMessageTo(shell.MainWindowReceiver(), UM_VT_EM_CONFIG_RECORD, 0, 0, OwnedPayload::Own(record));
    };
    send();
    EXPECT_EQ(fakes.emPages.log.CountNamed("OnGetConfigResponse"), 0u) << "no frame";
    Trigger(kCmdEmVideoTelephonyConfig);
    ASSERT_NE(em->Frame(EmControl::kVtConfigKind), nullptr);
    em->Frame(EmControl::kVtConfigKind)->hide(); // as another worksheet hides it
    send();
    EXPECT_EQ(fakes.emPages.log.CountNamed("OnGetConfigResponse"), 1u);
}

// A decoder's reports turn the "3G/IRAT Status" window's pages through the
// main frame while "Auto switch" is on: a serving-cell report brings "3G
// Common", an inter-RAT progress report in RRM state 6 "2G Dedicated".
TEST_F(EmFramesTest, DecoderReportsTurnTheIratWindowsPage) {
    MessageQueue::Main().BindToCurrentThread();
    EmPageAdapters pages;
    pages.Bind([this] { return em->CurrentEmMap(); }, [this]() -> QWidget* { return shell.MainFrame(); });
    fakes.services.emPages = &pages;
    TestTargetDb decl;
    DeclareEmReportTypes(decl);
    TargetTypeDB db;
    decl.LoadInto(db);
    constexpr uint32_t kModule = 10;
    EMInfoDecoder decoder;
    decoder.SetSourceModules(0, {static_cast<int32_t>(kModule)});
    decoder.SetDatabase(&db);
    PostingEmDecoderHost host(shell.MainWindowReceiver());
    decoder.SetHost(&host);
    EmReportBuilder b(db);
    const PS_Trc_Prim servingCell = b.Start("csce_em_serv_cell_s_status_ind_struct").Record("CSCE_EM_SERV_CELL_IND_STRUCT_INFO", kModule);
    const PS_Trc_Prim dedicated = b.Start("rrm_em_ir_progress_status_ind_struct")
                                      .Set("rrm_state", 6)
                                      .Record("RRM_EM_IR_PROGRESS_STATUS_IND_STRUCT_INFO", kModule);

    decoder.Dispatch(dedicated); // no window yet: nothing to turn
    MessageQueue::Main().Pump();
    Trigger(kCmdEm3gIratStatus);
    auto* view = dynamic_cast<CEngineerView*>(em->Frame(EmControl::kIratKind)->widget());
    ASSERT_NE(view, nullptr);
    CEngineerSheet* sheet = view->Sheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->currentIndex(), 0);
    decoder.Dispatch(dedicated);
    MessageQueue::Main().Pump();
    EXPECT_EQ(sheet->currentIndex(), 3);
    EXPECT_EQ(sheet->tabText(sheet->currentIndex()), "2G Dedicated");
    decoder.Dispatch(servingCell);
    MessageQueue::Main().Pump();
    EXPECT_EQ(sheet->currentIndex(), 0);
    // "Auto switch" off: the reports leave the page.
    decoder.SetAutoPageSwitch(false);
    decoder.Dispatch(dedicated);
    MessageQueue::Main().Pump();
    EXPECT_EQ(sheet->currentIndex(), 0);
    // A page the sheet lacks changes nothing.
    SendMessageTo(shell.MainWindowReceiver(), UM_EM_SET_PAGE, 0, 4);
    EXPECT_EQ(sheet->currentIndex(), 0);

    decoder.SetHost(nullptr);
    em->DestroyFrame(EmControl::kIratKind);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    fakes.services.emPages = &fakes.emPages;
}

// The real "Video Telephony (Config)" page: it asks for the configuration
// when first shown and says so when the request cannot go (no target is
// connected here); the main frame's response records reach it.
TEST_F(EmFramesTest, VideoTelephonyConfigPageTellsThroughTheDocumentAndTakesResponses) {
    EmPageAdapters pages;
    pages.Bind([this] { return em->CurrentEmMap(); }, [this]() -> QWidget* { return shell.MainFrame(); });
    fakes.services.emPages = &pages;
    const size_t before = shell.MessagesShown().size();
    Trigger(kCmdEmVideoTelephonyConfig);
    QApplication::processEvents();
    QMdiSubWindow* frame = em->Frame(EmControl::kVtConfigKind);
    ASSERT_NE(frame, nullptr);
    auto* view = dynamic_cast<CEngineerView*>(frame->widget());
    ASSERT_NE(view, nullptr);
    ASSERT_NE(dynamic_cast<CVTConfigPage*>(view->Sheet()->Page(0)), nullptr);
    ASSERT_EQ(shell.MessagesShown().size(), before + 1);
    EXPECT_EQ(shell.MessagesShown().back(), "Failed to get default value.");
    PS_Trc_Prim record;
    EXPECT_TRUE(em->ForwardVtConfig(record));
    em->DestroyFrame(EmControl::kVtConfigKind);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    fakes.services.emPages = &fakes.emPages;
}

// "Video Telephony" opens the real status page in its frame; the frame's
// timer refreshes it.
TEST_F(EmFramesTest, VideoTelephonyOpensTheStatusPage) {
    EmPageAdapters pages;
    pages.Bind([this] { return em->CurrentEmMap(); }, [this]() -> QWidget* { return shell.MainFrame(); });
    fakes.services.emPages = &pages;
    Trigger(kCmdEmVideoTelephony);
    QApplication::processEvents();
    QMdiSubWindow* frame = em->Frame(13);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->windowTitle(), "Video Telephony");
    auto* view = dynamic_cast<CEngineerView*>(frame->widget());
    ASSERT_NE(view, nullptr);
    auto* page = dynamic_cast<CVTPage*>(view->Sheet()->Page(0));
    ASSERT_NE(page, nullptr);
    view->OnTimer(122);
    EXPECT_EQ(page->BarChart(0)->XMaximum(), page->CurrentDecoder() ? 14 : 0);
    em->DestroyFrame(13);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    fakes.services.emPages = &fakes.emPages;
}

TEST_F(EmFramesTest, SimChoiceAlreadyCurrentDoesNothing) {
    Trigger(kCmdEmServingCell);
    const size_t shown = shell.MessagesShown().size();
    fakes.emPages.log.Clear();
    ASSERT_TRUE(em->OnRuntimeCommand(kCmdEmSimFirst));
    EXPECT_EQ(shell.MessagesShown().size(), shown);
    EXPECT_EQ(fakes.emPages.log.CountNamed("SetSimIndex"), 0u);
    ASSERT_TRUE(em->OnRuntimeCommand(kCmdEmSimFirst + 1));
    // The note (re-entering then fails: an opened log has no target).
    ASSERT_GT(shell.MessagesShown().size(), shown);
    EXPECT_EQ(shell.MessagesShown()[shown], EmControl::kSimNoteText);
    EXPECT_EQ(em->Control().SimIndex(), 1);
    EXPECT_EQ(fakes.emPages.log.CountNamed("SetSimIndex"), 1u);
    EXPECT_EQ(shell.CurrentCommandContext().currentSim, 1);
}

TEST_F(EmFramesTest, GdiSnapshotFrameOpensFromTheViewMenu) {
    Trigger(kCmdGdiSnapshotView);
    GdiSnapshotFrames* gdi = shell.GdiSnapshots();
    ASSERT_NE(gdi, nullptr);
    QMdiSubWindow* frame = gdi->Frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->mdiArea(), shell.MainFrame()->MdiArea());
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->windowTitle(), "GDI Snapshot");
    ASSERT_NE(gdi->View(), nullptr);
    EXPECT_GE(fakes.auxLogs.log.CountNamed("UpdateList"), 1u);
    ASSERT_EQ(app.m_settings.auxViewMaps.at(0).views.count(kAuxGdiSnapshot), 1u);
    EXPECT_TRUE(shell.CurrentCommandContext().gdiFrameVisible);
    EXPECT_EQ(fakes.auxLogs.log.CountNamed("CreateGdiSnapshotView"), 1u);
    // Its close button hides it; the command brings the same frame back.
    frame->close();
    QApplication::processEvents();
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(app.m_settings.auxViewMaps.at(0).views.at(kAuxGdiSnapshot).showState, kShowStateHidden);
    Trigger(kCmdGdiSnapshotView);
    EXPECT_EQ(gdi->Frame(), frame);
    EXPECT_TRUE(frame->isVisible());
    // The done message for a record that is no snapshot selects nothing.
    EXPECT_EQ(SendMessageTo(shell.MainWindowReceiver(), UM_TARGET_FILE_DONE, 123456, 0), 1);
    EXPECT_EQ(fakes.auxLogs.log.CountNamed("SelectAndCenter"), 0u);
}

// A log with two snapshots: records 1 and 3 begin one (part 0), record 2 is
// the second part of the first.
class EmFramesSnapshotLogTest : public EmFramesTest {
protected:
    std::vector<TestLogSegment> Segments() override {
        TestLogSegment segment;
        const std::pair<int32_t, uint32_t> records[] = {
            {kPsPrimitive, 0}, {kPsScreenImage, 0}, {kPsScreenImage, 1}, {kPsScreenImage, 0}};
        for (const auto& [kind, part] : records) {
            PS_Trc_Prim record;
            record.kind = kind;
            record.srcModId = part;
            segment.ps.push_back(std::move(record));
        }
        std::vector<TestLogSegment> segments;
        segments.push_back(std::move(segment));
        return segments;
    }
};

TEST_F(EmFramesSnapshotLogTest, AnOpenedLogsSnapshotListIsRebuiltFromItsRecords) {
    ASSERT_EQ(app.m_loggingState.State(), LiveState::LogOpen);
    Trigger(kCmdGdiSnapshotView);
    GdiSnapshotFrames* gdi = shell.GdiSnapshots();
    ASSERT_NE(gdi->View(), nullptr);
    EXPECT_EQ(gdi->SnapshotList(), (std::vector<int32_t>{1, 3}));
    // The second snapshot's records are done: its row is selected.
    fakes.auxLogs.log.Clear();
    EXPECT_EQ(SendMessageTo(shell.MainWindowReceiver(), UM_TARGET_FILE_DONE, 3, 0), 1);
    ASSERT_EQ(fakes.auxLogs.log.CountNamed("SelectAndCenter"), 1u);
    const std::vector<std::string> calls = fakes.auxLogs.log.Calls();
    const std::string select = "SelectAndCenter " + fakes.auxLogs.log.LabelOf(gdi->View()) + " 1";
    EXPECT_NE(std::find(calls.begin(), calls.end(), select), calls.end())
        << testing::PrintToString(calls);
}

// The document's full reset: the frame's list follows the emptied snapshot
// list (redrawn, nothing selected) and its layer view is cleared; the list
// rebuilt for the opened log is gone.
TEST_F(EmFramesSnapshotLogTest, TheResetEmptiesTheListAndClearsTheLayerView) {
    Trigger(kCmdGdiSnapshotView);
    GdiSnapshotFrames* gdi = shell.GdiSnapshots();
    ASSERT_EQ(gdi->SnapshotList(), (std::vector<int32_t>{1, 3}));
    fakes.auxLogs.log.Clear();
    shell.DocHost().ResetGdiSnapshotView();
    const std::string view = fakes.auxLogs.log.LabelOf(gdi->View());
    EXPECT_EQ(fakes.auxLogs.log.Calls(),
              (std::vector<std::string>{"UpdateList " + view + " true -1", "ClearLayerView " + view}));
    EXPECT_TRUE(gdi->SnapshotList().empty());
}

TEST_F(EmFramesTest, Screenshot) {
    Trigger(kCmdEmServingCell);
    Trigger(kCmdEm3gIratStatus);
    em->Frame(12)->move(420, 120);
    QApplication::processEvents();
    const QPixmap shot = shell.MainFrame()->grab();
    const QString path = QDir::current().absoluteFilePath("em_frames.png");
    ASSERT_TRUE(shot.save(path, "PNG")) << path.toStdString();
}

} // namespace
