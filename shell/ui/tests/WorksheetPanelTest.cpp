/*
 * Drives a worksheet tab bar through its public commands and checks after them that the visible
 * tabs and the stored settings still agree. The fixture is also the panel's owner, so the panel
 * reaches the fixture's settings and fake console through the owner interface, and a test can
 * prepare or inspect them directly. A test first fills the settings if it needs to, then calls
 * Reset or LoadTabs to build the tabs, and only then adds, deletes or renames. Each test gets a
 * new fixture, so no numbering or settings carry over.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QTabBar>

#include "CWorksheetPanel.h"
#include "CWorksheetRenameDlg.h"
#include "FakeControlChooser.h"
#include "FakeScriptConsoleServices.h"
#include "QtTestEnvironment.h"
#include "RegData.h"
#include "WorksheetLists.h"

namespace {

// The panel in a main window of its own, on settings of its own, without a
// document.
class WorksheetPanelTest : public testing::Test, public WorksheetPanelOwner {
protected:
    void SetUp() override {
        // The window becomes the panel's Qt parent and deletes it, so the fixture keeps a plain
        // pointer and must not delete it.
        panel = new CWorksheetPanel(&window);
        window.addDockWidget(Qt::BottomDockWidgetArea, panel);
        panel->SetOwner(this);
        window.resize(800, 600);
        // A child widget counts as visible only while its window is shown; without this the
        // isVisible checks would say nothing about the panel itself.
        window.show();
    }
    RegData& WorksheetSettings() override { return settings; }
    LumbrixDocViews* WorksheetDocViews() override { return nullptr; }
    ScriptConsoleServices& WorksheetConsole() override { return console; }

    std::vector<std::string> TabTexts() const {
        std::vector<std::string> texts;
        for (int i = 0; i < panel->Tabs()->count(); ++i)
            texts.push_back(panel->Tabs()->tabText(i).toStdString());
        return texts;
    }
    // Read from the settings, where TabTexts reads the widget, so comparing both catches a change
    // that reached only one of them.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const WindowMap& map : settings.viewMaps)
            names.push_back(map.name);
        return names;
    }
    // The four lists hold one entry per tab.
    void ExpectListsFollowTabs() const {
        EXPECT_TRUE(WorksheetListsProblem(settings, 0).empty()) << WorksheetListsProblem(settings, 0);
        // Lists that agree with each other could still be out of step with the bar, hence the
        // separate count.
        EXPECT_EQ(settings.viewMaps.size(), static_cast<size_t>(panel->Tabs()->count()));
    }

    QMainWindow window;
    CWorksheetPanel* panel = nullptr;
    RegData settings;
    FakeScriptConsoleServices console;
};

TEST_F(WorksheetPanelTest, NewWorksheetsAreNumberedOnFromTheReset) {
    settings.AddWorksheet("old");
    settings.AddWorksheet("older");
    panel->Reset();
    EXPECT_TRUE(panel->IsCreated());
    EXPECT_FALSE(panel->isVisible()) << "a single worksheet keeps the bar hidden";
    EXPECT_EQ(TabTexts(), std::vector<std::string>{"Worksheet 1"});
    EXPECT_EQ(Names(), std::vector<std::string>{"Worksheet 1"});
    ExpectListsFollowTabs();

    // Marks the first worksheet before the copy, so that the equality below does not merely
    // compare two untouched entries.
    settings.auxViewMaps[0].views[kAuxComments] = NewViewPlacement({}, kShowStateShown);
    panel->NewWorksheet();
    EXPECT_EQ(TabTexts(), (std::vector<std::string>{"Worksheet 1", "Worksheet 2"}));
    EXPECT_EQ(panel->Tabs()->currentIndex(), 1);
    EXPECT_EQ(settings.auxViewMaps[1], settings.auxViewMaps[0]) << "a copy of the worksheet shown";
    ExpectListsFollowTabs();

    // Deleting does not give a number back: with "Worksheet 2" gone, the next one is 3, though
    // only one tab is left.
    panel->DeleteWorksheet();
    panel->NewWorksheet();
    EXPECT_EQ(TabTexts(), (std::vector<std::string>{"Worksheet 1", "Worksheet 3"}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Worksheet 1", "Worksheet 3"}));
    ExpectListsFollowTabs();
}

TEST_F(WorksheetPanelTest, LoadedWorkspaceNamesAnUnnamedWorksheetByItsPosition) {
    for (const char* name : {"Calls", "", "Radio"})
        settings.AddWorksheet(name);
    // The empty name at index 1 becomes "Worksheet 2". Named worksheets count too, so the running
    // number is 3 and the next new one gets 4.
    panel->LoadTabs(3);
    EXPECT_EQ(TabTexts(), (std::vector<std::string>{"Calls", "Worksheet 2", "Radio"}));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->RunningNumber(), 3);
    panel->NewWorksheet();
    EXPECT_EQ(TabTexts().back(), "Worksheet 4");
}

TEST_F(WorksheetPanelTest, DeletingTheLastSelectsTheOneBefore) {
    for (const char* name : {"a", "b", "c"})
        settings.AddWorksheet(name);
    settings.auxViewMaps[2].views[kAuxTclEditor] = NewViewPlacement({}, kShowStateShown);
    console.hasDocument = true;
    panel->LoadTabs(3);
    // Deletion acts on the current tab. With index 2 of three removed, nothing follows it, so the
    // selection falls back to index 1.
    panel->SelectTab(2);
    panel->DeleteWorksheet();
    EXPECT_EQ(TabTexts(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(panel->Tabs()->currentIndex(), 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(console.log.Called("OnCloseDocument")) << "the console went with its worksheet";
    ExpectListsFollowTabs();

    // The middle one: the tab at its place is selected.
    panel->SelectTab(0);
    panel->DeleteWorksheet();
    EXPECT_EQ(TabTexts(), std::vector<std::string>{"b"});
    // The only worksheet stays.
    panel->DeleteWorksheet();
    EXPECT_EQ(TabTexts(), std::vector<std::string>{"b"});
    ExpectListsFollowTabs();
    EXPECT_TRUE(panel->isVisible()) << "deleting never hides the bar";
}

TEST_F(WorksheetPanelTest, RenameTakesAnyTextEvenAnEmptyOne) {
    panel->Reset();
    panel->NewWorksheet();
    FakeControlChooser chooser;
    // Answers the rename dialog in the user's place. The edit field is found by its object name,
    // the control ID written as a decimal number.
    chooser.dialogAnswer = [](QDialog& dialog) {
        dialog.findChild<QLineEdit*>(QString::number(CWorksheetRenameDlg::IDC_NAME))->setText("");
        dialog.accept();
    };
    panel->RenameWorksheet();
    EXPECT_EQ(TabTexts(), (std::vector<std::string>{"Worksheet 1", ""}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Worksheet 1", ""}));

    // Types a new text before cancelling, so a rename that ignored the cancel would show up as
    // "Uplink".
    chooser.dialogAnswer = [](QDialog& dialog) {
        dialog.findChild<QLineEdit*>(QString::number(CWorksheetRenameDlg::IDC_NAME))->setText("Uplink");
        dialog.reject();
    };
    panel->RenameWorksheet();
    EXPECT_EQ(TabTexts().back(), "") << "Cancel keeps the name";
    // Shows that the second rename really opened its dialog; otherwise the unchanged name would
    // prove nothing.
    EXPECT_EQ(chooser.dialogCalls, 2);
}

TEST_F(WorksheetPanelTest, ContextMenuGraysWhatCannotBeDone) {
    panel->Reset();
    // Builds a new menu on each call, so the result reflects the tabs at that moment. Comparing
    // the whole map also catches an added or missing command.
    auto states = [this] {
        std::map<int, bool> enabled;
        std::unique_ptr<QMenu> menu = panel->ContextMenu();
        for (QAction* action : menu->actions())
            enabled[action->data().toInt()] = action->isEnabled();
        return enabled;
    };
    EXPECT_EQ(states(), (std::map<int, bool>{{CWorksheetPanel::kCmdNew, true},
                                             {CWorksheetPanel::kCmdRename, true},
                                             {CWorksheetPanel::kCmdDelete, false}}));
    // Held in a local variable because the menu must outlive the triggering of its action.
    std::unique_ptr<QMenu> menu = panel->ContextMenu();
    menu->actions().front()->trigger(); // New Worksheet
    EXPECT_EQ(panel->Tabs()->count(), 2);
    EXPECT_TRUE(states()[CWorksheetPanel::kCmdDelete]);
}

} // namespace
