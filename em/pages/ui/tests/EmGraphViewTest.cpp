// The engineering-mode graph offscreen: the painting of a crafted history
// read by pixels, the Add/Remove dialog, the cursor's messages to the other
// graphs and views, the saved state of a re-opened graph, and a SIM switch.
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>

#include "CEmGraphConfigDlg.h"
#include "CEmGraphView.h"
#include "EMInfoDecoder.h"
#include "EmHistoryMap.h"
#include "EmScrollStore.h"
#include "QtTestEnvironment.h"
#include "SettingsTypes.h"
#include "TraceSyncToken.h"
#include "WorksheetLists.h"

namespace {

constexpr uint64_t kGraphViewT0 = 134000000000000000ull; // a moment in 2025

// The view gets a pointer to this store through its links, and the map lives inside the store, so
// the store has to outlive the view.
struct GraphViewStore : EmScrollStore {
    WindowMap map;
    WindowMap* CurrentMap() override { return &map; }
};

// Keeps a copy of each token instead of passing it on, so a test can count the tokens and unpack
// them afterwards.
struct RecordingSyncSender : TraceSyncSender {
    std::vector<TraceSyncToken> tokens;
    void SendSyncToken(const TraceSyncToken& token) override { tokens.push_back(token); }
};

// x 0 to last; item 5 label "10700/33" at -300000, item 2 "Max BLER" at 500.
EmHistoryMap GraphViewHistory(int32_t last, const std::string& cellLabel = "10700/33") {
    // Both samples of a step share the frame number 5000 + x and the time, and so share one x
    // position. The end is inclusive: last = 400 gives 401 positions, and the model's LastX is
    // then 400.
    EmHistoryMap h;
    for (int32_t x = 0; x <= last; ++x) {
        const uint64_t t = kGraphViewT0 + static_cast<uint64_t>(x) * EmHistoryMap::kTicksPerFrame;
        h.Append(5000 + x, t, -300000, 5, cellLabel);
        h.Append(5000 + x, t, 500, 2, "Max BLER");
    }
    return h;
}

// The views made here keep pointers to the rig's decoders, store, saved graphs and sender, and
// their callbacks capture this. A test therefore declares the rig before its views, so that the
// views are destroyed first, and the rig must not be copied or moved while a view lives.
struct GraphViewRig {
    EMInfoDecoder sim1, sim2;
    GraphViewStore store;
    std::map<int32_t, EmGraphConfig> saved;
    RecordingSyncSender sync;
    std::vector<std::pair<int32_t, int32_t>> cursorPosts;
    bool tdd = false;

    GraphViewRig() {
        // The two histories differ in length and in the cell label, so a test can tell from LastX
        // or from a label which decoder is plotted.
        sim1.ReplaceHistory(GraphViewHistory(1000));
        sim2.ReplaceHistory(GraphViewHistory(400, "9800/7"));
    }
    std::unique_ptr<CEmGraphView> Make(int32_t viewId = 0x10000, int index = 0) {
        auto view = std::make_unique<CEmGraphView>();
        CEmGraphView::Links links;
        links.store = &store;
        links.savedGraphs = &saved;
        links.sync = &sync;
        links.cursorMoved = [this](int32_t id, int32_t x) { cursorPosts.emplace_back(id, x); };
        links.tdd = [this] { return tdd; };
        // The links are set before the source is attached, because the restore that follows the
        // attaching reads the saved graphs through them.
        view->SetLinks(links);
        view->resize(1070, 670);
        // Shown before the second resize, so that the difference between the view and its viewport
        // can be measured with the scroll bars in place. The viewport ends at 1050 x 650: 50
        // pixels left of the plot, 800 for the plot and 200 for the legend column.
        view->show();
        // A plot of 800 x 600 pixels, whatever the scroll bars take.
        view->resize(QSize(1050, 650) + (view->size() - view->viewport()->size()));
        view->AttachSource({&sim1, &sim2}, viewId, index);
        QApplication::processEvents(); // the posted restore
        return view;
    }
};

// Answers the dialog: item by name, action, shape, style.
CEmGraphView::DialogRunner GraphViewAnswer(const char* item, int action, int shape = 0, int style = 0) {
    // The runner captures by value, but of the item it copies just the pointer, so the name must
    // outlive the runner; a string literal does. An item the dialog does not offer gives false and
    // leaves the dialog unanswered.
    return [=](CEmGraphConfigDlg& dlg) {
        const int index = dlg.Items()->findText(QString::fromLatin1(item));
        if (index < 0)
            return false;
        dlg.Items()->setCurrentIndex(index);
        // The button ids are the numeric values of the action, shape and line style, so the enum
        // values passed by the tests select the buttons directly.
        dlg.ActionGroup()->button(action)->setChecked(true);
        dlg.ShapeGroup()->button(shape)->setChecked(true);
        dlg.LineStyleGroup()->button(style)->setChecked(true);
        dlg.accept();
        return true;
    };
}

void GraphViewAdd(CEmGraphView& view, const char* item, int shape = 0, int style = 0) {
    // The runner stays installed after the command, so a later opening of the dialog gets the same
    // answer unless a test sets another one.
    view.SetDialogRunner(GraphViewAnswer(item, CEmGraphConfigDlg::kAdd, shape, style));
    view.OnCommand(CEmGraphView::kCmdAddRemove);
}

void GraphViewClick(CEmGraphView& view, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(view.viewport(), button, {}, at);
}

QColor GraphViewPixel(const QImage& image, int x, int y) {
    return image.pixelColor(x, y);
}

TEST(EmGraphViewTest, DialogOffersItemsByTheTddFlag) {
    for (bool tdd : {true, false}) {
        CEmGraphConfigDlg dlg(tdd);
        // The longer TDD list is not simply the other one with additions: "Squal of Serving Cell"
        // is missing from it, as the last check shows.
        EXPECT_EQ(dlg.Items()->count(), tdd ? 28 : 22);
        EXPECT_EQ(dlg.Items()->currentIndex(), 0);
        EXPECT_EQ(dlg.Items()->itemData(0).toInt(), 5);
        EXPECT_EQ(dlg.Action(), CEmGraphConfigDlg::kAdd);
        EXPECT_EQ(dlg.Shape(), 0);
        EXPECT_EQ(dlg.LineStyle(), 0);
        EXPECT_EQ(dlg.Items()->findText("DL ADM Pool 1") >= 0, tdd);
        EXPECT_EQ(dlg.Items()->findText("Squal of Serving Cell") >= 0, !tdd);
    }
}

TEST(EmGraphViewTest, PaintingOfTwoItemsByPixels) {
    GraphViewRig rig;
    auto view = rig.Make();
    GraphViewAdd(*view, "Max BLER", static_cast<int>(EmGraphMarkerShape::Rect));
    GraphViewAdd(*view, "RSCP of Active Set", static_cast<int>(EmGraphMarkerShape::Rect));
    const QSize size = view->viewport()->size();
    ASSERT_EQ(size, QSize(1050, 650));
    // The click below needs the result of this painting, so the order of painting, clicking and
    // painting again matters.
    view->Render(size); // the labels' states come with the first painting
    // The cursor by a click at x 300 (x 1000 at zoom 0.25), 200 pixels above the axis.
    GraphViewClick(*view, {300, 420});
    const QImage image = view->Render(size);
    // A reference to the live model, so the checks at the end see the state left by the click and
    // the second painting.
    EmGraphModel& m = view->Model();
    ASSERT_EQ(m.PlotWidth(), 800);
    // Item 5 was added last and is the selected one; the red colour expected below depends on
    // that.
    ASSERT_EQ(m.SelectedId(), 5);
    // The y of the x-axis: with a plot 600 pixels high its top is at 20. A value is placed by its
    // share of the item's range, counted upwards from here.
    const int bottom = 620;
    // RSCP -300000 of -491520 .. -102400: selected, so red.
    const int rscpY = bottom - static_cast<int>((-300000.0 + 491520) * 600 / 389120);
    // Pixel 175 is 125 right of the plot's left edge, which at zoom 0.25 is sample 500. The
    // value's height is 191520 * 600 / 389120 = 295 after truncation, so y is 325, five rows below
    // the other item's 320.
    EXPECT_EQ(GraphViewPixel(image, 50 + 125, rscpY), QColor(255, 0, 0));
    // Max BLER 500 of 0 .. 1000 in the label's own colour.
    const uint32_t c = EmGraphLabelColor("Max BLER", 2);
    EXPECT_EQ(
        GraphViewPixel(image, 50 + 125, bottom - 300),
        QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>(c >> 16)));
    // The axes in black, the cursor lines in blue.
    EXPECT_EQ(GraphViewPixel(image, 400, bottom), QColor(Qt::black));
    EXPECT_EQ(GraphViewPixel(image, 50, 100), QColor(Qt::black));
    // The upright cursor line stands at the clicked x 300, the level one at y 620 - 200 = 420.
    // Both are probed away from the curves, which end at x 300.
    EXPECT_EQ(GraphViewPixel(image, 300, 40), QColor(0, 0, 255));
    EXPECT_EQ(GraphViewPixel(image, 700, bottom - 200), QColor(0, 0, 255));
    // The legend: the remove box of the first series (item 2) and the "+" box.
    EXPECT_EQ(GraphViewPixel(image, 852 + 1, 20 + 1), QColor(Qt::black));
    EXPECT_EQ(GraphViewPixel(image, 852 + 7, 20 - 7), QColor(Qt::black));
    // The legend rows read the values at the cursor.
    const auto& labels = m.Series().at(5).labels;
    // Asserted first, because at() would throw on a missing label.
    ASSERT_EQ(labels.count("10700/33"), 1u);
    EXPECT_EQ(labels.at("10700/33").value, -300000);
    EXPECT_EQ(labels.at("10700/33").sampleX, 1000);
}

TEST(EmGraphViewTest, CursorGoesToTheOtherGraphsAndViews) {
    GraphViewRig rig;
    auto a = rig.Make(0x10000);
    auto b = rig.Make(0x10001);
    GraphViewAdd(*a, "Max BLER");
    // Pixel 250 is 200 right of the plot's left edge, and 200 / 0.25 gives x 800, the position
    // expected in the post and in the token's time.
    GraphViewClick(*a, {250, 300});
    ASSERT_EQ(rig.cursorPosts.size(), 1u);
    EXPECT_EQ(rig.cursorPosts[0], std::make_pair(0x10000, 800));
    ASSERT_EQ(rig.sync.tokens.size(), 1u);
    uint32_t low = 0, high = 0;
    // The token carries the 64-bit time as two 32-bit halves, joined again below.
    ASSERT_TRUE(rig.sync.tokens[0].GetItem(SyncToken_Struct::kLocalTime, low, high));
    EXPECT_EQ(rig.sync.tokens[0].items.size(), 1u);
    EXPECT_EQ((uint64_t{high} << 32) | low, kGraphViewT0 + 800 * EmHistoryMap::kTicksPerFrame);
    // The other graph takes the posted cursor and keeps its height.
    const int32_t height = b->Model().CursorY();
    EXPECT_EQ(b->OnGraphCursor(800), 1);
    EXPECT_EQ(b->Model().CursorX(), 800);
    EXPECT_EQ(b->Model().CursorY(), height);
    // Below the plot: nothing is sent.
    GraphViewClick(*a, {250, 640});
    EXPECT_EQ(rig.sync.tokens.size(), 1u);
}

TEST(EmGraphViewTest, ReopenedGraphGetsItemsAndZoomNotItsCursor) {
    GraphViewRig rig;
    {
        auto view = rig.Make(0x10002);
        GraphViewAdd(*view, "Max BLER", static_cast<int>(EmGraphMarkerShape::Cross),
                     static_cast<int>(EmGraphLineStyle::Edge));
        GraphViewAdd(*view, "RSCP of Active Set");
        view->ZoomIn();
        // After one zoom step from 0.25 to 0.5 this click sets the cursor to x 200 / 0.5 = 400. It
        // has to differ from 0, or the later check could not show that the cursor is not restored.
        GraphViewClick(*view, {250, 300});
        // Called while the view still exists; the saved entry in the rig outlives the view and is
        // what the next view with this id starts from.
        view->OnStoreState();
    }
    ASSERT_EQ(rig.saved.count(0x10002), 1u);
    // Each entry is item, shape and line style, where Cross and Edge both have the value 3 and the
    // defaults are 0.
    EXPECT_EQ(rig.saved[0x10002].items, (std::set<EmGraphItem>{{2, 3, 3}, {5, 0, 0}}));
    auto again = rig.Make(0x10002);
    EXPECT_EQ(again->Model().Zoom(), 0.5f);
    ASSERT_EQ(again->Model().Series().size(), 2u);
    EXPECT_EQ(again->Model().Series().at(2).shape, EmGraphMarkerShape::Cross);
    EXPECT_EQ(again->Model().CursorX(), 0);
    // Another number has nothing saved.
    auto other = rig.Make(0x10003);
    EXPECT_TRUE(other->Model().Series().empty());
}

TEST(EmGraphViewTest, SimSwitchPlotsTheOtherDecodersSamples) {
    GraphViewRig rig;
    auto view = rig.Make();
    GraphViewAdd(*view, "RSCP of Active Set");
    // The labels of a series are filled by painting, so each look at them in this test comes after
    // a Render.
    view->Render(view->viewport()->size());
    EXPECT_EQ(view->Model().Series().at(5).labels.count("10700/33"), 1u);
    view->SelectDecoder(1);
    EXPECT_EQ(view->Decoder(), &rig.sim2);
    EXPECT_EQ(view->Model().LastX(), 400);
    view->Render(view->viewport()->size());
    const auto& labels = view->Model().Series().at(5).labels;
    EXPECT_EQ(labels.count("9800/7"), 1u);
    EXPECT_EQ(labels.count("10700/33"), 0u);
    // Two decoders are attached, so index 2 is out of range and selects none.
    view->SelectDecoder(2);
    EXPECT_EQ(view->Decoder(), nullptr);
    // At (50, 100) a graph with a history has its black y-axis, so white here means that not even
    // the axes are drawn.
    const QImage blank = view->Render(view->viewport()->size());
    EXPECT_EQ(blank.pixelColor(50, 100), QColor(Qt::white)) << "no history: nothing painted";
    EXPECT_EQ(view->Model().Series().size(), 1u) << "items stay";
}

TEST(EmGraphViewTest, ContextMenuAndRemoval) {
    GraphViewRig rig;
    auto view = rig.Make();
    // Made without a parent, so the unique_ptr is the menu's owner; the submenu is reached through
    // its action.
    std::unique_ptr<QMenu> menu(view->MakeContextMenu(nullptr));
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions()[1]->text(), "Scroll");
    EXPECT_TRUE(menu->actions()[1]->isChecked());
    EXPECT_EQ(menu->actions()[2]->text(), "Unit of X-axis");
    // Triggering a checkable action flips it, so following the newest sample goes from on to off.
    menu->actions()[1]->trigger();
    EXPECT_FALSE(view->Model().FollowNewest());
    QMenu* unit = menu->actions()[2]->menu();
    ASSERT_NE(unit, nullptr);
    EXPECT_TRUE(unit->actions()[0]->isChecked());
    unit->actions()[1]->trigger();
    EXPECT_TRUE(view->Model().UseLocalTime());
    GraphViewAdd(*view, "Max BLER");
    GraphViewAdd(*view, "RSCP of Active Set");
    // Installing the runner does not open the dialog; the click below does, and the removal is its
    // answer.
    view->SetDialogRunner(GraphViewAnswer("RSCP of Active Set", CEmGraphConfigDlg::kRemove));
    // A click in the top 20 pixels of the legend column opens the dialog.
    GraphViewClick(*view, {900, 10});
    EXPECT_EQ(view->Model().Series().count(5), 0u);
    // The removed item was the selected one, so the selection passes to the item that remains.
    EXPECT_EQ(view->Model().SelectedId(), 2);
}

TEST(EmGraphViewTest, NothingHappensBeforeASourceIsAttached) {
    // Neither links nor a source are set, so the click, the zoom, the timer and the painting must
    // each cope with having no decoder.
    CEmGraphView view;
    view.resize(1070, 670);
    GraphViewClick(view, {300, 300});
    view.ZoomIn();
    view.OnTimer(122);
    EXPECT_EQ(view.Model().Zoom(), EmGraphModel::kInitialZoom);
    EXPECT_EQ(view.Model().CursorX(), 0);
    EXPECT_EQ(view.Render(QSize(100, 100)).pixelColor(50, 50), QColor(Qt::white));
}

} // namespace
