// The chart pages offscreen: the power level history page (its chart from a
// decoder's ring, the zoom buttons and their focus, hiding a cell), the GPRS
// TBF pages from the decoder's groups, and the page registry.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include "CChkListBox.h"
#include "CEngineerSheet.h"
#include "CGraph.h"
#include "CHistoryPage.h"
#include "CPsPage.h"
#include "CTbfPage.h"
#include "DSP_Edit.h"
#include "EMInfoDecoder.h"
#include "EmChartPane.h"
#include "EmPageRegistry.h"
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QTreeWidget>

namespace {

// EmPage::OnTimer refreshes only with a current decoder, so the decoder is set and selected before
// the first tick. The first tick covers an empty ring, the second a ring with one sample.
TEST(HistoryPageTest, ChartFollowsTheRing) {
    EMInfoDecoder decoder;
    CHistoryPage page;
    page.SetDecoders({&decoder});
    page.SelectDecoder(0);
    ASSERT_NE(page.Chart(), nullptr);
    page.OnTimer(122);
    EXPECT_EQ(page.Chart()->Series(0)->GetData(0), 0) << "no report: every point stays 0";
    std::array<EMInfoDecoder::RingSample, EMInfoDecoder::kRingSeries> sample{};
    // Each series gets its own pair, so a mix-up of series shows. The chart is expected to draw
    // the second value: -280 for series 0 and -280 - 10 = -290 for series 10.
    for (int s = 0; s < EMInfoDecoder::kRingSeries; ++s)
        sample[static_cast<size_t>(s)] = {600 + s, -280 - s};
    decoder.WriteMeasurementSample(sample);
    page.OnTimer(122);
    EXPECT_EQ(page.Chart()->Series(0)->GetData(0), -280);
    EXPECT_EQ(page.Chart()->Series(10)->GetData(0), -290);
}

TEST(HistoryPageTest, ZoomButtonsAndFocus) {
    CHistoryPage page;
    page.show();
    page.activateWindow();
    // hasFocus() is true only in the active window, so the focus check below needs this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    EXPECT_FALSE(page.ZoomOutButton()->isEnabled());
    // After four clicks the range is -70 to -50 and zooming in is disabled. The focus has to move
    // to the zoom-out button, as a disabled button cannot keep it.
    for (int i = 0; i < 4; ++i)
        page.ZoomInButton()->click();
    EXPECT_EQ(page.Model().LevelBottom(), -70);
    EXPECT_EQ(page.Model().LevelTop(), -50);
    EXPECT_FALSE(page.ZoomInButton()->isEnabled());
    EXPECT_TRUE(page.ZoomOutButton()->hasFocus());
    EXPECT_EQ(page.Chart()->YInterval(), 1);
    // One wheel notch is 120. A notch down moves the top by 5, from -50 to -55, and a notch up
    // brings it back.
    page.OnWheel(-120);
    EXPECT_EQ(page.Model().LevelTop(), -55);
    page.OnWheel(120);
    EXPECT_EQ(page.Model().LevelTop(), -50);
}

TEST(HistoryPageTest, UncheckingTopThreeHidesOneCurve) {
    CHistoryPage page;
    ASSERT_EQ(page.CellList()->count(), 11);
    EXPECT_EQ(page.CellList()->item(3)->text(), "Top 3");
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // A click on the row's check box (the first column).
    CChkListBox* list = page.CellList();
    const int h = list->RowHeight();
    // The item's rectangle is in viewport coordinates, so the click goes to the viewport and not
    // to the list. h / 2 is the middle of a square of row height at the left edge.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      QPoint(h / 2, list->visualItemRect(list->item(3)).center().y()));
    EXPECT_EQ(list->GetCheck(3), 0);
    // List rows and chart series share one index, so unchecking row 3 must hide series 3 and leave
    // the other ten visible.
    for (int s = 0; s < 11; ++s)
        EXPECT_EQ(page.Chart()->Series(s)->IsVisible(), s == 3 ? 0 : 1) << s;
    EXPECT_EQ(page.CellList()->GetRecord(3)->color, 0xFF0000u) << "the row keeps its colour";
}

TEST(HistoryPageTest, RegistryMakesTheChartPages) {
    const struct {
        const char* name;
        int kind;
    } cases[] = {
        {"CHistoryPage", 4}, {"CTbfPage", 6}, {"CTbfPageNew", 8}, {"CPsPage", 10}, {"CPsHistoryPage", 11}};
    // Make returns null for a name that is not registered, so the pointer is checked before use.
    // The pages have no parent, and the unique_ptr deletes them.
    for (const auto& c : cases) {
        std::unique_ptr<EmPage> page(EmPageRegistry::Global().Make(c.name, c.kind, nullptr));
        ASSERT_NE(page, nullptr) << c.name;
        EXPECT_EQ(page->PageKind(), c.kind);
        EXPECT_EQ(page->objectName(), c.name);
    }
}

TEST(TbfPagesTest, OlderRecordAndRealTimeGraphFromTheDecoder) {
    EMInfoDecoder decoder;
    EmValueGroups groups;
    groups.rrTbf.tbfOld.ul_coding_scheme = 3;
    // Bit i stands for timeslot i: 0x05 is binary 101, so downlink radios 0 and 2 are checked and
    // radio 1 is not. The 0x0F below has four bits set, which gives the count 4 in the box and in
    // the slot chart.
    groups.rrTbf.tbfOld.dl_ts_allocation = 0x05;
    groups.rrTbf.tbf.ul_ts_allocation = 0x0F;
    groups.rrBlk.dl_coding_scheme = 12;
    groups.rrBlk.ul_coding_scheme = 2;
    decoder.ReplaceGroups(groups);

    // This page is to read tbfOld and the newer one tbf and rrBlk. The records hold different
    // values, so reading the wrong one would fail. The stored scheme 3 is shown as "CodingScheme
    // 4", one higher.
    CTbfPage old;
    old.SetDecoders({&decoder});
    old.SelectDecoder(0);
    old.OnTimer(122);
    EXPECT_EQ(old.Form().Edit(1194)->text(), "CodingScheme 4");
    EXPECT_TRUE(old.DlTimeslot(0)->isChecked());
    EXPECT_FALSE(old.DlTimeslot(1)->isChecked());
    EXPECT_TRUE(old.DlTimeslot(2)->isChecked());

    CTbfPageNew page;
    page.resize(700, 400);
    page.SetDecoders({&decoder});
    page.SelectDecoder(0);
    page.OnTimer(122);
    EXPECT_EQ(page.Form().Edit(TbfNewModel::kUlTimeslotCount)->text(), "4");
    EXPECT_EQ(page.Form().Edit(TbfNewModel::kDlCodingScheme)->text(), "12");
    // The downlink box prints 12 as it is, while series 1 of the chart is expected at 0. Series 0
    // shows the uplink scheme 2 unchanged.
    EXPECT_EQ(page.Chart(TbfNewModel::kCsChart)->Series(1)->GetData(0), 0);
    EXPECT_EQ(page.Chart(TbfNewModel::kCsChart)->Series(0)->GetData(0), 2);
    EXPECT_EQ(page.Chart(TbfNewModel::kSlotChart)->Series(0)->GetData(0), 4);
    EXPECT_FALSE(page.Form().Edit(TbfNewModel::kUlBsn)->isEnabled());
    // The bars paint something other than the background.
    page.Pane(TbfNewModel::kCsChart)->resize(120, 160);
    const QImage image = page.Pane(TbfNewModel::kCsChart)->Render();
    // The corner pixel serves as the background colour, and the search stops at the first pixel
    // that differs from it. The test thus proves that something is drawn, not what.
    const QColor background = image.pixelColor(0, 0);
    bool drawn = false;
    for (int y = 0; y < image.height() && !drawn; ++y)
        for (int x = 0; x < image.width() && !drawn; ++x)
            drawn = image.pixelColor(x, y) != background;
    EXPECT_TRUE(drawn);
}

TEST(FlcPagesTest, MovingPoolsAndTheirStatus) {
    // The selection is one global object that outlives this test. It is filled before the page is
    // made, because the page is expected to list the six pools right after construction.
    FlcPoolSelection::Global().Sync(0xFEED0001,
                                    {{0, "P0"}, {1, "P1"}, {2, "P2"}, {3, "P3"}, {4, "P4"}, {5, "P5"}});
    CPsPage page;
    QListWidget* unselected = page.UnselectedBox();
    ASSERT_EQ(unselected->count(), 6);
    EXPECT_EQ(page.SelectedBox()->count(), 0);
    page.resize(page.sizeHint().expandedTo(QSize(700, 500)));
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    auto* select = page.findChild<QPushButton*>("button1144");
    ASSERT_NE(select, nullptr);
    const auto rowAt = [](QListWidget* box, int row) { return box->visualItemRect(box->item(row)).center(); };
    QTest::mouseClick(unselected->viewport(), Qt::LeftButton, {}, rowAt(unselected, 2));
    // The Control click adds row 5 to the choice of row 2, where a plain click would replace it.
    // With P2 and P5 gone, P0, P1, P3 and P4 remain, so row 2 is now P3.
    QTest::mouseClick(unselected->viewport(), Qt::LeftButton, Qt::ControlModifier, rowAt(unselected, 5));
    QTest::mouseClick(select, Qt::LeftButton);
    ASSERT_EQ(unselected->count(), 4);
    EXPECT_EQ(unselected->item(2)->text(), "P3");
    ASSERT_EQ(page.SelectedBox()->count(), 2);
    EXPECT_EQ(page.SelectedBox()->item(1)->text(), "P5");
    QTest::mouseClick(select, Qt::LeftButton); // nothing chosen: nothing moves
    EXPECT_EQ(page.SelectedBox()->count(), 2);
    EMInfoDecoder decoder;
    decoder.Reset(6, 0);
    page.SetDecoders({&decoder});
    page.SelectDecoder(0);
    page.OnTimer(122);
    // The status list has a line for each selected pool and not for all six, in the order of the
    // selected box.
    ASSERT_EQ(page.PoolList()->topLevelItemCount(), 2);
    EXPECT_EQ(page.PoolList()->topLevelItem(0)->text(0), "P2");
    EXPECT_EQ(page.PoolList()->topLevelItem(0)->text(1), "FLC_POOL_STATUS_NO_CHANGE");
    // The row's position is worked out anew because the box has been refilled. P2 goes back
    // between P1 and P3, not to the end of the list.
    QTest::mouseClick(page.SelectedBox()->viewport(), Qt::LeftButton, {}, rowAt(page.SelectedBox(), 0));
    QTest::mouseClick(page.findChild<QPushButton*>("button1145"), Qt::LeftButton);
    EXPECT_EQ(page.SelectedBox()->count(), 1);
    EXPECT_EQ(unselected->count(), 5);
    EXPECT_EQ(unselected->item(2)->text(), "P2") << "refilled in pool-id order";
}

TEST(FlcPagesTest, StatisticsChartsZoomAndDismissedMenu) {
    CPsHistoryPage page;
    EXPECT_EQ(page.PoolListBox()->count(), 0);
    EXPECT_EQ(page.ThroughputChart()->Series(0)->GetDataCount(), 301);
    // Each round names the pool chart and then reports the menu closed with the zoom-in command,
    // so no menu has to open. Three rounds reach the limit: the bottom is 90, and the menu offers
    // only zooming out.
    for (int i = 0; i < 3; ++i) {
        page.OnButtonDown(PsHistoryAxes::kPool, 10, 10);
        page.OnMenuClosed(CPsHistoryPage::kZoomInCommand);
    }
    EXPECT_EQ(page.Axes().Pool().bottom, 90);
    EXPECT_EQ(page.PoolChart()->YInterval(), 1);
    std::unique_ptr<QMenu> menu(page.MakeZoomMenu(PsHistoryAxes::kPool, nullptr));
    EXPECT_FALSE(menu->actions()[0]->isEnabled());
    EXPECT_TRUE(menu->actions()[1]->isEnabled());
    // A right click whose menu is dismissed: moving the mouse pans nothing.
    page.BeginZoomMenu(PsHistoryAxes::kPool);
    // Command 0 means that nothing was chosen. It has to end what BeginZoomMenu started; otherwise
    // the mouse move would shift an axis, so both charts are checked for unchanged ranges.
    page.OnMenuClosed(0);
    page.OnMouseMove(10, 40);
    EXPECT_EQ(page.Axes().Pool().bottom, 90);
    EXPECT_EQ(page.Axes().Throughput().top, 100000);
}

} // namespace
