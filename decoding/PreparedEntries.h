#pragma once
// Entries of an append-only index put into their log form ahead of a save.
//
// A save made while records arrive (the copy of a running capture) must not
// hold the record lock for the whole of its sections: the bulk of each large
// section, the entries from the saved mark up to the count when the save
// began, is encoded beforehand in short steps, each under the lock, and the
// save then writes those bytes and encodes only what arrived after them.
//
// The bytes stand for entries [from, to) of their owner as long as the owner
// was not emptied since (its reset count is unchanged), its saved mark is
// still from and it still holds to entries; otherwise the save encodes the
// whole range itself, as without them. The file is the same either way.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "SegmentedArray.h"

struct PreparedEntries {
    int64_t from = -1;   // the owner's saved mark when they were begun
    int64_t to = -1;     // one past the last entry encoded
    int64_t target = -1; // the count they are encoded up to
    uint64_t resets = 0; // the owner's reset count then
    std::vector<uint8_t> bytes;

    // Starts at the saved mark, aiming at count.
    void Begin(int64_t savedMark, int64_t count, uint64_t ownerResets) {
        from = to = savedMark;
        target = std::max(savedMark, count);
        resets = ownerResets;
        bytes.clear();
    }
    bool Done() const { return to >= target; }
    // Gives up: the save encodes the whole range itself.
    void Drop() {
        from = to = target = -1;
        bytes.clear();
        bytes.shrink_to_fit();
    }
    // The next step's end (at most max entries on), or to when the owner was
    // emptied or shrank meanwhile (the bytes are then dropped).
    int64_t StepEnd(int64_t count, uint64_t ownerResets, int64_t max) {
        if (from < 0 || ownerResets != resets || count < to) {
            Drop();
            return to;
        }
        return std::min({target, to + max, count});
    }
    bool Holds(int64_t savedMark, uint64_t ownerResets, int64_t count) const {
        return from >= 0 && from == savedMark && resets == ownerResets && to <= count;
    }
};

// Appends entries [from, to) of a as they are stored (little-endian, the
// log's form of the raw indexes).
template <class Entry>
void AppendEntryBytes(const SegmentedArray<Entry>& a, int64_t from, int64_t to, std::vector<uint8_t>& out) {
    const int64_t blockSize = int64_t{1} << a.BlockShift();
    for (int64_t i = from; i < to;) {
        const int64_t k = std::min(to - i, blockSize - (i & (blockSize - 1)));
        const auto* first = reinterpret_cast<const uint8_t*>(&a.At(i));
        out.insert(out.end(), first, first + k * static_cast<int64_t>(sizeof(Entry)));
        i += k;
    }
}

// One step of p over a raw index a: true when p is complete (or dropped).
template <class Entry>
bool PrepareEntryStep(PreparedEntries& p, const SegmentedArray<Entry>& a, uint64_t ownerResets, int64_t max) {
    const int64_t end = p.StepEnd(a.Count(), ownerResets, max);
    if (end > p.to) {
        AppendEntryBytes(a, p.to, end, p.bytes);
        p.to = end;
    }
    return p.from < 0 || p.Done();
}

// Writes p's bytes at f's position when they hold for a range that starts at
// savedMark: the entry the caller encodes on from (savedMark when they do not
// hold). -1 when the write failed.
inline int64_t WritePreparedEntries(FILE* f, const PreparedEntries* p, int64_t savedMark, uint64_t ownerResets,
                                    int64_t count) {
    if (!p || !p->Holds(savedMark, ownerResets, count))
        return savedMark;
    if (!p->bytes.empty() && std::fwrite(p->bytes.data(), 1, p->bytes.size(), f) != p->bytes.size())
        return -1;
    return p->to;
}
