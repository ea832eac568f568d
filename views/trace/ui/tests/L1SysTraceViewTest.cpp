// The layer-1 and system trace views on the list base: cells and colours in
// the table, sync tokens in and out, grouped find all and Escape, closing a
// view or its document while find all runs, comments, save to text, find
// all into the system trace's keys from 100, and the caller-address
// conversion.
#include <gtest/gtest.h>

#include <QMenu>
#include <QTableView>
#include <QTest>

#include <condition_variable>
#include <fstream>
#include <sstream>
#include <thread>

#include "CL1TraceView.h"
#include "CSysTraceView.h"
#include "CommentTable.h"
#include "ConsoleDocHost.h"
#include "FindAllFlags.h"
#include "LogFormatVersion.h"
#include "LumbrixDoc.h"
#include "QtTestEnvironment.h"
#include "TempDir.h"
#include "TraceListCore.h"
#include "TraceListFakes.h"
#include "TraceListModel.h"
#include "TraceStoreFakes.h"
#include "TraceViewFactories.h"
#include "ViewIndexMaps.h"

namespace {

// Base time of the fixtures. L1 frame f is stamped kL1SysT0 + f * kMs, so frame 101 lies one kMs
// after it, while system record i lies just i units after it.
constexpr FileTime kL1SysT0 = 130000000000000000ull;
constexpr FileTime kMs = 10000;

// Waits up to 30 seconds and returns false if the condition never holds. The main message queue is
// pumped before each check, because a find all reports its end through that queue and qWaitFor
// alone runs just the Qt event loop.
bool WaitUntilQt(const std::function<bool()>& done) {
    return QTest::qWaitFor(
        [&] {
            MessageQueue::Main().Pump();
            return done();
        },
        30000);
}

// Keeps the tokens in sending order, so a test can check both what was sent and that nothing was.
struct FakeSync : TraceSyncSender {
    std::vector<TraceSyncToken> sent;
    void SendSyncToken(const TraceSyncToken& token) override { sent.push_back(token); }
};

// A hold for find-all workers: reads on other threads than this one wait
// until it opens or the global find-all abort flag is set (Escape).
struct WorkerHold {
    // Taken when the hold is constructed, so construct it on the test's own thread. Reads on that
    // thread, such as the table painting its cells, then pass without blocking.
    std::thread::id ui = std::this_thread::get_id();
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false, entered = false;
    // Called from the store's onRead hook. Setting entered under the mutex before waiting means
    // WaitEntered sees it whether it starts before or after the worker arrives. Once open is true,
    // later reads run straight through.
    void OnRead() {
        if (std::this_thread::get_id() == ui)
            return;
        std::unique_lock<std::mutex> lock(mutex);
        entered = true;
        changed.notify_all();
        changed.wait(lock, [&] { return open || g_traceFindAllAbort.load(); });
    }
    // Gives up with false after 30 seconds instead of hanging the test. Since entered is never
    // reset, a hold can prove the arrival of one worker; use a new hold for the next find all.
    bool WaitEntered() {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return entered; });
    }
    void Release() {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        changed.notify_all();
    }
    // Changes no state. The abort flag is set elsewhere, without a notify on this condition
    // variable, so a waiting reader has to be prompted to look at the flag again.
    void Wake() { changed.notify_all(); }
};

// Finds the action by the id in its data. A missing item adds a test failure as well as returning
// false, so an EXPECT_FALSE on the result cannot pass just because the item is absent.
bool MenuItemEnabled(QMenu* menu, int id) {
    for (QAction* a : menu->actions()) {
        if (a->data().toInt() == id)
            return a->isEnabled();
    }
    ADD_FAILURE() << "no item " << id;
    return false;
}

class L1ViewTest : public testing::Test {
protected:
    void SetUp() override {
        SetLogFormatVersion(4, 0);
        // Frames 100.. each with three lines; line 2 of each frame is a hit.
        for (uint32_t f = 0; f < 40; ++f) {
            // Four records per frame put frame 100 + f at row 4 * f and its hit at row 4 * f + 2,
            // 160 rows in total. Frame 103, for example, has f = 3: its frame row is 12 and its
            // hit, with the SIM prefix of odd frames, is row 14.
            store.records.push_back(L1Frame2G(100 + f, kL1SysT0 + f * kMs));
            store.records.push_back(L1Line("line a"));
            store.records.push_back(L1Line(f % 2 ? "[SIM3]hit" : "hit"));
            store.records.push_back(L1Line("line c"));
        }
        // Notes go by record index, so this one belongs to the hit of frame 100.
        store.notes[2] = "noted";
        context.services.sync = &sync;
        context.document.comments = &comments;
        // Stands in for the comment editor: it records the text it was shown, fills in commentText
        // and returns true as if the user had accepted.
        context.services.editComment = [this](const std::string& shown, std::string& text) {
            shownForComment = shown;
            text = commentText;
            return true;
        };
    }
    // Waits for the window to be exposed because tests give its table the focus and send it keys.
    // Set up context before calling this, as the view is constructed from it.
    std::unique_ptr<CL1TraceView> Make(int32_t key = 2) {
        auto view = std::make_unique<CL1TraceView>(source, key, context, &host);
        view->resize(900, 500);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return view;
    }

    // The store, lists and lock are declared before source, which is constructed from them;
    // members are initialised in declaration order, so keep them first.
    VectorL1Store store;
    L1ViewIndexMap lists;
    ACriticalSection lock;
    L1TraceSource source{store, lists, lock, L1TraceTextContext{}};
    FakeHost host;
    FakeSync sync;
    CommentTable comments;
    TraceViewContext context;
    std::string shownForComment, commentText = "look here";
};

TEST_F(L1ViewTest, CellsTokensAndGoToIndex) {
    auto view = Make();
    TraceListModel* model = view->Model();
    std::string time;
    // The expected time comes from the same formatter, so the test does not depend on the time
    // zone of the machine.
    L1LocalTimeText(kL1SysT0 + kMs, time);
    EXPECT_EQ(model->data(model->index(4, kL1ColTime), Qt::DisplayRole).toString().toStdString(),
              "101 (" + time + ")");
    EXPECT_EQ(model->data(model->index(2, kL1ColPostProcess), Qt::DisplayRole).toString(),
              QStringLiteral("noted"));
    EXPECT_EQ(model->data(model->index(6, kL1ColMessage), Qt::DisplayRole).toString(),
              QStringLiteral("[SIM3]hit"));
    EXPECT_EQ(model->headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("PostProcess"));

    // A token from another view selects without sending one back.
    TraceSyncToken in;
    // Row 45 is 4 * 11 + 1, the first trace line of frame 111.
    in.Insert(TraceSyncToken::kL1Record, 45);
    view->OnSyncToken(in);
    EXPECT_EQ(view->FirstSelectedRow(), 45);
    EXPECT_TRUE(sync.sent.empty());
    // A selection of the view's own sends the row's record and local time.
    view->SelectRow(9);
    // Exactly one token: the selection made by OnSyncToken above must not have added another. The
    // ASSERT also guards the sent[0] accesses below.
    ASSERT_EQ(sync.sent.size(), 1u);
    EXPECT_EQ(sync.sent[0].Value(TraceSyncToken::kL1Record), 9u);
    EXPECT_EQ(sync.sent[0].Value(TraceSyncToken::kLocalTime), 0u); // a line carries no local time of its own
    // Go to index 14 (inside frame 103): its frame row.
    EXPECT_EQ(view->Navigator().GotoIndex(14), 12);
}

// A selection a person makes in the main view (key 2) reaches the event
// view; one in a filter view's rows does not (its rows are other rows).
TEST_F(L1ViewTest, PersonsSelectionInTheMainViewReachesTheEventView) {
    std::vector<int64_t> rows;
    context.services.eventView = [&rows](int64_t row) { rows.push_back(row); };
    // Gives the filter view 20 entries of its own, enough for rows 5 and 9 to exist in both views.
    for (uint32_t r = 0; r < 20; ++r)
        lists.AddRecord(3, r);
    for (int32_t key : {2, 3}) {
        auto view = Make(key);
        // A key whose list count is zero takes the 160 records of the store as its row count
        // instead.
        view->SetItemCount(lists.GetCount(key) ? lists.GetCount(key) : 160, false);
        view->Table()->setFocus();
        // Both views select with their table focused, so the key is the one difference between the
        // two rounds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->Table()->hasFocus(); }));
        EXPECT_TRUE(view->SelectRow(5)) << key;
        EXPECT_TRUE(view->SelectRow(9)) << key;
    }
    // Had the filter view forwarded its rows too, the list would read 5, 9, 5, 9.
    EXPECT_EQ(rows, (std::vector<int64_t>{5, 9}));
}

TEST_F(L1ViewTest, GroupedFindAllAndEscape) {
    auto view = Make();
    FindCriteria criteria = TextCriteria("hit");
    criteria.groupOptions = FindCriteria::kGroupNearest;
    // The bounds are inclusive. Rows 0 to 11 hold frames 100 to 102 with hits at rows 2, 6 and 10;
    // grouping adds frame rows 0, 4 and 8, which gives six listed rows but still three hits.
    ASSERT_TRUE(view->StartFindAll(criteria, 0, 11));
    ASSERT_TRUE(WaitUntilQt([&] { return !view->Core().IsFindAllRunning(); }));
    const int32_t key = view->Core().FindAllResultKey();
    EXPECT_EQ(key, 23);
    EXPECT_EQ(lists.GetCount(key), 6); // three frames, each listed before its hit
    EXPECT_EQ(lists.GetHits(key), 3);

    // Escape ends a find all held inside a read.
    WorkerHold hold;
    store.onRead = [&](int64_t) { hold.OnRead(); };
    ASSERT_TRUE(view->StartFindAll(criteria, 0, 159));
    ASSERT_TRUE(hold.WaitEntered());
    // Escape sets the abort flag but does not notify the hold, hence the Wake that follows.
    QTest::keyClick(view->Table(), Qt::Key_Escape);
    hold.Wake();
    ASSERT_TRUE(WaitUntilQt([&] { return !view->Core().IsFindAllRunning(); }));
    // A completed scan of the 160 rows would find 40 hits, so a smaller number shows that the find
    // all ended early.
    EXPECT_LT(lists.GetHits(view->Core().FindAllResultKey()), 40);
    EXPECT_TRUE(g_traceL1FindAllIdle.load());
    // The hook refers to the local hold while the store belongs to the fixture and outlives it, so
    // the hook is removed before the hold goes.
    store.onRead = nullptr;
}

TEST_F(L1ViewTest, ClosingTheViewStopsItsFindAll) {
    // Makes the scan long enough for the view to be closed while it is still running. With the 40
    // hits of the fixture a full scan would count 200040.
    for (int i = 0; i < 200000; ++i)
        store.records.push_back(L1Line("bulk hit"));
    auto view = Make();
    WorkerHold hold;
    store.onRead = [&](int64_t) { hold.OnRead(); };
    FindCriteria criteria = TextCriteria("hit");
    ASSERT_TRUE(view->StartFindAll(criteria, 0, static_cast<int64_t>(store.records.size()) - 1));
    ASSERT_TRUE(hold.WaitEntered());
    // The hold must open before the view is reset. The reset joins the worker on this thread, so
    // nothing here could notify a worker still waiting in the hold.
    hold.Release();
    view.reset(); // stops and joins the worker before the list goes
    EXPECT_TRUE(g_traceL1FindAllIdle.load());
    EXPECT_LT(lists.GetHits(23), 200040);
    store.onRead = nullptr;
    MessageQueue::Main().Pump(); // a completion message of a view that is gone
}

TEST_F(L1ViewTest, CommentsAddDeleteAndSaveToText) {
    auto view = Make();
    view->SelectRowPair(1, 2);
    // The Select flag adds to the present selection instead of replacing it, so rows 1 and 2 are
    // both selected when the command runs.
    view->Table()->selectionModel()->select(view->Model()->index(1, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_EQ(view->SelectedRows(), (std::vector<int64_t>{1, 2}));
    view->AddOrDeleteComment();
    // Neither row had a comment, so one command adds one to each.
    ASSERT_EQ(comments.Count(), 2u);
    EXPECT_EQ(comments.At(0).kind, 0);
    EXPECT_EQ(comments.At(0).text, "look here");
    EXPECT_EQ(comments.At(0).time, 100u); // the frame number of the record's frame
    EXPECT_EQ(shownForComment, "line a");
    // One commented row selected: its comment goes.
    view->SelectRow(2);
    view->AddOrDeleteComment();
    EXPECT_EQ(comments.Count(), 1u);
    std::unique_ptr<QMenu> menu = view->BuildContextMenu();
    // Starts as true so that a menu without the item fails the check too. Row 2 has just lost its
    // comment, which leaves nothing to modify.
    bool modifyEnabled = true;
    for (QAction* a : menu->actions())
        if (a->data().toInt() == CL1TraceView::ID_MODIFY_COMMENT)
            modifyEnabled = a->isEnabled();
    EXPECT_FALSE(modifyEnabled);
    // Read-only: refused with the message.
    context.document.readOnly = [] { return true; };
    // Row 1 still carries its comment, so without the refusal this command would delete it.
    auto readOnly = Make();
    readOnly->SelectRow(1);
    readOnly->AddOrDeleteComment();
    EXPECT_EQ(host.messages.back(), CL1TraceView::kReadOnlyText);

    // Save the selected rows 0..2: the frame line, two trace lines and a note.
    TempDir dir;
    view->SelectRowPair(0, 2);
    view->Table()->selectionModel()->select(
        QItemSelection(view->Model()->index(0, 0), view->Model()->index(2, 0)),
        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const std::string path = dir.File("l1.txt");
    ASSERT_TRUE(view->SaveToTextFile(path, false, true));
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::string time;
    L1LocalTimeText(kL1SysT0, time);
    // Trace lines are indented by two tabs and the note of row 2 by three, directly below its
    // line. Row 3, "line c", is not selected and stays out.
    EXPECT_EQ(text.str(), "FRAME\t100(" + time + ")\n\t\tline a\n\t\thit\n\t\t\tnoted\n");
}

// What acts on the selected rows waits for one; the description only for a
// trace row that has one.
TEST_F(L1ViewTest, SelectionCommandsWaitForASelectedRow) {
    // Matches the exact text "hit", which row 2 has because frame 100 is even; the prefixed hits
    // of odd frames would not match.
    context.services.describeL1 = [](const L1_Trace& r) { return r.text == "hit" ? "a hit" : ""; };
    auto view = Make();
    const struct {
        int64_t row; // -1: none selected
        bool save, description;
    } cases[] = {{-1, false, false}, {0, true, false}, {1, true, false}, {2, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        if (c.row < 0)
            view->Table()->selectionModel()->clear();
        else
            view->SelectRow(c.row);
        // The menu is built again for each case, since its items are enabled or greyed for the
        // selection at that moment.
        std::unique_ptr<QMenu> menu = view->BuildContextMenu();
        EXPECT_EQ(MenuItemEnabled(menu.get(), CL1TraceView::ID_SAVE_TEXT), c.save);
        EXPECT_TRUE(MenuItemEnabled(menu.get(), CL1TraceView::ID_SAVE_ALL_TEXT));
        EXPECT_EQ(MenuItemEnabled(menu.get(), CL1TraceView::ID_DESCRIPTION), c.description);
    }
}

class SysViewTest : public testing::Test {
protected:
    void SetUp() override {
        SetLogFormatVersion(4, 0);
        for (int i = 0; i < 30; ++i) {
            SYS_Trace r;
            // Puts the hits at records 4, 14 and 24.
            r.text = i % 10 == 4 ? "boot hit" : "line";
            r.time = kL1SysT0 + static_cast<FileTime>(i);
            r.timeStamp = static_cast<uint32_t>(i);
            store.records.push_back(r);
        }
        // Record 7 has a complete build time; record 8 has the same address but its build time
        // stops after the month.
        store.records[7].text =
            "Assert! Caller Address: 0x0012ab34 Product: MT6 Version: W10 BuildTime: 2013/07/04 17:05";
        store.records[8].text = "Caller Address: 0x0012ab34 Product: MT6 Version: W10 BuildTime: 2013/07";
        // Stands in for the dialog. Returning the option plus one makes the write-back visible: 4
        // goes in and 5 must come out in the fixture's option.
        context.services.runCallerAddressDialog = [this](const CallerAddressRequest& r) {
            requests.push_back(r);
            return CallerAddressResult{r.option + 1, "/tmp/dbg.info"};
        };
        context.services.convertCallerAddress = [this](int64_t record, const std::string& path) {
            converted.emplace_back(record, path);
        };
        context.services.callerAddressOption = &option;
    }
    std::unique_ptr<CSysTraceView> Make(int32_t key) {
        auto view = std::make_unique<CSysTraceView>(source, key, context, &host);
        view->resize(900, 500);
        view->show();
        return view;
    }

    VectorSysStore store;
    ViewIndexMap lists;
    ACriticalSection lock;
    SysTraceSource source{store, lists, lock, SysTraceTextContext{}};
    FakeHost host;
    TraceViewContext context;
    std::vector<CallerAddressRequest> requests;
    std::vector<std::pair<int64_t, std::string>> converted;
    int32_t option = 4;
};

TEST_F(SysViewTest, FindAllKeysAndFindNextOnTheWorker) {
    auto view = Make(0);
    // Uses EXPECT because the lambda returns the key, and a failing ASSERT would need a void
    // function.
    auto findAll = [&] {
        EXPECT_TRUE(view->StartFindAll(TextCriteria("hit")));
        EXPECT_TRUE(WaitUntilQt([&] { return !view->Core().IsFindAllRunning(); }));
        return view->Core().FindAllResultKey();
    };
    EXPECT_EQ(findAll(), 100);
    EXPECT_EQ(findAll(), 101);
    {
        // The result view lives in this inner scope so that it is destroyed, and its key freed,
        // before the next find all. Its three rows are the hits 4, 14 and 24.
        auto result = Make(100);
        EXPECT_EQ(result->Core().Window().Total(), 3);
    }
    EXPECT_EQ(findAll(), 100); // the closed view's key is taken again
    EXPECT_TRUE(g_traceSysFindAllIdle.load());

    // Row 4 is itself a hit, so the search has to move past its starting row to reach 14.
    view->SelectRow(4);
    ASSERT_TRUE(view->FindNextOnWorker(true));
    ASSERT_TRUE(
        WaitUntilQt([&] { return view->Core().IsFindThreadDone() && view->FirstSelectedRow() == 14; }));
}

TEST_F(SysViewTest, CallerAddressConversion) {
    auto view = Make(0);
    view->SelectRow(7);
    ASSERT_TRUE(view->ConvertCallerAddress());
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].callerAddress, "0x0012ab34");
    // The parts are strings that keep their leading zeros: 2013, 07, 04, 17 and 05.
    EXPECT_EQ(requests[0].year + requests[0].month + requests[0].day + requests[0].hour + requests[0].minute,
              "201307041705");
    EXPECT_EQ(requests[0].option, 4);
    EXPECT_EQ(option, 5);
    EXPECT_EQ(converted, (std::vector<std::pair<int64_t, std::string>>{{7, "/tmp/dbg.info"}}));
    // A malformed build time: the command is greyed and does nothing.
    view->SelectRow(8);
    std::unique_ptr<QMenu> menu = view->BuildContextMenu();
    ASSERT_NE(menu, nullptr);
    for (QAction* a : menu->actions())
        if (a->data().toInt() == CSysTraceView::ID_CONVERT_CALLER)
            EXPECT_FALSE(a->isEnabled());
    EXPECT_FALSE(view->ConvertCallerAddress());
    // Still one request, so the refusal comes before the dialog is run.
    EXPECT_EQ(requests.size(), 1u);
    // An unreadable first selected record: no menu.
    store.unreadable = {8};
    // Row 8 is still the selected one, so building the menu now meets the unreadable record.
    EXPECT_EQ(view->BuildContextMenu(), nullptr);
}

TEST_F(SysViewTest, SaveToTextWaitsForASelectedRow) {
    auto view = Make(0);
    view->Table()->selectionModel()->clear();
    std::unique_ptr<QMenu> menu = view->BuildContextMenu();
    // With nothing selected there is still a menu, just with the selection commands greyed; an
    // unreadable selected record gives no menu at all.
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(MenuItemEnabled(menu.get(), CSysTraceView::ID_SAVE_TEXT));
    EXPECT_TRUE(MenuItemEnabled(menu.get(), CSysTraceView::ID_SAVE_ALL_TEXT));
    view->SelectRow(3);
    menu = view->BuildContextMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(MenuItemEnabled(menu.get(), CSysTraceView::ID_SAVE_TEXT));
}

TEST(SysDocumentViewTest, DocumentClosedDuringFindAll) {
    SetLogFormatVersion(4, 0);
    TempDir dir;
    ConsoleDocHost host;
    host.quiet = true;
    auto doc = std::make_unique<CLumbrixDoc>(host);
    doc->SetCheckpointInterval(0);
    ASSERT_TRUE(doc->StartCapture(1, dir.File("capture.lmg")));
    for (int i = 0; i < 20000; ++i) {
        SYS_Trace r;
        r.text = i % 3 ? "sys line" : "sys hit";
        doc->Intake().OnSysRecord(r);
    }
    // Confirms that the intake has stored the whole set before a view is opened on it.
    ASSERT_EQ(doc->Hub().GetSysDB().GetCount(), 20000);
    TraceViewServices services;
    std::unique_ptr<CSysTraceView> view(CreateSysTraceView(*doc, 0, nullptr, services));
    EXPECT_EQ(view->Core().Window().Total(), 20000);
    ASSERT_TRUE(view->StartFindAll(TextCriteria("hit")));
    // Detaching has to come before the document is destroyed. It ends the find all synchronously:
    // the next line checks this without pumping the queue, so no worker is left reading the
    // document's records.
    DetachDocumentView(view.get()); // the document closes first
    EXPECT_FALSE(view->Core().IsFindAllRunning());
    doc.reset();
    EXPECT_TRUE(g_traceSysFindAllIdle.load());
    view.reset();
    // Handles whatever messages the find all left in the queue, now that both the document and the
    // view are gone.
    MessageQueue::Main().Pump();

    // And the view closed first, while its worker runs.
    auto doc2 = std::make_unique<CLumbrixDoc>(host);
    doc2->SetCheckpointInterval(0);
    ASSERT_TRUE(doc2->StartCapture(1, dir.File("capture2.lmg")));
    for (int i = 0; i < 20000; ++i) {
        L1_Trace r = L1Line(i % 5 ? "l1 line" : "l1 hit");
        ASSERT_TRUE(doc2->Hub().GetL1DB().StoreRecord(r, true));
    }
    ASSERT_EQ(doc2->Hub().GetL1DB().GetCount(), 20000);
    std::unique_ptr<CL1TraceView> l1(CreateL1TraceView(*doc2, 2, nullptr, services));
    EXPECT_EQ(l1->Core().Window().Total(), doc2->Hub().GetL1DB().GetCount());
    ASSERT_TRUE(l1->StartFindAll(TextCriteria("hit"), 0, l1->Core().Window().Total() - 1));
    // No detach this time: destroying the view must itself stop the worker, and doc2 stays alive
    // until that is done.
    l1.reset();
    EXPECT_TRUE(g_traceL1FindAllIdle.load());
    doc2.reset();
}

} // namespace
