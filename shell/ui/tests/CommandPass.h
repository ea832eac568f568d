#pragma once
// One pass over the commands of the main window's menus as a person would
// take them: every command that is enabled and visible when its turn comes,
// once, in the order of the menus (Exit left out: it ends the program), and
// a second round for the commands that an earlier one enabled (the Tcl menu
// once Tcl Editor opened the console). The menu sweep judges each command
// it triggers; the window tour records which ones open a window.
#include <gtest/gtest.h>

#include <QAction>

#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CLumbrixApp.h"
#include "CMainFrame.h"
#include "MainCommandIds.h"
#include "MainMenus.h"
#include "QtShell.h"

// Where the program is: its logging state and mode, whether a document is
// open, whether the main window shows, and whether the connection counts as
// reading a dump file (the batch dump dialog leaves that set until the next
// connect, and a quick save then does nothing). A command that changes it
// leaves the next command in another program than the pass set up.
inline std::string ProgramPhase(const CLumbrixApp& app, QtShell& shell) {
    std::ostringstream out;
    out << app.m_loggingState.StateNumber() << "/" << app.m_loggingState.ModeNumber() << "/"
        << (app.CurrentDocument() != nullptr) << "/" << shell.MainFrame()->isVisible() << "/"
        << app.m_bReadingDumpFile;
    return out.str();
}

struct CommandPass {
    // The program's shell now (a restart makes a new one).
    std::function<QtShell*()> shell;
    // Triggers and judges one command; false when the program changed phase.
    std::function<bool(int id, QAction* action)> run;
    // Sets the program up afresh after a change of phase.
    std::function<void()> restart;
    // The pass ends early when this holds (a fatal failure).
    std::function<bool()> stop = [] { return false; };
    // Entries of one choice (one of them checked): when the checked one's
    // turn comes, another entry is taken first, so that it has a choice to
    // make (that entry must leave the program in its phase).
    std::set<int> choiceEntries = {};

    // The ids of the menus as the program starts the pass.
    void Run() const {
        std::vector<int> ids;
        for (const auto& [id, action] : shell()->MainFrame()->Menus().Actions())
            ids.push_back(id);
        std::set<int> done;
        for (int round = 0; round < 2; ++round) {
            for (int id : ids) {
                if (id == kCmdExit || done.count(id))
                    continue;
                shell()->UpdateCommands();
                QAction* action = shell()->MainFrame()->Menus().Action(id);
                if (!action || !action->isEnabled() || !action->isVisible())
                    continue;
                if (choiceEntries.count(id) && action->isChecked()) {
                    for (int other : choiceEntries) {
                        QAction* entry = shell()->MainFrame()->Menus().Action(other);
                        if (done.count(other) || !entry || !entry->isEnabled() || !entry->isVisible() ||
                            entry->isChecked())
                            continue;
                        done.insert(other);
                        ASSERT_TRUE(run(other, entry)) << "command " << other << " changed the program's phase";
                        if (stop())
                            return;
                        shell()->UpdateCommands();
                        break;
                    }
                    action = shell()->MainFrame()->Menus().Action(id);
                    if (!action || !action->isEnabled() || !action->isVisible())
                        continue;
                }
                done.insert(id);
                if (!run(id, action))
                    restart();
                if (stop())
                    return;
            }
        }
    }
};
