/*
 * Builds the menu bar, shortcuts and toolbar from the command tables, and keeps one map from
 * command id to its QAction that the rest works through. Build fills the menus first, then hangs
 * shortcuts and buttons on the same actions, making new ones only for commands no menu carries.
 * Handlers are attached by id afterwards, which also records the id as connected.
 * UpdateCommandStates then sets each action from the evaluated command state, and a command
 * without a recorded handler stays disabled whatever its state says.
 */
#include "MainMenus.h"

#include "MainCommandIds.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

namespace {

// The item text an action had before a rule replaced it.
constexpr const char* kOwnTextProperty = "lumbrixOwnText";

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

// Letters are recognised by their character code and mapped by offset, so 'C' becomes Key_A + 2.
// The keypad keys come back as plain plus and minus; the caller adds the modifier that marks them
// as keypad keys.
Qt::Key KeyOf(AccelKey key) {
    const auto code = static_cast<uint16_t>(key);
    if (code >= 'A' && code <= 'Z') {
        return static_cast<Qt::Key>(Qt::Key_A + (code - 'A'));
    }
    switch (key) {
    case AccelKey::NumpadPlus:
        return Qt::Key_Plus;
    case AccelKey::NumpadMinus:
        return Qt::Key_Minus;
    case AccelKey::Backspace:
        return Qt::Key_Backspace;
    case AccelKey::Delete:
        return Qt::Key_Delete;
    case AccelKey::Insert:
        return Qt::Key_Insert;
    case AccelKey::Left:
        return Qt::Key_Left;
    case AccelKey::Right:
        return Qt::Key_Right;
    case AccelKey::Down:
        return Qt::Key_Down;
    case AccelKey::F3:
        return Qt::Key_F3;
    default:
        return Qt::Key_unknown;
    }
}

// Standard icons for the toolbar buttons that have an obvious one; the
// others show their label.
void SetStandardIcon(QAction* action, int id) {
    QStyle::StandardPixmap pixmap;
    switch (id) {
    case kCmdOpen:
        pixmap = QStyle::SP_DialogOpenButton;
        break;
    case kCmdSaveLog:
        pixmap = QStyle::SP_DialogSaveButton;
        break;
    case kCmdBackward:
        pixmap = QStyle::SP_ArrowBack;
        break;
    case kCmdForward:
        pixmap = QStyle::SP_ArrowForward;
        break;
    case kCmdSetAnchor:
        pixmap = QStyle::SP_ArrowDown;
        break;
    default:
        // Leaving here keeps the unset pixmap from being used and lets the button show its label.
        return;
    }
    action->setIcon(QApplication::style()->standardIcon(pixmap));
}

} // namespace

QKeySequence AcceleratorKeySequence(const Accelerator& accel) {
    Qt::KeyboardModifiers modifiers;
    if (accel.modifiers & kAccelCtrl) {
        modifiers |= Qt::ControlModifier;
    }
    if (accel.modifiers & kAccelAlt) {
        modifiers |= Qt::AltModifier;
    }
    if (accel.modifiers & kAccelShift) {
        modifiers |= Qt::ShiftModifier;
    }
    // Qt tells a keypad plus from the main block's plus only by this modifier.
    if (accel.key == AccelKey::NumpadPlus || accel.key == AccelKey::NumpadMinus) {
        modifiers |= Qt::KeypadModifier;
    }
    return QKeySequence(QKeyCombination(modifiers, KeyOf(accel.key)));
}

QList<QKeySequence> AcceleratorKeySequences(const Accelerator& accel) {
    QList<QKeySequence> sequences{AcceleratorKeySequence(accel)};
    if (accel.key != AccelKey::NumpadPlus && accel.key != AccelKey::NumpadMinus)
        return sequences;
    // The menu shows the key as "'+'" or "'-'": a keyboard without a keypad
    // types it on the main block, '+' as Shift+'=' (Ctrl+= serves as well).
    const Qt::KeyboardModifiers modifiers = sequences.front()[0].keyboardModifiers() & ~Qt::KeypadModifier;
    // Ctrl with keypad plus thus yields three sequences: keypad Ctrl++, main-block Ctrl++ and
    // Ctrl+=. Keypad minus yields two.
    sequences.append(QKeySequence(QKeyCombination(modifiers, KeyOf(accel.key))));
    if (accel.key == AccelKey::NumpadPlus)
        sequences.append(QKeySequence(QKeyCombination(modifiers, Qt::Key_Equal)));
    return sequences;
}

// The window is the action's parent and deletes it. Ids should be distinct, since a second action
// with the same id takes over the map entry and lookups no longer find the first.
QAction* MainMenus::MakeAction(QMainWindow* window, int id, const QString& text) {
    auto* action = new QAction(text, window);
    action->setData(id);
    action->setEnabled(false); // until its handler is connected
    actions_[id] = action;
    return action;
}

void MainMenus::AddEntries(QMainWindow* window, QMenu* menu, const std::vector<MenuEntry>& entries) {
    for (const MenuEntry& entry : entries) {
        switch (entry.kind) {
        case MenuEntryKind::Separator:
            menu->addSeparator();
            break;
        case MenuEntryKind::Command:
            menu->addAction(MakeAction(window, entry.id, FromUtf8(entry.text)));
            break;
        case MenuEntryKind::Popup:
            AddEntries(window, menu->addMenu(FromUtf8(entry.text)), entry.children);
            break;
        case MenuEntryKind::RecentList: {
            QMenu* list = menu->addMenu(FromUtf8(entry.text));
            // The entries take consecutive ids from the list's first one: a list of 4 starting at
            // 100 uses 100 to 103, so no other command may use that range.
            for (int i = 0; i < entry.listSize; ++i) {
                list->addAction(MakeAction(window, entry.id + i, QString()));
            }
            recentMenus_[entry.id] = list;
            recentNames_[entry.id] = FromUtf8(StripMenuText(entry.text));
            // Shows the empty state. It looks up the menu and name stored just above and walks the
            // entries already added, so it has to come last.
            SetRecentEntries(entry.id, {});
            break;
        }
        }
    }
}

void MainMenus::Build(QMainWindow* window, QToolBar* toolbar, MenuSet set) {
    QMenuBar* bar = window->menuBar();
    for (const MenuEntry& entry : MainMenuBar(set)) {
        if (entry.kind == MenuEntryKind::Popup) {
            QMenu* menu = bar->addMenu(FromUtf8(entry.text));
            AddEntries(window, menu, entry.children);
        } else if (entry.kind == MenuEntryKind::Command) {
            bar->addAction(MakeAction(window, entry.id, FromUtf8(entry.text)));
        }
    }

    // Keys: every entry of the frame's table on the action of its command;
    // commands that no menu carries get an action on the window.
    std::map<int, QList<QKeySequence>> keys;
    for (const Accelerator& accel : AcceleratorTable(kFrameAcceleratorTable)) {
        keys[accel.id].append(AcceleratorKeySequences(accel));
    }
    for (const auto& [id, sequences] : keys) {
        QAction* action = Action(id);
        if (!action) {
            action = MakeAction(window, id, FromUtf8(CommandLabel(id)));
            // A shortcut fires only when its action belongs to a widget, and no menu holds this
            // one.
            window->addAction(action);
        }
        action->setShortcuts(sequences);
    }

    if (!toolbar) {
        toolbar = window->addToolBar(QStringLiteral("Toolbar"));
        // QMainWindow identifies toolbars by object name when it saves and restores its layout.
        toolbar->setObjectName(QStringLiteral("Toolbar"));
    }
    toolbar_ = toolbar;
    for (int id : MainToolbarButtons()) {
        if (id == 0) {
            toolbar->addSeparator();
            continue;
        }
        QAction* action = Action(id);
        if (!action) {
            action = MakeAction(window, id, FromUtf8(CommandLabel(id)));
        }
        const QString label = FromUtf8(CommandLabel(id));
        // The icon text is what the button shows; the menu item keeps its own text.
        action->setIconText(label);
        action->setToolTip(label);
        SetStandardIcon(action, id);
        toolbar->addAction(action);
    }
    backwardMenu_ = new QMenu(window);
    forwardMenu_ = new QMenu(window);
    for (const auto& [id, menu] :
         {std::pair{kCmdBackward, backwardMenu_}, std::pair{kCmdForward, forwardMenu_}}) {
        // The cast gives null when the toolbar has no tool button for the command, and that menu
        // then stays unattached.
        if (auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(Action(id)))) {
            button->setMenu(menu);
            // A click on the button still runs the command; only the arrow beside it opens the
            // menu.
            button->setPopupMode(QToolButton::MenuButtonPopup);
        }
    }

    // The toolbar's own toggle.
    Connect(kCmdToolbar, [this] { toolbar_->setVisible(toolbar_->isHidden()); });
}

bool MainMenus::Reconnect(int id, std::function<void()> handler) {
    QAction* action = Action(id);
    if (!action)
        return false;
    // The null receiver and slot drop every connection to this signal, including ones not made
    // through Connect.
    QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
    return Connect(id, std::move(handler));
}

QAction* MainMenus::Action(int id) const {
    const auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

// Adds a handler without removing earlier ones, so two calls for one id run both; Reconnect
// replaces instead. The action stays disabled until the next UpdateCommandStates. The handler is
// bound to the action found now, so an action given to Register has to be registered first.
bool MainMenus::Connect(int id, std::function<void()> handler) {
    QAction* action = Action(id);
    if (!action) {
        return false;
    }
    QObject::connect(action, &QAction::triggered, action, [handler = std::move(handler)] { handler(); });
    connected_.insert(id);
    return true;
}

void MainMenus::Register(int id, QAction* action) {
    if (action) {
        actions_[id] = action;
    }
}

QMenu* MainMenus::RecentMenu(int firstId) const {
    const auto it = recentMenus_.find(firstId);
    return it == recentMenus_.end() ? nullptr : it->second;
}

// Reuses the fixed entries instead of creating new ones, so paths beyond the list's size are not
// shown. With two paths in a list of four, the first two entries read "&1 path" and "&2 path" and
// the others are hidden.
void MainMenus::SetRecentEntries(int firstId, const std::vector<QString>& paths) {
    QMenu* menu = RecentMenu(firstId);
    if (!menu) {
        return;
    }
    const QList<QAction*> entries = menu->actions();
    for (int i = 0; i < entries.size(); ++i) {
        QAction* entry = entries[i];
        if (i < static_cast<int>(paths.size())) {
            // The path is filled in last, so a percent sequence inside it is not taken for a
            // placeholder.
            entry->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(paths[i]));
            entry->setVisible(true);
        } else if (i == 0 && paths.empty()) {
            // An empty list shows its own name in the first entry, so the submenu is not blank.
            entry->setText(recentNames_[firstId]);
            entry->setVisible(true);
        } else {
            entry->setVisible(false);
        }
    }
}

void UpdateCommandStates(const std::map<int, QAction*>& actions, const std::set<int>& connected,
                         const CommandContext& context) {
    for (const auto& [id, action] : actions) {
        if (!action) {
            continue;
        }
        const CommandState state = EvaluateCommand(id, context);
        action->setEnabled(state.enabled && connected.count(id) != 0);
        action->setCheckable(state.checkable);
        action->setChecked(state.checkable && state.checked);
        const QVariant ownText = action->property(kOwnTextProperty);
        if (state.text) {
            // Saved only on the first replacement. On a second update the action already shows the
            // rule's text, and saving again would lose the original.
            if (!ownText.isValid()) {
                action->setProperty(kOwnTextProperty, action->text());
            }
            action->setText(QString::fromUtf8(state.text));
        } else if (ownText.isValid()) {
            action->setText(ownText.toString());
            // An invalid value removes the property, so the next replacement saves the text
            // afresh.
            action->setProperty(kOwnTextProperty, QVariant());
        }
    }
}

void UpdateCommandStates(const MainMenus& menus, const CommandContext& context) {
    if (menus.Toolbar()) {
        CommandContext withToolbar = context;
        // The toolbar's real state overrides the caller's value. isHidden tells whether the
        // toolbar itself was hidden, so it stays false while merely the window is not shown yet.
        withToolbar.toolbarVisible = !menus.Toolbar()->isHidden();
        UpdateCommandStates(menus.Actions(), menus.ConnectedIds(), withToolbar);
        return;
    }
    UpdateCommandStates(menus.Actions(), menus.ConnectedIds(), context);
}
