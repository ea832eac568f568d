#pragma once
// The row window of a trace list view: the list control never holds more
// than a window of the view's rows. base is the row shown as item 0, total
// the number of rows; the window follows a capture in steps and moves when
// a row near or past one of its ends is shown.
//
// The sizes are parameters. A list control whose cost grows with its item
// count (Qt's views keep per-item geometry in int pixels and per-item
// records) takes them scaled down with FitTo; the ratios stay.
//
// Invariant: 0 <= base <= total and 0 <= item count <= window.
#include <cstdint>
#include <functional>

class VirtualListControl;

struct RowWindowSizes {
    int64_t window = 100000000;
    int64_t step = 50000000;
    int64_t margin = 5000000;
    // The sizes scaled down (window, step and margin in the same ratio) so
    // that the window holds at most maxItems; unchanged when they fit.
    RowWindowSizes FitTo(int64_t maxItems) const;
    bool operator==(const RowWindowSizes&) const = default;
};

class RowWindow {
public:
    explicit RowWindow(VirtualListControl& list, RowWindowSizes sizes = {});

    int64_t Base() const { return base_; }
    int64_t Total() const { return total_; }
    int64_t ItemCount() const { return count_; }
    const RowWindowSizes& Sizes() const { return sizes_; }
    // Set while the view selects a row itself: display requests are not
    // answered.
    bool Frozen() const { return frozen_; }

    // The view's rows changed (new records, refilter, reset); follow: the
    // view scrolls with the capture. True when the base moved.
    bool SetRecordCount(int64_t total, bool follow);
    // Moves the window when row is near or past one of its ends; true when
    // it moved (the list then shows row).
    bool EnsureRowInWindow(int64_t row);
    // Selects one row and brings it into view; rows outside the view are
    // ignored (false).
    bool SelectRow(int64_t row);
    // Selects focus (none when -1) and shows first..focus.
    bool SelectRowPair(int64_t first, int64_t focus);
    // The row of the first visible item.
    int64_t TopRow() const;

    // The item of a row, -1 outside the window; the row of an item.
    int64_t ItemOfRow(int64_t row) const;
    int64_t RowOfItem(int64_t item) const { return base_ + item; }

    // Runs after every SelectRow and SelectRowPair with the row selected
    // (the view's followers: the time panel of the main layer-1 view).
    void SetMovedCallback(std::function<void(int64_t row)> moved) { moved_ = std::move(moved); }

private:
    VirtualListControl& list_;
    RowWindowSizes sizes_;
    int64_t base_ = 0;
    int64_t total_ = 0;
    int64_t count_ = 0;
    bool frozen_ = false;
    std::function<void(int64_t)> moved_;
};
