// The event, sleep-mode and Tx power windows offscreen: clicks, drops,
// context menus and the conversion dialog's request.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QMenu>
#include <QMimeData>
#include <QTest>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ACriticalSection.h"
#include "CEvvView.h"
#include "CSleepModeView.h"
#include "CTxPowerView.h"
#include "CommonHelpers.h"
#include "EvvTestSource.h"
#include "QtTestEnvironment.h"
#include "SimReportRecord.h"
#include "TempDir.h"

namespace {

// Captures the text of each message box instead of showing it. The hook is process-wide, so only
// one of these may exist at a time: a second would replace the first one's lambda, and its
// destructor would then remove the hook altogether.
struct TimelineBoxes {
    TimelineBoxes() {
        // The lambda holds this object's address, so the object must stay where it was built until
        // the destructor has removed the hook.
        SetCommonMessageBox([this](std::string_view text, std::string_view) { texts.emplace_back(text); });
    }
    ~TimelineBoxes() { SetCommonMessageBox(nullptr); }
    std::vector<std::string> texts;
};

// Builds a shown view over five records and a pattern file. The view is declared after the source
// and the temporary folder, so it is destroyed before the things it reads.
struct EvvRig {
    EvvRig() {
        path = temp.File("evv.pd");
        // RACH, PCH and SLEEP become row labels 0, 1 and 2 of the chart, top to bottom; the click
        // and drop positions in the tests count on this order.
        std::ofstream(path) << "patterns\nRACH %INTEGER%\nPCH ; 2\nSLEEP\n";
        // These row numbers are record numbers, not row labels. SelectedRow, SelectL1Row and
        // showL1Row speak of records: a click on the block of "RACH 2" reports 2, although that
        // block stands beside label 0.
        source.Add(1234, "SLEEP");  // row 0
        source.Add(1234, "RACH 1"); // row 1
        source.Add(1234, "RACH 2"); // row 2
        source.Add(1235, "tick", 3); // row 3
        source.Add(1235, "RACH 3"); // row 4
        view = std::make_unique<CEvvView>(source, EvvPatternFile(path));
        view->resize(900, 500);
        view->showL1Row = [this](int64_t row) { goTo.push_back(row); };
        view->show();
    }
    TempDir temp;
    std::string path;
    EvvTestSource source;
    std::unique_ptr<CEvvView> view;
    std::vector<int64_t> goTo;
};

// Draws the view anew on every call, so the colour is that of the current selection. The
// coordinates are the view's own, the same ones the mouse clicks use.
QRgb PixelAt(CEvvView& view, int x, int y) {
    return view.Render().pixel(x, y);
}

TEST(CEvvView, ClickOnABlockSelectsItAndTheLayer1ViewGoesThere) {
    EvvRig r;
    // Second RACH block of frame 1234 (row label 0): x = 150 + 4.
    QTest::mouseClick(r.view.get(), Qt::LeftButton, {}, QPoint(154, EvvChart::kTopMargin + 10));
    EXPECT_EQ(r.view->Chart().SelectedRow(), 2);
    EXPECT_EQ(r.goTo, (std::vector<int64_t>{2}));
    // Yellow marks the selected block and blue an unselected one. With x = 154 as the border, 155
    // lies in the second block and 152 in the first, so this proves that only one of the two
    // neighbours is highlighted.
    EXPECT_EQ(PixelAt(*r.view, 155, EvvChart::kTopMargin + 15), qRgb(255, 255, 0));
    EXPECT_EQ(PixelAt(*r.view, 152, EvvChart::kTopMargin + 15), qRgb(0, 0, 255));
    // A click beside every block selects nothing and goes nowhere.
    QTest::mouseClick(r.view.get(), Qt::LeftButton, {}, QPoint(160, EvvChart::kTopMargin + 10));
    EXPECT_EQ(r.view->Chart().SelectedRow(), -1);
    // The count stays at 1: clearing the selection must not send -1 to the layer-1 view.
    EXPECT_EQ(r.goTo.size(), 1u);
}

TEST(CEvvView, SelectingATimeRecordInTheLayer1ViewClearsTheHighlight) {
    EvvRig r;
    // This is the opposite direction to a click: the layer-1 view tells the chart. The chart may
    // only move its highlight; goTo stays empty because calling showL1Row from here would send the
    // row back to where it came from.
    r.view->SelectL1Row(4);
    EXPECT_EQ(r.view->Chart().SelectedRow(), 4);
    EXPECT_EQ(PixelAt(*r.view, 172, EvvChart::kTopMargin + 15), qRgb(255, 255, 0));
    // Record 3 is the "tick" entry, which has no block in the chart, so the selection drops to -1
    // and the block of record 4 turns blue again.
    r.view->SelectL1Row(3);
    EXPECT_EQ(r.view->Chart().SelectedRow(), -1);
    EXPECT_EQ(PixelAt(*r.view, 172, EvvChart::kTopMargin + 15), qRgb(0, 0, 255));
    EXPECT_TRUE(r.goTo.empty());
}

TEST(CEvvView, DroppingARowLabelOnAnotherSwapsTheRows) {
    EvvRig r;
    TimelineBoxes boxes;
    CTraceRect* rach = r.view->Chart().RowLabelFromPoint(10, EvvChart::kTopMargin + 5);
    ASSERT_NE(rach, nullptr);
    // The test owns the data. Both events below only carry the pointer, so it has to outlive them.
    std::unique_ptr<QMimeData> data(r.view->DragDrop().MakeData(*rach));
    EXPECT_TRUE(data->hasFormat("application/x-lumbrix-CF_TRACE_BLK"));
    // No real drag runs here; the source label is set by hand and the enter and drop events are
    // sent straight to the view.
    r.view->SetDragSource(rach);
    const QPoint at(20, EvvChart::kTopMargin + 2 * EvvChart::kRowHeight + 5); // SLEEP
    QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(r.view.get(), &enter);
    // Qt drop events start out ignored, so an accepted one means that the view took it. In a real
    // drag a refused enter would keep the drop from arriving, which sendEvent does not enforce.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(r.view.get(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    // The two labels trade places and nothing shifts between them: event 4 (SLEEP) moves up to row
    // 0 and event 2 (RACH) down to row 2.
    EXPECT_EQ(r.view->Chart().EventOfRow(0), 4);
    EXPECT_EQ(r.view->Chart().EventOfRow(2), 2);
    // RACH's blocks now stand in the third row.
    EXPECT_EQ(PixelAt(*r.view, 152, EvvChart::kTopMargin + 2 * EvvChart::kRowHeight + 15), qRgb(0, 0, 255));
    EXPECT_TRUE(boxes.texts.empty());
}

TEST(CEvvView, WithoutAPatternFileItSaysSoAndClosesItsFrame) {
    TimelineBoxes boxes;
    EvvTestSource source;
    CEvvView view(source, [](const std::string&) { return std::string(); });
    int closed = 0;
    view.closeFrame = [&closed] { ++closed; };
    view.show();
    // Runs the event loop for a moment, so that work the view posts while being shown is done
    // before the checks.
    QTest::qWait(20);
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"Cannot find Evv.pd file for input."}));
    EXPECT_EQ(closed, 1);
}

TEST(CEvvView, APatternFileNeedingTooManyStatesIsReportedAndShowsNoRows) {
    TimelineBoxes boxes;
    TempDir temp;
    const std::string path = temp.File("evv.pd");
    std::string line;
    // One pattern line of fifty different words, "w0 w1 ... w49", is enough to overflow the
    // pattern matcher's state table.
    for (int i = 0; i < 50; ++i)
        line += "w" + std::to_string(i) + " ";
    std::ofstream(path) << "head\n" << line << "\nNAME x\n";
    EvvTestSource source;
    source.Add(1, "NAME x");
    CEvvView view(source, EvvPatternFile(path));
    int closed = 0;
    view.closeFrame = [&closed] { ++closed; };
    view.resize(600, 400);
    view.show();
    QTest::qWait(20);
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"PMCreateStateTable(), fatal error: state table full"}));
    // Unlike a file that cannot be found, a file that cannot be compiled leaves the frame open.
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(view.Chart().RowCount(), 0);
    // The record's frame still gets its column, though there is no row to draw it in.
    EXPECT_EQ(view.Chart().ColumnCount(), 1);
}

TEST(CEvvView, ZoomCommands) {
    EvvRig r;
    // Handles depends on the current zoom: zooming out is refused at the start, and zooming in is
    // refused once the zoom has reached 5.
    EXPECT_FALSE(r.view->Handles(CEvvView::kCmdZoomOut));
    EXPECT_TRUE(r.view->Handles(CEvvView::kCmdZoomIn));
    for (int i = 0; i < 6; ++i)
        r.view->RunCommand(CEvvView::kCmdZoomIn);
    EXPECT_EQ(r.view->Chart().Zoom(), 5);
    EXPECT_FALSE(r.view->Handles(CEvvView::kCmdZoomIn));
}

// Builds a shown view over two SIMs. The view takes pointers into sims and to the lock, so it is
// declared last and destroyed first, and sims must not be resized while such a pointer is in use.
struct SleepRig {
    SleepRig() {
        sims.resize(2);
        view = std::make_unique<CSleepModeView>(
            [this](unsigned sim) { return sim < sims.size() ? &sims[sim] : nullptr; }, &lock);
        view->resize(800, 600);
        view->show();
    }
    std::vector<SimReportRecord> sims;
    ACriticalSection lock;
    std::unique_ptr<CSleepModeView> view;
};

QPoint CentreOf(CSleepModeView& view, int list) {
    QWidget* w = view.List(list);
    // MenuAt expects a point in the view's coordinates, while rect() is in the list's own, hence
    // the mapping.
    return w->mapTo(&view, w->rect().center());
}

TEST(CSleepModeView, RightClickOutsideTheListsShowsNoMenuAndScrollTogglesOneList) {
    SleepRig r;
    // MenuAt also records the list under the point, which ChosenList returns; -1 stands for no
    // list.
    EXPECT_EQ(r.view->MenuAt(QPoint(1, 1)), nullptr);
    EXPECT_EQ(r.view->ChosenList(), -1);
    QTest::mouseClick(r.view.get(), Qt::RightButton, {}, QPoint(1, 1));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    // The menu is built but not shown, so its actions can be triggered without a popup waiting for
    // input.
    std::unique_ptr<QMenu> menu = r.view->MenuAt(CentreOf(*r.view, 2));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(r.view->ChosenList(), 2);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), "&Scroll");
    EXPECT_TRUE(menu->actions()[0]->isChecked());
    // Triggering the checked action unchecks it; only list 2 may stop scrolling.
    menu->actions()[0]->trigger();
    EXPECT_FALSE(r.view->List(2)->autoScroll);
    EXPECT_TRUE(r.view->List(0)->autoScroll);
    EXPECT_TRUE(r.view->List(1)->autoScroll);

    menu = r.view->MenuAt(CentreOf(*r.view, 1));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[1]->text(), "Convert Caller Address ...");
}

TEST(CSleepModeView, ConversionDialogOpensLockedWithEmptyBuildFieldsWithoutAPath) {
    SleepRig r;
    std::vector<CallerAddressRequest> requests;
    // Stands in for the dialog: it records the request and returns at once. This first run has no
    // dbgInfoPath, so the build fields have nothing to be filled from.
    r.view->runConvertDialog = [&requests](const CallerAddressRequest& request) {
        requests.push_back(request);
        return CallerAddressResult{};
    };
    r.view->OnConvertCallerAddress();
    // The second run has a path. Its name ends in five numbers split by underscores: the first,
    // 2025, becomes the year and the last, 04, the minute.
    r.view->dbgInfoPath = [] { return std::string("/db/DbgInfo_2025_01_02_03_04"); };
    std::string resolved;
    r.view->resolveCallers = [&resolved](const std::string& path) { resolved = path; };
    r.view->runConvertDialog = [&requests](const CallerAddressRequest& request) {
        requests.push_back(request);
        return CallerAddressResult{0, "/db/chosen"};
    };
    r.view->OnConvertCallerAddress();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[0].locked);
    EXPECT_TRUE(requests[0].year.empty());
    EXPECT_TRUE(requests[0].minute.empty());
    EXPECT_TRUE(requests[0].text.empty());
    EXPECT_TRUE(requests[1].locked);
    EXPECT_EQ(requests[1].year, "2025");
    EXPECT_EQ(requests[1].minute, "04");
    EXPECT_EQ(requests[1].text, "Please input DbgInfo DB path for /db/DbgInfo_2025_01_02_03_04");
    // The path the dialog returned is resolved, not the one it was offered.
    EXPECT_EQ(resolved, "/db/chosen");
}

TEST(CSleepModeView, ListsReadTheFirstSimsRowsWhenDrawn) {
    SleepRig r;
    r.sims[0].fmResults = {{10, 6500}, {20, 0}};
    r.sims[1].fmResults = {{30, 1}};
    // The row count is set by hand; the cell texts are read from the records when the model is
    // asked for them. The other SIM's record {30, 1} must not show up.
    r.view->List(0)->SetItemCount(2, true);
    QAbstractItemModel* model = r.view->List(0)->model();
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), "32k Freq.");
    EXPECT_EQ(model->data(model->index(0, 2)).toString(), "32768000.000000");
    // Record {20, 0} leaves the frequency cell empty, where {10, 6500} shows a number.
    EXPECT_EQ(model->data(model->index(1, 2)).toString(), "");
    EXPECT_EQ(model->data(model->index(0, 0), Qt::BackgroundRole).value<QColor>(), QColor(238, 238, 238));
    EXPECT_EQ(model->data(model->index(1, 0), Qt::BackgroundRole).value<QColor>(), QColor(221, 221, 238));
    EXPECT_EQ(r.view->List(1)->model()->headerData(1, Qt::Horizontal).toString(), "SM Lock Statue");
}

TEST(CTxPowerView, TacMenuHasNoSlotsAndSlotCommandsFilterTheAddressedChart) {
    std::vector<SimReportRecord> sets(1);
    CTxPowerView view;
    view.SetSource([&sets](int i) { return i >= 0 && i < 1 ? &sets[static_cast<size_t>(i)] : nullptr; }, nullptr);
    view.resize(800, 600);
    view.show();
    view.SelectRecordSet(0);
    std::unique_ptr<QMenu> tac = view.BuildContextMenu(TxPowerPlot::kTac);
    const auto actions = tac->actions();
    ASSERT_EQ(actions.size(), 6);
    EXPECT_EQ(actions[0]->text(), "Scroll");
    EXPECT_TRUE(actions[0]->isChecked());
    EXPECT_TRUE(actions[1]->isChecked());
    // Entries 1 to 5 choose slots and are greyed out for this chart, even entry 1, which is
    // checked because no filter is set.
    for (int i = 1; i < 6; ++i)
        EXPECT_FALSE(actions[i]->isEnabled()) << i;
    std::unique_ptr<QMenu> rx = view.BuildContextMenu(TxPowerPlot::kRx);
    // Entry 0 is Scroll and entry 1 means all slots, so slot n is at index n + 2.
    rx->actions()[4]->trigger(); // "Slot 2"
    EXPECT_EQ(view.Plot().SlotFilter(TxPowerPlot::kRx), 2);
    // Each chart has its own filter, and -1 means unfiltered.
    EXPECT_EQ(view.Plot().SlotFilter(TxPowerPlot::kTx), -1);
    // Check marks are set while a menu is built, so a new one is needed to see the change.
    rx = view.BuildContextMenu(TxPowerPlot::kRx);
    EXPECT_TRUE(rx->actions()[4]->isChecked());
    EXPECT_FALSE(rx->actions()[1]->isChecked());
    rx->actions()[0]->trigger();
    EXPECT_FALSE(view.Plot().autoScroll);
}

TEST(CTxPowerView, ClickShowsTheTooltipOfThePointHit) {
    std::vector<SimReportRecord> sets(1);
    // All points share one frame and ratio, so the tooltip reads the same whichever of them the
    // click hits.
    for (int32_t t = 0; t < 100; ++t) {
        TacEntry e;
        e.frameNumber = 77;
        e.errorRatio = 0;
        e.time = t;
        sets[0].tac.push_back(e);
    }
    CTxPowerView view;
    view.SetSource([&sets](int) { return &sets[0]; }, nullptr);
    view.resize(800, 900);
    view.show();
    view.RunCommand(CTxPowerView::kCmdScroll); // stay at the start
    view.SelectRecordSet(0);
    const TxPowerPlot& plot = view.Plot();
    // Screen y grows downward, so the 16 value steps are subtracted from the baseline to reach the
    // height where a ratio of 0 is hit.
    const int y = plot.Baseline(TxPowerPlot::kTac) - plot.ValueScale(TxPowerPlot::kTac) * 16;
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(150, y));
    EXPECT_EQ(view.TipText(), "Frame = 77\r\nRatio = 0.000000");
    // x = 50 hits no point, which must empty the tooltip again and leave the cursor at 0.
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(50, y));
    EXPECT_EQ(view.TipText(), "");
    EXPECT_DOUBLE_EQ(plot.Cursor(), 0);
}

} // namespace
