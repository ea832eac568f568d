/*
 * Keeps decoded rows in slots filled in order and finds them by record number through a hash table
 * with linear probing. Hint fills and, when needed, clears the cache; Find only looks. Single
 * entries are never removed, so a probe may stop at the first empty place, and at most half the
 * table is used, so there is one.
 */
#include "ItemCache.h"

#include "TraceRecordSource.h"

namespace {

constexpr size_t kTableSize = 2 * ItemCache::kSlots; // a power of two
static_assert((kTableSize & (kTableSize - 1)) == 0);

size_t HashOf(int64_t record) {
    return static_cast<size_t>((static_cast<uint64_t>(record) * 0x9E3779B97F4A7C15ULL) >> 40) &
           (kTableSize - 1);
}

} // namespace

ItemCache::ItemCache() : slots_(kSlots), table_(kTableSize, -1) {}

int ItemCache::Lookup(int64_t record) const {
    for (size_t i = HashOf(record);; i = (i + 1) & (kTableSize - 1)) {
        const int slot = table_[i];
        if (slot < 0)
            return -1;
        if (slots_[static_cast<size_t>(slot)].record == record)
            return slot;
    }
}

// Does not look for duplicates; Hint calls it only after Lookup has missed.
void ItemCache::Insert(int64_t record, int slot) {
    size_t i = HashOf(record);
    while (table_[i] >= 0)
        i = (i + 1) & (kTableSize - 1);
    table_[i] = static_cast<int16_t>(slot);
}

const TraceRow* ItemCache::Find(int64_t record) const {
    const int slot = Lookup(record);
    return slot < 0 ? nullptr : &slots_[static_cast<size_t>(slot)];
}

void ItemCache::Clear() {
    if (next_ == 0)
        return;
    std::fill(table_.begin(), table_.end(), int16_t{-1});
    next_ = 0;
}

int ItemCache::Hint(int64_t fromRow, int64_t toRow, TraceRecordSource& source, int32_t key) {
    if (toRow < fromRow)
        return 0;
    // Signed on purpose: a full cache is cleared by any hint.
    if (static_cast<int64_t>(kHintRecords) - next_ < toRow - fromRow + 1)
        Clear();
    int read = 0;
    for (int64_t row = fromRow; row <= toRow && next_ < kSlots; ++row) {
        const int64_t record = source.RowToRecord(key, row);
        if (record < 0 || Lookup(record) >= 0)
            continue;
        TraceRow& slot = slots_[static_cast<size_t>(next_)];
        bool ok = false;
        try {
            ok = source.ReadRow(record, slot);
        } catch (...) {
            ok = false;
        }
        // The slot may be partly written, but it is not indexed and the next read reuses it.
        if (!ok)
            continue;
        slot.record = record;
        Insert(record, next_);
        ++next_;
        ++read;
    }
    return read;
}
