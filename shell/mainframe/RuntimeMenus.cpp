/*
 * Rebuilds the parts of an existing menu bar that depend on the log and settings, in a fixed
 * order: validation, the two views, external commands, SIM entries. Each step finds its anchor by
 * text, prepares a new popup or plain action, and lets Replace swap it in. Items made here pass
 * through Adopt, which gives them their id, click handler and registration. New items are
 * registered before the old popup goes, so Replace can tell ids that were taken over from ids that
 * fell out of use. popups_ and registered_ record what this object made, which keeps the command
 * table's own items out of the cleanup.
 */
#include "RuntimeMenus.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include "MainCommandIds.h"
#include "MainMenus.h"

namespace {
QString Q(const std::string& text) { return QString::fromStdString(text); }
} // namespace

// Separators and hidden items count too, so the result indexes menu->actions() directly. The "&"
// is part of the match.
int FindMenuItem(const QWidget* menu, const QString& text) {
    if (!menu)
        return -1;
    const QList<QAction*> items = menu->actions();
    for (int i = 0; i < items.size(); ++i) {
        if (items[i]->text() == text)
            return i;
    }
    return -1;
}

int MenuBarValidationTree::FindItem(Menu menu, const std::string& text) const {
    return FindMenuItem(static_cast<const QWidget*>(menu), Q(text));
}

// The range check lets a failed FindItem (-1) be passed straight in; it gives null, as an item
// without a popup does.
ValidationMenuTree::Menu MenuBarValidationTree::SubMenu(Menu menu, int position) const {
    const QList<QAction*> items = static_cast<const QWidget*>(menu)->actions();
    return position >= 0 && position < items.size() ? items[position]->menu() : nullptr;
}

// 0 means no command: the position is out of range, the item opens a popup, or its data holds no
// number.
int MenuBarValidationTree::ItemId(Menu menu, int position) const {
    const QList<QAction*> items = static_cast<const QWidget*>(menu)->actions();
    if (position < 0 || position >= items.size() || items[position]->menu())
        return 0;
    return items[position]->data().toInt();
}

QAction* GroupingValidationInserter::InsertValidationItem(QMenu* popup, const std::string& name, int id) {
    QMenu* target = popup;
    std::string text = name;
    // Only the first bracket pair is split off: "[Power]Step 1" has close at 6, giving group
    // "Power" and text "Step 1", while "[L1][Power]Step 1" keeps "[Power]Step 1" as its text. A
    // "[" without a "]" leaves the name whole.
    const size_t close = name.find(']');
    if (!name.empty() && name.front() == '[' && close != std::string::npos) {
        const QString group = Q(name.substr(1, close - 1));
        text = name.substr(close + 1);
        const int at = FindMenuItem(popup, group);
        // A plain item may carry the group's text; it has no popup, so a new group popup is added
        // beside it.
        QMenu* sub = at >= 0 ? popup->actions()[at]->menu() : nullptr;
        target = sub ? sub : popup->addMenu(group);
    }
    QAction* action = target->addAction(Q(text));
    action->setData(id);
    return action;
}

RuntimeMenus::RuntimeMenus(MainMenus* menus, CommandHandler onCommand)
    : menus_(menus), onCommand_(std::move(onCommand)) {}

// The ids leave the frame's maps, but the actions stay with their Qt parents. The MainMenus object
// must still exist at this point.
RuntimeMenus::~RuntimeMenus() {
    if (menus_) {
        for (int id : registered_)
            menus_->Unregister(id);
    }
}

// The title is also the text of the popup's menuAction, which is how the next build finds the
// popup as an anchor.
QMenu* RuntimeMenus::NewPopup(QWidget* parent, const QString& title) {
    auto* popup = new QMenu(title, parent);
    popup->setObjectName(QStringLiteral("RuntimePopup"));
    QObject::connect(popup, &QMenu::aboutToShow, popup, [this] {
        if (onShow_)
            onShow_();
    });
    // Membership in this set is what allows Replace to delete the popup later.
    popups_.insert(popup);
    return popup;
}

void RuntimeMenus::Adopt(QAction* action, int id) {
    action->setData(id);
    // onCommand_ is read when the item is clicked, so a handler set later also serves items made
    // before.
    QObject::connect(action, &QAction::triggered, action, [this, id] {
        if (onCommand_)
            onCommand_(id);
    });
    if (menus_) {
        menus_->Register(id, action);
        // The handler was connected above and not through Connect, so without this mark
        // UpdateCommandStates would keep the item disabled.
        menus_->MarkConnected(id);
        registered_.insert(id);
    }
}

QAction* RuntimeMenus::AddItem(QMenu* popup, const QString& text, int id) {
    QAction* action = popup->addAction(text);
    Adopt(action, id);
    return action;
}

// The position must be valid for menu; callers take it from FindMenuItem and check it first.
void RuntimeMenus::Replace(QWidget* menu, int position, QAction* replacement) {
    const QList<QAction*> items = menu->actions();
    QAction* old = items[position];
    // Null when the old item is the last one, which makes insertAction append.
    QAction* before = position + 1 < items.size() ? items[position + 1] : nullptr;
    // This only detaches the action. When replacement is the old action itself, the insert puts it
    // back in the same place.
    menu->removeAction(old);
    menu->insertAction(before, replacement);
    // A popup of an earlier build goes with its items; an item of the
    // command table stays the window's.
    if (QMenu* popup = old->menu(); popup && popups_.count(popup)) {
        popups_.erase(popup);
        QList<QMenu*> nested = popup->findChildren<QMenu*>();
        for (QMenu* child : nested)
            popups_.erase(child);
        // The search is recursive, so items inside group popups are found too. A command table
        // action shown in the popup belongs to the window and is not among these children.
        for (QAction* item : popup->findChildren<QAction*>()) {
            const int id = item->data().toInt();
            // An id that already maps to another action was taken over by the new build and must
            // stay. With three test cases before and one now, the first id points to the new item
            // and only the other two are dropped.
            if (menus_ && registered_.count(id) && menus_->Action(id) == item) {
                menus_->Unregister(id);
                registered_.erase(id);
            }
        }
        // Deletes the popup's own items with it, so their map entries have to be gone by now.
        delete popup;
    }
}

void RuntimeMenus::Build(QWidget* menuBar, const RuntimeMenuInputs& inputs, ValidationItemInserter& inserter,
                         const std::optional<std::vector<ExternalMenuCommand>>& external) {
    if (!inputs.hasDocument || !menuBar)
        return;
    QWidget* window = menuBar->window();

    // Validation.
    int at = FindMenuItem(menuBar, QStringLiteral("&Validation"));
    if (at < 0)
        return;
    QMenu* validation = NewPopup(window, QStringLiteral("&Validation"));
    // Otherwise the popup stays empty, and swapping it in clears the test cases of an earlier
    // build.
    if (inputs.mode == 4 && inputs.state != 2) {
        for (size_t i = 0; i < inputs.validationNames.size(); ++i) {
            // The id follows the index in the list, not the number of items inserted, so a name
            // the inserter skips leaves a gap.
            const int id = kCmdValidationItemFirst + static_cast<int>(i);
            if (QAction* item = inserter.InsertValidationItem(validation, inputs.validationNames[i], id))
                Adopt(item, id);
        }
    }
    Replace(menuBar, at, validation->menuAction());

    // The layer-1 and PS views.
    const struct {
        const char* anchor;
        int plainId;
        const char* integrated;
        const char* prefix;
        int firstId;
    } views[] = {{"L1 Trace", kCmdL1TraceView, "L1 (Integrated)", "L1 (", kCmdL1FilterViewFirst},
                 {"PS Integrated", kCmdPsIntegratedView, "PS (Integrated)", "PS (", kCmdPsFilterViewFirst}};
    for (const auto& view : views) {
        at = FindMenuItem(menuBar, QStringLiteral("V&iew"));
        QMenu* viewMenu = at >= 0 ? menuBar->actions()[at]->menu() : nullptr;
        const int item = viewMenu ? FindMenuItem(viewMenu, QString::fromLatin1(view.anchor)) : -1;
        if (item < 0)
            return;
        // The table's action is reused where there is one; registering a new action under its id
        // would push it out of the map.
        QAction* plain = menus_ ? menus_->Action(view.plainId) : nullptr;
        if (inputs.multiFilterMode) {
            QMenu* popup = NewPopup(window, QString::fromLatin1(view.anchor));
            if (plain)
                popup->addAction(plain);
            else
                AddItem(popup, QString::fromLatin1(view.integrated), view.plainId);
            // The anchor's position was taken before this rename; from here on the popup carries
            // the anchor text.
            if (plain)
                plain->setText(QString::fromLatin1(view.integrated));
            // Ids follow the filter's number, not its place in the list: number 3 gets firstId +
            // 3.
            for (const auto& [name, number] : inputs.filters)
                AddItem(popup, QString::fromLatin1(view.prefix) + Q(name) + ")", view.firstId + number);
            Replace(viewMenu, item, popup->menuAction());
        } else {
            QAction* replacement = plain;
            if (!replacement) {
                replacement = new QAction(window);
                Adopt(replacement, view.plainId);
            }
            // Undoes the rename of a multi-filter build, so the next build finds the anchor again.
            replacement->setText(QString::fromLatin1(view.anchor));
            Replace(viewMenu, item, replacement);
        }
    }

    // External commands.
    if (!external)
        return;
    at = FindMenuItem(menuBar, QStringLiteral("E&xternal"));
    if (at < 0)
        return;
    // An empty list still gives an empty popup and goes on to the SIM entries; only nullopt stops
    // before them.
    QMenu* externalMenu = NewPopup(window, QStringLiteral("E&xternal"));
    for (size_t i = 0; i < external->size(); ++i)
        AddItem(externalMenu, Q(ExternalCommandMenuText((*external)[i].name)), kCmdExternalFirst + static_cast<int>(i));
    Replace(menuBar, at, externalMenu->menuAction());

    // One entry per SIM: Tx power, then the engineering-mode configuration.
    const int sims = std::min(std::max(inputs.simCount, 0), kMaxSims);
    at = FindMenuItem(menuBar, QStringLiteral("&Advanced"));
    QMenu* advanced = at >= 0 ? menuBar->actions()[at]->menu() : nullptr;
    int item = advanced ? FindMenuItem(advanced, QStringLiteral("Tx Power")) : -1;
    if (item < 0)
        return;
    QMenu* txPower = NewPopup(window, QStringLiteral("Tx Power"));
    for (int sim = 1; sim <= sims; ++sim)
        AddItem(txPower, QStringLiteral("SIM %1").arg(sim), kCmdTxPowerSimFirst + sim - 1);
    Replace(advanced, item, txPower->menuAction());

    // Only an item inside advanced was swapped, so the pointer is still good. Tx Power stays
    // rebuilt even if this lookup fails.
    item = FindMenuItem(advanced, QStringLiteral("Engineering Mode"));
    QMenu* em = item >= 0 ? advanced->actions()[item]->menu() : nullptr;
    item = em ? FindMenuItem(em, QStringLiteral("Engineering Mode Configuration")) : -1;
    if (item < 0)
        return;
    QMenu* config = NewPopup(window, QStringLiteral("Engineering Mode Configuration"));
    for (int sim = 1; sim <= sims; ++sim)
        AddItem(config, QStringLiteral("SIM %1").arg(sim), kCmdEmSimFirst + sim - 1);
    Replace(em, item, config->menuAction());
}
