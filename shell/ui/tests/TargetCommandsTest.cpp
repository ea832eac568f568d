/*
 * Drives the target commands of a real, unattended main window whose neighbouring services are
 * fakes: file transfer, filters, multi filter mode, and suspending and resuming the logging. A
 * file transfer is followed from the answered dialog to the command line that the fake script
 * console logs, which is then split by Tcl itself. Tests of the program build a fresh TargetRig,
 * while the transfer dialog's own rules are checked on a CDlgFileTransfer made directly. The
 * message box hook set through SetCommonMessageBox is global, so a test that sets it has to clear
 * it again.
 */
#include <gtest/gtest.h>

#include <tcl.h>

#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>

#include <string>
#include <vector>

#include "CDlgFileTransfer.h"
#include "CLumbrixApp.h"
#include "CommonHelpers.h"
#include "CMainFrame.h"
#include "FakeControlChooser.h"
#include "FakeShellServices.h"
#include "LogBuilder.h"
#include "LumbrixDoc.h"
#include "LumbrixDocViews.h"
#include "LumbrixTran.h"
#include "MainCommandIds.h"
#include "MainFrameFilterCommands.h"
#include "MainFrameMessages.h"
#include "MainMenus.h"
#include "QtShell.h"
#include "QtTestEnvironment.h"
#include "SampleLogOpen.h"
#include "SampleTargetDatabase.h"
#include "TargetCommands.h"
#include "TempDir.h"

#ifndef TCL_SIZE_MAX
using Tcl_Size = int; // Tcl 8.6 counts list elements in int
#endif

namespace {

// The program with its main frame, unattended, its neighbours faked and a
// chooser that answers the dialogs.
struct TargetRig {
    // The fakes, the unattended mode and the link to the windows are in place before the frame is
    // created, so whatever the creation uses already finds them.
    TargetRig() {
        app.SetServices(&neighbours.services);
        shell.SetUnattended(true);
        app.SetWindows(&shell);
        EXPECT_TRUE(shell.CreateMainFrame());
    }
    void OpenLog() { OpenSampleLog(app, temp.File("small.lmg")); }
    MainMenus& Menus() { return shell.MainFrame()->Menus(); }
    // The title of the top-level menu holding the command (empty: none).
    QString MenuOf(int id) const {
        // The lambda calls itself for submenus, which is why it is a named std::function and not
        // auto.
        const std::function<bool(QMenu*)> holds = [&](QMenu* menu) {
            for (QAction* action : menu->actions()) {
                // The command id is stored in the action's data. An action without data reads as
                // 0, so looking up id 0 would match the first such action.
                if (action->data().toInt() == id || (action->menu() && holds(action->menu())))
                    return true;
            }
            return false;
        };
        // The title returned is that of the menu bar entry, even when the command sits in a nested
        // submenu.
        for (QAction* top : shell.MainFrame()->menuBar()->actions())
            if (top->menu() && holds(top->menu()))
                return top->text();
        return {};
    }
    void AnswerFileTransfer(const std::string& pc, const std::string& target, bool toTarget) {
        // Nothing is opened here: the answer is stored and runs later, when the command shows its
        // dialog. The paths are captured by value because the caller's temporary strings are gone
        // by then.
        chooser.dialogAnswer = [=](QDialog& dialog) {
            auto* d = dynamic_cast<CDlgFileTransfer*>(&dialog);
            ASSERT_NE(d, nullptr);
            d->show();
            d->PcPathEdit()->setText(QString::fromStdString(pc));
            d->TargetPathEdit()->setText(QString::fromStdString(target));
            (toTarget ? d->ToTargetButton() : d->ToPcButton())->setChecked(true);
            d->OkButton()->click();
        };
    }

    TempDir temp;
    // The application holds a pointer to the services in neighbours, so neighbours is declared
    // before app and outlives it.
    FakeShellServices neighbours;
    CLumbrixApp app;
    QtShell shell{app};
    FakeControlChooser chooser;
};

// The words of a Tcl command line as Tcl splits it.
std::vector<std::string> TclWords(const std::string& line) {
    Tcl_Size count = 0;
    const char** words = nullptr;
    std::vector<std::string> out;
    // No interpreter is passed, so a bad list leaves no error text. On failure nothing was
    // allocated, and the early return has nothing to free.
    if (Tcl_SplitList(nullptr, line.c_str(), &count, &words) != TCL_OK)
        return {"<not a list>"};
    for (Tcl_Size i = 0; i < count; ++i)
        out.emplace_back(words[i]);
    // Tcl_SplitList puts the pointer array and the strings in one block, so a single free releases
    // them all, and only after the words were copied.
    Tcl_Free(reinterpret_cast<char*>(words));
    return out;
}

TEST(TargetCommands, TheCommandsAreOnTheMenusAndConnected) {
    TargetRig rig;
    for (int id : {kCmdSetFilter, kCmdSetDefaultFilter, kCmdMultiFilterMode, kCmdVisibleMessagesFilter,
                   kCmdFileTransfer, kCmdDumpNvramToPc}) {
        // An action can sit in a menu without a handler, so placement and connection are checked
        // separately.
        EXPECT_FALSE(rig.MenuOf(id).isEmpty()) << id;
        EXPECT_TRUE(rig.Menus().IsConnected(id)) << id;
    }
}

TEST(TargetCommands, FileTransferReachesTheConsoleAsAWellFormedList) {
    TargetRig rig;
    rig.neighbours.scriptConsole.hasDocument = true;
    // The space, the unbalanced brace, the brackets and the dollar sign would split the line or
    // start a substitution if the path weren't quoted.
    const std::string pc = "/home/u/my logs/a}b [exec rm] $x.bin";
    // Simply wrapping this path in braces would fail: its last backslash would escape the closing
    // brace.
    const std::string target = "C:\\nvram\\{cfg}\\";
    for (bool toTarget : {true, false}) {
        rig.neighbours.scriptConsole.log.Clear();
        rig.AnswerFileTransfer(pc, target, toTarget);
        rig.shell.Targets()->OnFileTransfer();
        const auto calls = rig.neighbours.scriptConsole.log.Calls();
        ASSERT_EQ(calls.size(), 1u);
        const std::string prefix = "RunTclCommand ";
        const std::string suffix = " 1 1";
        ASSERT_EQ(calls[0].rfind(prefix, 0), 0u);
        // The fake logs the call as name, line and two numbers. For "RunTclCommand x 1 1", 19
        // characters long, the prefix takes 14 and the suffix 4, which leaves the one character
        // "x".
        const std::string line =
            calls[0].substr(prefix.size(), calls[0].size() - prefix.size() - suffix.size());
        // The source comes first and the destination second, so the two paths swap places with the
        // direction.
        const std::vector<std::string> expected = toTarget
                                                      ? std::vector<std::string>{"downloadfile", pc, target}
                                                      : std::vector<std::string>{"uploadfile", target, pc};
        EXPECT_EQ(TclWords(line), expected);
    }
}

TEST(TargetCommands, FileTransferDialogNeedsBothPathsAndCancelSendsNothing) {
    std::vector<std::string> boxes;
    SetCommonMessageBox([&boxes](std::string_view text, std::string_view) { boxes.emplace_back(text); });
    {
        CDlgFileTransfer dialog;
        dialog.show();
        // OK with one path missing says so and the dialog stays.
        for (const char* pc : {"", "/pc/a"}) {
            // The first pass has both paths empty, the second lacks only the target path; both
            // must give the same text.
            dialog.PcPathEdit()->setText(pc);
            dialog.OkButton()->click();
            EXPECT_TRUE(dialog.isVisible()) << pc;
            EXPECT_NE(dialog.result(), QDialog::Accepted) << pc;
        }
        EXPECT_EQ(boxes, (std::vector<std::string>{"Please input the file path.", "Please input the file path."}));
        // Now the other way round: only the PC path is missing, which adds the third box.
        dialog.PcPathEdit()->clear();
        dialog.TargetPathEdit()->setText("/t/a");
        dialog.OkButton()->click();
        EXPECT_EQ(boxes.size(), 3u);
        dialog.PcPathEdit()->setText("/pc/a");
        dialog.OkButton()->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        // The count is still 3, so the accepted OK showed no box.
        EXPECT_EQ(boxes.size(), 3u);
        EXPECT_TRUE(dialog.ToTargetButton()->isChecked());
        dialog.SetRequest({"/p", "/t", false});
        EXPECT_TRUE(dialog.ToPcButton()->isChecked());
        EXPECT_EQ(dialog.Request().targetPath, "/t");
    }
    // The hook captures boxes by reference and must not outlive it.
    SetCommonMessageBox({});

    TargetRig rig;
    // The console is ready, so the missing command can only come from the cancelled dialog.
    rig.neighbours.scriptConsole.hasDocument = true;
    rig.shell.Targets()->OnFileTransfer(); // the chooser cancels
    EXPECT_EQ(rig.neighbours.scriptConsole.log.CountNamed("RunTclCommand"), 0u);
}

TEST(TargetCommands, FileTransferBrowseOpensOrSavesByDirection) {
    FakeControlChooser chooser;
    CDlgFileTransfer dialog;
    struct Seen {
        QFileDialog::AcceptMode mode;
        QFileDialog::FileMode files;
        bool confirmsOverwrite;
        QStringList filters;
    } seen{};
    const QString chosen = "/pc/new-file.bin";
    chooser.dialogAnswer = [&](QDialog& d) {
        auto& files = dynamic_cast<QFileDialog&>(d);
        // Qt's option is a negative one, so it is inverted to say whether overwriting is
        // confirmed.
        seen = {files.acceptMode(), files.fileMode(), !files.testOption(QFileDialog::DontConfirmOverwrite),
                files.nameFilters()};
        files.selectFile(chosen);
        // The qualified call skips QFileDialog's own accept, which would check the chosen name
        // against the disk and could open a message box.
        files.QDialog::accept();
    };
    dialog.ToTargetButton()->setChecked(true);
    dialog.Browse();
    EXPECT_EQ(seen.mode, QFileDialog::AcceptOpen);
    EXPECT_EQ(seen.files, QFileDialog::ExistingFile);
    EXPECT_EQ(seen.filters, QStringList{"All files (*.*)"});
    // The second Browse overwrites seen, so the checks below are about saving only.
    dialog.ToPcButton()->setChecked(true);
    dialog.Browse();
    EXPECT_EQ(seen.mode, QFileDialog::AcceptSave);
    EXPECT_EQ(seen.files, QFileDialog::AnyFile);
    EXPECT_TRUE(seen.confirmsOverwrite);
    EXPECT_EQ(dialog.PcPathEdit()->text(), chosen) << "a new file name is accepted for saving";
}

TEST(TargetCommands, FileTransferWithoutAConsoleSaysSo) {
    TargetRig rig;
    rig.neighbours.scriptConsole.documentOpens = false;
    // The dialog is answered with OK and both paths, so the message comes from the console that
    // doesn't open and not from a cancel.
    rig.AnswerFileTransfer("/pc/a", "/t/b", true);
    rig.shell.Targets()->OnFileTransfer();
    ASSERT_FALSE(rig.shell.MessagesShown().empty());
    EXPECT_EQ(rig.shell.MessagesShown().back(), "Failed to open TCL View.");
}

TEST(TargetCommands, SetFilterOnAnOpenedLogRunsTheSheetAndSendsNothing) {
    TargetRig rig;
    rig.OpenLog();
    rig.neighbours.filters.filterSheetResult = {true, true, true, false};
    rig.shell.UpdateCommands();
    QAction* action = rig.Menus().Action(kCmdSetFilter);
    // Triggering a disabled action does nothing, so the enabled state, refreshed by
    // UpdateCommands, is checked first.
    ASSERT_TRUE(action && action->isEnabled());
    action->trigger();
    EXPECT_EQ(rig.neighbours.filters.log.CountNamed("RunFilterSheet"), 1u);
    EXPECT_TRUE(rig.shell.MessagesShown().empty());
}

TEST(TargetCommands, ScriptMessagesWithoutAConnection) {
    TargetRig rig;
    rig.OpenLog();
    std::string name = "Radio";
    // The name travels as a bare pointer in the message, so the string has to live until
    // OnFrameMessage returns.
    WindowMessage byName{UM_TCL_SETDEFAULTFILTER, 0, reinterpret_cast<intptr_t>(name.c_str())};
    // The return value says that the message was handled; the answer to the script is in result.
    // Here it is handled and still answers 0.
    EXPECT_TRUE(rig.shell.OnFrameMessage(byName));
    EXPECT_EQ(byName.result, 0); // not connected
    WindowMessage callback{UM_INJECT_ASSERT_CALLBACK, 0, 0};
    EXPECT_TRUE(rig.shell.OnFrameMessage(callback));
    EXPECT_EQ(callback.result, 1); // a document: the module is looked up
}

} // namespace

namespace {

TEST(TargetCommands, MultiFilterModeOnAnOpenedLogOpensTheDefaultFilterViewsAndBack) {
    TargetRig rig;
    rig.OpenLog();
    rig.shell.UpdateCommands();
    QAction* action = rig.Menus().Action(kCmdMultiFilterMode);
    ASSERT_TRUE(action && action->isEnabled());
    action->trigger();
    EXPECT_EQ(rig.app.m_settings.multiFilterMode, 1);
    // Switching the mode on with no named filters leaves exactly one. The size is asserted because
    // the next line indexes the list.
    ASSERT_EQ(rig.app.m_settings.namedFilters.size(), 1u);
    EXPECT_EQ(rig.app.m_settings.namedFilters[0].name, "Default");
    EXPECT_NE(rig.shell.CurrentDocViews()->L1View(3), nullptr);
    // The check mark is refreshed by UpdateCommands, so it is called before isChecked is read.
    rig.shell.UpdateCommands();
    EXPECT_TRUE(action->isChecked());
    action->trigger();
    EXPECT_EQ(rig.app.m_settings.multiFilterMode, 0);
    EXPECT_FALSE(rig.app.CurrentDocument()->ViewStates().IsShown(3));
    EXPECT_TRUE(rig.shell.MessagesShown().empty());
}

TEST(TargetCommands, SuspendWithoutATargetOnlyMarksTheDocument) {
    TargetRig rig;
    rig.OpenLog();
    // No target is connected, so the flag has to flip both ways without one.
    rig.shell.Targets()->Filters().OnSuspendLogging();
    EXPECT_TRUE(rig.shell.IsLoggingSuspended());
    rig.shell.Targets()->Filters().OnResumeLogging();
    EXPECT_FALSE(rig.shell.IsLoggingSuspended());
}

} // namespace
