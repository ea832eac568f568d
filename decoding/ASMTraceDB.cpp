/*
 * Stores bus-monitor records as fixed-size frames in a file and turns them back into full records
 * on demand. Adding writes a frame at the place given by the current count, enters the arrival
 * time in a floor table, then raises the count. Reading checks the index against that count,
 * fetches the frame, decodes it and adds the time from the table. Saving appends the table behind
 * the frames and fills in the header, which loading checks before it takes over the count.
 */
#include "ASMTraceDB.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "BlockCacheFile.h"
#include "ByteStream.h"
#include "FloorCursor.h"
#include "OptionalLock.h"
#include "RecordIndexFormat.h"

namespace {
// The record count; the time index position follows it (offset 13).
constexpr int64_t kCountOffset = 9;
} // namespace

const char* ASMTraceDB::FileStatusText(FileStatus status) {
    switch (status) {
    case FileStatus::kOk:
        return "";
    case FileStatus::kBadFormat:
        return "The format of the BM file is not correct";
    case FileStatus::kBadVersion:
        return "The version of BM file doesn't match. Please use the latest Lumbrix.";
    case FileStatus::kBadHeader:
        return "Failed to read header of BM file.";
    }
    return "";
}

ASMTraceDB::ASMTraceDB() {
    localTimeMap_.InitSmallBlocks();
}

ASMTraceDB::~ASMTraceDB() = default;

void ASMTraceDB::SetCountCallback(CountCallback callback) {
    OptionalLockGuard guard(lock_.load());
    countCallback_ = std::move(callback);
}

bool ASMTraceDB::AddRecord(const ASMTrace& record) {
    // The pointer is loaded once, so the null check and the guard use the same lock even if
    // another thread rebinds it in between.
    ACriticalSection* lock = lock_.load();
    if (!lock || !frameFile_)
        return false;
    ALockGuard guard(lock);
    // Capping the count at 2^31 - 1 keeps every record index within the int32_t keys of the time
    // index.
    if (!frameFile_->IsAttached() || count_ >= std::numeric_limits<int32_t>::max())
        return false;
    // At the record's own place: after a save the time index follows the
    // records, and appending behind it would break the arithmetic.
    if (frameFile_->SeekWrite(BusMonitorFrameOffset(count_), 0) != 0 ||
        frameFile_->Write(record.raw, ASMTrace::kRawSize) != static_cast<size_t>(ASMTrace::kRawSize))
        return false;
    try {
        // A time equal to the previous one needs no new entry: with times T, T, U for records 0 to
        // 2, entries exist for 0 and 2, and looking up record 1 falls back to entry 0.
        localTimeMap_.AppendIfChanged(static_cast<int32_t>(count_), record.time);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Raised last, so a failed write or time entry leaves the count alone and the next record
    // overwrites the same place.
    ++count_;
    if (countCallback_)
        countCallback_(count_);
    return true;
}

bool ASMTraceDB::GetRecord(int64_t index, ASMTrace& out) {
    ACriticalSection* lock = lock_.load();
    if (!lock || !frameFile_ || !decoder_)
        return false;
    ALockGuard guard(lock);
    if (index < 0 || index >= count_)
        return false;
    try {
        // The cache comes before the attachment check, so a cached record can still be returned
        // while the file is detached.
        if (cache_.Get(index, out))
            return true;
        if (!frameFile_->IsAttached() || frameFile_->SeekRead(BusMonitorFrameOffset(index), 0) != 0)
            return false;
        uint8_t raw[ASMTrace::kRawSize];
        if (frameFile_->Read(raw, sizeof raw) != sizeof raw)
            return false;
        DecodeInto(raw, localTimeMap_.GetFloorValue(static_cast<int32_t>(index)), out);
        cache_.Put(index, out);
        return true;
    } catch (...) {
        return false;
    }
}

void ASMTraceDB::DecodeInto(const uint8_t* raw, FileTime time, ASMTrace& out) const {
    out = ASMTrace();
    // The bytes go into the freshly reset record first because the decoder reads them from there
    // while filling in the same object.
    std::memcpy(out.raw, raw, ASMTrace::kRawSize);
    if (!decoder_->DecodeBMFrame(out.raw, out)) {
        out.text = kDecodeFailedText;
        out.type = kDecodeFailedType;
    }
    // Set after decoding and on both paths, so a record that failed to decode still carries its
    // local time.
    out.time = time;
}

void ASMTraceDB::GetRecords(const int* indexes, size_t count, ASMTrace* out, uint8_t* ok) {
    // Cleared before the early returns, so callers see 0 for whatever is not read.
    std::fill(ok, ok + count, uint8_t{0});
    if (!lock_ || !frameFile_ || !decoder_ || count == 0)
        return;
    ALockGuard guard(lock_);
    if (!frameFile_->IsAttached())
        return;
    FloorCursor<KeyValue64> times(localTimeMap_);
    // Frames of a stretch of consecutive records, read in one piece.
    constexpr size_t kStretch = 1024;
    uint8_t frames[kStretch * ASMTrace::kRawSize];
    for (size_t i = 0; i < count;) {
        const int64_t first = indexes[i];
        if (first < 0 || first >= count_) {
            ++i; // outside the store: not read
            continue;
        }
        size_t n = 1;
        // Indexes 4, 5, 6, 9 give a stretch of three and then one of one. The limit by count_
        // keeps the read inside the stored frames, and the one by kStretch inside the buffer.
        while (i + n < count && n < kStretch && first + static_cast<int64_t>(n) < count_ &&
               indexes[i + n] == first + static_cast<int64_t>(n))
            ++n;
        try {
            size_t got = 0;
            // The division drops a partial last frame: 25 bytes read yield 2 records, and the rest
            // of the stretch keeps ok at 0.
            if (frameFile_->SeekRead(BusMonitorFrameOffset(first), 0) == 0)
                got = frameFile_->Read(frames, n * ASMTrace::kRawSize) / ASMTrace::kRawSize;
            for (size_t j = 0; j < got; ++j) {
                const int64_t index = first + static_cast<int64_t>(j);
                DecodeInto(frames + j * ASMTrace::kRawSize, times.Get(static_cast<int32_t>(index)),
                           out[i + j]);
                ok[i + j] = 1;
            }
        } catch (...) {
            // The stretch's records not decoded stay unread.
        }
        // Advances by the whole stretch even after a short or failed read, so nothing is retried
        // and the loop always ends.
        i += n;
    }
}

int64_t ASMTraceDB::GetCount() const {
    ACriticalSection* lock = lock_.load();
    if (!lock)
        return 0;
    ALockGuard guard(lock);
    return count_;
}

// Takes no lock itself; callers do that first. The cache has to go with the count, because indexes
// start again at 0 and old entries would answer for new records.
void ASMTraceDB::ClearLocked() {
    count_ = 0;
    cache_.Reset();
    localTimeMap_.Clear();
    localTimeMap_.SetTableCount(0);
}

void ASMTraceDB::Clear() {
    OptionalLockGuard guard(lock_.load());
    ClearLocked();
}

ASMTrace* ASMTraceDB::NewRecord() {
    return new ASMTrace();
}

void ASMTraceDB::FreeRecord(ASMTrace* record) {
    delete record;
}

bool ASMTraceDB::SaveBusMonitorFile(FILE* f) {
    if (!f)
        return false;
    OptionalLockGuard guard(lock_.load());
    return WriteSavedParts(f, count_, localTimeMap_);
}

bool ASMTraceDB::WriteSavedParts(FILE* f, int64_t count, const SegmentedArray<KeyValue64>& times) {
    // The time index goes right behind the records, over an older one (it
    // is never longer: records and index entries are only ever added).
    const int64_t end = BusMonitorFrameOffset(count);
    if (!f || count < 0 || count > std::numeric_limits<int32_t>::max() || fseeko(f, end, SEEK_SET) != 0 ||
        !times.WriteToFile(f))
        return false;
    // The header is touched after the time index has been written, so a failure there leaves the
    // old count and position. One seek is enough as the two fields are adjacent, and the flush
    // lets a late write error reach the result.
    return fseeko(f, kCountOffset, SEEK_SET) == 0 && WriteLe32(f, static_cast<uint32_t>(count)) &&
           WriteLe64(f, static_cast<uint64_t>(end)) && std::fflush(f) == 0;
}

void ASMTraceDB::CopySavedState(int64_t* count, SegmentedArray<KeyValue64>* times) const {
    // Both values are copied under one take of the lock, so the time index matches the count.
    OptionalLockGuard guard(lock_.load());
    *count = count_;
    *times = localTimeMap_;
}

ASMTraceDB::FileStatus ASMTraceDB::LoadBusMonitorFile(FILE* f) {
    OptionalLockGuard guard(lock_.load());
    // Emptying comes before any check, so every failure leaves an empty store rather than the
    // previous records.
    ClearLocked();
    if (!f || fseeko(f, 0, SEEK_SET) != 0)
        return FileStatus::kBadFormat;
    uint8_t head[kBusMonitorFileHeaderSize];
    if (std::fread(head, 1, 5, f) != 5 || std::memcmp(head, "ASMBM", 5) != 0)
        return FileStatus::kBadFormat;
    uint32_t version;
    if (!ReadLe32(f, &version))
        return FileStatus::kBadHeader;
    // Versions 0 and 1 are both accepted.
    if (version >= 2)
        return FileStatus::kBadVersion;
    uint32_t count;
    uint64_t indexPosition;
    // The count is read next without another seek, so this call must leave the file position where
    // it was.
    const int64_t size = FileSizeOf(f);
    // The index may not start inside the frames: 3 records end at 21 + 33 = 54, so a position of
    // 50 is refused. A position of 0, as during capture, fails too.
    if (!ReadLe32(f, &count) || !ReadLe64(f, &indexPosition) || size < 0 ||
        indexPosition < static_cast<uint64_t>(kBusMonitorFileHeaderSize) ||
        indexPosition > static_cast<uint64_t>(size) || count > std::numeric_limits<int32_t>::max() ||
        static_cast<uint64_t>(BusMonitorFrameOffset(count)) > indexPosition ||
        fseeko(f, static_cast<off_t>(indexPosition), SEEK_SET) != 0)
        return FileStatus::kBadHeader;
    if (!localTimeMap_.ReadFromFile(f)) {
        ClearLocked();
        return FileStatus::kBadHeader;
    }
    // Set once the time index is in, so the count never covers records whose times were not
    // loaded.
    count_ = count;
    return FileStatus::kOk;
}
