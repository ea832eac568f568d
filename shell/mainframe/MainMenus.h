#pragma once
// The main frame's menu bar, main toolbar and keys, built from the command
// table (CommandTable.h), with one QAction per command id.
//
// Use from the frame:
//
//   MainMenus menus;
//   menus.Build(this, mainToolBar_);     // once: menus, toolbar buttons, keys
//   menus.Connect(kCmdWindowCascade, [this] { ArrangeWindows(kCascade); });
//   ...
//   UpdateCommandStates(menus, context);  // when a menu opens and at idle time
//
// - Every id of the menus, the toolbar and accelerator table 132 has exactly
//   one action (Action(id)); a command shown in a menu and on the toolbar is
//   the same action, and the action's data() holds its id. Accelerator-only
//   commands (Ctrl+A, Ctrl+Z, F3, ...) are actions added to the window itself.
// - Shortcuts come from accelerator table 132. The key texts after "\t" in the
//   menu texts are shown as they stand (F5 of Connect/Disconnect is the
//   frame's own key handling; Ctrl+O is bound to the framework's open 57601).
// - An action stays disabled until its handler is connected (Connect, or
//   MarkConnected when the frame connects the action itself); connected
//   actions follow EvaluateCommand. The "Toolbar" command (59392) is
//   connected by Build: it shows or hides the toolbar.
// - Run-time items (validation entries, filter views, external commands, SIM
//   entries) are created by their builders and handed to Register, so that
//   UpdateCommandStates covers them too.
// - Backward and Forward (40264, 40265) have drop-down menus on their toolbar
//   buttons, empty until the navigation code fills them (BackwardMenu,
//   ForwardMenu). Right-aligned menus have no Qt counterpart and show in place.
#include "CommandRules.h"
#include "CommandTable.h"

#include <QKeySequence>
#include <QList>
#include <QString>

#include <functional>
#include <map>
#include <set>
#include <vector>

class QAction;
class QMainWindow;
class QMenu;
class QToolBar;

class MainMenus {
public:
    MainMenus() = default;
    MainMenus(const MainMenus&) = delete;
    MainMenus& operator=(const MainMenus&) = delete;

    // Fills the window's menu bar from the table and the toolbar with the
    // main toolbar's buttons (a new toolbar added to the window when toolbar
    // is null). The actions and menus belong to the window. Call once.
    void Build(QMainWindow* window, QToolBar* toolbar = nullptr, MenuSet set = MenuSet::Full);

    // The action of the id; null when there is none.
    QAction* Action(int id) const;
    const std::map<int, QAction*>& Actions() const { return actions_; }

    // Runs handler when the action of id is triggered and marks it connected.
    // False (and nothing changes) when the id has no action.
    bool Connect(int id, std::function<void()> handler);
    // The same, the handlers connected before dropped (a later part takes
    // the command over).
    bool Reconnect(int id, std::function<void()> handler);
    // Marks the id connected (the caller connects the action itself).
    void MarkConnected(int id) { connected_.insert(id); }
    void MarkDisconnected(int id) { connected_.erase(id); }
    bool IsConnected(int id) const { return connected_.count(id) != 0; }
    const std::set<int>& ConnectedIds() const { return connected_; }

    // Adds an action made elsewhere (a run-time menu item) under its id,
    // replacing any action the id had in the map (the old one is not deleted).
    void Register(int id, QAction* action);
    // Forgets the id's action (a run-time item about to be deleted).
    void Unregister(int id) {
        actions_.erase(id);
        connected_.erase(id);
    }

    QToolBar* Toolbar() const { return toolbar_; }
    QMenu* BackwardMenu() const { return backwardMenu_; }
    QMenu* ForwardMenu() const { return forwardMenu_; }
    // The submenu of a recent-file list by its first id (40085, 61446), or null.
    QMenu* RecentMenu(int firstId) const;
    // Shows the paths as the list's entries ("&1 path", ...), hiding the rest;
    // with no paths the first entry shows the list's name (disabled by its rule).
    void SetRecentEntries(int firstId, const std::vector<QString>& paths);

private:
    QAction* MakeAction(QMainWindow* window, int id, const QString& text);
    void AddEntries(QMainWindow* window, QMenu* menu, const std::vector<MenuEntry>& entries);

    std::map<int, QAction*> actions_;
    std::set<int> connected_;
    std::map<int, QMenu*> recentMenus_;
    std::map<int, QString> recentNames_;
    QToolBar* toolbar_ = nullptr;
    QMenu* backwardMenu_ = nullptr;
    QMenu* forwardMenu_ = nullptr;
};

// Applies EvaluateCommand to every action of the map: enabled (only when
// connected and the rule allows), checkable, checked and, where the rule
// gives one, the item text (the action's own text comes back when the rule
// no longer replaces it).
void UpdateCommandStates(const std::map<int, QAction*>& actions, const std::set<int>& connected,
                         const CommandContext& context);
// The same for the frame's menus; the "Toolbar" check follows the toolbar.
void UpdateCommandStates(const MainMenus& menus, const CommandContext& context);

// The key sequence of an accelerator table entry.
QKeySequence AcceleratorKeySequence(const Accelerator& accel);
// Every key sequence an entry is bound to: its own, and for a keypad key
// the same key on the main block too.
QList<QKeySequence> AcceleratorKeySequences(const Accelerator& accel);
