// The main window's tool commands in the running shell: the validation
// items' nested popups, files dropped on the window, the command bar's
// module list after a log opens, and the hub registration ended by the
// window's close.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QUrl>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CCommandBars.h"
#include "CLumbrixApp.h"
#include "CMainFrame.h"
#include "L1ValidationRunner.h"
#include "MainCommandIds.h"
#include "MainMenus.h"
#include "LogBuilder.h"
#include "LumbrixDoc.h"
#include "LumbrixTran.h"
#include "MainFrameClose.h"
#include "PeerListener.h"
#include "QtShell.h"
#include "QtTestEnvironment.h"
#include "SampleTargetDatabase.h"
#include "TempDir.h"
#include "ToolCommands.h"
#include "ValidationMenuBuilder.h"

namespace {

// Returns null both when the title is absent (`FindMenuItem` gives a negative index) and when the
// item found is a plain command without a popup, so callers assert the result before they walk
// into it.
QMenu* Popup(QMenu* menu, const QString& title) {
    const int at = FindMenuItem(menu, title);
    return at >= 0 ? menu->actions()[at]->menu() : nullptr;
}

// A trailing slash marks an action that opens a popup, which lets one list comparison check order,
// text and nesting: "L1/" is a popup, "Other" a command.
std::vector<std::string> Texts(const QMenu* menu) {
    std::vector<std::string> texts;
    for (const QAction* action : menu->actions())
        texts.push_back(action->text().toStdString() + (action->menu() ? "/" : ""));
    return texts;
}

// The five inserts cover the title forms. "[L1][Power]Step 1" creates two popup levels, "Step 2"
// goes into the same two instead of making duplicates, and "[L1]Other" lands in L1 after Power. A
// bracket that is never closed opens no popup: the whole text stays as the title.
TEST(ValidationMenuBuilderTest, BracketedGroupsNestAndPlainTitlesAreTrimmed) {
    QMenuBar bar;
    QMenu* validation = bar.addMenu("&Validation");
    ValidationMenuBuilder builder;
    builder.InsertValidationItem(validation, "[L1][Power]Step 1", 50001);
    builder.InsertValidationItem(validation, "[L1][Power]Step 2", 50002);
    builder.InsertValidationItem(validation, "[L1]Other", 50003);
    builder.InsertValidationItem(validation, "  Plain case  ", 50004);
    builder.InsertValidationItem(validation, "[Unclosed group", 50005);

    EXPECT_EQ(Texts(validation), (std::vector<std::string>{"L1/", "Plain case", "[Unclosed group"}));
    QMenu* l1 = Popup(validation, "L1");
    ASSERT_NE(l1, nullptr);
    EXPECT_EQ(Texts(l1), (std::vector<std::string>{"Power/", "Other"}));
    QMenu* power = Popup(l1, "Power");
    ASSERT_NE(power, nullptr);
    EXPECT_EQ(Texts(power), (std::vector<std::string>{"Step 1", "Step 2"}));
    // The command id travels in the action's data, so this proves that each id stayed with its own
    // title through the nesting.
    EXPECT_EQ(power->actions()[0]->data().toInt(), 50001);
    EXPECT_EQ(l1->actions()[1]->data().toInt(), 50003);

    // A script finds the same test case by its path.
    MenuBarValidationTree tree(&bar);
    // The walk goes from the bar to "&Validation", then L1, then Power. The top-level title is
    // looked up with its ampersand, as it was added to the bar. Only the last menu is asserted.
    ValidationMenuTree::Menu top = tree.TopLevel();
    ValidationMenuTree::Menu menu = tree.SubMenu(top, tree.FindItem(top, "&Validation"));
    for (const std::string& level : {std::string("L1"), std::string("Power")})
        menu = tree.SubMenu(menu, tree.FindItem(menu, level));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(tree.ItemId(menu, tree.FindItem(menu, "Step 2")), 50002);
}

class ToolCommandsShellTest : public testing::Test {
protected:
    // The order matters: the main frame has to exist before `InstallToolCommands` takes it by
    // reference, and the commands are in place before `InitInstance` runs. The engine is needed
    // only to write the log, so it can end with this method.
    void SetUp() override {
        LumbrixTran engine;
        ASSERT_TRUE(FillSampleTargetDatabase(engine));
        log = temp.File("small.lmg");
        std::string error;
        ASSERT_TRUE(WriteTestLog(engine, log, {{}}, {}, {}, &error)) << error;
        shell.SetUnattended(true);
        app.SetWindows(&shell);
        ASSERT_TRUE(shell.CreateMainFrame());
        InstallToolCommands(*shell.MainFrame(), app, shell);
        shell.MainFrame()->resize(1300, 800);
        shell.MainFrame()->show();
        app.InitInstance({"lumbrix"});
    }

    // Drags the files onto the main window and drops them; whether the
    // window took the drag.
    bool DropFiles(const std::vector<std::string>& paths) {
        // The mime data lives on the stack and is passed to both events by pointer. That works
        // because `sendEvent` delivers synchronously, which also means a test can check the
        // application's state as soon as this returns.
        QMimeData data;
        QList<QUrl> urls;
        for (const std::string& path : paths)
            urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path)));
        data.setUrls(urls);
        CMainFrame* frame = shell.MainFrame();
        const QPoint at = frame->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(frame, &enter);
        // As in a real drag, a window that refuses the enter event gets no drop.
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(frame, &drop);
        return drop.isAccepted();
    }

    // Members are destroyed in reverse order: the shell goes before the application it was built
    // on, and the folder object outlasts both, since the application may have opened a log in it.
    TempDir temp;
    std::string log;
    CLumbrixApp app;
    QtShell shell{app};
};

TEST_F(ToolCommandsShellTest, EveryToolCommandIsReachableFromTheWindow) {
    MainMenus& menus = shell.MainFrame()->Menus();
    for (int id : {kCmdGdiSnapshotCapture, kCmdScreenCapture, kCmdWiFiEmViews, kCmdWiFiVoiceDriver, kCmdSimUsimEditor,
                   kCmdSimEditor, kCmdReadTargetVariable, kCmdStaticRegisterRw, kCmdMemoryDump,
                   kCmdConvertCallerAddress, kCmdWatchdogEnable, kCmdWatchdogDisable, kCmdL2CoproView,
                   kCmdL2CoproFilter, kCmdConfigLoadAnalysis, kCmdConfigSoftwareTracer, kCmdDisplaySoftwareTracer,
                   kCmdDisplayLoadAnalysis, kCmdDisplayLoadAnalysisOtherHeader, kCmdDisplayBusMonitor,
                   kCmdConfigurePort, kCmdClearAll}) {
        QAction* action = menus.Action(id);
        // Three things are needed for a command to be usable: the action exists, a handler is
        // connected to it, and it is attached to at least one object such as a menu. The first is
        // an assert because the pointer is used below.
        ASSERT_NE(action, nullptr) << id;
        EXPECT_TRUE(menus.IsConnected(id)) << id;
        EXPECT_FALSE(action->associatedObjects().isEmpty()) << id;
    }
}

TEST_F(ToolCommandsShellTest, DroppedLogOpensOnlyTheFirstFileCounts) {
    const std::string other = temp.File("other_PC");
    ASSERT_TRUE(DropFiles({log, other}));
    ASSERT_NE(app.CurrentDocument(), nullptr);
    EXPECT_EQ(app.m_loggingState.State(), LiveState::LogOpen);
    // The second name would have become the database path.
    EXPECT_NE(app.m_settings.databasePath, other);
}

TEST_F(ToolCommandsShellTest, DroppedSimulatorNameBecomesTheDatabasePath) {
    // The same kinds of file as in the previous test, in the opposite order: now the name ending
    // in "_PC" comes first and the log behind it is not opened.
    const std::string simulator = temp.File("run_PC");
    ASSERT_TRUE(DropFiles({simulator, log}));
    EXPECT_EQ(app.m_settings.databasePath, simulator);
    EXPECT_NE(app.m_loggingState.State(), LiveState::LogOpen);
}

TEST_F(ToolCommandsShellTest, DroppedLogWithSimulatorNameOnlyOpens) {
    const std::string named = temp.File("run_PC.lmg");
    // The renamed file is still the valid log written in `SetUp`; only its name now contains
    // "_PC". The ".lmg" ending decides, so the database path must stay as it was before the drop.
    ASSERT_EQ(std::rename(log.c_str(), named.c_str()), 0);
    const std::string before = app.m_settings.databasePath;
    ASSERT_TRUE(DropFiles({named}));
    ASSERT_NE(app.CurrentDocument(), nullptr);
    EXPECT_EQ(app.m_loggingState.State(), LiveState::LogOpen);
    EXPECT_EQ(app.m_settings.databasePath, before);
}

TEST_F(ToolCommandsShellTest, ADragWithoutFilesIsRefused) {
    QMimeData data;
    data.setText("not a file");
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Starting from not accepted makes sure that an accepted result could come only from the
    // window's handler.
    enter.setAccepted(false);
    QApplication::sendEvent(shell.MainFrame(), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

TEST_F(ToolCommandsShellTest, CommandBarListsTheModulesOfTheOpenedDatabase) {
    QComboBox* modules = shell.MainFrame()->CommandBarControls().ModuleList();
    EXPECT_EQ(modules->count(), 0);
    ASSERT_TRUE(DropFiles({log}));
    ASSERT_NE(app.CurrentDocument(), nullptr);
    const auto& names = app.CurrentDocument()->Engine().moduleNames;
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(modules->count(), static_cast<int>(names.size()));
    for (const auto& [id, name] : names) {
        // `findText` gives -1 for a name that is not listed. The module's id is kept as the item's
        // data, so text and id are checked as a pair.
        const int at = modules->findText(QString::fromStdString(name));
        ASSERT_GE(at, 0) << name;
        EXPECT_EQ(modules->itemData(at).toInt(), id) << name;
    }
}

// A stand-in hub in a private runtime folder.
struct TestHub {
    explicit TestHub(const std::string& folder) {
        PeerListenerOptions options;
        options.folder = folder;
        listener = std::make_unique<PeerListener>(
            CSyncSwitch::kHubClassName,
            [this](uint32_t dwData, const std::vector<uint8_t>&) {
                // The handler may run while the test reads the list, so both sides take the lock.
                // Only the message kind is recorded, not its payload.
                std::lock_guard<std::mutex> lock(mutex);
                kinds.push_back(dwData);
                return 1u;
            },
            options);
    }
    // Returns a copy made under the lock, so the caller can compare it without holding the lock.
    std::vector<uint32_t> Kinds() {
        std::lock_guard<std::mutex> lock(mutex);
        return kinds;
    }
    std::mutex mutex;
    std::vector<uint32_t> kinds;
    // Declared last so that it is destroyed first: its callback uses the mutex and the list, which
    // must outlive it.
    std::unique_ptr<PeerListener> listener;
};

TEST_F(ToolCommandsShellTest, ClosingTheWindowUnregistersFromTheHub) {
    TempDir hubFolder;
    TestHub hub(hubFolder.Path());
    ASSERT_TRUE(hub.listener->IsListening());
    CSyncSwitch::HubOptions options;
    options.folder = hubFolder.Path();
    // Listener and application are given the same private folder, and this has to happen before
    // the registration so that it reaches the test's hub.
    app.m_syncSwitch.SetHubOptions(options);
    app.OnHubRegistration();
    ASSERT_TRUE(app.m_syncSwitch.IsRegistered());
    // The close of a window without a log ends at once; with one it winds
    // everything down.
    ASSERT_TRUE(DropFiles({log}));
    ASSERT_NE(app.CurrentDocument(), nullptr);
    ASSERT_TRUE(shell.Closer()->OnClose());
    EXPECT_FALSE(app.m_syncSwitch.IsRegistered());
    // The exact list also rules out a repeated registration or a second unregister message during
    // the close.
    EXPECT_EQ(hub.Kinds(), (std::vector<uint32_t>{CSyncSwitch::kHubRegister, CSyncSwitch::kHubUnregister}));
}

} // namespace
