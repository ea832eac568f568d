/*
 * Checks the parts of the main menu that are built from the program's state: validation cases,
 * filter views, external tools and SIM entries. The fixture holds one set of inputs; a test may
 * change them, calls Build, and then looks up the popups by their exact text and compares texts
 * and command ids. Triggered items arrive at the command handler, which records their ids in run.
 * Several tests build more than once, as each build has to replace what the one before it left in
 * the same menu bar.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <optional>
#include <string>
#include <vector>

#include "DialogFrameRig.h"
#include "LoggingState.h"
#include "MainCommandIds.h"
#include "QtTestEnvironment.h"
#include "RuntimeMenus.h"

namespace {

// Null both when the text is not found and when the item is a plain one without a popup.
// FindMenuItem accepts a null menu, so calls can be nested: a missing outer popup gives null for
// the inner one too.
QMenu* PopupOf(const QWidget* menu, const char* text) {
    const int at = FindMenuItem(menu, QString::fromUtf8(text));
    return at < 0 ? nullptr : menu->actions()[at]->menu();
}

// Unlike PopupOf, this also finds items that open no popup.
QAction* ItemOf(const QWidget* menu, const char* text) {
    const int at = FindMenuItem(menu, QString::fromUtf8(text));
    return at < 0 ? nullptr : menu->actions()[at];
}

// (text, id) of a popup's items.
std::vector<std::pair<std::string, int>> Items(const QMenu* menu) {
    std::vector<std::pair<std::string, int>> items;
    // A missing popup reads as an empty list, so a comparison with the expected items fails
    // instead of crashing.
    if (!menu)
        return items;
    // An item that carries no data is listed with id 0.
    for (QAction* a : menu->actions())
        items.emplace_back(a->text().toStdString(), a->data().toInt());
    return items;
}

// The inputs start with everything switched on, so a test only has to change what it wants to be
// absent.
struct RuntimeMenusTest : testing::Test {
    RuntimeMenusTest() {
        inputs.hasDocument = true;
        inputs.mode = static_cast<int>(LiveMode::L1Validation);
        inputs.state = static_cast<int>(LiveState::Connected);
        inputs.multiFilterMode = true;
        inputs.filters = {{"Default", 0}, {"Radio", 1}};
        inputs.simCount = 2;
        // A name in the form "[GSM]Case 1" goes into a popup GSM as "Case 1", while "Plain" stands
        // directly in the menu. The ids count across both kinds: 50001, 50002, then 50003 for
        // "Plain".
        inputs.validationNames = {"[GSM]Case 1", "[GSM]Case 2", "Plain"};
        runtime().SetCommandHandler([this](int id) { run.push_back(id); });
    }
    RuntimeMenus& runtime() { return rig.frame.Runtime(); }
    QMenuBar* bar() { return rig.frame.menuBar(); }
    // nullopt means that there is no file of external commands, which differs from a list without
    // entries. The inputs are read anew at each call, so changes made between two builds take
    // effect.
    void Build(const std::optional<std::vector<ExternalMenuCommand>>& external) {
        runtime().Build(bar(), inputs, inserter, external);
    }

    DialogFrameRig rig;
    RuntimeMenuInputs inputs;
    GroupingValidationInserter inserter;
    std::vector<int> run;
    // The "(o)" in front of the first name does not appear in the menu: the items read "Viewer"
    // and "Mapper", with ids 51400 and 51401.
    std::vector<ExternalMenuCommand> external = {{"(o)Viewer", {}, {}}, {"Mapper", {}, {}}};
};

TEST_F(RuntimeMenusTest, FindMenuItemMatchesExactText) {
    EXPECT_GE(FindMenuItem(bar(), "V&iew"), 0);
    // The ampersand that marks the shortcut key is part of the text, and case counts as well.
    EXPECT_EQ(FindMenuItem(bar(), "View"), -1);
    EXPECT_EQ(FindMenuItem(bar(), "v&iew"), -1);
    EXPECT_EQ(FindMenuItem(nullptr, "V&iew"), -1);
}

TEST_F(RuntimeMenusTest, BuildsEveryRuntimePart) {
    Build(external);
    QMenu* validation = PopupOf(bar(), "&Validation");
    ASSERT_NE(validation, nullptr);
    EXPECT_EQ(Items(PopupOf(validation, "GSM")),
              (std::vector<std::pair<std::string, int>>{{"Case 1", 50001}, {"Case 2", 50002}}));
    EXPECT_EQ(ItemOf(validation, "Plain")->data().toInt(), 50003);

    QMenu* view = PopupOf(bar(), "V&iew");
    EXPECT_EQ(Items(PopupOf(view, "L1 Trace")),
              (std::vector<std::pair<std::string, int>>{
                  {"L1 (Integrated)", kCmdL1TraceView}, {"L1 (Default)", 51300}, {"L1 (Radio)", 51301}}));
    EXPECT_EQ(Items(PopupOf(view, "PS Integrated")),
              (std::vector<std::pair<std::string, int>>{
                  {"PS (Integrated)", kCmdPsIntegratedView}, {"PS (Default)", 51200}, {"PS (Radio)", 51201}}));
    EXPECT_EQ(Items(PopupOf(bar(), "E&xternal")),
              (std::vector<std::pair<std::string, int>>{{"Viewer", 51400}, {"Mapper", 51401}}));
    QMenu* advanced = PopupOf(bar(), "&Advanced");
    EXPECT_EQ(Items(PopupOf(advanced, "Tx Power")),
              (std::vector<std::pair<std::string, int>>{{"SIM 1", 52060}, {"SIM 2", 52061}}));
    EXPECT_EQ(Items(PopupOf(PopupOf(advanced, "Engineering Mode"), "Engineering Mode Configuration")),
              (std::vector<std::pair<std::string, int>>{{"SIM 1", 40387}, {"SIM 2", 40388}}));

    // The items are the frame's commands and reach the handler.
    ASSERT_NE(rig.frame.Menus().Action(51301), nullptr);
    EXPECT_TRUE(rig.frame.Menus().IsConnected(52061));
    rig.frame.Menus().Action(51301)->trigger();
    rig.frame.Menus().Action(40388)->trigger();
    // The ids arrive in the order of the triggers, one entry for each.
    EXPECT_EQ(run, (std::vector<int>{51301, 40388}));
}

TEST_F(RuntimeMenusTest, WithoutTheFileExternalAndSimEntriesStayAsTheyWere) {
    // Both items are taken before the build, so that comparing pointers afterwards shows they were
    // kept and not replaced by new ones with the same text.
    QAction* externalItem = ItemOf(bar(), "E&xternal");
    QAction* txPower = ItemOf(PopupOf(bar(), "&Advanced"), "Tx Power");
    Build(std::nullopt);
    EXPECT_EQ(ItemOf(bar(), "E&xternal"), externalItem);
    EXPECT_EQ(ItemOf(PopupOf(bar(), "&Advanced"), "Tx Power"), txPower);
    // The inputs still ask for two SIMs; it is the missing file that leaves this item without a
    // popup.
    EXPECT_EQ(txPower->menu(), nullptr);
    // The earlier parts were built.
    EXPECT_NE(PopupOf(bar(), "&Validation"), nullptr);
}

TEST_F(RuntimeMenusTest, SingleFilterModeAndOtherModesGivePlainItems) {
    // The first build, with all inputs on, gives the second one popups and commands to take away.
    Build(external);
    inputs.multiFilterMode = false;
    inputs.mode = static_cast<int>(LiveMode::Logging);
    inputs.simCount = 0;
    Build(external);
    QMenu* view = PopupOf(bar(), "V&iew");
    QAction* l1 = ItemOf(view, "L1 Trace");
    ASSERT_NE(l1, nullptr);
    EXPECT_EQ(l1->menu(), nullptr);
    // The plain item must also be the one the frame finds by id, not a leftover beside it.
    EXPECT_EQ(l1, rig.frame.Menus().Action(kCmdL1TraceView));
    // The popup itself stays in the bar and only loses its items, although the inputs still hold
    // three validation names.
    EXPECT_TRUE(PopupOf(bar(), "&Validation")->actions().isEmpty());
    EXPECT_TRUE(PopupOf(PopupOf(bar(), "&Advanced"), "Tx Power")->actions().isEmpty());
    // The items of the earlier build are no longer the frame's.
    EXPECT_EQ(rig.frame.Menus().Action(51301), nullptr);
    EXPECT_EQ(rig.frame.Menus().Action(52061), nullptr);
    EXPECT_EQ(rig.frame.Menus().Action(50001), nullptr);
}

TEST_F(RuntimeMenusTest, ThreeBuildsLeaveOneSetOfPopups) {
    Build(external);
    // The search goes through all levels below the frame, so an old popup that was taken out of
    // its menu but still belongs to the frame would raise the count.
    const int popupsAfterOne = static_cast<int>(rig.frame.findChildren<QMenu*>().size());
    Build(external);
    Build(external);
    EXPECT_EQ(static_cast<int>(rig.frame.findChildren<QMenu*>().size()), popupsAfterOne);
    int validationMenus = 0;
    for (QAction* top : bar()->actions())
        validationMenus += top->text() == "&Validation";
    EXPECT_EQ(validationMenus, 1);
    EXPECT_EQ(Items(PopupOf(bar(), "E&xternal")).size(), 2u);
    EXPECT_EQ(Items(PopupOf(PopupOf(bar(), "V&iew"), "L1 Trace")).size(), 3u);
    ASSERT_NE(rig.frame.Menus().Action(51300), nullptr);
    // One trigger must give one entry in run; a handler connected again by each build would give
    // three.
    rig.frame.Menus().Action(51300)->trigger();
    EXPECT_EQ(run, std::vector<int>{51300});
}

TEST_F(RuntimeMenusTest, NoDocumentOrNoAnchorChangesNothing) {
    inputs.hasDocument = false;
    Build(external);
    EXPECT_EQ(PopupOf(bar(), "&Validation"), nullptr);

    inputs.hasDocument = true;
    // A bar with nothing but the View menu and a single item in it. Although "L1 Trace" can be
    // found there, it must not get a popup.
    QMenuBar other;
    other.addMenu(QStringLiteral("V&iew"))->addAction(QStringLiteral("L1 Trace"));
    runtime().Build(&other, inputs, inserter, external);
    EXPECT_EQ(PopupOf(&other, "V&iew")->actions()[0]->menu(), nullptr);
}

} // namespace
