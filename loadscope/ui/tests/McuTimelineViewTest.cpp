// The timeline painted into an image over a small log, its frame's placement
// and the header-file dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QMdiArea>
#include <QPainter>
#include <QPointer>

#include <climits>
#include <memory>

#include "CMcuChildFrame.h"
#include "CMcuNoHeaderDlg.h"
#include "CMcuView.h"
#include "CommonHelpers.h"
#include "LoadscopeSharedData.h"
#include "LoadscopeWindows.h"
#include "McuChartFactoryKept.h"
#include "McuTextFit.h"
#include "McuViewTestFixture.h"
#include "QtTestEnvironment.h"
#include "RazeUiDoc.h"
#include "TempDir.h"

namespace {
// TaskA 0-200, a narrow job with a long name 200-212, IDLE 212-600 (a
// frame of 1110 pixels shows 500 QBits at zoom 1).
void TvFill(McuJobList& list) {
    list.push_back(McuJob("TaskA", 0, 200));
    list.push_back(McuJob("LongTaskNameXYZ", 200, 212));
    list.push_back(McuJob("IDLE", 212, 600));
    list.jobCount = {{"IDLE", 1}, {"LongTaskNameXYZ", 1}, {"TaskA", 1}};
    list.endTime = 600;
    list.idleTime = 388;
}

QColor TvRgb(ColorRef c) {
    return McuQColor(c);
}

class McuTimelineViewTest : public McuViewTestFixture {
protected:
    void SetUp() override { ShowView(TvFill); }
};

TEST_F(McuTimelineViewTest, PureOutlookBarsCursorAndFittedLabel) {
    const McuTimelineGeometry& g = view->geo;
    ASSERT_EQ(g.axisWidth, 1000);
    const int h = g.canvasBottom;
    const int barTop = h - h / 4 - h / 4 + 2; // 3h/4 - h/4, inside the bar
    const QImage image = Paint();
    // TaskA takes palette position 1 (LongTaskNameXYZ has 0), IDLE is grey.
    EXPECT_EQ(image.pixelColor(100, barTop), TvRgb(kMcuTaskPalette[1]));
    EXPECT_EQ(image.pixelColor(1000, barTop), TvRgb(kMcuIdleColor));
    // The cursor at QBit 100: column 280, red from the top to below the axis.
    EXPECT_EQ(image.pixelColor(280, 40), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(280, barTop), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(281, barTop), TvRgb(kMcuTaskPalette[1]));
    // The narrow bar (x 480..504) shows its fitted label inside and nothing
    // of it spills over IDLE's bar.
    const int labelTop = 3 * h / 4 - (h / 4) / 2 - 10;
    const int labelBottom = labelTop + QFontMetrics(view->font()).height();
    const QColor narrow = TvRgb(kMcuTaskPalette[0]);
    bool textInside = false;
    for (int y = labelTop; y < labelBottom; ++y)
        for (int x = 480; x < 504; ++x)
            textInside = textInside || image.pixelColor(x, y) != narrow;
    EXPECT_TRUE(textInside);
    for (int y = labelTop; y < labelBottom; ++y)
        for (int x = 504; x < 540; ++x)
            ASSERT_EQ(image.pixelColor(x, y), TvRgb(kMcuIdleColor)) << x << "," << y;
}

TEST_F(McuTimelineViewTest, RelativeOutlookDrawsOneWavePerTask) {
    view->SetOutlook(OUTLOOK_RELATIVE);
    const QImage image = Paint();
    const int bottom = view->geo.canvasBottom;
    // Rows from the bottom: IDLE (row 0), LongTaskNameXYZ, TaskA.
    ASSERT_EQ(view->geo.relativeList, (std::vector<std::string>{"IDLE", "LongTaskNameXYZ", "TaskA"}));
    const int idleY = bottom - 5;
    const int taskAY = idleY - 40;
    // TaskA is high (y - 15) while it runs and low (y - 5) afterwards.
    EXPECT_EQ(image.pixelColor(150, taskAY - 15), TvRgb(kMcuTaskPalette[1]));
    EXPECT_EQ(image.pixelColor(700, taskAY - 5), TvRgb(kMcuTaskPalette[1]));
    EXPECT_EQ(image.pixelColor(700, idleY - 15), TvRgb(kMcuIdleColor));
}

TEST_F(McuTimelineViewTest, StatusLineListsTheExtraInformationAtTheCursor) {
    list.extraInfoCount = 2;
    list.extraInfoNames = {"cpu", "mem"};
    list.extraInfoMin = {0, 100};
    list.extraInfoMax = {100, 300};
    list.extraInfos = {{150, {10, 200}, "TaskA"}, {250, {20, 250}, "IDLE"}, {400, {30, 120}, "IDLE"}};
    view->Init();
    Paint();
    // The cursor (QBit 100) is before the first record: its values.
    EXPECT_EQ(view->StatusLine(), "Ratio of Idle Time : 64 %, CurTime : 100, cpu: 10, mem: 200");
    view->geo.curTime = 300;
    Paint();
    EXPECT_EQ(view->StatusLine(), "Ratio of Idle Time : 64 %, CurTime : 300, cpu: 20, mem: 250");
    view->geo.curTime = 500;
    view->geo.extraInfoShown[0] = false;
    Paint();
    EXPECT_EQ(view->StatusLine(), "Ratio of Idle Time : 64 %, CurTime : 500, mem: 120");
    // Markers at 580 and 830: 250 pixels, 125 QBits at zoom 1.
    EXPECT_EQ(view->DurationText(), "Duration: 125 Qbits (0.1 ms)");
}

TEST_F(McuTimelineViewTest, ExtraInformationOverTheWholeIntRangeIsScaledIn32Bits) {
    // Values from a file span the whole int range: the range and the
    // distances from the minimum are 32-bit unsigned, never a signed overflow.
    list.extraInfoCount = 2;
    list.extraInfoNames = {"lo", "hi"};
    list.extraInfoMin = {INT_MIN, -5};
    list.extraInfoMax = {INT_MAX, INT_MAX};
    list.extraInfos = {{50, {INT_MIN, -5}, "TaskA"}, {150, {INT_MAX, INT_MAX}, "TaskA"}, {300, {0, 0}, "IDLE"}};
    view->Init();
    doc.InitRAZEColor(list);
    const QImage image = Paint();
    EXPECT_EQ(view->StatusLine(), "Ratio of Idle Time : 64 %, CurTime : 100, lo: 2147483648, hi: 4294967291");
    // Both minimums lie on the canvas bottom (the axis line): the curves
    // start there, 2 pixels wide, the second drawn over the first.
    const int bottom = view->geo.canvasBottom;
    EXPECT_EQ(image.pixelColor(static_cast<int>(view->geo.XOf(50)) + 20, bottom - 1), TvRgb(kMcuExtraInfoPalette[1]));
}

TEST(McuTextFitTest, LabelsAreCutFromTheEnd) {
    QFont font;
    const QFontMetrics metrics(font);
    const QString text = "LongTaskNameXYZ";
    const int full = metrics.horizontalAdvance(text);
    EXPECT_EQ(FitTextToWidth(text, metrics, full), text);
    EXPECT_EQ(FitTextToWidth(text, metrics, 0), "...");
    const QString cut = FitTextToWidth(text, metrics, full / 2);
    ASSERT_TRUE(cut.endsWith("..."));
    EXPECT_TRUE(text.startsWith(cut.left(cut.size() - 3)));
    EXPECT_LE(metrics.horizontalAdvance(cut), full / 2);
    // A text far beyond any fixed buffer is cut the same way.
    const QString huge(20000, QChar('W'));
    EXPECT_LE(metrics.horizontalAdvance(FitTextToWidth(huge, metrics, 300)), 300);
}

TEST(LoadscopeWindowsTest, ClosingTheTimelineSavesSlotNine) {
    McuJobList& list = *loadscope_shared_data.jobList;
    TvFill(list);
    QMdiArea area;
    area.resize(900, 700);
    area.show();
    WindowMap map;
    map.views[9] = ViewPlacement{};
    loadscope_shared_data.SetAdvWindowMap({map});
    loadscope_shared_data.SetCurTab(0);
    // The windows install the chart factory for good.
    McuChartFactoryKept factory;
    LoadscopeWindows windows([&area] { return &area; });
    ASSERT_EQ(windows.OpenProfileFrame("Load Analysis Profile"), LoadscopeWindows::OpenResult::Opened);
    CMcuChildFrame* frame = windows.ProfileFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->windowTitle(), "Load Analysis Profile");
    ASSERT_TRUE(global_raze_doc_ptr);
    EXPECT_EQ(global_raze_doc_ptr->taskColors.ColorOf("IDLE"), kMcuIdleColor);
    frame->setGeometry(20, 30, 400, 300);
    frame->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(windows.IsProfileFrameOpen());
    const ViewPlacement& saved = loadscope_shared_data.windowMaps[0].views.at(9);
    EXPECT_EQ(saved.showState, 0);
    EXPECT_EQ(std::make_tuple(saved.placement.left, saved.placement.top, saved.placement.right,
                              saved.placement.bottom),
              std::make_tuple(20, 30, 420, 330));
    EXPECT_EQ(global_raze_doc_ptr, nullptr);
    // Opened again: the saved placement is applied and shown.
    ASSERT_EQ(windows.OpenProfileFrame("Load Analysis Profile"), LoadscopeWindows::OpenResult::Opened);
    windows.SetWindowPlacement(9);
    EXPECT_EQ(windows.ProfileFrame()->geometry(), QRect(20, 30, 400, 300));
    EXPECT_EQ(loadscope_shared_data.windowMaps[0].views.at(9).showState, 5);
}

// A closed frame lives until its deferred delete, and a frame the next one
// replaced is no longer the shared one: both go with the windows object that
// opened them, whose document their views read; the area that outlives it
// has nothing left to delete.
TEST(LoadscopeWindowsTest, FramesGoWithTheWindowsThatOpenedThem) {
    QMdiArea area;
    area.resize(900, 700);
    McuChartFactoryKept factory;
    auto windows = std::make_unique<LoadscopeWindows>([&area] { return &area; });
    ASSERT_EQ(windows->OpenProfileFrame("Load Analysis Profile"), LoadscopeWindows::OpenResult::Opened);
    QPointer<CMcuChildFrame> replaced = windows->ProfileFrame();
    ASSERT_EQ(windows->OpenProfileFrame("Load Analysis Profile"), LoadscopeWindows::OpenResult::Opened);
    QPointer<CMcuChildFrame> closed = windows->ProfileFrame();
    ASSERT_NE(replaced, closed);
    windows->CloseAllFrames();
    ASSERT_TRUE(closed);
    windows.reset();
    EXPECT_FALSE(replaced);
    EXPECT_FALSE(closed);
    EXPECT_EQ(loadscope_shared_data.frames[0], nullptr);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(area.subWindowList().isEmpty());
}

TEST(McuNoHeaderDlgTest, OkNeedsBothFiles) {
    std::vector<std::string> boxes;
    SetCommonMessageBox([&boxes](std::string_view text, std::string_view caption) {
        boxes.push_back(std::string(caption) + ": " + std::string(text));
    });
    TempDir dir;
    const std::string data = dir.File("data.bin");
    ASSERT_TRUE(WriteWholeFile(data, "x"));
    CMcuNoHeaderDlg dialog;
    dialog.SetPaths(data, dir.File("missing.bin"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(boxes, std::vector<std::string>{"Error: File does not exist."});
    dialog.SetPaths(data, data);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.DataPath(), data);
    SetCommonMessageBox(nullptr);
}
} // namespace
