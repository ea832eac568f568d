#pragma once
// The list control a row window drives: a list of items 0..count-1, item i
// showing the view's row base + i. The Qt list view implements it; tests
// record the calls.
#include <cstdint>

class VirtualListControl {
public:
    virtual ~VirtualListControl() = default;
    // The list holds count items. moved: the base changed, so every item now
    // shows another row and the whole list is painted again; otherwise items
    // were added or removed at the end only.
    virtual void SetItemCount(int64_t count, bool moved) = 0;
    // Scrolls the least needed to show the item.
    virtual void EnsureItemVisible(int64_t item) = 0;
    // Selects the item alone and gives it the focus; centres it vertically
    // when it is not fully visible.
    virtual void SelectItem(int64_t item) = 0;
    // Makes the item the only selected and current one without moving the
    // list (the row a find next starts from).
    virtual void KeepItemSelectedAlone(int64_t item) = 0;
    // Selects focus alone (nothing when -1) and shows first..focus: when
    // focus lies more than half a page from first, focus keeps 35 pixels
    // from the edge.
    virtual void SelectItemPair(int64_t first, int64_t focus) = 0;
    // The first visible item (0 for an empty list).
    virtual int64_t TopItem() const = 0;
};
