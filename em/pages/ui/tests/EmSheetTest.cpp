// The engineering-mode sheet, view and pages offscreen: the kinds' tabs, the
// SIM choice, the refresh timer, page scrolling and the scroll store, and
// the time interval dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>

#include <cstdlib>

#include "CBlkPage.h"
#include "CEngineerDlg.h"
#include "CEngineerSheet.h"
#include "CEngineerView.h"
#include "CNeighborCellPage.h"
#include "COthersPage.h"
#include "CServingCellPage.h"
#include "CTimeIntervalDlg.h"
#include "CommonHelpers.h"
#include "DSP_Edit.h"
#include "DialogUnits.h"
#include "EMInfoDecoder.h"
#include "EmPageRegistry.h"
#include "EmScrollStore.h"
#include "QtTestEnvironment.h"
#include <QLabel>
#include "RegData.h"
#include "WorkspaceFile.h"

namespace {

// Hands out the address of its own map. The tests fill it beforehand and read back what a page
// stored, so it must outlive the pages that use it.
struct MapStore : EmScrollStore {
    WindowMap map;
    WindowMap* CurrentMap() override { return &map; }
};

// The list holds pointers to these members, so the object is declared before the sheets and views
// that receive it.
struct Decoders {
    EMInfoDecoder sim1, sim2;
    std::vector<EMInfoDecoder*> List() { return {&sim1, &sim2}; }
};

QStringList Tabs(const CEngineerSheet& sheet) {
    QStringList titles;
    for (int i = 0; i < sheet.count(); ++i)
        titles << sheet.tabText(i);
    return titles;
}

TEST(EmSheetTest, KindsGiveTheirTabsInOrder) {
    Decoders d;
    const struct {
        int kind;
        QStringList tabs;
    } cases[] = {
        {12, {"3G Common", "3G Dedicated", "2G Reselect", "2G Dedicated"}},
        {16, {"UMAC Status", "URLC Status"}},
        {1, {"Serving Cell"}},
        {6, {"GPRS TBF Status"}},
        {7, {"(E) GPRS TBF status"}},
        {0, {}},
        {17, {}},
    };
    for (const auto& c : cases) {
        // Kinds 0 and 17 have no pages of their own: the sheet is still built, with no tab and a
        // page count of 0.
        CEngineerSheet sheet(d.List(), nullptr, nullptr, c.kind, 0, nullptr);
        EXPECT_EQ(Tabs(sheet), c.tabs) << c.kind;
        EXPECT_EQ(sheet.PageCount(), c.tabs.size()) << c.kind;
    }
    // Built pages by class, the rest labelled placeholders.
    CEngineerSheet serving(d.List(), nullptr, nullptr, 1, 0, nullptr);
    EXPECT_NE(dynamic_cast<CServingCellPage*>(serving.Page(0)), nullptr);
    CEngineerSheet blk(d.List(), nullptr, nullptr, 7, 0, nullptr);
    EXPECT_NE(dynamic_cast<CBlkPage*>(blk.Page(0)), nullptr);
    CEngineerSheet upper(d.List(), nullptr, nullptr, 9, 0, nullptr);
    // This page is recognised by its object name, since its class is not included here.
    EXPECT_EQ(upper.Page(0)->objectName(), "CUpperPage");
    // A page whose class no one registered shows a labelled placeholder.
    const EmPageRegistry none;
    CEngineerSheet unregistered(d.List(), nullptr, nullptr, 9, 0, nullptr, nullptr, &none);
    EXPECT_EQ(unregistered.Page(0)->objectName(), "EmPlaceholderPage");
}

TEST(EmSheetTest, SimIndexChoosesTheDecoderOfEveryPage) {
    Decoders d;
    // The index counts from 0, so 1 is the second decoder. Each of the four pages is checked,
    // because the sheet has to pass the choice on to all its tabs and not just to the one in
    // front.
    CEngineerSheet sheet(d.List(), nullptr, nullptr, 12, 1, nullptr);
    for (int i = 0; i < sheet.PageCount(); ++i)
        EXPECT_EQ(sheet.Page(i)->CurrentDecoder(), &d.sim2);
    // With two decoders, 2 lies past the end and -1 before the start. Both leave the pages without
    // a decoder, and a later valid index gives them one again.
    sheet.SetSimIndex(2, 12);
    for (int i = 0; i < sheet.PageCount(); ++i)
        EXPECT_EQ(sheet.Page(i)->CurrentDecoder(), nullptr);
    sheet.SetSimIndex(-1, 12);
    EXPECT_EQ(sheet.Page(0)->CurrentDecoder(), nullptr);
    sheet.SetSimIndex(0, 12);
    EXPECT_EQ(sheet.Page(3)->CurrentDecoder(), &d.sim1);
}

// A page that counts its refreshes.
class CountingPage : public EmPage {
public:
    CountingPage(int kind, QWidget* parent) : EmPage(kind, EmPageOptions{}, parent) {}
    // Counts without calling the base class, so the page needs no decoder values and each call
    // adds exactly one.
    void Refresh() override { ++refreshes; }
    int refreshes = 0;
};

TEST(EmSheetTest, TimerRefreshesTheActivePageExceptOfKind14) {
    // Both page classes are registered under their names before a view is built, since the sheet
    // creates its pages while the source is attached. The registry is global to the process, which
    // is why the real pages are put back at the end.
    EmPageRegistry::Global().Register("CVTConfigPage",
                                      [](int kind, QWidget* parent) { return new CountingPage(kind, parent); });
    EmPageRegistry::Global().Register("CVTPage",
                                      [](int kind, QWidget* parent) { return new CountingPage(kind, parent); });
    Decoders d;
    for (int kind : {13, 14}) {
        CEngineerView view;
        view.AttachSource(d.List(), nullptr, nullptr, kind, 0, nullptr);
        auto* page = dynamic_cast<CountingPage*>(view.Sheet()->Page(0));
        ASSERT_NE(page, nullptr);
        // Attaching may already have refreshed the page, so the test compares the counts before
        // and after the ticks and not with zero.
        const int before = page->refreshes;
        view.OnTimer(122);
        // Two different timer ids are sent and each refreshes the page, so kinds other than 14 are
        // expected to count 2.
        view.OnTimer(278);
        EXPECT_EQ(page->refreshes - before, kind == 14 ? 0 : 2) << kind;
    }
    // The real pages again for the tests that follow.
    RegisterUmtsEmPages(EmPageRegistry::Global());
}

TEST(EmSheetTest, ServingCellPageShowsTheDecodersValues) {
    Decoders d;
    EmValueGroups groups;
    groups.rrChannelDescr.acs = 5;
    groups.rrChannelDescr.arfcn[63] = 975;
    groups.rrMeasurementReport.nc_arfcn[2] = 33;
    groups.rrMeasurementReport.amr_info_valid = false;
    // The values go into the second decoder, and the sheet below is built with SIM index 1, so a
    // page reading the first decoder would fail the checks.
    d.sim2.ReplaceGroups(groups);
    CEngineerSheet sheet(d.List(), nullptr, nullptr, 1, 1, nullptr);
    auto* page = dynamic_cast<CServingCellPage*>(sheet.Page(0));
    ASSERT_NE(page, nullptr);
    // The tick makes the page read the decoder and fill its boxes.
    sheet.OnTimer(122);
    // The access classes are shown as eight binary digits with leading zeros, so 5 becomes
    // 00000101.
    EXPECT_EQ(page->Form().Edit(ServingCellModel::kAcs)->text(), "00000101");
    // The report was marked as having no valid AMR information, so the box is disabled.
    EXPECT_FALSE(page->Form().Edit(ServingCellModel::kAmrAcs)->isEnabled());
    EXPECT_FALSE(page->Form().Edit(1041)->isReadOnly()); // plain boxes, as the template
    // The carriers fill the grid eight to a row: index 63 = 7 * 8 + 7 is row 7, column 7.
    EXPECT_EQ(page->CarrierGrid()->item(7, 7)->text(), "975");
    // Here the row is the neighbour's index itself, counted from 0, so entry 2 is in row 2 and the
    // last of the 32 rows is titled [31].
    EXPECT_EQ(page->NeighbourList()->item(2, 1)->text(), "33");
    EXPECT_EQ(page->NeighbourList()->item(31, 0)->text(), "[31]");
    EXPECT_EQ(page->NeighbourList()->rowCount(), 32);
}

TEST(EmSheetTest, NeighbourAndBlkPagesPlaceTheModelsTexts) {
    Decoders d;
    EmValueGroups groups;
    groups.rrMeasurementReport.num_of_carriers = 1;
    groups.rrMeasurementReport.nc_arfcn[0] = 1600;
    groups.rrTbf.tbf.tbf_mode = 255;
    // 0x81 has bits 0 and 7 set, so the uplink boxes 0 and 7 are expected checked and box 1 clear.
    // The downlink value 0 checks none.
    groups.rrTbf.tbf.ul_ts_allocation = 0x81;
    groups.rrTbf.tbf.dl_ts_allocation = 0;
    d.sim1.ReplaceGroups(groups);
    CNeighborCellPage neighbours;
    // Without a sheet the test does the sheet's part itself: give the decoders, choose one, then
    // tick to fill the page.
    neighbours.SetDecoders(d.List());
    neighbours.SelectDecoder(0);
    neighbours.OnTimer(122);
    // One heading row, one row for the serving cell and 32 for the neighbours make 34. The first
    // neighbour is therefore in row 2.
    EXPECT_EQ(neighbours.Grid()->rowCount(), 34);
    EXPECT_EQ(neighbours.Grid()->columnCount(), 11);
    // The number 1600 is shown with the band's name and 1024 taken off: 1600 - 1024 = 576.
    EXPECT_EQ(neighbours.Grid()->item(2, 1)->text(), "PCS576");
    EXPECT_EQ(neighbours.Grid()->item(0, 10)->text(), "gprs");

    CBlkPage blk;
    blk.SetDecoders(d.List());
    blk.SelectDecoder(0);
    blk.OnTimer(122);
    auto* mode = dynamic_cast<DSP_Edit*>(blk.Form().Edit(BlkModel::kTbfMode));
    ASSERT_NE(mode, nullptr);
    EXPECT_FALSE(mode->MarksChanges());
    EXPECT_FALSE(mode->isEnabled());
    // The mode 255 is shown as no text in a disabled box, not as a number.
    EXPECT_EQ(mode->text(), "");
    EXPECT_TRUE(blk.UlTimeslot(0)->isChecked());
    EXPECT_TRUE(blk.UlTimeslot(7)->isChecked());
    EXPECT_FALSE(blk.UlTimeslot(1)->isChecked());
    EXPECT_FALSE(blk.DlTimeslot(0)->isChecked());
}

// The width a line edit leaves its text: inside the style's frame, less the
// text margins and the two pixels the edit keeps on either side.
int TextRoom(const QLineEdit& edit) {
    QStyleOptionFrame option;
    // initFrom fills the general widget state but not the frame's own fields. The line width is
    // therefore set by hand, as the style needs it to work out the contents rectangle.
    option.initFrom(&edit);
    option.rect = edit.rect();
    option.lineWidth = edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit);
    const QRect contents = edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit);
    const QMargins margins = edit.textMargins();
    // The last term is two pixels on each of two sides: contents 100 wide without text margins
    // leave 96 for the text.
    return contents.width() - margins.left() - margins.right() - 2 * 2;
}

// Keeps a picture to look at when the window tour's folder is named.
void KeepPicture(QWidget& widget, const char* name) {
    // Without the variable nothing is written. The result of the saving is not checked, so a
    // folder that does not exist does not fail the test.
    if (const char* dir = std::getenv("LUMBRIX_TOUR_DIR"))
        widget.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromLatin1(name)), "PNG");
}

// The serving cell window at its default size (800 x 600, less the frame's
// title): the channel mode's names and the 16 digits of the IMEISV show
// whole, and so do the neighbour list's column titles.
TEST(EmSheetTest, ServingCellBoxesShowTheirLongestValuesWhole) {
    for (uint8_t mode : {uint8_t{0}, uint8_t{193}, uint8_t{255}}) {
        Decoders d;
        EmValueGroups groups;
        groups.rrChannelDescr.channel_mode = mode;
        for (size_t i = 0; i < groups.rrChannelDescr.imeisv_digit.size(); ++i)
            groups.rrChannelDescr.imeisv_digit[i] = static_cast<uint8_t>(8 - i % 9);
        // Both decoders get the same values, so the result does not depend on the SIM index chosen
        // below.
        d.sim1.ReplaceGroups(groups);
        d.sim2.ReplaceGroups(groups);
        CEngineerSheet sheet(d.List(), nullptr, nullptr, 1, 1, nullptr);
        sheet.resize(800, 570);
        sheet.show();
        // The layout gives the boxes their final widths when the events run, so they run once
        // after showing and again after the tick has set the texts.
        QApplication::processEvents();
        sheet.OnTimer(122);
        QApplication::processEvents();
        auto* page = dynamic_cast<CServingCellPage*>(sheet.Page(0));
        ASSERT_NE(page, nullptr);
        for (int id : {ServingCellModel::kChannelMode, ServingCellModel::kImeisv}) {
            const QLineEdit* edit = page->Form().Edit(id);
            ASSERT_NE(edit, nullptr);
            // An empty text would fit any box, so the width check would prove nothing without
            // this.
            ASSERT_FALSE(edit->text().isEmpty()) << id;
            EXPECT_LE(edit->fontMetrics().horizontalAdvance(edit->text()), TextRoom(*edit))
                << int(mode) << ": " << edit->text().toStdString() << " in " << edit->width() << " pixels";
        }
        QHeaderView* header = page->NeighbourList()->horizontalHeader();
        // The style's header margin lies on both sides of a title, so it is counted twice.
        const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        for (int c = 0; c < page->NeighbourList()->columnCount(); ++c) {
            const QString title = page->NeighbourList()->horizontalHeaderItem(c)->text();
            EXPECT_LE(header->fontMetrics().horizontalAdvance(title) + margin, header->sectionSize(c))
                << title.toStdString();
        }
        // One picture is enough, so it is kept in a single pass of the loop.
        if (mode == 193)
            KeepPicture(sheet, "serving_cell_long_values.png");
    }
}

// The neighbour cell grid: the row titles show whole ("Serving Cell" first).
TEST(EmSheetTest, NeighbourGridRowTitlesShowWhole) {
    Decoders d;
    CNeighborCellPage page;
    page.SetDecoders(d.List());
    page.SelectDecoder(0);
    page.resize(830, 570);
    page.show();
    // The columns get their widths from the shown and resized grid, so the events run before
    // anything is measured. No timer tick is needed: the row titles are there without one.
    QApplication::processEvents();
    QTableWidget* grid = page.Grid();
    EXPECT_EQ(grid->item(1, 0)->text(), "Serving Cell");
    // Qt's item views draw a cell's text inside the focus frame's margin plus one pixel on each
    // side, so that much is added to the text's width.
    const int margin = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
    for (int row = 0; row < grid->rowCount(); ++row) {
        const QString text = grid->item(row, 0)->text();
        EXPECT_LE(grid->fontMetrics().horizontalAdvance(text) + margin, grid->columnWidth(0)) << text.toStdString();
    }
    // The value columns share what is left.
    EXPECT_GT(grid->columnWidth(1), 0);
    KeepPicture(page, "neighbour_cell.png");
}

TEST(EmSheetTest, TddHidesTheAccessClassGroups) {
    for (bool tdd : {false, true}) {
        // The page takes the flag by pointer, so the variable has to live as long as the page;
        // both belong to the same pass of the loop.
        COthersPage page(5, nullptr, &tdd);
        // isVisible is false for every child of a window that is not shown, so without this the
        // checks for visible boxes would fail.
        page.show();
        EXPECT_EQ(page.Form().Edit(OthersModel::kCommonAccess)->isVisible(), !tdd);
        EXPECT_EQ(page.Form().Edit(OthersModel::kLrAccess)->isVisible(), !tdd);
        EXPECT_TRUE(page.Form().Edit(OthersModel::kIdentity)->isVisible());
        EXPECT_TRUE(page.Form().Edit(OthersModel::kIdentity)->isReadOnly());
    }
}

TEST(EmSheetTest, HalfSizedPageScrollsOnePixelPerLineAndFivePerPage) {
    CNeighborCellPage page;
    const QSize design = DialogUnitsToPixels(558, 328);
    // Half the design size leaves the page smaller than its contents in both directions, which
    // gives it something to scroll.
    page.resize(design / 2);
    page.show();
    // The steps below reach at most 6, so a range above 10 makes sure that the upper end cuts none
    // of them short.
    ASSERT_GT(page.Scroll().VRange(), 10);
    page.ScrollAction(Qt::Vertical, QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(page.Scroll().VPos(), 1);
    page.ScrollAction(Qt::Vertical, QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(page.Scroll().VPos(), 6);
    page.ScrollAction(Qt::Vertical, QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(page.Scroll().VPos(), 1);
    // From 1 a page step back would give -4; the position stops at 0.
    page.ScrollAction(Qt::Vertical, QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(page.Scroll().VPos(), 0);
    page.ScrollAction(Qt::Horizontal, QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(page.Scroll().HPos(), 5);
    // Moving sideways leaves the vertical bar alone, and the contents move against the scroll
    // position: 5 to the right puts them at x -5.
    EXPECT_EQ(page.verticalScrollBar()->value(), 0);
    EXPECT_EQ(page.horizontalScrollBar()->value(), 5);
    EXPECT_EQ(page.Content()->pos(), QPoint(-5, 0));
    // The serving cell page's ranges are 20 pixels larger.
    CServingCellPage serving;
    const QSize servingDesign = DialogUnitsToPixels(479, 560);
    serving.resize(servingDesign / 2);
    serving.show();
    const QSize client = serving.viewport()->size();
    // The range is the design height less the visible height, plus 20. A design 600 high in a
    // viewport of 300 would give 320.
    EXPECT_EQ(serving.Scroll().VRange(), servingDesign.height() - client.height() + 20);
}

TEST(EmSheetTest, CloseAndReopenKeepsTheScrollPositionThroughAWorkspace) {
    MapStore store;
    // The entry is keyed by the kind, the same 2 that is passed to AttachSource below, and it
    // exists before the view saves into it.
    store.map.views[2] = ViewPlacement{};
    Decoders d;
    const QSize design = DialogUnitsToPixels(558, 328);
    {
        CEngineerView view;
        view.resize(design / 2);
        view.show();
        view.AttachSource(d.List(), nullptr, nullptr, 2, 0, &store);
        // The scroll range depends on the page's size, so the size has to arrive before the steps
        // below, or they could be cut short.
        QCoreApplication::processEvents(); // the sheet takes the view's size
        EmPage* page = view.Sheet()->ActivePage();
        for (int i = 0; i < 3; ++i)
            page->ScrollAction(Qt::Vertical, QAbstractSlider::SliderPageStepAdd);
        page->ScrollAction(Qt::Horizontal, QAbstractSlider::SliderSingleStepAdd);
        // Called while the view is still alive, since the position is read from its page. The
        // store is declared outside the block and keeps the numbers.
        view.SaveScrollPosition(); // the frame closes
    }
    // splitC takes the horizontal and splitD the vertical position: one line step is 1, and three
    // page steps of 5 are 15.
    EXPECT_EQ(store.map.views[2].splitC, 1);
    EXPECT_EQ(store.map.views[2].splitD, 15);

    // Saved in a workspace and opened again.
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/em.csw").toStdString();
    RegData saved;
    saved.emViewMaps = {store.map};
    // The other lists get one empty map each, so all four hold the same number of maps.
    saved.viewMaps = saved.listViewMaps = saved.auxViewMaps = {WindowMap{}};
    ASSERT_TRUE(SaveWorkspaceFile(path, saved));
    RegData opened;
    ASSERT_EQ(LoadWorkspaceFile(path, opened), WorkspaceStatus::Ok);
    ASSERT_EQ(opened.emViewMaps.size(), 1u);
    // A second store filled from the file alone, so the position found below can have come through
    // the workspace and not from the first store.
    MapStore reopened;
    reopened.map = opened.emViewMaps[0];

    CEngineerView view;
    view.resize(design / 2);
    view.show();
    view.AttachSource(d.List(), nullptr, nullptr, 2, 0, &reopened);
    // Restored before the page had its size: it takes effect with the size.
    QCoreApplication::processEvents();
    EmPage* page = view.Sheet()->ActivePage();
    EXPECT_EQ(page->Scroll().VPos(), 15);
    EXPECT_EQ(page->Scroll().HPos(), 1);
    EXPECT_EQ(page->Content()->pos(), QPoint(-1, -15));
    // A page not restored stores nothing.
    CNeighborCellPage fresh;
    // The page is at position 0 and was never given its saved position. If it stored now, the 15
    // would be lost, so storing has to wait for a restore.
    fresh.SetScrollStore(&reopened);
    fresh.OnStoreState();
    EXPECT_EQ(reopened.map.views[2].splitD, 15);
}

TEST(EmSheetTest, EngineeringDialogHoldsASheetWithNoPageAndTellsItsClose) {
    Decoders d;
    CEngineerDlg dialog;
    int closes = 0;
    // The handler and the source are set before OnInitDialog, after which the sheet exists.
    dialog.SetCloseHandler([&closes] { ++closes; });
    dialog.SetSource(d.List(), nullptr, nullptr);
    dialog.OnInitDialog();
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Engineering Mode");
    ASSERT_NE(dialog.Sheet(), nullptr);
    EXPECT_EQ(dialog.Sheet()->PageCount(), 0);
    EXPECT_EQ(dialog.Sheet()->ActivePage(), nullptr);
    // There is no active page, so the sheet must take the tick without reaching for one.
    dialog.Sheet()->OnTimer(122); // nothing to refresh
    dialog.close();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(closes, 1);
}

// ------------------------------------------------------------ time interval

struct Messages {
    // The message box is replaced for the whole process. The text arrives as a view and is copied
    // into a string, so it stays readable after the call; the title is dropped.
    Messages() {
        SetCommonMessageBox([this](std::string_view text, std::string_view) { texts.emplace_back(text); });
    }
    // The handler captures this, so it is taken out before the object goes; otherwise a later
    // message would reach a destroyed object.
    ~Messages() { SetCommonMessageBox(nullptr); }
    std::vector<std::string> texts;
};

TEST(CTimeIntervalDlgTest, OkWritesTheValuesAndRefusesZero) {
    Messages messages;
    int hours = 2;
    int minutes = 10;
    CTimeIntervalDlg dialog;
    // The dialog keeps the two addresses and writes through them on acceptance, so both variables
    // are declared before it.
    dialog.SetInterval(&hours, &minutes, "(Please disable the target sleep mode.)");
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Time Interval Setting");
    auto* h = dialog.Control<QSpinBox>(CTimeIntervalDlg::IDC_HOURS);
    auto* m = dialog.Control<QSpinBox>(CTimeIntervalDlg::IDC_MINUTES);
    ASSERT_TRUE(h && m);
    EXPECT_EQ(h->value(), 2);
    EXPECT_EQ(m->value(), 10);
    EXPECT_EQ(dialog.Control<QLabel>(CTimeIntervalDlg::IDC_NOTE)->text(), "(Please disable the target sleep mode.)");
    h->setValue(0);
    m->setValue(0);
    // Zero hours with zero minutes is refused: the dialog stays open, one message appears and the
    // caller's values are untouched. Zero in one box alone is fine, as the 0 hours and 30 minutes
    // below show.
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], "Please specify the time interval.");
    EXPECT_EQ(hours, 2);
    m->setValue(30);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(hours, 0);
    EXPECT_EQ(minutes, 30);
}

TEST(CTimeIntervalDlgTest, CancelWritesNothingAndTheLimitsFitTheTimer) {
    int hours = 1;
    int minutes = 5;
    CTimeIntervalDlg dialog;
    dialog.SetInterval(&hours, &minutes, "");
    dialog.show();
    auto* h = dialog.Control<QSpinBox>(CTimeIntervalDlg::IDC_HOURS);
    auto* m = dialog.Control<QSpinBox>(CTimeIntervalDlg::IDC_MINUTES);
    // Both values differ from the 1 and 5 given at the start, so a write on cancel would show.
    h->setValue(7);
    m->setValue(8);
    dialog.reject();
    EXPECT_EQ(hours, 1);
    EXPECT_EQ(minutes, 5);
    EXPECT_EQ(h->minimum(), 0);
    EXPECT_EQ(m->minimum(), 0);
    // The spin box pulls a value outside its limits to the nearest one: -3 becomes 0 and 1000
    // becomes 596.
    h->setValue(-3);
    EXPECT_EQ(h->value(), 0);
    h->setValue(1000);
    EXPECT_EQ(h->value(), 596);
    // With the hours at 596 the minutes are limited to 31, so 59 is cut down. 596 hours are
    // 2145600000 ms and 31 minutes add 1860000, giving 2147460000; one more minute would pass the
    // 32-bit maximum of 2147483647.
    m->setValue(59);
    // 596 hours and the minutes still fit 32-bit milliseconds.
    const int64_t period = int64_t{h->value()} * 3600000 + int64_t{m->value()} * 60000;
    EXPECT_LE(period, INT32_MAX);
    EXPECT_EQ(m->value(), 31);
}

TEST(DSP_EditTest, ChangeMarkingDrawsChangedTextsRed) {
    // The second argument turns the marking on; the edit built further down without arguments has
    // it off.
    DSP_Edit marking(nullptr, true);
    marking.SetTextMarkChanged("Active");
    // The text went from empty to "Active", which counts as a change. Red is in the low byte of
    // the colour, as in a Windows COLORREF.
    EXPECT_EQ(marking.TextColor(), 0x0000FFu);
    // A difference in case alone does not count as a change, so the colour goes back to 0, yet the
    // new spelling is still shown.
    marking.SetTextMarkChanged("ACTIVE");
    EXPECT_EQ(marking.TextColor(), 0u);
    EXPECT_EQ(marking.text(), "ACTIVE");
    DSP_Edit plain;
    plain.SetTextMarkChanged("x");
    // Without marking the colour stays 0 although the text did change.
    EXPECT_EQ(plain.TextColor(), 0u);
    EXPECT_EQ(plain.text(), "x");
}

} // namespace
