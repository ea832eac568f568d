// The window helpers, driven headless (QT_QPA_PLATFORM=offscreen).
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QMainWindow>
#include <QScrollBar>
#include <QSplitter>
#include <QTableWidget>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CommonUiHelpers.h"
#include "FakeSysfs.h"
#include "QtTestEnvironment.h"
#include "SerialPorts.h"

namespace {
// Rows run from 0 to 199, so this value also serves as the first row number outside the table.
constexpr int kRows = 200;

// Counts a row as selected when at least one of its cells is, and returns the rows in ascending
// order.
std::vector<int> SelectedRows(const QAbstractItemView& list) {
    std::vector<int> rows;
    for (int r = 0; r < list.model()->rowCount(); ++r)
        if (list.selectionModel()->rowIntersectsSelection(r, {}))
            rows.push_back(r);
    return rows;
}

// A shown table of 200 rows, about a dozen of them visible.
struct TableFixture : testing::Test {
    // The scroll mode is a parameter so that the derived fixture can run the same table with pixel
    // scrolling.
    explicit TableFixture(QAbstractItemView::ScrollMode mode = QAbstractItemView::ScrollPerItem)
        : table(kRows, 2) {
        for (int r = 0; r < kRows; ++r)
            table.setItem(r, 0, new QTableWidgetItem(QString::number(r)));
        table.setSelectionBehavior(QAbstractItemView::SelectRows);
        table.setVerticalScrollMode(mode);
        table.resize(300, 260);
        table.show();
        // Lets Qt finish the layout; the rectangles and scroll values read by the tests depend on
        // it.
        QApplication::processEvents();
    }
    QModelIndex Row(int r) const { return table.model()->index(r, 0); }
    // In viewport coordinates: a row scrolled out above has a negative top.
    QRect RectOf(int r) const { return table.visualRect(Row(r)); }
    int Height() const { return table.viewport()->height(); }
    // QRect::bottom() is the last pixel inside the rectangle, hence the strict comparison with the
    // height.
    bool FullyVisible(int r) const { return RectOf(r).top() >= 0 && RectOf(r).bottom() < Height(); }
    // Counts rows in the per-item mode and pixels in the per-pixel mode.
    int Scroll() const { return table.verticalScrollBar()->value(); }
    int CurrentRow() const { return table.selectionModel()->currentIndex().row(); }
    void ScrollToTop(int r) {
        table.scrollTo(Row(r), QAbstractItemView::PositionAtTop);
        QApplication::processEvents();
    }
    // Adds to the selection without clearing it and leaves the current index where it is, so tests
    // can set the two apart.
    void Select(std::initializer_list<int> rows) {
        for (int r : rows)
            table.selectionModel()->select(Row(r), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QTableWidget table;
};

// With pixel scrolling a row can stop at an exact offset, which lets a test compare positions for
// equality.
struct PixelTableFixture : TableFixture {
    PixelTableFixture() : TableFixture(QAbstractItemView::ScrollPerPixel) {}
};

TEST_F(TableFixture, SelectTopItemReplacesSelectionWithTopVisibleRow) {
    Select({3, 80});
    // NoUpdate moves the current index without touching the selection. Selection and focus both
    // start away from row 50, so the helper has to move both.
    table.selectionModel()->setCurrentIndex(Row(80), QItemSelectionModel::NoUpdate);
    ScrollToTop(50);
    ListCtrlSelectTopItem(&table);
    EXPECT_EQ(SelectedRows(table), std::vector<int>{50});
    EXPECT_EQ(CurrentRow(), 50);
}

TEST(ListCtrlEmpty, HelpersLeaveEmptyOrNullListsAlone) {
    QTableWidget table(0, 1);
    table.show();
    ListCtrlSelectTopItem(&table);
    ListCtrlSelectAndCenter(&table, 0);
    ListCtrlSelectAndScroll(&table, 0, 0);
    EXPECT_FALSE(table.selectionModel()->hasSelection());
    // Position 0 means that there is no selected row, or none left.
    EXPECT_EQ(ListCtrlGetFirstSelectedItemPosition(&table), 0);
    ListCtrlSelectTopItem(nullptr);
    ListCtrlSelectAndCenter(nullptr, 0);
    ListCtrlSelectAndScroll(nullptr, 0, 0);
    // Starts at a value other than 0 so that the reset by the call can be seen.
    int position = 1;
    EXPECT_EQ(ListCtrlGetNextSelectedItem(nullptr, position), -1);
    EXPECT_EQ(position, 0);
}

TEST_F(TableFixture, SelectAndCenterScrollsFarRowToTheMiddle) {
    Select({1, 2});
    ListCtrlSelectAndCenter(&table, 150);
    EXPECT_EQ(SelectedRows(table), std::vector<int>{150});
    EXPECT_EQ(CurrentRow(), 150);
    ASSERT_TRUE(FullyVisible(150));
    // Per-item scrolling stops at row boundaries, so the middle is met only to within one row
    // height.
    EXPECT_LE(std::abs(RectOf(150).center().y() - Height() / 2), RectOf(150).height());
}

TEST_F(TableFixture, SelectAndCenterLeavesVisibleRowWhereItIs) {
    ScrollToTop(40);
    const int before = Scroll();
    // Row 42 is two rows below the top and already in view, so the scroll value must not change.
    ListCtrlSelectAndCenter(&table, 42);
    EXPECT_EQ(Scroll(), before);
    EXPECT_EQ(SelectedRows(table), std::vector<int>{42});
}

TEST_F(TableFixture, SelectAndCenterOutsideTheListOnlyClears) {
    ScrollToTop(40);
    // The nearest invalid rows on both sides, -1 and 200. The old selection goes, but the view
    // stays.
    for (int row : {-1, kRows}) {
        Select({41, 45});
        const int before = Scroll();
        ListCtrlSelectAndCenter(&table, row);
        EXPECT_FALSE(table.selectionModel()->hasSelection()) << row;
        EXPECT_EQ(Scroll(), before) << row;
    }
}

TEST_F(TableFixture, SelectAndScrollNearRowsCentreTheScrolledRow) {
    // Focus is put on row 7 first, to show below that this helper, unlike
    // ListCtrlSelectAndCenter(), leaves it there.
    table.selectionModel()->setCurrentIndex(Row(7), QItemSelectionModel::NoUpdate);
    Select({7});
    // The first number is the row to scroll to, the second the row to select. They are close
    // enough for both to be in view with row 100 centred.
    ListCtrlSelectAndScroll(&table, 100, 102);
    EXPECT_EQ(SelectedRows(table), std::vector<int>{102});
    EXPECT_EQ(CurrentRow(), 7); // the focus row is not moved
    ASSERT_TRUE(FullyVisible(100));
    EXPECT_LE(std::abs(RectOf(100).center().y() - Height() / 2), RectOf(100).height());
}

TEST_F(TableFixture, SelectAndScrollWithoutSelectionOnlyScrolls) {
    Select({7});
    // A selected row of -1 selects nothing, but the earlier selection of row 7 is still cleared.
    ListCtrlSelectAndScroll(&table, 100, -1);
    EXPECT_FALSE(table.selectionModel()->hasSelection());
    EXPECT_TRUE(FullyVisible(100));
}

TEST_F(PixelTableFixture, SelectAndScrollKeepsFarSelectedRow35PixelsInside) {
    // Rows 100 and 180 do not fit into the view together, so the selected row wins and row 100 is
    // not centred.
    ListCtrlSelectAndScroll(&table, 100, 180); // below: its bottom 35 px above the view's bottom
    // Adding 1 turns the last pixel into the edge below the row. In a view 220 pixels high that
    // edge would be at 185.
    EXPECT_EQ(RectOf(180).bottom() + 1, Height() - 35);
    ListCtrlSelectAndScroll(&table, 100, 20); // above: its top 35 px below the view's top
    EXPECT_EQ(RectOf(20).top(), 35);
    EXPECT_EQ(SelectedRows(table), std::vector<int>{20});
}

TEST_F(TableFixture, SelectAndScrollPerItemKeepsFarSelectedRowInside) {
    ListCtrlSelectAndScroll(&table, 100, 180);
    const QRect below = RectOf(180);
    // The view can only stop at whole rows here, so the 35 pixels are a minimum; the next check
    // limits the excess to less than one row.
    EXPECT_LE(below.bottom() + 1, Height() - 35);
    EXPECT_GT(below.bottom() + 1, Height() - 35 - below.height());
    ListCtrlSelectAndScroll(&table, 100, 20);
    EXPECT_GE(RectOf(20).top(), 35);
    EXPECT_LT(RectOf(20).top(), 35 + RectOf(20).height());
}

std::vector<int> WalkSelection(const QAbstractItemView& list) {
    std::vector<int> rows;
    int position = ListCtrlGetFirstSelectedItemPosition(&list);
    // The size limit ends the walk after 201 rows at the latest, so a position that never became 0
    // would fail a test instead of hanging it.
    while (position != 0 && rows.size() <= kRows)
        rows.push_back(ListCtrlGetNextSelectedItem(&list, position));
    return rows;
}

TEST(ListCtrlNextSelected, WalksSelectedRowsInOrder) {
    QListWidget list;
    for (int r = 0; r < 60; ++r)
        list.addItem(QString::number(r));
    // In this mode selecting one item keeps the others selected.
    list.setSelectionMode(QAbstractItemView::MultiSelection);
    EXPECT_TRUE(WalkSelection(list).empty());
    // Selected out of order, because the walk has to follow the row order and not the order of
    // selection.
    for (int r : {50, 4, 3, 10, 59})
        list.item(r)->setSelected(true);
    EXPECT_EQ(WalkSelection(list), (std::vector<int>{3, 4, 10, 50, 59}));
    int position = 61; // past the list
    EXPECT_EQ(ListCtrlGetNextSelectedItem(&list, position), -1);
    EXPECT_EQ(position, 0);
}

TEST(ListCtrlNextSelected, CountsRowsWithASelectedCell) {
    QTableWidget table(10, 3);
    table.setSelectionBehavior(QAbstractItemView::SelectItems);
    // Single cells away from the first column, so a check of column 0 alone would miss both rows.
    table.selectionModel()->select(table.model()->index(6, 2), QItemSelectionModel::Select);
    table.selectionModel()->select(table.model()->index(2, 1), QItemSelectionModel::Select);
    EXPECT_EQ(WalkSelection(table), (std::vector<int>{2, 6}));
}

TEST(FillComPortCombo, ShowsDevicePathsWithPortNumbers) {
    FakeSysfs sys;
    sys.AddPlainPort("ttyS0");
    sys.AddUsbPort("ttyACM0", "1-1", "0e8d", "2000", 0, 1, "cdc_acm");
    sys.AddUsbPort("ttyUSB1", "1-2", "067b", "2303", 0, 1, "pl2303", true);
    std::vector<int> ports;
    // The fake directories replace the system's own, so the result does not depend on the ports of
    // the machine.
    EnumComPorts(ports, nullptr, sys.sys, sys.dev);
    QComboBox combo;
    FillComPortCombo(&combo, ports);
    std::vector<std::pair<std::string, int>> items;
    for (int i = 0; i < combo.count(); ++i)
        items.emplace_back(combo.itemText(i).toStdString(), combo.itemData(i).toInt());
    // The number follows from the device name: ttyS0 gives 0, ttyUSB1 gives 1000 + 1 and ttyACM0
    // gives 2000 + 0. The items are in number order although ttyACM0 was added before ttyUSB1.
    const std::vector<std::pair<std::string, int>> expected = {
        {"/dev/ttyS0", 0}, {"/dev/ttyUSB1", 1001}, {"/dev/ttyACM0", 2000}};
    EXPECT_EQ(items, expected);
}

TEST(IsWindowVisibleSafe, NullHiddenAndShownWidgets) {
    EXPECT_EQ(IsWindowVisibleSafe(nullptr), 0);
    QWidget parent;
    auto* child = new QWidget(&parent);
    EXPECT_EQ(IsWindowVisibleSafe(&parent), 0);
    EXPECT_EQ(IsWindowVisibleSafe(child), 0);
    // Showing the parent also shows a child that was not hidden explicitly.
    parent.show();
    EXPECT_EQ(IsWindowVisibleSafe(&parent), 1);
    EXPECT_EQ(IsWindowVisibleSafe(child), 1);
    child->hide();
    EXPECT_EQ(IsWindowVisibleSafe(child), 0);
}

TEST(GetAppMainWnd, RegisteredWindowElseTopLevelMainWindowOnUiThreadOnly) {
    // Holds only while no main window exists and none is registered, so tests must not leave
    // either behind.
    EXPECT_EQ(GetAppMainWnd(), nullptr);
    QWidget plain;
    QMainWindow first;
    // With nothing registered, the main window is found among the top-level widgets and the plain
    // widget is passed over.
    EXPECT_EQ(GetAppMainWnd(), &first);
    auto second = std::make_unique<QMainWindow>();
    SetAppMainWnd(second.get());
    EXPECT_EQ(GetAppMainWnd(), second.get());
    // Preset to a window so that the null checked below can only come from the call in the thread.
    QMainWindow* fromThread = &first;
    std::thread([&fromThread] { fromThread = GetAppMainWnd(); }).join();
    EXPECT_EQ(fromThread, nullptr);
    second.reset(); // a destroyed registered window is forgotten
    EXPECT_EQ(GetAppMainWnd(), &first);
    // Clears the registration, which outlives this test.
    SetAppMainWnd(nullptr);
}

TEST(SetWindowFont, GivesTheWidgetTheFont) {
    QWidget widget;
    QFont font = widget.font();
    // Size and weight both change, so the comparison cannot succeed with the widget's default
    // font.
    font.setPointSize(font.pointSize() + 7);
    font.setBold(true);
    SetWindowFont(&widget, font, true);
    EXPECT_EQ(widget.font(), font);
    SetWindowFont(nullptr, font);
}

TEST(GetParentFrameLowerPane, FindsPaneBelowTheViewsSplitter) {
    QSplitter rows(Qt::Vertical);
    auto* holder = new QWidget;
    // The view is not a pane itself but sits inside one, so the search has to climb its parents up
    // to the splitter.
    auto* view = new QWidget(holder);
    auto* lower = new QWidget;
    rows.addWidget(holder);
    rows.addWidget(lower);
    EXPECT_EQ(GetParentFrameLowerPane(view), lower);

    QSplitter frame(Qt::Vertical);
    auto* top = new QWidget;
    // The lower pane is a splitter in turn; the result is then its first pane, not the splitter.
    auto* columns = new QSplitter(Qt::Horizontal);
    auto* left = new QWidget;
    columns->addWidget(left);
    columns->addWidget(new QWidget);
    frame.addWidget(top);
    frame.addWidget(columns);
    EXPECT_EQ(GetParentFrameLowerPane(top), left);

    // A single pane has nothing below it, and a widget outside any splitter has no pane at all.
    QSplitter single(Qt::Vertical);
    auto* alone = new QWidget;
    single.addWidget(alone);
    QWidget loose;
    EXPECT_EQ(GetParentFrameLowerPane(alone), nullptr);
    EXPECT_EQ(GetParentFrameLowerPane(&loose), nullptr);
    EXPECT_EQ(GetParentFrameLowerPane(nullptr), nullptr);
}

TEST(FitTextWithEllipsis, MeasuresWithFontMetrics) {
    const QFontMetrics metrics(QApplication::font());
    const char* text = "a fairly long line of trace text";
    const int full = metrics.horizontalAdvance(QString::fromUtf8(text));
    // The last argument is taken off the width: full + 4 leaves exactly the full text width, which
    // still counts as fitting.
    EXPECT_EQ(FitTextWithEllipsis(metrics, text, full + 4, 4), text);
    const std::string fitted = FitTextWithEllipsis(metrics, text, full / 2, 4);
    // Guarantees at least one character before the dots and keeps size() - 3 from wrapping around
    // below.
    ASSERT_GT(fitted.size(), 3u);
    EXPECT_EQ(fitted.substr(fitted.size() - 3), "...");
    EXPECT_EQ(std::strncmp(fitted.c_str(), text, fitted.size() - 3), 0);
    EXPECT_LE(metrics.horizontalAdvance(QString::fromStdString(fitted)) + 4, full / 2);
}
} // namespace
