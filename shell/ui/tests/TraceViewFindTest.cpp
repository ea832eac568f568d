// Text find in the program's own views over a log of the sample database:
// whatever a row shows, in any column, is found by find next and counted by
// find all; a text shown nowhere ends with "Search string not found."; the
// menu's Find and Go To reach the active view wherever the focus is; closing
// a view ends its search.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QItemSelectionModel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "CChildFrame.h"
#include "CChkListBox.h"
#include "CFindByFilterDlg.h"
#include "CFindResultDlg.h"
#include "CL1TraceView.h"
#include "CLumbrixApp.h"
#include "CMainFrame.h"
#include "CPSChildFrame.h"
#include "CSummaryView.h"
#include "CSysTraceView.h"
#include "FindByFilterPerson.h"
#include "FindResultMap.h"
#include "ControlChooser.h"
#include "DialogTestSupport.h"
#include "FilterAdapters.h"
#include "FindAllFlags.h"
#include "LogBuilder.h"
#include "LumbrixDoc.h"
#include "LumbrixDocViews.h"
#include "LumbrixTran.h"
#include "MainCommandIds.h"
#include "MainMenus.h"
#include "MessageSink.h"
#include "PsModuleTable.h"
#include "PsTraceSource.h"
#include "QtShell.h"
#include "QtTestEnvironment.h"
#include "SampleLogOpen.h"
#include "SampleTargetDatabase.h"
#include "ShellServices.h"
#include "TempDir.h"
#include "TraceListCore.h"
#include "TraceListModel.h"
#include "TraceViewAdapters.h"

namespace {

// Writes one small log with PS, layer-1 and system records, opens it in a real main window and
// drives searches through the views' own objects. SetUp does this before each test. Adapter and
// ShownList turn a view's name into its list; FindNext and FindAllTitle start a search, pump until
// it has ended and hand back what it found. The tests share the recorded message boxes and the
// frame of the last find all. Expected row numbers follow from the order in which SetUp adds the
// records, so adding or moving one changes them.
constexpr FileTime kStart = 133000000000000000ull; // a local time in 2022
// With the three layer-1 records added before them these make 303, enough for the scroll test to
// move the list.
constexpr int kSyncLines = 300;
// The rows whose cells the table searches (each view's first rows).
constexpr int kSearchedRows = 6;

// A name that is missing marks the test as failed but does not stop it, so check the sample
// database first when later expectations on module names fail as well.
int32_t ModuleId(const LumbrixTran& engine, const char* name) {
    int32_t id = -1;
    EXPECT_TRUE(engine.filterSet.FindModuleId(name, id)) << name;
    return id;
}

int32_t ValueOf(const LumbrixTran& engine, const char* name) {
    int32_t value = -1;
    EXPECT_TRUE(engine.primaryDb.Enums().FindValue(name, value)) << name;
    return value;
}

// Qt's events are run by qWaitFor, but the messages of the main queue are pumped by hand here
// before each check, because a search reports its end through them. Returns false when 30 seconds
// pass first.
bool FindWaitFor(const std::function<bool()>& done) {
    return QTest::qWaitFor(
        [&] {
            MessageQueue::Main().Pump();
            return done();
        },
        30000);
}

// Find next matches without regard to case (a lower-case message name is found below), so the
// check of what a row shows has to do the same.
bool ContainsNoCase(const QString& cell, const QString& text) {
    return cell.contains(text, Qt::CaseInsensitive);
}

class TraceViewFindTest : public testing::Test {
protected:
    // A fatal failure in here keeps the test body from running, so the tests can rely on the log
    // and the window.
    void SetUp() override {
        LumbrixTran engine;
        ASSERT_TRUE(FillSampleTargetDatabase(engine));
        log = temp.File("sample.lmg");
        {
            // The builder lives in its own block so that it is destroyed, and done with the file,
            // before the main window opens the log.
            LogBuilder builder(engine, log);
            ASSERT_TRUE(builder.Begin()) << builder.Error();
            PS_Trc_Prim est;
            est.kind = kPsPrimitive;
            est.frameNumber = 4321;
            est.timeStamp = 98765;
            est.srcModId = static_cast<uint32_t>(ModuleId(engine, "MOD_RRC"));
            est.destModId = static_cast<uint32_t>(ModuleId(engine, "MOD_SIM"));
            est.sapId = static_cast<uint32_t>(ValueOf(engine, "SIM_MM_SAP"));
            est.msgId = static_cast<uint32_t>(ValueOf(engine, "MSG_ID_RRC_CONN_EST_CNF"));
            est.time = kStart;
            builder.AddPs(est);
            // Copied from the first primitive, so the record kind carries over and the fields that
            // differ are set below. This becomes row 1 of the PS view.
            PS_Trc_Prim setup = est;
            setup.frameNumber = 4400;
            setup.timeStamp = 98800;
            setup.srcModId = static_cast<uint32_t>(ModuleId(engine, "MOD_CC"));
            setup.destModId = static_cast<uint32_t>(ModuleId(engine, "MOD_MM"));
            setup.sapId = static_cast<uint32_t>(ValueOf(engine, "MM_CC_SAP"));
            setup.msgId = static_cast<uint32_t>(ValueOf(engine, "MSG_ID_CC_SETUP_REQ"));
            // File times count in steps of 100 ns, so this is two seconds after the first record,
            // and the trace below is four seconds after it.
            setup.time = kStart + 20000000;
            builder.AddPs(setup);
            // Row 2, a trace instead of a primitive: it has a source module and a text, while
            // destination, SAP and message keep their defaults. The filter test finds it by
            // "T3212".
            PS_Trc_Prim trace;
            trace.kind = kPsTrace;
            trace.frameNumber = 4500;
            trace.timeStamp = 98900;
            trace.srcModId = static_cast<uint32_t>(ModuleId(engine, "MOD_MM"));
            trace.text = "Timer T3212 started for 360 ms";
            trace.time = kStart + 40000000;
            builder.AddPs(trace);

            L1_Trace frame;
            frame.recordType = 3;
            frame.frame = 1024;
            frame.targetTime = 77001;
            frame.text = "L1Time 1024(88) : 3";
            frame.time = kStart;
            builder.AddL1(frame);
            // One object is used for all remaining layer-1 lines: module and time stay as set here
            // and only the text changes between the calls.
            L1_Trace line;
            line.moduleId = 1;
            line.text = "Search start band 8 arfcn 62";
            line.time = kStart;
            builder.AddL1(line);
            line.text = "Meas arfcn 62 rssi -71 quality 5";
            builder.AddL1(line);
            // More lines than a window shows.
            for (int i = 0; i < kSyncLines; ++i) {
                line.text = "Frame sync fn " + std::to_string(5000 + i) + " qbit 1250";
                builder.AddL1(line);
            }

            SYS_Trace sys;
            sys.frameNumber = 2048;
            sys.timeStamp = 66001;
            sys.time = kStart;
            sys.text = "task MMI heap low water 1532";
            builder.AddSys(sys);
            // The second system record differs in frame number and text only; it keeps the time
            // stamp 66001, so a search for that value has two rows to find.
            sys.frameNumber = 2049;
            sys.text = "task L4C ready";
            builder.AddSys(sys);

            // The 3 is the number of PS records added above and has to change with them.
            FinishWithIntegratedView(builder, 3);
        }
        ShowMainWindowWithLog(shell, app, log);
    }
    // The flag is global and outlives the fixture, so it is put back here lest a value left by one
    // test reach the next.
    void TearDown() override { g_traceFindAllAbort = false; }

    // Gives null both for a name with no registered frame and for a frame whose widget is of
    // another type. FindNext and FindAllTitle use the result unchecked, so a test calls ShownList
    // and checks it before them.
    TraceViewAdapter* Adapter(const std::string& name) {
        CChildFrame* frame = shell.RegisteredFrame(name);
        return frame ? dynamic_cast<TraceViewAdapter*>(frame->widget()) : nullptr;
    }
    // The view's list shown in the main window, with its rows counted.
    CTraceListView* ShownList(const std::string& name) {
        TraceViewAdapter* adapter = Adapter(name);
        if (!adapter || !adapter->List())
            return nullptr;
        // The adapter may have no frame of its own; the list is then still refreshed and returned.
        if (QMdiSubWindow* frame = LumbrixDocViews::FrameOf(adapter))
            frame->show();
        adapter->List()->Refresh(false);
        return adapter->List();
    }

    // Find next from the top; the row found (-1 when none).
    int64_t FindNext(const std::string& name, const std::string& text) {
        CTraceListView* list = Adapter(name)->List();
        // With no row selected the search begins at the first row and never has to ask about
        // wrapping round.
        list->Table()->selectionModel()->clear();
        // The PS view keeps its own text search and is started through its own command, while the
        // other views take the criteria straight from the list's core.
        if (auto* ps = dynamic_cast<CPSChildFrame*>(Adapter(name)->InnerView())) {
            ps->SetTextSearch(text, false, 1, PsTraceSource::kAllFindOptions);
            ps->OnFindNext(true);
        } else {
            FindCriteria criteria;
            criteria.text = text;
            list->Core().SetCriteria(criteria);
            list->FindNext(true);
        }
        EXPECT_TRUE(FindWaitFor([&] { return !list->IsFindNextRunning(); }));
        // The selection alone cannot tell a hit from a miss, so the state of the search is asked
        // first. A search that found nothing gives -1 whatever row is selected.
        return list->Core().LastFindResult() == FindNextSearch::State::Found ? list->FirstSelectedRow() : -1;
    }
    // Find all over every row; the hits counted in the result's title.
    std::string FindAllTitle(const std::string& name, const std::string& text) {
        TraceViewAdapter* adapter = Adapter(name);
        CTraceListView* list = adapter->List();
        FindCriteria criteria;
        criteria.text = text;
        // The range includes its last row: the three PS records are searched as 0 to 2. The system
        // view's find all takes no range.
        const int64_t last = list->Core().Window().Total() - 1;
        // Stays false for an inner view of none of the three types, so the expectation below
        // reports it instead of waiting for a search that never began.
        bool started = false;
        if (auto* ps = dynamic_cast<CPSChildFrame*>(adapter->InnerView())) {
            ps->SetTextSearch(text, false, 1, PsTraceSource::kAllFindOptions);
            started = ps->FindAll(0, last);
        } else if (auto* l1 = dynamic_cast<CL1TraceView*>(adapter->InnerView())) {
            started = l1->StartFindAll(criteria, 0, last);
        } else if (auto* sys = dynamic_cast<CSysTraceView*>(adapter->InnerView())) {
            started = sys->StartFindAll(criteria);
        }
        EXPECT_TRUE(started) << text;
        EXPECT_TRUE(FindWaitFor([&] { return !list->Core().IsFindAllRunning(); }));
        // Read once the search has ended. The key names the result window, but each kind of view
        // has its own lookup, so the type of the searched view decides which one is asked.
        const int32_t key = list->Core().FindAllResultKey();
        LumbrixDocViews* views = shell.CurrentDocViews();
        DocViewWindow* result =
            adapter->InnerView() && dynamic_cast<CPSChildFrame*>(adapter->InnerView())
                ? views->PSView(key)
                : (dynamic_cast<CL1TraceView*>(adapter->InnerView()) ? views->L1View(key)
                                                                     : views->TraceView(key));
        // Without a result window the title is empty and the remembered frame null, so the
        // caller's checks fail and nothing is dereferenced.
        QMdiSubWindow* frame = result ? LumbrixDocViews::FrameOf(result) : nullptr;
        lastResultFrame = frame;
        return frame ? frame->windowTitle().toStdString() : std::string();
    }

    // Members are destroyed in reverse order: the directory comes first so that it outlives the
    // application and shell that have the log open, and the application precedes the shell built
    // on it.
    TempDir temp;
    std::string log;
    CLumbrixApp app;
    QtShell shell{app};
    RecordedBoxes boxes;
    // Not owned, and replaced by each call of FindAllTitle. Once a test has closed the frame it
    // must not use this pointer until the next find all.
    QMdiSubWindow* lastResultFrame = nullptr;
};

// Every non-empty cell of every row of the layer-1, system and PS views is
// found by find next on a row that shows it, and find all counts at least
// the rows that show it.
TEST_F(TraceViewFindTest, EveryShownCellIsFoundAndCounted) {
    for (const char* name : {"L1 2", "SYS 0", "PS -1"}) {
        SCOPED_TRACE(name);
        CTraceListView* list = ShownList(name);
        ASSERT_NE(list, nullptr);
        QAbstractItemModel* model = list->Model();
        const int rows = model->rowCount();
        ASSERT_GT(rows, 1);
        for (int column = 0; column < model->columnCount(); ++column) {
            const std::string title = model->headerData(column, Qt::Horizontal).toString().toStdString();
            // The PS view has only three rows, so the smaller number is taken; the layer-1 view is
            // searched for its first six.
            for (int row = 0; row < std::min(rows, kSearchedRows); ++row) {
                const QString cell = model->data(model->index(row, column)).toString();
                if (cell.isEmpty())
                    continue;
                SCOPED_TRACE(title + " of row " + std::to_string(row) + ": " + cell.toStdString());
                const int64_t found = FindNext(name, cell.toStdString());
                ASSERT_GE(found, 0);
                // The search starts at the top each time, so it may stop at an earlier row than
                // the one the text came from, or match in another column. Any cell of the found
                // row may therefore show it.
                bool shows = false;
                for (int c = 0; c < model->columnCount(); ++c)
                    shows = shows ||
                            ContainsNoCase(model->data(model->index(static_cast<int>(found), c)).toString(),
                                           cell);
                EXPECT_TRUE(shows) << "the row found shows the text";
                // Counts rows, not cells: a row with the text in two columns adds one.
                int showing = 0;
                for (int r = 0; r < rows; ++r) {
                    bool any = false;
                    for (int c = 0; c < model->columnCount(); ++c)
                        any = any || ContainsNoCase(model->data(model->index(r, c)).toString(), cell);
                    showing += any ? 1 : 0;
                }
                const std::string result = FindAllTitle(name, cell.toStdString());
                const size_t at = result.find("(Finished, total:");
                ASSERT_NE(at, std::string::npos) << result;
                // The marker is 17 characters long, so the number starts right after its colon and
                // the conversion stops at the closing bracket: "(Finished, total:1)" gives 1.
                EXPECT_GE(std::stoi(result.substr(at + 17)), showing) << result;
                // Closed before the next cell is searched, so that result windows do not pile up
                // over the many cells of a view.
                lastResultFrame->close();
            }
        }
        // The first text is read only when the expectation fails, which is when there is one.
        EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
    }
}

// The names the user looked for, and a text shown nowhere.
TEST_F(TraceViewFindTest, NamesOfModulesAndMessagesAreFoundAndAMissingTextIsNot) {
    ASSERT_NE(ShownList("PS -1"), nullptr);
    // MOD_SIM is the destination of the first primitive added in SetUp, hence row 0.
    EXPECT_EQ(FindNext("PS -1", "MOD_SIM"), 0);
    // Typed in lower case on purpose: the names are stored in upper case and must still match,
    // here in the second record.
    EXPECT_EQ(FindNext("PS -1", "msg_id_cc_setup_req"), 1);
    EXPECT_EQ(FindAllTitle("PS -1", "MSG_ID_RRC_CONN_EST_CNF"),
              "Primitive Log : Find All : MSG_ID_RRC_CONN_EST_CNF (Finished, total:1)");
    // The result frame opens at a size that shows its rows, not as a title bar.
    ASSERT_NE(lastResultFrame, nullptr);
    EXPECT_TRUE(lastResultFrame->isVisible());
    EXPECT_GE(lastResultFrame->height(), 200);
    EXPECT_GE(lastResultFrame->width(), 400);
    for (const char* name : {"L1 2", "SYS 0"}) {
        ASSERT_NE(ShownList(name), nullptr);
        // The hits do not matter here; the search is run for the result frame it opens, whose size
        // is checked next.
        FindAllTitle(name, "a");
        ASSERT_NE(lastResultFrame, nullptr) << name;
        EXPECT_GE(lastResultFrame->height(), 200) << name;
        EXPECT_GE(lastResultFrame->width(), 400) << name;
    }
    EXPECT_TRUE(boxes.texts.empty());
    for (const char* name : {"L1 2", "SYS 0", "PS -1"}) {
        ASSERT_NE(ShownList(name), nullptr);
        // Each missed search adds one message, so the list is emptied for every view and must then
        // hold exactly that one text.
        boxes.texts.clear();
        EXPECT_EQ(FindNext(name, "shown nowhere at all"), -1) << name;
        EXPECT_EQ(boxes.texts, std::vector<std::string>{TraceListCore::kNotFoundText}) << name;
    }
}

// A search whose view closes ends at once: no message, no question later.
TEST_F(TraceViewFindTest, ClosingTheViewEndsItsSearch) {
    for (const char* name : {"L1 2", "SYS 0", "PS -1"}) {
        SCOPED_TRACE(name);
        CTraceListView* list = ShownList(name);
        ASSERT_NE(list, nullptr);
        const int64_t last = list->Core().Window().Total() - 1;
        list->SelectRow(last); // from the last row down: the next row wraps
        FindCriteria criteria;
        criteria.text = "shown nowhere at all";
        list->Core().SetCriteria(criteria);
        // The PS view's own search is set besides the list's criteria, since the list is started
        // directly here and not through the PS command.
        if (auto* ps = dynamic_cast<CPSChildFrame*>(Adapter(name)->InnerView()))
            ps->SetTextSearch(criteria.text, false, 1, PsTraceSource::kAllFindOptions);
        list->FindNext(true);
        // The start returns while the search is still under way. Were it already over, closing the
        // view would prove nothing.
        ASSERT_TRUE(list->IsFindNextRunning());
        LumbrixDocViews::FrameOf(Adapter(name))->close();
        // The list is read after its frame was closed, so the test also relies on closing not
        // deleting it on the spot.
        EXPECT_FALSE(list->IsFindNextRunning());
        // Gives a late message or question time to arrive before the checks that there is none.
        QTest::qWait(50);
        MessageQueue::Main().Pump();
        EXPECT_TRUE(boxes.texts.empty());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(w->isVisible() && w->inherits("QMessageBox")) << "no wrap question";
    }
}

// New rows move a view to its end only while its auto-scroll flag is set
// (the document then asks it to scroll); the row count alone leaves the
// rows shown where they are.
TEST_F(TraceViewFindTest, NewRowsAreFollowedOnlyWhenTheDocumentScrolls) {
    CTraceListView* list = ShownList("L1 2");
    ASSERT_NE(list, nullptr);
    TraceViewAdapter* adapter = Adapter("L1 2");
    const int64_t total = list->Core().Window().Total();
    ASSERT_GT(total, kSyncLines);
    list->SelectRow(0);
    ASSERT_EQ(list->TopRow(), 0);
    // Only the count is lowered, to 3 rows; the log still holds them all, so raising it again
    // looks like rows arriving.
    list->Core().Window().SetRecordCount(3, false); // as if the rest were still to come
    adapter->SetRowCount(total);
    EXPECT_EQ(list->Core().Window().Total(), total);
    EXPECT_EQ(list->TopRow(), 0);
    adapter->ScrollToEnd();
    EXPECT_GT(list->TopRow(), 0);
    // One row of slack is allowed for a last row that is partly hidden: with 303 rows and 20
    // visible, the top row must be at least 282.
    EXPECT_GE(list->TopRow() + list->VisibleRows(), total - 1);
}

// Edit > Find and Go To go to the active view although the keyboard focus
// is elsewhere (after a dialog closed with Escape).
TEST_F(TraceViewFindTest, TheEditMenuFollowsTheActiveView) {
    CTraceListView* list = ShownList("SYS 0");
    ASSERT_NE(list, nullptr);
    QMdiSubWindow* frame = LumbrixDocViews::FrameOf(Adapter("SYS 0"));
    shell.MainFrame()->MdiArea()->setActiveSubWindow(frame);
    // Moves the keyboard focus out of the view just made active, so only the active window can
    // tell the command where to go.
    shell.MainFrame()->setFocus();
    ScriptedChooser chooser;
    int shown = 0;
    chooser.Then([&](QDialog&) {
        ++shown;
        return QDialog::Rejected;
    });
    QAction* find = shell.MainFrame()->Menus().Action(kCmdFind);
    ASSERT_NE(find, nullptr);
    // Recomputes which commands are enabled for the active view. It comes before the trigger
    // because a disabled action ignores being triggered.
    shell.UpdateCommands();
    EXPECT_TRUE(find->isEnabled());
    find->trigger();
    EXPECT_EQ(shown, 1) << "the system trace view's find dialog";
    QAction* goTo = shell.MainFrame()->Menus().Action(kCmdGoTo);
    ASSERT_NE(goTo, nullptr);
    // The system trace has no Go To; the layer-1 view, made active, has.
    EXPECT_FALSE(goTo->isEnabled());
    ASSERT_NE(ShownList("L1 2"), nullptr);
    shell.MainFrame()->MdiArea()->setActiveSubWindow(LumbrixDocViews::FrameOf(Adapter("L1 2")));
    shell.MainFrame()->setFocus();
    // Needed again after the change of view; until then the action keeps the state worked out for
    // the system trace.
    shell.UpdateCommands();
    EXPECT_TRUE(goTo->isEnabled());
}

// Save Log & Find keeps the result windows the user leaves checked; opening
// the saved log makes them again with their titles and rows, and the one
// left unchecked stays away.
TEST_F(TraceViewFindTest, SavedFindResultsComeBackWhenTheLogIsOpened) {
    ASSERT_NE(ShownList("L1 2"), nullptr);
    ASSERT_NE(ShownList("PS -1"), nullptr);
    const std::string l1Title = FindAllTitle("L1 2", "Meas arfcn");
    const std::string psTitle = FindAllTitle("PS -1", "MSG_ID_CC_SETUP_REQ");
    // Run last, so it takes key -101 after -100 for the search before it: the PS results count
    // downwards.
    const std::string droppedTitle = FindAllTitle("PS -1", "MOD_MM");
    LumbrixDocViews* views = shell.CurrentDocViews();
    // The list is in an order of its own, not that of creation: the layer-1 window comes first,
    // then the PS ones with -101 before -100.
    const std::vector<LumbrixDocViews::FindResultWindow> windows = views->FindResultWindows();
    ASSERT_EQ(windows.size(), 3u);
    EXPECT_EQ(windows[0].key, 23);
    EXPECT_EQ(windows[0].title, l1Title);
    EXPECT_EQ(windows[1].key, -101);
    EXPECT_EQ(windows[1].title, droppedTitle);
    EXPECT_EQ(windows[2].key, -100);
    EXPECT_EQ(windows[2].title, psTitle);
    const std::vector<uint32_t> l1Records = views->FindResultRecords(23);
    const std::vector<uint32_t> psRecords = views->FindResultRecords(-100);
    ASSERT_FALSE(l1Records.empty());
    // Records count from 0, so the setup request, added second, is record 1.
    EXPECT_EQ(psRecords, std::vector<uint32_t>{1});

    const std::string saved = temp.File("with-results.lmg");
    std::vector<std::string> offered;
    ScriptedChooser chooser;
    chooser.Then([&](QDialog& d) {
        auto& dialog = dynamic_cast<CFindResultDlg&>(d);
        dialog.show();
        auto* list = dialog.Control<CChkListBox>(CFindResultDlg::IDC_RESULTS);
        for (int row = 0; row < list->count(); ++row) {
            offered.push_back(list->item(row)->text().toStdString());
            // Replaces the row's record by one that is unchecked but keeps its key, which is how
            // the user's choice to drop this window is imitated.
            if (list->item(row)->text().toStdString() == droppedTitle)
                list->SetRecord(row, ChkListRecord{-101, 0, 0xFFFFFF});
        }
        dialog.accept();
        return int(QDialog::Accepted);
    });
    chooser.ThenFile(saved);
    shell.RunCommand(kCmdSaveLogAndFind);
    // One run for the list of results and one for the file name; a further dialog would make it
    // three.
    EXPECT_EQ(chooser.runs, 2);
    EXPECT_EQ(offered, (std::vector<std::string>{l1Title, droppedTitle, psTitle}));
    ASSERT_TRUE(std::filesystem::exists(saved));

    // With the path given beforehand, the Open command needs no file dialog.
    app.m_strCmdLineLogPath = saved;
    app.OnModeCommand(kCmdOpen);
    ASSERT_NE(app.CurrentDocument(), nullptr);
    ASSERT_EQ(app.CurrentDocument()->OpenedLogPath(), saved);
    // Fetched anew, as the views read before belong to the document that was open until now.
    views = shell.CurrentDocViews();
    ASSERT_NE(views, nullptr);
    const std::vector<LumbrixDocViews::FindResultWindow> rebuilt = views->FindResultWindows();
    ASSERT_EQ(rebuilt.size(), 2u);
    EXPECT_EQ(rebuilt[0].key, 23);
    EXPECT_EQ(rebuilt[0].title, l1Title);
    EXPECT_EQ(rebuilt[1].key, -100);
    EXPECT_EQ(rebuilt[1].title, psTitle);
    EXPECT_EQ(views->FindResultRecords(23), l1Records);
    EXPECT_EQ(views->FindResultRecords(-100), psRecords);
    for (int key : {23, -100}) {
        // The sign of the key tells the kind of result: 23 is a layer-1 window, -100 a PS one.
        DocViewWindow* view = key > 0 ? views->L1View(key) : views->PSView(key);
        ASSERT_NE(view, nullptr) << key;
        EXPECT_TRUE(LumbrixDocViews::FrameOf(view)->isVisible()) << key;
        EXPECT_EQ(view->RowCount(), static_cast<int64_t>(key > 0 ? l1Records.size() : psRecords.size())) << key;
    }
    EXPECT_TRUE(boxes.texts.empty());
}



// Find by filter in the PS view as the program wires it: the "Find By Filter"
// dialog opens, a condition added with "ADD" and "Find &next" selects the row
// that shows it, "&Find all" fills a result window, and a broken criterion
// shows "Syntax error.".
TEST_F(TraceViewFindTest, FindByFilterInThePsViewFindsNextAllAndReportsASyntaxError) {
    CTraceListView* list = ShownList("PS -1");
    ASSERT_NE(list, nullptr);
    auto* ps = dynamic_cast<CPSChildFrame*>(Adapter("PS -1")->InnerView());
    ASSERT_NE(ps, nullptr);
    // The program's filter windows, as ProgramWindows installs them.
    FilterAdapters adapters(app, [this]() -> QWidget* { return shell.MainFrame(); });
    ShellServices services;
    services.filters = &adapters;
    // The application is handed the address of a local object, as the chooser is below, so both
    // are taken back at the end of the test before these objects go.
    app.SetServices(&services);
    FindByFilterPerson person;
    SetControlChooser(&person);
    person.text = "T3212";
    person.screenshot = QString::fromStdString(temp.File("find_by_filter.png"));
    list->Table()->selectionModel()->clear();
    ps->OnFindByFilter();
    EXPECT_EQ(person.caption, "Find By Filter");
    // Conditions are numbered from 0 in the order added, and the criterion is written in these
    // numbers. A single condition therefore gives "0".
    EXPECT_EQ(person.shownCriterion, "0");
    EXPECT_TRUE(FindWaitFor([&] { return !list->IsFindNextRunning(); }));
    // Of the three PS records only the trace added third mentions T3212.
    EXPECT_EQ(list->FirstSelectedRow(), 2);
    EXPECT_EQ(app.m_settings.psCriteria, (std::vector<std::string>{"T3212"}));
    EXPECT_TRUE(std::filesystem::exists(person.screenshot.toStdString()));
    // Set this variable to a file path to keep the picture, which otherwise goes away with the
    // temporary directory.
    if (const char* keep = std::getenv("LUMBRIX_KEEP_SCREENSHOT"))
        std::filesystem::copy_file(person.screenshot.toStdString(), keep,
                                   std::filesystem::copy_options::overwrite_existing);

    // The same condition, or-ed with a module name, over every row.
    person.text = "MOD_CC";
    person.screenshot.clear();
    person.button = CFindByFilterDlg::IDC_FIND_ALL;
    ps->OnFindByFilter();
    // The condition of the first dialog is still there as number 0; the added one becomes number 1
    // and is joined to it with "|".
    EXPECT_EQ(person.shownCriterion, "(0|1)");
    EXPECT_TRUE(FindWaitFor([&] { return !list->Core().IsFindAllRunning(); }));
    const int32_t key = list->Core().FindAllResultKey();
    DocViewWindow* result = shell.CurrentDocViews()->PSView(key);
    ASSERT_NE(result, nullptr);
    EXPECT_NE(LumbrixDocViews::FrameOf(result), nullptr);
    // The hits went into a window of their own: the searched view still has its three rows.
    EXPECT_EQ(list->Core().Window().Total(), 3);

    boxes.texts.clear();
    person.text.clear();
    // The bracket is never closed and "&" has nothing on its right, so this cannot be read as a
    // criterion.
    person.typedCriterion = "(0&";
    person.button = 1;
    list->Table()->selectionModel()->clear(); // from the top: no question about wrapping
    ps->OnFindByFilter();
    EXPECT_TRUE(FindWaitFor([&] { return !list->IsFindNextRunning(); }));
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"Syntax error."}));
    SetControlChooser(nullptr);
    app.SetServices(nullptr);
}

} // namespace
