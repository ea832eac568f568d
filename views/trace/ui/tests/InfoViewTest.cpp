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
#include "InfoRecordSource.h"
#include "QtTestEnvironment.h"
#include "TempDir.h"

namespace {

// Records made on demand: row r has time base + r * 10 and the text of the
// pattern (or "[Lost] r"); every read is counted.
struct CountingInfoStore : InfoRecordSource {
    int64_t rows = 0;
    std::vector<std::string> texts; // row r < size: this text
    mutable int64_t reads = 0;
    std::set<int64_t> rowsRead;
    static constexpr FileTime kBase = 133000000000000000LL;

    int64_t Count() const override { return rows; }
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
    int64_t MatchText(std::string_view search, int64_t row, bool) override {
        InfoText record;
        return ReadInfo(row, record) && record.text.find(search) != std::string::npos ? row : -1;
    }
};

struct RecordedTokens : TraceSyncSender {
    std::vector<TraceSyncToken> tokens;
    void SendSyncToken(const TraceSyncToken& token) override { tokens.push_back(token); }
};

struct InfoViewTest : testing::Test {
    CountingInfoStore store;
    RecordedTokens sync;
    CommentTable comments;
    std::vector<std::string> messages;
    std::vector<std::string> questions;
    bool answer = false;
    std::unique_ptr<CErrorMsgView> view;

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
    store.texts = {"[LumInfo] connected", "[Lost] 12 records", "Database WARNING! x", "[LumInfo",
                   " [Lost] indented"};
    Make(5);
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
    EXPECT_LT(store.reads - before, 200) << "only the visible rows are read";
    ASSERT_FALSE(store.rowsRead.empty());
    EXPECT_EQ(*store.rowsRead.rbegin(), 999999) << "the last row is on the screen";
    EXPECT_GT(*store.rowsRead.begin(), 999000) << "nothing near the top was read";
    // More records arrive: the count grows, nothing is read off screen.
    store.rows = 1000100;
    store.rowsRead.clear();
    view->SetRowCount(store.rows);
    QCoreApplication::processEvents();
    for (int64_t row : store.rowsRead)
        EXPECT_GT(row, 999000);
}

TEST_F(InfoViewTest, FindNextWithoutSelectionAndWithoutMatchLeavesEveryRowSelected) {
    Make(50);
    view->SetFindParameters(1, "no such text", 0);
    QTest::keyClick(view.get(), Qt::Key_F3);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Search string not found.");
    EXPECT_EQ(view->SelectedRows().size(), 50u);
    EXPECT_TRUE(questions.empty()) << "a search from the top asks no wrap question";
    EXPECT_TRUE(sync.tokens.empty());
}

TEST_F(InfoViewTest, FindNextAndPreviousSelectTheHitAlone) {
    store.texts = {"a", "b", "[LumInfo] hit", "c", "[LumInfo] hit", "d"};
    Make(6);
    view->SetFindParameters(1, "hit", 0);
    QTest::keyClick(view.get(), Qt::Key_F3);
    EXPECT_EQ(view->SelectedRows(), (std::vector<int64_t>{2}));
    QTest::keyClick(view.get(), Qt::Key_F3);
    EXPECT_EQ(view->SelectedRows(), (std::vector<int64_t>{4}));
    // Down past the end: the wrap question; No ends the search.
    answer = false;
    QTest::keyClick(view.get(), Qt::Key_F3);
    EXPECT_EQ(questions.size(), 1u);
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
        EXPECT_TRUE(sync.tokens.empty()) << "a followed token is not sent back";
    }
}

TEST_F(InfoViewTest, CtrlF2AddsOneTextToEverySelectedRowAndDeletesASingleCommentedRow) {
    Make(10);
    int refreshed = 0;
    view->Context().commentsChanged = [&] { ++refreshed; };
    view->Context().editComment = [](const std::string& record, std::string& text) {
        EXPECT_EQ(record, "[Lost] 3");
        text = "note";
        return true;
    };
    view->SelectAndCenter(3);
    QTest::keyClick(view.get(), Qt::Key_Down, Qt::ShiftModifier);
    ASSERT_EQ(view->SelectedRows(), (std::vector<int64_t>{3, 4}));
    sync.tokens.clear();
    QTest::keyClick(view.get(), Qt::Key_F2, Qt::ControlModifier);
    ASSERT_EQ(comments.Count(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(comments.At(i).kind, 3);
        EXPECT_EQ(comments.At(i).index, static_cast<int32_t>(3 + i));
        EXPECT_EQ(comments.At(i).text.substr(0, 4), "note");
    }
    EXPECT_TRUE(view->HasCommentMark(3));
    ASSERT_FALSE(sync.tokens.empty());
    EXPECT_EQ(sync.tokens.back().Value(TraceSyncToken::kInfoRecord), 4u) << "the last row commented";
    view->SelectAndCenter(3);
    view->clearSelection();
    view->SelectAndCenter(3);
    QTest::keyClick(view.get(), Qt::Key_F2, Qt::ControlModifier);
    EXPECT_EQ(comments.Count(), 1u);
    EXPECT_FALSE(view->HasCommentMark(3));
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
    const std::string expected = "0\t" + view->CellText(0, 1) + "\t[LumInfo] one\t\n1\t" + view->CellText(1, 1) +
                                 "\ttwo\t\n";
    EXPECT_EQ(text.str(), expected);
    EXPECT_FALSE(view->SaveAllRowsToText(dir.Path() + "/missing/info.txt", true));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("Can't create file : " + dir.Path() + "/missing/info.txt. Error code: ", 0), 0u);
}

} // namespace
