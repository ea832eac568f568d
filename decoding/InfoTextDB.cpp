/*
 * Keeps text records in one deque, whose positions are the record indexes, and tracks how far two
 * separate outputs have got. savedForIndex_ belongs to SaveIncrement and Load, savedForCopy_ to
 * Save, so either output can run ahead of the other. regions_ maps a file position to the run of
 * records written there, and RewriteRegions relies on those runs following index order from record
 * 0. A caller takes GetWriteMarks before writing and hands the marks to RewindWriteMarks when the
 * write has to be undone.
 */
#include "InfoTextDB.h"

#include <algorithm>

#include "LogFormatVersion.h"
#include "RecordIndexFormat.h"
#include "RecordTime.h"
#include "TextCase.h"

InfoTextDB::InfoTextDB() = default;
InfoTextDB::~InfoTextDB() = default;

void InfoTextDB::SetLoggingMode(int mode) {
    ALockGuard guard(lock_);
    loggingMode_ = mode;
}

int InfoTextDB::LoggingMode() const {
    ALockGuard guard(lock_);
    return loggingMode_;
}

// Load also adds its records through here, so while the override is on, records read from a log
// lose their stored times as well.
void InfoTextDB::Add(InfoText record) {
    if (RecordTimeOverride.load() == kRecordTimeFromFrames) {
        const FileTime last = LastDerivedTime.load();
        record.time = last != 0 ? last : DumpStartTime.load();
    }
    Insert(std::move(record));
}

void InfoTextDB::Insert(InfoText record) {
    ALockGuard guard(lock_);
    records_.push_back(std::move(record));
}

int64_t InfoTextDB::GetCount() const {
    ALockGuard guard(lock_);
    return static_cast<int64_t>(records_.size());
}

bool InfoTextDB::GetRecord(int64_t index, InfoText& out) const {
    ALockGuard guard(lock_);
    if (index < 0 || index >= static_cast<int64_t>(records_.size()))
        return false;
    out = records_[static_cast<size_t>(index)];
    return true;
}

// An empty search matches every record whose text is not empty, because find then succeeds at
// position 0.
int64_t InfoTextDB::MatchText(std::string_view search, int64_t index, bool caseSensitive) const {
    ALockGuard guard(lock_);
    if (index < 0 || index >= static_cast<int64_t>(records_.size()))
        return -1;
    const std::string& text = records_[static_cast<size_t>(index)].text;
    if (text.empty())
        return -1;
    if (caseSensitive)
        return text.find(search) != std::string::npos ? index : -1;
    std::string haystack = text;
    std::string needle(search);
    ToUpperAscii(haystack);
    ToUpperAscii(needle);
    return haystack.find(needle) != std::string::npos ? index : -1;
}

void InfoTextDB::Clear() {
    ALockGuard guard(lock_);
    records_.clear();
    savedForIndex_ = 0;
    savedForCopy_ = 0;
    // The regions belong to the records just dropped; a rewrite must not
    // write new records over their old places.
    regions_.clear();
}

void InfoTextDB::AdjustLocalTimes(int64_t offset) {
    ALockGuard guard(lock_);
    // A negative offset works through unsigned wrap-around: adding -10 to a time of 100 gives 90.
    for (InfoText& record : records_)
        record.time += static_cast<uint64_t>(offset);
}

int64_t InfoTextDB::SaveSize() const {
    ALockGuard guard(lock_);
    int64_t size = 4;
    for (size_t i = static_cast<size_t>(savedForIndex_); i < records_.size(); ++i)
        size += records_[i].StoredSize();
    return size;
}

bool InfoTextDB::WriteBlock(FILE* f, int64_t from, int64_t* regionStart, int64_t* regionBytes) {
    const int64_t n = static_cast<int64_t>(records_.size()) - from;
    // Checked before anything is written: the count has to stay below kEmptyIndexBlock, and a mark
    // beyond the end of the store gives a negative n.
    if (n < 0 || n >= kEmptyIndexBlock || fseeko(f, 0, SEEK_END) != 0)
        return false;
    const bool ok = WriteInfoBlock(
        f, static_cast<uint32_t>(n),
        [&](uint32_t i) -> const InfoText& { return records_[static_cast<size_t>(from + i)]; }, regionStart);
    if (ok && regionStart && *regionStart >= 0) {
        // The position after the block is the end of its last record, so the difference covers the
        // records only and not what the block holds before regionStart.
        const int64_t end = ftello(f);
        if (end < *regionStart)
            return false;
        *regionBytes = end - *regionStart;
    }
    return ok;
}

bool InfoTextDB::SaveIncrement(FILE* f) {
    if (!f)
        return false;
    ALockGuard guard(lock_);
    int64_t start = -1;
    int64_t bytes = 0;
    if (!WriteBlock(f, savedForIndex_, &start, &bytes))
        return false;
    const int64_t count = static_cast<int64_t>(records_.size());
    // The count has to be taken before the mark moves: with 12 records and 7 saved, the region
    // gets 5. A start still at -1 means that there is no region to remember.
    if (start >= 0)
        regions_[start] = Region{count - savedForIndex_, bytes};
    savedForIndex_ = count;
    return true;
}

bool InfoTextDB::Save(FILE* f) {
    if (!f)
        return false;
    ALockGuard guard(lock_);
    // No region is asked for, since regions_ holds positions in the log and this block goes into
    // another file.
    if (!WriteBlock(f, savedForCopy_, nullptr, nullptr))
        return false;
    savedForCopy_ = static_cast<int64_t>(records_.size());
    return true;
}

bool InfoTextDB::Load(FILE* f) {
    if (!f)
        return false;
    ALockGuard guard(lock_);
    int64_t added = 0;
    uint32_t count = 0;
    int64_t start = -1;
    const bool ok = ReadInfoBlock(
        f, LogFormatVersion(),
        [&](InfoText& record) {
            // Add and Insert take lock_ again while this method holds it, so the lock must allow
            // the same thread to enter repeatedly.
            Add(std::move(record));
            ++added;
            return true;
        },
        &count, &start);
    // Only the records actually added take part in a later rewrite.
    if (start >= 0 && added > 0) {
        const int64_t end = ftello(f);
        if (end > start)
            regions_[start] = Region{added, end - start};
    }
    // Moved even when reading failed part way, so the records that did arrive are not appended to
    // the log again. savedForCopy_ stays, so the next Save still includes them.
    savedForIndex_ = static_cast<int64_t>(records_.size());
    return ok;
}

bool InfoTextDB::RewriteRegions(FILE* f) {
    if (!f)
        return false;
    ALockGuard guard(lock_);
    const int64_t here = ftello(f);
    if (here < 0)
        return false;
    bool ok = true;
    size_t next = 0;
    for (const auto& [position, region] : regions_) {
        const size_t first = next;
        const size_t end = std::min(records_.size(), first + static_cast<size_t>(region.count));
        // Advances by the full region count even if the region is then skipped, which keeps later
        // regions aligned: counts of 3 and 2 stand for records 0 to 2 and 3 to 4.
        next = first + static_cast<size_t>(region.count);
        if (first >= end)
            continue;
        int64_t bytes = 0;
        for (size_t i = first; i < end; ++i)
            bytes += records_[i].StoredSize();
        // Records of another stored form (an older log) would overrun the region.
        const bool whole = end - first == static_cast<size_t>(region.count);
        // A complete region must match its old size exactly, while one with fewer records left
        // than it counts only has to fit. Otherwise the bytes behind it would be overwritten or
        // misread.
        if (whole ? bytes != region.bytes : bytes > region.bytes)
            continue;
        if (fseeko(f, position, SEEK_SET) != 0) {
            ok = false;
            continue;
        }
        for (size_t i = first; i < end && ok; ++i)
            ok = records_[i].Write(f);
    }
    if (fseeko(f, here, SEEK_SET) != 0)
        ok = false;
    return ok;
}

InfoTextDB::WriteMarks InfoTextDB::GetWriteMarks() const {
    ALockGuard guard(lock_);
    return WriteMarks{savedForIndex_, savedForCopy_, regions_.empty() ? -1 : regions_.rbegin()->first};
}

void InfoTextDB::RewindWriteMarks(const WriteMarks& marks) {
    ALockGuard guard(lock_);
    savedForIndex_ = std::min(savedForIndex_, marks.savedForIndex);
    savedForCopy_ = std::min(savedForCopy_, marks.savedForCopy);
    // The marked region itself stays: with regions at 100, 500 and 900 and a mark of 500, only 900
    // goes. A mark of -1 drops them all.
    regions_.erase(regions_.upper_bound(marks.lastRegion), regions_.end());
}

int64_t InfoTextDB::SavedForIndex() const {
    ALockGuard guard(lock_);
    return savedForIndex_;
}

int64_t InfoTextDB::SavedForCopy() const {
    ALockGuard guard(lock_);
    return savedForCopy_;
}

std::map<int64_t, InfoTextDB::Region> InfoTextDB::Regions() const {
    ALockGuard guard(lock_);
    return regions_;
}
