#pragma once
// A floor look-up of a keyed table (SegmentedArray::GetFloorValue) for keys
// that come near one another, as the records of a run ask for them: the
// entry found last is kept (SegmentedArray::FindFloorIndexNear's hint), and
// the table is searched again only for a key outside it and the next one.
// The hint is the cursor's own, or one its owner keeps between reads. The
// table must not change while a cursor is in use (its owner holds the
// store's lock for the run).
#include <cstdint>

#include "SegmentedArray.h"

template <class Entry> class FloorCursor {
public:
    using Value = typename SegmentedArray<Entry>::Value;

    explicit FloorCursor(const SegmentedArray<Entry>& table) : table_(table), hint_(&own_) {}
    FloorCursor(const SegmentedArray<Entry>& table, int64_t& hint) : table_(table), hint_(&hint) {}
    FloorCursor(const FloorCursor&) = delete;
    FloorCursor& operator=(const FloorCursor&) = delete;

    // table.GetFloorValue(key).
    Value Get(int32_t key) {
        if (table_.TableCount() <= 0)
            return table_.DefaultValue();
        const int64_t i = table_.FindFloorIndexNear(key, *hint_);
        if (i < 0 || i >= table_.Count())
            return table_.DefaultValue();
        return table_.At(i).value;
    }

private:
    const SegmentedArray<Entry>& table_;
    int64_t own_ = -1;
    int64_t* hint_;
};
