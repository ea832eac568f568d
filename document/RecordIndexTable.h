#pragma once
// The document's index of layer-1 frames: for every frame the record number
// of the frame's first layer-1 record, ascending. The document appends to it
// as layer-1 records arrive (frame key, record number), writes it into the log
// at every save ("info of Frame") and into a copy of a running log, and reads
// it back when a log is opened; the event view looks frames up in it.
//
// Block in the log, little-endian: u32 N, then N x {u32 record number,
// u32 flag (always 1)}. A save writes only the entries added since the
// previous save (the saved mark); a reader appends each block's entries to
// what earlier segments gave.
//
// Not locked: the document's record lock guards it.
#include <cstdint>
#include <cstdio>
#include <functional>

#include "PreparedEntries.h"
#include "SegmentedArray.h"

class RecordIndexTable {
public:
    using ProgressCallback = std::function<void()>;

    RecordIndexTable();

    // The callback runs once after every interval + 1 entries written or
    // read. False, and nothing stored, for a null callback.
    bool SetCallback(ProgressCallback callback, int32_t interval);
    void ClearCallback() { callback_ = nullptr; }

    // No entries, last key -1, saved and copy marks 0.
    void Clear();
    // Appends recordNumber unless frameKey equals the key appended last; the
    // last key becomes frameKey either way.
    void Append(int32_t frameKey, int32_t recordNumber);
    int32_t Count() const { return static_cast<int32_t>(entries_.Count()); }
    int32_t GetCount() const { return Count(); }
    // The record number at position; -1 below 0 or at the count and above.
    int32_t At(int64_t position) const;
    // The position of the frame that holds recordNumber (the last entry not
    // above it; 0 when it lies before the first frame); -1 for an empty
    // table.
    int64_t Search(int32_t recordNumber) const;
    // The position of the first frame not below recordNumber (the last
    // position when every entry is below it); 0 for an empty table.
    int64_t SearchCeiling(int32_t recordNumber) const;

    // Bytes the next AppendToFile writes: 4 + 8 x (count - saved mark).
    int64_t PendingSize() const;
    // Appends the entries not yet saved at the end of f. False for a null f
    // or a failed seek or write (the saved mark then stays).
    // With prepared (PrepareStep), the entries it holds are written as they
    // are and only the later ones encoded: the same block.
    bool AppendToFile(FILE* f, const PreparedEntries* prepared = nullptr);
    // Begins p from the saved mark up to the count now.
    void BeginPrepared(PreparedEntries& p) const { p.Begin(savedMark_, Count(), resets_); }
    // Encodes up to max more entries of p; true when p is complete.
    bool PrepareStep(PreparedEntries& p, int64_t max) const;
    // The same block from the copy mark, for a copy of the running log whose
    // layer-1 records start at record base: each number is written less base,
    // and entries below base (frames before the copy) are left out. No
    // progress. False on a failed seek or write (the copy mark then stays).
    bool AppendToCopy(FILE* f, int32_t base = 0);
    // Reads a block at f's position and appends its entries; the saved mark
    // becomes the count (they are in the file already). False for a null f,
    // a count of more entries than the rest of the file holds (nothing is
    // taken) or a short read; the entries of earlier blocks stay.
    bool ReadFromFile(FILE* f);

    int32_t LastKey() const { return lastKey_; }
    int32_t SavedMark() const { return savedMark_; }
    int32_t CopyMark() const { return copyMark_; }
    // Puts the saved and copy marks back after a failed save or copy (never
    // forward), so the next one writes the same entries again.
    void RewindMarks(int32_t savedMark, int32_t copyMark);
    // 4 bytes per entry held.
    int64_t GetMemorySize() const { return 4 * entries_.Count(); }

private:
    // Binary search; ceiling picks the next position when not found.
    int64_t Find(int32_t recordNumber, bool ceiling) const;
    // Writes the block of entries [from, count) less base (entries below
    // base left out) at the end of f.
    bool WriteBlock(FILE* f, int64_t from, int32_t base, bool withProgress,
                    const PreparedEntries* prepared = nullptr);

    SegmentedArray<int32_t> entries_;
    uint64_t resets_ = 0; // how often Clear emptied the table
    int32_t lastKey_ = -1;
    int32_t savedMark_ = 0;
    int32_t copyMark_ = 0;
    ProgressCallback callback_;
    int32_t interval_ = 0;
};
