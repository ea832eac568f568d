// The window tour: the main window built as the program builds it, connected
// to the simulated target, every window and dialog its commands open, each
// read for what it shows.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDockWidget>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QElapsedTimer>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "CErrorView.h"
#include "CEvvView.h"
#include "CLumbrixApp.h"
#include "CGraph.h"
#include "CMcuView.h"
#include "CMscView.h"
#include "CMcuTableView.h"
#include "CMcuUsageView.h"
#include "CPsPage.h"
#include "CSWTRAreaView.h"
#include "CSWTRPieView.h"
#include "CSWTRView.h"
#include "CTxPowerView.h"
#include "CWiFiEngineerDlg.h"
#include "CWiFiVoicePages.h"
#include "CMainFrame.h"
#include "CWiFiPages.h"
#include "CSymharvestDlg.h"
#include "CWorksheetPanel.h"
#include "CommandPass.h"
#include "CommonHelpers.h"
#include "ControlChooser.h"
#include "DecodedRecords.h"
#include "DialogTestSupport.h"
#include "EmChartPane.h"
#include "FlcPoolModel.h"
#include "L2CoproPluginStandinPaths.h"
#include "L2gFileBuilder.h"
#include "L2gFileReader.h"
#include "LogDatabaseBlock.h"
#include "LumbrixDoc.h"
#include "LumbrixTran.h"
#include "MainCommandIds.h"
#include "MainMenus.h"
#include "OpenAnswerChooser.h"
#include "ProgramWindows.h"
#include "QtShell.h"
#include "QtTestEnvironment.h"
#include "SampleMemoryDump.h"
#include "SampleTargetConnect.h"
#include "SimCapture.h"
#include "SimTarget.h"
#include "SimTargetCli.h"
#include "TempDir.h"
#include "UiMessagePump.h"
#include "UiWait.h"
#include "WidgetSearch.h"
#include "WindowProbe.h"
#include "WiredProgram.h"

namespace {

// What a window's reading must hold to count as showing data.
enum class Shows {
    Rows,     // rows in its lists or trees
    Texts,    // values in its cells, edits and boxes (not zeros nor blanks)
    Labels,   // value labels
    Settings, // a dialog's choices: rows, texts or check boxes
    Points,   // the points of its charts' series
    Figures,  // the values of its own model (ReadWindow reads the ones it knows)
    Nothing,  // only that it opens (kWithoutData says why)
};

struct TourWindow {
    int id;            // the command that opens it
    const char* title; // the start of its title
    Shows shows;
    bool live;     // what it shows changes while the target sends
    int then = 0;  // a command run once it is open (a capture into it)
    // What a person does once it is open, through the window's own input
    // (null: nothing).
    void (*prepare)(QWidget* window) = nullptr;
};

// A sheet's page shown by a click on its tab.
void ClickTab(QWidget* window, int index) {
    QTabWidget* sheet = window->findChild<QTabWidget*>();
    ASSERT_NE(sheet, nullptr) << window->windowTitle().toStdString();
    QTabBar* tabs = sheet->tabBar();
    ASSERT_LT(index, tabs->count());
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
    EXPECT_EQ(sheet->currentIndex(), index) << tabs->tabText(index).toStdString();
}
// The page whose values move with every second of the driver's lines:
// "RSSI&SQ/Message Queue Size".
void ShowWiFiRssiPage(QWidget* window) { ClickTab(window, 5); }

// Every pool of "Unselected pool" chosen (a click on the first, a shifted
// click on the last) and moved to "Selected pool" with ">>".
void SelectEveryFlcPool(QWidget* window) {
    auto* page = FindWidgetOf<CPsPage>(window);
    ASSERT_NE(page, nullptr);
    QListWidget* pools = page->UnselectedBox();
    ASSERT_GT(pools->count(), 0) << "no pool to select";
    const int selected = page->SelectedBox()->count() + pools->count();
    QTest::mouseClick(pools->viewport(), Qt::LeftButton, {}, pools->visualItemRect(pools->item(0)).center());
    QListWidgetItem* last = pools->item(pools->count() - 1);
    QTest::mouseClick(pools->viewport(), Qt::LeftButton, Qt::ShiftModifier, pools->visualItemRect(last).center());
    auto* select = page->findChild<QPushButton*>(QStringLiteral("button1144"));
    ASSERT_NE(select, nullptr);
    QTest::mouseClick(select, Qt::LeftButton);
    EXPECT_EQ(pools->count(), 0);
    EXPECT_EQ(page->SelectedBox()->count(), selected);
}

// The exception window reads the target's exception records with its Read
// button, once it is bound to the target's NVRAM access.
void ReadExceptions(QWidget* window) {
    CErrorView* viewer = FindWidgetOf<CErrorView>(window);
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return viewer->Initialised(); }, 10000));
    auto* read = viewer->findChild<QPushButton*>(QString::number(CErrorView::IDC_READ));
    ASSERT_NE(read, nullptr);
    // The reading's end tells the records read. The window gives each answer
    // 5 s; on a loaded machine the answer can come behind the stream's
    // backlog after that, and the reading ends with none: a person reads again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        QTest::mouseClick(read, Qt::LeftButton);
        EXPECT_TRUE(PumpUntil([&] { return viewer->StatusText().starts_with("Status: Record Num"); }, 20000))
            << viewer->StatusText();
        if (viewer->StatusText() != "Status: Record Num = 0.")
            break;
        std::printf("exception records: none within the window's wait, read again\n");
    }
}

bool HasData(Shows shows, const WindowShows& read) {
    switch (shows) {
    case Shows::Rows:
        return read.rows > 0;
    case Shows::Texts:
        return read.values > 0;
    case Shows::Labels:
        return read.labelTexts > 0;
    case Shows::Settings:
        return read.rows + read.cellTexts + read.boxTexts + read.choices > 0;
    case Shows::Points:
        return read.points > 0;
    case Shows::Figures:
        return read.figures > 0;
    case Shows::Nothing:
        return !read.image.isEmpty();
    }
    return false;
}

// Whether a reading must take the window's picture to judge it.
bool JudgesPicture(Shows shows) {
    return shows == Shows::Nothing;
}

bool Changed(Shows shows, const WindowShows& a, const WindowShows& b) {
    switch (shows) {
    case Shows::Rows:
    case Shows::Texts:
    case Shows::Settings:
        return a.rows != b.rows || a.modelPrint != b.modelPrint || a.textPrint != b.textPrint;
    case Shows::Labels:
        return a.textPrint != b.textPrint;
    case Shows::Points:
        return a.pointPrint != b.pointPrint;
    case Shows::Figures:
        return a.figurePrint != b.figurePrint;
    case Shows::Nothing:
        return a.imagePrint != b.imagePrint;
    }
    return false;
}

// The windows the connected target feeds, in the batches the tour opens
// side by side: the trace views and the program's own windows, the
// engineering-mode pages, the target tools.
const std::vector<TourWindow> kTraceWindows{
        {kCmdL1TraceView, "L1 Trace", Shows::Rows, true},
        {kCmdSysTraceView, "Sys Trace", Shows::Rows, true},
        {kCmdPsIntegratedView, "Integrated", Shows::Rows, true},
        // The program's own events: the connection's lines, not a stream.
        {kCmdInfoView, "Lumbrix Information", Shows::Rows, false},
        {kCmdBusMonitorTrace, "Bus Monitor Trace", Shows::Rows, true},
        {kCmdTclEditor, "Tcl Console", Shows::Texts, false},
        {kCmdRetrieveStatistics, "System Statistics", Shows::Labels, false},
        {kCmdGdiSnapshotView, "GDI Snapshot", Shows::Rows, false, kCmdGdiSnapshotCapture},
};
const std::vector<TourWindow> kEngineeringWindows{
        {kCmdEmServingCell, "Serving Cell", Shows::Texts, true},
        {kCmdEmNeighborCell, "Neighbor Cell", Shows::Rows, true},
        {kCmdEmTop10PowerLevel, "Top 10 Power Level", Shows::Points, true},
        {kCmdEmPowerLevelHistory, "Power Level History", Shows::Points, true},
        {kCmdEmCcMmRrInfo, "CC/MM/RR Information", Shows::Texts, true},
        {kCmdEmGprsRealTimeGraph, "GPRS Real Time Graph", Shows::Points, true},
        {kCmdEmGprsNasLayer, "GPRS NAS Layer", Shows::Texts, true},
        {kCmdEm3gIratStatus, "3G/IRAT Status", Shows::Labels, true},
        {kCmdEmGprsTbfNew, "GPRS TBF Status", Shows::Texts, true},
        {kCmdEmVideoTelephony, "Video Telephony", Shows::Labels, true},
        {kCmdEmUmacUrlcStatus, "UMAC/URLC Status", Shows::Rows, true},
        {kCmdEm3gMeasurement, "3G Measurement Parameters", Shows::Rows, true},
        {kCmdEmVideoTelephonyConfig, "Video Telephony (Config)", Shows::Texts, false},
        {kCmdSleepMode, "Sleep Mode", Shows::Rows, true},
        // Tx Power > SIM 1: the points of the target's layer-1 reports.
        {kCmdTxPowerSimFirst, "Tx Power", Shows::Figures, true},
        // The states of the pools a person selected.
        {kCmdEmFlcPoolStatus, "FLC Pool Status", Shows::Figures, true, 0, SelectEveryFlcPool},
};
const std::vector<TourWindow> kToolWindows{
        // The page of the driver's second-by-second figures: its charts'
        // samples (the value boxes show the sample under a cursor that stays
        // where it is).
        {kCmdWiFiEmViews, "WiFi Engineer Mode", Shows::Points, true, 0, ShowWiFiRssiPage},
        // Its first page: the voice session's set-up (TourVoicePages reads
        // the session's pages).
        {kCmdWiFiVoiceDriver, "WiFi Voice Driver", Shows::Texts, false},
        {kCmdReadTargetVariable, "Read Target Address", Shows::Rows, false},
        {kCmdStaticRegisterRw, "Static Register R/W", Shows::Rows, false},
        {kCmdMemoryDump, "Memory Dump", Shows::Labels, false},
        // The worksheet tabs: the first worksheet and the new one.
        {kCmdNewWorksheet, "Worksheets", Shows::Rows, false},
        // The target's air messages (traces of class 15), one a second.
        {kCmdPsTracePeerView, "TracePeer Window", Shows::Rows, true},
};

// The target's exception records, read by the window's button (the window
// waits 5 s for each answer).
const std::vector<TourWindow> kExceptionWindows{
    {kCmdRetrieveException, "Exception Handling", Shows::Rows, false, 0, ReadExceptions},
};

// Multi Filter Mode, toured after the dialogs (it changes what the filter
// commands open): the default named filter's views fill from the capture so
// far and go on with the stream.
const std::vector<TourWindow> kMultiFilterBatch{
    {kCmdMultiFilterMode, "Filter (Default)", Shows::Rows, true},
    {kCmdMultiFilterMode, "L1 : Filter (Default)", Shows::Rows, true},
};

// The dialogs the commands open modally: read as they show, then closed.
const std::vector<TourWindow> kDialogs{
    {kCmdSetFilter, "Filter", Shows::Settings, false},
    {kCmdSetDatabasePath, "Set Path", Shows::Settings, false},
    {kCmdAppearance, "Appearance", Shows::Labels, false},
    {kCmdPsModuleStyle, "Options", Shows::Settings, false},
    {kCmdSimEditor, "Sim Editor", Shows::Settings, false},
    {kCmdKdwpChannelOn, "Socket Port", Shows::Settings, false},
    {kCmdSetDefaultFilter, "Default Filter List", Shows::Settings, false},
    {kCmdFindByFilter, "Find By Filter", Shows::Settings, false},
    {kCmdSetDefaultLogPath, "Set Path", Shows::Nothing, false},
    {kCmdConfigLoadAnalysis, "Config Load Analysis", Shows::Settings, false},
    {kCmdSimUsimEditor, "Advance Sim/USIM Editor", Shows::Settings, false},
    {kCmdConfigSoftwareTracer, "Config Software Tracer", Shows::Settings, false},
    {kCmdKeyboardMap, "Keyboard Map", Shows::Settings, false},
    {kCmdLmg2TxtBatch, "Lmg2Txt (Batch)", Shows::Nothing, false},
    {kCmdGpsChannel, "Socket Port", Shows::Settings, false},
    {kCmdOptAutoSave, "Auto Save", Shows::Settings, false},
    {kCmdOptAutoGdiSnapshot, "Time Interval Setting", Shows::Settings, false},
    {kCmdRegisterHandler, "Register", Shows::Labels, false},
    {kCmdSaveLogAndFind, "Select Find Results to Save", Shows::Labels, false},
    {kCmdPlaySoundEffects, "Play Sound Effects", Shows::Nothing, false},
    {kCmdOptGpsBaudRate, "Change GPS Port Baud Rate", Shows::Settings, false},
    {kCmdFileTransfer, "File Transfer", Shows::Labels, false},
    {kCmdConvertCallerAddress, "Convert Caller Address", Shows::Labels, false},
    {kCmdL2CoproFilter, "L2 Coprocessor Filter", Shows::Nothing, false},
    {kCmdDisplayLoadAnalysisOtherHeader, "Display Load Analysis With Another Header File", Shows::Nothing, false},
    {kCmdOptRuziru, "RUZIRU Options", Shows::Settings, false},
    {kCmdGdbChannel, "Socket Port", Shows::Settings, false},
    {kCmdAstChannel, "Socket Port", Shows::Settings, false},
    {kCmdConfigBusMonitor, "Config Bus Monitor", Shows::Labels, false},
    {kCmdSmartPhoneLogging, "Config Smart Phone Logging", Shows::Settings, false},
    {kCmdAbout, "About Lumbrix", Shows::Labels, false},
    {kCmdFind, "Find", Shows::Settings, false},
    {kCmdGoTo, "Go To", Shows::Settings, false},
};

// The dialogs of commands offered only while no capture runs.
const std::vector<TourWindow> kNoCaptureDialogs{
    {kCmdConversionType, "Conversion Type", Shows::Settings, false},
    {kCmdOpenDumpFileBatch, "Read Dump Files (Batch)", Shows::Nothing, false},
};

// Windows the tour opens and finds without the data a person would see
// there, each with what is missing. Shrink it as the target learns to send.
const std::map<int, std::string> kWithoutData{
    {kCmdEmGraph, "draws the items a person picks; a new graph has none"},
    {kCmdShowCommentTable, "lists a person's comments on records; a capture has none"},
    {kCmdLmg2TxtBatch, "lists the logs a person adds"},
    {kCmdSetDefaultLogPath, "the default log folder is empty until a person sets it"},
    {kCmdPlaySoundEffects, "lists the sounds a person assigns; none by default"},
    {kCmdL2CoproFilter, "lists the groups of an open coprocessor log's decoder; none open"},
    {kCmdDisplayLoadAnalysisOtherHeader, "its two file names are empty until a person picks them"},
    {kCmdOpenDumpFileBatch, "lists the dump files a person adds"},
};

// The windows over the sample files: the files the Open questions are
// answered with, the dialogs confirmed as they show, and what the window
// shows (each opens a window of its own).
struct FileWindow {
    int id;
    std::vector<std::string> files;
    std::vector<std::string> confirm;
    Shows shows;
    std::optional<Shows> also = std::nullopt; // what it must show besides
};
const std::vector<FileWindow> kFileWindows{
    // The timelines: their models' jobs and lines in the window, and their
    // jobs' names (the load analysis) and units (the software trace).
    {kCmdDisplayLoadAnalysis, {LUMBRIX_SAMPLE_RAZE}, {}, Shows::Figures, Shows::Rows},
    {kCmdLoadAnalysisStatistics, {}, {"Set Duration"}, Shows::Figures},
    {kCmdUsageDistribution, {}, {"Load Analysis Usage History Settings"}, Shows::Figures},
    {kCmdDisplaySoftwareTracer, {LUMBRIX_SAMPLE_RARU_ELF, LUMBRIX_SAMPLE_RARU}, {}, Shows::Figures, Shows::Rows},
    {kCmdRaruPieChart, {}, {"Set Duration"}, Shows::Figures},
    {kCmdRaruPercentageChart, {}, {"Software Tracer Percentage Settings"}, Shows::Figures},
};

bool ShowsAll(const FileWindow& f, const WindowShows& read) {
    return HasData(f.shows, read) && (!f.also || HasData(*f.also, read));
}

// The windows of the older sample database's target.
const std::vector<TourWindow> kOlderBuildBatch{{kCmdEmGprsTbfOld, "GPRS TBF Status", Shows::Texts, true}};

// The windows of a saved capture reopened: the trace views, and the windows
// that read the log (each opens a window of its own).
const std::vector<TourWindow> kSavedCaptureBatch{
    {kCmdL1TraceView, "L1 Trace", Shows::Rows, false},
    {kCmdPsIntegratedView, "Integrated", Shows::Rows, false},
    {kCmdSysTraceView, "Sys Trace", Shows::Rows, false},
    {kCmdInfoView, "Lumbrix Information", Shows::Rows, false},
};
const std::vector<FileWindow> kSavedCaptureFiles{
    {kCmdShowMscView, {}, {}, Shows::Rows},
    {kCmdShowEvvWindow, {}, {}, Shows::Rows},
};

// The trace views over a dump file replayed.
const std::vector<TourWindow> kDumpFileBatch{
    {kCmdOpenDumpFile, "L1 Trace", Shows::Rows, false},
    {kCmdOpenDumpFile, "Integrated", Shows::Rows, false},
    {kCmdOpenDumpFile, "Sys Trace", Shows::Rows, false},
};

// Every command the tour reads a window of, or lists without data.
std::set<int> TouredCommands() {
    std::set<int> ids;
    const auto add = [&ids](const std::vector<TourWindow>& batch) {
        for (const TourWindow& w : batch)
            ids.insert(w.id);
    };
    for (const std::vector<TourWindow>* batch :
         {&kTraceWindows, &kEngineeringWindows, &kToolWindows, &kExceptionWindows, &kMultiFilterBatch, &kDumpFileBatch, &kDialogs, &kNoCaptureDialogs, &kOlderBuildBatch, &kSavedCaptureBatch})
        add(*batch);
    for (const std::vector<FileWindow>* files : {&kFileWindows, &kSavedCaptureFiles})
        for (const FileWindow& f : *files)
            ids.insert(f.id);
    for (const auto& [id, reason] : kWithoutData)
        ids.insert(id);
    // The coprocessor log's window over a log the tour writes, and the screen
    // capture (a record, no window).
    ids.insert({kCmdL2CoproView, kCmdScreenCapture});
    return ids;
}

// Commands that open a window or a dialog the tour does not read, each with
// why.
const std::map<int, std::string> kNotToured{
    {kCmdSaveLog, "asks where to save the capture (a file question); the saved log's windows are the saved capture's tour"},
    {kCmdSaveLogAs, "asks where to save the capture (a file question); the saved log's windows are the saved capture's tour"},
    {kCmdSaveWorkspace, "asks where to save the window layout (a file question)"},
    {kCmdOpenWorkspace, "asks for a saved window layout (a file question); the windows it reopens are toured each"},
};

// A reading of one window for the tour's list.
struct TourLine {
    int id = 0;
    std::string title;
    std::string what;
};

// The figures of the models behind the windows the tour knows: what they
// draw, read from the model instead of the picture.
void ReadModelFigures(QWidget* window, WindowShows& shows) {
    const auto figure = [&](const QString& text) {
        ++shows.figures;
        window_probe::Mix(shows.figurePrint, text);
    };
    // The FLC pools' states: the status column of the pool list.
    if (CPsPage* pools = FindWidgetOf<CPsPage>(window)) {
        const QTreeWidget* list = pools->PoolList();
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = list->topLevelItem(i);
            if (!row->text(1).isEmpty())
                figure(row->text(0) + '=' + row->text(1));
        }
    }
    // Tx power: the points of the record set it shows (Tx power, received
    // level, timing advance).
    if (auto* tx = FindWidgetOf<CTxPowerView>(window)) {
        const CTxPowerView::PointCounts n = tx->CountPoints();
        shows.figures += static_cast<int64_t>(n.txPower + n.agc + n.tac);
        window_probe::Mix(shows.figurePrint,
                          QStringLiteral("tx %1 agc %2 tac %3").arg(n.txPower).arg(n.agc).arg(n.tac));
    }
    // The load-analysis timeline: the jobs, custom jobs and source marks in
    // its window, and its status line.
    if (auto* timeline = FindWidgetOf<CMcuView>(window)) {
        const McuTimelineGeometry& g = timeline->geo;
        const int jobs = std::max(0, g.lastJob - g.firstJob) + std::max(0, g.lastCustomJob - g.firstCustomJob) +
                         std::max(0, g.lastSourceMark - g.firstSourceMark);
        shows.figures += jobs;
        window_probe::Mix(shows.figurePrint, QStringLiteral("%1 %2 ").arg(g.firstJob).arg(jobs) +
                                                 timeline->StatusLine());
    }
    // The load statistics: the functions with time.
    if (auto* table = FindWidgetOf<CMcuTableView>(window)) {
        for (const auto& [name, value] : table->Table().results)
            if (value > 0)
                figure(QString::fromStdString(name) + '=' + QString::number(value));
    }
    // The usage charts: each task's periods with a share.
    if (auto* usage = FindWidgetOf<CMcuUsageView>(window)) {
        for (const auto& [task, ratios] : usage->table.ratios)
            for (size_t i = 0; i < ratios.size(); ++i)
                if (ratios[i] > 0)
                    figure(QString::fromStdString(task) + ':' + QString::number(i) + '=' + QString::number(ratios[i]));
    }
    // The software-trace timeline: the lines of its rows in its window.
    if (auto* trace = FindWidgetOf<CSWTRView>(window)) {
        const SwtrTimelineGeometry& g = trace->geo;
        const auto row = [&](const QString& name, const std::vector<SwtrLine>& lines) {
            shows.figures += static_cast<int64_t>(lines.size());
            window_probe::Mix(shows.figurePrint, name + '=' + QString::number(lines.size()));
        };
        if (g.displayByFunction) {
            for (const auto& [task, function] : g.visibleFunctions)
                row(QString::fromStdString(task + ' ' + function),
                    g.FunctionRowLines(trace->JobList(), task, function, 0));
        } else {
            for (const std::string& task : g.visibleTasks)
                row(QString::fromStdString(task), g.TaskRowLines(trace->JobList(), task, 0));
        }
    }
    // The software-trace charts: the slices and the columns' shares.
    if (auto* pie = FindWidgetOf<CSWTRPieView>(window)) {
        for (const SwtrPieSlice& slice : pie->Slices())
            if (slice.duration > 0)
                figure(QString::fromStdString(slice.name) + '=' + QString::number(slice.percent));
    }
    if (auto* area = FindWidgetOf<CSWTRAreaView>(window)) {
        for (const auto& [name, shares] : area->Columns().series)
            for (size_t i = 0; i < shares.size(); ++i)
                if (shares[i] > 0)
                    figure(QString::fromStdString(name) + ':' + QString::number(i) + '=' + QString::number(shares[i]));
    }
}

// A window's reading with the painted charts' own figures: the message
// chart's rows and the event view's frame columns count as its rows.
WindowShows ReadWindow(QWidget* window, bool picture = true) {
    WindowShows shows = ProbeWindow(window, picture);
    ReadModelFigures(window, shows);
    if (CMscView* chart = FindWidgetOf<CMscView>(window))
        shows.rows += chart->Layout().RowCount();
    if (CEvvView* events = FindWidgetOf<CEvvView>(window))
        shows.rows += events->Chart().ColumnCount();
    if (CWorksheetPanel* worksheets = FindWidgetOf<CWorksheetPanel>(window))
        shows.rows += worksheets->Tabs()->count();
    // The load-analysis timeline: its jobs' names (interrupts, tasks,
    // functions) count as its rows; the software-trace timeline: its units.
    if (CMcuView* timeline = FindWidgetOf<CMcuView>(window)) {
        std::vector<std::string> irqs, tasks, functions, marks;
        timeline->GetJobNameList(irqs, tasks, functions, marks);
        shows.rows += static_cast<int64_t>(irqs.size() + tasks.size() + functions.size());
    }
    if (CSWTRView* timeline = FindWidgetOf<CSWTRView>(window))
        shows.rows += timeline->TotalText().section(',', 0, 0).section(' ', -1).toLongLong();
    // The engineering-mode charts and the WiFi page shown: every point of
    // every series.
    std::vector<CGraph*> charts;
    for (QWidget* child : window->findChildren<QWidget*>()) {
        if (auto* pane = dynamic_cast<EmChartPane*>(child); pane && pane->Chart())
            charts.push_back(pane->Chart());
        if (auto* page = dynamic_cast<WiFiChartPage*>(child); page && page->isVisibleTo(window))
            for (WiFiChartArea* area : page->Areas())
                for (int i : area->Charts())
                    charts.push_back(&page->Model().Chart(i));
    }
    for (CGraph* chart : charts) {
        for (int s = 0; s < chart->SeriesCount(); ++s) {
            const CGraphSeries& series = *chart->Series(s);
            for (int i = 0; i < series.GetDataCount(); ++i) {
                const CGraphDataSet& point = series.GetPoint(i);
                window_probe::Mix(shows.pointPrint, QString::number(s) + ':' + QString::number(point.group_) + '=' +
                                                        QString::number(point.value_));
            }
            shows.points += series.GetDataCount();
        }
    }
    return shows;
}

// Answers every dialog by showing it modally (the tour's closer reads and
// closes it), so that an unattended program still opens its dialogs.
class TourChooser : public ControlChooser {};

class WindowTourTest : public testing::Test, protected WiredProgram {
protected:
    void SetUp() override {
        PrintMessagesToStderr();
        SetControlChooser(&chooser);
        // scripts/window-tour.sh asks for the pictures and the list.
        if (const char* dir = std::getenv("LUMBRIX_TOUR_DIR"))
            shotDir = dir;
        clock.start();
        closeTimer.setInterval(20);
        QObject::connect(&closeTimer, &QTimer::timeout, [this] { CloseModal(); });
        closeTimer.start();
    }
    void TearDown() override {
        StopProgram();
        // The pools the tour selected (the program keeps them for its run)
        // and the voice session it chose.
        FlcPoolSelection::Global() = flcPools;
        CWiFiVoiceDriverSheet::s_nCurrentSession = voiceSession;
        SetControlChooser(nullptr);
        RestoreMessagesToBoxes();
    }
    // A modal dialog is read once it shows what the tour expects of it (or
    // after a generous limit), then closed.
    void CloseModal() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            modal = QApplication::activePopupWidget();
        if (!modal)
            return;
        if (modal != shownModal) {
            shownModal = modal;
            modalSince.start();
        }
        const WindowShows read = ProbeWindow(modal);
        if (expected && !HasData(*expected, read) && modalSince.elapsed() < 10000)
            return;
        shownModal = nullptr;
        modals.push_back({modal->windowTitle().toStdString(), read, QPixmap(), qobject_cast<QFileDialog*>(modal) != nullptr});
        if (!shotDir.empty())
            modals.back().picture = modal->grab();
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }

    void StartTarget(const std::string& database = LUMBRIX_SAMPLE_BM_DB) {
        std::string error;
        ASSERT_TRUE(LoadDatabaseFile(database, targetDb, &error)) << error;
        SimTargetCommandLine line;
        const char* argv[] = {"lumbrix_simtarget", "--rate", "2M", "--sys-every", "50", "--bm-every", "3"};
        ASSERT_TRUE(ParseSimTargetCommandLine(7, argv, line, error)) << error;
        target = std::make_unique<SimTarget>(targetDb.primaryDb, targetDb.l1Groups, line.options);
        slave = target->OpenPty(&error);
        ASSERT_FALSE(slave.empty()) << error;
        ASSERT_TRUE(target->Start());
    }

    // The program connected to the target, as a person connects it.
    void Start(const std::string& database = LUMBRIX_SAMPLE_BM_DB) {
        ASSERT_NO_FATAL_FAILURE(StartProgram());
        ASSERT_NO_FATAL_FAILURE(ConnectToSampleTarget(*app, *shell, slave, 1, database));
    }
    void TourScreenCapture();
    void TourVoicePages();

    void TourBatch(const std::vector<TourWindow>& batch);
    void TourDialogs(const std::vector<TourWindow>& dialogs);
    void TourFiles(const std::vector<FileWindow>& files);
    void Trigger(int id);
    // The picture goes to shot.png (the command id when empty).
    void Record(int id, const std::string& title, const std::string& what, const QPixmap& picture,
                const std::string& shot = "");
    // The window's picture, taken only when pictures are asked for.
    void Record(int id, const std::string& title, const std::string& what, QWidget* window,
                const std::string& shot = "");

    // The visible window whose title starts with title.
    QWidget* FindWindow(const std::string& title) const {
        for (QWidget* w : OpenWindows())
            if (w->windowTitle().toStdString().rfind(title, 0) == 0)
                return w;
        return nullptr;
    }

    struct Seen {
        std::string title;
        WindowShows shows;
        QPixmap picture;
        bool fileQuestion = false; // the file or folder dialog of a command
    };
    void FindOpeningCommands(const std::function<void()>& restart, std::map<int, std::string>& opened);
    std::vector<QWidget*> OpenWindows() const {
        std::vector<QWidget*> open;
        for (QMdiSubWindow* sub : shell->MainFrame()->MdiArea()->subWindowList())
            if (sub->isVisible())
                open.push_back(sub);
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top != shell->MainFrame())
                open.push_back(top);
        for (QDockWidget* dock : shell->MainFrame()->findChildren<QDockWidget*>())
            if (dock->isVisible())
                open.push_back(dock);
        return open;
    }

    TempDir temp;
    const FlcPoolSelection flcPools = FlcPoolSelection::Global();
    const int32_t voiceSession = CWiFiVoiceDriverSheet::s_nCurrentSession;
    UiMessagePump pump;
    TourChooser chooser;
    QTimer closeTimer;
    std::vector<Seen> modals;
    QPointer<QWidget> shownModal;
    QElapsedTimer modalSince;
    QElapsedTimer clock; // since the test began (the list tells where the time goes)
    std::optional<Shows> expected; // what the dialog being opened shows
    std::string shotDir;           // where the windows' pictures go ("": none)
    std::vector<TourLine> lines;
    LumbrixTran targetDb;
    std::unique_ptr<SimTarget> target;
    std::string slave;
};

// Each batch's windows open side by side; the tour waits once until every
// one shows data, and once more until every live one changed.
void WindowTourTest::TourBatch(const std::vector<TourWindow>& batch) {
    std::set<int> triggered;
    for (const TourWindow& w : batch) {
        // The trace views open as the capture starts; a command that opens
        // two windows is run once.
        if (!FindWindow(w.title) && triggered.insert(w.id).second)
            ASSERT_NO_FATAL_FAILURE(Trigger(w.id));
        if (w.then || w.prepare)
            PumpUntil([&] { return FindWindow(w.title) != nullptr; }, 10000);
        if (w.then)
            ASSERT_NO_FATAL_FAILURE(Trigger(w.then));
        if (w.prepare) {
            QWidget* window = FindWindow(w.title);
            ASSERT_NE(window, nullptr) << w.id << " \"" << w.title << "\" did not open";
            ASSERT_NO_FATAL_FAILURE(w.prepare(window));
        }
    }
    // One wait for the whole batch: each window is read until it shows data,
    // a live one then until what it shows differs from that first reading;
    // a window done is not read again (a reading takes its picture only where
    // the picture is what is judged).
    std::vector<std::optional<WindowShows>> first(batch.size());
    std::vector<bool> done(batch.size(), false);
    std::vector<qint64> doneAt(batch.size(), -1);
    PumpUntil(
        [&] {
            bool all = true;
            for (size_t i = 0; i < batch.size(); ++i) {
                const TourWindow& w = batch[i];
                QWidget* window = done[i] ? nullptr : FindWindow(w.title);
                if (done[i] || !window) {
                    all = all && done[i];
                    continue;
                }
                const WindowShows read = ReadWindow(window, JudgesPicture(w.shows));
                if (!first[i] && HasData(w.shows, read))
                    first[i] = read;
                done[i] = first[i] && (!w.live || Changed(w.shows, *first[i], read));
                if (done[i])
                    doneAt[i] = clock.elapsed();
                all = all && done[i];
            }
            return all;
        },
        60000);
    for (size_t i = 0; i < batch.size(); ++i) {
        const TourWindow& w = batch[i];
        QWidget* window = FindWindow(w.title);
        const WindowShows later = ReadWindow(window, true);
        const bool shows = window && first[i];
        const bool changed = done[i]; // a live window is done once it changed
        EXPECT_TRUE(window) << w.id << " \"" << w.title << "\" did not open";
        EXPECT_TRUE(shows) << w.id << " \"" << w.title << "\" is empty: " << later.Summary();
        if (w.live)
            EXPECT_TRUE(changed) << w.id << " \"" << w.title << "\" froze: " << later.Summary();
        Record(w.id, window ? window->windowTitle().toStdString() : w.title,
               shows ? later.Summary() + (w.live ? (changed ? ", values changed" : ", FROZE") : "") +
                           " (judged at " + std::to_string(doneAt[i]) + " ms)"
                     : "EMPTY",
               window);
    }
}

// The voice sheet's pages of a session: the session the target sends is
// chosen in the uplink page's "Session ID" combo (its list opened by a
// click, the entry clicked), then each page of the session is shown by a
// click on its tab and read until it shows the session's data, and again
// until that changed (a page refreshes only while it is the tab shown).
void WindowTourTest::TourVoicePages() {
    QWidget* window = FindWindow("WiFi Voice Driver");
    ASSERT_NE(window, nullptr);
    auto* sheet = window->findChild<QTabWidget*>();
    ASSERT_NE(sheet, nullptr);
    ASSERT_NO_FATAL_FAILURE(ClickTab(window, 1));
    auto* uplink = dynamic_cast<WiFiVoiceListPage*>(sheet->widget(1));
    ASSERT_NE(uplink, nullptr);
    WiFiSessionCombo* combo = uplink->SessionCombo();
    const QString session = QStringLiteral("1"); // the target's voice lines are of "sid=1"
    ASSERT_TRUE(PumpUntil([&] { return combo->findText(session) >= 0; }, 10000)) << "no session 1 to choose";
    // The combo's list is a popup, which the dialog closer would take. The
    // entry is reached with the arrow keys and taken with Enter (the list
    // ignores a click that comes right after it opened).
    closeTimer.stop();
    QTest::mouseClick(combo, Qt::LeftButton);
    QAbstractItemView* entries = combo->view();
    const bool opened = PumpUntil([&] { return entries->isVisible(); }, 5000);
    if (opened) {
        const int wanted = combo->findText(session);
        for (int k = 0; k <= combo->count() && entries->currentIndex().row() != wanted; ++k)
            QTest::keyClick(entries, Qt::Key_Down);
        QTest::keyClick(entries, Qt::Key_Return);
    }
    closeTimer.start();
    ASSERT_TRUE(opened) << "the Session ID list did not open";
    EXPECT_EQ(sheet->tabText(1).toStdString(), "VoRTP Session 1 Uplink Traffic");
    const std::vector<std::pair<int, Shows>> pages{
        {1, Shows::Rows}, {2, Shows::Rows}, {3, Shows::Texts}, {4, Shows::Texts}};
    for (const auto& [tab, shows] : pages) {
        ASSERT_NO_FATAL_FAILURE(ClickTab(window, tab));
        QWidget* page = sheet->widget(tab);
        const std::string title = sheet->tabText(tab).toStdString();
        const bool picture = JudgesPicture(shows);
        PumpUntil([&] { return HasData(shows, ProbeWindow(page, picture)); }, 15000);
        const WindowShows first = ProbeWindow(page, picture);
        PumpUntil([&] { return Changed(shows, first, ProbeWindow(page, picture)); }, 15000);
        const WindowShows later = ProbeWindow(page, true);
        const bool data = HasData(shows, first);
        const bool changed = Changed(shows, first, later);
        EXPECT_TRUE(data) << "\"" << title << "\" is empty: " << first.Summary();
        EXPECT_TRUE(changed) << "\"" << title << "\" froze: " << later.Summary();
        Record(kCmdWiFiVoiceDriver, title,
               data ? later.Summary() + (changed ? ", values changed" : ", FROZE") : "EMPTY", page,
               std::to_string(kCmdWiFiVoiceDriver) + "-" + std::to_string(tab));
    }
}

// Screen Capture opens no window: the target's answer, the screen's image,
// becomes a record of the capture (the trace views list it).
void WindowTourTest::TourScreenCapture() {
    CLumbrixDoc* doc = app->CurrentDocument();
    ASSERT_NE(doc, nullptr);
    PS_Trc_PrimDB& records = doc->Hub().GetPsDB();
    const int64_t from = records.GetCount();
    ASSERT_NO_FATAL_FAILURE(Trigger(kCmdScreenCapture));
    int64_t next = from;
    int64_t image = -1;
    size_t bytes = 0;
    PumpUntil(
        [&] {
            ALockGuard guard(doc->RecordLock());
            PS_Trc_Prim r;
            for (const int64_t count = records.GetCount(); next < count && image < 0; ++next) {
                if (records.GetRecord(next, r, false) && r.kind == kPsScreenImage) {
                    image = next;
                    bytes = r.localLen;
                }
            }
            return image >= 0;
        },
        15000);
    EXPECT_GE(image, 0) << "no screen image came in after record " << from;
    EXPECT_GT(bytes, 0u);
    Record(kCmdScreenCapture, "Screen Capture",
           image >= 0 ? "image of " + std::to_string(bytes) + " bytes, record " + std::to_string(image) : "EMPTY",
           QPixmap());
}

// The dialogs one after another: each is read as it shows its data.
void WindowTourTest::TourDialogs(const std::vector<TourWindow>& dialogs) {
    for (const TourWindow& w : dialogs) {
        // The Edit menu's dialogs search the active trace view (a dialog
        // closed may have left another frame active).
        if (auto* integrated = qobject_cast<QMdiSubWindow*>(FindWindow("Integrated")))
            shell->MainFrame()->MdiArea()->setActiveSubWindow(integrated);
        modals.clear();
        expected = w.shows;
        ASSERT_NO_FATAL_FAILURE(Trigger(w.id));
        PumpUntil([&] { return !modals.empty() && !QApplication::activeModalWidget(); }, 15000);
        expected.reset();
        const Seen* seen = nullptr;
        for (const Seen& m : modals)
            if (m.title.rfind(w.title, 0) == 0)
                seen = &m;
        EXPECT_TRUE(seen) << w.id << " \"" << w.title << "\" did not open";
        const bool shows = seen && HasData(w.shows, seen->shows);
        EXPECT_TRUE(shows) << w.id << " \"" << w.title << "\" is empty: " << (seen ? seen->shows.Summary() : "");
        Record(w.id, seen ? seen->title : w.title, shows ? seen->shows.Summary() : "EMPTY",
               seen ? seen->picture : QPixmap());
    }
}

void WindowTourTest::Trigger(int id) {
    shell->UpdateCommands();
    QAction* action = shell->MainFrame()->Menus().Action(id);
    ASSERT_NE(action, nullptr) << id;
    ASSERT_TRUE(action->isEnabled()) << "command " << id << " \"" << action->text().toStdString() << "\" is disabled";
    action->trigger();
}

void WindowTourTest::Record(int id, const std::string& title, const std::string& what, QWidget* window,
                            const std::string& shot) {
    Record(id, title, what, window && !shotDir.empty() ? window->grab() : QPixmap(), shot);
}

void WindowTourTest::Record(int id, const std::string& title, const std::string& what, const QPixmap& picture,
                            const std::string& shot) {
    lines.push_back({id, title, what});
    std::printf("%d\t%s\t%s\t(%lld ms)\n", id, title.c_str(), what.c_str(), static_cast<long long>(clock.elapsed()));
    std::fflush(stdout);
    if (!shotDir.empty()) {
        std::ofstream list(shotDir + "/tour.txt", std::ios::app);
        list << id << "\t" << title << "\t" << what << "\n";
    }
    if (!shotDir.empty() && !picture.isNull())
        picture.save(QString::fromStdString(shotDir + "/" + (shot.empty() ? std::to_string(id) : shot) + ".png"),
                     "PNG");
}

// One after another: each file window opens over its file (a new window)
// and shows its data.
void WindowTourTest::TourFiles(const std::vector<FileWindow>& files) {
    for (const FileWindow& f : files) {
        std::set<QWidget*> before;
        for (QWidget* w : OpenWindows())
            before.insert(w);
        {
            OpenAnswerChooser answers(f.files.empty() ? std::vector<std::string>{""} : f.files);
            answers.ConfirmAsShown(f.confirm);
            ASSERT_NO_FATAL_FAILURE(Trigger(f.id));
            QCoreApplication::processEvents();
        }
        SetControlChooser(&chooser);
        QWidget* opened = nullptr;
        PumpUntil(
            [&] {
                for (QWidget* w : OpenWindows())
                    if (!before.count(w) && ShowsAll(f, ReadWindow(w)))
                        opened = w;
                return opened != nullptr;
            },
            20000);
        std::string seen;
        for (QWidget* w : OpenWindows())
            if (!before.count(w))
                seen += " \"" + w->windowTitle().toStdString() + "\": " + ReadWindow(w).Summary();
        EXPECT_TRUE(opened) << f.id << " opened no window with data; it opened" << seen;
        const WindowShows read = ReadWindow(opened);
        Record(f.id, opened ? opened->windowTitle().toStdString() : "", opened ? read.Summary() : "EMPTY", opened);
    }
}

// Every command the pass reaches is triggered with its dialogs answered as
// the tour answers them (read, then closed), and what it opened is noted by
// id: a frame, a window of its own, a dock, a dialog, or only a file or
// folder question ("file"). A window counts for the first command it shows
// under, by its title (a view rebuilt or shown again by itself keeps its
// title), and is closed again, so that windows do not pile up.
void WindowTourTest::FindOpeningCommands(const std::function<void()>& restart, std::map<int, std::string>& opened) {
    std::set<std::string> titles;
    const auto note = [&] {
        for (QWidget* w : OpenWindows())
            titles.insert(w->windowTitle().toStdString());
    };
    note();
    CommandPass{
        [this] { return shell.get(); },
        [&](int id, QAction* action) {
            const std::string phase = ProgramPhase(*app, *shell);
            modals.clear();
            action->trigger();
            for (int i = 0; i < 4; ++i) {
                QCoreApplication::sendPostedEvents();
                QCoreApplication::processEvents(QEventLoop::AllEvents);
            }
            CloseModal();
            std::string what;
            for (const Seen& m : modals)
                what += std::string(m.fileQuestion ? " file" : " dialog") + " \"" + m.title + "\"";
            for (QWidget* w : OpenWindows()) {
                const std::string title = w->windowTitle().toStdString();
                if (!titles.insert(title).second)
                    continue;
                what += " window \"" + title + "\"";
                if (qobject_cast<QDockWidget*>(w))
                    w->hide();
                else
                    w->close();
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (!what.empty())
                opened[id] += what;
            return ProgramPhase(*app, *shell) == phase;
        },
        [&] {
            restart();
            note();
        },
        [] { return testing::Test::HasFatalFailure(); },
    }
        .Run();
}

// Connected to the simulated target, in three tests of their own (each its
// own program and target, so that they can run side by side): every window
// the target's reports feed shows them and moves on, and every dialog shows
// its choices.
TEST_F(WindowTourTest, ConnectedTraceAndToolWindowsShowTheTargetsData) {
    ASSERT_NO_FATAL_FAILURE(StartTarget());
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(TourBatch(kTraceWindows));
    // The target's answers queue behind the stream the program has not read
    // yet, which grows on a slow build: the screen's image is asked for early.
    ASSERT_NO_FATAL_FAILURE(TourScreenCapture());
    ASSERT_NO_FATAL_FAILURE(TourBatch(kToolWindows));
    ASSERT_NO_FATAL_FAILURE(TourVoicePages());
}

// The exception window with a program and target of its own: the window
// gives each answer 5 s, so it reads before any other window streams.
TEST_F(WindowTourTest, ConnectedExceptionWindowShowsTheTargetsExceptions) {
    ASSERT_NO_FATAL_FAILURE(StartTarget());
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(TourBatch(kExceptionWindows));
}

TEST_F(WindowTourTest, ConnectedEngineeringModeWindowsShowTheTargetsData) {
    ASSERT_NO_FATAL_FAILURE(StartTarget());
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(TourBatch(kEngineeringWindows));
}

TEST_F(WindowTourTest, ConnectedDialogsAndFileWindowsShowTheirData) {
    ASSERT_NO_FATAL_FAILURE(StartTarget());
    ASSERT_NO_FATAL_FAILURE(Start());
    // The Edit menu's dialogs search the active trace view.
    ASSERT_TRUE(PumpUntil([&] { return FindWindow("Integrated") != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(TourDialogs(kDialogs));
    ASSERT_NO_FATAL_FAILURE(TourBatch(kMultiFilterBatch));
    // A layer-2 coprocessor log, decoded by the plug-in stand-in of the
    // build tree (the program looks for it beside its executable).
    L2gFileBuilder l2g;
    for (uint32_t i = 0; i < 300; ++i)
        l2g.Record(static_cast<uint8_t>(i % 3), L2gFileBuilder::Frame(static_cast<uint8_t>(1 + i % 12), {1, 2, 3, 4, 5, 6}));
    const std::string l2gPath = temp.File("sample.l2g");
    ASSERT_TRUE(l2g.Write(l2gPath));
    auto* reader = dynamic_cast<L2gFileReader*>(app->CurrentDocument()->L2CoproReader());
    ASSERT_NE(reader, nullptr);
    reader->SetDllPath(LUMBRIX_L2COPRO_PLUGIN_FULL);
    std::vector<FileWindow> files = kFileWindows;
    files.push_back({kCmdL2CoproView, {l2gPath}, {}, Shows::Rows});
    ASSERT_NO_FATAL_FAILURE(TourFiles(files));
    // The windows without data open all the same (but for the disabled).
    for (const auto& [id, reason] : kWithoutData)
        Record(id, "", "without data: " + reason, QPixmap());
}

// The tour reaches every window the commands open: a pass over the menus
// connected to the target, and one with no log, finds the commands that open
// a frame, a window, a dock or a dialog; each is toured or listed in
// kNotToured with why, and each listed one does open something.
TEST_F(WindowTourTest, EveryCommandThatOpensAWindowIsToured) {
    std::map<int, std::string> opened;
    // Connected, with the views the capture opens by itself open.
    const auto connect = [this] {
        StopProgram();
        target.reset();
        ASSERT_NO_FATAL_FAILURE(StartTarget());
        ASSERT_NO_FATAL_FAILURE(Start());
        ASSERT_TRUE(PumpUntil([&] {
            for (const TourWindow& w : kTraceWindows)
                if ((w.id == kCmdL1TraceView || w.id == kCmdSysTraceView || w.id == kCmdPsIntegratedView) &&
                    !FindWindow(w.title))
                    return false;
            return true;
        }));
    };
    ASSERT_NO_FATAL_FAILURE(connect());
    FindOpeningCommands(connect, opened);
    ASSERT_FALSE(HasFatalFailure());
    StopProgram();
    target.reset();
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    FindOpeningCommands([this] { StartProgram(); }, opened);
    ASSERT_FALSE(HasFatalFailure());
    const std::set<int> toured = TouredCommands();
    for (const auto& [id, what] : opened) {
        std::printf("%d opens%s\n", id, what.c_str());
        EXPECT_TRUE(toured.count(id) || kNotToured.count(id)) << "command " << id << " opens" << what << ", untoured";
    }
    for (const auto& [id, why] : kNotToured)
        EXPECT_TRUE(opened.count(id)) << "command " << id << " opens nothing, yet it is listed as untoured: " << why;
}

// With no capture: the dialogs offered only then show their choices.
TEST_F(WindowTourTest, NoCaptureWindowTourShowsItsDialogs) {
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_NO_FATAL_FAILURE(TourDialogs(kNoCaptureDialogs));
}

// A dump file the link's raw output recorded while the simulated target
// streamed, opened with "&Open Dump File..." (its file question answered
// with it): the trace views show the records it replays.
TEST_F(WindowTourTest, DumpFileWindowTourShowsItsRecords) {
    const std::string dump = temp.File("capture.dmp");
    std::string error;
    ASSERT_TRUE(RecordSimTargetDump(LUMBRIX_SAMPLE_DB, dump, 3000, 60000, error)) << error;
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    // The link's raw output carries no database: the dump is read in the
    // logging mode over the sample database, as a person sets it up.
    app->m_settings.databasePath = LUMBRIX_SAMPLE_DB;
    app->ChooseMode(1);
    ASSERT_NE(app->CurrentDocument(), nullptr);
    {
        OpenAnswerChooser answers(dump);
        ASSERT_NO_FATAL_FAILURE(Trigger(kCmdOpenDumpFile));
        QCoreApplication::processEvents();
    }
    SetControlChooser(&chooser);
    // The replay opens the views itself.
    ASSERT_TRUE(PumpUntil([&] {
        for (const TourWindow& w : kDumpFileBatch)
            if (!FindWindow(w.title))
                return false;
        return true;
    }));
    ASSERT_NO_FATAL_FAILURE(TourBatch(kDumpFileBatch));
}

// The sample memory dump in the window of Symharvest (the program that reads
// the main program's memory dumps), worked as a person works it: the dump
// and the ELF image picked with the "..." buttons, "&Extract Version and
// Compare", then "Extract Memory and Save" into a folder chosen. The window
// shows the dump's software load and the image's, the check passes and the
// regions are written.
TEST_F(WindowTourTest, DumpExtractorWindowShowsTheSampleDumpsLoad) {
    // The file and folder questions are answered below; nothing else is
    // closed (the progress window of a slow extraction would be cancelled).
    closeTimer.stop();
    RecordedBoxes boxes;
    ScriptedChooser answers;
    CSymharvestDlg window(nullptr, temp.File("Symharvest.log"));
    window.resize(520, 360);
    window.show();
    const auto click = [&window](int id) {
        QPushButton* button = window.Control<QPushButton>(id);
        ASSERT_NE(button, nullptr) << id;
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(PumpUntil([&] { return !window.Model().Busy(); })) << id;
    };
    const auto text = [&window](int id) {
        if (auto* edit = window.Control<QLineEdit>(id))
            return edit->text().toStdString();
        if (auto* label = window.Control<QLabel>(id))
            return label->text().toStdString();
        return std::string("<none>");
    };
    answers.ThenFile(LUMBRIX_SAMPLE_DUMP);
    answers.ThenFile(LUMBRIX_SAMPLE_DUMP_ELF);
    ASSERT_NO_FATAL_FAILURE(click(CSymharvestDlg::IDC_BROWSE_BIN));
    ASSERT_NO_FATAL_FAILURE(click(CSymharvestDlg::IDC_BROWSE_ELF));
    EXPECT_EQ(text(CSymharvestDlg::IDC_BIN_PATH), LUMBRIX_SAMPLE_DUMP);
    EXPECT_EQ(text(CSymharvestDlg::IDC_ELF_PATH), LUMBRIX_SAMPLE_DUMP_ELF);

    ASSERT_NO_FATAL_FAILURE(click(CSymharvestDlg::IDC_EXTRACT_VERSION));
    EXPECT_EQ(text(CSymharvestDlg::IDC_BIN_VERSION), kSampleLoadInfo);
    EXPECT_EQ(text(CSymharvestDlg::IDC_ELF_VERSION), kSampleLoadInfo);
    EXPECT_EQ(text(CSymharvestDlg::IDC_STATUS), "Finish.");
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"Pass version check."});
    const WindowShows compared = ReadWindow(&window);
    Record(CSymharvestDlg::IDD, window.windowTitle().toStdString(),
           "bin " + text(CSymharvestDlg::IDC_BIN_VERSION) + ", elf " + text(CSymharvestDlg::IDC_ELF_VERSION) + ", " +
               (boxes.texts.empty() ? std::string("no message") : boxes.texts.back()) + "; " + compared.Summary(),
           &window);

    const std::string regions = temp.File("regions");
    std::filesystem::create_directories(regions);
    answers.ThenFile(regions);
    ASSERT_NO_FATAL_FAILURE(click(CSymharvestDlg::IDC_EXTRACT_MEMORY));
    EXPECT_EQ(text(CSymharvestDlg::IDC_BIN_VERSION), kSampleLoadInfo);
    EXPECT_EQ(text(CSymharvestDlg::IDC_STATUS), "Finish.");
    std::string written;
    for (const char* name : kSampleRegionFiles) {
        std::error_code error;
        const auto size = std::filesystem::file_size(regions + "/" + name, error);
        EXPECT_FALSE(error) << name << " was not written";
        written += std::string(written.empty() ? "" : ", ") + name + " " + std::to_string(error ? 0 : size);
    }
    Record(CSymharvestDlg::IDD, window.windowTitle().toStdString(), "regions written: " + written, QPixmap());
}

// An older build of the modem (the first GPRS TBF report layout): its TBF
// page, which the newer database keeps disabled, shows the target's TBFs.
TEST_F(WindowTourTest, OlderBuildWindowTourShowsTheFirstTbfLayout) {
    ASSERT_NO_FATAL_FAILURE(StartTarget(LUMBRIX_SAMPLE_OLD_DB));
    ASSERT_NO_FATAL_FAILURE(Start(LUMBRIX_SAMPLE_OLD_DB));
    ASSERT_NO_FATAL_FAILURE(TourBatch(kOlderBuildBatch));
}

// A saved capture of the target reopened: the trace views show its records,
// and the windows that read the log (the message chart, the event view)
// show them too.
TEST_F(WindowTourTest, SavedCaptureWindowTourShowsItsRecords) {
    ASSERT_NO_FATAL_FAILURE(StartTarget());
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(PumpUntil([&] { return app->CurrentDocument()->Hub().GetL1DB().GetCount() > 1000; }));
    ASSERT_TRUE(app->Disconnect("", false, ""));
    const std::string log = temp.File("capture.lmg");
    ASSERT_TRUE(app->CurrentDocument()->SaveLogTo(log));
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    app->m_strCmdLineLogPath = log;
    app->OnModeCommand(kCmdOpen);
    ASSERT_NE(app->CurrentDocument(), nullptr);
    ASSERT_NO_FATAL_FAILURE(TourBatch(kSavedCaptureBatch));
    ASSERT_NO_FATAL_FAILURE(TourFiles(kSavedCaptureFiles));
}

} // namespace
