/*
 * Shows a trace list of any length in a Qt table that holds only a window of its rows. The core's
 * RowWindow decides which rows are loaded and calls back into this view to resize, select and
 * scroll; a table item plus shownBase_ gives the row in the whole list. The visible scroll bar
 * spans all rows, while the table's own hidden bar moves within the window. syncing_ keeps the two
 * bars from answering each other, and windowMoving_ mutes selection reports while items are
 * renumbered. Find next runs in timed slices from the event loop.
 */
#include "CTraceListView.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <climits>

#include "CFindDlg.h"
#include "CGotoDlg.h"
#include "CommonDialog.h"
#include "ControlChooser.h"
#include "FindAllFlags.h"
#include "FindHistory.h"
#include "RowSelectionHeader.h"
#include "BandedScrollBar.h"
#include "RowTableView.h"
#include "TraceListCore.h"
#include "TraceListHost.h"
#include "TraceListModel.h"
#include "TraceRecordSource.h"
#include "TraceRowDelegate.h"

namespace {

// The host of a view without one: the program's message boxes; questions in
// a window-modal box whose answer comes from the event loop.
class QtTraceListHost : public TraceListHost {
public:
    explicit QtTraceListHost(QWidget* owner) : owner_(owner) {}
    void ShowMessage(const std::string& text) override { ShowDialogMessage(text); }
    // Returns at once; the answer arrives later from the event loop. Closing the box in another
    // way than with Yes counts as no. The box deletes itself when closed.
    void AskYesNo(const std::string& text, std::function<void(bool)> answer) override {
        auto* box = new QMessageBox(QMessageBox::Question, QString::fromUtf8(kMessageCaption),
                                    QString::fromStdString(text), QMessageBox::Yes | QMessageBox::No, owner_);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::WindowModal);
        QObject::connect(box, &QMessageBox::finished, box,
                         [answer = std::move(answer)](int result) { answer(result == QMessageBox::Yes); });
        box->open();
    }

private:
    QWidget* owner_;
};

// Pixels a focus row keeps from the edge when a pair is shown.
constexpr int kPairEdgePixels = 35;

} // namespace

// Qt places rows by int pixel positions, so the window must not be taller than INT_MAX pixels. At
// 20 pixels a row that allows 2147483647 / 20 - 1 = 107374181 items, and kMaxTableItems may lower
// it further.
RowWindowSizes CTraceListView::SizesForRowHeight(int rowHeight) {
    const int64_t byPixels = INT_MAX / std::max(1, rowHeight) - 1;
    return RowWindowSizes{}.FitTo(std::min(kMaxTableItems, byPixels));
}

CTraceListView::CTraceListView(TraceViewKind kind, int32_t key, TraceRecordSource* source,
                               TraceListHost* host, QWidget* parent)
    : QWidget(parent) {
    if (!host) {
        defaultHost_ = std::make_unique<QtTraceListHost>(this);
        host = defaultHost_.get();
    }
    table_ = new RowTableView(this);
    // The row height is fixed here because the core's window size depends on it, and the paging
    // arithmetic divides by it.
    rowHeight_ = table_->fontMetrics().height() + 4;
    // The core receives this view as its list control and may call it from now on, which is why
    // SetItemCount tolerates a model that does not exist yet.
    core_ = std::make_unique<TraceListCore>(kind, key, source, *host, *this, SizesForRowHeight(rowHeight_));
    model_ = new TraceListModel(*core_, this);
    table_->setModel(model_);
    if (source) {
        for (int c = 0; c < source->ColumnCount(); ++c) {
            // The column is recognised by its title. Without one, indexColumn_ stays negative and
            // FitIndexColumn does nothing.
            if (source->ColumnTitle(c) == "Index") {
                indexColumn_ = c;
                break;
            }
        }
    }
    table_->setItemDelegate(new TraceRowDelegate(table_));

    QHeaderView* rows = table_->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(rowHeight_);
    table_->setHorizontalHeader(new RowSelectionHeader(*table_->horizontalHeader(), table_));
    QHeaderView* columns = table_->horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setStretchLastSection(true);
    // Widths set by the view itself run under syncing_ and are not passed on to the host as a
    // user's change.
    connect(columns, &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        if (!syncing_)
            core_->Host().ColumnWidthChanged(column, width);
    });
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Scrolling per item makes the value of the table's own bar an item number. TopItem and each
    // setValue on that bar depend on this. Hiding the bar leaves its value and range working.
    table_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->setWordWrap(false);
    table_->setShowGrid(false);
    table_->setTabKeyNavigation(false);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);

    bar_ = new BandedScrollBar(Qt::Vertical, this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(table_);
    layout->addWidget(bar_);

    findTimer_ = new QTimer(this);
    // A zero-length single shot lets painting and input run between two slices of a search;
    // RunFindSlice starts it again while there is more to do.
    findTimer_->setSingleShot(true);
    findTimer_->setInterval(0);
    connect(findTimer_, &QTimer::timeout, this, [this] { RunFindSlice(); });
    core_->SetFindNextResumed([this] { findTimer_->start(); });

    connect(bar_, &QScrollBar::valueChanged, this, [this](int value) {
        if (!syncing_)
            OnBarMoved(value);
    });
    connect(table_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (!syncing_)
            OnTableScrolled();
    });
    table_->installEventFilter(this);
    table_->viewport()->installEventFilter(this);
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { OnContextMenu(at); });
    // One user action can raise both signals, so OnSelectionChanged may run twice for it. While
    // the window moves, the same rows merely get new item numbers, and nothing is reported.
    auto selectionChanged = [this] {
        if (!windowMoving_)
            OnSelectionChanged();
    };
    // Connected only after setModel, because setting a model gives the table a new selection
    // model.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, selectionChanged);
    connect(table_->selectionModel(), &QItemSelectionModel::currentChanged, this, selectionChanged);
    Refresh(false);
}

TraceListHost& CTraceListView::Host() const {
    return core_->Host();
}

int64_t CTraceListView::CurrentRow() const {
    if (!table_)
        return -1;
    // shownBase_ is used and not the window's base: it belongs to the items the table holds now,
    // while the window may already have moved on.
    const QModelIndex current = table_->selectionModel()->currentIndex();
    return current.isValid() ? shownBase_ + current.row() : -1;
}

std::string CTraceListView::CopyText(int64_t row) {
    return core_->RowText(row);
}

CTraceListView::~CTraceListView() {
    findTimer_->stop();
    // The table goes first (it may still ask the model), then the workers
    // are stopped and joined with the view's core.
    QTableView* table = table_;
    // Cleared before the delete, so that a call arriving during the teardown meets the null checks
    // and not a half-destroyed table.
    table_ = nullptr;
    table->viewport()->removeEventFilter(this);
    table->removeEventFilter(this);
    delete table;
    core_.reset();
}

// ---------------------------------------------------------------- rows

void CTraceListView::Refresh(bool follow) {
    core_->Refresh(follow);
    SyncScrollBar();
    FitIndexColumn();
}

// Widens the index column when the largest number no longer fits; it never narrows it, and it
// leaves a hidden or zero-width column alone. With 12000 rows and record numbers no higher than
// 11999, room is made for five digits plus the padding.
void CTraceListView::FitIndexColumn() {
    if (!table_ || indexColumn_ < 0 || table_->horizontalHeader()->isSectionHidden(indexColumn_))
        return;
    const int64_t total = core_->Window().Total();
    if (total <= 0)
        return;
    // Rows and record numbers both ascend: the last row holds the largest.
    const int64_t largest = std::max(total - 1, core_->RecordOfRow(total - 1));
    const int digits = static_cast<int>(std::to_string(largest).size());
    // The cells' margins (6 pixels each side) and the comment mark's room.
    constexpr int kIndexPadding = 32;
    const int needed =
        table_->fontMetrics().horizontalAdvance(QString(digits, QLatin1Char('0'))) + kIndexPadding;
    const int width = table_->columnWidth(indexColumn_);
    if (width <= 0 || width >= needed)
        return;
    syncing_ = true;
    table_->horizontalHeader()->resizeSection(indexColumn_, needed);
    syncing_ = false;
}

void CTraceListView::ScrollToEnd() {
    Refresh(true);
    RowWindow& window = core_->Window();
    const int64_t last = window.Total() - 1;
    if (last < 0)
        return;
    // The window may move here, so its base is read only afterwards to turn the row into an item.
    window.EnsureRowInWindow(last);
    EnsureItemVisible(last - window.Base());
}

// Starts the list anew: unlike a window move in SetItemCount, no selection or current row is
// carried over.
void CTraceListView::ResetRows(bool follow) {
    core_->ResetRows(follow);
    if (model_)
        model_->Reset(static_cast<int>(core_->Window().ItemCount()));
    shownBase_ = core_->Window().Base();
    if (table_)
        table_->doItemsLayout();
    SyncScrollBar();
    FitIndexColumn();
}

void CTraceListView::SetColors(std::function<QColor(int32_t)> foreground,
                               std::function<QColor(int32_t)> background) {
    model_->SetColors(std::move(foreground), std::move(background));
}

void CTraceListView::SetColumnWidths(const std::vector<int32_t>& widths) {
    syncing_ = true;
    for (size_t i = 0; i < widths.size(); ++i) {
        // A width of zero or less leaves that column as it is.
        if (widths[i] > 0)
            table_->horizontalHeader()->resizeSection(static_cast<int>(i), widths[i]);
    }
    syncing_ = false;
}

// Counts whole rows only: a viewport of 305 pixels with rows of 20 gives 15. The result is at
// least 1, so that paging still advances in a tiny or vanished table.
int64_t CTraceListView::VisibleRows() const {
    if (!table_)
        return 1;
    return std::max(1, table_->viewport()->height() / std::max(1, rowHeight_));
}

int64_t CTraceListView::TopItem() const {
    if (!table_ || model_->rowCount() == 0)
        return 0;
    return std::clamp<int64_t>(table_->verticalScrollBar()->value(), 0, model_->rowCount() - 1);
}

int64_t CTraceListView::TopRow() const {
    return core_->Window().TopRow();
}

bool CTraceListView::IsItemFullyVisible(int64_t item) const {
    const int64_t top = TopItem();
    return item >= top && item < top + VisibleRows();
}

// ---------------------------------------------------------------- the list control

void CTraceListView::SetItemCount(int64_t count, bool moved) {
    if (!model_ || !table_)
        return;
    // The old flag values are restored at the end and not simply cleared, because this can run
    // inside a scroll or selection step that has already set them.
    const bool wasSyncing = syncing_;
    syncing_ = true;
    const bool wasMoving = windowMoving_;
    windowMoving_ = true;
    const int items = static_cast<int>(std::clamp<int64_t>(count, 0, INT_MAX));
    if (moved) {
        // The selection and the current row stay on their rows where the new
        // window holds them.
        QItemSelectionModel* selection = table_->selectionModel();
        // Rows are noted with the old shownBase_ before the model is reset, since the reset
        // discards the selection and the base changes right after it.
        std::vector<std::pair<int64_t, int64_t>> ranges;
        for (const QItemSelectionRange& r : selection->selection())
            ranges.emplace_back(shownBase_ + r.top(), shownBase_ + r.bottom());
        const QModelIndex current = selection->currentIndex();
        const int64_t currentRow = current.isValid() ? shownBase_ + current.row() : -1;
        model_->Reset(items);
        shownBase_ = core_->Window().Base();
        QItemSelection kept;
        const int64_t end = shownBase_ + items - 1;
        for (const auto& [top, bottom] : ranges) {
            // Each range is cut to the rows the new window holds; one wholly outside is dropped.
            const int64_t a = std::max(top, shownBase_), b = std::min(bottom, end);
            if (a <= b && model_->columnCount() > 0)
                kept.select(model_->index(static_cast<int>(a - shownBase_), 0),
                            model_->index(static_cast<int>(b - shownBase_), model_->columnCount() - 1));
        }
        if (!kept.isEmpty())
            selection->select(kept, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // NoUpdate moves the current row without touching the selection restored above.
        if (currentRow >= shownBase_ && currentRow <= end)
            selection->setCurrentIndex(model_->index(static_cast<int>(currentRow - shownBase_), 0),
                                       QItemSelectionModel::NoUpdate);
    } else {
        model_->Resize(items);
    }
    // Laying out at once gives the table's bar its new range, so that a caller can set its value
    // straight afterwards without having it cut to the old range.
    table_->doItemsLayout();
    syncing_ = wasSyncing;
    windowMoving_ = wasMoving;
    SyncScrollBar();
}

void CTraceListView::EnsureItemVisible(int64_t item) {
    // Inside SelectRow the selection's own scrolling (centred unless fully
    // visible) places the row.
    if (!table_ || item < 0 || item >= model_->rowCount() || core_->Window().Frozen())
        return;
    const bool wasSyncing = syncing_;
    syncing_ = true;
    table_->scrollTo(model_->index(static_cast<int>(item), 0), QAbstractItemView::EnsureVisible);
    syncing_ = wasSyncing;
    SyncScrollBar();
}

// An item outside the table clears the selection but leaves the current item, so a current row
// does not imply a selected one.
void CTraceListView::SelectItemAlone(int64_t item) {
    if (item < 0 || item >= model_->rowCount()) {
        table_->selectionModel()->clearSelection();
        return;
    }
    table_->selectionModel()->setCurrentIndex(model_->index(static_cast<int>(item), 0),
                                              QItemSelectionModel::ClearAndSelect |
                                                  QItemSelectionModel::Rows);
}

// Does no scrolling of its own and does not set syncing_, so scrolling that the table does for its
// new current item is handled by OnTableScrolled.
void CTraceListView::KeepItemSelectedAlone(int64_t item) {
    if (table_)
        SelectItemAlone(item);
}

void CTraceListView::SelectItem(int64_t item) {
    if (!table_)
        return;
    const bool wasSyncing = syncing_;
    syncing_ = true;
    // Visibility before the selection: making the row current scrolls it in.
    const bool visible = IsItemFullyVisible(item);
    SelectItemAlone(item);
    if (item >= 0 && item < model_->rowCount() && !visible)
        table_->scrollTo(model_->index(static_cast<int>(item), 0), QAbstractItemView::PositionAtCenter);
    syncing_ = wasSyncing;
    SyncScrollBar();
}

// Selects only focus but scrolls so that first is in view too where the page allows it. A row
// outside the window's items is not scrolled to.
void CTraceListView::SelectItemPair(int64_t first, int64_t focus) {
    if (!table_)
        return;
    const bool wasSyncing = syncing_;
    syncing_ = true;
    const int64_t rows = model_->rowCount();
    SelectItemAlone(focus);
    const int64_t page = VisibleRows();
    // When the rows are more than half a page apart, focus goes near the edge away from first.
    // With 20-pixel rows and a page of 30, keep is (35 + 19) / 20 = 2; for first 100 and focus
    // 125, top is 125 - 30 + 1 + 2 = 98, and rows 98 to 127 show both.
    if (focus >= 0 && focus < rows && std::abs(focus - first) > page / 2) {
        const int64_t keep = (kPairEdgePixels + rowHeight_ - 1) / rowHeight_;
        const int64_t top = focus > first ? focus - page + 1 + keep : focus - keep;
        table_->verticalScrollBar()->setValue(static_cast<int>(std::clamp<int64_t>(top, 0, rows - 1)));
    } else {
        if (first >= 0 && first < rows)
            table_->scrollTo(model_->index(static_cast<int>(first), 0), QAbstractItemView::EnsureVisible);
        // Focus is scrolled to last, so it wins if both rows can't be shown.
        if (focus >= 0 && focus < rows)
            table_->scrollTo(model_->index(static_cast<int>(focus), 0), QAbstractItemView::EnsureVisible);
    }
    syncing_ = wasSyncing;
    SyncScrollBar();
}

// ---------------------------------------------------------------- scrolling

void CTraceListView::SyncScrollBar() {
    if (!bar_)
        return;
    const bool wasSyncing = syncing_;
    syncing_ = true;
    const int64_t total = core_->Window().Total();
    const int64_t page = VisibleRows();
    // The range comes before the value, because Qt cuts a value to the range in force.
    bar_->setRange(0, static_cast<int>(std::clamp<int64_t>(total - page, 0, INT_MAX)));
    bar_->setPageStep(static_cast<int>(std::min<int64_t>(page, INT_MAX)));
    bar_->setSingleStep(1);
    bar_->setValue(static_cast<int>(std::clamp<int64_t>(TopRow(), 0, INT_MAX)));
    syncing_ = wasSyncing;
}

// The bar's value is the row wanted at the top. A frozen window is in the middle of a selection
// and must not be moved.
void CTraceListView::OnBarMoved(int value) {
    RowWindow& window = core_->Window();
    if (window.Total() == 0 || window.Frozen())
        return;
    syncing_ = true;
    const int64_t top = value;
    window.EnsureRowInWindow(top);
    // The row just below the page is loaded as well, so the page can be filled. This may shift the
    // base again, which is why the base is read only on the next line.
    window.EnsureRowInWindow(std::min(window.Total() - 1, top + VisibleRows()));
    table_->verticalScrollBar()->setValue(static_cast<int>(std::max<int64_t>(0, top - window.Base())));
    syncing_ = false;
    SyncScrollBar();
    OnViewScrolled();
}

void CTraceListView::OnTableScrolled() {
    SyncScrollBar();
    OnViewScrolled();
    // Many scroll signals before the next event loop pass lead to one check. The delay also keeps
    // the window from replacing the table's items inside the table's own scroll handling.
    if (checkQueued_)
        return;
    checkQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        checkQueued_ = false;
        CheckWindow();
    });
}

void CTraceListView::CheckWindow() {
    RowWindow& window = core_->Window();
    if (!table_ || window.Total() == 0 || window.Frozen())
        return;
    // The top is taken as a row number before the window moves, so the same row can be put back at
    // the top afterwards.
    const int64_t top = TopRow();
    syncing_ = true;
    // The single | makes both calls run, where || would skip the second once the first had moved
    // the window. The top row comes last and so has the final say on where the window lies.
    const bool moved = window.EnsureRowInWindow(std::min(window.Total() - 1, top + VisibleRows())) |
                       window.EnsureRowInWindow(top);
    if (moved)
        table_->verticalScrollBar()->setValue(static_cast<int>(std::max<int64_t>(0, top - window.Base())));
    syncing_ = false;
    SyncScrollBar();
}

void CTraceListView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    SyncScrollBar();
}

// Tells the core which items are about to be drawn so that it can prepare them. It runs from the
// event filter on each paint of the viewport, before the table paints. The numbers are items of
// the window, not rows of the list.
void CTraceListView::HintVisibleRows() {
    const int rows = model_->rowCount();
    if (rows == 0)
        return;
    const int first = table_->rowAt(0);
    if (first < 0)
        return;
    int last = table_->rowAt(table_->viewport()->height() - 1);
    // rowAt gives -1 below the last row, so a page that is not full ends at the last item.
    if (last < 0)
        last = rows - 1;
    core_->CacheHint(first, last);
}

// Only a handled key press is swallowed. Paint and resize events go on to the table after the view
// has done its part.
bool CTraceListView::eventFilter(QObject* watched, QEvent* event) {
    if (table_ && watched == table_->viewport() && event->type() == QEvent::Paint)
        HintVisibleRows();
    else if (table_ && watched == table_->viewport() && event->type() == QEvent::Resize)
        SyncScrollBar(); // the page changed
    else if (table_ && watched == table_ && event->type() == QEvent::KeyPress &&
             HandleKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

bool CTraceListView::HandleKey(QKeyEvent* key) {
    // The keypad flag is removed so that Ctrl+Home and Ctrl+End work from the numeric keypad too.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (key->key() == Qt::Key_Escape) {
        AbortFind();
        return true;
    }
    if (key->key() == Qt::Key_F3 && (mods == Qt::NoModifier || mods == Qt::ShiftModifier)) {
        FindNext(mods == Qt::NoModifier);
        return true;
    }
    if (key->matches(QKeySequence::Copy)) {
        Copy();
        return true;
    }
    if (key->matches(QKeySequence::SelectAll)) {
        SelectAll();
        return true;
    }
    if (mods == Qt::ControlModifier) {
        switch (key->key()) {
        case Qt::Key_Home:
            // Goes by row number over the whole list, where the table's own handling would reach
            // only the first item of the window.
            SelectRow(0);
            return true;
        case Qt::Key_End:
            SelectRow(core_->Window().Total() - 1);
            return true;
        case Qt::Key_G:
            OnGoto();
            return true;
        case Qt::Key_F:
            OnFind();
            return true;
        default:
            break;
        }
    }
    return false;
}

// ---------------------------------------------------------------- selection

bool CTraceListView::SelectRow(int64_t row) {
    return core_->Window().SelectRow(row);
}

bool CTraceListView::SelectRowPair(int64_t first, int64_t focus) {
    return core_->Window().SelectRowPair(first, focus);
}

// Returns rows of the whole list in ascending order without duplicates, since Qt keeps ranges in
// no useful order. The table can select only items of the current window, so rows outside it are
// never included.
std::vector<int64_t> CTraceListView::SelectedRows() const {
    std::vector<int64_t> rows;
    if (!table_)
        return rows;
    for (const QItemSelectionRange& r : table_->selectionModel()->selection()) {
        for (int i = r.top(); i <= r.bottom(); ++i)
            rows.push_back(shownBase_ + i);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// Finds the lowest selected row from the range tops alone, without listing every row; -1 when
// nothing is selected.
int64_t CTraceListView::FirstSelectedRow() const {
    int64_t first = -1;
    if (!table_)
        return first;
    for (const QItemSelectionRange& r : table_->selectionModel()->selection()) {
        if (first < 0 || shownBase_ + r.top() < first)
            first = shownBase_ + r.top();
    }
    return first;
}

void CTraceListView::SelectAll() {
    // One range over the window's items; nothing is told per row.
    table_->selectAll();
}

// Copies only the first selected row, even when several are selected.
void CTraceListView::Copy() {
    const int64_t row = FirstSelectedRow();
    if (row < 0)
        return;
    const std::string text = CopyText(row);
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(QString::fromStdString(text));
}

// ---------------------------------------------------------------- find

void CTraceListView::FindNext(bool down) {
    if (core_->IsFindNextActive())
        return;
    // The list text search: only the first selected row stays selected
    // (row 0 when none is), the record search runs from it in slices, and
    // its end selects and centres the hit or says "Search string not found.".
    if (!core_->StartFindNext(FirstSelectedRow(), down))
        return;
    // Each search starts from the same small step, because the speed measured for the previous one
    // may not fit the new criteria.
    sliceRows_ = kFirstSliceRows;
    findTimer_->start();
}

bool CTraceListView::IsFindNextRunning() const {
    return core_->IsFindNextActive();
}

void CTraceListView::RunFindSlice() {
    QElapsedTimer clock;
    clock.start();
    const FindNextSearch::State state = core_->ContinueFindNext(sliceRows_);
    // At least 1, since the next slice size is divided by it.
    const int64_t elapsed = std::max<int64_t>(1, clock.nsecsElapsed());
    // Aim at kSliceMs per slice.
    const int64_t aim = static_cast<int64_t>(kSliceMs) * 1000000;
    // Scales the slice by aimed over measured time: 1000 rows that took twice the aim lead to 500
    // next. The lower bound of 256 keeps the search advancing when records are slow, and the upper
    // bound of 2^24 limits how long one misjudged slice can hold up the event loop.
    sliceRows_ = std::clamp<int64_t>(sliceRows_ * aim / elapsed, 256, int64_t{1} << 24);
    if (state == FindNextSearch::State::Running)
        findTimer_->start();
}

void CTraceListView::AbortFind() {
    core_->AbortFind();
}

// Turns a command id into the key press that does the same and sends it through HandleKey, so that
// menu and keyboard share one path. False means the id is unknown here or the key was not handled.
bool CTraceListView::RunCommand(int id) {
    int key = 0;
    Qt::KeyboardModifiers mods = Qt::ControlModifier;
    switch (id) {
    case 57636:
        key = Qt::Key_F;
        break;
    case 40170:
        key = Qt::Key_R;
        break;
    case 40102:
        key = Qt::Key_G;
        break;
    case 40022:
        key = Qt::Key_F3;
        mods = Qt::NoModifier;
        break;
    case 40056:
        key = Qt::Key_F3;
        mods = Qt::ShiftModifier;
        break;
    default:
        return false;
    }
    if (table_)
        table_->setFocus();
    QKeyEvent event(QEvent::KeyPress, key, mods);
    return HandleKey(&event);
}

void CTraceListView::EndSearches() {
    // The timer goes first, so that no queued slice continues a search the core has ended.
    findTimer_->stop();
    core_->EndSearches();
}

void CTraceListView::OnFind() {
    // The dialog is made once and kept, so its range fields survive from one use to the next.
    if (!findDlg_)
        findDlg_ = new CFindDlg(this);
    CFindDlg& dialog = *findDlg_;
    FindCriteria criteria = core_->Criteria();
    // A shared case setting, where there is one, takes precedence over the view's last criteria
    // and is written back after the search is confirmed.
    if (findSettings_.caseSensitive)
        criteria.caseSensitive = *findSettings_.caseSensitive != 0;
    dialog.SetSearchContext(FindAllIdleFlag(core_->Kind()).load(), criteria.caseSensitive,
                            criteria.down ? 1 : 0, criteria.text);
    if (findSettings_.history)
        dialog.SetHistory(findSettings_.history, kFindHistorySize);
    if (findSettings_.optionBits && findSettings_.chosenSim)
        dialog.SetSimContext(findSettings_.optionBits, findSettings_.chosenSim, findSettings_.simCount);
    // An empty list gives 0 here, not -1.
    dialog.SetLastIndex(static_cast<int>(std::clamp<int64_t>(core_->Window().Total() - 1, 0, INT_MAX)));
    const int result = GetControlChooser().RunDialog(dialog);
    // Cancelling leaves the criteria and the shared case setting untouched.
    if (result != CFindDlg::IDOK && result != CFindDlg::IDFINDALL)
        return;
    criteria.text = dialog.Text();
    criteria.caseSensitive = dialog.CaseSensitive();
    criteria.down = dialog.Direction() == 1;
    criteria.mode = FindMode::Text;
    if (findSettings_.caseSensitive)
        *findSettings_.caseSensitive = criteria.caseSensitive ? 1 : 0;
    // Set before either search starts, since both take the text and options from the core.
    core_->SetCriteria(criteria);
    if (result == CFindDlg::IDFINDALL)
        core_->StartFindAll(dialog.RangeFrom(), dialog.RangeTo());
    else
        FindNext(criteria.down);
}

void CTraceListView::OnGoto() {
    if (!gotoDlg_)
        gotoDlg_ = new CGotoDlg(this);
    // The dialog works in int, so a longer list is limited to INT_MAX rows.
    gotoDlg_->SetRange(static_cast<int>(std::min<int64_t>(core_->Window().Total(), INT_MAX)), true);
    if (GetControlChooser().RunDialog(*gotoDlg_) == QDialog::Accepted)
        SelectRow(gotoDlg_->Value());
}

// ---------------------------------------------------------------- save, copy, position

bool CTraceListView::SaveToText(const std::string& path) {
    return core_->SaveRowsToText(path, SelectedRows());
}

void CTraceListView::OnSaveToText() {
    // The rows are fixed before the dialog opens, so the file gets what was selected when the
    // command was given.
    const std::vector<int64_t> rows = SelectedRows();
    if (rows.empty()) {
        core_->SaveRowsToText({}, rows); // "No items were selected."
        return;
    }
    QFileDialog dialog(this, QStringLiteral("Save As"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({QStringLiteral("Text file (*.txt)"), QStringLiteral("All files (*.*)")});
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    if (GetControlChooser().RunDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    core_->SaveRowsToText(dialog.selectedFiles().first().toStdString(), rows);
}

bool CTraceListView::SaveToLog() {
    return core_->SaveRowsToLog(SelectedRows());
}

void CTraceListView::ReportPosition() {
    const int64_t total = core_->Window().Total();
    if (total == 0)
        return;
    const int64_t top = TopRow();
    // The middle row is limited to the last row: with 210 rows, top 200 and a page of 30, it is
    // 209 and not 215.
    const int64_t middle = std::min(total - 1, top + VisibleRows() / 2);
    int64_t selected = -1;
    const QModelIndex current = table_->selectionModel()->currentIndex();
    // The current row counts only while it is both selected and wholly in view; otherwise -1 is
    // reported. Ctrl+click can deselect a row and still leave it current.
    if (current.isValid() && table_->selectionModel()->isRowSelected(current.row(), QModelIndex()) &&
        IsItemFullyVisible(current.row()))
        selected = shownBase_ + current.row();
    core_->ReportPosition(middle, selected);
}
