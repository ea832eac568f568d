// The information view offscreen over a counting store: row colours by the
// message's start, rows read only when shown (a million rows), F3 without a
// selection and without a match, sync tokens in and out, comments of kind 3
// and the saved text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTest>

#include <fstream>
#include <set>
#include <sstream>

#include "CErrorMsgView.h"
#include "CommentTable.h"
#include "DecodedRecords.h"
#include "FindNextSearch.h"
#include "InfoRecordSource.h"
#include "QtTestEnvironment.h"
#include "TraceFilterServices.h"
#include "TempDir.h"

namespace {

// Records made on demand: row r has time base + r * 10 and the text of the
// pattern (or "[Lost] r"); every read is counted.
struct CountingInfoStore : InfoRecordSource {
    // Separate from the count given to the view, so a test can make rows unreadable that the view
    // still lists.
    int64_t rows = 0;
    std::vector<std::string> texts; // row r < size: this text
    mutable int64_t reads = 0;
    // Sorted, so the first and last elements are the lowest and highest row asked for.
    std::set<int64_t> rowsRead;
    static constexpr FileTime kBase = 133000000000000000LL;

    int64_t Count() const override { return rows; }
    // Counts the request before checking the range, so a read past the end shows up in reads and
    // rowsRead too. Row 7 gets the time kBase + 70.
    bool ReadInfo(int64_t row, InfoText& out) override {
        ++reads;
        rowsRead.insert(row);
        if (row < 0 || row >= rows)
            return false;
        out.time = kBase + static_cast<FileTime>(row) * 10;
        out.text = row < static_cast<int64_t>(texts.size()) ? texts[static_cast<size_t>(row)]
                                                            : "[Lost] " + std::to_string(row);
        return true;
    }
    // Returns the row itself on a hit and -1 when the text is absent or the row cannot be read.
    // The comparison is a plain, case-sensitive substring search, and it is counted because it
    // goes through ReadInfo.
    int64_t MatchText(std::string_view search, int64_t row, bool) override {
        InfoText record;
        return ReadInfo(row, record) && record.text.find(search) != std::string::npos ? row : -1;
    }
};

// Keeps the tokens that the view sends out, so a test can check both what was sent and that
// nothing was.
struct InfoRecordedTokens : TraceSyncSender {
    std::vector<TraceSyncToken> tokens;
    void SendSyncToken(const TraceSyncToken& token) override { tokens.push_back(token); }
};

// The view is declared last and so destroyed first, while the store, the token receiver and the
// comments it points to still exist.
struct InfoViewTest : testing::Test {
    CountingInfoStore store;
    InfoRecordedTokens sync;
    CommentTable comments;
    std::vector<std::string> messages;
    std::vector<std::string> questions;
    // Read at the moment a question is asked, so a test can change it between two key presses.
    bool answer = false;
    std::unique_ptr<CErrorMsgView> view;

    // The store gets its count before the view does, because showing the view already reads the
    // visible rows.
    void Make(int64_t rows) {
        store.rows = rows;
        InfoViewContext context;
        context.source = &store;
        context.sync = &sync;
        context.comments = &comments;
        context.showMessage = [this](const std::string& text) { messages.push_back(text); };
        context.askYesNo = [this](const std::string& q) {
            questions.push_back(q);
            return answer;
        };
        view = std::make_unique<CErrorMsgView>(std::move(context));
        view->resize(700, 300);
        view->SetRowCount(rows);
        view->show();
        QCoreApplication::processEvents();
    }
};

TEST_F(InfoViewTest, RowColoursFollowTheStartOfTheMessage) {
    // The prefix must be complete and stand at the very start: "[LumInfo" lacks its bracket and "
    // [Lost]" begins with a blank, so both get the colour of a text without a prefix.
    store.texts = {"[LumInfo] connected", "[Lost] 12 records", "Database WARNING! x", "[LumInfo",
                   " [Lost] indented"};
    Make(5);
    // The low byte is red and the third is blue, so 0x0000FF is pure red and 0x840084 becomes
    // QColor(132, 0, 132). The check below takes the bytes apart in that order.
    const uint32_t expected[] = {0x000000, 0x840084, 0x0000FF, 0x0000FF, 0x0000FF};
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(view->RowTextColor(row), expected[row]);
        const QVariant colour = view->model()->index(row, 2).data(Qt::ForegroundRole);
        EXPECT_EQ(colour.value<QColor>(), QColor(expected[row] & 0xFF, (expected[row] >> 8) & 0xFF,
                                                 (expected[row] >> 16) & 0xFF));
    }
    EXPECT_EQ(view->CellText(1, 0), "1");
    EXPECT_EQ(view->CellText(1, 2), "[Lost] 12 records");
    EXPECT_FALSE(view->CellText(1, 1).empty());
}

TEST_F(InfoViewTest, AMillionRowsAreReadOnlyWhereTheyAreShown) {
    // Starts empty, so the reads counted afterwards come from the growth to a million rows alone.
    Make(0);
    const int64_t before = store.reads;
    // The document's refresh: one count update.
    store.rows = 1000000;
    view->SetRowCount(store.rows);
    QCoreApplication::processEvents();
    view->ScrollToEnd();
    view->repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(view->RowCount(), 1000000);
    // A view 300 pixels high shows few rows; 200 leaves room for repeated painting yet is far
    // below a scan of the rows.
    EXPECT_LT(store.reads - before, 200) << "only the visible rows are read";
    ASSERT_FALSE(store.rowsRead.empty());
    EXPECT_EQ(*store.rowsRead.rbegin(), 999999) << "the last row is on the screen";
    EXPECT_GT(*store.rowsRead.begin(), 999000) << "nothing near the top was read";
    // More records arrive: the count grows, nothing is read off screen.
    store.rows = 1000100;
    // Emptied so that the loop below sees just what the growth by 100 rows causes. Repainting the
    // visible rows is allowed, and reading none passes as well.
    store.rowsRead.clear();
    view->SetRowCount(store.rows);
    QCoreApplication::processEvents();
    for (int64_t row : store.rowsRead)
        EXPECT_GT(row, 999000);
}

TEST_F(InfoViewTest, FindNextWithoutSelectionAndWithoutMatchLeavesEveryRowSelected) {
    Make(50);
    // The first argument, 1, makes F3 search downwards.
    view->SetFindParameters(1, "no such text", 0);
    QTest::keyClick(view.get(), Qt::Key_F3);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Search string not found.");
    // With no row selected the search covers the whole list, and the failed search leaves all 50
    // rows selected, without sending a sync token.
    EXPECT_EQ(view->SelectedRows().size(), 50u);
    EXPECT_TRUE(questions.empty()) << "a search from the top asks no wrap question";
    EXPECT_TRUE(sync.tokens.empty());
}

TEST_F(InfoViewTest, FindNextAndPreviousSelectTheHitAlone) {
    store.texts = {"a", "b", "[LumInfo] hit", "c", "[LumInfo] hit", "d"};
    Make(6);
    // The hits are rows 2 and 4. Each F3 continues below the selected row, and Shift+F3 goes back
    // up from 4 to 2.
    view->SetFindParameters(1, "hit", 0);
    QTest::keyClick(view.get(), Qt::Key_F3);
    EXPECT_EQ(view->SelectedRows(), (std::vector<int64_t>{2}));
    QTest::keyClick(view.get(), Qt::Key_F3);
    EXPECT_EQ(view->SelectedRows(), (std::vector<int64_t>{4}));
    // Down past the end: the wrap question; No ends the search.
    answer = false;
    QTest::keyClick(view.get(), Qt::Key_F3);
    EXPECT_EQ(questions.size(), 1u);
    // Answering No leaves the selection on the last hit.
    EXPECT_EQ(view->SelectedRows(), (std::vector<int64_t>{4}));
    QTest::keyClick(view.get(), Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(view->SelectedRows(), (std::vector<int64_t>{2}));
}

TEST_F(InfoViewTest, SyncTokensOutAndIn) {
    Make(100);
    // Out: a selected row sends its row and local time.
    view->SelectAndCenter(7);
    ASSERT_FALSE(sync.tokens.empty());
    TraceSyncToken expected;
    expected.Insert(TraceSyncToken::kInfoRecord, 7);
    // Row 7 has the time kBase + 7 * 10.
    expected.Insert(TraceSyncToken::kLocalTime, CountingInfoStore::kBase + 70);
    EXPECT_EQ(sync.tokens.back(), expected);

    // In: a system-trace record alone moves nothing; with a time the last
    // record not later than it; an information record directly.
    struct Case {
        std::map<int32_t, uint64_t> items;
        int64_t selected;
    } cases[] = {
        {{{TraceSyncToken::kSysRecord, 3}}, 7},
        {{{TraceSyncToken::kSysRecord, 3}, {TraceSyncToken::kLocalTime, CountingInfoStore::kBase + 455}}, 45},
        {{{TraceSyncToken::kLocalTime, CountingInfoStore::kBase - 5}}, 0},
        {{{TraceSyncToken::kInfoRecord, 60}, {TraceSyncToken::kLocalTime, 0}}, 60},
        {{{TraceSyncToken::kInfoRecord, 500}}, 60},
    };
    for (const Case& c : cases) {
        sync.tokens.clear();
        TraceSyncToken token;
        for (auto [type, value] : c.items)
            token.Insert(type, value);
        view->SyncFromToken(token);
        EXPECT_EQ(view->FirstSelectedRow(), c.selected);
        // An echo would let two views that follow each other send tokens back and forth.
        EXPECT_TRUE(sync.tokens.empty()) << "a followed token is not sent back";
    }
}

TEST_F(InfoViewTest, CtrlF2AddsOneTextToEverySelectedRowAndDeletesASingleCommentedRow) {
    Make(10);
    int refreshed = 0;
    view->Context().commentsChanged = [&] { ++refreshed; };
    // The editor is offered the text of the first selected row; the one text it returns goes to
    // both rows.
    view->Context().editComment = [](const std::string& record, std::string& text) {
        EXPECT_EQ(record, "[Lost] 3");
        text = "note";
        return true;
    };
    view->SelectAndCenter(3);
    QTest::keyClick(view.get(), Qt::Key_Down, Qt::ShiftModifier);
    ASSERT_EQ(view->SelectedRows(), (std::vector<int64_t>{3, 4}));
    // Selecting the rows has sent tokens already; without this the check for the last commented
    // row could see one of those.
    sync.tokens.clear();
    QTest::keyClick(view.get(), Qt::Key_F2, Qt::ControlModifier);
    ASSERT_EQ(comments.Count(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(comments.At(i).kind, 3);
        EXPECT_EQ(comments.At(i).index, static_cast<int32_t>(3 + i));
        // Compares the first four characters because the stored text may carry more than what was
        // typed.
        EXPECT_EQ(comments.At(i).text.substr(0, 4), "note");
    }
    EXPECT_TRUE(view->HasCommentMark(3));
    ASSERT_FALSE(sync.tokens.empty());
    EXPECT_EQ(sync.tokens.back().Value(TraceSyncToken::kInfoRecord), 4u) << "the last row commented";
    view->SelectAndCenter(3);
    // Brings the selection down to row 3 alone; with a single commented row selected, Ctrl+F2
    // deletes instead of adding.
    view->clearSelection();
    view->SelectAndCenter(3);
    QTest::keyClick(view.get(), Qt::Key_F2, Qt::ControlModifier);
    EXPECT_EQ(comments.Count(), 1u);
    EXPECT_FALSE(view->HasCommentMark(3));
    // One refresh for adding both comments together and one for the deletion.
    EXPECT_EQ(refreshed, 2);
}

TEST_F(InfoViewTest, SaveAllRowsWritesEveryColumnFollowedByATab) {
    store.texts = {"[LumInfo] one", "two"};
    Make(2);
    TempDir dir;
    const std::string path = dir.Path() + "/info.txt";
    ASSERT_TRUE(view->SaveAllRowsToText(path, true));
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    // The time column is taken from CellText, so the expected text does not depend on the time
    // zone or the time format.
    const std::string expected = "0\t" + view->CellText(0, 1) + "\t[LumInfo] one\t\n1\t" + view->CellText(1, 1) +
                                 "\ttwo\t\n";
    EXPECT_EQ(text.str(), expected);
    // The directory does not exist, so the file cannot be created. The call returns false and
    // reports the path.
    EXPECT_FALSE(view->SaveAllRowsToText(dir.Path() + "/missing/info.txt", true));
    ASSERT_EQ(messages.size(), 1u);
    // rfind with position 0 tests for a prefix; the error code that follows depends on the system.
    EXPECT_EQ(messages[0].rfind("Can't create file : " + dir.Path() + "/missing/info.txt. Error code: ", 0), 0u);
}

TEST_F(InfoViewTest, F2NavigationAsksBeforeWrappingAroundTheComments) {
    struct Case {
        int64_t selected;
        bool forward;
        bool answer;
        int64_t expectedRow;
        const char* question; // null: no question
    };
    // The comments of this view are at rows 2 and 5. Going down from 6 passes row 8, which has
    // another kind, and so reaches the end: Yes continues at 2, No stays at 6. Up from 1 mirrors
    // this and wraps to 5. Where no question is expected the answer has no effect.
    const Case cases[] = {
        {3, true, false, 5, nullptr},  // the next comment past the selection
        {5, false, false, 2, nullptr}, // the previous one
        {6, true, true, 2, FindNextSearch::kWrapDownQuestion},
        {6, true, false, 6, FindNextSearch::kWrapDownQuestion},
        {1, false, true, 5, FindNextSearch::kWrapUpQuestion},
        {1, false, false, 1, FindNextSearch::kWrapUpQuestion},
        {-1, true, false, 2, nullptr}, // no selection: the first comment, no question
        {-1, false, false, 5, nullptr},
    };
    Make(10);
    comments.AddComment(3, 0, 2, "r2", "a", 0, comments.CurrentGroup());
    comments.AddComment(3, 0, 5, "r5", "b", 0, comments.CurrentGroup());
    comments.AddComment(1, 0, 8, "sys", "c", 0, comments.CurrentGroup()); // another view's kind
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.selected << (c.forward ? " F2" : " Shift+F2") << " " << c.answer);
        // Undoes the selection of the previous case; for -1 it stays empty, which is the case
        // without a selection.
        view->clearSelection();
        if (c.selected >= 0)
            view->SelectAndCenter(c.selected);
        questions.clear();
        answer = c.answer;
        QTest::keyClick(view.get(), Qt::Key_F2, c.forward ? Qt::NoModifier : Qt::ShiftModifier);
        EXPECT_EQ(view->SelectedRows(), (std::vector<int64_t>{c.expectedRow}));
        if (c.question)
            EXPECT_EQ(questions, (std::vector<std::string>{c.question}));
        else
            EXPECT_TRUE(questions.empty());
    }
}

TEST_F(InfoViewTest, SaveToLogHandsTheDocumentKindThreeAndTheRecordTimes) {
    Make(10);
    struct Range {
        int kind;
        int64_t first, last;
        FileTime start, end;
    };
    std::vector<Range> ranges;
    std::vector<std::pair<int, std::vector<int32_t>>> lists;
    view->Context().document.saveRangeAsLog = [&](int kind, int64_t first, int64_t last, FileTime a, FileTime b) {
        ranges.push_back({kind, first, last, a, b});
        return true;
    };
    view->Context().document.saveSelectedAsLog = [&](int kind, const std::vector<int32_t>& records) {
        lists.emplace_back(kind, records);
        return true;
    };
    // With nothing selected both commands give the same message and neither callback is reached.
    view->RunCommand(CErrorMsgView::ID_SAVE_LMG);
    view->RunCommand(CErrorMsgView::ID_SAVE_SELECTED_LMG);
    EXPECT_EQ(messages, (std::vector<std::string>(2, "No items were selected.")));
    EXPECT_TRUE(ranges.empty() && lists.empty());

    view->SelectAndCenter(4);
    QTest::keyClick(view.get(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(view.get(), Qt::Key_Down, Qt::ShiftModifier);
    ASSERT_EQ(view->SelectedRows(), (std::vector<int64_t>{4, 5, 6}));
    view->RunCommand(CErrorMsgView::ID_SAVE_LMG);
    view->RunCommand(CErrorMsgView::ID_SAVE_SELECTED_LMG);
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].kind, 3);
    EXPECT_EQ(ranges[0].first, 4);
    EXPECT_EQ(ranges[0].last, 6);
    // Start and end are the times of the first and last selected records: row 4 gives 40 and row 6
    // gives 60 above kBase.
    EXPECT_EQ(ranges[0].start, CountingInfoStore::kBase + 40);
    EXPECT_EQ(ranges[0].end, CountingInfoStore::kBase + 60);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0].first, 3);
    EXPECT_EQ(lists[0].second, (std::vector<int32_t>{4, 5, 6}));

    // A record that cannot be read: the local time is invalid.
    store.rows = 5;
    // Rows 4 to 6 are still selected but the store now ends at row 4, so the time of row 6 cannot
    // be read. The command stops with a message before the document is called.
    view->RunCommand(CErrorMsgView::ID_SAVE_LMG);
    EXPECT_EQ(messages.back(), "The information of local time is invalid.");
    EXPECT_EQ(ranges.size(), 1u);
}

TEST_F(InfoViewTest, AdjustLocalTimeShiftsTheLogByTheChosenDifference) {
    Make(10);
    std::vector<int64_t> offsets;
    view->Context().document.adjustLocalTime = [&](int64_t offset) { offsets.push_back(offset); };
    FileTime shown = 0;
    FileTime chosen = 0;
    // Stands in for the time dialog: notes the time offered and returns whatever chosen holds at
    // the moment of the call.
    view->Context().askLocalTime = [&](FileTime current, FileTime& out) {
        shown = current;
        out = chosen;
        return true;
    };
    view->RunCommand(CErrorMsgView::ID_ADJUST_LOCAL_TIME);
    EXPECT_EQ(messages, (std::vector<std::string>{"No items were selected."}));
    view->SelectAndCenter(3);
    chosen = CountingInfoStore::kBase + 30; // unchanged: nothing shifts
    view->RunCommand(CErrorMsgView::ID_ADJUST_LOCAL_TIME);
    EXPECT_EQ(shown, CountingInfoStore::kBase + 30);
    chosen = CountingInfoStore::kBase - 1000;
    view->RunCommand(CErrorMsgView::ID_ADJUST_LOCAL_TIME);
    // The chosen time minus the shown one: -1000 - 30 = -1030. The single entry also shows that
    // the unchanged time caused no call.
    EXPECT_EQ(offsets, (std::vector<int64_t>{-1030}));
}

// Find by filter: a criterion "<name>" or "<name>|<name>" of operands whose
// texts the fake knows; "(" is a syntax error.
struct FakeInfoFilters : TraceFilterServices {
    // What the filter dialog would return; a test changes it between commands, while requests
    // keeps what the view passed in.
    TraceFindByFilterResult answer;
    std::vector<TraceFindByFilterRequest> requests;
    std::vector<std::string> operands = {"needle", "pin"};
    TraceFindByFilterResult RunFindByFilter(const TraceFindByFilterRequest& request) override {
        requests.push_back(request);
        return answer;
    }
    // Yes when an operand named in the criterion also satisfies leaf, which gets the operand's
    // index; the first such operand ends the loop. "needle" therefore asks leaf about index 0 and
    // never about "pin".
    FindMatch Evaluate(const std::string& criterion, const std::function<bool(int32_t)>& leaf) override {
        if (criterion == "(")
            return FindMatch::SyntaxError;
        for (int32_t i = 0; i < static_cast<int32_t>(operands.size()); ++i) {
            if (criterion.find(operands[static_cast<size_t>(i)]) != std::string::npos && leaf(i))
                return FindMatch::Yes;
        }
        return FindMatch::No;
    }
    bool Operand(int32_t index, std::string& text) override {
        if (index < 0 || index >= static_cast<int32_t>(operands.size()))
            return false;
        text = operands[static_cast<size_t>(index)];
        return true;
    }
    const std::vector<L1ModuleEntry>* SavedL1Filter(const std::string&) override { return nullptr; }
};

TEST_F(InfoViewTest, FindByFilterSearchesTheOperandTextsAndKeepsTheCriterion) {
    store.texts = {"a", "pin one", "b", "c", "needle", "d", "pin two"};
    Make(7);
    FakeInfoFilters filters;
    std::string lastCriterion = "previous";
    view->Context().filters = &filters;
    view->Context().lastCriterion = &lastCriterion;
    view->SelectAndCenter(2);

    filters.answer.code = TraceFindByFilterResult::kFindAll; // no find all here
    filters.answer.criterion = "needle";
    view->RunCommand(CErrorMsgView::ID_FIND_BY_FILTER);
    // The refused find all changes neither the selection nor the remembered criterion, which is
    // why the second request still carries "previous".
    EXPECT_EQ(view->SelectedRows(), (std::vector<int64_t>{2}));
    EXPECT_EQ(lastCriterion, "previous");

    filters.answer.code = TraceFindByFilterResult::kFindNext;
    // 1 searches down and 0 up: from row 2 down to "needle" in row 4, later from row 4 up to "pin
    // one" in row 1.
    filters.answer.direction = 1;
    view->RunCommand(CErrorMsgView::ID_FIND_BY_FILTER);
    ASSERT_EQ(filters.requests.size(), 2u);
    EXPECT_EQ(filters.requests[1].kind, TraceViewKind::Info);
    EXPECT_EQ(filters.requests[1].lastCriterion, "previous");
    EXPECT_EQ(view->SelectedRows(), (std::vector<int64_t>{4}));
    EXPECT_EQ(lastCriterion, "needle");
    EXPECT_EQ(view->Criteria().mode, FindMode::Filter);

    // Up from row 4 with the other operand; then F3 keeps the criterion.
    filters.answer.criterion = "pin";
    filters.answer.direction = 0;
    // Ctrl+R leads to the same find by filter as the command.
    QTest::keyClick(view.get(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(view->SelectedRows(), (std::vector<int64_t>{1}));
    // F3 goes down although the last filter search went up: from row 1 it reaches "pin two" in row
    // 6 with the criterion "pin".
    QTest::keyClick(view.get(), Qt::Key_F3);
    EXPECT_EQ(view->SelectedRows(), (std::vector<int64_t>{6}));

    filters.answer.criterion = "(";
    view->RunCommand(CErrorMsgView::ID_FIND_BY_FILTER);
    // Looks through all the messages, so it does not matter whether others were reported before or
    // after.
    EXPECT_NE(std::find(messages.begin(), messages.end(), "Syntax error."), messages.end());
}

} // namespace
