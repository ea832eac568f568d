/*
 * Selects, scrolls and walks the rows of item views, finds the main window and the lower pane of a
 * split frame, and fits text to a pixel width. The list functions turn row numbers into indexes
 * through RowIndex, which gives an invalid index for a row outside the list, and they treat
 * selecting and scrolling as separate steps. A walk over the selection keeps its whole state in
 * the caller's position, which is row + 1 so that 0 can mean the end.
 */
#include "CommonUiHelpers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QItemSelectionModel>
#include <QMainWindow>
#include <QPointer>
#include <QScrollBar>
#include <QSplitter>
#include <QThread>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string_view>

#include "CommonHelpers.h"

namespace {
// Rows stay this many pixels inside the view when scrolled to.
constexpr int kScrollInset = 35;

int RowCount(const QAbstractItemView* list) {
    const QAbstractItemModel* model = list ? list->model() : nullptr;
    return model ? model->rowCount(list->rootIndex()) : 0;
}

QModelIndex RowIndex(const QAbstractItemView* list, int row) {
    if (row < 0 || row >= RowCount(list))
        return {};
    return list->model()->index(row, 0, list->rootIndex());
}

// Clears every selected row and the focus row.
void ClearSelectionAndFocus(QAbstractItemView* list) {
    if (QItemSelectionModel* sel = list->selectionModel()) {
        sel->clearSelection();
        sel->clearCurrentIndex();
    }
}

void SelectRow(QAbstractItemView* list, const QModelIndex& index, bool focus) {
    QItemSelectionModel* sel = list->selectionModel();
    if (!sel)
        return;
    // Adds to the selection instead of replacing it, so callers clear the old one first. Rows
    // extends it over all columns.
    sel->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    if (!focus)
        return;
    // A new current row would scroll itself into view; the callers scroll.
    const bool autoScroll = list->hasAutoScroll();
    list->setAutoScroll(false);
    // NoUpdate moves only the current index; the selection made above stays as it is.
    sel->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    list->setAutoScroll(autoScroll);
}

bool IsFullyVisible(const QAbstractItemView* list, const QModelIndex& index) {
    const QRect rect = list->visualRect(index);
    // QRect::bottom() is top + height - 1, so a row whose bottom is 199 still fits a viewport 200
    // pixels high.
    return rect.isValid() && rect.top() >= 0 && rect.bottom() < list->viewport()->height();
}

// Scrolls the row to the middle unless it is fully visible, keeping the
// horizontal position.
void CenterUnlessVisible(QAbstractItemView* list, const QModelIndex& index) {
    if (IsFullyVisible(list, index))
        return;
    // scrollTo also brings column 0 of the row into view, which would move a view that is scrolled
    // sideways.
    QScrollBar* horizontal = list->horizontalScrollBar();
    const int x = horizontal->value();
    list->scrollTo(index, QAbstractItemView::PositionAtCenter);
    horizontal->setValue(x);
}

// Distance in pixels from the row's top to the next row's top (grid lines
// included), the row's height at the list's end.
int RowPitch(const QAbstractItemView* list, const QModelIndex& index) {
    const QRect rect = list->visualRect(index);
    const QModelIndex next = RowIndex(list, index.row() + 1);
    if (next.isValid())
        return list->visualRect(next).top() - rect.top();
    const QModelIndex previous = RowIndex(list, index.row() - 1);
    // The last row has no next row to measure against, so the distance from the row above is used;
    // a single row gives its own height.
    return previous.isValid() ? rect.top() - list->visualRect(previous).top() : rect.height();
}

// Scrolls the view down by a signed number of pixels (up when negative).
void ScrollByPixels(QAbstractItemView* list, int pixels, int rowHeight) {
    QScrollBar* bar = list->verticalScrollBar();
    // A pitch of zero or less takes this branch too, which keeps it from becoming the divisor
    // below.
    if (list->verticalScrollMode() == QAbstractItemView::ScrollPerPixel || rowHeight <= 0) {
        bar->setValue(bar->value() + pixels);
        return;
    }
    // In per-item mode the bar counts rows, so the pixels are rounded up to whole rows: 45 pixels
    // at a pitch of 20 give (45 + 19) / 20 = 3. Rounding down could stop short of the distance
    // asked for.
    const int rows = (std::abs(pixels) + rowHeight - 1) / rowHeight;
    bar->setValue(bar->value() + (pixels < 0 ? -rows : rows));
}

// Position (row + 1) of the first selected row below row, 0 when none.
int NextSelectedPosition(const QAbstractItemView* list, int row) {
    const QItemSelectionModel* sel = list ? list->selectionModel() : nullptr;
    if (!sel)
        return 0;
    const QModelIndex root = list->rootIndex();
    int next = INT_MAX;
    // Selection ranges come in no particular row order, so the smallest candidate of all of them
    // is kept.
    for (const QItemSelectionRange& range : sel->selection()) {
        if (range.parent() != root || range.bottom() <= row)
            continue;
        // A range that begins at or above row is entered just below it: for rows 2 to 6 and row 4
        // the candidate is 5, returned as position 6.
        next = std::min(next, std::max(range.top(), row + 1));
    }
    return next == INT_MAX ? 0 : next + 1;
}
} // namespace

void ListCtrlSelectTopItem(QAbstractItemView* list) {
    if (!list)
        return;
    ClearSelectionAndFocus(list);
    // Where no item lies, indexAt gives an invalid index with row -1, and RowIndex rejects it. A
    // hit in another column of a sideways scrolled view becomes column 0 here.
    const QModelIndex top = RowIndex(list, list->indexAt(QPoint(0, 0)).row());
    if (top.isValid())
        SelectRow(list, top, true);
}

void ListCtrlSelectAndCenter(QAbstractItemView* list, int row) {
    if (!list)
        return;
    ClearSelectionAndFocus(list);
    const QModelIndex index = RowIndex(list, row);
    if (!index.isValid())
        return;
    SelectRow(list, index, true);
    CenterUnlessVisible(list, index);
}

void ListCtrlSelectAndScroll(QAbstractItemView* list, int scrollRow, int selectRow) {
    if (!list)
        return;
    // Only the selection is cleared; the focus row stays where it was.
    if (QItemSelectionModel* sel = list->selectionModel())
        sel->clearSelection();
    const QModelIndex selected = RowIndex(list, selectRow);
    if (selected.isValid())
        SelectRow(list, selected, false);
    const QModelIndex scrolled = RowIndex(list, scrollRow);
    if (!scrolled.isValid())
        return;
    CenterUnlessVisible(list, scrolled);
    if (!selected.isValid())
        return;
    const int height = list->viewport()->height();
    const int rowHeight = RowPitch(list, scrolled);
    const int pageRows = rowHeight > 0 ? height / rowHeight : 0;
    // With a viewport of 400 pixels and a pitch of 20 a page is 20 rows, so a selected row up to
    // 10 rows from scrollRow gets no second scroll.
    if (std::abs(selectRow - scrollRow) <= pageRows / 2)
        return;
    // Read after the centring, because visualRect is relative to the current scroll position. In a
    // viewport of 400 pixels, a top of 10 scrolls up by 25, and a bottom of 419 scrolls down by
    // 420 - 365 = 55.
    const QRect rect = list->visualRect(selected);
    if (rect.top() < kScrollInset)
        ScrollByPixels(list, rect.top() - kScrollInset, rowHeight);
    else if (rect.bottom() + 1 > height - kScrollInset)
        ScrollByPixels(list, rect.bottom() + 1 - (height - kScrollInset), rowHeight);
}

int ListCtrlGetFirstSelectedItemPosition(const QAbstractItemView* list) {
    return NextSelectedPosition(list, -1);
}

int ListCtrlGetNextSelectedItem(const QAbstractItemView* list, int& position) {
    const int row = position - 1;
    // Position 0 gives row -1 and ends the walk. A null list has a row count of 0, so it ends here
    // as well.
    if (row < 0 || row >= RowCount(list)) {
        position = 0;
        return -1;
    }
    // The next position is found before the row is handed out, so the caller can deselect the
    // returned row without losing its place.
    position = NextSelectedPosition(list, row);
    return row;
}

int IsWindowVisibleSafe(const QWidget* window) {
    return window && window->isVisible() ? 1 : 0;
}

namespace {
// The QPointer turns null when the window is destroyed, so GetAppMainWnd then falls back to its
// search instead of returning a dangling pointer.
QPointer<QMainWindow>& RegisteredMainWindow() {
    static QPointer<QMainWindow> window;
    return window;
}
} // namespace

void SetAppMainWnd(QMainWindow* window) {
    RegisteredMainWindow() = window;
}

QMainWindow* GetAppMainWnd() {
    const QCoreApplication* app = QCoreApplication::instance();
    // Widgets may be used only on the application's thread, and a plain QCoreApplication has none,
    // hence the cast.
    if (!app || QThread::currentThread() != app->thread() || !qobject_cast<const QApplication*>(app))
        return nullptr;
    if (QMainWindow* window = RegisteredMainWindow())
        return window;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<QMainWindow*>(widget))
            return window;
    }
    return nullptr;
}

void SetWindowFont(QWidget* window, const QFont& font, bool redraw) {
    if (!window)
        return;
    window->setFont(font);
    if (redraw)
        window->update();
}

QWidget* GetParentFrameLowerPane(QWidget* view) {
    for (QWidget* w = view ? view->parentWidget() : nullptr; w; w = w->parentWidget()) {
        auto* splitter = qobject_cast<QSplitter*>(w);
        if (!splitter || splitter->orientation() != Qt::Vertical)
            continue;
        // The nearest vertical splitter decides: with a single pane the answer is null, and
        // splitters further up are not tried.
        if (splitter->count() < 2)
            return nullptr;
        QWidget* pane = splitter->widget(1);
        if (auto* columns = qobject_cast<QSplitter*>(pane);
            columns && columns->orientation() == Qt::Horizontal)
            return columns->count() > 0 ? columns->widget(0) : nullptr;
        return pane;
    }
    return nullptr;
}

const char* FitTextWithEllipsis(const QFontMetrics& metrics, const char* text, int width, int margin) {
    return FitTextWithEllipsis(
        [&metrics](std::string_view part) {
            // The part is a view that need not end in a zero byte, so its length is passed along.
            return metrics.horizontalAdvance(
                QString::fromUtf8(part.data(), static_cast<qsizetype>(part.size())));
        },
        text, width, margin);
}
