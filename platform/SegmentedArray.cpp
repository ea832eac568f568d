/*
 * Keeps entries in equally sized blocks reached through a directory of block pointers, so growth
 * adds a block and may replace the directory but does not move stored entries. Append fills the
 * last block and calls NewBlock when it is full; Clear frees blocks and directories. The searches
 * halve the index range and need entries in ascending order, which nothing here checks. count_ is
 * kept apart from the storage: AppendIfChanged and ReadFromFile update it, the bulk Append here
 * does not, and the value lookups fall back to defaultValue_ while it is zero.
 */
#include "SegmentedArray.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "ByteStream.h"

template <class Entry> SegmentedArray<Entry>::SegmentedArray() {
    Init(SegmentedTableEntry<Entry> ? kSmallBlockShift : kLargeBlockShift);
}

template <class Entry> SegmentedArray<Entry>::SegmentedArray(const SegmentedArray& other) {
    CopyFrom(other);
}

template <class Entry> SegmentedArray<Entry>& SegmentedArray<Entry>::operator=(const SegmentedArray& other) {
    CopyFrom(other);
    return *this;
}

template <class Entry> SegmentedArray<Entry>::SegmentedArray(SegmentedArray&& other) noexcept {
    *this = std::move(other);
}

template <class Entry>
SegmentedArray<Entry>& SegmentedArray<Entry>::operator=(SegmentedArray&& other) noexcept {
    if (this == &other)
        return *this;
    Clear();
    blockStart_ = std::exchange(other.blockStart_, nullptr);
    writePos_ = std::exchange(other.writePos_, nullptr);
    blockEnd_ = std::exchange(other.blockEnd_, nullptr);
    dirStart_ = std::exchange(other.dirStart_, nullptr);
    dirSlot_ = std::exchange(other.dirSlot_, nullptr);
    dirEnd_ = std::exchange(other.dirEnd_, nullptr);
    for (int i = 0; i < kMaxDirectories; ++i)
        directories_[i] = std::exchange(other.directories_[i], nullptr);
    dirShift_ = other.dirShift_;
    blockShift_ = other.blockShift_;
    blockMask_ = other.blockMask_;
    count_ = std::exchange(other.count_, 0);
    defaultValue_ = other.defaultValue_;
    return *this;
}

// Drops the contents, since stored blocks have the old size. A blockShift of 10 gives blocks of
// 1024 entries and a mask of 1023.
template <class Entry> void SegmentedArray<Entry>::Init(int blockShift) {
    Clear();
    dirShift_ = kInitialDirShift;
    blockShift_ = blockShift;
    blockMask_ = (1 << blockShift) - 1;
    count_ = 0;
    defaultValue_ = 0;
}

template <class Entry> void SegmentedArray<Entry>::NewBlock() {
    // Allocate first, change nothing until every allocation has succeeded.
    Entry* block = static_cast<Entry*>(::operator new(sizeof(Entry) << blockShift_));
    // dirSlot_ points at the slot of the last block, not at the next free one, so the directory is
    // full when the slot after it is dirEnd_.
    if (!dirStart_ || dirSlot_ + 1 == dirEnd_) {
        int freeSlot = 0;
        while (freeSlot < kMaxDirectories && directories_[freeSlot])
            ++freeSlot;
        // Growth doubles the directory: with dirShift_ 3 and 8 blocks in use, the new one has 16
        // slots, the 8 pointers are copied and dirSlot_ becomes slot 8. The first directory uses
        // dirShift_ unchanged.
        const int newShift = dirStart_ ? dirShift_ + 1 : dirShift_;
        // The block is not in a directory yet, so it must be released by hand before throwing, or
        // it would leak.
        if (freeSlot == kMaxDirectories || newShift > 40) {
            ::operator delete(block);
            throw std::bad_alloc();
        }
        Entry** dir;
        try {
            dir = new Entry*[size_t{1} << newShift]();
        } catch (...) {
            ::operator delete(block);
            throw;
        }
        directories_[freeSlot] = dir;
        if (!dirStart_) {
            dirSlot_ = dir;
        } else {
            // The old directory stays listed (and allocated) until Clear.
            const size_t old = size_t{1} << dirShift_;
            std::copy(dirStart_, dirStart_ + old, dir);
            dirSlot_ = dir + old;
            dirShift_ = newShift;
        }
        dirStart_ = dir;
        dirEnd_ = dir + (size_t{1} << dirShift_);
    } else {
        ++dirSlot_;
    }
    *dirSlot_ = block;
    blockStart_ = writePos_ = block;
    blockEnd_ = block + (size_t{1} << blockShift_);
}

// Entries are copied as raw bytes, so Entry has to be trivially copyable. In an empty array
// writePos_ and blockEnd_ are both null, which makes the first call allocate. In blocks of 1024
// with 24 places left, an n of 100 copies 24, takes a new block and copies the other 76. If
// NewBlock throws, entries copied so far stay.
template <class Entry> void SegmentedArray<Entry>::Append(const Entry* entries, int64_t n) {
    while (n > 0) {
        if (writePos_ == blockEnd_)
            NewBlock();
        const int64_t k = std::min<int64_t>(n, blockEnd_ - writePos_);
        std::memcpy(static_cast<void*>(writePos_), entries, static_cast<size_t>(k) * sizeof(Entry));
        writePos_ += k;
        entries += k;
        n -= k;
    }
}

// Leaves count_, the shifts and defaultValue_ alone, so callers reset those they need to.
template <class Entry> void SegmentedArray<Entry>::Clear() {
    if (dirStart_) {
        // The current directory lists every block, while older ones hold copies of the same
        // pointers, so freeing through those too would free blocks twice.
        for (Entry** slot = dirStart_; slot <= dirSlot_; ++slot)
            ::operator delete(*slot);
    }
    for (int i = 0; i < kMaxDirectories && directories_[i]; ++i) {
        delete[] directories_[i];
        directories_[i] = nullptr;
    }
    blockStart_ = writePos_ = blockEnd_ = nullptr;
    dirStart_ = dirSlot_ = dirEnd_ = nullptr;
}

template <class Entry> void SegmentedArray<Entry>::CopyFrom(const SegmentedArray& other) {
    if (this == &other)
        return;
    Clear();
    dirShift_ = other.dirShift_;
    blockShift_ = other.blockShift_;
    blockMask_ = other.blockMask_;
    count_ = other.count_;
    defaultValue_ = other.defaultValue_;
    const int64_t n = other.Count();
    const int64_t blockSize = int64_t{1} << blockShift_;
    // Entries are contiguous only within a block, so the copy goes block by block: 2500 entries in
    // blocks of 1024 go as 1024, 1024 and 452.
    for (int64_t i = 0; i < n; i += blockSize)
        Append(&other.At(i), std::min(blockSize, n - i));
}

template <class Entry> int64_t SegmentedArray<Entry>::AllocatedBytes() const {
    if (!dirStart_)
        return 0;
    int64_t bytes = static_cast<int64_t>(dirSlot_ - dirStart_ + 1) * (int64_t{sizeof(Entry)} << blockShift_);
    // Listed directories double in size: the current one has 2^dirShift slots.
    int64_t slots = int64_t{1} << dirShift_;
    // Walks from the newest directory to the oldest. If dirShift_ grew from 3 to 5, this counts
    // 32, 16 and 8 slots, 56 pointers in total.
    for (int i = kMaxDirectories - 1; i >= 0; --i) {
        if (!directories_[i])
            continue;
        bytes += slots * static_cast<int64_t>(sizeof(Entry*));
        slots /= 2;
    }
    return bytes;
}

// Binary search; -1 when the value is absent or the array is empty. With duplicates it returns
// whichever equal entry it meets first, not necessarily the lowest.
template <class Entry>
int64_t SegmentedArray<Entry>::FindExact(Entry value) const requires std::is_arithmetic_v<Entry> {
    int64_t lo = 0;
    int64_t hi = Count() - 1;
    while (lo <= hi) {
        const int64_t mid = (lo + hi) / 2;
        const Entry e = At(mid);
        if (e == value)
            return mid;
        if (e < value)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

// Finds the last entry not above the key, using two tests that must agree with the sort order. For
// keys 10, 20, 30 and key 25, entry 20 moves lo to 2, entry 30 moves hi to 1, and 1 is returned.
// The result is -1 when no storage was allocated.
template <class Entry>
template <class Less, class Equal>
int64_t SegmentedArray<Entry>::FloorSearch(Less less, Equal equal) const {
    if (!dirStart_)
        return -1;
    const int64_t n = Count();
    if (n == 0)
        return 0;
    int64_t lo = 0;
    int64_t hi = n - 1;
    while (hi >= lo) {
        const int64_t mid = (lo + hi) / 2;
        const Entry& e = At(mid);
        if (equal(e))
            return mid;
        if (less(e))
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    // A key below every stored key answers the first entry.
    return hi >= 0 ? hi : 0;
}

template <class Entry>
int64_t SegmentedArray<Entry>::FindFloorIndex(int32_t key) const requires SegmentedTableEntry<Entry> {
    return FloorSearch([key](const Entry& e) { return static_cast<int32_t>(e.key) < key; },
                       [key](const Entry& e) { return static_cast<int32_t>(e.key) == key; });
}

// Tries the hint, then the entry after it, then the full search, so slowly rising keys cost few
// comparisons. With keys 10, 20, 30, hint 0 and key 25, the hint fails and entry 1 holds. A
// negative hint or one past the end just leads to the full search. hint is updated to the result,
// which is -1 without storage.
template <class Entry>
int64_t SegmentedArray<Entry>::FindFloorIndexNear(int32_t key, int64_t& hint) const
    requires SegmentedTableEntry<Entry> {
    const int64_t n = Count();
    // The entry in force for key: its key at or below key, the next one's above.
    auto holds = [&](int64_t i) {
        return i >= 0 && i < n && static_cast<int32_t>(At(i).key) <= key &&
               (i + 1 == n || static_cast<int32_t>(At(i + 1).key) > key);
    };
    if (holds(hint))
        return hint;
    if (hint >= 0 && holds(hint + 1))
        return ++hint;
    return hint = FindFloorIndex(key);
}

// A key below the first one gets the first entry's value; defaultValue_ answers only when there
// are no entries or count_ is zero. The reference is to the stored value itself, so writing
// through it changes the table.
template <class Entry>
typename SegmentedArray<Entry>::Value&
SegmentedArray<Entry>::GetFloorValueNear(int32_t key, int64_t& hint) requires SegmentedTableEntry<Entry> {
    if (count_ <= 0)
        return defaultValue_;
    const int64_t i = FindFloorIndexNear(key, hint);
    if (i < 0 || i >= Count())
        return defaultValue_;
    return At(i).value;
}

// Same search with keys read as unsigned: 0xFFFFFFFF sorts last here but counts as -1, before 0,
// in FindFloorIndex. The entries must be sorted in the matching sense.
template <class Entry>
int64_t
SegmentedArray<Entry>::FindFloorIndexUnsigned(uint32_t key) const requires SegmentedTableEntry<Entry> {
    return FloorSearch([key](const Entry& e) { return static_cast<uint32_t>(e.key) < key; },
                       [key](const Entry& e) { return static_cast<uint32_t>(e.key) == key; });
}

// Needs the values, not the keys, in ascending unsigned order.
template <class Entry>
int64_t
SegmentedArray<Entry>::FindFloorIndexByValue(uint64_t value) const requires SegmentedWideTableEntry<Entry> {
    return FloorSearch([value](const Entry& e) { return static_cast<uint64_t>(e.value) < value; },
                       [value](const Entry& e) { return static_cast<uint64_t>(e.value) == value; });
}

template <class Entry>
typename SegmentedArray<Entry>::Value&
SegmentedArray<Entry>::GetFloorValue(int32_t key) requires SegmentedTableEntry<Entry> {
    if (count_ <= 0)
        return defaultValue_;
    const int64_t i = FindFloorIndex(key);
    if (i < 0 || i >= Count())
        return defaultValue_;
    return At(i).value;
}

template <class Entry>
int32_t
SegmentedArray<Entry>::GetFloorKeyByValue(uint64_t value) const requires SegmentedWideTableEntry<Entry> {
    if (count_ <= 0)
        return static_cast<int32_t>(static_cast<uint32_t>(defaultValue_));
    const int64_t i = FindFloorIndexByValue(value);
    if (i < 0 || i >= Count())
        return static_cast<int32_t>(static_cast<uint32_t>(defaultValue_));
    return At(i).key;
}

// Stores a key only where the value changes: (1,5), (2,5), (3,7) keeps keys 1 and 3, and
// GetFloorValue(2) still gives 5. False means nothing was added. Keys should arrive in ascending
// order for the searches to work.
template <class Entry>
bool SegmentedArray<Entry>::AppendIfChanged(int32_t key, Value value) requires SegmentedTableEntry<Entry> {
    if (count_ > 0 && count_ <= Count() && At(count_ - 1).value == value)
        return false;
    Entry e{};
    e.key = key;
    e.value = value;
    Append(e);
    ++count_;
    return true;
}

// Writes a little-endian 32-bit count, then the entries as they lie in memory, so their layout and
// byte order belong to the format.
template <class Entry>
bool SegmentedArray<Entry>::WriteToFile(FILE* f) const requires SegmentedTableEntry<Entry> {
    if (!f)
        return false;
    // Never more entries than the array holds.
    const int64_t n = std::clamp<int64_t>(count_, 0, Count());
    uint8_t head[4];
    StoreLe32(head, static_cast<uint32_t>(n));
    if (std::fwrite(head, 1, 4, f) != 4)
        return false;
    const int64_t blockSize = int64_t{1} << blockShift_;
    for (int64_t i = 0; i < n; i += blockSize) {
        const size_t k = static_cast<size_t>(std::min(blockSize, n - i));
        if (std::fwrite(&At(i), sizeof(Entry), k, f) != k)
            return false;
    }
    return true;
}

// The old contents are gone even when this fails. If the header says 3000 and the file holds 1500
// entries, chunks of 1024 and 476 are kept, count_ becomes 1500 and the result is false.
template <class Entry> bool SegmentedArray<Entry>::ReadFromFile(FILE* f) requires SegmentedTableEntry<Entry> {
    Clear();
    count_ = 0;
    if (!f)
        return false;
    uint8_t head[4];
    if (std::fread(head, 1, 4, f) != 4)
        return false;
    const int32_t n = static_cast<int32_t>(LoadLe32(head));
    // A stored count above 0x7FFFFFFF turns negative and is refused.
    if (n < 0)
        return false;
    // Read in bounded chunks: memory grows only with the bytes present.
    constexpr int64_t kChunk = 1024;
    Entry buf[kChunk];
    for (int64_t done = 0; done < n;) {
        const size_t want = static_cast<size_t>(std::min<int64_t>(kChunk, n - done));
        const size_t got = std::fread(buf, sizeof(Entry), want, f);
        Append(buf, static_cast<int64_t>(got));
        done += static_cast<int64_t>(got);
        if (got != want) {
            count_ = static_cast<int32_t>(done);
            return false;
        }
    }
    count_ = n;
    return true;
}

// Explicit instantiations, member by member: each entry type gets the
// operations its kind of entry has.
#define SEGMENTED_ARRAY_COMMON(E)                                                                            \
    template SegmentedArray<E>::SegmentedArray();                                                            \
    template SegmentedArray<E>::SegmentedArray(const SegmentedArray<E>&);                                    \
    template SegmentedArray<E>& SegmentedArray<E>::operator=(const SegmentedArray<E>&);                      \
    template SegmentedArray<E>::SegmentedArray(SegmentedArray<E>&&) noexcept;                                \
    template SegmentedArray<E>& SegmentedArray<E>::operator=(SegmentedArray<E>&&) noexcept;                  \
    template void SegmentedArray<E>::Init(int);                                                              \
    template void SegmentedArray<E>::NewBlock();                                                             \
    template void SegmentedArray<E>::Append(const E*, int64_t);                                              \
    template void SegmentedArray<E>::Clear();                                                                \
    template void SegmentedArray<E>::CopyFrom(const SegmentedArray<E>&);                                     \
    template int64_t SegmentedArray<E>::AllocatedBytes() const;
#define SEGMENTED_ARRAY_NUMBERS(E) template int64_t SegmentedArray<E>::FindExact(E) const;
#define SEGMENTED_ARRAY_TABLE(E)                                                                             \
    template int64_t SegmentedArray<E>::FindFloorIndex(int32_t) const;                                       \
    template int64_t SegmentedArray<E>::FindFloorIndexUnsigned(uint32_t) const;                              \
    template SegmentedArray<E>::Value& SegmentedArray<E>::GetFloorValue(int32_t);                            \
    template int64_t SegmentedArray<E>::FindFloorIndexNear(int32_t, int64_t&) const;                         \
    template SegmentedArray<E>::Value& SegmentedArray<E>::GetFloorValueNear(int32_t, int64_t&);              \
    template bool SegmentedArray<E>::AppendIfChanged(int32_t, SegmentedArray<E>::Value);                     \
    template bool SegmentedArray<E>::WriteToFile(FILE*) const;                                               \
    template bool SegmentedArray<E>::ReadFromFile(FILE*);
#define SEGMENTED_ARRAY_WIDE_TABLE(E)                                                                        \
    template int64_t SegmentedArray<E>::FindFloorIndexByValue(uint64_t) const;                               \
    template int32_t SegmentedArray<E>::GetFloorKeyByValue(uint64_t) const;

// The template bodies live in this .cpp, so an entry type missing from this list, or a member
// defined here but missing from the macros, fails to link when used elsewhere.
SEGMENTED_ARRAY_COMMON(uint16_t)
SEGMENTED_ARRAY_NUMBERS(uint16_t)
SEGMENTED_ARRAY_COMMON(int32_t)
SEGMENTED_ARRAY_NUMBERS(int32_t)
SEGMENTED_ARRAY_COMMON(uint32_t)
SEGMENTED_ARRAY_NUMBERS(uint32_t)
SEGMENTED_ARRAY_COMMON(uint64_t)
SEGMENTED_ARRAY_NUMBERS(uint64_t)
SEGMENTED_ARRAY_COMMON(KeyValue32)
SEGMENTED_ARRAY_TABLE(KeyValue32)
SEGMENTED_ARRAY_COMMON(KeyValue64)
SEGMENTED_ARRAY_TABLE(KeyValue64)
SEGMENTED_ARRAY_WIDE_TABLE(KeyValue64)
SEGMENTED_ARRAY_COMMON(U64Pair)
