#pragma once
// The parts of the menu bar that follow the log and the settings: the
// validation test cases, one layer-1 and one PS view per filter of
// multi-filter mode, the user's outside commands and one entry per SIM for
// the Tx power view and the engineering-mode configuration.
//
//   RuntimeMenus runtime(menus, onCommand);   // onCommand(id) for every item made
//   runtime.Build(menuBar, inputs, inserter, ReadExternalCommandFile());
//
// Anchors are found by exact text at one menu level; each is replaced at its
// position by a new item or popup of the same text, so later builds find
// them again and replace the popups of earlier builds. A missing anchor ends
// the build silently (the items already rebuilt stay). The items are
// registered with the frame's menus so their states follow the rules.
#include <QString>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ExternalCommandMenuFile.h"
#include "L1ValidationRunner.h"

class MainMenus;
class QAction;
class QMenu;
class QWidget;

// Position of the first item of the menu (a QMenu or the menu bar) whose
// text equals text exactly; -1 when none does.
int FindMenuItem(const QWidget* menu, const QString& text);

// Adds one validation test case to the "&Validation" popup (the L1
// validation commands' inserter).
class ValidationItemInserter {
public:
    virtual ~ValidationItemInserter() = default;
    // Returns the item's action (owned by the popup).
    virtual QAction* InsertValidationItem(QMenu* popup, const std::string& name, int id) = 0;
};

// A name that begins with "[group]" lands in a popup of that group (made on
// first use), under the rest of the name; other names are plain items.
class GroupingValidationInserter : public ValidationItemInserter {
public:
    QAction* InsertValidationItem(QMenu* popup, const std::string& name, int id) override;
};

// The validation walk over a menu bar and its popups (QMenuBar or QMenu).
class MenuBarValidationTree : public ValidationMenuTree {
public:
    explicit MenuBarValidationTree(const QWidget* menuBar) : bar_(menuBar) {}
    Menu TopLevel() const override { return bar_; }
    int FindItem(Menu menu, const std::string& text) const override;
    Menu SubMenu(Menu menu, int position) const override;
    int ItemId(Menu menu, int position) const override;

private:
    const QWidget* bar_;
};

struct RuntimeMenuInputs {
    bool hasDocument = false;
    int mode = 0;
    int state = 0;
    std::vector<std::string> validationNames; // the document's validation list, by index
    bool multiFilterMode = false;
    std::vector<std::pair<std::string, int>> filters; // (name, number 0..19)
    int simCount = 0;
};

class RuntimeMenus {
public:
    using CommandHandler = std::function<void(int id)>;
    static constexpr int kMaxSims = 16;

    // menus null: nothing is registered.
    RuntimeMenus(MainMenus* menus, CommandHandler onCommand);
    RuntimeMenus(const RuntimeMenus&) = delete;
    RuntimeMenus& operator=(const RuntimeMenus&) = delete;
    ~RuntimeMenus();

    // external: the commands of the external-command file; nullopt when
    // there is no file (the external and SIM entries are then left alone).
    void Build(QWidget* menuBar, const RuntimeMenuInputs& inputs, ValidationItemInserter& inserter,
               const std::optional<std::vector<ExternalMenuCommand>>& external);
    // Runs the command of a built item (items of earlier builds included).
    void SetCommandHandler(CommandHandler onCommand) { onCommand_ = std::move(onCommand); }
    // Called when one of the popups made here is about to show.
    void SetOnMenuShow(std::function<void()> onShow) { onShow_ = std::move(onShow); }

private:
    QMenu* NewPopup(QWidget* parent, const QString& title);
    QAction* AddItem(QMenu* popup, const QString& text, int id);
    void Adopt(QAction* action, int id);
    // Puts replacement at position of menu in place of the item there.
    void Replace(QWidget* menu, int position, QAction* replacement);

    MainMenus* menus_;
    CommandHandler onCommand_;
    std::function<void()> onShow_;
    std::set<int> registered_;
    std::set<QMenu*> popups_;
};
