/*
 * Runs a real main window unattended and checks how it serves commands and messages that don't
 * belong to a log view: check marks in the options menu, warnings about caller addresses, and a
 * statistics retrieval that can't start. Each test builds its own OutsideRig, so no application,
 * shell or temporary folder is shared between tests. Input goes in as settings on the application
 * or as messages to the main window's receiver. Results are read back from the menu actions, the
 * window's dialog children and the shell.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPlainTextEdit>

#include <cstdlib>
#include <string>

#include "CDBWarningDlg.h"
#include "CLumbrixApp.h"
#include "CMainFrame.h"
#include "DialogCommands.h"
#include "FakeControlChooser.h"
#include "LogBuilder.h"
#include "LumbrixTran.h"
#include "MainCommandIds.h"
#include "MainFrameMessages.h"
#include "MainMenus.h"
#include "QtShell.h"
#include "QtTestEnvironment.h"
#include "SampleLogOpen.h"
#include "SampleTargetDatabase.h"
#include "ShellOutsideHosts.h"
#include "TempDir.h"

namespace {

struct OutsideRig {
    // The order matters: the dialog commands are installed on the main frame, so it has to exist
    // by then. EXPECT is used because gtest's ASSERT macros can't return from a constructor.
    OutsideRig() {
        shell.SetUnattended(true);
        app.SetWindows(&shell);
        EXPECT_TRUE(shell.CreateMainFrame());
        app.CreateRecentLists();
        InstallDialogCommands(*shell.MainFrame(), app, shell);
    }
    void OpenLog() { OpenSampleLog(app, temp.File("small.lmg")); }
    // The pop-up menu that holds the command.
    QMenu* MenuOf(int id) {
        QAction* action = shell.MainFrame()->Menus().Action(id);
        // findChildren searches recursively, so submenus are covered too, but a menu matches only
        // if it holds the action directly.
        for (QMenu* menu : shell.MainFrame()->menuBar()->findChildren<QMenu*>())
            if (menu->actions().contains(action))
                return menu;
        return nullptr;
    }
    TempDir temp;
    CLumbrixApp app;
    // The shell keeps to the application it is given, so app is declared first and destroyed after
    // it.
    QtShell shell{app};
    FakeControlChooser chooser;
};

TEST(ShellOutsideHostsTest, TheOptionsShowTheirCheckMarksInTheConfigMenu) {
    OutsideRig rig;
    rig.app.m_bSyncViews = true;
    rig.app.m_bParseL1 = true;
    rig.app.m_bUpdateCheckDisabled = true;
    rig.app.m_settings.autoReadStatistics = 1;
    rig.app.m_bCompareStructure = false;
    rig.shell.UpdateCommands();
    MainMenus& menus = rig.shell.MainFrame()->Menus();
    // One option stays off on purpose: it shows that the mark follows the value and isn't simply
    // set on each checkable action.
    for (const auto& [id, on] :
         {std::pair{kCmdOptSyncViews, true}, std::pair{kCmdOptFilterL1OnOpen, true},
          std::pair{kCmdDisableUplift, true}, std::pair{kCmdOptAutoReadStatistics, true},
          std::pair{kCmdOptCompareStructure, false}}) {
        SCOPED_TRACE(id);
        ASSERT_NE(menus.Action(id), nullptr);
        EXPECT_TRUE(menus.Action(id)->isCheckable());
        EXPECT_EQ(menus.Action(id)->isChecked(), on);
    }
    QMenu* options = rig.MenuOf(kCmdOptFilterL1OnOpen);
    ASSERT_NE(options, nullptr);
    EXPECT_TRUE(options->actions().contains(menus.Action(kCmdOptSyncViews)));
    // LUMBRIX_SCREENSHOT_DIR: where the picture of the pop-up goes.
    if (const char* folder = std::getenv("LUMBRIX_SCREENSHOT_DIR")) {
        // The menu was never popped up, so it gets its size here before it is grabbed.
        options->adjustSize();
        EXPECT_TRUE(
            options->grab().save(QString::fromStdString(std::string(folder) + "/config_options_menu.png")));
    }
}

TEST(ShellOutsideHostsTest, CallerAddressTextsWithoutARecordGoToOneDatabaseWarning) {
    OutsideRig rig;
    rig.OpenLog();
    const ReceiverRef window = MainWindowReceiver();
    ASSERT_TRUE(window);
    EXPECT_EQ(SendMessageTo(window, UM_CONVERT_CALLER_ADDRESS, static_cast<uintptr_t>(-1), 0,
                            OwnedPayload::Own(new std::string("The DbgInfo DB doesn't exist!"))),
              1);
    EXPECT_EQ(SendMessageTo(window, UM_CONVERT_CALLER_ADDRESS, static_cast<uintptr_t>(-1), 0,
                            OwnedPayload::Own(new std::string("Please set DbgInfo DB path first!"))),
              1);
    // The classes carry no meta-object of their own: every dialog child is
    // listed, the warning windows are picked by their type.
    std::vector<CDBWarningDlg*> dialogs;
    for (QDialog* child : rig.shell.MainFrame()->findChildren<QDialog*>()) {
        if (auto* warning = dynamic_cast<CDBWarningDlg*>(child))
            dialogs.push_back(warning);
    }
    // Two texts were sent but one window is expected, and it shows the later text: the second send
    // reuses the window.
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs.front()->ShownText(), "Please set DbgInfo DB path first!");
    // Without a document the text is still taken and freed.
    rig.app.ForgetDocument(rig.app.CurrentDocument());
    // The same message that answered 1 with a document open now answers 0.
    EXPECT_EQ(SendMessageTo(window, UM_CONVERT_CALLER_ADDRESS, 0, 0, OwnedPayload::Own(new std::string("x"))),
              0);
}

TEST(ShellOutsideHostsTest, StatisticsWithoutTheViewDisconnectAtOnce) {
    OutsideRig rig;
    rig.OpenLog();
    // No statistics view can be made: the retrieval does not start.
    EXPECT_FALSE(rig.shell.StartStatisticsRetrieval());
    // Besides returning false, the refused start must leave the stage at 0.
    EXPECT_EQ(rig.shell.Outside()->Statistics().Stage(), 0);
}

} // namespace
