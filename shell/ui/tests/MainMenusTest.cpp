/*
 * Checks the main frame's menus and toolbar, built on a bare QMainWindow, against the tables that
 * describe them. Items are found by command id, and the menu bar and the toolbar must hold the
 * same QAction that the lookup returns. An action is enabled only when the rule for its command
 * allows it in the given context and a handler is connected. UpdateCommandStates carries both into
 * the actions, so the tests call it again after each change to the context or the connections.
 */
#include "MainMenus.h"

#include "LoggingState.h"
#include "MainCommandIds.h"
#include "QtTestEnvironment.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Gives the text as a std::string, so it compares directly with the table's text and prints
// readably when a check fails.
std::string Utf8(const QString& text) {
    return text.toUtf8().toStdString();
}

// Compares a built menu level with the table, item by item.
void ExpectMenuMatches(const QList<QAction*>& built, const std::vector<MenuEntry>& table,
                       const MainMenus& menus, const std::string& where) {
    // Fatal, because the loop indexes the table by the position in the built list. It ends only
    // this level; a caller further up goes on with its remaining items.
    ASSERT_EQ(built.size(), static_cast<int>(table.size())) << where;
    for (int i = 0; i < built.size(); ++i) {
        const QAction* action = built[i];
        const MenuEntry& entry = table[static_cast<size_t>(i)];
        switch (entry.kind) {
        case MenuEntryKind::Separator:
            EXPECT_TRUE(action->isSeparator()) << where << " #" << i;
            break;
        case MenuEntryKind::Command:
            EXPECT_EQ(Utf8(action->text()), entry.text) << where;
            EXPECT_EQ(action->data().toInt(), entry.id) << entry.text;
            // The lookup must return this very action, not another one with the same text, or
            // enabling by id would miss the item on screen.
            EXPECT_EQ(menus.Action(entry.id), action) << entry.text;
            break;
        case MenuEntryKind::Popup:
            ASSERT_NE(action->menu(), nullptr) << entry.text;
            EXPECT_EQ(Utf8(action->text()), entry.text);
            // Goes down one level, with the popup's own text as the place named in failures.
            ExpectMenuMatches(action->menu()->actions(), entry.children, menus, entry.text);
            break;
        case MenuEntryKind::RecentList:
            ASSERT_NE(action->menu(), nullptr) << entry.text;
            EXPECT_EQ(Utf8(action->text()), entry.text);
            EXPECT_EQ(action->menu(), menus.RecentMenu(entry.id));
            // A recent list takes consecutive ids from entry.id: with a size of 4, the ids
            // entry.id to entry.id + 3. The fatal size check keeps the index below in range.
            ASSERT_EQ(action->menu()->actions().size(), entry.listSize);
            for (int k = 0; k < entry.listSize; ++k) {
                EXPECT_EQ(menus.Action(entry.id + k), action->menu()->actions()[k]);
            }
            break;
        }
    }
}

// The window is declared first, so the menus are destroyed before the window they were built on.
class MainMenusTest : public testing::Test {
protected:
    void SetUp() override { menus.Build(&window); }

    QMainWindow window;
    MainMenus menus;
};

TEST_F(MainMenusTest, MenuBarFollowsTheTable) {
    ExpectMenuMatches(window.menuBar()->actions(), MainMenuBar(MenuSet::Full), menus, "menu bar");
    EXPECT_EQ(Utf8(window.menuBar()->actions().first()->text()), "&File");
}

// Builds its own window, since the fixture has already built the full set on its one.
TEST(MainMenusSetTest, FrameResourceMenu) {
    QMainWindow window;
    MainMenus menus;
    menus.Build(&window, nullptr, MenuSet::FrameResource);
    ExpectMenuMatches(window.menuBar()->actions(), MainMenuBar(MenuSet::FrameResource), menus, "menu bar");
    EXPECT_NE(menus.Action(kCmdExternalMenu), nullptr);
    // An id that is not in the chosen set gives null, not a disabled action.
    EXPECT_EQ(menus.Action(kCmdValidationMenu), nullptr);
}

TEST_F(MainMenusTest, ShortcutsComeFromTheFrameTable) {
    for (const Accelerator& accel : AcceleratorTable(kFrameAcceleratorTable)) {
        QAction* action = menus.Action(accel.id);
        ASSERT_NE(action, nullptr) << accel.id;
        // Only containment is checked here, as one command may have several keys in the table.
        EXPECT_TRUE(action->shortcuts().contains(AcceleratorKeySequence(accel))) << AcceleratorText(accel);
    }
    // The order counts as well: Qt takes the first key of the list as the primary one and shows it
    // in the menu.
    EXPECT_EQ(
        menus.Action(kCmdCut)->shortcuts(),
        (QList<QKeySequence>{QKeySequence(Qt::SHIFT | Qt::Key_Delete), QKeySequence(Qt::CTRL | Qt::Key_X)}));
    // The keypad modifier sets this plus apart from the plus of the main keys.
    EXPECT_EQ(menus.Action(kCmdZoomIn)->shortcut(),
              QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Plus)));
    // Ctrl+O opens through the framework's command; the menu item only shows it.
    EXPECT_TRUE(menus.Action(kCmdOpen)->shortcuts().isEmpty());
    EXPECT_EQ(menus.Action(kCmdChooseOpenLog)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    // Qt fires a shortcut only for an action that has been added to some widget, so these are
    // added to the window itself.
    EXPECT_TRUE(window.actions().contains(menus.Action(kCmdChooseOpenLog)));
    EXPECT_TRUE(window.actions().contains(menus.Action(kCmdSelectAll)));
    // F5 is the frame's own key; Ctrl+U belongs to the command bars only.
    EXPECT_TRUE(menus.Action(kCmdConnect)->shortcuts().isEmpty());
    EXPECT_EQ(menus.Action(kCmdDisplayUnicodeString), nullptr);
    // No key is bound twice.
    QList<QKeySequence> all;
    // Qt treats a key shared by two enabled actions as ambiguous and triggers neither, so one
    // duplicate would silence both commands.
    for (const auto& [id, action] : menus.Actions()) {
        for (const QKeySequence& key : action->shortcuts()) {
            EXPECT_FALSE(all.contains(key)) << Utf8(key.toString());
            all.append(key);
        }
    }
}

TEST_F(MainMenusTest, ToolbarButtonsAndDropDowns) {
    const QList<QAction*> buttons = menus.Toolbar()->actions();
    const std::vector<int>& ids = MainToolbarButtons();
    ASSERT_EQ(buttons.size(), static_cast<int>(ids.size()));
    for (int i = 0; i < buttons.size(); ++i) {
        // An id of 0 in the button table stands for a separator.
        if (ids[static_cast<size_t>(i)] == 0) {
            EXPECT_TRUE(buttons[i]->isSeparator()) << i;
        } else {
            EXPECT_EQ(buttons[i], menus.Action(ids[static_cast<size_t>(i)])) << i;
            EXPECT_FALSE(buttons[i]->iconText().isEmpty()) << i;
        }
    }
    // Menu and toolbar share the action.
    EXPECT_GE(menus.Action(kCmdCopy)->associatedObjects().size(), 2);
    for (auto [id, menu] :
         {std::pair{kCmdBackward, menus.BackwardMenu()}, std::pair{kCmdForward, menus.ForwardMenu()}}) {
        // The drop-down hangs on the button that the toolbar made for the action. Set on the
        // shared action itself, it would turn the Edit menu's item into a submenu too.
        auto* button = qobject_cast<QToolButton*>(menus.Toolbar()->widgetForAction(menus.Action(id)));
        ASSERT_NE(button, nullptr);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(button->menu(), menu);
        // In this mode a click on the button runs the command and only the arrow opens the list.
        EXPECT_EQ(button->popupMode(), QToolButton::MenuButtonPopup);
        // The Edit menu's item stays a plain item.
        EXPECT_EQ(menus.Action(id)->menu(), nullptr);
    }
}

TEST_F(MainMenusTest, UnconnectedActionsStayDisabled) {
    CommandContext connected;
    connected.state = static_cast<int>(LiveState::Connected);
    connected.mode = static_cast<int>(LiveMode::Logging);
    connected.hasDocument = true;
    UpdateCommandStates(menus, connected);
    // Both rules allow it, only the connected one is enabled.
    int calls = 0;
    // Connecting succeeds for an id that has an action and returns false for an unknown one such
    // as 12345.
    ASSERT_TRUE(menus.Connect(kCmdDisconnect, [&] { ++calls; }));
    EXPECT_FALSE(menus.Connect(12345, [] {}));
    UpdateCommandStates(menus, connected);
    EXPECT_TRUE(menus.Action(kCmdDisconnect)->isEnabled());
    EXPECT_FALSE(menus.Action(kCmdSetFilter)->isEnabled());
    EXPECT_FALSE(menus.Action(kCmdWindowCascade)->isEnabled());
    menus.Action(kCmdDisconnect)->trigger();
    EXPECT_EQ(calls, 1);

    // The connected action follows its rule.
    connected.suspended = true;
    // The handler is still connected, but the rule says no while suspended. Below it is the
    // reverse: the rule allows the command again and the missing handler keeps it disabled.
    UpdateCommandStates(menus, connected);
    EXPECT_FALSE(menus.Action(kCmdDisconnect)->isEnabled());
    menus.MarkDisconnected(kCmdDisconnect);
    connected.suspended = false;
    UpdateCommandStates(menus, connected);
    EXPECT_FALSE(menus.Action(kCmdDisconnect)->isEnabled());
}

TEST_F(MainMenusTest, CheckMarksAndTexts) {
    // Marks the commands as handled without giving them a handler, so that the rules alone decide
    // the states checked below.
    menus.MarkConnected(kCmdModeLogging);
    menus.MarkConnected(kCmdWindowCascade);
    CommandContext c;
    c.state = static_cast<int>(LiveState::ModeReady);
    c.mode = static_cast<int>(LiveMode::Logging);
    c.hasDocument = true;
    UpdateCommandStates(menus, c);
    EXPECT_TRUE(menus.Action(kCmdModeLogging)->isCheckable());
    EXPECT_TRUE(menus.Action(kCmdModeLogging)->isChecked());
    EXPECT_TRUE(menus.Action(kCmdWindowCascade)->isEnabled());
    EXPECT_FALSE(menus.Action(kCmdWindowCascade)->isCheckable());
    // The mode is still Logging; only the state changed. The check mark therefore depends on both.
    c.state = static_cast<int>(LiveState::LogOpen);
    UpdateCommandStates(menus, c);
    EXPECT_FALSE(menus.Action(kCmdModeLogging)->isChecked());

    // A run-time action registered under its id gets its rule's text.
    QAction cti(QStringLiteral("CTI"));
    // The action starts with the text "CTI". Each update replaces it by the text for the state:
    // "CTI Channel" when connected, "CTI Replay" after the disconnect.
    menus.Register(kCmdCtiChannel, &cti);
    menus.MarkConnected(kCmdCtiChannel);
    c.state = static_cast<int>(LiveState::Connected);
    UpdateCommandStates(menus, c);
    EXPECT_EQ(cti.text(), QStringLiteral("CTI Channel"));
    EXPECT_TRUE(cti.isEnabled());
    c.state = static_cast<int>(LiveState::Disconnected);
    UpdateCommandStates(menus, c);
    EXPECT_EQ(cti.text(), QStringLiteral("CTI Replay"));
}

TEST_F(MainMenusTest, ToolbarToggleIsConnected) {
    // Building the menus connects this command by itself; no test code has done so.
    EXPECT_TRUE(menus.IsConnected(kCmdToolbar));
    UpdateCommandStates(menus, CommandContext{});
    QAction* toggle = menus.Action(kCmdToolbar);
    EXPECT_TRUE(toggle->isEnabled());
    EXPECT_TRUE(toggle->isChecked());
    toggle->trigger();
    // The window is never shown, so isVisible() would be false from the start. isHidden() tells
    // whether the toolbar itself was hidden.
    EXPECT_TRUE(menus.Toolbar()->isHidden());
    // The same default context gave a check mark before the trigger and must give none now.
    UpdateCommandStates(menus, CommandContext{});
    EXPECT_FALSE(toggle->isChecked());
}

TEST_F(MainMenusTest, RecentEntries) {
    QMenu* logs = menus.RecentMenu(kCmdRecentLogFirst);
    ASSERT_NE(logs, nullptr);
    // Only the first id of the range finds the submenu.
    EXPECT_EQ(menus.RecentMenu(kCmdRecentLogLast), nullptr);
    // While the list is empty, its first item stays visible as a placeholder and the others are
    // hidden.
    EXPECT_TRUE(menus.Action(kCmdRecentLogFirst)->isVisible());
    EXPECT_EQ(menus.Action(kCmdRecentLogFirst)->text(), QStringLiteral("Recent Logs"));
    EXPECT_FALSE(menus.Action(kCmdRecentLogFirst + 1)->isVisible());

    menus.SetRecentEntries(kCmdRecentLogFirst,
                           {QStringLiteral("/logs/a.lmg"), QStringLiteral("/logs/b.lmg")});
    // Entries are numbered from 1, with the digit as the access key: the entry at offset 0 becomes
    // "&1", the one at offset 1 "&2".
    EXPECT_EQ(menus.Action(kCmdRecentLogFirst)->text(), QStringLiteral("&1 /logs/a.lmg"));
    EXPECT_EQ(menus.Action(kCmdRecentLogFirst + 1)->text(), QStringLiteral("&2 /logs/b.lmg"));
    EXPECT_TRUE(menus.Action(kCmdRecentLogFirst + 1)->isVisible());
    EXPECT_FALSE(menus.Action(kCmdRecentLogFirst + 2)->isVisible());
    for (int id = kCmdRecentLogFirst; id <= kCmdRecentLogLast; ++id) {
        menus.MarkConnected(id);
    }
    CommandContext c;
    // With a count of 2 the offsets 0 and 1 are enabled and offset 2 is not. All items were marked
    // connected above, so only the count can make the difference.
    c.recentLogCount = 2;
    UpdateCommandStates(menus, c);
    EXPECT_TRUE(menus.Action(kCmdRecentLogFirst + 1)->isEnabled());
    EXPECT_FALSE(menus.Action(kCmdRecentLogFirst + 2)->isEnabled());
}

} // namespace
