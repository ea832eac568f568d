#pragma once
// The find-all results a log carries in its info block (the "FdRt" block),
// kept by the document so that the views can rebuild their result windows
// and a later info block carries them again.
//
// "FdRt" block (little-endian): tag "FdRt", count (u32), count x {key (i32),
// title length (u32), title bytes, n (u32), n x record number (u32)}. PS
// results have keys -100 and below, layer-1 results 23 and above except 99.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct FindResultEntry {
    int32_t key = 0;
    std::string title;
    std::vector<uint32_t> records;
    bool operator==(const FindResultEntry&) const = default;
};

class FindResultMap {
public:
    static constexpr char kTag[] = "FdRt";
    // The longest title a block holds; a longer one is damage.
    static constexpr uint32_t kMaxTitleLength = 255;

    virtual ~FindResultMap() = default;

    static bool IsPsResultKey(int32_t key) { return key < -99; }
    static bool IsL1ResultKey(int32_t key) { return key > 22 && key != 99; }

    // Reads the block at f's position. No "FdRt" tag there: f goes back and
    // the answer is true (no results). Entries of other keys are read over.
    // False on a short read (a count of more entries than the file holds
    // ends there), a record count the file cannot hold or a title longer
    // than kMaxTitleLength (a damaged block); the entries read before it are
    // kept.
    bool ReadFromLog(FILE* f);
    // Writes the block with the kept entries, PS results first, each group in
    // key order; nothing (true) when there are none. False on a short write.
    bool WriteToLog(FILE* f) const;

    void Clear() { entries_.clear(); }
    const std::vector<FindResultEntry>& Entries() const { return entries_; }
    // Keeps a result (a result window chosen by the user); a result of the
    // same key is replaced. Keys of neither kind are refused.
    bool Set(FindResultEntry entry);

private:
    std::vector<FindResultEntry> entries_;
};
