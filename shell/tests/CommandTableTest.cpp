/*
 * Checks that the application's menu bars, accelerator tables, toolbar list and command labels
 * agree with expected values and with each other. The helpers in front flatten or search MenuEntry
 * trees, so a test can compare one menu level as a plain list or walk the tree recursively.
 * Command ids tie the tables together: ids gathered from menus, toolbar and accelerators are
 * looked up again for their text, key or update rule. The tests share no state of their own and
 * can run in any order; each reads the tables afresh through their accessor functions.
 */
#include "CommandTable.h"
#include "CommandRules.h"
#include "MainCommandIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

std::vector<std::string> TopLevelTexts(MenuSet set) {
    std::vector<std::string> texts;
    for (const MenuEntry& e : MainMenuBar(set)) {
        texts.push_back(e.text);
    }
    return texts;
}

// Searches one level only, so nested popups are reached by calling it again on the children of the
// result. The text must match exactly, mnemonic ampersand included. The result points into entries
// and is valid only as long as that vector; the tests keep it past the statement that called
// MainMenuBar(), so they rely on the bar outliving the call.
const MenuEntry* FindPopup(const std::vector<MenuEntry>& entries, const std::string& text) {
    for (const MenuEntry& e : entries) {
        if (e.kind == MenuEntryKind::Popup && e.text == text) {
            return &e;
        }
    }
    return nullptr;
}

// A separator is given as 0, so comparing against a list of ids also proves where separators
// stand, or that there are none.
std::vector<int> ChildIds(const MenuEntry& popup) {
    std::vector<int> ids;
    for (const MenuEntry& e : popup.children) {
        ids.push_back(e.kind == MenuEntryKind::Separator ? 0 : e.id);
    }
    return ids;
}

// Recurses through all popup levels; where names the menu that holds the entries, so a failure can
// be located.
void CheckSeparators(const std::vector<MenuEntry>& entries, const std::string& where) {
    for (size_t i = 0; i < entries.size(); ++i) {
        const MenuEntry& e = entries[i];
        if (e.kind == MenuEntryKind::Separator) {
            EXPECT_NE(i, 0u) << where;
            // Compares i + 1 with the size, not i with size() - 1.
            EXPECT_NE(i + 1, entries.size()) << where;
            // EXPECT_NE does not leave the function, so a leading separator still gets here;
            // without this guard i - 1 would wrap around and index outside the vector.
            if (i > 0) {
                EXPECT_NE(entries[i - 1].kind, MenuEntryKind::Separator) << where;
            }
        }
        if (e.kind == MenuEntryKind::Popup) {
            EXPECT_FALSE(e.children.empty()) << e.text;
            CheckSeparators(e.children, e.text);
        }
    }
}

TEST(CommandTableTest, TopLevelMenusInOrder) {
    EXPECT_EQ(
        TopLevelTexts(MenuSet::Full),
        (std::vector<std::string>{"&File", "&Edit", "V&iew", "&Controls", "C&onfig", "&Tcl", "&Validation",
                                  "&Advanced", "E&xternal", "Tools", "&Window", "&Help"}));
    EXPECT_EQ(TopLevelTexts(MenuSet::FrameResource),
              (std::vector<std::string>{"&File", "&Edit", "V&iew", "&Controls", "C&onfig", "&Advanced",
                                        "E&xternal", "Tools", "&Window", "&Help"}));
    // The plain top-level items and the right-aligned Help menu.
    EXPECT_EQ(MainMenuBar(MenuSet::Full)[6].id, kCmdValidationMenu);
    EXPECT_EQ(MainMenuBar(MenuSet::Full)[8].id, kCmdExternalMenuFull);
    // Without the Tcl and Validation menus the external item moves from index 8 to index 6, and it
    // has a different id in this set.
    EXPECT_EQ(MainMenuBar(MenuSet::FrameResource)[6].id, kCmdExternalMenu);
    EXPECT_TRUE(MainMenuBar().back().rightAligned);
    EXPECT_FALSE(MainMenuBar().front().rightAligned);
}

TEST(CommandTableTest, SampleItemsCarryTheirTexts) {
    // Texts are compared raw: "&&" stands for a literal ampersand, the tab divides label from key
    // text, and the trailing blank of the throughput item belongs to its text.
    const std::pair<int, const char*> items[] = {
        {kCmdOpen, "&Open...\tCtrl+O"},
        {kCmdSaveLogAndFind, "Save Log && &Find..."},
        {kCmdZoomIn, "Zoom &In\tCtrl+'+'"},
        {kCmdDisconnect, "&Disconnect\tF5"},
        {kCmdSetFilter, "&Set Filter...\tCtrl+Alt+F"},
        {kCmdSetDefaultLogPath, "Set Default Log &Path for Save / Quick Save..."},
        {kCmdOptAddThroughputInfo, "[Option] Add throughput Lumbrix information "},
        {kCmdEmGraph, "Graph"},
        {kCmdKdwpChannelOff, "KDWP Channel (Switch O&ff)"},
        {kCmdKeyboardMap, "Keyboard Map\tCtrl+Alt+K"},
        {kCmdSmartPhoneLogging, "Config Smart Phone Logging ..."},
        {kCmdAbout, "&About ..."},
    };
    for (const auto& [id, text] : items) {
        const MenuEntry* entry = FindMenuCommand(MainMenuBar(), id);
        // Fatal, because the entry is dereferenced next; the first missing item therefore ends the
        // whole test.
        ASSERT_NE(entry, nullptr) << id;
        EXPECT_EQ(entry->text, text);
    }
    // Items of the fuller set only.
    for (int id : {kCmdL1TraceView, kCmdTclEditor, kCmdModeDnt, kCmdTclRunScript, kCmdValidationMenu,
                   kCmdShowEvvWindow, kCmdL2CoproFilter, kCmdAstChannel, kCmdUplift, kCmdOptShowL1TimeInfo}) {
        // Checked in both directions: an item that leaks into the frame menu fails just like one
        // missing from the fuller set.
        EXPECT_NE(FindMenuCommand(MainMenuBar(MenuSet::Full), id), nullptr) << id;
        EXPECT_EQ(FindMenuCommand(MainMenuBar(MenuSet::FrameResource), id), nullptr) << id;
    }
    // Popups and their order.
    const MenuEntry* controls = FindPopup(MainMenuBar(), "&Controls");
    ASSERT_NE(controls, nullptr);
    const MenuEntry* mode = FindPopup(controls->children, "&Mode");
    ASSERT_NE(mode, nullptr);
    // The list ends with kCmdModeDnt, which the loop above requires to be absent from
    // FrameResource, so this also pins the default argument of MainMenuBar to a bar with the
    // fuller items.
    EXPECT_EQ(ChildIds(*mode),
              (std::vector<int>{kCmdModeReplay, kCmdModeLogging, kCmdModeHalvexUt, kCmdModeUnitTestOnTarget,
                                kCmdModeL1Validation, kCmdModeSplitSystem, kCmdModeDnt}));
    const MenuEntry* frameControls = FindPopup(MainMenuBar(MenuSet::FrameResource), "&Controls");
    ASSERT_NE(frameControls, nullptr);
    EXPECT_EQ(ChildIds(*FindPopup(frameControls->children, "&Mode")),
              (std::vector<int>{kCmdModeReplay, kCmdModeLogging, kCmdModeHalvexUt}));
    const MenuEntry* window = FindPopup(MainMenuBar(), "&Window");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(ChildIds(*window),
              (std::vector<int>{kCmdWindowCascade, kCmdWindowTileHorz, kCmdWindowTileVert}));
    const MenuEntry* config = FindPopup(MainMenuBar(), "C&onfig");
    ASSERT_NE(config, nullptr);
    const MenuEntry* options = FindPopup(config->children, "Options");
    ASSERT_NE(options, nullptr);
    EXPECT_TRUE(options->rightAligned);
    // The run-time menu builder's anchors exist in the fuller set.
    const MenuEntry* view = FindPopup(MainMenuBar(), "V&iew");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->children.front().text, "L1 Trace");
    const MenuEntry* advanced = FindPopup(MainMenuBar(), "&Advanced");
    ASSERT_NE(advanced, nullptr);
    const MenuEntry* em = FindPopup(advanced->children, "Engineering Mode");
    ASSERT_NE(em, nullptr);
    EXPECT_NE(FindPopup(em->children, "E&ngineering Mode Views"), nullptr);
    EXPECT_EQ(FindMenuCommand(em->children, kCmdEmConfiguration)->text, "Engineering Mode Configuration");
    // Recent lists carry four entries each.
    const MenuEntry* recent = FindMenuCommand(MainMenuBar(), kCmdRecentWorkspaceLast);
    ASSERT_NE(recent, nullptr);
    // The lookup by id is not limited to entries of kind Command; a recent list is found by its id
    // as well.
    EXPECT_EQ(recent->kind, MenuEntryKind::RecentList);
    EXPECT_EQ(recent->text, "Recent Wo&rkspaces");
    EXPECT_EQ(recent->listSize, 4);
}

TEST(CommandTableTest, MenusAreWellFormedWithoutDuplicateIds) {
    for (MenuSet set : {MenuSet::Full, MenuSet::FrameResource}) {
        CheckSeparators(MainMenuBar(set), "menu bar");
        const std::vector<int> ids = MenuCommandIds(MainMenuBar(set));
        // Fresh for each set, since the two menus share most of their ids and only a repeat within
        // one menu is an error.
        std::set<int> seen;
        for (int id : ids) {
            EXPECT_NE(id, 0);
            EXPECT_TRUE(seen.insert(id).second) << "duplicate id " << id;
        }
    }
    // The fuller set holds every item of the frame menu but the external anchor,
    // whose id differs.
    const std::vector<int> full = MenuCommandIds(MainMenuBar(MenuSet::Full));
    // One direction only: the fuller set may hold more ids than the frame menu. kCmdExternalMenu
    // is left out because the fuller set has kCmdExternalMenuFull in its place.
    for (int id : MenuCommandIds(MainMenuBar(MenuSet::FrameResource))) {
        if (id != kCmdExternalMenu) {
            EXPECT_NE(std::find(full.begin(), full.end(), id), full.end()) << id;
        }
    }
}

TEST(CommandTableTest, AcceleratorTables) {
    const std::vector<Accelerator>& frame = AcceleratorTable(kFrameAcceleratorTable);
    const std::vector<Accelerator>& bars = AcceleratorTable(kCommandBarAcceleratorTable);
    ASSERT_EQ(frame.size(), 28u);
    // Fatal, because the loop below indexes bars with the positions of frame. The shared 28
    // entries must come first and in the same order, which leaves index 28 for the additional one.
    ASSERT_EQ(bars.size(), frame.size() + 1);
    for (size_t i = 0; i < frame.size(); ++i) {
        EXPECT_EQ(bars[i].key, frame[i].key);
        EXPECT_EQ(bars[i].modifiers, frame[i].modifiers);
        EXPECT_EQ(bars[i].id, frame[i].id);
    }
    EXPECT_EQ(bars.back().key, AccelKey::U);
    EXPECT_EQ(bars.back().modifiers, kAccelCtrl);
    EXPECT_EQ(bars.back().id, kCmdDisplayUnicodeString);
    // An id without a table gives an empty list, not a failure.
    EXPECT_TRUE(AcceleratorTable(131).empty());

    // Ctrl+U only in 128; no key twice in a table.
    std::set<std::pair<AccelKey, uint8_t>> keys;
    // Key and modifiers together must be unique; the same key may return with other modifiers, as
    // Ctrl+O and Ctrl+Alt+O do.
    for (const Accelerator& a : frame) {
        EXPECT_NE(a.id, kCmdDisplayUnicodeString);
        EXPECT_TRUE(keys.insert({a.key, a.modifiers}).second) << AcceleratorText(a);
    }
    // Samples.
    std::map<std::string, int> byText;
    for (const Accelerator& a : frame) {
        byText[AcceleratorText(a)] = a.id;
    }
    // A text missing from the map is inserted by operator[] with id 0, so a lost accelerator shows
    // up as a mismatch of ids.
    EXPECT_EQ(byText["Ctrl+O"], kCmdChooseOpenLog);
    EXPECT_EQ(byText["Ctrl+Alt+O"], kCmdPsModuleStyle);
    EXPECT_EQ(byText["Alt+Backspace"], kCmdUndo);
    EXPECT_EQ(byText["Shift+Del"], kCmdCut);
    EXPECT_EQ(byText["Shift+F3"], kCmdFindPrevious);
    EXPECT_EQ(byText["F3"], kCmdFindNext);
    EXPECT_EQ(byText["Ctrl+Num +"], kCmdZoomIn);
    EXPECT_EQ(byText["Ctrl+Num -"], kCmdZoomOut);
    EXPECT_EQ(byText["Ctrl+Ins"], kCmdCopy);
}

TEST(CommandTableTest, MenuKeyTextsMatchTheAcceleratorTable) {
    // Key texts of menu items whose key the table binds otherwise: F5 is the
    // frame window's own key; Ctrl+O reaches the framework's open, not the
    // item; the zoom keys are the keypad's.
    const std::map<int, std::string> otherwise = {
        {kCmdConnect, "F5"},        {kCmdDisconnect, "F5"},      {kCmdOpen, "Ctrl+O"},
        {kCmdZoomIn, "Ctrl+Num +"}, {kCmdZoomOut, "Ctrl+Num -"},
    };
    const std::vector<Accelerator>& table = AcceleratorTable(kFrameAcceleratorTable);
    int checked = 0;
    // For each command with a key text, the part after the tab must be the text of an accelerator
    // bound to the same id. "Zoom &In\tCtrl+'+'" yields the key "Ctrl+'+'", but the map replaces
    // it, and the table is searched for "Ctrl+Num +".
    for (int id : MenuCommandIds(MainMenuBar())) {
        const MenuEntry* entry = FindMenuCommand(MainMenuBar(), id);
        const size_t tab = entry->text.find('\t');
        if (entry->kind != MenuEntryKind::Command || tab == std::string::npos) {
            continue;
        }
        const std::string key = entry->text.substr(tab + 1);
        const auto special = otherwise.find(id);
        // Connect, disconnect and open have only their displayed key compared, and skip the table
        // lookup and the count. The two zoom items fall through, because the table does bind them,
        // under another text.
        if (special != otherwise.end() && special->first != kCmdZoomIn && special->first != kCmdZoomOut) {
            EXPECT_EQ(key, special->second);
            continue;
        }
        const std::string expected = special != otherwise.end() ? special->second : key;
        // Id and text must match in the same row. Any row will do, so a command may have further
        // keys that its menu text does not show.
        const bool bound = std::any_of(table.begin(), table.end(), [&](const Accelerator& a) {
            return a.id == id && AcceleratorText(a) == expected;
        });
        EXPECT_TRUE(bound) << entry->text;
        ++checked;
    }
    // Keeps the test from passing without having compared anything, for instance if key texts were
    // no longer divided by a tab.
    EXPECT_GT(checked, 0);
}

TEST(CommandTableTest, MainToolbarSequence) {
    // The order counts, and 0 marks a gap between button groups, so it is skipped wherever ids are
    // looked up.
    EXPECT_EQ(
        MainToolbarButtons(),
        (std::vector<int>{40008, 40420, 57604, 40058, 40175, 57635, 57634, 57637, 40061, 40181, 0,     40012,
                          40013, 32777, 40167, 32779, 32775, 32776, 0,     40092, 40422, 40094, 40423, 0,
                          2020,  32771, 40143, 40142, 40141, 40184, 40194, 0,     40264, 40273, 40265}));
    for (int id : MainToolbarButtons()) {
        if (id != 0) {
            // CommandLabel returns an empty string for an id it does not know, so this proves that
            // each button has a label.
            EXPECT_FALSE(CommandLabel(id).empty()) << id;
        }
    }
}

TEST(CommandTableTest, EveryCommandHasARuleOrIsDocumentedWithout) {
    std::set<int> ids;
    for (MenuSet set : {MenuSet::Full, MenuSet::FrameResource}) {
        for (int id : MenuCommandIds(MainMenuBar(set))) {
            ids.insert(id);
        }
    }
    for (int id : MainToolbarButtons()) {
        if (id != 0) {
            ids.insert(id);
        }
    }
    // This table is enough: AcceleratorTables checks that it repeats the frame table and adds one
    // entry.
    for (const Accelerator& a : AcceleratorTable(kCommandBarAcceleratorTable)) {
        ids.insert(a.id);
    }
    // A default context will do, as only hasUpdateRule is read from the result and not the state
    // computed for the command.
    const CommandContext context;
    for (int id : ids) {
        const bool rule = EvaluateCommand(id, context).hasUpdateRule;
        const bool without = IsKnownWithoutUpdateRule(id);
        // Exactly one of the two must hold. Both true means a stale entry in the list of commands
        // without a rule; both false means a command was added to a table without a rule or a
        // listing.
        EXPECT_TRUE(rule != without) << id
                                     << (rule ? " has a rule and is listed without one" : " is unknown");
    }
}

TEST(CommandTableTest, LabelsStripMnemonicsAndKeys) {
    // A doubled ampersand shrinks to one, a single one is dropped, and the tab with what follows
    // is cut off. A lone "&" leaves nothing.
    EXPECT_EQ(StripMenuText("Save Log && &Find..."), "Save Log & Find...");
    EXPECT_EQ(StripMenuText("&Set Filter...\tCtrl+Alt+F"), "Set Filter...");
    EXPECT_EQ(StripMenuText("&"), "");
    EXPECT_EQ(CommandLabel(kCmdSaveLogAsQuick), "Save Log As (Quick)");
    EXPECT_EQ(CommandLabel(kCmdClearAll), "Clear All");
    EXPECT_EQ(CommandLabel(kCmdEngineeringMode), "Engineering Mode");
    // This id belongs to the frame menu, so labels must be found for more than the ids of the
    // fuller set.
    EXPECT_EQ(CommandLabel(kCmdExternalMenu), "External");
    EXPECT_EQ(CommandLabel(12345), "");
}

} // namespace
