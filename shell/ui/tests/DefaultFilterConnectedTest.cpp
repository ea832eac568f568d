// Filter > Set default filter in the program as it is built, connected to the
// simulated target: the "Default Filter List" shows the filters of the
// shipped "Lumbrix.ini", two of them ticked and set are united, logged in the
// information log and sent, and the target acknowledges the four filter
// commands.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CLumbrixApp.h"
#include "CMainFrame.h"
#include "CSetDefaultFilterDlg.h"
#include "ControlChooser.h"
#include "LogDatabaseBlock.h"
#include "LoopbackTarget.h"
#include "LumbrixDoc.h"
#include "LumbrixTran.h"
#include "MainCommandIds.h"
#include "MainMenus.h"
#include "ProgramWindows.h"
#include "QtShell.h"
#include "QtTestEnvironment.h"
#include "SampleTargetConnect.h"
#include "SimTarget.h"

namespace {

// Answers the default-filter dialog as a person would: looks at it, ticks
// two filters and presses "&Set".
class TickTwo : public ControlChooser {
public:
    int RunDialog(QDialog& dialog) override {
        auto* filters = dynamic_cast<CSetDefaultFilterDlg*>(&dialog);
        if (!filters)
            return QDialog::Rejected;
        dialog.resize(560, 520);
        dialog.show();
        QApplication::processEvents();
        QTreeWidget* tree = filters->Tree();
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* top = tree->topLevelItem(i);
            shown.push_back(top->text(0).toStdString());
            top->setExpanded(true);
            for (int j = 0; j < top->childCount(); ++j)
                shown.push_back("  " + top->child(j)->text(0).toStdString());
        }
        for (const char* name : {"Signalling", "Layer 1 search"}) {
            const auto items = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
            if (!items.isEmpty())
                items.front()->setCheckState(0, Qt::Checked);
        }
        QApplication::processEvents();
        screenshot = QDir::current().absoluteFilePath("default_filter_list.png");
        dialog.grab().save(screenshot, "PNG");
        QTest::mouseClick(filters->Control<QPushButton>(1), Qt::LeftButton);
        return dialog.result();
    }
    std::vector<std::string> shown;
    QString screenshot;
};

TEST(DefaultFilterConnectedTest, SetDefaultFilterSendsTheUnionToTheTarget) {
    LumbrixTran targetDb;
    std::unique_ptr<SimTarget> target;
    std::string slave;
    ASSERT_NO_FATAL_FAILURE(StartSampleTarget(targetDb, 200, target, slave));

    ConnectedProgram program;
    ASSERT_NO_FATAL_FAILURE(program.Start(slave));
    CLumbrixApp& app = program.app;
    QtShell& shell = program.shell;

    TickTwo person;
    SetControlChooser(&person);
    const size_t commandsBefore = target->CommandCount();
    const size_t messages = shell.MessagesShown().size();
    shell.UpdateCommands();
    QAction* action = shell.MainFrame()->Menus().Action(kCmdSetDefaultFilter);
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->isEnabled());
    // The filter sheet is among the program's windows too.
    QAction* sheet = shell.MainFrame()->Menus().Action(kCmdSetFilter);
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isEnabled());
    action->trigger();
    SetControlChooser(nullptr);

    // The shipped file's filters, grouped; the variant and the other tool's
    // filter are not listed.
    const std::vector<std::string> expected = {
        "MMI",    "  (MMI) SIM and calls", "PS",     "  (PS) Packet data", "Others", "  Errors only",
        "  GSM radio", "  Layer 1 search",  "  Signalling", "  Silence", "Import"};
    EXPECT_EQ(person.shown, expected);
    EXPECT_FALSE(person.screenshot.isEmpty());
    EXPECT_EQ(shell.MessagesShown().size(), messages) << testing::PrintToString(shell.MessagesShown());

    // In tree order; the database lists the variant CORVANE_R12, so
    // "Signalling" is set in its variant.
    const std::vector<std::string> info = InfoLines(*app.CurrentDocument());
    EXPECT_NE(std::find(info.begin(), info.end(),
                        "[LumInfo] Set default filter:  Layer 1 search  Signalling@CORVANE_R12."),
              info.end())
        << testing::PrintToString(info);

    // The union became the active filter.
    const TraceFilterSet& active = app.CurrentDocument()->Engine().filterSet;
    int32_t rrc = 0, sim = 0, timer = 0, uart = 0;
    ASSERT_TRUE(active.FindModuleId("MOD_RRC", rrc));
    ASSERT_TRUE(active.FindModuleId("MOD_SIM", sim));
    ASSERT_TRUE(active.FindModuleId("MOD_TIMER", timer));
    ASSERT_TRUE(active.FindModuleId("MOD_UART", uart));
    EXPECT_EQ(active.psModules.at(rrc).on, 1);
    EXPECT_EQ(active.psModules.at(sim).on, 1);   // from the variant
    EXPECT_EQ(active.psModules.at(timer).on, 1); // from "Layer 1 search"
    EXPECT_EQ(active.psModules.at(uart).on, 0);
    ASSERT_FALSE(active.l1Modules.empty());
    EXPECT_EQ(active.l1Modules[0].name, "L1_SEARCH");
    EXPECT_EQ(active.l1Modules[0].on, 1);

    // The four filter commands reached the target and were answered (a
    // failed or unanswered send shows its message).
    // The target reads them on its own thread: until all four came.
    // (A late connect command may come among them: wait for the four names.)
    const char* const filterCommands[] = {"TST_SET_L1_TRC_FILTER", "TST_SET_PRIM_MOD_FILTER", "TST_SET_PS_TRC_FILTER",
                                          "TST_SET_PRIM_SAP_FILTER"};
    std::set<std::string> sent;
    // The checks below tell which did not come.
    (void)QTest::qWaitFor(
        [&] {
            const std::vector<TstCommand> commands = target->Commands();
            for (size_t i = commandsBefore; i < commands.size(); ++i)
                sent.insert(commands[i].name);
            return std::all_of(std::begin(filterCommands), std::end(filterCommands),
                               [&](const char* name) { return sent.count(name) != 0; });
        },
        20000);
    for (const char* name : filterCommands)
        EXPECT_TRUE(sent.count(name)) << name << " " << testing::PrintToString(sent);

    ASSERT_TRUE(app.Disconnect("", false, ""));
}

} // namespace
