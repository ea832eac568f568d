/*
 * Keeps a fixed pool of nodes in a recency list linked by node number, with a hash map from record
 * index to node. Get and Put look up the map and move the node they use to the head; Put recycles
 * the tail, dropping its old key from the map before the new one goes in. Empty nodes stay behind
 * the used ones, so they are taken before a record is evicted.
 */
#include "RecordCache.h"

#include <algorithm>
#include <bit>

#include "DecodedRecords.h"

template <class Record> struct RecordCache<Record>::Node {
    int64_t key = -1;
    Record record;
    int32_t prev = -1; // towards the most recent
    int32_t next = -1; // towards the least recent
};

namespace {
constexpr int64_t kNoKey = -1;

// Uses the product's bits from 32 up, which depend on all lower index bits too, to scatter
// consecutive indexes.
uint32_t HashIndex(int64_t index, uint32_t mask) {
    return static_cast<uint32_t>((static_cast<uint64_t>(index) * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}
} // namespace

template <class Record> RecordCache<Record>::RecordCache(int capacity) : capacity_(std::max(1, capacity)) {
    nodes_ = std::make_unique<Node[]>(static_cast<size_t>(capacity_));
    // Capacity 1000 gives 2048 slots. The map is at most half full, so each probe loop meets an
    // empty slot and ends; the power of two lets a mask replace the modulo.
    const uint32_t slots = std::bit_ceil(static_cast<uint32_t>(capacity_) * 2);
    slotMask_ = slots - 1;
    slotKeys_ = std::make_unique<int64_t[]>(slots);
    slotNodes_ = std::make_unique<int32_t[]>(slots);
    // The new slot keys are 0, a valid record index, so they must be marked empty before the first
    // lookup.
    Reset();
}

template <class Record> RecordCache<Record>::~RecordCache() = default;

template <class Record> void RecordCache<Record>::Reset() {
    for (int32_t i = 0; i < capacity_; ++i) {
        Node& n = nodes_[static_cast<size_t>(i)];
        n.key = kNoKey;
        n.record = Record();
        n.prev = i - 1;
        n.next = i + 1 < capacity_ ? i + 1 : -1;
    }
    head_ = 0;
    tail_ = capacity_ - 1;
    std::fill_n(slotKeys_.get(), slotMask_ + 1, kNoKey);
}

template <class Record> int32_t RecordCache<Record>::Lookup(int64_t index) const {
    // Index -1 would match the key of an empty slot and return a meaningless node.
    if (index < 0)
        return -1;
    for (uint32_t s = HashIndex(index, slotMask_);; s = (s + 1) & slotMask_) {
        if (slotKeys_[s] == index)
            return slotNodes_[s];
        if (slotKeys_[s] == kNoKey)
            return -1;
    }
}

// The index must not be in the map yet; Put has looked it up first.
template <class Record> void RecordCache<Record>::MapInsert(int64_t index, int32_t node) {
    uint32_t s = HashIndex(index, slotMask_);
    while (slotKeys_[s] != kNoKey)
        s = (s + 1) & slotMask_;
    slotKeys_[s] = index;
    slotNodes_[s] = node;
}

template <class Record> void RecordCache<Record>::MapErase(int64_t index) {
    uint32_t s = HashIndex(index, slotMask_);
    while (slotKeys_[s] != index) {
        if (slotKeys_[s] == kNoKey)
            return;
        s = (s + 1) & slotMask_;
    }
    // Backward-shift deletion keeps every probe chain unbroken.
    uint32_t hole = s;
    for (uint32_t j = (hole + 1) & slotMask_; slotKeys_[j] != kNoKey; j = (j + 1) & slotMask_) {
        // With 8 slots, hole 6 and j = 1, an entry whose home is 7 stays, since its probe never
        // crosses the hole; one with home 5 moves, or the hole would cut it off.
        const uint32_t home = HashIndex(slotKeys_[j], slotMask_);
        // Move j into the hole unless its home lies cyclically in (hole, j].
        const bool homeBetween = hole < j ? (home > hole && home <= j) : (home > hole || home <= j);
        if (!homeBetween) {
            slotKeys_[hole] = slotKeys_[j];
            slotNodes_[hole] = slotNodes_[j];
            hole = j;
        }
    }
    slotKeys_[hole] = kNoKey;
}

template <class Record> void RecordCache<Record>::MoveToHead(int32_t i) {
    if (i == head_)
        return;
    Node& n = nodes_[static_cast<size_t>(i)];
    // Unlink (i is not the head, so it has a predecessor).
    nodes_[static_cast<size_t>(n.prev)].next = n.next;
    if (n.next >= 0)
        nodes_[static_cast<size_t>(n.next)].prev = n.prev;
    else
        tail_ = n.prev;
    n.prev = -1;
    n.next = head_;
    nodes_[static_cast<size_t>(head_)].prev = i;
    head_ = i;
}

// Leaves the recency order alone. The pointer holds the record only until Put reuses the node or
// Reset clears it.
template <class Record> const Record* RecordCache<Record>::Find(int64_t index) const {
    const int32_t i = Lookup(index);
    return i < 0 ? nullptr : &nodes_[static_cast<size_t>(i)].record;
}

template <class Record> bool RecordCache<Record>::Get(int64_t index, Record& out) {
    if (index < 0)
        return false;
    // Repeated reads of one record skip the hash probe. The negative test above must come first,
    // as an empty head has key -1.
    int32_t i = head_;
    if (nodes_[static_cast<size_t>(i)].key != index) {
        i = Lookup(index);
        if (i < 0)
            return false;
        MoveToHead(i);
    }
    out = nodes_[static_cast<size_t>(i)].record;
    return true;
}

template <class Record> void RecordCache<Record>::Put(int64_t index, const Record& record) {
    if (index < 0)
        return;
    const int32_t cached = Lookup(index);
    if (cached >= 0) {
        MoveToHead(cached);
        return;
    }
    const int32_t i = tail_;
    Node& n = nodes_[static_cast<size_t>(i)];
    if (n.key != kNoKey)
        MapErase(n.key);
    n.key = kNoKey; // stays empty should the copy throw
    n.record = record;
    n.key = index;
    // The node is relinked and mapped only after the copy succeeded; until then it stays at the
    // tail, to be taken by the next Put.
    MoveToHead(i);
    MapInsert(index, i);
}

// The member definitions are visible only here, so another record type needs its own line.
template class RecordCache<L1_Trace>;
template class RecordCache<SYS_Trace>;
template class RecordCache<PS_Trc_Prim>;
template class RecordCache<ASMTrace>;
