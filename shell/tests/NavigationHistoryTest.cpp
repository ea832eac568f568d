/*
 * Drives a navigation history through a fake host that logs worksheet switches and shown views.
 * Tests report a position, add it as an anchor, then step or jump and compare the log, the entries
 * and the cursor. The cursor is one-based: standing on entry index 2 means cursor 3. The host's
 * fields can be changed midway to act as a closed document, a deleted worksheet or a missing view.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "NavigationHistory.h"

namespace {

struct FakeNavigationHost : NavigationHost {
    bool document = true;
    int worksheet = 0;
    int worksheets = 3;
    std::vector<std::pair<int, int>> views{{0, 3}, {1, 2}, {2, 0}, {3, 1}}; // kind, key that exist
    std::vector<std::string> log;
    std::vector<std::string> messages;

    bool HasDocument() const override { return document; }
    int CurrentWorksheet() const override { return worksheet; }
    int WorksheetCount() const override { return worksheets; }
    // The switch is both applied and logged, so a later CurrentWorksheet call sees the new index.
    void SwitchWorksheet(int index) override {
        worksheet = index;
        log.push_back("sheet " + std::to_string(index));
    }
    // A view missing from the list returns false and leaves no log line, so an empty log means
    // that nothing was shown.
    bool ShowHistoryView(int kind, int key, int selected, int middle) override {
        for (const auto& [k, v] : views) {
            if (k == kind && v == key) {
                log.push_back("show " + std::to_string(kind) + "/" + std::to_string(key) + " " +
                              std::to_string(selected) + " " + std::to_string(middle));
                return true;
            }
        }
        return false;
    }
    std::string HistoryRecordText(int kind, int key, int record) const override {
        return "text " + std::to_string(kind) + "/" + std::to_string(key) + "#" + std::to_string(record);
    }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
};

struct NavigationHistoryTest : ::testing::Test {
    FakeNavigationHost host;
    // Built from host, so host has to stay declared above it: members are initialised in
    // declaration order.
    NavigationHistory history{host};
    // Stands on (kind 1, key 2, selected record, middle record) and sets an anchor.
    void Anchor(int selected, int middle = 0, int kind = 1, int key = 2) {
        history.ReportPosition(kind, key, selected, middle);
        history.AddHistoryEntry();
    }
};

TEST_F(NavigationHistoryTest, AnchorTwiceAtOnePlaceKeepsOne) {
    Anchor(10);
    Anchor(10);
    EXPECT_EQ(history.Count(), 1);
    EXPECT_EQ(history.Cursor(), 1);
    EXPECT_TRUE(history.Started());
}

TEST_F(NavigationHistoryTest, ThirtyOneAnchorsKeepTheNewestThirty) {
    // Records 0 to 30 are anchored. The limit of 30 pushes out record 0, so the front is 1 and the
    // back is 30.
    for (int i = 0; i < 31; ++i)
        Anchor(i);
    ASSERT_EQ(history.Count(), 30);
    EXPECT_EQ(history.Cursor(), 30);
    EXPECT_EQ(history.Entries().front().selected, 1);
    EXPECT_EQ(history.Entries().back().selected, 30);
}

TEST_F(NavigationHistoryTest, NothingWithoutDocumentOrView) {
    history.AddHistoryEntry(); // kind 4: no view reported
    EXPECT_FALSE(history.Started());
    // A position is known now, but without a document neither adding nor navigating may record it.
    host.document = false;
    history.ReportPosition(1, 2, 5, 5);
    history.AddHistoryEntry();
    history.NavigateHistory(false);
    EXPECT_EQ(history.Count(), 0);
    EXPECT_TRUE(history.ForwardItems().empty());
    EXPECT_TRUE(host.log.empty());
}

TEST_F(NavigationHistoryTest, FirstBackwardOnlyRecords) {
    history.ReportPosition(1, 2, 7, 7);
    // With an empty history there is nowhere to go back to, so the step stores the current
    // position and shows no view.
    history.NavigateHistory(false);
    EXPECT_EQ(history.Count(), 1);
    EXPECT_TRUE(host.log.empty());
}

TEST_F(NavigationHistoryTest, BeginOfListWhileStandingOnTheFirstEntry) {
    Anchor(10);
    // The position equals the sole entry, so nothing is added and nothing lies before it. The user
    // gets the message and the cursor stays at 1.
    history.NavigateHistory(false);
    EXPECT_EQ(host.messages, std::vector<std::string>{NavigationHistory::kBeginText});
    EXPECT_EQ(history.Cursor(), 1);
    EXPECT_TRUE(host.log.empty());
    EXPECT_TRUE(history.BackwardItems().empty()); // Backward disabled and its list empty
    EXPECT_TRUE(history.FirstIsCurrent());
}

TEST_F(NavigationHistoryTest, BackwardRecordsTheNewPositionSoForwardReturns) {
    Anchor(10);
    Anchor(20);
    history.ReportPosition(1, 2, 30, 0); // moved away without an anchor
    // Record 30 is first stored as the third entry, then the cursor steps from 3 to 2 and record
    // 20 is shown. Without that extra entry Forward could not return to 30.
    history.NavigateHistory(false);
    EXPECT_EQ(history.Count(), 3);
    EXPECT_EQ(history.Cursor(), 2);
    EXPECT_EQ(host.log.back(), "show 1/2 20 0");
    history.NavigateHistory(true);
    EXPECT_EQ(history.Cursor(), 3);
    EXPECT_EQ(host.log.back(), "show 1/2 30 0");
    EXPECT_EQ(history.Current().selected, 30);
}

TEST_F(NavigationHistoryTest, RecordingAfterGoingBackDropsWhatWasAhead) {
    Anchor(10);
    Anchor(20);
    Anchor(30);
    history.NavigateHistory(false); // to 20
    history.NavigateHistory(false); // to 10
    EXPECT_EQ(history.Cursor(), 1);
    // The cursor is on the first entry, so adding 99 cuts off 20 and 30 and leaves 10 and 99.
    Anchor(99);
    ASSERT_EQ(history.Count(), 2);
    EXPECT_EQ(history.Entries()[1].selected, 99);
    EXPECT_EQ(history.Cursor(), 2);
}

TEST_F(NavigationHistoryTest, BackwardListIdsAndOrder) {
    Anchor(10);
    Anchor(20);
    Anchor(30); // three entries, the cursor at 3, standing on entry 2
    // Backward ids are 52000 plus the entry index, nearest entry first. The current entry, index
    // 2, is left out, so the list holds 52001 (record 20) and then 52000 (record 10).
    const auto items = history.BackwardItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0], (std::pair<int, std::string>{52001, "[L1-20] text 1/2#20"}));
    EXPECT_EQ(items[1].first, 52000);
    EXPECT_TRUE(history.OnHistoryCommand(52000));
    EXPECT_EQ(host.log.back(), "show 1/2 10 0");
    EXPECT_EQ(history.Cursor(), 1);
}

TEST_F(NavigationHistoryTest, ForwardListIdsAndOrder) {
    for (int i = 0; i < 5; ++i)
        Anchor(i * 10);
    history.NavigateHistory(false);
    history.NavigateHistory(false);
    history.NavigateHistory(false); // cursor 2
    ASSERT_EQ(history.Cursor(), 2);
    // Forward ids are 52030 plus the distance from the entry right after the current one. At
    // cursor 2 the first item is index 2 (record 20), so 52031 means index 3 (record 30) and moves
    // the cursor to 4.
    const auto items = history.ForwardItems();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].first, 52030);
    EXPECT_EQ(items[1], (std::pair<int, std::string>{52031, "[L1-30] text 1/2#30"}));
    EXPECT_EQ(items[2].first, 52032);
    EXPECT_TRUE(history.OnHistoryCommand(52031));
    EXPECT_EQ(host.log.back(), "show 1/2 30 0");
    EXPECT_EQ(history.Cursor(), 4);
    EXPECT_NE(history.Count(), history.Cursor()); // Forward stays enabled
    EXPECT_FALSE(history.OnHistoryCommand(52035)); // no such entry
}

TEST_F(NavigationHistoryTest, MiddleRecordEntries) {
    // With selected at -1 the label and the record text fall back to the middle record, 1200. The
    // jump back hands both values to the host unchanged.
    Anchor(-1, 1200, 0, 3);
    const HistoryEntry entry = history.Entries()[0];
    EXPECT_EQ(history.ItemText(entry), "[PS-1200] text 0/3#1200");
    Anchor(5);
    history.NavigateHistory(false);
    EXPECT_EQ(host.log.back(), "show 0/3 -1 1200");
}

TEST_F(NavigationHistoryTest, JumpToDeletedWorksheetOrViewDoesNothing) {
    host.worksheet = 2;
    Anchor(10);
    host.worksheet = 0;
    Anchor(20);
    host.worksheets = 2; // worksheet 2 deleted since
    // Entry 0 was made on worksheet 2, but with two worksheets the valid indexes are 0 and 1. The
    // jump is refused before any switch, so the log stays empty and the current entry is still 20.
    EXPECT_FALSE(history.GoToHistoryEntry(0));
    EXPECT_TRUE(host.log.empty());
    EXPECT_EQ(history.Current().selected, 20);

    Anchor(30, 0, 2, 100); // a result view, closed since
    Anchor(40);
    host.worksheet = 1;
    // Entry 2 belongs to worksheet 0 while the host stands on 1, so the switch comes first.
    // Showing kind 2 with key 100 then fails, as the fake has no such view. The cursor stays on
    // 40, but the worksheet switch is not undone.
    EXPECT_FALSE(history.GoToHistoryEntry(2));
    EXPECT_EQ(host.log, std::vector<std::string>{"sheet 0"}); // the worksheet switch alone
    EXPECT_EQ(history.Current().selected, 40);
}

} // namespace
