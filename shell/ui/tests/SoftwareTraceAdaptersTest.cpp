// The main program's commands and the main frame's tokens reaching the
// software-trace timeline through its adapter.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMdiArea>

#include <string>
#include <string_view>
#include <vector>

#include "ActiveViewCommands.h"
#include "CSWTRChildFrame.h"
#include "CSWTRView.h"
#include "CommonHelpers.h"
#include "MCUMarkerPairDialog.h"
#include "MainCommandIds.h"
#include "QtTestEnvironment.h"
#include "RaruFileBuilder.h"
#include "SoftwareTraceAdapters.h"
#include "SyncDistribution.h"
#include "TempDir.h"
#include "TraceloomSharedData.h"
#include "TraceloomWindows.h"

namespace {
// The program's switch as the timeline sees it: tokens sent go nowhere.
struct SwtrQuietSwitch : TraceSyncSender {
    void SendSyncToken(const TraceSyncToken&) override {}
};
} // namespace

TEST(SoftwareTraceAdapters, MainCommandsAndTokensReachTheTimeline) {
    QMdiArea area;
    area.resize(900, 600);
    area.show();
    SoftwareTraceAdapters adapter([&area] { return &area; });
    EXPECT_TRUE(adapter.OffersCommand(kCmdDisplaySoftwareTracer));
    for (int id : {kCmdRaruPieChart, kCmdRaruPercentageChart, kCmdRazeExpand})
        EXPECT_FALSE(adapter.OffersCommand(id)) << id;
    // TSK1 for 40 units, TSK2 for 60.
    TempDir dir;
    RaruFileBuilder b;
    b.SamplingPeriod(1).StartTimes(100, 0).TimeScale(4615000);
    uint32_t t = 0;
    for (int i = 0; i < 40; ++i)
        b.Record(t += 1000, "TSK1", 0x1000);
    for (int i = 0; i < 60; ++i)
        b.Record(t += 1000, "TSK2", 0x1000);
    WriteWholeFile(dir.File("t.bin"), b.Version640());
    WriteWholeFile(dir.File("f.sym"), "0x1000 T fa\n");
    ASSERT_TRUE(adapter.ReadFile(dir.File("f.sym"), dir.File("t.bin")));
    ASSERT_EQ(adapter.OpenMainFrame("Software Tracer"), FrameOpenResult::Opened);
    adapter.InitRARUColor();
    CSWTRChildFrame* frame = adapter.Windows().MainFrame();
    CSWTRView* view = frame->TimelineView();
    ASSERT_NE(view, nullptr);
    for (int id : {kCmdRaruPieChart, kCmdRaruPercentageChart, kCmdRazeExpand})
        EXPECT_TRUE(adapter.OffersCommand(id)) << id;
    area.setActiveSubWindow(frame);
    EXPECT_TRUE(adapter.IsTimelineActive());

    // The Edit menu's commands run on the timeline as the active view.
    for (int id : {kCmdFind, kCmdFindNext, kCmdFindPrevious, kCmdGoTo, kCmdZoomIn, kCmdZoomOut, kCmdRazeSetMarker})
        EXPECT_TRUE(ActiveViewHandles(frame, id)) << id;
    EXPECT_FALSE(ActiveViewHandles(frame, kCmdCopy));
    view->GoTo(30);
    EXPECT_TRUE(RunActiveViewCommand(frame, kCmdRazeSetMarker));
    ASSERT_EQ(view->markers.markers.size(), 1u);
    EXPECT_EQ(view->markers.GetMarkerTime(0), 30u);
    EXPECT_TRUE(RunActiveViewCommand(frame, kCmdFindNext)); // the next job, whatever it is
    EXPECT_EQ(view->geo.curUnit, 40);

    // "RAZE - Expand..." on the timeline: marker 0 to the end.
    view->runDialog = [](QDialog& dialog) {
        auto& pair = dynamic_cast<MCUMarkerPairDialog&>(dialog);
        pair.StartCombo()->setCurrentIndex(1);
        pair.accept();
        return dialog.result();
    };
    adapter.RunTimelineCommand(kCmdRazeExpand);
    EXPECT_EQ(view->geo.firstUnit, 30);
    EXPECT_NEAR(view->geo.visibleUnits, 70, 1); // the float zoom may leave one unit short

    // Tokens of other windows, through the main frame's distribution.
    SwtrQuietSwitch quiet;
    traceloom_shared_data.registerRARUSyncSwitch(&quiet);
    SyncToken_Struct token;
    token.Insert(SyncToken_Struct::kSwTraceUnits, 55);
    SyncOtherViews others;
    others.softwareTrace = [&adapter](const SyncToken_Struct& t) { adapter.OnSyncToken(t); };
    SyncDistribution::Distribute(SyncViewTables{}, others, token);
    EXPECT_EQ(view->geo.curUnit, 55);
    traceloom_shared_data.registerRARUSyncSwitch(nullptr);

    frame->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(adapter.OffersCommand(kCmdRaruPieChart));
    EXPECT_FALSE(adapter.IsTimelineActive());
}

// Bit-flipped trace files read through the program's adapter: each flip the
// file's own layout can see gives its message box instead of a timeline of
// whatever the bytes said; the whole file reads without one.
TEST(SoftwareTraceAdapters, BitFlippedTraceFilesAreReported) {
    std::vector<std::string> boxes;
    SetCommonMessageBox([&boxes](std::string_view text, std::string_view) { boxes.emplace_back(text); });
    struct Restore {
        ~Restore() {
            SetCommonMessageBox({});
            traceloom_shared_data.jobList.Clear();
        }
    } restore;
    QMdiArea area;
    SoftwareTraceAdapters adapter([&area] { return &area; });
    TempDir dir;
    RaruFileBuilder b;
    b.SamplingPeriod(1).StartTimes(100, 0).TimeScale(4615000);
    b.Record(1000, "TSK1", 0x1000).Record(2000, "TSK2", 0x1000).Record(3000, "TSK1", 0x1000);
    const std::string whole = b.Version640();
    ASSERT_EQ(static_cast<uint8_t>(whole[1032]), 199u) << "the first packet holds the samples";
    ASSERT_EQ(static_cast<uint8_t>(whole[1035]), 36u) << "three records";
    const std::string header = "Failed to Read Bin File Header.";
    const std::string newer =
        "Failed to parse file whose version is newer than RARU 639\nPlease use the latest version of Lumbrix.";
    const std::string packet = "Incorrect Tarsk RARU file.";
    const struct {
        const char* name;
        size_t byte;
        uint8_t bit;
        std::vector<std::string> boxes;
    } cases[] = {
        {"magic", 0, 0x01, {header}},
        {"version", 4, 0x01, {newer, header}},
        {"kind count", 11, 0x80, {header}},
        {"sampling period", 24, 0x01, {header}},
        {"packet type", 1032, 0x01, {packet}},
        {"packet length", 1035, 0x01, {packet}},
    };
    WriteWholeFile(dir.File("f.sym"), "0x1000 T fa\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        std::string bytes = whole;
        bytes[c.byte] = static_cast<char>(bytes[c.byte] ^ c.bit);
        ASSERT_TRUE(WriteWholeFile(dir.File("t.bin"), bytes));
        adapter.ReadFile(dir.File("f.sym"), dir.File("t.bin"));
        EXPECT_EQ(boxes, c.boxes);
    }
    boxes.clear();
    ASSERT_TRUE(WriteWholeFile(dir.File("t.bin"), whole));
    adapter.ReadFile(dir.File("f.sym"), dir.File("t.bin"));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(traceloom_shared_data.jobList.size(), 3u);
}
