// The list text search on a Qt list: prefix without case, the include-current
// rule, no wrap, the only selected row, the message when nothing is found;
// a list with a find of its own that answers later.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QTest>

#include <cstdlib>
#include <thread>

#include "CommonHelpers.h"
#include "FindListCtrlItem.h"
#include "QtTestEnvironment.h"

namespace {

class ListSearch : public ::testing::Test {
protected:
    void SetUp() override {
        SetCommonMessageBox([this](std::string_view text, std::string_view) { messages.emplace_back(text); });
        list.addItems({"alpha", "beta", "Gamma ray", "gamma", "GAMMA two", "delta"});
        list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    void TearDown() override { SetCommonMessageBox({}); }
    std::vector<int> Selected() {
        std::vector<int> rows;
        for (const QModelIndex& index : list.selectionModel()->selectedRows())
            rows.push_back(index.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    QListWidget list;
    std::vector<std::string> messages;
};

TEST_F(ListSearch, IncludeCurrentFindsTheSelectedRowItselfElseTheNextOne) {
    list.setCurrentRow(3);
    int32_t done = 0;
    EXPECT_EQ(FindListCtrlItem(&list, "GAM", 1, &done), 0);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(Selected(), (std::vector<int>{3}));
    FindListCtrlItem(&list, "gam", 0);
    EXPECT_EQ(Selected(), (std::vector<int>{4}));
    EXPECT_EQ(list.currentRow(), 4);
    // No wrap at the end.
    done = 0;
    FindListCtrlItem(&list, "gam", 0, &done);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(messages, (std::vector<std::string>{"Search string not found."}));
    EXPECT_TRUE(messages.size() == 1);
}

TEST_F(ListSearch, WithoutASelectionTheSearchBeginsAtOrAfterRowZero) {
    FindListCtrlItem(&list, "alp", 1);
    EXPECT_EQ(Selected(), (std::vector<int>{0}));
    list.clearSelection();
    FindListCtrlItem(&list, "alp", 0);
    EXPECT_EQ(messages, (std::vector<std::string>{"Search string not found."}));
    EXPECT_EQ(Selected(), (std::vector<int>{0})); // row 0 was selected for the search
    // Several selected rows: the first counts, the others are deselected.
    list.clearSelection();
    list.item(1)->setSelected(true);
    list.item(5)->setSelected(true);
    FindListCtrlItem(&list, "d", 0);
    EXPECT_EQ(Selected(), (std::vector<int>{5}));
}

TEST_F(ListSearch, ACallFromAWorkerRunsOnTheListsThread) {
    list.setCurrentRow(0);
    int32_t done = 0;
    std::thread worker([&] { FindListCtrlItem(&list, "delta", 0, &done); });
    worker.join();
    EXPECT_EQ(done, 0); // posted, not run on the worker
    EXPECT_TRUE(QTest::qWaitFor([&] { return done == 1; }, 5000));
    EXPECT_EQ(Selected(), (std::vector<int>{5}));
    EXPECT_TRUE(messages.empty());
}

TEST_F(ListSearch, AnEmptyListFindsNothing) {
    QListWidget empty;
    int32_t done = 0;
    FindListCtrlItem(&empty, "x", 1, &done);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(messages, (std::vector<std::string>{"Search string not found."}));
}

// The list's own find answers after the call returned: the selection is
// trimmed at once, the hit is selected and centred when the answer comes,
// -1 says "Search string not found." and an ended search says nothing.
TEST_F(ListSearch, AFindOfTheListsOwnAnswersLater) {
    for (int i = 0; i < 200; ++i)
        list.addItem(QString("row %1").arg(i));
    list.resize(200, 120);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    list.item(2)->setSelected(true);
    list.item(7)->setSelected(true);
    ListFindStart asked;
    ListFindAnswer pending;
    std::vector<std::string> shown;
    ListFindHooks hooks;
    hooks.find = [&](const ListFindStart& start, const std::string& text, ListFindAnswer answer) {
        EXPECT_EQ(text, "x");
        asked = start;
        pending = std::move(answer);
    };
    hooks.show = [&](const std::string& text) { shown.push_back(text); };
    struct Case {
        int64_t answer;
        std::vector<int> selected; // afterwards
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {150, {150}, {}},
        {kListFindNotFound, {150}, {"Search string not found."}},
        {kListFindEnded, {150}, {"Search string not found."}},
    };
    std::vector<int> firstRows;
    for (const Case& c : cases) {
        int32_t done = 0;
        FindListCtrlItem(&list, "x", 0, &done, hooks);
        firstRows.push_back(static_cast<int>(asked.current));
        EXPECT_FALSE(asked.includeCurrent);
        ASSERT_TRUE(pending);
        EXPECT_EQ(done, 0);
        pending(c.answer);
        pending = nullptr;
        EXPECT_EQ(done, 1);
        EXPECT_EQ(Selected(), c.selected);
        EXPECT_EQ(shown, c.shown);
    }
    // Rows 2 and 7 selected: row 2 stayed alone; then the hit was the start.
    EXPECT_EQ(firstRows, (std::vector<int>{2, 150, 150}));
    EXPECT_EQ(list.currentRow(), 150);
    const QRect hit = list.visualItemRect(list.item(150));
    EXPECT_LT(std::abs(hit.center().y() - list.viewport()->height() / 2), hit.height());
    EXPECT_TRUE(messages.empty()); // the list's own sink, not the message box
}

} // namespace
