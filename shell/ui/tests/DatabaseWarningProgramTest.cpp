// The "Database Warning" window of the PS view in the main window as the
// program builds it: a capture from the simulated target on the bundled
// sample database (its WiFi and voice driver lines and its WiFi scan
// indication included) names every record and never warns; a log with a
// primitive whose message id the database does not know warns, once its
// rows are drawn and not from inside the drawing.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <memory>
#include <string>

#include "CChildFrame.h"
#include "CDBWarningDlg.h"
#include "CLumbrixApp.h"
#include "CMainFrame.h"
#include "CSummaryView.h"
#include "CTraceListView.h"
#include "LogBuilder.h"
#include "LumbrixDoc.h"
#include "LumbrixTran.h"
#include "MessageSink.h"
#include "ProgramWindows.h"
#include "PsRowFormat.h"
#include "PsViewContext.h"
#include "QtShell.h"
#include "SampleLogOpen.h"
#include "SampleTargetConnect.h"
#include "SampleTargetDatabase.h"
#include "SimTarget.h"
#include "TempDir.h"
#include "TraceListModel.h"
#include "TraceViewAdapters.h"
#include "UiWait.h"
#include "WiFiRecords.h"

namespace {

// Counts the warning windows shown, and those shown while a widget was
// handling its paint event.
class ShownWhilePainting : public QObject {
public:
    ShownWhilePainting() { qApp->installEventFilter(this); }
    ~ShownWhilePainting() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && dynamic_cast<CDBWarningDlg*>(watched)) {
            ++shown;
            const QWidgetList widgets = QApplication::allWidgets();
            if (std::any_of(widgets.begin(), widgets.end(),
                            [](QWidget* w) { return w->testAttribute(Qt::WA_WState_InPaintEvent); }))
                ++whilePainting;
        }
        return false;
    }
    int shown = 0;
    int whilePainting = 0;
};

bool WarningShown() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (dynamic_cast<CDBWarningDlg*>(w) && w->isVisible())
            return true;
    return false;
}

// The integrated PS view of the program's windows, its frame shown.
struct PsView {
    CTraceListView* list = nullptr;
    CSummaryView* view = nullptr;
};
PsView ShownPsView(QtShell& shell) {
    PsView ps;
    CChildFrame* frame = shell.RegisteredFrame("PS -1");
    auto* adapter = frame ? dynamic_cast<TraceViewAdapter*>(frame->widget()) : nullptr;
    if (!adapter)
        return ps;
    frame->show();
    frame->setFocus();
    ps.list = adapter->List();
    ps.view = dynamic_cast<CSummaryView*>(ps.list);
    return ps;
}

// The first row of the list whose message cell shows text, or -1.
int RowShowing(const QAbstractItemModel& model, const QString& text) {
    for (int row = 0; row < model.rowCount(); ++row)
        if (model.data(model.index(row, kPsColMessage)).toString() == text)
            return row;
    return -1;
}

TEST(DatabaseWarningProgramTest, ACaptureOnTheSampleDatabaseNamesEveryRecordAndNeverWarns) {
    LumbrixTran targetDb;
    std::string error;
    ASSERT_TRUE(LoadDatabaseFile(LUMBRIX_SAMPLE_DB, targetDb, &error)) << error;
    SimTargetOptions options;
    options.bytesPerSecond = 1.5e6;
    options.sysEvery = 50;
    options.wifiLines = true; // as the program's simulated target sends
    auto target = std::make_unique<SimTarget>(targetDb.primaryDb, targetDb.l1Groups, options);
    const std::string slave = target->OpenPty(&error);
    ASSERT_FALSE(slave.empty()) << error;
    ASSERT_TRUE(target->Start());

    ConnectedProgram program;
    ASSERT_NO_FATAL_FAILURE(program.Start(slave));
    PsView ps = ShownPsView(program.shell);
    ASSERT_NE(ps.view, nullptr);
    // Until the scan indication and a second of driver lines came.
    ASSERT_TRUE(PumpUntil([&] { return target->WiFiIndicationsSent() > 0 && target->WiFiLinesSent() > 9; }));
    ASSERT_TRUE(program.app.Disconnect("", false, ""));
    PumpUntil([] { return false; }, 400); // the last refresh

    // The user goes to the first rows and looks at them.
    QTableView* table = ps.list->Table();
    QTest::keyClick(table, Qt::Key_Home, Qt::ControlModifier);
    const QAbstractItemModel& model = *ps.list->Model();
    ASSERT_GT(model.rowCount(), 100);
    table->viewport()->grab();
    const int scan = RowShowing(model, QString::fromLatin1(kWiFiIndicationMessages[0]));
    EXPECT_GE(scan, 0) << "the WiFi scan indication is named";
    int lines = 0;
    for (int row = 0; row < model.rowCount(); ++row)
        if (model.data(model.index(row, kPsColMessage)).toString().startsWith(QStringLiteral("[WIFI]")))
            ++lines;
    EXPECT_GT(lines, 0);
    if (scan >= 0) {
        table->scrollTo(model.index(scan, 0));
        table->viewport()->grab();
    }
    QApplication::processEvents();
    EXPECT_FALSE(WarningShown());
    EXPECT_EQ(ps.view->Context().WarningsShown(), 0);
}

TEST(DatabaseWarningProgramTest, AnUnknownMessageWarnsAfterItsRowIsDrawn) {
    TempDir dir;
    LumbrixTran engine;
    ASSERT_TRUE(FillSampleTargetDatabase(engine));
    TestLogSegment segment;
    for (int i = 0; i < 20; ++i) {
        PS_Trc_Prim r;
        r.kind = kPsPrimitive;
        r.srcModId = 1;
        r.destModId = 2;
        r.sapId = 1;
        r.msgId = i == 5 ? 1234u : 0x100u; // one message the database does not know
        r.timeStamp = static_cast<uint32_t>(i);
        segment.ps.push_back(std::move(r));
    }
    const std::string log = dir.File("unknown_message.lmg");
    std::string error;
    ASSERT_TRUE(WriteTestLog(engine, log, {segment}, {}, {}, &error)) << error;

    CLumbrixApp app;
    QtShell shell(app);
    shell.SetUnattended(true);
    app.SetWindows(&shell);
    ProgramWindows windows(app, shell);
    ASSERT_TRUE(windows.Create());
    shell.MainFrame()->resize(1300, 900);
    shell.MainFrame()->show();
    // The log opens and its PS view draws its rows; the warning comes once
    // the drawing is over, one window.
    ShownWhilePainting watch;
    app.InitInstance({"lumbrix", log});
    ASSERT_NE(app.CurrentDocument(), nullptr);
    PsView ps = ShownPsView(shell);
    ASSERT_NE(ps.view, nullptr);
    ps.list->Table()->viewport()->repaint();
    EXPECT_TRUE(PumpUntil([] { return WarningShown(); }, 5000));
    EXPECT_EQ(watch.shown, 1);
    EXPECT_EQ(watch.whilePainting, 0);
    EXPECT_EQ(ps.view->Context().WarningsShown(), 1);
    const QAbstractItemModel& model = *ps.list->Model();
    EXPECT_EQ(model.data(model.index(5, kPsColMessage)).toString(), QStringLiteral("MsgID = 1234"));
    ps.list->Table()->viewport()->repaint();
    QApplication::processEvents();
    EXPECT_EQ(ps.view->Context().WarningsShown(), 1) << "a warning while the window is open shows no second one";
}

} // namespace
