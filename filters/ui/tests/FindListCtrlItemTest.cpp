// The list text search on a Qt list: prefix without case, the include-current
// rule, no wrap, the only selected row, the message when nothing is found.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QTest>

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

} // namespace
