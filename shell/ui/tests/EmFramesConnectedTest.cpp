// The engineering-mode and GDI Snapshot frames while connected to the
// simulated target: the Advanced menu's Serving Cell enters engineering mode
// on the target (it acknowledges), the View menu's GDI Snapshot opens its
// frame, and a screenshot of the main window shows both.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QThread>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "AuxLogAdapters.h"
#include "CGDICanvas.h"
#include "CGDILayerView.h"
#include "CGDIListView.h"
#include "CLumbrixApp.h"
#include "CEmGraphView.h"
#include "CGraph.h"
#include "CHistoryPage.h"
#include "CEngineerSheet.h"
#include "CEngineerView.h"
#include "CMainFrame.h"
#include "EMInfoDecoder.h"
#include "EmFrames.h"
#include "EmPage.h"
#include "EmPageAdapters.h"
#include "GdiSnapshotFrames.h"
#include "GdiSnapshotReader.h"
#include "LogDatabaseBlock.h"
#include "LumbrixDoc.h"
#include "LumbrixTran.h"
#include "MainCommandIds.h"
#include "MainFrameMessages.h"
#include "MainMenus.h"
#include "MessageSink.h"
#include "QtShell.h"
#include "QtTestEnvironment.h"
#include "SampleTargetConnect.h"
#include "ShellServices.h"
#include "SimEmReports.h"
#include "SimGdiSnapshot.h"
#include "SimTarget.h"
#include "TempDir.h"
#include "UiMessagePump.h"
#include "UiWait.h"

namespace {

// Runs a menu command of the main window, which must be enabled.
void EmConnectedTrigger(QtShell& shell, int id) {
    shell.UpdateCommands();
    QAction* action = shell.MainFrame()->Menus().Action(id);
    ASSERT_NE(action, nullptr) << id;
    EXPECT_TRUE(action->isEnabled()) << id;
    action->trigger();
}

TEST(EmFramesConnectedTest, FramesOpenFromTheMenusWhileConnected) {
    LumbrixTran targetDb;
    std::unique_ptr<SimTarget> target;
    std::string slave;
    ASSERT_NO_FATAL_FAILURE(StartSampleTarget(targetDb, 200, target, slave));

    // The GDI Snapshot frame's layer view is the GDI snapshot pages' (no
    // view of their own here).
    AuxLogServices snapshotPages;
    ShellServices services;
    services.auxLogs = &snapshotPages;
    CLumbrixApp app;
    app.SetServices(&services);
    QtShell shell{app};
    shell.SetUnattended(true);
    app.SetWindows(&shell);
    ASSERT_TRUE(shell.CreateMainFrame());
    shell.MainFrame()->resize(1300, 900);
    shell.MainFrame()->show();
    ASSERT_NO_FATAL_FAILURE(ConnectToSampleTarget(app, shell, slave));

    const auto trigger = [&](int id) { EmConnectedTrigger(shell, id); };
    const size_t messages = shell.MessagesShown().size();
    trigger(kCmdEmServingCell);
    EmFrames* em = shell.EmWindows();
    ASSERT_NE(em->Frame(1), nullptr);
    EXPECT_TRUE(em->Control().IsEmEntered());
    EXPECT_EQ(shell.MessagesShown().size(), messages) << testing::PrintToString(shell.MessagesShown());
    EXPECT_TRUE(shell.Timers()->IsTimerSet(EmControl::kEmRefreshTimer));
    trigger(kCmdGdiSnapshotView);
    QMdiSubWindow* gdi = shell.GdiSnapshots()->Frame();
    ASSERT_NE(gdi, nullptr);
    EXPECT_TRUE(gdi->isVisible());
    gdi->setGeometry(500, 80, 600, 400);
    QApplication::processEvents();
    const QString path = QDir::current().absoluteFilePath("em_frames_connected.png");
    EXPECT_TRUE(shell.MainFrame()->grab().save(path, "PNG")) << path.toStdString();

    ASSERT_TRUE(app.Disconnect("", false, ""));
    EXPECT_EQ(app.m_loggingState.State(), LiveState::Disconnected);
}

// The simulated target's engineering-mode reports in the graph and the
// received-level history: an EM Graph with "RSCP of Active Set" and "Max
// BLER" draws both curves, which move on as reports come, and the history
// holds the serving cell and its neighbours at levels inside its chart.
// Screenshots of the main window at two moments (em_graph_connected_1.png,
// em_graph_connected_2.png).
TEST(EmFramesConnectedTest, GraphAndLevelHistoryFollowTheSimulatedReports) {
    LumbrixTran targetDb;
    std::string error;
    ASSERT_TRUE(LoadDatabaseFile(LUMBRIX_SAMPLE_DB, targetDb, &error)) << error;
    SimTargetOptions options;
    options.bytesPerSecond = 1e5; // an endless stream
    auto target = std::make_unique<SimTarget>(targetDb.primaryDb, targetDb.l1Groups, options);
    const std::string slave = target->OpenPty(&error);
    ASSERT_FALSE(slave.empty()) << error;
    ASSERT_TRUE(target->Start());

    EmPageAdapters pages;
    AuxLogServices snapshotPages;
    ShellServices services;
    services.auxLogs = &snapshotPages;
    services.emPages = &pages;
    CLumbrixApp app;
    app.SetServices(&services);
    QtShell shell{app};
    shell.SetUnattended(true);
    app.SetWindows(&shell);
    pages.Bind([&shell] { return shell.EmWindows()->CurrentEmMap(); }, [&shell]() -> QWidget* {
        return shell.MainFrame();
    });
    pages.BindGraphs({&app.m_settings.emGraphs, &app.m_syncSwitch, [&app] { return app.CurrentDocument(); }});
    ASSERT_TRUE(shell.CreateMainFrame());
    shell.MainFrame()->SetServices(&services); // its timers refresh the pages
    shell.MainFrame()->resize(1400, 900);
    shell.MainFrame()->show();
    ASSERT_NO_FATAL_FAILURE(ConnectToSampleTarget(app, shell, slave));

    const auto trigger = [&](int id) { EmConnectedTrigger(shell, id); };
    ASSERT_NO_FATAL_FAILURE(trigger(kCmdEmPowerLevelHistory));
    ASSERT_NO_FATAL_FAILURE(trigger(kCmdEmGraph));
    EmFrames* em = shell.EmWindows();
    ASSERT_NE(em->Frame(4), nullptr);
    QMdiSubWindow* graphFrame = em->Frame(EmControl::kFirstGraphId);
    ASSERT_NE(graphFrame, nullptr);
    auto* graph = dynamic_cast<CEmGraphView*>(graphFrame->widget());
    ASSERT_NE(graph, nullptr);
    QApplication::processEvents(); // the graph's restore
    ASSERT_TRUE(graph->Model().AddSeries(2, EmGraphMarkerShape::Rect, EmGraphLineStyle::Direct));
    ASSERT_TRUE(graph->Model().AddSeries(5, EmGraphMarkerShape::Circle, EmGraphLineStyle::Direct));
    em->Frame(4)->setGeometry(0, 0, 620, 560);
    graphFrame->setGeometry(620, 0, 700, 560);
    ASSERT_NE(graph->Decoder(), nullptr);
    EMInfoDecoder& decoder = *graph->Decoder();
    auto* levels = dynamic_cast<CEngineerView*>(em->Frame(4)->widget());
    ASSERT_NE(levels, nullptr);
    auto* page = dynamic_cast<CHistoryPage*>(levels->Sheet()->ActivePage());
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->Chart(), nullptr);
    EXPECT_EQ(page->CurrentDecoder(), &decoder);

    // The curves' points as the graph would paint them now.
    const auto curves = [&] {
        std::map<int32_t, std::vector<EmGraphPoint>> points;
        EmGraphModel model = graph->Model();
        const EmGraphScene scene = model.BuildScene(decoder.CopyHistory(), 60);
        for (const EmGraphSceneSeries& s : scene.series)
            for (const EmGraphCurve& c : s.curves)
                points[s.itemId].insert(points[s.itemId].end(), c.points.begin(), c.points.end());
        return points;
    };
    const auto drawn = [&](size_t atLeast) {
        return [&, atLeast] {
            graph->Refresh();
            const auto p = curves();
            return p.count(2) && p.count(5) && p.at(2).size() >= atLeast && p.at(5).size() >= atLeast &&
                   page->Chart()->Series(0)->GetData(1) < 0;
        };
    };
    ASSERT_TRUE(PumpUntil(drawn(3), 60000)) << target->EmReportsSent() << " reports sent";
    const auto first = curves();
    const int32_t firstLastX = graph->Model().LastX();
    const QString shot1 = QDir::current().absoluteFilePath("em_graph_connected_1.png");
    EXPECT_TRUE(shell.MainFrame()->grab().save(shot1, "PNG")) << shot1.toStdString();
    // Every drawn point lies inside the plot (values inside the items' ranges).
    for (const auto& [id, points] : first) {
        for (const EmGraphPoint& p : points) {
            EXPECT_GT(p.y, EmGraphModel::kTop) << id;
            EXPECT_LT(p.y, EmGraphModel::kTop + graph->Model().PlotHeight()) << id;
        }
    }
    ASSERT_TRUE(PumpUntil(drawn(first.at(2).size() + 3), 60000)) << target->EmReportsSent() << " reports sent";
    const QString shot2 = QDir::current().absoluteFilePath("em_graph_connected_2.png");
    EXPECT_TRUE(shell.MainFrame()->grab().save(shot2, "PNG")) << shot2.toStdString();
    EXPECT_GT(graph->Model().LastX(), firstLastX);
    EXPECT_NE(curves(), first);

    // The serving cell and six neighbours in the received-level history.
    const EMInfoDecoder::RingState ring = decoder.MeasurementRingState();
    const EMInfoDecoder::MeasurementRing samples = decoder.CopyMeasurementRing();
    const auto last = static_cast<size_t>(ring.last);
    for (size_t series = 0; series <= 6; ++series) {
        EXPECT_NE(samples[series][last].arfcn, 0) << series;
        EXPECT_GE(samples[series][last].level, -450) << series;
        EXPECT_LE(samples[series][last].level, -50) << series;
    }
    // The page's chart shows the ring as its last refresh took it, and the
    // reader keeps adding samples: refresh it here with the decoder's lock held
    // across the refresh and the count, so the points read below are exactly
    // the ones the chart was filled with.
    int32_t shownCount = 0;
    {
        ALockGuard guard(decoder.Lock());
        page->Refresh();
        shownCount = decoder.MeasurementRingState().count;
    }
    ASSERT_GT(shownCount, 0);
    for (int series = 0; series <= 6; ++series) {
        std::vector<int> points;
        for (int i = 0; i < std::min(shownCount, HistoryPageModel::kPoints); ++i)
            points.push_back(page->Chart()->Series(series)->GetData(i));
        EXPECT_LE(*std::max_element(points.begin(), points.end()), -50) << series << testing::PrintToString(points);
        EXPECT_GE(*std::min_element(points.begin(), points.end()), -450) << series << testing::PrintToString(points);
    }
    ASSERT_TRUE(app.Disconnect("", false, ""));
}

// A GDI snapshot while connected: the simulated target answers
// with its test picture in memory-mode chunks; when the last chunk is in the
// GDI Snapshot frame shows with the report's row selected, its LCD drawn in
// the layer view; a scripted snapshot is saved into its folder.
// The program's main window connected to the simulated target answering
// GDI snapshots in one mode; the main window takes posted messages as the
// program does.
struct ConnectedGdiRig {
    LumbrixTran targetDb;
    std::unique_ptr<SimTarget> target;
    std::string slave;
    UiMessagePump pump;
    CLumbrixApp app;
    QtShell shell{app};
    AuxLogAdapters snapshotPages{app, shell};
    ShellServices services;
    TempDir folder;
    // Where scripted snapshots are saved.
    const std::string saved = folder.File("shots");

    void Start(SimGdiMode mode) {
        ASSERT_NO_FATAL_FAILURE(StartSampleTarget(targetDb, 50, target, slave, mode));
        services.auxLogs = &snapshotPages;
        app.SetServices(&services);
        shell.SetUnattended(true);
        app.SetWindows(&shell);
        ASSERT_TRUE(shell.CreateMainFrame());
        shell.MainFrame()->resize(1300, 900);
        shell.MainFrame()->show();
        ASSERT_NO_FATAL_FAILURE(ConnectToSampleTarget(app, shell, slave));
    }
    // Scriptor's "gdi_snapshot", with a save folder or none ("").
    void Snapshot(const std::string& folder) {
        PostMessageTo(shell.MainWindowReceiver(), UM_TCL_GDI_SNAPSHOT, 0, 0,
                      OwnedPayload::Own(new std::string(folder)));
    }
    GdiFrameClient* Client() {
        QMdiSubWindow* frame = shell.GdiSnapshots()->Frame();
        return frame ? dynamic_cast<GdiFrameClient*>(frame->widget()) : nullptr;
    }
    // Pumps until done holds; on failure the messages, the snapshot list's
    // length and the layer view's status say why.
    testing::AssertionResult Await(const std::function<bool(CGDILayerView&)>& done) {
        if (PumpUntil([&] { return Client() && done(*Client()->LayerView()); }))
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
               << testing::PrintToString(shell.MessagesShown()) << " listed "
               << app.CurrentDocument()->GdiAnnouncements().size() << " status "
               << (Client() ? Client()->LayerView()->StatusText() : std::string("-"));
    }
    void SaveScreen(const char* name) {
        shell.GdiSnapshots()->Frame()->setGeometry(20, 20, 1100, 560);
        QApplication::processEvents();
        const QString path = QDir::current().absoluteFilePath(name);
        EXPECT_TRUE(shell.MainFrame()->grab().save(path, "PNG")) << path.toStdString();
    }
    // The first report's row is selected and reads text.
    void ExpectFirstRow(const char* text) {
        CGDIListView* list = Client()->List();
        EXPECT_EQ(list->SelectedRow(), 0);
        EXPECT_EQ(list->Text(0, 2), text);
    }
    // The cache folder beside the live log.
    std::string CacheFolder() {
        std::string folder, title;
        EXPECT_TRUE(app.CurrentDocument()->GetLogDirectory(folder));
        EXPECT_TRUE(app.CurrentDocument()->GetLogFileTitle(title));
        return GdiCacheFolder(folder, title);
    }
};

std::vector<uint8_t> FileBytes(const std::string& path) {
    const std::string bytes = ReadWholeFile(path);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

bool HasCanvases(CGDILayerView& view) {
    return !view.Canvases().empty();
}

// A GDI snapshot while connected: the simulated target answers
// with its test picture in memory-mode chunks; when the last chunk is in the
// GDI Snapshot frame shows with the report's row selected, its LCD drawn in
// the layer view; a scripted snapshot is saved into its folder.
TEST(EmFramesConnectedTest, GdiSnapshotOfTheSimulatedTargetIsShownAndSaved) {
    ConnectedGdiRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.Start(SimGdiMode::Memory));
    rig.Snapshot("");
    ASSERT_TRUE(rig.Await(HasCanvases));
    EXPECT_TRUE(rig.shell.GdiSnapshots()->Frame()->isVisible());
    rig.ExpectFirstRow("MNT Mode, success!");
    CGDIListView* list = rig.Client()->List();
    EXPECT_EQ(rig.Client()->LayerView()->StatusText(), "");
    rig.SaveScreen("gdi_snapshot_connected.png");

    // Scripted: "gdi_snapshot {folder}" ends with the second report shown
    // and saved into the folder.
    rig.Snapshot(rig.saved);
    ASSERT_TRUE(PumpUntil([&] { return list->SelectedRow() == 1; }));
    EXPECT_FALSE(std::filesystem::is_empty(rig.saved));

    ASSERT_TRUE(rig.app.Disconnect("", false, ""));
}

// Normal mode: the report names the files the target left; the main frame
// reads them back in 512-byte chunks, they are assembled into the cache
// beside the log byte for byte, and the snapshot is drawn from the cache.
// A scripted snapshot is saved once its files are read.
TEST(EmFramesConnectedTest, NormalModeSnapshotIsAssembledFromTheTargetFiles) {
    ConnectedGdiRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.Start(SimGdiMode::Normal));
    rig.Snapshot(rig.saved);
    ASSERT_TRUE(rig.Await(HasCanvases));
    rig.ExpectFirstRow("Normal Mode, success! 1.log");
    EXPECT_EQ(rig.Client()->LayerView()->StatusText(), "");
    // One LCD and its two layers.
    EXPECT_EQ(rig.Client()->LayerView()->Canvases().size(), 3u);

    const std::string cache = rig.CacheFolder();
    EXPECT_EQ(FileBytes(GdiHeaderFilePath(cache, 1)), SimGdiSnapshot::HeaderFile());
    for (uint32_t layer = 0; layer < SimGdiSnapshot::kLayerCount; ++layer) {
        SCOPED_TRACE(layer);
        const std::vector<uint8_t> buffer = SimGdiSnapshot::BufferFile(layer, 0);
        ASSERT_GT(buffer.size(), 512u) << "the file spans several chunks";
        EXPECT_EQ(FileBytes(GdiBufferFilePath(cache, 1, layer, 0)), buffer);
        // The target has no second buffer: nothing is cached for it.
        EXPECT_FALSE(std::filesystem::exists(GdiBufferFilePath(cache, 1, layer, 1)));
    }
    ASSERT_TRUE(PumpUntil(
        [&] { return std::filesystem::exists(rig.saved) && !std::filesystem::is_empty(rig.saved); }));
    rig.SaveScreen("gdi_snapshot_normal_connected.png");
    ASSERT_TRUE(rig.app.Disconnect("", false, ""));
}

// A screen capture: the target's JPEG is read back into the cache under its
// own file name and shown; a scripted snapshot copies it into its folder.
TEST(EmFramesConnectedTest, ScreenCaptureJpegIsReadBackShownAndSaved) {
    ConnectedGdiRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.Start(SimGdiMode::Capture));
    rig.Snapshot(rig.saved);
    ASSERT_TRUE(rig.Await([](CGDILayerView& view) { return view.JpegMode(); }));
    rig.ExpectFirstRow("Capture screen mode, success!");
    const std::vector<uint8_t> jpeg = SimGdiSnapshot::CaptureJpeg();
    ASSERT_GT(jpeg.size(), 1024u) << "the file spans three chunks, the last one short";
    const std::string cached = rig.CacheFolder() + "/screen_1.jpg";
    EXPECT_EQ(rig.Client()->LayerView()->JpegPath(), cached);
    EXPECT_EQ(FileBytes(cached), jpeg);
    const std::string copy = rig.saved + "/screen_1.jpg";
    ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(copy); }));
    EXPECT_EQ(FileBytes(copy), jpeg);
    rig.SaveScreen("gdi_snapshot_capture_connected.png");
    ASSERT_TRUE(rig.app.Disconnect("", false, ""));
}

} // namespace
