// The pages of the "3G/IRAT Status" window and the "3G Measurement
// Parameters" page offscreen: their place in the sheets, the layout chosen
// by the target feature, "Auto switch", the service lamp and the lists.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>

#include <cstdlib>

#include "C2GCommonPage.h"
#include "C2GDedicatedPage.h"
#include "C3GDedicatedPage.h"
#include "CEngineerSheet.h"
#include "CMeasPage.h"
#include "DialogUnits.h"
#include "EMInfoDecoder.h"
#include "TargetCapability.h"

namespace {

// The target feature flags for a test's life; the previous ones come back.
class IratCapabilityScope {
public:
    // Saves the current flags first, then replaces the whole set: every feature but the TDD one is
    // off during the test. Create it before the pages, since they choose their layout when they
    // are made. Scopes may be nested, as each one puts back what it found.
    explicit IratCapabilityScope(bool tdd) {
        TargetCapability::Global().CopyTo(saved_);
        uint8_t flags[TargetCapability::kCount] = {};
        flags[TargetCapability::kDbForTdd] = tdd ? 1 : 0;
        TargetCapability::Global().Assign(flags);
    }
    ~IratCapabilityScope() { TargetCapability::Global().Assign(saved_); }

private:
    uint8_t saved_[TargetCapability::kCount] = {};
};

// Each column must have a header item, since its text is read without a null check.
QStringList IratHeaderTitles(const QTableWidget* list) {
    QStringList titles;
    for (int c = 0; c < list->columnCount(); ++c)
        titles << list->horizontalHeaderItem(c)->text();
    return titles;
}

TEST(IratPagesTest, SheetsOfKinds12And15HoldThePages) {
    EMInfoDecoder decoder;
    CEngineerSheet irat({&decoder}, nullptr, nullptr, 12, 0, nullptr);
    // Asserted before the pages are fetched by index. Page 0 of this kind is checked in the other
    // test of kind 12.
    ASSERT_EQ(irat.PageCount(), 4);
    EXPECT_NE(dynamic_cast<C3GDedicatedPage*>(irat.Page(1)), nullptr);
    EXPECT_NE(dynamic_cast<C2GCommonPage*>(irat.Page(2)), nullptr);
    EXPECT_NE(dynamic_cast<C2GDedicatedPage*>(irat.Page(3)), nullptr);
    CEngineerSheet meas({&decoder}, nullptr, nullptr, 15, 0, nullptr);
    ASSERT_EQ(meas.PageCount(), 1);
    EXPECT_NE(dynamic_cast<CMeasPage*>(meas.Page(0)), nullptr);
}

// The window at its default size (1000 x 650, less the frame's title): every
// list's column titles show whole on every page, in both layouts.
TEST(IratPagesTest, ColumnTitlesShowWholeAtTheDefaultSize) {
    for (bool tdd : {false, true}) {
        // Has to come before the sheet, whose pages read the flag while they are being made.
        IratCapabilityScope scope(tdd);
        EMInfoDecoder decoder;
        CEngineerSheet irat({&decoder}, nullptr, nullptr, 12, 0, nullptr);
        irat.resize(1000, 620);
        irat.show();
        for (int p = 0; p < irat.PageCount(); ++p) {
            // Pages that aren't current are hidden, so each is brought to the front, and the
            // pending events are processed to let its layout settle before widths are measured.
            irat.setCurrentIndex(p);
            QApplication::processEvents();
            for (QTableWidget* list : irat.Page(p)->findChildren<QTableWidget*>()) {
                QHeaderView* header = list->horizontalHeader();
                // Leaves out lists that the current layout hides and lists without a visible
                // header, whose widths say nothing about what the user sees.
                if (!list->isVisible() || header->isHidden())
                    continue;
                // The style's margin counts on both sides of the title. With a margin of 4, a
                // title 40 pixels wide needs a column of at least 48.
                const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
                for (int c = 0; c < list->columnCount(); ++c) {
                    const QString title = list->horizontalHeaderItem(c) ? list->horizontalHeaderItem(c)->text() : "";
                    if (title.isEmpty() || header->sectionSize(c) == 0)
                        continue; // a column the layout hides
                    EXPECT_LE(header->fontMetrics().horizontalAdvance(title) + margin, header->sectionSize(c))
                        << tdd << " page " << p << " " << list->objectName().toStdString() << ": "
                        << title.toStdString();
                }
            }
            // Optional: with the variable set, each page is also saved as a picture named by
            // layout and index, such as irat_1_2.png for the third page in TDD. The checks are the
            // same either way.
            if (const char* dir = std::getenv("LUMBRIX_TOUR_DIR"))
                irat.grab().save(
                    QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("irat_%1_%2.png").arg(int(tdd)).arg(p)),
                    "PNG");
        }
    }
}

TEST(IratPagesTest, TargetFeatureChoosesTheLayoutAtCreation) {
    for (bool tdd : {false, true}) {
        SCOPED_TRACE(tdd);
        IratCapabilityScope scope(tdd);
        C2GCommonPage reselect;
        C3GDedicatedPage dedicated;
        CMeasPage meas;
        // The pages must be shown, because isVisible() below is false for any child of a hidden
        // window.
        reselect.show();
        dedicated.show();
        meas.show();
        EXPECT_EQ(reselect.Model().Tdd(), tdd);
        EXPECT_EQ(reselect.ParameterList()->columnCount(), tdd ? 8 : 18);
        EXPECT_EQ(reselect.CandidateList()->rowCount(), tdd ? 2 : 6);
        EXPECT_EQ(dedicated.List(1650)->columnCount(), tdd ? 10 : 4);
        // This list exists in both layouts and merely has no columns in TDD, whereas lists 1814
        // and 1817 are each made in one layout, so List() gives null in the other.
        EXPECT_EQ(dedicated.List(1649)->columnCount(), tdd ? 0 : 4);
        EXPECT_EQ(dedicated.List(1814) != nullptr, tdd);
        EXPECT_EQ(dedicated.List(1817) != nullptr, !tdd);
        EXPECT_EQ(dedicated.Text(1608)->isVisible(), !tdd);
        EXPECT_EQ(dedicated.Text(1808)->isVisible(), tdd);
        // One label serves both layouts with different text, unlike labels 1608 and 1808, which
        // take turns being visible.
        EXPECT_EQ(dedicated.Text(1813)->text(), tdd ? "UAS RRCE handover sequence" : "Network config");
        EXPECT_EQ(meas.Text(MeasModel::kFc1)->isVisible(), !tdd);
        EXPECT_EQ(IratHeaderTitles(meas.List(MeasModel::kEvent1)).at(2), tdd ? "fc" : "W");
    }
    // A page made earlier keeps its layout.
    IratCapabilityScope fdd(false);
    C2GCommonPage before;
    {
        // Switches the feature on after the page was made. The page must keep the layout it read
        // at creation, or its lists and its values would no longer match.
        IratCapabilityScope tdd(true);
        EXPECT_FALSE(before.Model().Tdd());
    }
}

TEST(IratPagesTest, AutoSwitchClickedTwiceAndTheBoxesFollowTheDecoder) {
    EMInfoDecoder decoder;
    // Passed by address to choose the layout without touching the global feature flags. Declared
    // before the pages, so it outlives them. The 2G dedicated page takes no such choice.
    const bool fdd = false;
    C2GCommonPage reselect(12, nullptr, &fdd);
    C2GDedicatedPage gsmDedicated;
    C3GDedicatedPage umtsDedicated(12, nullptr, &fdd);
    std::vector<EmPage*> pages = {&reselect, &gsmDedicated, &umtsDedicated};
    std::vector<QCheckBox*> boxes = {reselect.AutoSwitch(), gsmDedicated.AutoSwitch(), umtsDedicated.AutoSwitch()};
    for (EmPage* page : pages) {
        page->SetDecoders({&decoder});
        page->SelectDecoder(0);
        page->show();
    }
    const bool before = decoder.AutoPageSwitch();
    // One click changes the decoder's flag; the other two boxes catch up with it on their next
    // tick, which the loop below checks.
    boxes[0]->click();
    EXPECT_EQ(decoder.AutoPageSwitch(), !before);
    for (size_t i = 0; i < pages.size(); ++i) {
        pages[i]->OnTimer(278);
        EXPECT_EQ(boxes[i]->isChecked(), !before) << i;
    }
    boxes[2]->click();
    EXPECT_EQ(decoder.AutoPageSwitch(), before);
    boxes[1]->click();
    // Two clicks with no tick in between must cancel each other out.
    boxes[1]->click();
    EXPECT_EQ(decoder.AutoPageSwitch(), before);
    for (size_t i = 0; i < pages.size(); ++i) {
        pages[i]->OnTimer(278);
        EXPECT_EQ(boxes[i]->isChecked(), before) << i;
    }
    // Without a decoder a click changes nothing of any decoder, and the box
    // shows no flag set (a cleared box stays clear).
    decoder.SetAutoPageSwitch(false);
    reselect.OnTimer(278);
    ASSERT_FALSE(boxes[0]->isChecked());
    // The list holds one decoder, so index 5 selects none.
    reselect.SelectDecoder(5);
    boxes[0]->click();
    EXPECT_FALSE(decoder.AutoPageSwitch());
    // click() checks the box by itself, so a clear box here means that the page put it back.
    EXPECT_FALSE(boxes[0]->isChecked());
}

// The colour of the page's pixel at the lamp's centre as it is on screen.
QColor IratLampPixel(C3GDedicatedPage& page) {
    const QImage image = page.viewport()->grab().toImage();
    // LampRect() is in the coordinates of the unscrolled page, so the scroll position is taken
    // off: scrolled by 5 and 2, a centre at (100, 50) is found at (95, 48). The pixel ratio then
    // turns this into a position in the image.
    const QPoint centre = page.LampRect().center() - QPoint(page.Scroll().HPos(), page.Scroll().VPos());
    return image.pixelColor(centre * image.devicePixelRatio());
}

TEST(IratPagesTest, LampShowsTheServiceStatusScrolledOrNot) {
    EMInfoDecoder decoder;
    const bool fdd = false;
    C3GDedicatedPage page(12, nullptr, &fdd);
    page.SetDecoders({&decoder});
    page.SelectDecoder(0);
    // Room for 497 x 468 dialog units plus 40 pixels each way, so the first checks run unscrolled.
    page.resize(DialogUnitsToPixels(497, 468) + QSize(40, 40));
    page.show();
    EXPECT_EQ(IratLampPixel(page), QColor(Qt::white));
    EmValueGroups groups;
    groups.uas3gGeneralStatus.service_status = 2;
    decoder.ReplaceGroups(groups);
    page.OnTimer(278);
    EXPECT_EQ(IratLampPixel(page), QColor(255, 128, 0));

    // Scrolled: the lamp moves with the label.
    page.resize(page.LampRect().right() + 60, page.LampRect().bottom() + 40);
    ASSERT_GT(page.Scroll().HRange(), 10);
    ASSERT_GT(page.Scroll().VRange(), 10);
    // One page step moves 5 across and each single step moves 1 down, which gives the positions 5
    // and 2 asserted below.
    page.ScrollAction(Qt::Horizontal, QAbstractSlider::SliderPageStepAdd);
    page.ScrollAction(Qt::Vertical, QAbstractSlider::SliderSingleStepAdd);
    page.ScrollAction(Qt::Vertical, QAbstractSlider::SliderSingleStepAdd);
    ASSERT_EQ(page.Scroll().HPos(), 5);
    ASSERT_EQ(page.Scroll().VPos(), 2);
    EXPECT_EQ(IratLampPixel(page), QColor(255, 128, 0));

    groups.uas3gGeneralStatus.service_status = 7; // keeps the colour
    decoder.ReplaceGroups(groups);
    page.OnTimer(278);
    EXPECT_EQ(IratLampPixel(page), QColor(255, 128, 0));
    groups.uas3gGeneralStatus.service_status = 3;
    decoder.ReplaceGroups(groups);
    // After the unknown status 7 left the colour alone, a known one must still change it, so the
    // lamp has not simply stopped updating.
    page.OnTimer(278);
    EXPECT_EQ(IratLampPixel(page), QColor(255, 0, 0));
}

TEST(IratPagesTest, ListsShowTheDecodersValues) {
    EMInfoDecoder decoder;
    EmValueGroups groups;
    // Source 2 is shown as MI, and it also decides which columns the lists hide, as the zero
    // widths checked below show.
    groups.rrmIrParameter.ir_source = 2;
    groups.rrmIrParameter.qsearch_c = 9;
    groups.rrmIrProgress.ir_progress = 150;
    groups.memeGsmCellStatus.num_cells = 1;
    // In quarters again: -333 / 4 is -83.25, shown as -83.
    groups.memeGsmCellStatus.gsm_cell_list[0].rssi = -333;
    groups.slcePsDataRate.ps_number = 1;
    // Shown in thousands with one decimal, so 384000 becomes 384.0.
    groups.slcePsDataRate.ps_data_status[0].DL_rate = 384000;
    groups.memeEvent4.num_event_info = 1;
    groups.memeEvent4.em_event_info[0].Threshold = 8;
    decoder.ReplaceGroups(groups);
    const bool fdd = false;
    C2GCommonPage reselect(12, nullptr, &fdd);
    C2GDedicatedPage gsmDedicated;
    C3GDedicatedPage umtsDedicated(12, nullptr, &fdd);
    CMeasPage meas(15, nullptr, &fdd);
    for (EmPage* page : std::vector<EmPage*>{&reselect, &gsmDedicated, &umtsDedicated, &meas}) {
        page->SetDecoders({&decoder});
        page->SelectDecoder(0);
        // One tick fills the page though it is not shown; texts and column widths can be read
        // without a window on screen.
        page->OnTimer(122);
    }
    EXPECT_EQ(reselect.ProgressText()->text(), "IRHO success");
    EXPECT_EQ(reselect.SourceText()->text(), "MI");
    EXPECT_EQ(reselect.ParameterList()->item(0, 2)->text(), "9");
    // Width 0 is how a column is hidden; it keeps its index, so the values to its right stay in
    // their usual columns.
    EXPECT_EQ(reselect.ParameterList()->columnWidth(1), 0);
    EXPECT_EQ(reselect.ParameterList()->columnWidth(2), reselect.ColumnUnit());
    // Without this check a unit of 0 would let the comparison above pass with the column hidden.
    EXPECT_GT(reselect.ColumnUnit(), 0);
    EXPECT_EQ(reselect.Legends()[0]->item(0, 0)->text(), "qsearch_i_tb");
    EXPECT_EQ(reselect.Legends()[0]->item(0, 8)->text(), "Always");
    EXPECT_EQ(reselect.Legends()[2]->columnCount(), 9);
    EXPECT_EQ(gsmDedicated.ParameterList()->columnWidth(5), 0); // fdd_qoff under MI
    EXPECT_EQ(gsmDedicated.ParameterList()->columnWidth(8), gsmDedicated.ColumnUnit());
    const int legendW = gsmDedicated.Legends()[0]->width();
    // 130 pixels are set aside and the rest is split into 16 parts with whole-number division;
    // column 8 gets 15 pixels more. At a width of 610 that makes 30, and 45 for column 8.
    EXPECT_EQ(gsmDedicated.Legends()[0]->columnWidth(1), (legendW - 130) / 16);
    EXPECT_EQ(gsmDedicated.Legends()[0]->columnWidth(8), (legendW - 130) / 16 + 15);
    EXPECT_EQ(umtsDedicated.List(1651)->item(0, 3)->text(), "-83");
    EXPECT_EQ(umtsDedicated.List(1619)->item(0, 2)->text(), "384.0");
    // The groups give nothing for this list, the SRNC or the HS-DSCH cell, so each shows its
    // placeholder instead of a zero.
    EXPECT_EQ(umtsDedicated.List(1817)->item(0, 1)->text(), "N/A");
    EXPECT_EQ(umtsDedicated.Text(1613)->text(), "SRNC ID: N/A");
    EXPECT_EQ(umtsDedicated.Text(1841)->text(), "HS-DSCH Serving Cell : -----/---");
    EXPECT_EQ(meas.List(MeasModel::kEvent4)->item(0, 3)->text(), "2k");
    EXPECT_EQ(meas.Text(MeasModel::kFc1)->text(), "fc = fc0");
    EXPECT_EQ(meas.List(MeasModel::kEvent5)->rowCount(), 2);
}

} // namespace
