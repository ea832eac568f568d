/*
 * Reads, keeps and writes the block of saved search results in a log, with at most one entry per
 * key. Reading adds to what is already held, and both ways in, the file and Set, accept only the
 * two key ranges. Record lists from a file are sorted and freed of repeats, whereas Set stores its
 * list as given. Writing orders pointers to the entries and leaves the kept order untouched.
 */
#include "FindResultMap.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "ByteStream.h"
#include "RecordIndexFormat.h"

bool FindResultMap::ReadFromLog(FILE* f) {
    if (!f)
        return false;
    const int64_t start = ftello(f);
    char tag[4];
    if (start < 0 || std::fread(tag, 1, sizeof tag, f) != sizeof tag)
        return false;
    // Without the tag these four bytes belong to whatever comes next, so the position is restored
    // for the next reader.
    if (std::memcmp(tag, kTag, 4) != 0)
        return fseeko(f, start, SEEK_SET) == 0;
    const int64_t end = FileSizeOf(f);
    uint32_t count;
    if (end < 0 || !ReadLe32(f, &count))
        return false;
    // Taken as a signed number: zero and counts from 2147483648 up both mean no results, not
    // damage.
    if (static_cast<int32_t>(count) < 1)
        return true;
    // Where each key is kept: a block of many keys is taken in one pass
    // (a later entry of a key replaces the earlier one, as Set does).
    std::unordered_map<int32_t, size_t> kept;
    // Entries held from before are put in first, so a key in the file replaces its old entry
    // instead of adding a second one.
    for (size_t i = 0; i < entries_.size(); ++i)
        kept.emplace(entries_[i].key, i);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t key, titleLength, n;
        if (!ReadLe32(f, &key) || !ReadLe32(f, &titleLength) || titleLength > kMaxTitleLength)
            return false;
        FindResultEntry entry;
        entry.key = static_cast<int32_t>(key);
        entry.title.resize(titleLength);
        if (titleLength && std::fread(entry.title.data(), 1, titleLength, f) != titleLength)
            return false;
        const int64_t here = ftello(f);
        // Checked before memory is reserved for the numbers. "here" is the position of n itself,
        // hence the 4 taken off: with n at 100 and the file ending at 124, 20 bytes remain, so 5
        // records fit and an n of 6 is refused.
        if (!ReadLe32(f, &n) || here < 0 || static_cast<int64_t>(n) > (end - here - 4) / 4)
            return false;
        if (!IsPsResultKey(entry.key) && !IsL1ResultKey(entry.key)) {
            if (fseeko(f, here + 4 + static_cast<int64_t>(n) * 4, SEEK_SET) != 0)
                return false;
            continue;
        }
        std::vector<uint8_t> bytes(static_cast<size_t>(n) * 4);
        if (n && std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size())
            return false;
        entry.records.resize(n);
        for (uint32_t r = 0; r < n; ++r)
            entry.records[r] = LoadLe32(bytes.data() + 4 * r);
        // The views look records up by binary search: a list out of order or
        // with repeats in the file is put in order once, here.
        std::sort(entry.records.begin(), entry.records.end());
        entry.records.erase(std::unique(entry.records.begin(), entry.records.end()), entry.records.end());
        // The entries_.size() passed here is the index the entry gets if it is appended. For a
        // known key emplace changes nothing and returns the existing index, which is then
        // overwritten.
        const auto [at, added] = kept.emplace(entry.key, entries_.size());
        if (added)
            entries_.push_back(std::move(entry));
        else
            entries_[at->second] = std::move(entry);
    }
    return true;
}

bool FindResultMap::Set(FindResultEntry entry) {
    if (!IsPsResultKey(entry.key) && !IsL1ResultKey(entry.key))
        return false;
    // Cut to the length ReadFromLog accepts; a longer title would make the written block count as
    // damaged when read back.
    if (entry.title.size() > kMaxTitleLength)
        entry.title.resize(kMaxTitleLength);
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const FindResultEntry& e) { return e.key == entry.key; });
    if (it != entries_.end())
        *it = std::move(entry);
    else
        entries_.push_back(std::move(entry));
    return true;
}

bool FindResultMap::WriteToLog(FILE* f) const {
    // Comes before the check of f, so having nothing to write succeeds even without a file.
    if (entries_.empty())
        return true;
    if (!f)
        return false;
    std::vector<const FindResultEntry*> order;
    for (const FindResultEntry& e : entries_)
        order.push_back(&e);
    // Keys 30, -100 and -105 are written as -105, -100, 30.
    std::stable_sort(order.begin(), order.end(), [](const FindResultEntry* a, const FindResultEntry* b) {
        const bool aPs = IsPsResultKey(a->key), bPs = IsPsResultKey(b->key);
        if (aPs != bPs)
            return aPs;
        return a->key < b->key;
    });
    // The whole block is built in memory and written with one call, so a single size comparison
    // covers every field.
    std::vector<uint8_t> bytes;
    ByteWriter w(&bytes);
    w.Bytes(kTag, 4);
    w.U32(static_cast<uint32_t>(order.size()));
    for (const FindResultEntry* e : order) {
        w.I32(e->key);
        w.U32(static_cast<uint32_t>(e->title.size()));
        w.Bytes(e->title);
        w.U32(static_cast<uint32_t>(e->records.size()));
        for (uint32_t r : e->records)
            w.U32(r);
    }
    return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
}
