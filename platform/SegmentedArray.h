#pragma once
// Append-only array of fixed-size entries behind every record index: entries
// live in equal blocks allocated one at a time and found through a directory
// of block pointers, so an entry never moves. Append is amortised O(1), index
// is two loads, a shift and a mask; keyed tables add an O(log n) floor search
// and a counted block form for files (a 32-bit count, then the entries).
//
// One template, the entry type as parameter. The bodies of everything but the
// hot path live in SegmentedArray.cpp, explicitly instantiated there for the
// entries in use: uint16_t, int32_t, uint32_t, uint64_t, KeyValue32,
// KeyValue64 and U64Pair (another entry type needs its line there).
#include <algorithm>
#include <bit>
#include <concepts>
#include <cstdint>
#include <cstdio>
#include <type_traits>

// 8-byte table entry: a 32-bit key (signed) and a 32-bit value.
struct KeyValue32 {
    int32_t key;
    uint32_t value;
};
// 16-byte table entry: a 32-bit key, a reserved word (0) and a 64-bit value.
struct KeyValue64 {
    int32_t key;
    uint32_t reserved;
    uint64_t value;
};
// 16-byte plain entry of two 64-bit halves (e.g. dump position + 1, FILETIME).
struct U64Pair {
    uint64_t first;
    uint64_t second;
};
static_assert(sizeof(KeyValue32) == 8 && sizeof(KeyValue64) == 16 && sizeof(U64Pair) == 16);

// Entries searched by key: the keyed 8- and 16-byte tables.
template <class E>
concept SegmentedTableEntry = requires(E e) {
    { e.key } -> std::convertible_to<int32_t>;
    e.value;
}
&&(sizeof(E) == 8 || sizeof(E) == 16);

// Entries searched by their 64-bit value too: the 16-byte tables.
template <class E>
concept SegmentedWideTableEntry = SegmentedTableEntry<E> && sizeof(E::value) == 8;

template <class E> struct SegmentedValueOf { using type = uint64_t; };
template <SegmentedTableEntry E> struct SegmentedValueOf<E> { using type = decltype(E::value); };

template <class Entry> class SegmentedArray {
    static_assert(std::is_trivially_copyable_v<Entry>);
    static_assert(std::endian::native == std::endian::little, "entries are written as stored in memory");

public:
    using Value = typename SegmentedValueOf<Entry>::type;
    static constexpr int kInitialDirShift = 10;
    static constexpr int kLargeBlockShift = 14; // 16,384 entries a block
    static constexpr int kSmallBlockShift = 10; // 1,024 entries a block
    static constexpr int kMaxDirectories = 32;

    // Tables (8- and 16-byte keyed entries) start with small blocks, the
    // others with large blocks; InitLargeBlocks/InitSmallBlocks choose.
    SegmentedArray();
    ~SegmentedArray() { Clear(); }
    // A copy is a new array with the source's configuration, count, default
    // value and every entry.
    SegmentedArray(const SegmentedArray& other);
    SegmentedArray& operator=(const SegmentedArray& other);
    SegmentedArray(SegmentedArray&& other) noexcept;
    SegmentedArray& operator=(SegmentedArray&& other) noexcept;

    // Frees everything, then sets the configuration (directory of 1,024 slots)
    // and zeroes the count and default value. Nothing is allocated.
    void InitLargeBlocks() { Init(kLargeBlockShift); }
    void InitSmallBlocks() { Init(kSmallBlockShift); }

    int64_t Count() const {
        if (!blockStart_)
            return 0;
        return (static_cast<int64_t>(dirSlot_ - dirStart_) << blockShift_) + (writePos_ - blockStart_);
    }
    bool Empty() const { return Count() == 0; }
    // No bounds check: callers check against Count().
    const Entry& At(int64_t i) const { return dirStart_[i >> blockShift_][i & blockMask_]; }
    Entry& At(int64_t i) { return dirStart_[i >> blockShift_][i & blockMask_]; }

    // Appends one entry (may throw std::bad_alloc; the array is then unchanged).
    void Append(const Entry& e) {
        if (writePos_ == blockEnd_)
            NewBlock();
        *writePos_++ = e;
    }
    void Append(const Entry* entries, int64_t n);
    // Room to write up to max (> 0) entries in place, in the block being
    // filled (a new block when it is full; may throw std::bad_alloc): where
    // they go, *room how many fit there (1 .. max). Nothing is counted until
    // Commit; entries written but not committed are overwritten later.
    Entry* AppendSpace(int64_t max, int64_t* room) {
        if (writePos_ == blockEnd_)
            NewBlock();
        *room = std::min<int64_t>(max, blockEnd_ - writePos_);
        return writePos_;
    }
    // Counts n of the entries written where AppendSpace said (n <= room).
    void Commit(int64_t n) { writePos_ += n; }

    // Frees every block and directory; the configuration (including a grown
    // directory size), the table count and the default value stay.
    void Clear();

    // Makes this array a copy of other (configuration, count, default value,
    // entries).
    void CopyFrom(const SegmentedArray& other);

    int BlockShift() const { return blockShift_; }
    int DirShift() const { return dirShift_; }
    // Bytes held in blocks and directories.
    int64_t AllocatedBytes() const;

    // Index of the entry equal to value in an ascending array (bisection);
    // -1 when absent or empty.
    int64_t FindExact(Entry value) const requires std::is_arithmetic_v<Entry>;

    // --- keyed tables (8- and 16-byte entries) ---
    // The number of entries as kept by AppendIfChanged and ReadFromFile (plain
    // Append leaves it alone); owners reset it themselves.
    int32_t TableCount() const { return count_; }
    void SetTableCount(int32_t n) { count_ = n; }
    // Value answered by a floor lookup on an empty table.
    Value& DefaultValue() { return defaultValue_; }
    const Value& DefaultValue() const { return defaultValue_; }
    void SetDefaultValue(Value v) { defaultValue_ = v; }

    // Index of the entry whose key equals key, else of the last one with a
    // smaller key, else 0; -1 while the array holds no block. Signed keys.
    int64_t FindFloorIndex(int32_t key) const requires SegmentedTableEntry<Entry>;
    // The same with keys compared as unsigned numbers.
    int64_t FindFloorIndexUnsigned(uint32_t key) const requires SegmentedTableEntry<Entry>;
    // The value of the floor entry of key; the default value when the table
    // count is 0 or less (or the floor entry does not exist). A reference, so
    // owners may update it.
    Value& GetFloorValue(int32_t key) requires SegmentedTableEntry<Entry>;
    // FindFloorIndex and GetFloorValue for keys met in order: hint is the
    // entry found for the key before (-1 at first) and becomes this key's.
    // The hint's entry and the one after it are tried before the search, so
    // a walk over ascending keys costs no search while it stays within one
    // entry or steps to the next. Where a key was appended more than once,
    // the hint answers its last entry (the search may answer any of them).
    int64_t FindFloorIndexNear(int32_t key, int64_t& hint) const requires SegmentedTableEntry<Entry>;
    Value& GetFloorValueNear(int32_t key, int64_t& hint) requires SegmentedTableEntry<Entry>;
    // Appends (key, value) unless the entry at TableCount() - 1 already holds
    // value; counts the append. True when appended.
    bool AppendIfChanged(int32_t key, Value value) requires SegmentedTableEntry<Entry>;
    // A 4-byte count, then entries 0 .. count - 1 as stored. False when the
    // FILE is null or a write comes up short.
    bool WriteToFile(FILE* f) const requires SegmentedTableEntry<Entry>;
    // Clears, reads a 4-byte count and that many entries. A short read or a
    // negative count answers false and leaves the entries read so far, with the
    // table count equal to them.
    bool ReadFromFile(FILE* f) requires SegmentedTableEntry<Entry>;

    // --- 16-byte tables: the same search on the 64-bit value (ascending,
    // compared unsigned) and the key of the entry found (the low 32 bits of the
    // default value when the table count is 0 or less).
    int64_t FindFloorIndexByValue(uint64_t value) const requires SegmentedWideTableEntry<Entry>;
    int32_t GetFloorKeyByValue(uint64_t value) const requires SegmentedWideTableEntry<Entry>;

private:
    void Init(int blockShift);
    void NewBlock();
    template <class Less, class Equal> int64_t FloorSearch(Less less, Equal equal) const;

    Entry* blockStart_ = nullptr; // first entry of the block being filled
    Entry* writePos_ = nullptr;   // next free entry in it
    Entry* blockEnd_ = nullptr;   // one past its last entry
    Entry** dirStart_ = nullptr;  // current directory
    Entry** dirSlot_ = nullptr;   // its slot holding the block being filled
    Entry** dirEnd_ = nullptr;    // one past its last slot
    Entry** directories_[kMaxDirectories] = {};
    int dirShift_ = kInitialDirShift;
    int blockShift_ = kLargeBlockShift;
    int blockMask_ = (1 << kLargeBlockShift) - 1;
    int32_t count_ = 0;
    Value defaultValue_ = 0;
};
