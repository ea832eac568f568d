// Tools > "Config Load Analysis..." and "Config Software Tracer..." while
// connected to the simulated target: both dialogs open from the menu, their
// Start reaches the target as its command (the simulated target's command
// list), and the software tracer's dialog is saved as a picture.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <string>

#include "CLumbrixApp.h"
#include "CMainFrame.h"
#include "CMcuConfigDlg.h"
#include "CSWTRConfigDlg.h"
#include "LoopbackTarget.h"
#include "LumbrixTran.h"
#include "MainCommandIds.h"
#include "MainMenus.h"
#include "ProgramWindows.h"
#include "QtShell.h"
#include "SampleTargetConnect.h"
#include "SimTarget.h"
#include "UiMessagePump.h"
#include "UiWait.h"

namespace {

// Runs dialog commands from start to finish against a simulated target. SetUp starts the target,
// builds the program's windows on an unattended shell and connects. RunDialog then drives one
// modal dialog from a queued callback, and TargetGot pumps messages until the target has listed
// the expected command. The tests depend on that order, since the menu commands are exercised on a
// live connection.
class TraceConfigConnectedTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartSampleTarget(targetDb, 200, target, slave));
        shell.SetUnattended(true);
        app.SetWindows(&shell);
        windows = std::make_unique<ProgramWindows>(app, shell);
        ASSERT_TRUE(windows->Create());
        // Loadscope and Traceloom, as the program wires them.
        neighbours = std::make_unique<ProgramNeighbours>();
        neighbours->Wire(*windows, shell);
        shell.MainFrame()->show();
        ASSERT_NO_FATAL_FAILURE(ConnectToSampleTarget(app, shell, slave));
    }
    void TearDown() override {
        // TearDown also runs when a fatal assertion ended SetUp or the test early, so the state is
        // checked and only a live connection is ended.
        if (app.m_loggingState.State() == LiveState::Connected)
            app.Disconnect("", false, "");
        neighbours->Close();
    }
    // Triggers the menu command; act runs on the modal dialog it opens,
    // which is then closed.
    template <class Dialog>
    bool RunDialog(int id, const std::function<void(Dialog&)>& act) {
        bool seen = false;
        // Queued before the trigger because a modal dialog keeps trigger() from returning. The
        // zero timer fires inside the dialog's own event loop, while the captured locals are still
        // alive.
        QTimer::singleShot(0, [&] {
            // Null both when no modal widget is up and when it is of another class; the failure
            // text tells the two apart.
            auto* dialog = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                ADD_FAILURE() << "no dialog: "
                              << (QApplication::activeModalWidget()
                                      ? QApplication::activeModalWidget()->metaObject()->className()
                                      : "none");
                return;
            }
            seen = true;
            act(*dialog);
            // Ends the modal loop, which lets trigger() below return.
            dialog->reject();
        });
        // Brings the enabled states up to date first: Qt ignores trigger() on a disabled action.
        shell.UpdateCommands();
        QAction* action = shell.MainFrame()->Menus().Action(id);
        if (!action || !action->isEnabled()) {
            ADD_FAILURE() << "command " << id << (action ? " disabled" : " missing");
            return false;
        }
        action->trigger();
        return seen;
    }
    bool TargetGot(const std::string& name) {
        return PumpUntil([&] {
            // A local copy keeps begin() and end() on the same list; each round of the pump takes
            // a new one.
            const auto commands = target->Commands();
            return std::any_of(commands.begin(), commands.end(),
                               [&](const TstCommand& c) { return c.name == name; });
        });
    }

    // Members are destroyed in reverse order: the windows go first, then the shell, then the
    // application it refers to, and the target only after them.
    LumbrixTran targetDb;
    std::unique_ptr<SimTarget> target;
    std::string slave;
    UiMessagePump pump;
    // Outlives the program's windows, as in the program.
    std::unique_ptr<ProgramNeighbours> neighbours;
    CLumbrixApp app;
    QtShell shell{app};
    std::unique_ptr<ProgramWindows> windows;
};

TEST_F(TraceConfigConnectedTest, SoftwareTracerStartReachesTheTarget) {
    std::string status;
    ASSERT_TRUE(RunDialog<CSWTRConfigDlg>(kCmdConfigSoftwareTracer, [&](CSWTRConfigDlg& dialog) {
        // Read before Start is pressed, so the check after the dialog closes sees the initial
        // status.
        status = dialog.Control<QLabel>(CSWTRConfigDlg::kIdStatus)->text().toStdString();
        dialog.grab().save(QDir::current().absoluteFilePath("config_software_tracer.png"), "PNG");
        dialog.Control<QLineEdit>(CSWTRConfigDlg::kIdTimeScale)->setText("16");
        dialog.OnButtonStart();
    }));
    EXPECT_EQ(status, "Status : Idle...");
    EXPECT_TRUE(TargetGot("TST_ST_START_CMD")) << testing::PrintToString(shell.MessagesShown());
}

TEST_F(TraceConfigConnectedTest, LoadAnalysisStartReachesTheTarget) {
    ASSERT_TRUE(RunDialog<CMcuConfigDlg>(kCmdConfigLoadAnalysis, [](CMcuConfigDlg& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Config Load Analysis");
        dialog.OnButtonStart();
    }));
    EXPECT_TRUE(TargetGot("TST_RAZE_START_CMD"));
}

} // namespace
