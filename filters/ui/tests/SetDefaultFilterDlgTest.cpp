// "Default Filter List" offscreen: the tree's groups, ticking and "&Set",
// "Clear &All", a remembered selection and an import.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <cstdlib>
#include <string>
#include <vector>

#include "CSetDefaultFilterDlg.h"
#include "CommonHelpers.h"
#include "FilterItems.h"
#include "ProgramFolder.h"
#include "QtTestEnvironment.h"
#include "TargetTypeDB.h"
#include "TempDir.h"

namespace {

// The tests count on the order of these sections, since a selection is kept as zero-based
// positions in the file: B is 0, A is 1, "(PS) Radio" 2, "(MMI) Calls" 3, "(Top)" 4. B stands
// before A so that file order and sorted tree order differ. Moving or inserting a section means
// changing the positions the tests use.
const char kFile[] = "[DefaultFilter_B]\nMOD_MM = TRACE_ALLON\n"
                     "[A]\nMOD_RRC = TRACE_ALLON\n"
                     "[(PS) Radio]\nALL_SAP = 0\n"
                     "[(MMI) Calls]\nMOD_MM = TRACE_ALLOFF\n"
                     "[(Top)]\nL1_Filter = OFF\n"
                     "[A@V]\nMOD_MM = TRACE_ALLON\n";

// Each test gets a fresh dialog that is set up but not yet shown, so a test can still change its
// document or selection before calling Show().
class DefaultFilterDialog : public ::testing::Test {
protected:
    void SetUp() override {
        SetProgramFolder(folder.Path());
        ASSERT_TRUE(WriteWholeFile(folder.File("Lumbrix.ini"), kFile));
        // The handler captures this fixture, so TearDown has to take it out again before the
        // fixture is destroyed.
        SetCommonMessageBox([this](std::string_view text, std::string_view) { messages.emplace_back(text); });
        // The keys 1 and 2 are what the result is looked up by later: section A switches MOD_RRC
        // (1), section B MOD_MM (2).
        ps = {{1, Module("MOD_RRC")}, {2, Module("MOD_MM")}};
        saps = {{1, Sap("RRC_MM_SAP", 2)}};
        l1 = {L1Module("L1_SEARCH", 1, {{"SEARCH_H", 1}})};
        dialog.SetDocument(&db, &imported);
        dialog.SetFilterSources(&ps, &saps, &slavePs, &slaveSaps, &l1);
        dialog.SetLogSink([this](const std::string& line) { logged.push_back(line); });
    }
    void TearDown() override {
        SetCommonMessageBox({});
        ResetProgramFolder();
    }
    void Show() {
        dialog.show();
        QApplication::processEvents();
    }
    // Searches all levels for the exact text and gives the first match, or null. Tick uses the
    // result directly, so its name must be in the tree.
    QTreeWidgetItem* Item(const std::string& name) const {
        const auto found = dialog.Tree()->findItems(QString::fromStdString(name), Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.front();
    }
    void Tick(const std::string& name) { Item(name)->setCheckState(0, Qt::Checked); }
    void Press(int id) { QTest::mouseClick(dialog.Control<QPushButton>(id), Qt::LeftButton); }
    // The tree as text: each item, two blanks per level.
    std::string TreeText() const {
        std::string text;
        QTreeWidget* tree = dialog.Tree();
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* top = tree->topLevelItem(i);
            text += top->text(0).toStdString() + "\n";
            for (int j = 0; j < top->childCount(); ++j)
                text += "  " + top->child(j)->text(0).toStdString() + "\n";
        }
        return text;
    }

    TempDir folder;
    TargetTypeDB db;
    std::vector<std::string> imported;
    PsModuleMap ps, slavePs;
    PsSapMap saps, slaveSaps;
    std::vector<L1ModuleEntry> l1;
    std::vector<FilterSetting> filters;
    // Built from filters, which therefore has to be declared above it. Members are destroyed in
    // reverse order, so the dialog also goes before the database and the maps it was given.
    CSetDefaultFilterDlg dialog{filters};
    std::vector<std::string> messages;
    std::vector<std::string> logged;
};

TEST_F(DefaultFilterDialog, GroupsSortedNamesAndNoVariants) {
    Show();
    EXPECT_EQ(dialog.windowTitle(), "Default Filter List");
    // "A@V" has no line here, "(Top)" stands at the top level without a group, and "Import" is
    // present even with nothing under it.
    EXPECT_EQ(TreeText(), "(Top)\nMMI\n  (MMI) Calls\nPS\n  (PS) Radio\nOthers\n  A\n  B\nImport\n");
    // Groups have no check box.
    EXPECT_FALSE(dialog.GroupItem("Others")->flags() & Qt::ItemIsUserCheckable);
    // Qt draws a check box whenever this role holds a value, so clearing the flag alone would not
    // be enough.
    EXPECT_EQ(dialog.GroupItem("Others")->data(0, Qt::CheckStateRole), QVariant());
    EXPECT_TRUE(Item("A")->flags() & Qt::ItemIsUserCheckable);
    // The texts of the dialog.
    EXPECT_FALSE(dialog.findChildren<QLabel*>().isEmpty());
    bool instruction = false;
    for (QLabel* label : dialog.findChildren<QLabel*>())
        instruction = instruction || label->text() == "Please wake up\nthe target first\nbefore pressing\nthe \"set \" button.";
    EXPECT_TRUE(instruction);
    EXPECT_EQ(dialog.Control<QPushButton>(1)->text(), "&Set");
    EXPECT_EQ(dialog.Control<QPushButton>(2)->text(), "&Cancel");
    EXPECT_EQ(dialog.Control<QPushButton>(CSetDefaultFilterDlg::kImportId)->text(), "&Import...");
    EXPECT_EQ(dialog.Control<QPushButton>(CSetDefaultFilterDlg::kClearAllId)->text(), "Clear &All");
    // A look at it, as a person would.
    dialog.resize(520, 480);
    dialog.Tree()->expandAll();
    Tick("A");
    Tick("B");
    QApplication::processEvents();
    // Only the saving is checked; the picture is not compared with anything.
    EXPECT_TRUE(dialog.grab().save(QString::fromStdString(folder.File("default_filter_dialog.png")), "PNG"));
    // The variable names a folder in which a copy outlives the temporary one.
    if (const char* keep = std::getenv("LUMBRIX_KEEP_SCREENSHOTS"))
        dialog.grab().save(QString::fromUtf8(keep) + "/default_filter_dialog.png", "PNG");
}

TEST_F(DefaultFilterDialog, TickTwoAndSetLogsAndUnites) {
    Show();
    // Ticked in the opposite order to the tree, to show that the order of clicks does not matter.
    Tick("B");
    Tick("A");
    // In tree order, each followed by two blanks.
    EXPECT_EQ(dialog.SelectedNamesText(), "A  B  ");
    Press(1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The blanks after the last name give way to a full stop: "A  B  " is logged as "A  B."
    EXPECT_EQ(logged, std::vector<std::string>{"Set default filter:  A  B."});
    EXPECT_TRUE(messages.empty());
    // A alone would turn on module 1 and B alone module 2, so both being on shows that the ticked
    // filters are united.
    EXPECT_EQ(dialog.Result().psModules.at(1).on, 1);
    EXPECT_EQ(dialog.Result().psModules.at(2).on, 1);
    // The selection is the positions in the list: B is section 0, A section 1.
    EXPECT_EQ(dialog.Selection(), (std::vector<int>{1, 0}));
}

TEST_F(DefaultFilterDialog, NothingTickedKeepsTheDialogOpen) {
    Show();
    Press(1);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(messages, std::vector<std::string>{"You didn't select any default filter."});
    EXPECT_TRUE(logged.empty());
}

TEST_F(DefaultFilterDialog, ClearAllEmptiesTheSelectedNames) {
    Show();
    Tick("A");
    Tick("(Top)");
    EXPECT_EQ(dialog.SelectedNamesText(), "(Top)  A  ");
    Press(CSetDefaultFilterDlg::kClearAllId);
    EXPECT_EQ(dialog.SelectedNamesText(), "");
    EXPECT_TRUE(dialog.TickedPositions().empty());
}

TEST_F(DefaultFilterDialog, ARememberedSelectionComesBackTickedAndExpanded) {
    dialog.SetSelection({3}); // "(MMI) Calls"
    Show();
    EXPECT_EQ(Item("(MMI) Calls")->checkState(0), Qt::Checked);
    EXPECT_TRUE(dialog.GroupItem("MMI")->isExpanded());
    // Only the group holding a ticked item is opened.
    EXPECT_FALSE(dialog.GroupItem("Others")->isExpanded());
    EXPECT_EQ(dialog.SelectedNamesText(), "(MMI) Calls  ");
}

TEST_F(DefaultFilterDialog, AnImportGoesUnderImport) {
    Show();
    TempDir other;
    const std::string path = other.File("extra.ini");
    ASSERT_TRUE(WriteWholeFile(path, "[Z]\nMOD_RRC = TRACE_ALLON\n[Z@V]\nMOD_MM = TRACE_ALLON\n"));
    dialog.ImportFile(path);
    // The path arrives in the fixture's own vector, through the pointer given to SetDocument.
    EXPECT_EQ(imported, std::vector<std::string>{path});
    QTreeWidgetItem* group = dialog.GroupItem("Import");
    // Stops the test here if the count is wrong, because child(0) below would be null for an empty
    // group. "Z@V" is left out, as variants are in the other groups.
    ASSERT_EQ(group->childCount(), 1);
    // The label is "#", the file name without its folder, "_" and the section name.
    EXPECT_EQ(group->child(0)->text(0), "#extra.ini_Z");
    EXPECT_TRUE(group->isExpanded());
}

TEST_F(DefaultFilterDialog, WithoutADocumentTheTreeStaysEmpty) {
    // Replaces the document from SetUp while the filter sources stay set; without it not even the
    // group items appear.
    dialog.SetDocument(nullptr, nullptr);
    Show();
    EXPECT_EQ(dialog.Tree()->topLevelItemCount(), 0);
}

} // namespace
