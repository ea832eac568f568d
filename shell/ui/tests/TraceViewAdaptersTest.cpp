#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <QElapsedTimer>

#include <QTableView>
#include <QTest>
#include <QTimer>

#include "CChildFrame.h"
#include "CCommentChildFrame.h"
#include "CL1TraceView.h"
#include "CLumbrixApp.h"
#include "CMainFrame.h"
#include "CPSChildFrame.h"
#include "CProgressDlg.h"
#include "CSummaryView.h"
#include "CSysTraceView.h"
#include "CUnicodePanel.h"
#include "CommentTable.h"
#include "CurrentDocTimePanelSource.h"
#include "FakeShellServices.h"
#include "LogBuilder.h"
#include "LumbrixDocViews.h"
#include "LumbrixTran.h"
#include "MainCommandIds.h"
#include "MainFrameNavigation.h"
#include "MainMenus.h"
#include "MessageSink.h"
#include "PsModuleTable.h"
#include "PsRecordSource.h"
#include "PsTraceSource.h"
#include "PsViewContext.h"
#include "PsViewFactory.h"
#include "QtShell.h"
#include "QtTestEnvironment.h"
#include "QtTimerService.h"
#include "SampleLogOpen.h"
#include "SampleTargetDatabase.h"
#include "TargetToolCommands.h"
#include "TempDir.h"
#include "ToolCommands.h"
#include "TraceListCore.h"
#include "TraceViewAdapters.h"
#include "UiMessagePump.h"
#include "ViewIndexMaps.h"
#include "WorksheetLists.h"
#include <QMdiSubWindow>

namespace {

PS_Trc_Prim Ps(uint32_t n) {
    PS_Trc_Prim r;
    r.kind = kPsPrimitive;
    r.frameNumber = 100 + n;
    r.srcModId = 1;
    r.destModId = 2;
    r.msgId = 7 + n;
    r.time = 1000 + n;
    r.text = "ps " + std::to_string(n);
    return r;
}

L1_Trace L1(uint32_t n) {
    L1_Trace r;
    r.frame = n;
    r.moduleId = 1;
    r.messageId = n;
    r.text = "l1 " + std::to_string(n);
    return r;
}

SYS_Trace Sys(uint32_t n) {
    SYS_Trace r;
    r.frameNumber = 200 + n;
    r.time = 2000 + n;
    r.text = "sys " + std::to_string(n);
    return r;
}

constexpr int kPsRecords = 3;
constexpr int kL1Records = 5;
constexpr int kSysRecords = 4;

class TraceViewAdaptersTest : public testing::Test {
protected:
    void SetUp() override {
        LumbrixTran engine;
        ASSERT_TRUE(FillSampleTargetDatabase(engine));
        log = temp.File("records.lmg");
        {
            LogBuilder builder(engine, log);
            ASSERT_TRUE(builder.Begin()) << builder.Error();
            for (uint32_t i = 0; i < kPsRecords; ++i)
                builder.AddPs(Ps(i));
            for (uint32_t i = 0; i < kL1Records; ++i)
                builder.AddL1(L1(i));
            for (uint32_t i = 0; i < kSysRecords; ++i)
                builder.AddSys(Sys(i));
            FinishWithIntegratedView(builder, kPsRecords);
        }
        ShowMainWindowWithLog(shell, app, log);
    }
    TraceViewAdapter* Adapter(const std::string& name) {
        CChildFrame* frame = shell.RegisteredFrame(name);
        return frame ? dynamic_cast<TraceViewAdapter*>(frame->widget()) : nullptr;
    }
    TempDir temp;
    std::string log;
    CLumbrixApp app;
    QtShell shell{app};
};

TEST_F(TraceViewAdaptersTest, FramesHoldTheRealViewsWithTheLogsRows) {
    TraceViewAdapter* l1 = Adapter("L1 2");
    ASSERT_NE(l1, nullptr);
    auto* l1View = dynamic_cast<CL1TraceView*>(l1->InnerView());
    ASSERT_NE(l1View, nullptr);
    EXPECT_EQ(l1View->Key(), 2);
    EXPECT_EQ(l1->RowCount(), kL1Records);
    EXPECT_EQ(l1View->Core().Window().Total(), kL1Records);

    TraceViewAdapter* ps = Adapter("PS -1");
    ASSERT_NE(ps, nullptr);
    auto* psFrame = dynamic_cast<CPSChildFrame*>(ps->InnerView());
    ASSERT_NE(psFrame, nullptr);
    CSummaryView* list = dynamic_cast<CSummaryView*>(ps->List());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list, psFrame->ListView());
    EXPECT_EQ(list->ViewKey(), -1);
    EXPECT_EQ(ps->RowCount(), kPsRecords);

    TraceViewAdapter* sys = Adapter("SYS 0");
    ASSERT_NE(sys, nullptr);
    EXPECT_NE(dynamic_cast<CSysTraceView*>(sys->InnerView()), nullptr);
    EXPECT_EQ(sys->RowCount(), kSysRecords);
}

TEST_F(TraceViewAdaptersTest, ANewKeyMakesTheViewAnew) {
    TraceViewAdapter* ps = Adapter("PS -1");
    ASSERT_NE(ps, nullptr);
    const QWidget* before = ps->InnerView();
    ps->SetViewKey(-1); // the same key keeps its view
    EXPECT_EQ(ps->InnerView(), before);
    ps->SetViewKey(-50);
    auto* list = dynamic_cast<CSummaryView*>(ps->List());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->ViewKey(), -50);
    EXPECT_EQ(ps->ViewKey(), -50);
    // Every row operation of the document reaches the new view.
    ps->SetViewKey(-1);
    ps->ClearCache();
    ps->SetRowCount(kPsRecords);
    ps->ScrollToEnd();
    ps->Repaint();
    EXPECT_EQ(ps->RowCount(), kPsRecords);
}

TEST_F(TraceViewAdaptersTest, ReleasedAdaptersDropTheirViewsAndMakeNoMore) {
    CLumbrixDoc* doc = app.CurrentDocument();
    TraceViewAdapter* l1 = Adapter("L1 2");
    ASSERT_NE(l1, nullptr);
    ASSERT_EQ(l1->Document(), doc);
    ReleaseTraceViews(*doc);
    EXPECT_EQ(l1->InnerView(), nullptr);
    EXPECT_EQ(l1->Document(), nullptr);
    EXPECT_EQ(l1->RowCount(), 0);
    l1->SetViewKey(3);
    EXPECT_EQ(l1->InnerView(), nullptr);
    l1->SetRowCount(7);
    l1->ScrollToEnd();
}

// Save All PS as Text runs as the document's other long work: on a thread of
// its own under the progress window, while the main queue's messages (remote
// commands, the scripts' requests) and the window's timers wait for its end.
TEST_F(TraceViewAdaptersTest, SaveAllPsAsTextKeepsMessagesAndTimersForItsEnd) {
    QCoreApplication::processEvents(); // what the opening left queued
    auto exporting = [&] {
        auto* progress = shell.MainFrame()->findChild<CProgressDlg*>();
        return progress && progress->isVisible();
    };
    struct Remote : MessageReceiver {
        std::function<void()> heard;
        ~Remote() override { DetachReceiver(); }
        void OnMessage(WindowMessage&) override { heard(); }
    } remote;
    UiMessagePump pump; // the main queue's messages reach the window, as in the program
    int messages = 0, timers = 0, duringExport = 0;
    remote.heard = [&] {
        ++messages;
        duringExport += exporting() ? 1 : 0;
    };
    ASSERT_TRUE(PostMessageTo(remote.Ref(), 1130));
    QtTimerService frameTimers;
    frameTimers.SetHandler([&](int id) {
        frameTimers.KillTimer(id);
        ++timers;
        duringExport += exporting() ? 1 : 0;
    });
    frameTimers.SetTimer(7, 0);
    // However short the export, its thread waits at its first record until
    // the window has gone round its loop a few times with the progress
    // window up: the record lock is the window thread's until then. A
    // message or an expiry let through meanwhile is counted above.
    CLumbrixDoc* doc = app.CurrentDocument();
    ASSERT_NE(doc, nullptr);
    doc->RecordLock().Lock();
    bool locked = true;
    int rounds = 0;
    bool sawExport = false;
    QTimer rounder;
    QObject::connect(&rounder, &QTimer::timeout, [&] {
        sawExport = sawExport || exporting();
        if (locked && ++rounds >= 4) {
            locked = false;
            doc->RecordLock().Unlock();
        }
    });
    rounder.start(20);
    const std::string out = temp.File("ps.txt");
    const bool saved = shell.SaveAllPsAsTextShown(out);
    rounder.stop();
    if (locked)
        doc->RecordLock().Unlock();
    ASSERT_TRUE(saved);
    EXPECT_TRUE(sawExport) << "the window's loop ran while the records were written";
    EXPECT_FALSE(exporting());
    EXPECT_FALSE(MessageQueue::Main().Held());
    EXPECT_TRUE(QTest::qWaitFor([&] { return messages == 1 && timers == 1; }, 30000))
        << messages << " messages, " << timers << " timers";
    EXPECT_EQ(duringExport, 0);
    const std::string text = ReadWholeFile(out);
    size_t records = 0;
    for (size_t at = text.find("[Primitive]"); at != std::string::npos; at = text.find("[Primitive]", at + 1))
        ++records;
    EXPECT_EQ(records, static_cast<size_t>(kPsRecords)) << text;
}

TEST_F(TraceViewAdaptersTest, AnotherLogReplacesTheDocumentAndItsViews) {
    app.m_strCmdLineLogPath = log;
    app.OnModeCommand(40008);
    ASSERT_NE(app.CurrentDocument(), nullptr);
    TraceViewAdapter* l1 = Adapter("L1 2");
    ASSERT_NE(l1, nullptr);
    EXPECT_EQ(l1->Document(), app.CurrentDocument());
    EXPECT_EQ(l1->RowCount(), kL1Records);
}

} // namespace

namespace {
// Clicks row of a list view as the user does.
void ClickRow(CTraceListView* list, int row) {
    QTableView* table = list->Table();
    table->scrollTo(table->model()->index(row, 0));
    const QRect rect = table->visualRect(table->model()->index(row, 1));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rect.center());
}

// Counts the sync records the application's switch hands on to the frame.
struct CountingSyncOwner : SyncRecordOwner {
    CountingSyncOwner(SyncRecordOwner* frame, int& count) : frame(frame), count(count) {}
    int OnSyncRecord(size_t length, const uint8_t* record) override {
        ++count;
        return frame->OnSyncRecord(length, record);
    }
    SyncRecordOwner* frame;
    int& count;
};
} // namespace

// A row selected in one view moves the other views of the document through
// the application's switch and the main frame's distribution; the sender
// keeps its own row, and the position lands in the navigation history.
TEST_F(TraceViewAdaptersTest, SelectingARowMovesTheOtherViews) {
    TraceViewAdapter* l1 = Adapter("L1 2");
    TraceViewAdapter* ps = Adapter("PS -1");
    ASSERT_TRUE(l1 && ps && l1->List() && ps->List());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.MainFrame()));
    EXPECT_EQ(l1->List()->FirstSelectedRow(), -1);

    // Every view of the tables hears a record with the PS index item 1.
    int records = 0;
    CountingSyncOwner counter(shell.MainFrame(), records);
    app.m_syncSwitch.SetOwner(&counter);

    ClickRow(ps->List(), 1);
    EXPECT_EQ(ps->List()->FirstSelectedRow(), 1);
    EXPECT_EQ(records, 1); // the views that followed sent nothing back
    ClickRow(l1->List(), 4);
    EXPECT_EQ(l1->List()->FirstSelectedRow(), 4);
    EXPECT_EQ(records, 2);
    // The layer-1 records carry no local time of their own: the PS view
    // goes to its first record by time.
    EXPECT_EQ(ps->List()->FirstSelectedRow(), 0);

    // With the option off the frame answers but nothing moves.
    app.m_bSyncViews = false;
    ClickRow(ps->List(), 2);
    EXPECT_EQ(records, 3);
    EXPECT_EQ(l1->List()->FirstSelectedRow(), 4);
    app.m_syncSwitch.SetOwner(shell.MainFrame());

    // The views reported their positions: Set anchor records one.
    ASSERT_NE(shell.Navigation(), nullptr);
    NavigationHistory& history = shell.Navigation()->History();
    EXPECT_EQ(history.CurrentKind(), 0);
    history.AddHistoryEntry();
    EXPECT_EQ(history.Count(), 1);
}

// The shown comment frame follows the other views, and selecting a comment
// moves them through the application's switch; a hidden frame stays put.
TEST_F(TraceViewAdaptersTest, TheCommentFrameFollowsAndMovesTheViews) {
    TraceViewAdapter* l1 = Adapter("L1 2");
    ASSERT_TRUE(l1 && l1->List());
    CLumbrixDoc* doc = app.CurrentDocument();
    CommentTable& table = doc->Comments();
    table.AddComment(0, 0, 1, "l1 1", "first", 0, table.CurrentGroup());
    table.AddComment(0, 0, 3, "l1 3", "second", 0, table.CurrentGroup());
    QAction* show = shell.MainFrame()->Menus().Action(kCmdShowCommentTable);
    ASSERT_NE(show, nullptr);
    show->setEnabled(true);
    show->trigger();
    CCommentChildFrame* frame = CCommentChildFrame::VisibleFrameOf(&table);
    ASSERT_NE(frame, nullptr);
    frame->UpdateCommentList(-1);
    CCommentView* comments = frame->View();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.MainFrame()));

    int records = 0;
    CountingSyncOwner counter(shell.MainFrame(), records);
    app.m_syncSwitch.SetOwner(&counter);

    ClickRow(l1->List(), 3);
    EXPECT_EQ(records, 1);
    EXPECT_EQ(comments->FirstSelectedRow(), 1) << "the comment of layer-1 record 3";

    // A comment selected in the frame: one record through the switch, the
    // layer-1 view on the comment's record.
    const QRect rect = comments->visualRect(comments->model()->index(0, 1));
    QTest::mouseClick(comments->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(comments->FirstSelectedRow(), 0);
    EXPECT_EQ(records, 2);
    EXPECT_EQ(l1->List()->FirstSelectedRow(), 1);

    // Hidden, the frame is not moved.
    shell.CurrentDocViews()->AuxFrame(kAuxComments)->hide();
    EXPECT_EQ(CCommentChildFrame::VisibleFrameOf(&table), nullptr);
    ClickRow(l1->List(), 3);
    EXPECT_EQ(records, 3);
    EXPECT_EQ(comments->FirstSelectedRow(), 0);
    app.m_syncSwitch.SetOwner(shell.MainFrame());
}

namespace {
bool WaitFor(const std::function<bool()>& done) {
    return QTest::qWaitFor(
        [&] {
            MessageQueue::Main().Pump();
            return done();
        },
        30000);
}

// The frame of a view window and its title.
QString FrameTitleOf(DocViewWindow* view) {
    QMdiSubWindow* frame = view ? LumbrixDocViews::FrameOf(view) : nullptr;
    return frame ? frame->windowTitle() : QString();
}
} // namespace

// A find all in each kind of view opens its result window in the main
// window under the kind's result key, titled while it searches and when it
// is done, with the hits as its rows.
TEST_F(TraceViewAdaptersTest, FindAllOpensAResultWindowOfEachKind) {
    CLumbrixDoc* doc = app.CurrentDocument();
    LumbrixDocViews* views = shell.CurrentDocViews();
    ASSERT_TRUE(doc && views);

    auto* l1 = dynamic_cast<CL1TraceView*>(Adapter("L1 2")->InnerView());
    ASSERT_NE(l1, nullptr);
    FindCriteria l1Text;
    l1Text.text = "l1";
    ASSERT_TRUE(l1->StartFindAll(l1Text, 0, kL1Records - 1));
    ASSERT_TRUE(WaitFor([&] { return !l1->Core().IsFindAllRunning(); }));
    ASSERT_EQ(l1->Core().FindAllResultKey(), 23);
    DocViewWindow* l1Result = views->L1View(23);
    ASSERT_NE(l1Result, nullptr);
    EXPECT_EQ(l1Result->ViewKey(), 23);
    EXPECT_EQ(l1Result->RowCount(), kL1Records);
    EXPECT_TRUE(FrameTitleOf(l1Result).endsWith(QStringLiteral("(Finished, total:5)")))
        << FrameTitleOf(l1Result).toStdString();
    EXPECT_TRUE(LumbrixDocViews::FrameOf(l1Result)->isVisible());

    auto* sys = dynamic_cast<CSysTraceView*>(Adapter("SYS 0")->InnerView());
    ASSERT_NE(sys, nullptr);
    FindCriteria sysText;
    sysText.text = "sys";
    ASSERT_TRUE(sys->StartFindAll(sysText));
    ASSERT_TRUE(WaitFor([&] { return !sys->Core().IsFindAllRunning(); }));
    ASSERT_EQ(sys->Core().FindAllResultKey(), 100);
    DocViewWindow* sysResult = views->TraceView(100);
    ASSERT_NE(sysResult, nullptr);
    EXPECT_EQ(sysResult->RowCount(), kSysRecords);
    EXPECT_TRUE(FrameTitleOf(sysResult).endsWith(QStringLiteral("(Finished, total:4)")))
        << FrameTitleOf(sysResult).toStdString();

    auto* ps = dynamic_cast<CPSChildFrame*>(Adapter("PS -1")->InnerView());
    ASSERT_NE(ps, nullptr);
    ps->SetTextSearch("Primitive", false, 1, PsTraceSource::kAllFindOptions);
    ASSERT_TRUE(ps->FindAll(0, kPsRecords - 1));
    ASSERT_TRUE(WaitFor([&] { return !ps->ListView()->Core().IsFindAllRunning(); }));
    ASSERT_EQ(ps->ResultKey(), -100);
    DocViewWindow* psResult = views->PSView(-100);
    ASSERT_NE(psResult, nullptr);
    EXPECT_EQ(psResult->RowCount(), kPsRecords);
    EXPECT_EQ(FrameTitleOf(psResult).toStdString(),
              "Primitive Log : Find All : Primitive (Finished, total:3)");

    // Closing the PS result window destroys it and its list; the next find
    // all takes the key again.
    LumbrixDocViews::FrameOf(psResult)->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(views->PSView(-100), nullptr);
    ASSERT_TRUE(ps->FindAll(0, 0));
    ASSERT_TRUE(WaitFor([&] { return !ps->ListView()->Core().IsFindAllRunning(); }));
    EXPECT_EQ(ps->ResultKey(), -100);
    ASSERT_NE(views->PSView(-100), nullptr);
    EXPECT_EQ(views->PSView(-100)->RowCount(), 1);
}

// View > L1 Trace and View > SYS Trace show and hide the views of the
// main window; a shown view holds the log's rows.
TEST_F(TraceViewAdaptersTest, TheViewMenuShowsAndHidesTheTraceViews) {
    LumbrixDocViews* views = shell.CurrentDocViews();
    ASSERT_NE(views, nullptr);
    auto frameOf = [&](int key) {
        DocViewWindow* view = key == 2 ? views->L1View(key) : views->TraceView(key);
        return view ? LumbrixDocViews::FrameOf(view) : nullptr;
    };
    // As the user does: once the idle update has enabled the item.
    auto trigger = [&](int command) {
        QAction* action = shell.MainFrame()->Menus().Action(command);
        ASSERT_TRUE(QTest::qWaitFor([&] { return action->isEnabled(); }, 5000));
        action->trigger();
    };
    ASSERT_TRUE(frameOf(0) && frameOf(2));
    // The system trace starts hidden while its state says shown (it shows
    // with its first records): the first command takes the state back.
    EXPECT_FALSE(frameOf(0)->isVisible());
    for (int i = 0; i < 2 && !frameOf(0)->isVisible(); ++i)
        trigger(kCmdSysTraceView);
    ASSERT_TRUE(frameOf(0)->isVisible());
    EXPECT_EQ(dynamic_cast<TraceViewAdapter*>(views->TraceView(0))->RowCount(), kSysRecords);
    trigger(kCmdSysTraceView);
    EXPECT_FALSE(frameOf(0)->isVisible());

    ASSERT_TRUE(frameOf(2)->isVisible());
    trigger(kCmdL1TraceView);
    EXPECT_FALSE(frameOf(2)->isVisible());
    trigger(kCmdL1TraceView);
    ASSERT_TRUE(frameOf(2)->isVisible());
    EXPECT_EQ(dynamic_cast<TraceViewAdapter*>(views->L1View(2))->RowCount(), kL1Records);
}

// The PS views of the shell reach the Unicode panel and the filter
// windows; the layer-1 views the filters and the settings' widths.
TEST_F(TraceViewAdaptersTest, TheViewsGetTheShellsServices) {
    CLumbrixDoc* doc = app.CurrentDocument();
    PsViewHooks& hooks = PsViewsOf(*doc, app.m_settings).Hooks();
    EXPECT_TRUE(hooks.showResultView && hooks.refreshResultView && hooks.showUnicodeText &&
                hooks.runFindByFilter && hooks.evaluateCriterion && hooks.operandAt && hooks.savedFilter);
    const uint8_t text[] = {'h', 0, 'i', 0};
    hooks.showUnicodeText(text, 4);
    EXPECT_EQ(shell.MainFrame()->UnicodePanel()->Text(), QStringLiteral("hi"));
    EXPECT_TRUE(shell.MainFrame()->UnicodePanel()->isVisible());
    // The compare-mark mode follows "[Option] Compare Structure".
    PsViewContext& context = PsViewsOf(*doc, app.m_settings);
    app.m_bCompareStructure = false;
    EXPECT_FALSE(context.CompareMarkMode());
    app.OnCompareStructure();
    EXPECT_TRUE(context.CompareMarkMode());
    app.OnCompareStructure();
    EXPECT_FALSE(context.CompareMarkMode());
}

// The time panel reads the current log's layer-1 records, and nothing once
// no log is open.
TEST_F(TraceViewAdaptersTest, TheTimePanelReadsTheCurrentLog) {
    CLumbrixDoc* current = app.CurrentDocument();
    CurrentDocTimePanelSource source([&current] { return current; });
    L1_Trace record;
    ASSERT_TRUE(source.GetL1Record(3, record));
    EXPECT_EQ(record.text, "l1 3");
    EXPECT_FALSE(source.GetL1Record(kL1Records, record));
    EXPECT_FALSE(source.GetL1Record(-1, record));
    EXPECT_EQ(source.GsmInstanceCount(), current->GsmSimCount());
    current = nullptr;
    EXPECT_FALSE(source.GetL1Record(3, record));
    EXPECT_EQ(source.GsmInstanceCount(), 0);
    EXPECT_EQ(source.UmtsInstanceCount(), 0);
}

namespace {
// The same log with the target tools faked (the record viewer's NVRAM
// access), for the commands that hand records to the tools' windows.
class TraceViewAdaptersToolsTest : public TraceViewAdaptersTest {
protected:
    void SetUp() override {
        // Outlives the application of the fixture.
        static FakeShellServices fakes;
        tools = &fakes.targetTools;
        tools->log.Clear();
        tools->nvramInitialises = true;
        app.SetServices(&fakes.services);
        TraceViewAdaptersTest::SetUp();
        InstallToolCommands(*shell.MainFrame(), app, shell);
    }
    FakeTargetToolServices* tools = nullptr;
};
} // namespace

// "Show Exception" opens the record viewer and hands it the records selected
// in the integrated PS view, one message each; none selected says so.
TEST_F(TraceViewAdaptersToolsTest, ShowExceptionHandsTheSelectedPsRecordsToTheViewer) {
    TraceViewAdapter* ps = Adapter("PS -1");
    ASSERT_TRUE(ps && ps->List());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.MainFrame()));
    QAction* show = shell.MainFrame()->Menus().Action(kCmdShowException);
    ASSERT_NE(show, nullptr);
    show->setEnabled(true); // the command rules' part is their own table

    show->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(tools->log.CountNamed("ParseCnf"), 0u);
    const std::vector<std::string>& shown = shell.MessagesShown();
    EXPECT_NE(std::find(shown.begin(), shown.end(), TargetToolCommands::kNoItemsSelectedText), shown.end());

    ClickRow(ps->List(), 0);
    QTest::mouseClick(ps->List()->Table()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      ps->List()->Table()->visualRect(ps->List()->Table()->model()->index(2, 1)).center());
    ASSERT_EQ(ps->List()->SelectedRows().size(), 2u);
    show->setEnabled(true);
    UiMessagePump pump; // the main queue's messages reach the viewer
    show->trigger();
    // The records arrive as posted messages.
    QElapsedTimer waited;
    waited.start();
    while (tools->log.CountNamed("ParseCnf") < 2u && waited.elapsed() < 5000)
        QTest::qWait(10);
    EXPECT_EQ(tools->log.CountNamed("ParseCnf"), 2u);
}

namespace {
// Stands for the statistic view: keeps the records it is handed.
class StatisticRecordSink : public MessageReceiver {
public:
    ~StatisticRecordSink() override { DetachReceiver(); }
    void OnMessage(WindowMessage& message) override {
        if (message.id != UM_NVRAM_SHOW_RECORD)
            return;
        if (auto* record = message.payload.Release<PS_Trc_Prim>())
            records.emplace_back(record);
    }
    std::vector<std::unique_ptr<PS_Trc_Prim>> records;
};
} // namespace

// "Show Statistics" shows the statistics frame with the document's statistic
// view and hands that view the records selected in the integrated PS view.
TEST_F(TraceViewAdaptersToolsTest, ShowStatisticsHandsTheSelectedPsRecordsToTheStatisticView) {
    StatisticRecordSink sink;
    tools->statisticReceiver = sink.Ref();
    tools->viewsCreated = true;
    TraceViewAdapter* ps = Adapter("PS -1");
    ASSERT_TRUE(ps && ps->List());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.MainFrame()));
    QAction* show = shell.MainFrame()->Menus().Action(kCmdShowStatistics);
    ASSERT_NE(show, nullptr);

    ClickRow(ps->List(), 1);
    ASSERT_EQ(ps->List()->SelectedRows().size(), 1u);
    show->setEnabled(true);
    UiMessagePump pump;
    show->trigger();
    QElapsedTimer waited;
    waited.start();
    while (sink.records.empty() && waited.elapsed() < 5000)
        QTest::qWait(10);
    ASSERT_EQ(sink.records.size(), 1u);
    PS_Trc_Prim expected;
    ASSERT_TRUE(PsViewsOf(*app.CurrentDocument(), app.m_settings)
                    .Source()
                    .ReadRecord(PsViewsOf(*app.CurrentDocument(), app.m_settings)
                                    .Source()
                                    .RowToRecord(PsRecordSource::kIntegratedKey, 1),
                                expected));
    EXPECT_EQ(sink.records[0]->msgId, expected.msgId);
    EXPECT_EQ(sink.records[0]->frameNumber, expected.frameNumber);
    EXPECT_EQ(sink.records[0]->time, expected.time);
    // The view was made once, on the current document, and its frame shows.
    EXPECT_EQ(tools->log.CountNamed("CreateStatisticView"), 1u);
    QMdiSubWindow* frame = shell.CurrentDocViews()->AuxFrame(kAuxStatistics);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isVisible());

    show->setEnabled(true);
    show->trigger();
    EXPECT_EQ(tools->log.CountNamed("CreateStatisticView"), 1u);
    tools->statisticReceiver.reset();
}
