#pragma once
// The decoded-record cache of a trace list view: 2048 row slots made with
// the view, the next free slot, and an index from record number to slot.
// Before the view paints it hints the rows it is about to show; a hint that
// would take the cache past 1000 records clears it first. Rows outside a
// hint are decoded by the caller into a temporary.
//
// The index is an open-addressing table sized for the slots, so a hint
// allocates nothing once the slots' strings have grown.
#include <cstdint>
#include <vector>

#include "TraceViewTypes.h"

class TraceRecordSource;

class ItemCache {
public:
    static constexpr int kSlots = 2048;
    // A hint clears the cache when fewer than its rows are left below this.
    static constexpr int kHintRecords = 1000;

    ItemCache();

    // Rows fromRow..toRow of the list of key: the records not yet cached are
    // read into the next free slots (a failed or throwing read takes no
    // slot); filling stops when every slot is used. Returns the number of
    // records read.
    int Hint(int64_t fromRow, int64_t toRow, TraceRecordSource& source, int32_t key);
    // The cached row of a record, or null.
    const TraceRow* Find(int64_t record) const;
    // Empties the index; the slots keep their storage.
    void Clear();
    // Records cached, which is the next free slot.
    int Size() const { return next_; }

private:
    int Lookup(int64_t record) const;
    void Insert(int64_t record, int slot);

    std::vector<TraceRow> slots_;
    // Index: hash table of slot numbers (-1 empty), twice the slots.
    std::vector<int16_t> table_;
    int next_ = 0;
};
