/*
 * Keeps an ascending list of record numbers, one for each change of frame key, searches it by
 * bisection and moves it to and from a log as count-prefixed blocks. AppendToFile and AppendToCopy
 * both go through WriteBlock, each from its own mark, and a mark advances only after its block was
 * written. PrepareStep can encode entries of a save ahead of time, with resets_ tying those bytes
 * to the current list. Nothing here sorts or checks the numbers, so the searches depend on callers
 * appending them in ascending order.
 */
#include "RecordIndexTable.h"

#include <algorithm>

#include "ByteStream.h"
#include "RecordIndexFormat.h"
#include "TableBlockIo.h"

namespace {

// Entries moved between the file and memory per transfer.
constexpr int64_t kTransferEntries = 1024;
constexpr uint32_t kEntryFlag = 1;

} // namespace

RecordIndexTable::RecordIndexTable() = default;

bool RecordIndexTable::SetCallback(ProgressCallback callback, int32_t interval) {
    if (!callback)
        return false;
    callback_ = std::move(callback);
    interval_ = interval;
    return true;
}

void RecordIndexTable::Clear() {
    entries_.Clear();
    ++resets_;
    lastKey_ = -1;
    savedMark_ = 0;
    copyMark_ = 0;
}

// Only the previous key is compared: keys 5, 5, 6 give two entries, and a later 5 would give a
// third. Straight after Clear a key of -1 adds nothing, since it equals the reset value.
void RecordIndexTable::Append(int32_t frameKey, int32_t recordNumber) {
    if (frameKey == lastKey_)
        return;
    entries_.Append(recordNumber);
    lastKey_ = frameKey;
}

int32_t RecordIndexTable::At(int64_t position) const {
    if (position < 0 || position >= entries_.Count())
        return -1;
    return entries_.At(position);
}

// When the loop ends without a match, hi is the last entry below recordNumber. With entries 10,
// 20, 30, the number 25 ends at hi 1, so the floor is 1 and the ceiling 2; 35 ends at hi 2, which
// both return because no later entry exists.
int64_t RecordIndexTable::Find(int32_t recordNumber, bool ceiling) const {
    int64_t lo = 0;
    int64_t hi = entries_.Count() - 1;
    if (hi < 0)
        return 0;
    const int64_t last = hi;
    while (hi >= lo) {
        const int64_t mid = lo + (hi - lo) / 2;
        const int32_t entry = entries_.At(mid);
        if (entry == recordNumber)
            return mid;
        if (entry < recordNumber)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    if (hi < 0)
        return 0; // before the first frame
    if (!ceiling)
        return hi;
    return hi != last ? hi + 1 : hi;
}

int64_t RecordIndexTable::Search(int32_t recordNumber) const {
    // Find gives 0 for an empty table as well as for the first position, so the empty case is told
    // apart here.
    return entries_.Empty() ? -1 : Find(recordNumber, false);
}

int64_t RecordIndexTable::SearchCeiling(int32_t recordNumber) const {
    return Find(recordNumber, true);
}

int64_t RecordIndexTable::PendingSize() const {
    return 4 + 8 * (entries_.Count() - savedMark_);
}

namespace {

// An entry's 8 bytes in the block.
void StoreFrameEntry(uint8_t* at, int32_t recordNumber, int32_t base) {
    // The subtraction is unsigned because signed overflow would be undefined.
    StoreLe32(at, static_cast<uint32_t>(recordNumber) - static_cast<uint32_t>(base));
    StoreLe32(at + 4, kEntryFlag);
}

} // namespace

bool RecordIndexTable::PrepareStep(PreparedEntries& p, int64_t max) const {
    const int64_t end = p.StepEnd(entries_.Count(), resets_, max);
    if (end > p.to) {
        size_t at = p.bytes.size();
        p.bytes.resize(at + 8 * static_cast<size_t>(end - p.to));
        for (int64_t i = p.to; i < end; ++i, at += 8)
            StoreFrameEntry(p.bytes.data() + at, entries_.At(i), 0);
        p.to = end;
    }
    return p.from < 0 || p.Done();
}

bool RecordIndexTable::WriteBlock(FILE* f, int64_t from, int32_t base, bool withProgress,
                                  const PreparedEntries* prepared) {
    if (!f || fseeko(f, 0, SEEK_END) != 0)
        return false;
    const int64_t count = entries_.Count();
    // Entries are ascending: those below the base of a copy form a prefix
    // of the range.
    while (base > 0 && from < count && entries_.At(from) < base)
        ++from;
    // This count covers prepared entries too, so it is taken before from moves past them. With
    // base 100, entries 90, 95, 100, 130 give count 2 and the numbers 0 and 30.
    if (!WriteLe32(f, static_cast<uint32_t>(count - from)))
        return false;
    StepCounter step(withProgress ? &callback_ : nullptr, interval_);
    // Prepared entries are those of a save (no base).
    if (base <= 0 && (from = WritePreparedEntries(f, prepared, from, resets_, count)) < 0)
        return false;
    uint8_t buffer[8 * kTransferEntries];
    for (int64_t i = from; i < count;) {
        const int64_t k = std::min(count - i, kTransferEntries);
        for (int64_t j = 0; j < k; ++j) {
            StoreFrameEntry(buffer + 8 * j, entries_.At(i + j), base);
            step.Tick();
        }
        if (std::fwrite(buffer, 8, static_cast<size_t>(k), f) != static_cast<size_t>(k))
            return false;
        i += k;
    }
    return true;
}

bool RecordIndexTable::AppendToFile(FILE* f, const PreparedEntries* prepared) {
    if (!WriteBlock(f, savedMark_, 0, true, prepared))
        return false;
    // The caller's lock must span the write and this line: an entry appended in between would be
    // marked as saved without being in the file.
    savedMark_ = Count();
    return true;
}

bool RecordIndexTable::AppendToCopy(FILE* f, int32_t base) {
    if (!WriteBlock(f, copyMark_, base, false))
        return false;
    copyMark_ = Count();
    return true;
}

void RecordIndexTable::RewindMarks(int32_t savedMark, int32_t copyMark) {
    savedMark_ = std::min(savedMark_, savedMark);
    copyMark_ = std::min(copyMark_, copyMark);
}

bool RecordIndexTable::ReadFromFile(FILE* f) {
    uint32_t n = 0;
    if (!f || !ReadLe32(f, &n))
        return false;
    // N entries of 8 bytes must fit in what the file still holds: a hostile
    // count fails before anything is taken.
    const int64_t here = ftello(f);
    const int64_t end = FileSizeOf(f);
    if (here < 0 || end < here || static_cast<int64_t>(n) > (end - here) / 8)
        return false;
    StepCounter step(&callback_, interval_);
    // Each entry: the record number and a flag word, which is not used.
    const bool ok = ReadTableEntries(f, n, 8, [&](const uint8_t* entry) {
        entries_.Append(static_cast<int32_t>(LoadLe32(entry)));
        step.Tick();
    });
    // Without this the next save would write the loaded entries a second time. The copy mark
    // stays, so a log copy still includes them.
    if (ok)
        savedMark_ = Count();
    return ok;
}
