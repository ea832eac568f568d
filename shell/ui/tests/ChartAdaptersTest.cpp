// The message sequence chart in the shell: "&Show MSC View" opens the "Msc"
// frame with the chart of the opened log's PS records, the chart follows
// view synchronisation, a click on an arrow makes the PS log view show the
// record, and the Edit menu's zoom and find reach the chart when its frame
// is active.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include "ActiveViewCommands.h"
#include "CLumbrixApp.h"
#include "CMainFrame.h"
#include "CEvvView.h"
#include "CMscView.h"
#include "CTraceListView.h"
#include "ChartAdapters.h"
#include "FakeShellServices.h"
#include "LogBuilder.h"
#include "LumbrixDoc.h"
#include "LumbrixDocViews.h"
#include "LumbrixTran.h"
#include "MainCommandIds.h"
#include "MainMenus.h"
#include "MscViewIndex.h"
#include "QtShell.h"
#include "RecordIndexTable.h"
#include "RecordingCanvas.h"
#include "QtTestEnvironment.h"
#include "SampleTargetDatabase.h"
#include "SyncToken_Struct.h"
#include "TempDir.h"
#include "TraceViewAdapters.h"
#include "WidgetSearch.h"
#include "WorksheetLists.h"

namespace {

class ChartAdaptersTest : public testing::Test {
protected:
    void SetUp() override {
        LumbrixTran engine;
        ASSERT_TRUE(FillSampleTargetDatabase(engine));
        // Thirty primitives between six modules (MOD_RRC .. MOD_L1), the
        // first four between the first three; messages from 0x100 on. The
        // segment carries their chart rows, as a capture saves them.
        std::vector<std::pair<uint32_t, uint32_t>> ends = {{1, 2}, {2, 3}, {3, 1}, {1, 3}};
        for (uint32_t i = 4; i < 30; ++i)
            ends.emplace_back(1 + i % 6, 1 + (i * 5 + 2) % 6);
        log = temp.File("chart.lmg");
        LogBuilder builder(engine, log);
        ASSERT_TRUE(builder.Begin()) << builder.Error();
        MscViewIndex rows;
        uint32_t frame = 500;
        for (const auto& [source, destination] : ends) {
            PS_Trc_Prim record;
            record.kind = kPsPrimitive;
            record.srcModId = source;
            record.destModId = destination;
            record.msgId = 0x100 + frame % 10;
            record.timeStamp = frame * 7;
            record.frameNumber = frame;
            rows.AddEntry(static_cast<int32_t>(frame - 500), static_cast<int32_t>(source),
                          static_cast<int32_t>(destination));
            ++frame;
            builder.AddPs(std::move(record));
        }
        // Layer-1 frames 1234 and 1235: a time record, then texts the
        // sample "evv.pd" beside the program names ("Sleep", "Gap").
        RecordIndexTable frames;
        const std::pair<uint32_t, const char*> l1[] = {
            {1234, "L1Time"}, {1234, "Sleep for 5 frames"}, {1234, "Gap pattern 0x1 length 2"},
            {1234, "Sleep for 6 frames"}, {1235, "L1Time"}, {1235, "Sleep for 7 frames"}};
        for (const auto& [fn, text] : l1) {
            L1_Trace record;
            record.frame = fn;
            record.text = text;
            record.recordType = std::string(text) == "L1Time" ? 3 : 1;
            frames.Append(static_cast<int32_t>(fn), l1Count++);
            builder.AddL1(std::move(record));
        }
        SegmentSectionWriters writers;
        writers.recordIndexTable = [&frames](FILE* f) { return frames.AppendToFile(f); };
        writers.mscViewIndex = [&rows](FILE* f) { return rows.WriteToFile(f); };
        ASSERT_TRUE(builder.SaveSegment(writers)) << builder.Error();
        ASSERT_TRUE(builder.Finish()) << builder.Error();
        shell.SetUnattended(true);
        app.SetWindows(&shell);
        fakes.services.charts = &charts;
        app.SetServices(&fakes.services);
        ASSERT_TRUE(shell.CreateMainFrame());
        charts.RegisterMakers(shell.Views()->Factory());
        shell.MainFrame()->resize(1300, 800);
        shell.MainFrame()->show();
        app.InitInstance({"lumbrix", log});
        ASSERT_NE(app.CurrentDocument(), nullptr);
    }
    void Trigger(int id) {
        shell.UpdateCommands();
        QAction* action = shell.MainFrame()->Menus().Action(id);
        ASSERT_NE(action, nullptr) << id;
        ASSERT_TRUE(action->isEnabled()) << id;
        action->trigger();
    }
    QMdiSubWindow* OpenChart() {
        Trigger(kCmdShowMscView);
        return shell.CurrentDocViews()->AuxFrame(kAuxMsc);
    }

    TempDir temp;
    std::string log;
    int32_t l1Count = 0;
    FakeShellServices fakes;
    CLumbrixApp app;
    QtShell shell{app};
    ChartAdapters charts{app.m_settings, [this](int id) { shell.RunCommand(id); }};
};

TEST_F(ChartAdaptersTest, ShowMscViewOpensTheChartOfTheLog) {
    QMdiSubWindow* frame = OpenChart();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->windowTitle(), "Msc");
    EXPECT_TRUE(frame->isVisible());
    CMscView* view = FindWidgetOf<CMscView>(frame);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Layout().RowCount(), 30);
    EXPECT_EQ(view->Layout().ModuleCount(), 6);
    EXPECT_EQ(view->Layout().Modules()[0].name, "MOD_RRC");
    CLumbrixDoc& doc = *app.CurrentDocument();
    MscViewHandle* handle = charts.MscViewOf(doc);
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(charts.IsMscViewVisible(handle));

    // View synchronisation: item 1 selects the record's row.
    SyncToken_Struct token;
    token.Insert(SyncToken_Struct::kPsRecord, 2);
    charts.SyncTo(handle, token);
    EXPECT_EQ(view->Layout().SelectedRow(), 2);

    // Closed: hidden, kept, and shown again by the next command.
    frame->close();
    EXPECT_FALSE(charts.IsMscViewVisible(handle));
    EXPECT_EQ(OpenChart(), frame);
    EXPECT_EQ(charts.MscViewOf(doc), handle);
}

// The chart of the log draws what the log holds: from the first row down to
// the first at or below the chart's bottom, a "frame : time" line and an
// arrow per row, labelled with the message's name in the log's database.
TEST_F(ChartAdaptersTest, TheChartDrawsTheLogsRecordsNamedByItsDatabase) {
    QMdiSubWindow* frame = OpenChart();
    ASSERT_NE(frame, nullptr);
    CMscView* view = FindWidgetOf<CMscView>(frame);
    ASSERT_NE(view, nullptr);
    MscLayout& layout = view->Layout();
    layout.Resize(1300, 400, 16, 16);
    ASSERT_EQ(layout.RowSlots().size(), 8u); // y 98 .. 350; the next row, at 386, is drawn cut
    RecordingCanvas dc;
    layout.Draw(dc);
    std::vector<std::string> times;
    std::vector<std::string> texts;
    for (const CanvasCall& t : dc.Of("text")) {
        texts.push_back(t.text);
        if (t.text.find(" : ") != std::string::npos && t.text != "Frame # : System Time")
            times.push_back(t.text);
    }
    ASSERT_EQ(times.size(), 9u) << ::testing::PrintToString(texts);
    for (size_t row = 0; row < times.size(); ++row) {
        const int frameNumber = 500 + static_cast<int>(row);
        EXPECT_EQ(times[row], std::to_string(frameNumber) + " : " + std::to_string(frameNumber * 7)) << row;
    }
    // Rows 2 and 3 span two columns: their names are drawn whole.
    for (const char* name : {"MSG_ID_RRC_CONN_REL_IND", "MSG_ID_RRC_DATA_REQ"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), name), texts.end()) << name;
    // A shaft per arrow; rows 4 and 7 stay within one module (heads only).
    size_t shafts = 0;
    for (const CanvasCall& l : dc.Of("line"))
        shafts += l.pen == ChartRgb(0, 0, 255) && l.v[1] == l.v[3] && std::abs(l.v[2] - l.v[0]) > 100 ? 1 : 0;
    EXPECT_EQ(shafts, 7u);
}

TEST_F(ChartAdaptersTest, AClickedArrowIsShownByThePsLogView) {
    QMdiSubWindow* frame = OpenChart();
    ASSERT_NE(frame, nullptr);
    CMscView* view = FindWidgetOf<CMscView>(frame);
    ASSERT_NE(view, nullptr);
    frame->resize(900, 500);
    QApplication::processEvents();
    // Row 1 runs from module 2 to module 3 at y 134.
    const int x = (view->Layout().ModuleX(2) + view->Layout().ModuleX(3)) / 2;
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(x, 131));
    ASSERT_EQ(view->Layout().SelectedRow(), 1);
    CLumbrixDoc& doc = *app.CurrentDocument();
    EXPECT_TRUE(doc.PsModules().IsShown(PSModuleTable::kIntegratedKey));
    auto* window = dynamic_cast<DocViewWindow*>(doc.PsModules().FindWindow(PSModuleTable::kIntegratedKey));
    ASSERT_NE(window, nullptr);
    auto* adapter = dynamic_cast<TraceViewAdapter*>(window->Widget());
    ASSERT_TRUE(adapter && adapter->List());
    EXPECT_EQ(adapter->List()->SelectedRows(),
              std::vector<int64_t>{doc.PsModules().GetMessageRow(PSModuleTable::kIntegratedKey, 1)});
}

TEST_F(ChartAdaptersTest, EditMenuZoomAndFindReachTheActiveChart) {
    QMdiSubWindow* frame = OpenChart();
    ASSERT_NE(frame, nullptr);
    shell.MainFrame()->MdiArea()->setActiveSubWindow(frame);
    CMscView* view = FindWidgetOf<CMscView>(frame);
    ASSERT_NE(view, nullptr);
    shell.UpdateCommands();
    MainMenus& menus = shell.MainFrame()->Menus();
    EXPECT_TRUE(menus.Action(kCmdZoomIn)->isEnabled());
    EXPECT_FALSE(menus.Action(kCmdZoomOut)->isEnabled());
    EXPECT_TRUE(menus.Action(kCmdFindNext)->isEnabled());
    menus.Action(kCmdZoomIn)->trigger();
    EXPECT_NEAR(view->Layout().Zoom(), 1.3, 1e-9);
    shell.UpdateCommands();
    EXPECT_TRUE(menus.Action(kCmdZoomOut)->isEnabled());
    // The event and sleep-mode windows are offered beside the chart.
    EXPECT_TRUE(menus.Action(kCmdShowEvvWindow)->isEnabled());
    EXPECT_TRUE(menus.Action(kCmdSleepMode)->isEnabled());
}

// "Show &Evv Window": the "Evv" frame with the event view over the log's
// layer-1 frames and the sample pattern file; a click on a block makes the
// layer-1 view select its record, and the layer-1 view's selection
// highlights the block.
TEST_F(ChartAdaptersTest, ShowEvvWindowOpensTheEventViewOfTheLog) {
    Trigger(kCmdShowEvvWindow);
    QMdiSubWindow* frame = shell.CurrentDocViews()->AuxFrame(kAuxEventView);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->windowTitle(), "Evv");
    EXPECT_TRUE(frame->isVisible());
    CEvvView* view = FindWidgetOf<CEvvView>(frame);
    ASSERT_NE(view, nullptr);
    CLumbrixDoc& doc = *app.CurrentDocument();
    EXPECT_EQ(charts.EvvViewOf(doc) != nullptr, true);
    EvvChart& chart = view->Chart();
    EXPECT_EQ(chart.ColumnCount(), 2);
    ASSERT_GT(chart.RowCount(), 0);
    int32_t sleepRow = -1;
    for (const auto& [id, label] : chart.RowLabels())
        if (label.name == "Sleep")
            sleepRow = label.id;
    ASSERT_GE(sleepRow, 0);
    // The second "Sleep" block of frame 1234 is record 3.
    const int y = EvvChart::kTopMargin + sleepRow * EvvChart::kRowHeight + 10;
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(EvvChart::kLeftMargin + 4, y));
    EXPECT_EQ(chart.SelectedRow(), 3);
    EXPECT_TRUE(doc.ViewStates().IsShown(L1ViewIndexMap::kMainKey));
    auto* window = dynamic_cast<DocViewWindow*>(doc.L1ViewIndexes().GetView(L1ViewIndexMap::kMainKey));
    ASSERT_NE(window, nullptr);
    auto* adapter = dynamic_cast<TraceViewAdapter*>(window->Widget());
    ASSERT_TRUE(adapter && adapter->List());
    EXPECT_EQ(adapter->List()->SelectedRows(), std::vector<int64_t>{3});
    // The layer-1 view's own selection reaches the event view.
    GetTraceViewLinks().eventView(doc, 5);
    EXPECT_EQ(chart.SelectedRow(), 5);
    EXPECT_EQ(chart.CurrentColumn(), 1);
    GetTraceViewLinks().eventView(doc, 4);
    EXPECT_EQ(chart.SelectedRow(), -1) << "a time record clears the highlight";
}

// The main window with the chart open, as a person sees it
// ("msc_frame.png" in the test's folder).
TEST_F(ChartAdaptersTest, Screenshot) {
    QMdiSubWindow* frame = OpenChart();
    ASSERT_NE(frame, nullptr);
    frame->setGeometry(QRect(QPoint(0, 0), shell.MainFrame()->MdiArea()->viewport()->size()));
    CMscView* view = FindWidgetOf<CMscView>(frame);
    ASSERT_NE(view, nullptr);
    view->GoToRecord(5);
    QApplication::processEvents();
    const QPixmap shot = shell.MainFrame()->grab();
    const QString path = QDir::current().absoluteFilePath("msc_frame.png");
    ASSERT_TRUE(shot.save(path, "PNG")) << path.toStdString();
}

} // namespace
