// The check combo box and the check list box, driven headless.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QTest>

#include <vector>

#include "CCheckComboBox.h"
#include "CChkListBox.h"
#include "FakeControlChooser.h"
#include "QtTestEnvironment.h"

namespace {
// ------------------------------------------------------------- check combo
struct CheckComboFixture : testing::Test {
    // Fills the combo with rows "Value 0" to "Value 3" unless a derived fixture asks for another
    // count; zero rows is allowed and used below.
    explicit CheckComboFixture(int rows = 4) {
        for (int row = 0; row < rows; ++row)
            combo.addItem(QString("Value %1").arg(row));
        // Set after the rows are in, so changes holds only what happens from here on, in the order
        // of the calls.
        combo.SetSelChangeCallback([this](int row) { changes.push_back(row); });
        combo.resize(200, 24);
        combo.show();
        // Lets the show and layout events run, since the clicks of the tests need real geometry.
        QApplication::processEvents();
    }
    // Closes a list that a failed ASSERT may have left open. The body runs before the members go,
    // so a callback fired by the closing still finds changes alive.
    ~CheckComboFixture() override { combo.hidePopup(); }
    // Opens the list as a user does, with a click on the combo.
    void Open() {
        // The ASSERT below returns from the function it stands in, which therefore has to be void.
        QTest::mouseClick(&combo, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(combo.view()->window()));
    }
    // visualRect is in viewport coordinates, so the click goes to the viewport and not to the view
    // around it.
    void ClickInPopup(int row) {
        QAbstractItemView* view = combo.view();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(row, 0)).center());
    }
    // One entry per row in row order, so a whole state compares in one line: {1, 0, 1, 1} is every
    // row but row 1 checked.
    std::vector<int> Checks() const {
        std::vector<int> checks;
        for (int row = 0; row < combo.count(); ++row)
            checks.push_back(combo.GetCheck(row));
        return checks;
    }
    CCheckComboBox combo;
    std::vector<int> changes;
};

// Traced from four unchecked rows: clicks on 0, 2 and 3 give {1, 0, 1, 1}, and a second click on 0
// takes it back to {0, 0, 1, 1}. Row 2 is then the first checked one, which is what the closed
// combo must show.
TEST_F(CheckComboFixture, ClicksInTheOpenListToggleRowsAndKeepItOpen) {
    Open();
    for (int row : {0, 2, 3}) {
        ClickInPopup(row);
        // Looked at after each click, because an ordinary combo box closes its list on the first
        // one.
        EXPECT_TRUE(combo.view()->isVisible());
    }
    EXPECT_EQ(Checks(), (std::vector<int>{1, 0, 1, 1}));
    EXPECT_EQ(changes, (std::vector<int>{0, 2, 3}));
    ClickInPopup(0);
    EXPECT_EQ(Checks(), (std::vector<int>{0, 0, 1, 1}));
    QTest::keyClick(combo.view(), Qt::Key_Escape);
    EXPECT_FALSE(combo.view()->isVisible());
    EXPECT_EQ(combo.currentIndex(), 2); // the first checked row
}

// Closed with Return on an unchecked row: the combo still shows the first
// checked row, not the row the list had current (Qt applies that row after
// the list closed up).
TEST_F(CheckComboFixture, ClosingWithReturnShowsTheFirstCheckedRow) {
    Open();
    for (int row : {2, 3})
        ClickInPopup(row);
    // Moves the list's current row to 0, which is unchecked, so that the row Return accepts
    // differs from the row the combo has to show.
    QTest::keyClick(combo.view(), Qt::Key_Home);
    ASSERT_EQ(combo.view()->currentIndex().row(), 0);
    QTest::keyClick(combo.view(), Qt::Key_Return);
    EXPECT_FALSE(combo.view()->isVisible());
    EXPECT_EQ(Checks(), (std::vector<int>{0, 0, 1, 1}));
    EXPECT_EQ(combo.currentIndex(), 2);
    // Return accepts without toggling: the two clicks are the only calls.
    EXPECT_EQ(changes, (std::vector<int>{2, 3}));
}

// Space acts on the current row of whichever part has the focus of the test: the open list first,
// then the closed combo. Row 1 goes from 0 to 1 and back to 0, with one callback for each step.
TEST_F(CheckComboFixture, SpaceTogglesTheCurrentRow) {
    // F4 opens the list from the keyboard, so no mouse click has a say in the current row.
    QTest::keyClick(&combo, Qt::Key_F4);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(combo.view()->window()));
    QTest::keyClick(combo.view(), Qt::Key_Home);
    QTest::keyClick(combo.view(), Qt::Key_Down);
    ASSERT_EQ(combo.view()->currentIndex().row(), 1);
    QTest::keyClick(combo.view(), Qt::Key_Space);
    EXPECT_TRUE(combo.view()->isVisible());
    EXPECT_EQ(Checks(), (std::vector<int>{0, 1, 0, 0}));
    QTest::keyClick(combo.view(), Qt::Key_Escape);
    QTest::keyClick(&combo, Qt::Key_Space); // closed: the current row (1) again
    // Nothing is checked now, and row 0 is not checked in its place: that fallback belongs to
    // closing the list, not to a toggle on the closed combo.
    EXPECT_EQ(Checks(), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(changes, (std::vector<int>{1, 1}));
}

TEST_F(CheckComboFixture, ClosingWithNothingCheckedChecksAndSelectsTheFirstRow) {
    // Starts away from row 0, so the index 0 expected at the end must come from the closing.
    combo.setCurrentIndex(3);
    Open();
    QTest::keyClick(combo.view(), Qt::Key_Escape);
    EXPECT_EQ(Checks(), (std::vector<int>{1, 0, 0, 0}));
    EXPECT_EQ(combo.currentIndex(), 0);
    EXPECT_TRUE(changes.empty()); // not the user's toggle
}

// Same fixture without rows, for the paths where there is no first row to fall back on.
struct EmptyCheckCombo : CheckComboFixture {
    EmptyCheckCombo() : CheckComboFixture(0) {}
};

// Closing normally checks row 0 when nothing is checked; with no rows it must leave the index at
// -1, Qt's value for no current row. The click is made directly because Open() insists on an
// exposed list window.
TEST_F(EmptyCheckCombo, ClosingSelectsNothing) {
    QTest::mouseClick(&combo, Qt::LeftButton);
    QTest::keyClick(combo.view(), Qt::Key_Escape);
    EXPECT_EQ(combo.currentIndex(), -1);
}

// A row never given a value or a check reads as 0. Row 9 is past the last row, 3: setting its
// check reports -1, while reading it gives 0, the same answer as for an unchecked row.
TEST_F(CheckComboFixture, ValuesAndChecksOfRowsWithoutThem) {
    EXPECT_EQ(combo.GetItemValue(1), 0);
    EXPECT_EQ(combo.SetItemValue(1, 42), 1);
    EXPECT_EQ(combo.GetItemValue(1), 42);
    EXPECT_EQ(combo.GetCheck(1), 0);
    EXPECT_EQ(combo.SetCheck(9, 1), -1);
    EXPECT_EQ(combo.GetCheck(9), 0);
}

// -------------------------------------------------------------- check list
struct ChkListFixture {
    // A record holds value, check and colour in that order. Colours keep red in the low byte, so
    // 0x0000FF is red. Row 1 starts checked, and row 3 has no record at all, which is different
    // from a record full of zeros.
    ChkListFixture() {
        list.AddItem("no swatch", ChkListRecord{1, 0, 0xFFFFFF});
        list.AddItem("black", ChkListRecord{2, 1, 0x000000});
        list.AddItem("red", ChkListRecord{3, 0, 0x0000FF});
        list.AddItem("no record", std::nullopt);
        list.SetToggleCallback([this](int row, int checked) { toggles.push_back({row, checked}); });
        list.resize(220, 200);
        list.show();
        QApplication::processEvents();
    }
    // The caller picks x, because the column hit decides what a click does; y is always the middle
    // of the row.
    QPoint InRow(int row, int x) const { return QPoint(x, list.visualItemRect(list.item(row)).center().y()); }
    CChkListBox list;
    std::vector<std::pair<int, int>> toggles;
};

// The parameter says whether the list draws check boxes; the clicks must act alike in both modes.
class ChkListToggle : public testing::TestWithParam<bool> {};

// The toggling column is probed from both sides: x = h / 2 and h + 1 are inside it, x = 2 and h +
// 8 are outside. So row 0 goes from 0 to 1 and row 1 from 1 to 0, while row 2 keeps its 0 despite
// two clicks.
TEST_P(ChkListToggle, AClickInTheFirstColumnTogglesRowsWithARecord) {
    ChkListFixture f;
    f.list.SetCheckBoxes(GetParam());
    const int h = f.list.RowHeight();
    // The click positions are worked out from the row height, so a list without a usable height
    // would make them meaningless.
    ASSERT_GT(h, 4);
    QTest::mouseClick(f.list.viewport(), Qt::LeftButton, {}, f.InRow(0, h / 2));
    QTest::mouseClick(f.list.viewport(), Qt::LeftButton, {}, f.InRow(1, h + 1));
    QTest::mouseClick(f.list.viewport(), Qt::LeftButton, {}, f.InRow(3, h / 2)); // no record
    QTest::mouseClick(f.list.viewport(), Qt::LeftButton, {}, f.InRow(2, h + 8)); // the text: selection only
    QTest::mouseClick(f.list.viewport(), Qt::LeftButton, {}, f.InRow(2, 2));
    EXPECT_EQ(f.list.GetCheck(0), 1);
    EXPECT_EQ(f.list.GetCheck(1), 0);
    EXPECT_EQ(f.list.GetCheck(2), 0);
    EXPECT_EQ(f.list.GetCheck(3), 0);
    // The callback gets the new state, and rows 2 and 3 report nothing.
    EXPECT_EQ(f.toggles, (std::vector<std::pair<int, int>>{{0, 1}, {1, 0}}));
    // Clicks that do not toggle still move the current row; the last two were on row 2.
    EXPECT_EQ(f.list.currentRow(), 2);
    EXPECT_EQ(f.list.GetRecord(0)->value, 1); // the owner's value stays
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutBoxes, ChkListToggle, testing::Bool());

// Paints the list into an image and compares pixels. White, 0xFFFFFF, stands for no swatch, so row
// 0 must look as plain as row 3, which has no record.
TEST(ChkListSwatch, WhiteMeansNoSwatchAnyOtherColourShowsOne) {
    ChkListFixture f;
    const QImage image = f.list.grab().toImage();
    // The image covers the whole widget with its frame, while the row positions are relative to
    // the viewport, hence the mapping.
    const auto at = [&](const QPoint& inView) {
        return image.pixelColor(f.list.viewport()->mapTo(&f.list, inView));
    };
    // Takes the left edge at half height, to see the outline apart from the filling.
    const auto border = [&](int row) {
        const QRect swatch = f.list.SwatchRect(row);
        return at(QPoint(swatch.left(), swatch.center().y()));
    };
    // The background is read from the picture itself, right of the row's text, so the test does
    // not depend on the colours of the style.
    const QColor base = at(f.InRow(0, f.list.viewport()->width() / 2 + 30));
    EXPECT_EQ(border(0), base);
    EXPECT_EQ(at(f.list.SwatchRect(0).center()), base);
    EXPECT_EQ(border(1), QColor(Qt::black));
    EXPECT_EQ(at(f.list.SwatchRect(1).center()), QColor(Qt::black));
    EXPECT_EQ(at(f.list.SwatchRect(2).center()), QColor(255, 0, 0));
    EXPECT_EQ(border(3), base);
}

// The fake chooser answers with its color and counts the requests in colorCalls; an empty color
// means the user cancelled.
TEST(ChkListColorPick, AClickOnASwatchChoosesTheRowsColour) {
    FakeControlChooser chooser;
    ChkListFixture f;
    const QPoint onSwatch = f.list.SwatchRect(2).center();
    QTest::mouseClick(f.list.viewport(), Qt::LeftButton, {}, onSwatch); // picking is off
    EXPECT_EQ(chooser.colorCalls, 0);
    f.list.SetColorPick(true);
    chooser.color = 0x00FF00;
    QTest::mouseClick(f.list.viewport(), Qt::LeftButton, {}, onSwatch);
    EXPECT_EQ(f.list.GetRecord(2)->color, 0x00FF00u);
    // Cancelled this time: row 2 must keep the colour chosen by the click before.
    chooser.color.reset();
    QTest::mouseClick(f.list.viewport(), Qt::LeftButton, {}, onSwatch);
    EXPECT_EQ(f.list.GetRecord(2)->color, 0x00FF00u);
    QTest::mouseClick(f.list.viewport(), Qt::LeftButton, {}, f.list.SwatchRect(3).center()); // no record
    // One request was answered and one cancelled. The click with picking off and the one on the
    // row without a record never reached the chooser.
    EXPECT_EQ(chooser.colorCalls, 2);
}
} // namespace
