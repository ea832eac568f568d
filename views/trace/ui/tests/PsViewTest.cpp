// The PS log window offscreen: column widths shared by the ordinary views
// and not the TracePeer view, sync tokens in and out with the sync guard,
// go to by index, find all into a result window and closing either window
// while it runs, the close rules, compare marks and comments, the menu's
// rules on the live view, the local-time adjustment, the find dialog's type
// check, the typed-keyword switch and the painted row colours.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <thread>

#include "CPSChildFrame.h"
#include "CPSFindDlg.h"
#include "CSummaryView.h"
#include "CommonHelpers.h"
#include "ConsoleDocHost.h"
#include "ControlChooser.h"
#include "DebugDump.h"
#include "FindAllFlags.h"
#include "LumbrixDoc.h"
#include "PsRowFormat.h"
#include "PsTestSource.h"
#include "PsTraceSource.h"
#include "PsViewContext.h"
#include "PsViewFactory.h"
#include "QtTestEnvironment.h"
#include "RegData.h"
#include "TargetCapability.h"
#include "TraceListCore.h"
#include "TraceListFakes.h"
#include "TraceListModel.h"

namespace {

// Record i of a Doc has the local time kPsT0 + i * kPsMs, so times in the tests can be read as
// record numbers: record 3 lies 30000 units after the base.
constexpr FileTime kPsT0 = 133000000000000000ull;
// A FileTime counts units of 100 nanoseconds, so 10000 of them make a millisecond.
constexpr FileTime kPsMs = 10000;

// Collects the texts of message boxes while it lives. The handler is set for the whole process and
// captures this object, so the destructor has to remove it, and two of these should not be alive
// at once.
struct RecordedBoxes {
    std::vector<std::string> texts;
    RecordedBoxes() {
        SetCommonMessageBox([this](std::string_view text, std::string_view) { texts.emplace_back(text); });
    }
    ~RecordedBoxes() { SetCommonMessageBox(nullptr); }
};

// Answers dialogs in place of a user. It installs itself as the process-wide chooser for its
// lifetime, so a test creates it before the command that opens the dialog.
struct PsDialogScript : ControlChooser {
    explicit PsDialogScript(std::function<int(QDialog&)> a) : answer(std::move(a)) { SetControlChooser(this); }
    ~PsDialogScript() override { SetControlChooser(nullptr); }
    // Shows the dialog without a modal loop, lets the answer function fill it in, and returns that
    // function's result to the code that asked for the dialog.
    int RunDialog(QDialog& dialog) override {
        ++runs;
        dialog.show();
        QCoreApplication::processEvents();
        const int result = answer(dialog);
        dialog.hide();
        return result;
    }
    std::function<int(QDialog&)> answer;
    int runs = 0;
};

// The document's comments of kind 2, in table order; a second comment on a
// record is joined to the first.
struct MemoryComments : PsCommentAccess {
    std::vector<CommentItem> items;
    // Returns a position in the table, not a record number, or -1 when the record has no comment
    // of kind 2. Deleting a comment shifts the positions after it.
    int FindPsComment(int64_t record) const override {
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].kind == 2 && items[i].index == record)
                return static_cast<int>(i);
        return -1;
    }
    std::vector<int64_t> PsCommentRecords() const override {
        std::vector<int64_t> records;
        for (const CommentItem& item : items)
            if (item.kind == 2)
                records.push_back(item.index);
        return records;
    }
    // When the record already has a comment, only its text grows: "first" and "note" become
    // "first\nnote", and the other fields of the new item are dropped. The returned position is
    // that of the joined or the appended comment.
    int AddComment(const CommentItem& item) override {
        const int at = FindPsComment(item.index);
        if (at >= 0) {
            items[static_cast<size_t>(at)].text += "\n" + item.text;
            return at;
        }
        items.push_back(item);
        return static_cast<int>(items.size()) - 1;
    }
    // The position must be a valid one from FindPsComment or AddComment; it is not checked.
    void DeleteComment(int position) override { items.erase(items.begin() + position); }
    std::string CommentText(int position) const override { return items[static_cast<size_t>(position)].text; }
    void SetCommentText(int position, const std::string& text) override {
        items[static_cast<size_t>(position)].text = text;
    }
    void SetSecondsTime(int position, uint32_t seconds) override {
        items[static_cast<size_t>(position)].secondsTime = seconds;
    }
    // Puts a comment straight into the table for a test's starting state, without the joining that
    // AddComment does.
    void AddFor(int64_t record, const std::string& text) {
        CommentItem item;
        item.kind = 2;
        item.index = static_cast<int32_t>(record);
        item.text = text;
        items.push_back(item);
    }
};

// A document of hand-made records with one view context.
struct Doc {
    // The context is bound to source and settings, which are declared before it and so are built
    // first.
    explicit Doc(int records = 20) : context(source, settings) {
        source.modules = {{5, "MOD_A"}, {6, "MOD_B"}};
        source.messages = {{77, "MSG_ID_FOO_IND"}};
        source.saps = {{3, "SAP_X"}};
        // Record i has the stamp 100 + i and the text "hit" when i is even, so half of an even
        // number of records match a search for "hit".
        for (int i = 0; i < records; ++i) {
            PS_Trc_Prim r = PsStamped(kPsPrimitive, static_cast<uint32_t>(100 + i), kPsT0 + i * kPsMs);
            r.srcModId = 5;
            r.destModId = 6;
            r.sapId = 3;
            r.msgId = 77;
            r.text = i % 2 == 0 ? "hit" : "miss";
            source.Add(r);
        }
        // Done in the body because comments is declared after context and does not exist yet while
        // the context is built.
        context.SetComments(&comments);
    }
    PsTestSource source;
    RegData settings;
    PsViewContext context;
    MemoryComments comments;
    FakeHost host;
};

// Opens a frame on the given key and waits until it is exposed, so that row positions, clicks and
// grabs work on a real layout. Declare it after its Doc, so that the frame goes first.
struct PsShown {
    PsShown(Doc& doc, int32_t key) : frame(doc.context, key, &doc.host) {
        frame.resize(900, 500);
        frame.show();
        // An EXPECT, since the ASSERT macros cannot be used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&frame));
        QCoreApplication::processEvents();
    }
    CSummaryView& View() { return *frame.ListView(); }
    CPSChildFrame frame;
};

// Waits up to 30 seconds for a condition and returns false if it does not come true. The wait loop
// runs Qt's events between the polls.
bool PsWaitUntilQt(const std::function<bool()>& done) {
    return QTest::qWaitFor(
        [&] {
            // The search worker reports its completion through this queue, which Qt's event loop
            // does not empty for us, so each poll has to pump it.
            MessageQueue::Main().Pump();
            return done();
        },
        30000);
}

// Makes a token from pairs of item type and value. In these tests type 1 is a record number, 5 a
// local time and 6 a stamp.
TraceSyncToken Token(std::initializer_list<std::pair<int32_t, uint64_t>> items) {
    TraceSyncToken t;
    for (const auto& [type, value] : items)
        t.Insert(type, value);
    return t;
}

} // namespace

TEST(PsView, AColumnResizedInOneOrdinaryViewResizesTheOthersNotTheTracePeerView) {
    Doc doc;
    // Keys -1 and 5 are ordinary views and share the widths in psColumns; -50 is the TracePeer
    // view with its own widths in psKeyColumns.
    CPSChildFrame a(doc.context, -1, &doc.host), b(doc.context, 5, &doc.host),
        peer(doc.context, -50, &doc.host);
    // Resizing the header as a user would must reach the settings and the other ordinary view, and
    // leave the TracePeer widths at their defaults.
    a.ListView()->Table()->horizontalHeader()->resizeSection(3, 222);
    EXPECT_EQ(doc.settings.psColumns[3], 222);
    EXPECT_EQ(b.ColumnWidth(3), 222);
    EXPECT_EQ(peer.ColumnWidth(3), kPsTracePeerDefaultWidths[3]);
    EXPECT_EQ(doc.settings.psKeyColumns[3], kPsTracePeerDefaultWidths[3]);
    EXPECT_EQ(peer.ListView()->Model()->columnCount(), kPsTracePeerColumnCount);

    // The same in the other direction: a TracePeer column changes its own setting and no ordinary
    // view.
    peer.ListView()->Table()->horizontalHeader()->resizeSection(6, 333);
    EXPECT_EQ(doc.settings.psKeyColumns[6], 333);
    EXPECT_EQ(a.ColumnWidth(6), kPsDefaultWidths[6]);

    // A width of 0 hides the column in every view of the kind.
    doc.settings.psColumns[7] = 0;
    // The setting was written by hand above, so this call carries it over to the open views.
    doc.context.ApplyPSColumnWidths(false);
    EXPECT_EQ(a.ColumnWidth(7), 0);
    EXPECT_EQ(b.ColumnWidth(7), 0);
}

TEST(PsView, SyncTokensMoveByRecordByTimeAndByStamp) {
    Doc doc(3000); // stamp 100 + record, local time one millisecond per record
    PsShown s(doc, -1);
    CSummaryView& v = s.View();
    std::vector<TraceSyncToken> sent;
    // Catches whatever the view sends, so the test can show at its end that following a token does
    // not send another one.
    doc.context.Hooks().sendSyncToken = [&](const TraceSyncToken& t) { sent.push_back(t); };

    // The two items disagree on purpose: item 1 names record 7, while item 5 is the time of record
    // 3. The record number wins.
    v.OnSyncToken(Token({{1, 7}, {5, kPsT0 + 3 * kPsMs}}));
    EXPECT_EQ(v.FirstSelectedRow(), 7); // items 1 and 5: by record number
    // The time alone would lead to record 2500. The stamp 2400 belongs to record 2400 - 100 =
    // 2300, and that is where the view goes.
    v.OnSyncToken(Token({{5, kPsT0 + 2500 * kPsMs}, {6, 2400}}));
    EXPECT_EQ(v.FirstSelectedRow(), 2300); // items 5 and 6: time, refined by stamp
    v.OnSyncToken(Token({{5, kPsT0 + 4 * kPsMs}}));
    EXPECT_EQ(v.FirstSelectedRow(), 4); // item 5 alone
    // Stamp 106 is that of record 106 - 100 = 6.
    v.OnSyncToken(Token({{6, 106}}));
    EXPECT_EQ(v.FirstSelectedRow(), 6); // item 6 alone: by stamp
    EXPECT_TRUE(sent.empty());          // moving by a token sends none
}

TEST(PsView, ATokenArrivingWhileTheViewSendsItsOwnIsIgnored) {
    Doc doc;
    PsShown s(doc, -1);
    CSummaryView& v = s.View();
    // The capabilities are global to the process, so the test starts from a cleared set and clears
    // it again below.
    TargetCapability::Global().Clear();
    TargetCapability::Global().Set(TargetCapability::kL1Timestamp);
    std::vector<TraceSyncToken> sent;
    // Sends a token for record 15 back into the view while its own is still going out. If the view
    // followed it, the selection would jump away from the user's row and a second token could be
    // sent.
    doc.context.Hooks().sendSyncToken = [&](const TraceSyncToken& t) {
        sent.push_back(t);
        v.OnSyncToken(Token({{1, 15}})); // the switch delivers to every view
    };
    v.SelectRow(3); // as the user does
    QCoreApplication::processEvents();
    // Exactly one token: the answer from inside the hook caused no further sending.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Value(1), 3u);
    EXPECT_EQ(sent[0].Value(5), kPsT0 + 3 * kPsMs);
    EXPECT_EQ(sent[0].Value(6), 103u);
    EXPECT_EQ(v.FirstSelectedRow(), 3);
    // The guard has to be released after sending, or the view would ignore later tokens as well.
    EXPECT_FALSE(v.SyncGuard());
    TargetCapability::Global().Clear();
    v.SelectRow(4);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_FALSE(sent[1].Has(6)); // no time stamp without the feature
}

TEST(PsView, GoToIndexFiveOverRecordsTwoFourSevenSelectsRecordFour) {
    Doc doc;
    // The view of key 3 lists three records, so its rows 0, 1 and 2 stand for records 2, 4 and 7.
    doc.source.lists[3] = {2, 4, 7};
    PsShown s(doc, 3);
    int navigation = 0;
    doc.context.Hooks().recordNavigation = [&] { ++navigation; };
    // Plays the user in the go-to dialog. Its controls are found by object names that are their
    // ids written as text.
    PsDialogScript script([](QDialog& dialog) {
        dialog.findChild<QLineEdit*>(QStringLiteral("1948"))->setText(QStringLiteral("5"));
        dialog.accept();
        return dialog.result();
    });
    s.View().OnGotoPs();
    // This is a row, not a record: index 5 is not in the list, and the view selects record 4,
    // which is in row 1.
    EXPECT_EQ(s.View().FirstSelectedRow(), 1);
    EXPECT_EQ(navigation, 2); // before and after the move
}

TEST(PsView, FindAllFillsAResultWindow) {
    Doc doc(200);
    CPSChildFrame frame(doc.context, -1, &doc.host);
    std::unique_ptr<CPSChildFrame> result;
    // The window is made on the first call alone. The second search below has another key but gets
    // no window, as the test looks at its key and not at its contents.
    doc.context.Hooks().showResultView = [&](int32_t key, const std::string&) {
        if (!result)
            result = std::make_unique<CPSChildFrame>(doc.context, key, &doc.host);
    };
    frame.SetTextSearch("hit", false, 1, PsTraceSource::kAllFindOptions);
    ASSERT_TRUE(frame.FindAll(0, 199));
    // The search runs on a worker, so its results can be checked once it has stopped running.
    ASSERT_TRUE(PsWaitUntilQt([&] { return !frame.ListView()->Core().IsFindAllRunning(); }));
    ASSERT_TRUE(result);
    const int32_t key = frame.ResultKey();
    EXPECT_EQ(key, -100);
    // The 100 even records among the 200 have the text "hit".
    EXPECT_EQ(doc.source.RowCount(key), 100);
    EXPECT_EQ(doc.host.titles[key], "Primitive Log : Find All : hit (Finished, total:100)");
    // The title was set more than once: the first entry in the log is the one from the start of
    // the search.
    EXPECT_EQ(doc.host.titleLog.front(), "Primitive Log : Find All : hit (Searching)");
    // The next one takes the next key down.
    ASSERT_TRUE(frame.FindAll(0, 9));
    ASSERT_TRUE(PsWaitUntilQt([&] { return !frame.ListView()->Core().IsFindAllRunning(); }));
    EXPECT_EQ(frame.ResultKey(), -101);
    // The flag belongs to the kind of view, not to one window, and must be back at idle once the
    // search is over.
    EXPECT_TRUE(FindAllIdleFlag(TraceViewKind::Ps).load());
}

TEST(PsView, ClosingTheResultWindowDuringTheSearchIsSafe) {
    Doc doc(200);
    Gate gate;
    const std::thread::id ui = std::this_thread::get_id();
    // Stops the worker at record 50, so that the window is certain to be closed in the middle of
    // the search. The UI thread must pass: if it waited here too, nobody would be left to open the
    // gate.
    doc.source.readHook = [&](int64_t record) {
        if (record == 50 && std::this_thread::get_id() != ui)
            gate.Wait();
    };
    CPSChildFrame frame(doc.context, -1, &doc.host);
    // Guarded pointers instead of owning ones, because a closed result window deletes itself and
    // an owner would delete it a second time.
    QPointer<CPSChildFrame> result;
    std::vector<QPointer<CPSChildFrame>> made; // every result window the hook made
    doc.context.Hooks().showResultView = [&](int32_t key, const std::string&) {
        if (!result) {
            result = new CPSChildFrame(doc.context, key, &doc.host);
            made.push_back(result);
        }
    };
    std::vector<int32_t> closed;
    doc.context.Hooks().frameClosed = [&](int32_t key, bool) { closed.push_back(key); };
    frame.SetTextSearch("hit", false, 1, PsTraceSource::kAllFindOptions);
    ASSERT_TRUE(frame.FindAll(0, 199));
    // Returns once the worker stands at the gate, so from here on the search is known to be under
    // way.
    ASSERT_TRUE(gate.WaitForWaiter());
    ASSERT_TRUE(result);
    const int32_t key = result->Key();
    result->close();
    // Deferred deletions are not carried out by a plain processEvents call here, so they are sent
    // by name. The same is done wherever a test checks that a closed window is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(result); // destroyed
    // Closing a result window also drops its list of records from the source, while the worker
    // still holds the key.
    EXPECT_FALSE(doc.source.HoldsKey(key));
    EXPECT_EQ(closed, std::vector<int32_t>{key});
    gate.Open();
    ASSERT_TRUE(PsWaitUntilQt([&] { return !frame.ListView()->Core().IsFindAllRunning(); }));
    // The list went away with the window, so the finished search counts no hits, although half of
    // the records match.
    EXPECT_EQ(doc.host.titles[key], "Primitive Log : Find All : hit (Finished, total:0)");
    EXPECT_TRUE(FindAllIdleFlag(TraceViewKind::Ps).load());
    // Pointers to windows that are already gone are null, and deleting null does nothing.
    for (QPointer<CPSChildFrame>& window : made)
        delete window.data(); // one the finished search asked for again
}

TEST(PsView, ClosingTheSearchingFrameStopsItsWorker) {
    Doc doc(200);
    Gate gate;
    const std::thread::id ui = std::this_thread::get_id();
    // As in the test before, the worker is held at record 50 and the UI thread is let through.
    doc.source.readHook = [&](int64_t record) {
        if (record == 50 && std::this_thread::get_id() != ui)
            gate.Wait();
    };
    auto* frame = new CPSChildFrame(doc.context, 7, &doc.host);
    // Lists all 200 records in order under key 7, so that rows and record numbers agree and the
    // search does reach record 50.
    doc.source.lists[7];
    for (int64_t r = 0; r < 200; ++r)
        doc.source.lists[7].push_back(r);
    // The frame was made before its list was filled, so it has to take in the new rows before the
    // search gets a range over them.
    frame->ListView()->Refresh(false);
    frame->SetTextSearch("hit", false, 1, PsTraceSource::kAllFindOptions);
    ASSERT_TRUE(frame->FindAll(0, 199));
    ASSERT_TRUE(gate.WaitForWaiter());
    const int32_t key = frame->ResultKey();
    // Deleting the frame waits for the worker, and the worker waits at the gate. Opening it from
    // this thread after the delete would come too late, so a second thread does it.
    std::thread opener([&] { gate.Open(); });
    delete frame; // joins the worker
    opener.join();
    EXPECT_TRUE(FindAllIdleFlag(TraceViewKind::Ps).load());
    // How far the worker came before it stopped depends on timing, so the test can only give the
    // upper limit of 100 hits.
    EXPECT_LE(doc.source.RowCount(key), 100);
    // Pumped on purpose: a message that the worker queued before it ended must do no harm now that
    // its view is destroyed.
    MessageQueue::Main().Pump(); // the completion message of a view that is gone
}

TEST(PsView, CloseRulesHideTheFixedViewsAndDestroyResults) {
    Doc doc;
    std::vector<std::pair<int32_t, bool>> closed;
    doc.context.Hooks().frameClosed = [&](int32_t key, bool forget) { closed.emplace_back(key, forget); };
    auto* integrated = new CPSChildFrame(doc.context, -1, &doc.host);
    QPointer<CPSChildFrame> kept(integrated);
    integrated->show();
    // The integrated view is merely hidden on close, and the hook is told so with false. It is
    // still alive after the deferred deletions have run.
    integrated->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(kept);
    EXPECT_FALSE(kept->isVisible());

    // A result view needs a list of its own in the source. Closing the window destroys both.
    const int32_t resultKey = doc.source.AddResultList();
    doc.source.AddFound(resultKey, 3);
    QPointer<CPSChildFrame> result(new CPSChildFrame(doc.context, resultKey, &doc.host));
    result->show();
    result->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(result);
    EXPECT_FALSE(doc.source.HoldsKey(resultKey));

    // Key 12 is neither a fixed view nor a result. Its window is destroyed on close and the hook
    // gets true.
    QPointer<CPSChildFrame> module(new CPSChildFrame(doc.context, 12, &doc.host));
    module->show();
    module->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(module);
    // The hook runs once per window, in the order of closing.
    EXPECT_EQ(closed, (std::vector<std::pair<int32_t, bool>>{{-1, false}, {resultKey, true}, {12, true}}));
    // Closing left this one alive, so the test has to delete it.
    delete integrated;
}

TEST(PsView, CompareMarksByClickSpaceAndUncheckAll) {
    Doc doc(6);
    // Turns record 0 into a trace, the one row here that must refuse a mark.
    doc.source.records[0].kind = kPsTrace;
    bool mode = false;
    // The hook reads the local variable by reference, so the test can switch the mode later
    // without setting the hook again.
    doc.context.Hooks().compareMarkMode = [&] { return mode; };
    PsShown s(doc, -1);
    CSummaryView& v = s.View();
    QWidget* viewport = v.Table()->viewport();
    auto rowY = [&](int row) { return v.Table()->rowViewportPosition(row) + v.RowHeight() / 2; };

    // x = 25 lies in the mark column, while x = 80 further down lies to the right of it.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(25, rowY(1)));
    EXPECT_TRUE(doc.context.CompareMarks().empty()); // the mode is off
    // With the mode off and nothing marked, these compare commands are disabled.
    for (int id : {40244, 40245, 40248})
        EXPECT_FALSE(FindPsMenuState(v.ContextMenuStates(), id).enabled) << id;

    mode = true;
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(25, rowY(1)));
    EXPECT_EQ(doc.context.CompareMarks(), std::vector<int32_t>{1});
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(25, rowY(1)));
    EXPECT_TRUE(doc.context.CompareMarks().empty()); // twice: removed
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(25, rowY(0)));
    EXPECT_TRUE(doc.context.CompareMarks().empty()); // a trace is never marked
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(80, rowY(2)));
    EXPECT_TRUE(doc.context.CompareMarks().empty()); // outside the mark column

    v.SelectRowPair(2, 3);
    // Adds row 2 to what is selected, so that the Space key acts on rows 2 and 3 together.
    v.Table()->selectionModel()->select(v.Model()->index(2, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::keyClick(v.Table(), Qt::Key_Space);
    EXPECT_EQ(doc.context.CompareMarks(), (std::vector<int32_t>{2, 3}));
    EXPECT_TRUE(FindPsMenuState(v.ContextMenuStates(), 40244).enabled); // two selected
    EXPECT_TRUE(FindPsMenuState(v.ContextMenuStates(), 40245).enabled);

    // Marks do not depend on the selection: unchecking all has to clear rows 2 and 3 although row
    // 5 is the selected one.
    v.SelectRow(5); // the marked rows are no longer selected
    v.OnCommand(kPsCmdUncheckAll);
    EXPECT_TRUE(doc.context.CompareMarks().empty());
    EXPECT_FALSE(FindPsMenuState(v.ContextMenuStates(), 40248).enabled);
    v.Table()->viewport()->repaint(); // the marks painted without a record of their own
}

TEST(PsView, CommentsAreAddedDeletedAndWalked) {
    Doc doc(6);
    PsShown s(doc, -1);
    CSummaryView& v = s.View();
    int dialogs = 0;
    int modified = 0;
    // Stands for the dialog: it puts "note" in place of the text it is given, and true means that
    // OK was pressed.
    doc.context.Hooks().runCommentDialog = [&](std::string& text) {
        ++dialogs;
        text = "note";
        return true;
    };
    doc.context.Hooks().markModified = [&] { ++modified; };

    // One row that has a comment: deleted without a dialog.
    doc.comments.AddFor(2, "old");
    v.SelectRow(2);
    // Ctrl+F2 works as a switch: on a commented row it removes the comment, so no dialog has to
    // ask for a text.
    QTest::keyClick(v.Table(), Qt::Key_F2, Qt::ControlModifier);
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(doc.comments.items.empty());

    // Two rows, the first with a comment: one dialog, both commented.
    doc.comments.AddFor(1, "first");
    v.SelectRowPair(1, 2);
    // Adds row 1 to the selection, so that one commented and one uncommented row get the same new
    // text.
    v.Table()->selectionModel()->select(v.Model()->index(1, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    v.OnCommand(kPsCmdAddComment);
    EXPECT_EQ(dialogs, 1);
    ASSERT_EQ(doc.comments.items.size(), 2u);
    // Record 1 keeps its old text with the new one joined below it, while record 2 gets a new
    // entry.
    EXPECT_EQ(doc.comments.items[0].text, "first\nnote");
    EXPECT_EQ(doc.comments.items[1].index, 2);
    EXPECT_EQ(doc.comments.items[1].kind, 2);
    EXPECT_EQ(doc.comments.items[1].message, "MSG_ID_FOO_IND");
    // The comment carries the stamp of its record: 100 + 2 = 102.
    EXPECT_EQ(doc.comments.items[1].time, 102u);
    // Once for the deletion and once for the add, which counts as one change although it touched
    // two rows.
    EXPECT_EQ(modified, 2);

    // Modify: the dialog on the text, replaced on OK.
    v.SelectRow(1);
    v.OnCommand(kPsCmdModifyComment);
    // Modifying replaces the whole text, where adding would have joined a further line to it.
    EXPECT_EQ(doc.comments.items[0].text, "note");

    // F2 from the last commented row asks the wrap question; Yes goes to the first.
    v.SelectRow(2);
    // Queues the answer before the key press, because the question is asked while the key is
    // handled.
    doc.host.answers = {true};
    QTest::keyClick(v.Table(), Qt::Key_F2);
    ASSERT_EQ(doc.host.questions.size(), 1u);
    EXPECT_EQ(doc.host.questions[0], FindNextSearch::kWrapDownQuestion);
    EXPECT_EQ(v.FirstSelectedRow(), 1);
    QTest::keyClick(v.Table(), Qt::Key_F2);
    EXPECT_EQ(v.FirstSelectedRow(), 2); // the next one, no question
    // Shift+F2 walks backwards, from row 2 to row 1.
    QTest::keyClick(v.Table(), Qt::Key_F2, Qt::ShiftModifier);
    EXPECT_EQ(v.FirstSelectedRow(), 1);
    doc.host.answers = {false};
    // Row 1 is the first commented row, so going back from it asks for the wrap as well, and this
    // time the answer is No.
    QTest::keyClick(v.Table(), Qt::Key_F2, Qt::ShiftModifier);
    EXPECT_EQ(v.FirstSelectedRow(), 1); // No stays

    // A read-only log refuses comments.
    doc.context.Hooks().readOnly = [] { return true; };
    v.OnCommand(kPsCmdAddComment);
    EXPECT_EQ(doc.host.messages.back(), CSummaryView::kReadOnlyCommentText);
    EXPECT_FALSE(FindPsMenuState(v.ContextMenuStates(), 40158).enabled);
    v.Table()->clearSelection();
    // With the hook taken away the log is writable again, and the command gets as far as its check
    // for a selection.
    doc.context.Hooks().readOnly = nullptr;
    v.OnCommand(kPsCmdAddComment);
    EXPECT_EQ(doc.host.messages.back(), "No items were selected.");
}

TEST(PsView, AdjustingToTheSameLocalTimeChangesNothing) {
    Doc doc(4);
    PsShown s(doc, -1);
    std::vector<int64_t> offsets;
    doc.context.Hooks().adjustLocalTime = [&](int64_t offset) { offsets.push_back(offset); };
    // Nothing is selected yet, so the command ends with a message. The script is installed after
    // it and does not see this call.
    s.View().OnCommand(kPsCmdAdjustTime);
    EXPECT_EQ(doc.host.messages.back(), "No items were selected.");
    s.View().SelectRow(1);
    // Accepts the dialog untouched, so the time in it is still the record's own. The adjustment
    // would be zero, and the hook must not be called for it.
    PsDialogScript script([](QDialog&) { return QDialog::Accepted; });
    s.View().OnCommand(kPsCmdAdjustTime);
    EXPECT_EQ(script.runs, 1);
    EXPECT_TRUE(offsets.empty());
}

TEST(PsView, SavesOfTheSelectionToANewLog) {
    Doc doc(6);
    PsShown s(doc, -1);
    std::vector<int32_t> numbers;
    std::vector<int64_t> range;
    // The hooks note down what they are given instead of writing a log, and return true for
    // success.
    doc.context.Hooks().saveSelectedAsLmg = [&](const std::vector<int32_t>& r) {
        numbers = r;
        return true;
    };
    doc.context.Hooks().saveRangeAsLmg = [&](int64_t first, int64_t last, FileTime a, FileTime b) {
        range = {first, last, static_cast<int64_t>(b - a)};
        return true;
    };
    // Without a selection two messages come, in this order: first the missing selection, then the
    // local time that cannot be found without it.
    s.View().OnCommand(kPsCmdSaveLmg);
    EXPECT_EQ(doc.host.messages, (std::vector<std::string>{"No items were selected.",
                                                           "The information of local time is invalid."}));
    s.View().SelectRowPair(1, 4);
    // Selects rows 1 to 4 as one block, so that both ways of saving have the same four records to
    // work on.
    s.View().Table()->selectionModel()->select(
        QItemSelection(s.View().Model()->index(1, 0), s.View().Model()->index(4, 0)),
        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    s.View().OnCommand(kPsCmdSaveLmg);
    // First and last record, then the distance of their local times: records 1 and 4 are three
    // milliseconds apart.
    EXPECT_EQ(range, (std::vector<int64_t>{1, 4, static_cast<int64_t>(3 * kPsMs)}));
    s.View().OnCommand(kPsCmdSaveSelectedLmg);
    // This command hands over every record number instead of the two ends of a range.
    EXPECT_EQ(numbers, (std::vector<int32_t>{1, 2, 3, 4}));
}

TEST(PsView, TheFindDialogWantsAMessageType) {
    RecordedBoxes boxes;
    // Thirteen options, all switched on; the dialog reads them from here and writes them back when
    // a search is accepted.
    std::vector<bool> store(13, true);
    FindHistoryList history;
    CPSFindDlg dialog;
    dialog.SetOptionStore(&store);
    dialog.SetHistory(&history);
    dialog.show();
    QCoreApplication::processEvents();
    dialog.findChild<QComboBox*>(QStringLiteral("1015"))->setEditText(QStringLiteral("paging"));
    // These three boxes are the message types. With all of them off there is nothing to search in,
    // and the dialog has to refuse.
    dialog.findChild<QCheckBox*>(QStringLiteral("1021"))->setChecked(false);
    dialog.findChild<QCheckBox*>(QStringLiteral("1022"))->setChecked(false);
    dialog.findChild<QCheckBox*>(QStringLiteral("1024"))->setChecked(false);
    dialog.findChild<QPushButton*>(QStringLiteral("1"))->click();
    // The result is IDOK even though the search was refused, so the message and the untouched
    // store are what show the refusal.
    EXPECT_EQ(dialog.result(), CPSFindDlg::IDOK);
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"Please choose message type."});
    EXPECT_EQ(store, std::vector<bool>(13, true)); // nothing stored
    EXPECT_TRUE(history.empty());

    // Box 1022 is not set in this round although it was unchecked in the last one: showing the
    // dialog again takes the boxes from the store, where they are all still on.
    dialog.show();
    QCoreApplication::processEvents();
    dialog.findChild<QComboBox*>(QStringLiteral("1015"))->setEditText(QStringLiteral("paging"));
    dialog.findChild<QCheckBox*>(QStringLiteral("1021"))->setChecked(false);
    dialog.findChild<QCheckBox*>(QStringLiteral("1024"))->setChecked(false);
    dialog.findChild<QPushButton*>(QStringLiteral("3"))->click();
    EXPECT_EQ(dialog.result(), CPSFindDlg::IDFINDALL);
    // Boxes 1021, 1022 and 1024 belong to the options 0, 1 and 3. One type left on is enough for
    // the search to be accepted.
    EXPECT_FALSE(store[0]);
    EXPECT_TRUE(store[1]);
    EXPECT_FALSE(store[3]);
    EXPECT_EQ(history, FindHistoryList{"paging"});
}

TEST(PsView, FindNextFollowsTheFrameOptionsAndTheScriptSearchNeverAsks) {
    Doc doc(10);
    // The one record with this text, so each successful search must end on row 6.
    doc.source.records[6].text = "needle";
    PsShown s(doc, -1);
    s.frame.SetTextSearch("needle", false, 1, PsTraceSource::kAllFindOptions);
    s.frame.OnFindNext(true);
    // The frame's search runs in the background, so the selection is checked after it has ended.
    ASSERT_TRUE(PsWaitUntilQt([&] { return !s.View().IsFindNextRunning(); }));
    EXPECT_EQ(s.View().FirstSelectedRow(), 6);

    s.View().SetFindSettings(1, "needle");
    // Starting from -2 finds row 6 even though that row is the selected one.
    EXPECT_EQ(s.View().FindNextRow(-2), 6);
    // No match follows row 6. The script search returns -1 where the interactive one would ask
    // about starting over.
    EXPECT_EQ(s.View().FindNextRow(6), -1); // the wrap is not asked for
    s.View().SetFindSettings(0, "needle");
    EXPECT_EQ(s.View().FindNextRow(-2), 6);
    EXPECT_TRUE(doc.host.questions.empty());
}

TEST(PsView, TypedKeywordsReachTheDebugDumpOnlyWhenAllowed) {
    RecordedBoxes boxes;
    Doc doc(3);
    PsShown s(doc, -1);
    // Without the hook the typed word must do nothing. The single box text checked at the end
    // shows that this first try raised no message either.
    QTest::keyClicks(s.View().Table(), QStringLiteral("start"));
    EXPECT_FALSE(IsDebugDumpOpen());
    doc.context.Hooks().debugDumpKeys = [] { return true; };
    QTest::keyClicks(s.View().Table(), QStringLiteral("start"));
    EXPECT_TRUE(IsDebugDumpOpen());
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"Start to dump."});
    // The dump's state outlives this test, so it is put back for the ones that follow.
    ResetDebugDump();
}

TEST(PsView, RowsArePaintedInTheirKindsColours) {
    Doc doc(4);
    // Index 3 is the sapId that Doc gives each of its records.
    doc.settings.sapColors.colors[3] = 0x00FF00; // green rows
    // The record's kind takes precedence: row 1 is painted red although it has the same sapId as
    // the green rows.
    doc.source.records[1].kind = kPsErrorText;   // red
    PsShown s(doc, -1);
    s.View().Table()->viewport()->repaint();
    const QImage image = s.View().Table()->viewport()->grab().toImage();
    // 40 pixels into the time column and one below the row's top edge, where the pixel shows the
    // background and not the text.
    const int x = s.View().Table()->columnViewportPosition(kPsColTime) + 40;
    auto colourAt = [&](int row) {
        return image.pixelColor(x, s.View().Table()->rowViewportPosition(row) + 1);
    };
    EXPECT_EQ(colourAt(0), QColor(0, 255, 0));
    EXPECT_EQ(colourAt(1), QColor(255, 0, 0));

    // The TracePeer view: white rows.
    PsShown peer(doc, -50);
    // Same document and same colour settings as above, yet row 0 stays white: the TracePeer view
    // does not use the SAP colours.
    const QImage white = peer.View().Table()->viewport()->grab().toImage();
    EXPECT_EQ(white.pixelColor(x, peer.View().Table()->rowViewportPosition(0) + 1), QColor(Qt::white));
}

TEST(PsView, TheFactoryMakesATitledFrame) {
    Doc doc;
    std::unique_ptr<CPSChildFrame> frame(CreatePsView(doc.context, -1, nullptr, &doc.host));
    frame->SetTitle("Integrated");
    // The frame puts the log's name in front of the title, while the list view keeps the bare one.
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Primitive Log : Integrated"));
    EXPECT_EQ(frame->ListView()->Title(), "Integrated");
    EXPECT_EQ(frame->RowCount(), 20);
}

TEST(PsView, TheFactoryKeepsOneContextPerDocument) {
    ConsoleDocHost host;
    host.loggingState = LumbrixDocHost::kStateLogFileOpen;
    host.quiet = true;
    CLumbrixDoc doc(host);
    PsViewContext& context = PsViewsOf(doc, host.settings);
    // Compares addresses: a second request for the same document must return the same context, not
    // an equal one.
    EXPECT_EQ(&PsViewsOf(doc, host.settings), &context);
    // The context passes on the state of the document's host, which was set before the document
    // was made.
    EXPECT_EQ(context.LoggingState(), LumbrixDocHost::kStateLogFileOpen);
    {
        // The inner block ends the frame's life before ReleasePsViews gives up the context that it
        // works on.
        std::unique_ptr<CPSChildFrame> frame(CreatePsView(doc, host.settings, -50));
        EXPECT_TRUE(frame->ListView()->IsTracePeerView());
        EXPECT_EQ(frame->RowCount(), 0);
    }
    ReleasePsViews(doc);
}
