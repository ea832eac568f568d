/*
 * Maps a long range of rows onto a list control that holds only a slice of it, where item i stands
 * for row base + i. SetRecordCount and EnsureRowInWindow are what move the slice, and both hand
 * the new item count to the control. Selecting goes through EnsureRowInWindow first, because row -
 * base is a valid item only once the window covers the row.
 */
#include "RowWindow.h"

#include <algorithm>

#include "VirtualListControl.h"

RowWindowSizes RowWindowSizes::FitTo(int64_t maxItems) const {
    if (maxItems < 1 || window <= maxItems)
        return *this;
    RowWindowSizes s;
    s.window = maxItems;
    // Multiplied before dividing to keep the ratio in integers: the default sizes fitted to
    // 1,000,000 items give step 500,000 and margin 50,000.
    s.step = std::max<int64_t>(1, step * maxItems / window);
    s.margin = std::max<int64_t>(1, margin * maxItems / window);
    return s;
}

RowWindow::RowWindow(VirtualListControl& list, RowWindowSizes sizes) : list_(list), sizes_(sizes) {
    sizes_.window = std::max<int64_t>(1, sizes_.window);
    // A step of at least 1 lets the loop in SetRecordCount end, and one no larger than the window
    // keeps base from passing total there.
    sizes_.step = std::clamp<int64_t>(sizes_.step, 1, sizes_.window);
    sizes_.margin = std::clamp<int64_t>(sizes_.margin, 0, sizes_.window);
}

bool RowWindow::SetRecordCount(int64_t total, bool follow) {
    total = std::max<int64_t>(0, total);
    if (total == total_)
        return false;
    total_ = total;
    int64_t d = total - base_;
    if (d <= 0) {
        // Fewer rows than the base: the window starts again at row 0.
        const bool moved = base_ != 0;
        base_ = 0;
        count_ = std::min(total, sizes_.window);
        list_.SetItemCount(count_, true);
        return moved;
    }
    if (!follow) {
        count_ = std::min(sizes_.window, d);
        list_.SetItemCount(count_, false);
        return false;
    }
    bool moved = false;
    // With window 100, step 50 and total 230 from base 0, base goes to 50, 100, then 150, leaving
    // 80 items.
    while (d > sizes_.window) {
        base_ += sizes_.step;
        d = total - base_;
        moved = true;
    }
    count_ = d;
    list_.SetItemCount(count_, moved);
    list_.EnsureItemVisible(d - 1);
    return moved;
}

bool RowWindow::EnsureRowInWindow(int64_t row) {
    if (total_ <= 0)
        return false;
    row = std::clamp<int64_t>(row, 0, total_ - 1);
    int64_t base = base_;
    int64_t end = base_ + count_;
    // With window 100, step 50, margin 5 and total 250 at base 0, row 97 gives end 147 and base
    // 47, so the row becomes item 50.
    if (end - row < sizes_.margin && end < total_) {
        // Near or past the end of a window that does not reach the last row.
        end = std::min(total_, row + sizes_.step);
        base = std::max<int64_t>(0, end - sizes_.window);
    } else if (row - base_ < sizes_.margin && base_ > 0) {
        // Near or before the start of a window that does not begin at 0.
        base = std::max<int64_t>(0, row - sizes_.step);
        end = std::min(total_, base + sizes_.window);
    }
    const bool moved = base != base_;
    base_ = base;
    if (moved || end - base != count_) {
        count_ = end - base;
        list_.SetItemCount(count_, moved);
    }
    if (!moved)
        return false;
    list_.EnsureItemVisible(row - base_);
    return true;
}

bool RowWindow::SelectRow(int64_t row) {
    if (row < 0 || row >= total_)
        return false;
    frozen_ = true;
    EnsureRowInWindow(row);
    list_.SelectItem(row - base_);
    frozen_ = false;
    // Called after the freeze is lifted, so the callback sees Frozen() as false.
    if (moved_)
        moved_(row);
    return true;
}

bool RowWindow::SelectRowPair(int64_t first, int64_t focus) {
    const int64_t shown = focus >= 0 ? focus : first;
    if (shown < 0 || shown >= total_)
        return false;
    frozen_ = true;
    EnsureRowInWindow(shown);
    // The window was placed for the focus row, so first may lie outside it and is then clamped to
    // the nearest end item.
    list_.SelectItemPair(std::clamp<int64_t>(first - base_, 0, std::max<int64_t>(0, count_ - 1)),
                         focus >= 0 ? focus - base_ : -1);
    frozen_ = false;
    if (moved_)
        moved_(shown);
    return true;
}

int64_t RowWindow::TopRow() const {
    return list_.TopItem() + base_;
}

int64_t RowWindow::ItemOfRow(int64_t row) const {
    return row >= base_ && row < base_ + count_ ? row - base_ : -1;
}
