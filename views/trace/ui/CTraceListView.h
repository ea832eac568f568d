#pragma once
// The base of the trace list views: a widget that any frame or worksheet
// can hold, with a table of uniform rows over the view's list of records
// and a scroll bar over the whole list. The table holds only the row
// window; the scroll bar, the keys and the jumps move the window. Rows are
// decoded on demand: before the table paints, the view hints the visible
// rows to the item cache.
//
// Keys: F3 / Shift+F3 find next / previous with the last criteria, Escape
// aborts find next and find all, Ctrl+C copies the first selected row's
// line, Ctrl+A selects every item of the window (one selection range),
// Ctrl+Home / Ctrl+End jump to the first / last row, Ctrl+G asks for a row,
// Ctrl+F opens the find dialog.
//
// Find next runs in slices between turns of the event loop (no nested
// loop); a slice lasts about ten milliseconds.
#include <QColor>
#include <QPoint>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "RowWindow.h"
#include "TraceViewTypes.h"
#include "VirtualListControl.h"

class CFindDlg;
class CGotoDlg;
class QScrollBar;
class QTableView;
class QTimer;
class TraceListCore;
class TraceListHost;
class TraceListModel;
class TraceRecordSource;

// The find settings the application keeps for a view kind (all optional):
// the history, the case option, the option bits and SIM of the find dialog.
struct TraceFindSettings {
    std::vector<std::string>* history = nullptr;
    int32_t* caseSensitive = nullptr;
    int32_t* optionBits = nullptr;
    int32_t* chosenSim = nullptr;
    int simCount = 1;
};

class CTraceListView : public QWidget, public VirtualListControl {
public:
    // The largest window the Qt table holds: it keeps a record per item and
    // int pixel positions, so the window's sizes are scaled down to this.
    static constexpr int64_t kMaxTableItems = 1000000;
    // Rows a find-next slice starts with; later slices aim at kSliceMs.
    static constexpr int64_t kFirstSliceRows = 4096;
    static constexpr int kSliceMs = 10;

    // host null: message boxes of the application, nothing else.
    CTraceListView(TraceViewKind kind, int32_t key, TraceRecordSource* source, TraceListHost* host = nullptr,
                   QWidget* parent = nullptr);
    ~CTraceListView() override;

    TraceListCore& Core() { return *core_; }
    QTableView* Table() const { return table_; }
    QScrollBar* RowScrollBar() const { return bar_; }
    TraceListModel* Model() const { return model_; }
    int RowHeight() const { return rowHeight_; }
    // The window sizes that fit a row height (the default sizes scaled).
    static RowWindowSizes SizesForRowHeight(int rowHeight);

    // Rows changed (capture, refilter); follow: keep the last row in view.
    void Refresh(bool follow);
    // The document reset the view's rows.
    void ResetRows(bool follow);
    // Takes the list's length and shows its last row (auto-scroll).
    void ScrollToEnd();
    // The "Index" column (-1: none) is kept wide enough for the largest
    // index the list shows; a narrower width grows, a wider one stays.
    int IndexColumn() const { return indexColumn_; }
    void FitIndexColumn();
    void SetFindSettings(const TraceFindSettings& settings) { findSettings_ = settings; }
    void SetColors(std::function<QColor(int32_t)> foreground, std::function<QColor(int32_t)> background);
    // Column widths (HDN_ENDTRACK stores them through the host).
    void SetColumnWidths(const std::vector<int32_t>& widths);

    // Absolute rows.
    bool SelectRow(int64_t row);
    bool SelectRowPair(int64_t first, int64_t focus);
    int64_t TopRow() const;
    int64_t VisibleRows() const;
    // The selected rows, ascending; the first one (-1 when none).
    std::vector<int64_t> SelectedRows() const;
    int64_t FirstSelectedRow() const;

    // Commands.
    void FindNext(bool down);
    bool IsFindNextRunning() const;
    void AbortFind();
    // The view closes: its searches end (TraceListCore::EndSearches).
    void EndSearches();
    // A main-menu command the view's keys stand for: Find (57636, Ctrl+F),
    // Find by Filter (40170, Ctrl+R), Go To (40102, Ctrl+G), Find Next and
    // Previous (40022 F3, 40056 Shift+F3), run as the view runs that key.
    // False when the view does not take it.
    bool RunCommand(int id);
    // The find dialog: find next (OK) or find all (button 3) with its range.
    // The view keeps its find and go-to dialogs, so the ranges stay.
    void OnFind();
    // The go-to dialog (index mode).
    void OnGoto();
    void Copy();
    void SelectAll();
    // Save to text asks for the file; save to log hands the records on.
    void OnSaveToText();
    bool SaveToText(const std::string& path);
    bool SaveToLog();
    void ReportPosition();

    // VirtualListControl (items of the window).
    void SetItemCount(int64_t count, bool moved) override;
    void EnsureItemVisible(int64_t item) override;
    void SelectItem(int64_t item) override;
    void KeepItemSelectedAlone(int64_t item) override;
    void SelectItemPair(int64_t first, int64_t focus) override;
    int64_t TopItem() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    // Hooks of the views built on this one. HandleKey: true when the key
    // was taken (the default handles the keys listed above).
    virtual bool HandleKey(class QKeyEvent* key);
    // The selection or the current row changed (not while the window moves).
    virtual void OnSelectionChanged() {}
    // The rows shown moved (scroll bar, wheel, keys).
    virtual void OnViewScrolled() {}
    // The context menu was asked for at a point of the table's viewport.
    virtual void OnContextMenu(const QPoint& position) { (void)position; }
    // The text Ctrl+C copies for a row.
    virtual std::string CopyText(int64_t row);
    // The host the view was made with (or its default).
    TraceListHost& Host() const;
    // The absolute row of the current item, -1 when none.
    int64_t CurrentRow() const;

private:
    void HintVisibleRows();
    void SyncScrollBar();
    void OnBarMoved(int value);
    void OnTableScrolled();
    void CheckWindow();
    void RunFindSlice();
    void SelectItemAlone(int64_t item);
    bool IsItemFullyVisible(int64_t item) const;

    std::unique_ptr<TraceListHost> defaultHost_;
    std::unique_ptr<TraceListCore> core_;
    TraceListModel* model_ = nullptr;
    QTableView* table_ = nullptr;
    QScrollBar* bar_ = nullptr;
    QTimer* findTimer_ = nullptr;
    int rowHeight_ = 20;
    int64_t shownBase_ = 0;
    int64_t sliceRows_ = kFirstSliceRows;
    bool syncing_ = false;
    bool windowMoving_ = false;
    bool checkQueued_ = false;
    int indexColumn_ = -1;
    TraceFindSettings findSettings_;
    CFindDlg* findDlg_ = nullptr;
    CGotoDlg* gotoDlg_ = nullptr;
};
