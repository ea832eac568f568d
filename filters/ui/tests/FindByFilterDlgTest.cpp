// "Find By Filter" offscreen: the controls per view kind, the combine
// buttons, Cancel putting the opening back, groups (load, rename), the
// setting conditions and the criterion evaluation without the window.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "CEditListBox.h"
#include "CFindByFilterDlg.h"
#include "CommonHelpers.h"
#include "QtTestEnvironment.h"
#include "TempDir.h"

namespace {

// Drives one find dialog through its controls, without exec(), and reads the outcome from
// containers the fixture owns. Open hands the dialog the search context, pointers to those
// containers and the setting stores, then shows it; done() with a result code ends a round, and a
// test may open the same dialog again. Message box texts land in messages, so a test can compare
// the whole list and so also prove that nothing else was reported. The dialog is declared last and
// is therefore destroyed before the containers it points to.
class FindByFilterDialog : public ::testing::Test {
protected:
    void SetUp() override {
        SetCommonMessageBox([this](std::string_view text, std::string_view) { messages.emplace_back(text); });
    }
    // The hook captures this fixture, so it has to be replaced before the fixture goes away.
    void TearDown() override { SetCommonMessageBox({}); }

    void Open(int kind, const std::string& text = "abc") {
        // The opening criterion is the fixture's, not dialog.criterion, so a second Open in a test
        // does not continue from what the dialog held last.
        dialog.SetSearchContext(kind, 1, 0, 0, 1, text, criterion);
        dialog.SetConditionStore(&history, &conditions, &codes, &groups);
        dialog.SetSettingStores({nullptr, nullptr, &store, &changed}, {},
                                kind == 2 ? dir.File("FindByFilter_PS.ini") : std::string());
        dialog.show();
    }
    QPushButton* Button(int id) { return dialog.Control<QPushButton>(id); }
    void SetFind(const char* text) { dialog.Control<QComboBox>(CFindByFilterDlg::IDC_FIND)->setEditText(text); }
    QTreeWidget* List() { return dialog.Control<QTreeWidget>(CFindByFilterDlg::IDC_CONDITIONS); }

    TempDir dir;
    std::vector<std::string> history, conditions, codes, messages;
    FindByFilterGroups groups;
    std::map<std::string, PsFindSet> store;
    std::map<std::string, int32_t> changed;
    std::string criterion;
    CFindByFilterDlg dialog;
};

TEST_F(FindByFilterDialog, PlainKindsHideTheSearchOptionsAndCannotExport) {
    for (int kind : {1, 3}) {
        Open(kind);
        EXPECT_FALSE(dialog.findChild<QWidget*>("findIn")->isVisible()) << kind;
        EXPECT_FALSE(dialog.findChild<QWidget*>("timeGroup")->isVisible()) << kind;
        EXPECT_FALSE(dialog.findChild<QWidget*>("rangeGroup")->isVisible()) << kind;
        EXPECT_FALSE(Button(CFindByFilterDlg::IDC_EXPORT)->isEnabled()) << kind;
        EXPECT_FALSE(Button(CFindByFilterDlg::IDC_FIND_ALL)->isVisible()) << kind;
        EXPECT_FALSE(dialog.Control<QCheckBox>(CFindByFilterDlg::IDC_SETTING)->isEnabled()) << kind;
        dialog.done(CFindByFilterDlg::kCancel);
    }
    // isVisible() is also false for any child of a hidden window; the positive checks for kind 2
    // show that the false results above come from the kind.
    Open(2);
    EXPECT_TRUE(dialog.findChild<QWidget*>("findIn")->isVisible());
    EXPECT_FALSE(dialog.findChild<QWidget*>("timeGroup")->isVisible());
    EXPECT_TRUE(dialog.findChild<QWidget*>("rangeGroup")->isVisible());
    EXPECT_TRUE(Button(CFindByFilterDlg::IDC_EXPORT)->isEnabled());
    EXPECT_TRUE(dialog.Control<QCheckBox>(CFindByFilterDlg::IDC_ELEMENT)->isEnabled());
}

TEST_F(FindByFilterDialog, CombiningThenCancelPutsTheOpeningBackWhileASavedGroupStays) {
    Open(2);
    EXPECT_TRUE(Button(CFindByFilterDlg::IDC_ADD)->isVisible());
    EXPECT_FALSE(Button(CFindByFilterDlg::IDC_AND)->isVisible());
    // QAbstractButton::click() needs the button enabled, not visible, so the hidden button can be
    // reached this way.
    Button(CFindByFilterDlg::IDC_AND)->click(); // hidden, acts as ADD
    EXPECT_EQ(dialog.Control<QLineEdit>(CFindByFilterDlg::IDC_CRITERION)->text(), "0");
    EXPECT_TRUE(Button(CFindByFilterDlg::IDC_AND)->isVisible());
    SetFind("def");
    Button(CFindByFilterDlg::IDC_OR_NOT)->click();
    // Operands are condition codes: "abc" got 0 and "def" got 1. OR NOT joins the old criterion
    // "0" with "!1" and puts parentheses around the pair.
    EXPECT_EQ(dialog.Control<QLineEdit>(CFindByFilterDlg::IDC_CRITERION)->text(), "(0|!1)");
    ASSERT_EQ(List()->topLevelItemCount(), 2);
    EXPECT_EQ(List()->topLevelItem(1)->text(1), "def");
    EXPECT_EQ(history.front(), "def");
    Button(CFindByFilterDlg::IDC_SAVE)->click();
    ASSERT_EQ(groups.count("undefined1"), 1u);

    dialog.done(CFindByFilterDlg::kCancel);
    EXPECT_EQ(dialog.result(), CFindByFilterDlg::kCancel);
    // The opening had no conditions, codes or criterion, so empty is the restored state. The saved
    // group is not rolled back.
    EXPECT_TRUE(conditions.empty());
    EXPECT_TRUE(codes.empty());
    EXPECT_EQ(dialog.criterion, "");
    EXPECT_EQ(groups.at("undefined1").criterion, "(0|!1)");

    // Find next keeps them.
    Open(2);
    // With no criterion yet, the first condition becomes "!0". Its text is the "abc" passed to
    // Open, not the "def" typed in the cancelled round.
    Button(CFindByFilterDlg::IDC_ADD_NOT)->click();
    dialog.done(CFindByFilterDlg::kFindNext);
    EXPECT_EQ(dialog.criterion, "!0");
    EXPECT_EQ(conditions, (std::vector<std::string>{"abc"}));
}

TEST_F(FindByFilterDialog, LoadAndRenameGroups) {
    // The criterion uses the codes "a" and "b", which pair by position with the conditions "x" and
    // "y". The last value, 1 here, is what checks the case box after loading.
    groups["g1"] = {"g1", "(a|b)", {"x", "y"}, {"a", "b"}, 1};
    groups["g2"] = {"g2", "a", {"x"}, {"a"}, 0};
    Open(2);
    auto* list = dialog.Control<CEditListBox>(CFindByFilterDlg::IDC_GROUPS);
    ASSERT_EQ(list->count(), 2);
    list->setCurrentRow(0);
    Button(CFindByFilterDlg::IDC_LOAD)->click();
    EXPECT_EQ(dialog.Control<QComboBox>(CFindByFilterDlg::IDC_FIND)->currentText(), "g1");
    EXPECT_EQ(dialog.Control<QLineEdit>(CFindByFilterDlg::IDC_CRITERION)->text(), "(a|b)");
    EXPECT_TRUE(dialog.Control<QCheckBox>(CFindByFilterDlg::IDC_CASE)->isChecked());
    EXPECT_EQ(List()->topLevelItemCount(), 2);

    // F2, a name another group has: the message, and the editing goes on.
    QTest::keyClick(list, Qt::Key_F2);
    // An item view creates its inline editor as a child of the viewport, so it is looked up there.
    auto* edit = list->viewport()->findChild<QLineEdit*>();
    ASSERT_TRUE(edit && edit->isVisible());
    edit->setText("g2");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(messages, (std::vector<std::string>{"Group's name already exists"}));
    EXPECT_TRUE(edit->isVisible());
    edit->setText("mine");
    QTest::keyClick(edit, Qt::Key_Return);
    // Renaming moves the entry to a new map key: the old key must be gone, not just the shown
    // caption changed.
    EXPECT_EQ(groups.count("g1"), 0u);
    ASSERT_EQ(groups.count("mine"), 1u);
    EXPECT_EQ(list->currentItem()->text(), "mine");
}

TEST_F(FindByFilterDialog, ASettingUsedByAGroupOutlivesItsCondition) {
    store["DefaultFilter_s"] = {};
    conditions = {"DefaultFilter_s"};
    codes = {"0"};
    criterion = "0";
    // The group names the same setting as the only condition. That reference has to keep the store
    // entry when the condition is deleted and kFindNext keeps the deletion.
    groups["g"] = {"g", "0", {"DefaultFilter_s"}, {"0"}, 0};
    Open(2);
    List()->topLevelItem(0)->setSelected(true);
    Button(CFindByFilterDlg::IDC_DELETE)->click();
    EXPECT_TRUE(conditions.empty());
    EXPECT_EQ(dialog.Control<QLineEdit>(CFindByFilterDlg::IDC_CRITERION)->text(), "");
    dialog.done(CFindByFilterDlg::kFindNext);
    EXPECT_EQ(store.count("DefaultFilter_s"), 1u);

    // Without a selection: the message.
    Open(2);
    Button(CFindByFilterDlg::IDC_DELETE)->click();
    // Comparing the whole list also shows that the earlier delete, made with a selection, gave no
    // message.
    EXPECT_EQ(messages, (std::vector<std::string>{"Please select a condition first."}));
}

TEST_F(FindByFilterDialog, EvaluatesWithTheStoresCodesWithoutAWindow) {
    codes = {"0", "1"};
    dialog.SetConditionStore(&history, &conditions, &codes, &groups);
    bool error = false;
    // Record 1 matches condition 1 and not condition 0, so "(0|1)" is true and "(0&1)" is false.
    const auto match = [](void*, int32_t record, int32_t condition) { return record == condition; };
    EXPECT_TRUE(dialog.EvaluateCriterion(nullptr, 1, "(0|1)", &error, match));
    EXPECT_FALSE(dialog.EvaluateCriterion(nullptr, 1, "(0&1)", &error, match));
    EXPECT_FALSE(error);
    // An unfinished criterion also returns false, so a caller must look at the error flag to tell
    // it from a record that does not match.
    EXPECT_FALSE(dialog.EvaluateCriterion(nullptr, 1, "(0&", &error, match));
    EXPECT_TRUE(error);
}

TEST_F(FindByFilterDialog, TheRangeEndFollowsTheLogUntilChanged) {
    dialog.SetLastIndex(100);
    EXPECT_EQ(dialog.rangeTo, 100);
    dialog.SetLastIndex(150);
    EXPECT_EQ(dialog.rangeTo, 150);
    // The end moved from 100 to 150 with the log. Once it is 40, a value other than the last
    // index, the new last index 200 leaves it alone.
    dialog.rangeTo = 40;
    dialog.SetLastIndex(200);
    EXPECT_EQ(dialog.rangeTo, 40);
}

} // namespace
