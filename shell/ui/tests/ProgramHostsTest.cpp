// What the program's own hosts do for the document and its views (no fakes
// of the shell): the split notice, the PS module style, the detail trees'
// column widths, the codec library reload under the detail trees, the power
// events and Scriptor's searches.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AuxLogAdapters.h"
#include "CommandRules.h"
#include "CL2CoproChildFrame.h"
#include "CL2CoproSummaryView.h"
#include "DialogTestSupport.h"
#include "L2CoproPluginStandinPaths.h"
#include "L2gFileBuilder.h"
#include "L2gFileReader.h"
#include "LumbrixDoc.h"
#include "LumbrixDocViews.h"
#include "CChildFrame.h"
#include "CGDIListView.h"
#include "CDetailView.h"
#include "CDlgAutoSaveNotify.h"
#include "CLumbrixApp.h"
#include "CMainFrame.h"
#include "CTreeListCtrl.h"
#include "FakeControlChooser.h"
#include "GdiSnapshotFrames.h"
#include "FramePlacement.h"
#include "MainCommandIds.h"
#include "MainFrameMessageHost.h"
#include "MainMenus.h"
#include "PowerEvents.h"
#include "ProgramWindows.h"
#include "QtShell.h"
#include "QtTestEnvironment.h"
#include "SampleLogOpen.h"
#include "TempDir.h"
#include "TreeCodec.h"
#include "UiMessagePump.h"
#include "WidgetSearch.h"

namespace {

// The program's windows as the program builds them, with a small log open.
class ProgramHostsTest : public testing::Test {
protected:
    void SetUp() override {
        shell.SetUnattended(true);
        app.SetWindows(&shell);
        ASSERT_TRUE(windows.Create());
        shell.MainFrame()->resize(1300, 800);
        shell.MainFrame()->show();
        app.InitInstance({"lumbrix"});
        OpenSampleLog(app, temp.File("small.lmg"));
    }
    void TearDown() override { app.ExitInstance(); }
    void Pump() {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }
    bool Trigger(int id) {
        shell.UpdateCommands();
        QAction* action = shell.MainFrame()->Menus().Action(id);
        if (!action || !action->isEnabled())
            return false;
        action->trigger();
        Pump();
        return true;
    }
    // A coprocessor log of records frames at path, and the document's
    // reader set to decode it with the plug-in stand-in of the build tree
    // (a program looks for it in "External" beside its executable, which a
    // test leaves alone).
    void PrepareL2gFile(const std::string& path, uint32_t records) {
        L2gFileBuilder file;
        for (uint32_t i = 0; i < records; ++i)
            file.Record(0, L2gFileBuilder::Frame(static_cast<uint8_t>(1 + i % 3), {1, 2, 3, 4, 5, 6}));
        ASSERT_TRUE(file.Write(path));
        CLumbrixDoc* doc = app.CurrentDocument();
        ASSERT_NE(doc, nullptr);
        ASSERT_TRUE(DatabaseHasL2Coprocessor(doc->Engine().primaryDb));
        auto* reader = dynamic_cast<L2gFileReader*>(doc->L2CoproReader());
        ASSERT_NE(reader, nullptr);
        reader->SetDllPath(LUMBRIX_L2COPRO_PLUGIN_FULL);
    }
    CTreeListCtrl* DetailTree(const std::string& frame) {
        CChildFrame* child = shell.RegisteredFrame(frame);
        CDetailView* detail = FindWidgetOf<CDetailView>(child);
        return detail ? detail->Tree() : nullptr;
    }

    TempDir temp;
    UiMessagePump pump;
    CLumbrixApp app;
    QtShell shell{app};
    ProgramWindows windows{app, shell};
};

TEST_F(ProgramHostsTest, SplitNoticeListsEverySplitUntilExit) {
    ShellDocHost& host = shell.DocHost();
    host.AddSplitPath("/logs/a_1.lmg");
    host.ShowAutoSaveNotify(host.SplitPaths());
    host.AddSplitPath("/logs/a_2.lmg");
    host.ShowAutoSaveNotify(host.SplitPaths());
    CDlgAutoSaveNotify* notice = shell.AutoSaveNotice();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->ShownText(), "/logs/a_1.lmg\n/logs/a_2.lmg\n");
    // "&EXIT": the main window forgets the list and the notice goes.
    notice->accept();
    Pump();
    EXPECT_EQ(shell.AutoSaveNotice(), nullptr);
    EXPECT_TRUE(host.SplitPaths().empty());
    host.AddSplitPath("/logs/a_3.lmg");
    host.ShowAutoSaveNotify(host.SplitPaths());
    ASSERT_NE(shell.AutoSaveNotice(), nullptr);
    EXPECT_EQ(shell.AutoSaveNotice()->ShownText(), "/logs/a_3.lmg\n");
}

TEST_F(ProgramHostsTest, PsModuleStyleRebuildsThePsViews) {
    FakeControlChooser chooser;
    CChildFrame* integrated = shell.RegisteredFrame("PS -1");
    ASSERT_NE(integrated, nullptr);
    ASSERT_TRUE(integrated->isVisible());
    // "Show all messages in separated window by each module", no module
    // chosen: the integrated view goes.
    chooser.dialogAnswer = [](QDialog& dialog) {
        dialog.show();
        dialog.findChild<QAbstractButton*>(QString::number(2011))->click();
        dialog.accept();
    };
    ASSERT_TRUE(Trigger(kCmdPsModuleStyle));
    EXPECT_FALSE(integrated->isVisible());
    // "Show all messages in single window": it is back.
    chooser.dialogAnswer = [](QDialog& dialog) {
        dialog.show();
        dialog.findChild<QAbstractButton*>(QString::number(2010))->click();
        dialog.accept();
    };
    ASSERT_TRUE(Trigger(kCmdPsModuleStyle));
    EXPECT_TRUE(integrated->isVisible());
}

TEST_F(ProgramHostsTest, DraggedDetailColumnIsStoredAndEveryPsFrameFollows) {
    CTreeListCtrl* integrated = DetailTree("PS -1");
    CTreeListCtrl* tracePeer = DetailTree("PS -50");
    ASSERT_TRUE(integrated && tracePeer);
    integrated->View()->header()->resizeSection(1, 123);
    ASSERT_GE(app.m_settings.treeColumns.size(), 2u);
    EXPECT_EQ(app.m_settings.treeColumns[1], 123);
    EXPECT_EQ(tracePeer->GetColumnWidth(1), 123);
    EXPECT_EQ(integrated->GetColumnWidth(1), 123);
}

TEST_F(ProgramHostsTest, CodecReloadRebindsTheDetailTrees) {
    CTreeListCtrl* tree = DetailTree("PS -1");
    ASSERT_NE(tree, nullptr);
    tree->BindCodec();
    ASSERT_TRUE(tree->Codec().IsCurrent());
    // The "RUZIRU Options" changed: the library is unloaded and loaded again
    // under the trees, which let go first and bind to the new one after.
    app.m_settings.ruzIruPath = temp.File("none.so");
    app.OnRuzIruOptionsChanged(app.m_settings.ruzIruSource, "");
    EXPECT_TRUE(tree->Codec().IsCurrent());
}

TEST_F(ProgramHostsTest, SuspendAndResumeReachTheFrame) {
    auto* power = shell.MainFrame()->findChild<PowerEvents*>(); // a QObject of its own
    ASSERT_NE(power, nullptr);
    power->OnPrepareForSleep(true);
    EXPECT_TRUE(shell.MainFrame()->IsSuspending());
    power->OnPrepareForSleep(false);
    EXPECT_FALSE(shell.MainFrame()->IsSuspending());
}

TEST_F(ProgramHostsTest, ScriptRequestsFindTheirViews) {
    for (ScriptView kind : {ScriptView::SystemTrace, ScriptView::PsIntegrated, ScriptView::Information})
        EXPECT_NE(shell.SearchView(kind), nullptr) << static_cast<int>(kind);
    // The small log has no PS record: a row's text is empty (the request
    // answers 0) and a search finds nothing.
    ScriptSearchView* ps = shell.SearchView(ScriptView::PsIntegrated);
    EXPECT_EQ(ps->ItemCount(), 0);
    EXPECT_EQ(ps->RowText(0), "");
    ps->SetSearchText("MSG_ID_NOT_THERE");
    ps->SetSearchForward(true);
    EXPECT_EQ(ps->SearchFrom(-1), -1);
    // The information view writes its rows ("saveluminfotxt").
    const std::string path = temp.File("info.txt");
    EXPECT_TRUE(shell.SearchView(ScriptView::Information)->WriteRows(path));
    EXPECT_TRUE(std::filesystem::exists(path));
    // Without a log there is nothing to search.
    shell.RunCommand(kCmdFileClose);
    Pump();
    ASSERT_EQ(app.CurrentDocument(), nullptr);
    EXPECT_EQ(shell.SearchView(ScriptView::SystemTrace), nullptr);
}

} // namespace

namespace {

// The GDI Snapshot frame embeds the program's list and layer view; closing
// it hides it, and the command brings the same frame back where it was.
TEST_F(ProgramHostsTest, GdiSnapshotFrameHoldsTheListAndLayerViewAndComesBackWhereItWas) {
    ASSERT_TRUE(Trigger(kCmdGdiSnapshotView));
    GdiSnapshotFrames* gdi = shell.GdiSnapshots();
    QMdiSubWindow* frame = gdi->Frame();
    ASSERT_NE(frame, nullptr);
    auto* client = dynamic_cast<GdiFrameClient*>(frame->widget());
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->List()->ItemCount(), static_cast<int64_t>(gdi->SnapshotList().size()));
    EXPECT_NE(client->LayerView(), nullptr);
    frame->setGeometry(40, 30, 520, 360);
    Pump();
    const QRect placed = frame->geometry();
    frame->close();
    Pump();
    EXPECT_FALSE(frame->isVisible());
    ASSERT_TRUE(Trigger(kCmdGdiSnapshotView));
    EXPECT_EQ(gdi->Frame(), frame);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->geometry(), placed);
}

// Advanced > L2 Coprocessor View... with the file chosen in the dialog: the
// file view lists every record; closing it frees its id, and the command
// makes it again.
TEST_F(ProgramHostsTest, L2CoproViewOpensTheChosenFileAndComesBackAfterClosing) {
    const std::string path = temp.File("sample.l2g");
    ASSERT_NO_FATAL_FAILURE(PrepareL2gFile(path, 40));
    CLumbrixDoc* doc = app.CurrentDocument();
    ScriptedChooser chooser;
    chooser.ThenFile(path);
    ASSERT_TRUE(Trigger(kCmdL2CoproView)) << app.m_loggingState.StateNumber();
    auto* view = dynamic_cast<CL2CoproChildFrame*>(LumbrixDocViews::AsWindow(doc->L2CoproViewIndexes().GetView(-1)));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->RowCount(), 40);
    EXPECT_EQ(view->List()->CellText(39, 0), "39");
    QMdiSubWindow* frame = LumbrixDocViews::FrameOf(view);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->windowTitle(), "L2 Coprocessor Log");
    frame->close();
    Pump();
    EXPECT_EQ(doc->L2CoproViewIndexes().GetView(-1), nullptr);
    chooser.ThenFile(path);
    ASSERT_TRUE(Trigger(kCmdL2CoproView));
    auto* again = LumbrixDocViews::AsWindow(doc->L2CoproViewIndexes().GetView(-1));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->RowCount(), 40);
}

// Every frame a command opens lies inside the main window's MDI area at a
// size that shows its content (the area is 1300 x 800 less the bars); the
// Window menu lists the open frames after its three commands, choosing one
// activates it, and Ctrl+F4 closes the active frame (one that closes: the
// coprocessor log's).
TEST_F(ProgramHostsTest, EveryFrameOpensInsideTheAreaAndTheWindowMenuListsThem) {
    const std::string l2g = temp.File("placement.l2g");
    ASSERT_NO_FATAL_FAILURE(PrepareL2gFile(l2g, 10));
    ScriptedChooser chooser;
    chooser.ThenFile(l2g);

    QMdiArea* area = shell.MainFrame()->MdiArea();
    const QRect room = area->viewport()->rect();
    std::set<QMdiSubWindow*> before;
    for (QMdiSubWindow* frame : area->subWindowList())
        if (frame->isVisible())
            before.insert(frame);
    const auto count = [area] {
        const QList<QMdiSubWindow*> frames = area->subWindowList();
        return static_cast<size_t>(
            std::count_if(frames.begin(), frames.end(), [](QMdiSubWindow* f) { return f->isVisible(); }));
    };
    for (int id : {kCmdSysTraceView, kCmdInfoView, kCmdShowMscView, kCmdL2CoproView}) {
        SCOPED_TRACE(id);
        const size_t shown = count();
        ASSERT_TRUE(Trigger(id));
        // (A view already shown is hidden by its toggle: shown again.)
        if (count() < shown)
            ASSERT_TRUE(Trigger(id));
        Pump();
    }
    std::vector<QMdiSubWindow*> opened;
    for (QMdiSubWindow* frame : area->subWindowList(QMdiArea::CreationOrder))
        if (frame->isVisible())
            opened.push_back(frame);
    std::set<QString> titles;
    for (QMdiSubWindow* frame : opened) {
        const QString title = frame->windowTitle();
        titles.insert(title);
        EXPECT_TRUE(room.contains(frame->geometry())) << title.toStdString() << " at " << frame->x() << ","
                                                     << frame->y() << " " << frame->width() << "x"
                                                     << frame->height();
        EXPECT_GE(frame->width(), 320) << title.toStdString();
        EXPECT_GE(frame->height(), 200) << title.toStdString();
    }
    for (const char* title : {"Sys Trace", "Lumbrix Information", "L2 Coprocessor Log"})
        EXPECT_TRUE(titles.count(QString::fromLatin1(title))) << title;
    EXPECT_GE(opened.size(), before.size() + 3);
    shell.MainFrame()->grab().save(QStringLiteral("frames_opened.png"), "PNG"); // to look at

    // The Window menu, opened as a person opens it.
    QMenu* windowMenu = nullptr;
    for (QObject* object : shell.MainFrame()->Menus().Action(kCmdWindowCascade)->associatedObjects())
        if (auto* menu = qobject_cast<QMenu*>(object))
            windowMenu = menu;
    ASSERT_NE(windowMenu, nullptr);
    QMenuBar* bar = shell.MainFrame()->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(windowMenu->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(windowMenu));
    QStringList listed;
    QAction* coprocessor = nullptr;
    for (QAction* item : windowMenu->actions()) {
        if (item->text().startsWith(QLatin1Char('&')) && item->text().size() > 2 && item->text()[1].isDigit()) {
            listed.push_back(item->text());
            if (item->text().endsWith(QStringLiteral(" L2 Coprocessor Log")))
                coprocessor = item;
        }
    }
    ASSERT_EQ(static_cast<size_t>(listed.size()), opened.size()) << listed.join(QLatin1Char('|')).toStdString();
    for (size_t i = 0; i < opened.size(); ++i)
        EXPECT_EQ(listed[static_cast<int>(i)],
                  QStringLiteral("&%1 ").arg(i + 1) + opened[i]->windowTitle().replace(QLatin1Char('&'), QStringLiteral("&&")));
    ASSERT_NE(coprocessor, nullptr);
    QTest::mouseClick(windowMenu, Qt::LeftButton, {}, windowMenu->actionGeometry(coprocessor).center());
    Pump();
    ASSERT_NE(area->activeSubWindow(), nullptr);
    EXPECT_EQ(area->activeSubWindow()->windowTitle(), QStringLiteral("L2 Coprocessor Log"));

    // Ctrl+F4 closes the active frame.
    shell.MainFrame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(shell.MainFrame()));
    QPointer<QMdiSubWindow> active = area->activeSubWindow();
    ASSERT_NE(active, nullptr);
    QTest::keyClick(shell.MainFrame()->windowHandle(), Qt::Key_F4, Qt::ControlModifier);
    Pump();
    EXPECT_TRUE(!active || !active->isVisible()) << (active ? active->windowTitle().toStdString() : "");
}

} // namespace

// The program's windows go before the shell and its frames: a GDI Snapshot
// frame still open then neither reaches the adapter that made its view when
// it is refreshed, closed or destroyed (run under the address sanitiser).
TEST(ProgramWindowsTeardown, GdiSnapshotFrameOutlivesTheProgramWindows) {
    TempDir temp;
    UiMessagePump pump;
    CLumbrixApp app;
    QtShell shell{app};
    auto windows = std::make_unique<ProgramWindows>(app, shell);
    shell.SetUnattended(true);
    app.SetWindows(&shell);
    ASSERT_TRUE(windows->Create());
    shell.MainFrame()->show();
    app.InitInstance({"lumbrix"});
    OpenSampleLog(app, temp.File("small.lmg"));
    shell.UpdateCommands();
    shell.MainFrame()->Menus().Action(kCmdGdiSnapshotView)->trigger();
    QPointer<QMdiSubWindow> frame = shell.GdiSnapshots()->Frame();
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(dynamic_cast<GdiFrameClient*>(frame->widget()), nullptr);
    windows.reset();
    shell.GdiSnapshots()->UpdateGdiList();
    frame->close();
    QCoreApplication::processEvents();
    delete frame.data();
    EXPECT_TRUE(frame.isNull());
    app.ExitInstance();
}
