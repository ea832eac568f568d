// The SAP list of the PS filter page, driven headless.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QTest>

#include <optional>
#include <vector>

#include "CComboListCtrl.h"
#include "FakeControlChooser.h"
#include "QtTestEnvironment.h"

namespace {
// SAPs 10 (level 2 with partial logging: local, 64 bytes), 11 (level 0),
// 12 (level 4, no colour entry), 13 (level 1).
struct SapListFixture : testing::Test {
    // The list receives the address of the colour map, so the map has to stay alive as long as the
    // list. SAP 12 gets no entry on purpose of the tests that look at a missing colour.
    SapListFixture() : list(&colors) {
        colors.colors = {{10, 0x0000FF}, {11, 0x00FF00}, {13, 0xFF0000}};
        // One byte carries both settings: the low three bits are the level, the bits above them
        // the partial logging. Here 0x80 | 0x10 | 2 makes 0x92.
        list.AddSapRow(0, "SAP_A", 10, 0x80 | (2 << 3) | 2);
        list.AddSapRow(1, "SAP_B", 11, 0);
        list.AddSapRow(2, "SAP_C", 12, 4);
        list.AddSapRow(3, "SAP_D", 13, 1);
        list.SetInvalidatePSModuleViews([this] { ++invalidations; });
        // The hook takes the place of the partial logging dialog: it records what it was asked and
        // hands back the answer the test has set.
        list.SetPartialLoggingHook([this](const PartialLoggingChoice& choice) {
            seen.push_back(choice);
            return answer;
        });
        // The list must be shown and laid out before a test can click at the position that
        // LevelComboRect() returns.
        list.resize(300, 300);
        list.show();
        QApplication::processEvents();
    }
    // Runs before the members are destroyed, so a combo popup left open by a test that stopped
    // early is closed while its list still exists.
    ~SapListFixture() override {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }
    // Replaces the selection through the selection model, without mouse or keyboard input.
    void Select(std::initializer_list<int> rows) {
        list.clearSelection();
        for (int row : rows)
            list.selectionModel()->select(list.model()->index(row, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Prepares the menu again on each call, so the enabled state belongs to the current selection.
    // Null means either no menu or no action with that command.
    QAction* Action(int command) {
        QMenu* menu = list.PrepareContextMenu();
        if (!menu)
            return nullptr;
        for (QAction* action : menu->actions())
            if (action->data().toInt() == command)
                return action;
        return nullptr;
    }

    // Declared before the list, so it is built first and destroyed last.
    SapColorMap colors;
    CComboListCtrl list;
    FakeControlChooser chooser;
    // Empty stands for a cancelled dialog.
    std::optional<uint8_t> answer;
    std::vector<PartialLoggingChoice> seen;
    int invalidations = 0;
};

TEST_F(SapListFixture, RowsKnowTheirSapsAndUnknownOnesReadAsDefaults) {
    EXPECT_EQ(list.GetRowSapId(2), 12);
    EXPECT_EQ(list.GetRowSapId(9), -1);
    EXPECT_EQ(list.GetSapLevel(10), 2);
    // 0x92 without its three level bits.
    EXPECT_EQ(list.GetSapPartialLogging(10), 0x90);
    EXPECT_EQ(list.GetSapLevel(99), 0);
    EXPECT_EQ(list.GetRowColor(0), 0x0000FFu);
    EXPECT_EQ(list.GetRowColor(9), 0u);
    EXPECT_FALSE(list.IsModified());
}

TEST_F(SapListFixture, ChoosingALevelInTheRowsComboStoresItAndMarksTheList) {
    // The combo is looked up only after the click, as the widget of the row's first cell.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.LevelComboRect(0).center());
    auto* combo = qobject_cast<QComboBox*>(list.indexWidget(list.model()->index(0, 0)));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentIndex(), 2);
    EXPECT_TRUE(combo->view()->isVisible());
    // Home moves to the first entry, level 0, and Return takes it.
    QTest::keyClick(combo->view(), Qt::Key_Home);
    QTest::keyClick(combo->view(), Qt::Key_Return);
    EXPECT_EQ(list.GetSapLevel(10), 0);
    EXPECT_EQ(list.GetSapPartialLogging(10), 0); // level 0 clears partial logging
    EXPECT_TRUE(list.IsModified());
    EXPECT_TRUE(list.selectionModel()->selectedRows().isEmpty()); // the combo leaves the selection alone
}

TEST_F(SapListFixture, LevelCommandsApplyToTheSelectedRows) {
    Select({0, 2});
    list.RunCommand(CComboListCtrl::kLevel4);
    EXPECT_EQ(list.GetSapLevel(10), 4);
    // Only the level part changes: 0x92 becomes 0x94, so 0x90 still reads back.
    EXPECT_EQ(list.GetSapPartialLogging(10), 0x90); // kept
    EXPECT_EQ(list.GetSapLevel(12), 4);
    EXPECT_EQ(list.GetSapLevel(11), 0);
    EXPECT_TRUE(list.IsModified());
    // All four rows change here, and the call returns 4.
    EXPECT_EQ(list.SetAllLevels(2), 4);
    for (int sap : {10, 11, 12, 13})
        EXPECT_EQ(list.GetSapLevel(sap), 2);
}

TEST_F(SapListFixture, PartialLoggingIsOfferedFromLevelTwoAndStoresTheDialogsValue) {
    EXPECT_EQ(list.PrepareContextMenu(), nullptr); // nothing selected: no menu
    // Row 3 has level 1, one below the limit.
    Select({3});
    EXPECT_FALSE(Action(CComboListCtrl::kSetPartialLogging)->isEnabled());
    // One selected row at level 2 is enough to enable the command.
    Select({0, 3});
    ASSERT_TRUE(Action(CComboListCtrl::kSetPartialLogging)->isEnabled());

    answer = PartialLoggingValue(false, true, 8);
    list.RunCommand(CComboListCtrl::kSetPartialLogging);
    // Two rows are selected, yet the hook is asked once.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], (PartialLoggingChoice{true, false, 2, true, false}));
    // The 8 is stored as 7 in the bits from 3 up: 0x40 | 0x38 = 0x78.
    EXPECT_EQ(list.GetSapPartialLogging(10), 0x40 | (7 << 3));
    EXPECT_EQ(list.GetSapLevel(10), 2);

    answer = PartialLoggingValue(true, true, 0); // "All"
    list.RunCommand(CComboListCtrl::kSetPartialLogging);
    EXPECT_EQ(list.GetSapPartialLogging(10), 0);

    answer.reset(); // cancelled
    list.SetSapPartialLogging(10, 0x80);
    list.RunCommand(CComboListCtrl::kSetPartialLogging);
    EXPECT_EQ(list.GetSapPartialLogging(10), 0x80);
}

TEST_F(SapListFixture, APartialLoggingValueCannotBeSetOnAZeroByte) {
    // SAP 11 has level 0 and no partial logging, so its whole byte is 0 and the value is dropped.
    list.SetSapPartialLogging(11, 0x88);
    EXPECT_EQ(list.GetSapPartialLogging(11), 0);
    EXPECT_EQ(list.GetSapLevel(11), 0);
}

TEST_F(SapListFixture, SetColorReachesOnlySapsWithAColourEntry) {
    chooser.color = 0x123456;
    Select({0, 2});
    ASSERT_TRUE(Action(CComboListCtrl::kSetColor)->isEnabled());
    list.RunCommand(CComboListCtrl::kSetColor);
    EXPECT_EQ(list.GetRowColor(0), 0x123456u);
    EXPECT_EQ(list.GetRowColor(2), 0u);
    EXPECT_EQ(colors.colors.count(12), 0u); // no entry was added
    // One notification covers the whole command, not one per row.
    EXPECT_EQ(invalidations, 1);
}

TEST_F(SapListFixture, ResetWhitensEveryKnownSapAndRestorePutsTheColoursBack) {
    // A copy, because the reset overwrites the map itself.
    const auto before = colors.colors;
    list.ResetColors();
    EXPECT_EQ(colors.colors, (std::map<int32_t, int32_t>{{10, 0xFFFFFF}, {11, 0xFFFFFF}, {13, 0xFFFFFF}}));
    list.RestoreColors();
    EXPECT_EQ(colors.colors, before);
    // One notification for the reset and one for the restore.
    EXPECT_EQ(invalidations, 2);
}

TEST(SapListWithoutColours, HasNoSetColor) {
    CComboListCtrl list(nullptr);
    // Level 2 would allow partial logging, so the disabled action below is due to the missing
    // hook.
    list.AddSapRow(0, "SAP", 1, 2);
    list.selectRow(0);
    QMenu* menu = list.PrepareContextMenu();
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions()) {
        if (action->data().toInt() == CComboListCtrl::kSetColor)
            EXPECT_FALSE(action->isEnabled());
        if (action->data().toInt() == CComboListCtrl::kSetPartialLogging)
            EXPECT_FALSE(action->isEnabled()); // no dialog hook
    }
    // With no map there is nowhere to keep a colour: the call returns 0 and the row still reads 0.
    EXPECT_EQ(list.SetRowColor(0, 0x123456), 0);
    EXPECT_EQ(list.GetRowColor(0), 0u);
}
} // namespace
