/*
 * Maps record numbers to file positions in memory, and saves, loads and copies that index. A
 * position is split in two: its low 16 bits are kept for each record, and its upper part is kept
 * as a pair only where it changes from one record to the next. Marks for the saved positions,
 * saved pairs and copied records let the next save or copy continue where the last one ended.
 * Copying records to another file builds a second index, which SaveIndex then writes there. The
 * tables are shared under one optional lock; helpers that take no guard rely on their caller to
 * hold it.
 */
#include "TraceDB.h"

#include <algorithm>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>

#include "ACriticalSection.h"
#include "BlockCacheFile.h"
#include "ByteStream.h"
#include "LogFileFlag.h"
#include "LogFormatVersion.h"
#include "MainFrameMessages.h"
#include "OptionalLock.h"
#include "RecordTime.h"
#include "TargetCapability.h"
#include "TextCase.h"

namespace {
// Calls the progress callback after every `interval + 1` entries; Room() tells
// how many entries may pass before the next call is due.
class ProgressTicker {
public:
    // A negative interval counts as 0, which calls back after each entry; an interval of 9 gives a
    // period of 10.
    ProgressTicker(const TraceDB::ProgressCallback& callback, int interval, bool enabled)
        : callback_(enabled && callback ? &callback : nullptr), period_(int64_t{std::max(0, interval)} + 1) {}
    // Without a callback the room is unlimited, so the caller's other limits decide the length of
    // a run.
    int64_t Room() const { return callback_ ? period_ - done_ : std::numeric_limits<int64_t>::max(); }
    void Advance(int64_t k) {
        if (!callback_)
            return;
        done_ += k;
        // The count restarts as soon as the period is reached, so Room() stays at least 1 and the
        // loops that cap their runs with it keep moving.
        if (done_ >= period_) {
            done_ = 0;
            (*callback_)();
        }
    }

private:
    const TraceDB::ProgressCallback* callback_;
    int64_t period_;
    int64_t done_ = 0;
};

// Entries moved between the file and memory per transfer.
constexpr int64_t kTransferEntries = 4096;

// The upper part of a position, that is the position shifted right by 16 and cut to 32 bits.
// Position 0x123456789 gives 0x10000 | 0x2345 = 0x12345, and the 0x6789 left over is what
// AppendPosition keeps for the record.
uint32_t HighKey(int64_t position) {
    const uint64_t p = static_cast<uint64_t>(position);
    return static_cast<uint32_t>(((p >> 32) << 16) | ((p & 0xFFFFFFFFu) >> 16));
}

// Writes entries [from, to) of an array, in runs inside one block and
// between two progress calls.
template <class Entry>
bool WriteEntries(FILE* f, const SegmentedArray<Entry>& a, int64_t from, int64_t to, ProgressTicker& ticker) {
    const int64_t blockSize = int64_t{1} << a.BlockShift();
    for (int64_t i = from; i < to;) {
        // Entries lie side by side only within a block, so one fwrite must not cross its end. With
        // blocks of 1024 entries and i = 1000, at most 24 entries go out before the next block
        // begins.
        const int64_t inBlock = blockSize - (i & (blockSize - 1));
        const int64_t k = std::min({to - i, inBlock, ticker.Room()});
        if (std::fwrite(&a.At(i), sizeof(Entry), static_cast<size_t>(k), f) != static_cast<size_t>(k))
            return false;
        i += k;
        ticker.Advance(k);
    }
    return true;
}

// Packs the text options into one number, so that TextOf can compare them at once. Bit 0x100 tells
// a list of flags that are all false from no list at all. Flags 0 and 2 with case sensitivity give
// 0x200 | 0x100 | 0x5 = 0x305. More than eight flags would run into the two upper bits.
uint32_t TextKey(const bool* columnFlags, bool caseSensitive) {
    uint32_t key = caseSensitive ? 0x200u : 0u;
    if (columnFlags) {
        key |= 0x100u;
        for (int i = 0; i < TraceDB::kColumnFlagCount; ++i)
            key |= columnFlags[i] ? (1u << i) : 0u;
    }
    return key;
}

} // namespace

TraceDB::TraceDB() {
    positions_.InitLargeBlocks();
    pairs_.InitSmallBlocks();
    copyPositions_.InitLargeBlocks();
    copyPairs_.InitSmallBlocks();
    localTimeMap_.InitSmallBlocks();
}

TraceDB::~TraceDB() = default;

bool TraceDB::SetProgressCallback(ProgressCallback callback, int interval) {
    if (!callback)
        return false;
    progress_ = std::move(callback);
    progressInterval_ = interval;
    return true;
}

bool TraceDB::HasUnsavedRecords() const {
    if (!lock_)
        return false;
    ALockGuard guard(lock_);
    // LoadIndex and SaveIndexIncrement both raise the mark to the count, so records that came from
    // the file do not count as unsaved.
    return positions_.Count() > savedPositions_;
}

int64_t TraceDB::GetCount() const {
    if (!lock_)
        return 0;
    ALockGuard guard(lock_);
    return positions_.Count();
}

int64_t TraceDB::PairCount() const {
    return pairs_.Count();
}

// Adds one record to a position table and its pair table. The new upper part is compared with the
// last pair only, so a pair marks the first record of each run. Positions 0xFFF0 and 0x10010 as
// records 0 and 1 give the pairs {0, 0} and {1, 1}. Throws when the index is full or memory runs
// out.
void TraceDB::AppendPosition(int64_t position, SegmentedArray<uint16_t>& positions,
                             SegmentedArray<KeyValue32>& pairs) {
    const int64_t index = positions.Count();
    if (index >= kMaxRecords)
        throw std::length_error("record index full");
    const uint32_t key = HighKey(position);
    const int64_t pairCount = pairs.Count();
    if (pairCount == 0 || pairs.At(pairCount - 1).value != key)
        pairs.Append(KeyValue32{static_cast<int32_t>(index), key});
    // The pair is already in its table here. Left behind after a failure, it would name an index
    // that the next record takes, perhaps with another upper part.
    try {
        positions.Append(static_cast<uint16_t>(position & 0xFFFF));
    } catch (...) {
        // Out of memory: take back the pair just added (the array has no
        // pop, so keep the others in a new one).
        if (pairs.Count() > pairCount) {
            SegmentedArray<KeyValue32> kept;
            kept.InitSmallBlocks();
            for (int64_t i = 0; i < pairCount; ++i)
                kept.Append(pairs.At(i));
            pairs = std::move(kept);
        }
        throw;
    }
}

bool TraceDB::AddPositionTo(int64_t position, SegmentedArray<uint16_t>& positions,
                            SegmentedArray<KeyValue32>& pairs) {
    if (!lock_)
        return false;
    ALockGuard guard(lock_);
    try {
        AppendPosition(position, positions, pairs);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

bool TraceDB::AddPosition(int64_t position) {
    return AddPositionTo(position, positions_, pairs_);
}

bool TraceDB::AddCopyPosition(int64_t position) {
    return AddPositionTo(position, copyPositions_, copyPairs_);
}

int64_t TraceDB::PositionAt(int64_t index) const {
    int64_t pair = -1;
    return PositionNear(index, pair);
}

// Joins the two halves of a position again. The pair in force is the last one whose key is not
// above index; with pairs {0, 0} and {500, 1}, record 700 lies at 65536 plus its low half. The
// argument pair is both hint and result: a caller that walks neighbouring records passes it on, so
// the search starts close by. The index must lie within the table, as it is not checked here.
int64_t TraceDB::PositionNear(int64_t index, int64_t& pair) const {
    const int64_t pairCount = pairs_.Count();
    pairs_.FindFloorIndexNear(static_cast<int32_t>(index), pair);
    const uint64_t key = (pair >= 0 && pair < pairCount) ? pairs_.At(pair).value : 0;
    return static_cast<int64_t>(key * 65536 + positions_.At(index));
}

namespace {
// Most a block of ReadStoredRun spans, and the most a record adds to it: a
// record further from the block's records begins another block (a sparse
// list is not read in full).
constexpr int64_t kMaxRecordBlock = 256 * 1024;
constexpr int64_t kRecordBlockGap = 16 * 1024;
// The bytes a block takes for a record beyond its position at most: a larger
// stored form is read on its own.
constexpr int64_t kRecordBlockTail = 8 * 1024;
} // namespace

bool TraceDB::PlanStoredRun(const int64_t* indexes, size_t count) {
    // Each record's position and the end its stored form cannot pass: the
    // next record's position (the stores append), at most the tail.
    const int64_t n = positions_.Count();
    try {
        // A position of -1 stays for an index outside the table, and StoredRunBlock ends a block
        // there.
        runPositions_.assign(count, -1);
        runBounds_.assign(count, -1);
        int64_t pair = -1;
        for (size_t i = 0; i < count; ++i) {
            if (indexes[i] >= 0 && indexes[i] < n)
                runPositions_[i] = PositionNear(indexes[i], pair);
        }
        for (size_t i = 0; i < count; ++i) {
            const int64_t index = indexes[i];
            const int64_t position = runPositions_[i];
            if (position < 0)
                continue;
            // The neighbour in the list often is the next record, whichever way the list runs, and
            // its position is already known from the first pass.
            int64_t next = -1;
            if (index + 1 < n) {
                if (i > 0 && indexes[i - 1] == index + 1)
                    next = runPositions_[i - 1];
                else if (i + 1 < count && indexes[i + 1] == index + 1)
                    next = runPositions_[i + 1];
                else
                    next = PositionNear(index + 1, pair);
            }
            // For a record at 1000, a next record at 1300 gives the bound 1300, while one at 20000
            // gives 1000 + 8192 = 9192. The tail alone also applies to the last record, and where
            // the next position is not higher.
            runBounds_[i] = next > position ? std::min(next, position + kRecordBlockTail)
                                            : position + kRecordBlockTail;
        }
    } catch (...) {
        return false;
    }
    return true;
}

// Finds for each listed record its frame's position and its place among the records of that frame.
// Records at 100, 100, 100 and 250 get the places 0, 1, 2 and 0. A place of -1 means an index
// outside the table or a frame with too many records.
bool TraceDB::PlanFrameRun(const int64_t* indexes, size_t count) {
    const int64_t n = positions_.Count();
    try {
        runPositions_.assign(count, -1);
        runShared_.assign(count, -1);
        int64_t pair = -1;
        for (size_t i = 0; i < count; ++i) {
            const int64_t index = indexes[i];
            if (index < 0 || index >= n)
                continue;
            const int64_t position = PositionNear(index, pair);
            runPositions_[i] = position;
            // Kept apart from -1, which is a final answer; only -2 leads to the backward search
            // below.
            int64_t k = -2; // not known from the record before
            if (i > 0 && runPositions_[i - 1] >= 0) {
                const int64_t before = runShared_[i - 1];
                if (indexes[i - 1] == index - 1) {
                    // The next record: one more of the same frame, or a new frame.
                    if (runPositions_[i - 1] != position)
                        k = 0;
                    else
                        k = before < 0 || before + 1 >= kMaxRecordsPerFrame ? -1 : before + 1;
                } else if (indexes[i - 1] == index + 1 && runPositions_[i - 1] == position && before >= 1) {
                    k = before - 1; // walking down within one frame
                }
            }
            runShared_[i] = k != -2 ? k : RecordsSharingPosition(index, position);
        }
    } catch (...) {
        return false;
    }
    return true;
}

// Groups planned records into one read, starting at first, which must have a position. Returns the
// list index after the last record taken and sets low and high to the byte range to read. It takes
// at least the first record, so a caller that continues from the result always advances.
size_t TraceDB::StoredRunBlock(size_t first, int64_t& low, int64_t& high) const {
    // The records from first on, each near the ones before, the whole within
    // the most a block spans.
    low = runPositions_[first];
    high = runBounds_[first];
    size_t end = first + 1;
    for (; end < runPositions_.size() && runPositions_[end] >= 0; ++end) {
        // The list may run up or down the file, so either end of the range can move. From the
        // range 0 to 8192, a record spanning 20000 to 28192 would add 20000 bytes, more than the
        // gap of 16384, and begins a new block.
        const int64_t l = std::min(low, runPositions_[end]);
        const int64_t h = std::max(high, runBounds_[end]);
        if (h - l > kMaxRecordBlock || (h - l) - (high - low) > kRecordBlockGap)
            break;
        low = l;
        high = h;
    }
    return end;
}

// Reads a planned block and returns the bytes actually read, which near the end of the file can be
// fewer than length, and 0 on failure. The buffer may be larger than the block, so only the
// returned count tells what belongs to this read.
size_t TraceDB::FillBlock(int64_t position, size_t length) {
    try {
        if (block_.size() < length)
            block_.resize(length);
    } catch (const std::bad_alloc&) {
        return 0; // no room: the block's records are read one by one
    }
    // The FILE no longer stands where a read of ReadWith ended.
    readEnd_ = -1;
    if (fseeko(file_, position, SEEK_SET) != 0)
        return 0;
    return std::fread(block_.data(), 1, length, file_);
}

int64_t TraceDB::GetFilePosition(int64_t index) const {
    if (!lock_)
        return 0;
    ALockGuard guard(lock_);
    if (index < 0 || index >= positions_.Count())
        return 0;
    return PositionAt(index);
}

// Appends the positions of records from up to, but not including, to, keeping what out already
// holds. The range is cut to the records present. It takes no lock itself, so the caller must hold
// it.
void TraceDB::CopyFilePositions(int64_t from, int64_t to, std::vector<int64_t>& out) const {
    from = std::max<int64_t>(from, 0);
    to = std::min(to, positions_.Count());
    if (from >= to)
        return;
    out.reserve(out.size() + static_cast<size_t>(to - from));
    // The pair in force walks along with the records (PositionAt searches it
    // for each).
    int64_t pair = -1;
    for (int64_t i = from; i < to; ++i)
        out.push_back(PositionNear(i, pair));
}

// Counts the records directly before index that have the same position, which is the record's
// place within its frame. If records 5, 6 and 7 share a position, record 7 gets 2 and record 5
// gets 0. The limit keeps a long run of equal positions from being walked to its start and gives
// -1.
int64_t TraceDB::RecordsSharingPosition(int64_t index, int64_t position) const {
    int64_t k = 0;
    int64_t pair = readPair_; // the records before mostly share the last read's entry
    while (index - k - 1 >= 0 && PositionNear(index - k - 1, pair) == position) {
        if (++k >= kMaxRecordsPerFrame)
            return -1;
    }
    return k;
}

// A record without an entry of its own takes the time of the nearest entry before it; the hint
// keeps the search near the last one.
FileTime TraceDB::LocalTimeOf(int64_t index) {
    return localTimeMap_.GetFloorValueNear(static_cast<int32_t>(index), localTimeHint_);
}

// Remembers the text of one record, so repeated requests for it with the same options do not read
// the record again. The reference points to that single text and holds only until the next call.
// On a failed read the text is emptied, because BuildRecordText writes straight into it and the
// old index would no longer fit.
const std::string& TraceDB::TextOf(int64_t index, const bool* columnFlags, bool caseSensitive) {
    const uint32_t key = TextKey(columnFlags, caseSensitive);
    if (index == lastTextIndex_ && key == lastTextKey_)
        return lastText_;
    if (!BuildRecordText(index, columnFlags, lastText_)) {
        // Nothing is remembered for a failure: a later call reads again.
        lastText_.clear();
        lastTextIndex_ = -1;
        return lastText_;
    }
    if (!caseSensitive)
        ToUpperAscii(lastText_);
    lastTextIndex_ = index;
    lastTextKey_ = key;
    return lastText_;
}

void TraceDB::ForgetLastText() {
    lastTextIndex_ = -1;
    lastText_.clear();
}

std::string TraceDB::GetRecordText(int64_t index, const bool* columnFlags, bool caseSensitive) {
    if (!lock_)
        return {};
    ALockGuard guard(lock_);
    return TextOf(index, columnFlags, caseSensitive);
}

// Answers with index itself when the text is found and with -1 when it is not, or when there is no
// lock.
int64_t TraceDB::MatchRecordText(std::string_view search, int64_t index, bool caseSensitive,
                                 const bool* columnFlags, std::string_view extraText) {
    if (!lock_)
        return -1;
    ALockGuard guard(lock_);
    return MatchRecordTextLocked(search, index, caseSensitive, columnFlags, extraText);
}

int64_t TraceDB::MatchRecordTextLocked(std::string_view search, int64_t index, bool caseSensitive,
                                       const bool* columnFlags, std::string_view extraText) {
    const std::string& text = TextOf(index, columnFlags, caseSensitive);
    std::string_view haystack = text;
    if (!extraText.empty()) {
        // The joined text goes into its own buffer, so the text remembered by TextOf stays as it
        // is for the next search.
        matchText_.assign(text);
        const size_t from = matchText_.size();
        matchText_.append(extraText);
        // TextOf has already folded the first part, so folding starts where the extra text begins.
        if (!caseSensitive)
            ToUpperAscii(matchText_, from);
        haystack = matchText_;
    }
    // An empty search is found in any text, even an empty one; this keeps a record without text,
    // such as an unreadable one, from matching.
    if (haystack.empty())
        return -1;
    if (caseSensitive)
        return haystack.find(search) != std::string_view::npos ? index : -1;
    // The text was folded to upper case, so the search has to be folded the same way.
    std::string needle(search);
    ToUpperAscii(needle);
    return haystack.find(needle) != std::string_view::npos ? index : -1;
}

void TraceDB::Clear() {
    {
        // Clearing works without a lock too, so the guard is made only when there is one.
        std::optional<ALockGuard> guard;
        if (lock_)
            guard.emplace(lock_);
        positions_.Clear();
        pairs_.Clear();
        copyPositions_.Clear();
        copyPairs_.Clear();
        localTimeMap_.Clear();
        localTimeMap_.SetTableCount(0);
        savedPositions_ = savedPairs_ = copiedCount_ = 0;
        // Prepared index copies carry this number from their beginning. Raising it marks copies
        // made before the clearing as belonging to tables that are gone.
        ++resets_;
        lastFramePosition_ = -1;
        ClearTables();
    }
    Reset();
}

void TraceDB::AdjustLocalTimes(int64_t offset) {
    if (!lock_)
        return;
    ALockGuard guard(lock_);
    const int64_t n = std::min<int64_t>(localTimeMap_.TableCount(), localTimeMap_.Count());
    // The sum wraps modulo 2^64, so a negative offset works as well: -10 becomes 2^64 - 10, and
    // adding that takes 10 away.
    for (int64_t i = 0; i < n; ++i)
        localTimeMap_.At(i).value += static_cast<uint64_t>(offset);
}

int64_t TraceDB::GetMemorySize() const {
    if (!lock_)
        return 0;
    ALockGuard guard(lock_);
    return 4 * positions_.Count() + 8 * pairs_.Count() +
           12 * static_cast<int64_t>(std::max(0, localTimeMap_.TableCount()));
}

// Derives a time from a frame stamp. The first stamp becomes the origin and gets the dump's start
// time; later ones add their distance in frames. The 32-bit unsigned difference survives a wrap of
// the stamp: from 0xFFFFFFF0 to 0x10 it is 0x20, so 32 frames.
FileTime TraceDB::TimeFromFrameStamp(uint32_t stamp) {
    const FileTime start = DumpStartTime.load();
    FileTime result;
    const uint32_t first = FirstFrameStamp.load();
    if (first == 0) {
        FirstFrameStamp.store(stamp);
        result = start;
    } else {
        result = start + static_cast<uint64_t>(stamp - first) * kFrameTime100ns;
    }
    LastDerivedTime.store(result);
    return result;
}

void TraceDB::ReportStoreFailure(intptr_t failureCode) {
    PostToMainWindow(UM_SAVE_TRACE_FAILED, 0, failureCode);
}

bool TraceDB::UsesRecordMode(bool forceRecordMode) {
    return forceRecordMode || !RawFrameLogFlag();
}

// Leaves the file at its end and returns that position, or -1 on failure. The quick way through
// the noted end works only if the writer calls NoteFileEnd after its record; without the note each
// append seeks.
int64_t TraceDB::SeekFileEnd() {
    if (!file_)
        return -1;
    const int64_t standing = end_->StandingEnd(file_);
    if (standing >= 0)
        return standing;
    if (fseeko(file_, 0, SEEK_END) != 0)
        return -1;
    return ftello(file_);
}

void TraceDB::NoteFileEnd(int64_t end) {
    end_->Note(file_, end);
}

// Gives a buffer of at least size bytes to be filled and then written by WriteStoredBytes. The
// pointer holds until the next call of either method, since one may grow the buffer and the other
// may release it.
uint8_t* TraceDB::StoredFormBuffer(size_t size) {
    // Room for the records of a usual capture; a rare larger one grows it.
    constexpr size_t kUsualSize = 4096;
    size = std::max(size, kUsualSize);
    if (storedForm_.size() < size)
        storedForm_.resize(size);
    return storedForm_.data();
}

int64_t TraceDB::WriteStoredBytes(FILE* f, size_t n) {
    const bool ok = f && std::fwrite(storedForm_.data(), 1, n, f) == n;
    // A huge record does not keep its buffer.
    if (storedForm_.size() > (size_t{1} << 20))
        std::vector<uint8_t>().swap(storedForm_);
    return ok ? static_cast<int64_t>(n) : -1;
}

int64_t TraceDB::AppendFrameEntry(const uint8_t* header, int headerSize, const uint8_t* data, size_t length) {
    if (!frameFile_ || !frameFile_->IsAttached() || frameFile_->SeekWrite(0, 2) != 0)
        return -1;
    // Taken before the header is written, since the index must point to the start of the entry. If
    // a later write falls short the result is -1, so the partial entry is not indexed.
    const int64_t position = frameFile_->WritePos();
    if (frameFile_->Write(header, static_cast<size_t>(headerSize)) != static_cast<size_t>(headerSize))
        return -1;
    if (length && frameFile_->Write(data, length) != length)
        return -1;
    return position;
}

uint8_t* TraceDB::ReadBuffer() {
    // Allocated at the first read and left uninitialised, because the frame bytes read overwrite
    // it.
    if (!readBuffer_)
        readBuffer_ = std::make_unique_for_overwrite<uint8_t[]>(kReadBufferSize);
    return readBuffer_.get();
}

// Reads the frame entry at position into header and a shared buffer. The data pointer goes to that
// buffer, so the next read overwrites the bytes; a caller that needs them longer must copy them.
bool TraceDB::ReadFrameEntry(int64_t position, bool psExtraHeader, RawFrameHeader& header,
                             const uint8_t*& data) {
    if (!frameFile_ || !frameFile_->IsAttached() || frameFile_->SeekRead(position, 0) != 0)
        return false;
    uint8_t head[RawFrameHeader::kMaxSize];
    if (frameFile_->Read(head, RawFrameHeader::kBaseSize) != RawFrameHeader::kBaseSize)
        return false;
    header = RawFrameHeader();
    header.frameType = head[0];
    // The length is stored low byte first: the bytes 0x34 and 0x12 give 0x1234, that is 4660.
    header.length = static_cast<uint16_t>(head[1] | (head[2] << 8));
    if (psExtraHeader && HasBriefTraceHeader(header.frameType) &&
        LogStoresBriefTraceHeader(LogFormatVersion())) {
        // Both flags have to be set before Size() is asked, as the size of the extra part depends
        // on them. They must also match how the entry was written, or the frame bytes would be
        // read from the wrong place.
        header.hasStamp = true;
        header.hasFrameNumbers = !TargetCapability::Global().IsSupported(TargetCapability::kPsNoFn);
        const size_t extra = static_cast<size_t>(header.Size() - RawFrameHeader::kBaseSize);
        if (frameFile_->Read(head, extra) != extra)
            return false;
        header.DecodeExtra(head);
    }
    uint8_t* buffer = ReadBuffer();
    if (frameFile_->Read(buffer, header.length) != header.length)
        return false;
    data = buffer;
    return true;
}

// ---------------------------------------------------------------------------
// Index blocks

int64_t TraceDB::IndexSaveSize() const {
    if (!lock_)
        return 0;
    ALockGuard guard(lock_);
    // Two bytes a position, eight a pair, and eight for the two 4-byte counts. With 1000 new
    // records and 3 new pairs that makes 2000 + 24 + 8 = 2032 bytes.
    return 2 * (positions_.Count() - savedPositions_) + 8 * (pairs_.Count() - savedPairs_) + 8;
}

// Writes the entries from the given marks on as one block: the record count, the low halves, the
// pair count and the pairs. With no new records only the empty marker is written. Entries go out
// in their memory form, which ReadBlockV4 reads straight back.
bool TraceDB::WriteBlockV4(FILE* f, const SegmentedArray<uint16_t>& positions, int64_t fromPosition,
                           const SegmentedArray<KeyValue32>& pairs, int64_t fromPair, bool withProgress,
                           const PreparedIndex* prepared) {
    const int64_t n = positions.Count() - fromPosition;
    if (n <= 0)
        return WriteLe32(f, kEmptyIndexBlock);
    ProgressTicker ticker(progress_, progressInterval_, withProgress);
    ProgressTicker silent(progress_, progressInterval_, false);
    const int64_t m = pairs.Count() - fromPair;
    if (!WriteLe32(f, static_cast<uint32_t>(n)))
        return false;
    // Prepared entries go out first, and the result tells where writing from the live table has to
    // continue. A negative result is a write failure.
    const int64_t position =
        WritePreparedEntries(f, prepared ? &prepared->positions : nullptr, fromPosition, resets_, positions.Count());
    if (position < 0 || !WriteEntries(f, positions, position, positions.Count(), ticker) ||
        !WriteLe32(f, static_cast<uint32_t>(m)))
        return false;
    const int64_t pair = WritePreparedEntries(f, prepared ? &prepared->pairs : nullptr, fromPair, resets_, pairs.Count());
    return pair >= 0 && WriteEntries(f, pairs, pair, pairs.Count(), silent);
}

// Writes whole positions of 4 bytes each, without pairs. Since only the low 32 bits go out,
// SaveIndexIncrement refuses files beyond 2 GB for this form.
bool TraceDB::WriteBlockV3(FILE* f, int64_t fromPosition) {
    const int64_t count = positions_.Count();
    const int64_t n = count - fromPosition;
    if (n <= 0)
        return WriteLe32(f, kEmptyIndexBlock);
    if (!WriteLe32(f, static_cast<uint32_t>(n)))
        return false;
    ProgressTicker ticker(progress_, progressInterval_, true);
    uint8_t buffer[4 * kTransferEntries];
    for (int64_t i = fromPosition; i < count;) {
        const int64_t k = std::min({count - i, kTransferEntries, ticker.Room()});
        for (int64_t j = 0; j < k; ++j)
            StoreLe32(buffer + 4 * j, static_cast<uint32_t>(PositionAt(i + j)));
        if (std::fwrite(buffer, 4, static_cast<size_t>(k), f) != static_cast<size_t>(k))
            return false;
        i += k;
        ticker.Advance(k);
    }
    return true;
}

void TraceDB::BeginPreparedIndex(PreparedIndex& p) const {
    OptionalLockGuard guard(lock_);
    // Notes the range from the saved mark to the present end. Records added later are not in the
    // copy and are written from the live tables.
    p.positions.Begin(savedPositions_, positions_.Count(), resets_);
    p.pairs.Begin(savedPairs_, pairs_.Count(), resets_);
}

// Does a limited part of the preparation under the lock, so that it is free between steps. The
// caller repeats the call until both tables report that they are done.
bool TraceDB::PrepareIndexStep(PreparedIndex& p, int64_t max) const {
    OptionalLockGuard guard(lock_);
    // Both steps run before their results are combined; a direct && would leave the pairs waiting
    // until the positions were complete.
    const bool positions = PrepareEntryStep(p.positions, positions_, resets_, max);
    const bool pairs = PrepareEntryStep(p.pairs, pairs_, resets_, max);
    return positions && pairs;
}

// Appends the records added since the last save as a new block. The slot is filled first with the
// position where the block will begin, the present end of the file, and the block is then written
// there. The slot width also chooses the block form: 8 bytes for split positions, 4 bytes for
// whole ones.
bool TraceDB::SaveIndexIncrement(FILE* f, const PreparedIndex* prepared) {
    if (!file_ || !f || !lock_)
        return false;
    ALockGuard guard(lock_);
    // Position 0 is the start of the database block, never a slot.
    if (indexSlot_ <= 0)
        return false;
    const int width = IndexMapSlotWidth(LogFormatVersion());
    if (fseeko(f, 0, SEEK_END) != 0)
        return false;
    const int64_t end = ftello(f);
    if (end < 0)
        return false;
    // A log of 4-byte slots cannot point beyond 2 GB.
    if (width == 4 && end > std::numeric_limits<int32_t>::max())
        return false;
    if (fseeko(f, indexSlot_, SEEK_SET) != 0)
        return false;
    const bool slotWritten =
        width == 8 ? WriteLe64(f, static_cast<uint64_t>(end)) : WriteLe32(f, static_cast<uint32_t>(end));
    if (!slotWritten || fseeko(f, end, SEEK_SET) != 0)
        return false;
    const bool ok = width == 8 ? WriteBlockV4(f, positions_, savedPositions_, pairs_, savedPairs_, true, prepared)
                               : WriteBlockV3(f, savedPositions_);
    if (!ok)
        return false;
    // Raised only after the whole block is written, so a failed save leaves the same entries to
    // the next attempt.
    savedPositions_ = positions_.Count();
    savedPairs_ = pairs_.Count();
    return true;
}

TraceDB::WriteMarks TraceDB::GetWriteMarks() const {
    OptionalLockGuard guard(lock_);
    return WriteMarks{savedPositions_, savedPairs_, copiedCount_};
}

// Takes the marks back to an earlier state, so that the entries after it are written again. The
// smaller value wins: marks of 500 taken before a Clear leave the present 0 alone, where a plain
// assignment would point past the table.
void TraceDB::RewindWriteMarks(const WriteMarks& marks) {
    OptionalLockGuard guard(lock_);
    savedPositions_ = std::min(savedPositions_, marks.savedPositions);
    savedPairs_ = std::min(savedPairs_, marks.savedPairs);
    copiedCount_ = std::min(copiedCount_, marks.copied);
}

// Writes the index of the copied records, so CopyRecordsToFile has to run first. The whole copy
// index goes out, with an 8-byte slot and split positions whatever the version of the open log.
bool TraceDB::SaveIndex(FILE* f, int64_t slotPosition) {
    if (!f || !lock_ || slotPosition <= 0)
        return false;
    ALockGuard guard(lock_);
    if (fseeko(f, 0, SEEK_END) != 0)
        return false;
    const int64_t end = ftello(f);
    if (end < 0 || fseeko(f, slotPosition, SEEK_SET) != 0 || !WriteLe64(f, static_cast<uint64_t>(end)) ||
        fseeko(f, end, SEEK_SET) != 0)
        return false;
    return WriteBlockV4(f, copyPositions_, 0, copyPairs_, 0, false);
}

// Looks up how many records the saved index holds without loading it. Any failure, an empty block
// or an impossible count gives 0, and the file is put back where it stood.
int64_t TraceDB::ReadIndexCount() {
    if (!file_ || !lock_ || indexSlot_ <= 0)
        return 0;
    ALockGuard guard(lock_);
    const int64_t here = ftello(file_);
    const int64_t size = FileSizeOf(file_);
    const LogVersion version = LogFormatVersion();
    int64_t result = 0;
    int64_t block = 0;
    uint32_t n = 0;
    if (here >= 0 && size >= 0 && fseeko(file_, indexSlot_, SEEK_SET) == 0 &&
        ReadPosition(file_, IndexMapSlotWidth(version), &block) && block > 0 && block <= size - 4 &&
        fseeko(file_, block, SEEK_SET) == 0 && ReadLe32(file_, &n) && n != kEmptyIndexBlock) {
        const int64_t entrySize = version.IsAtLeast(4, 0) ? 2 : 4;
        // The count must fit into the rest of the file. In a file of 1000 bytes with the block at
        // 900, (1000 - 900 - 4) / 2 leaves room for 48 entries of 2 bytes.
        if (static_cast<int64_t>(n) <= (size - block - 4) / entrySize)
            result = n;
    }
    if (here >= 0)
        fseeko(file_, here, SEEK_SET);
    return result;
}

bool TraceDB::ReadBlockV4(FILE* f, int64_t blockPosition, uint32_t n, int64_t fileSize) {
    const int64_t base = positions_.Count();
    // The pair count follows the entries: check it before taking anything.
    const int64_t afterEntries = blockPosition + 4 + 2 * int64_t{n};
    uint32_t m;
    // Each pair begins at a record of its own, so there cannot be more pairs than records. The
    // limits are checked by subtraction and division, so a large count from the file cannot
    // overflow them. The last seek returns to the first entry.
    if (afterEntries > fileSize - 4 || fseeko(f, afterEntries, SEEK_SET) != 0 || !ReadLe32(f, &m) || m > n ||
        static_cast<int64_t>(m) > (fileSize - afterEntries - 4) / 8 ||
        fseeko(f, blockPosition + 4, SEEK_SET) != 0)
        return false;
    // Both tables are read straight into their blocks (the file's
    // little-endian entries are their memory form); an entry is counted only
    // once it was read whole (and, for the pairs, checked).
    ProgressTicker ticker(progress_, progressInterval_, true);
    for (int64_t done = 0; done < n;) {
        int64_t k;
        uint16_t* lows = positions_.AppendSpace(std::min(int64_t{n} - done, ticker.Room()), &k);
        if (std::fread(lows, 2, static_cast<size_t>(k), f) != static_cast<size_t>(k))
            return false;
        positions_.Commit(k);
        done += k;
        ticker.Advance(k);
    }
    if (!ReadLe32(f, &m))
        return false;
    // Pairs name records of this block, in ascending order.
    const int64_t end = positions_.Count();
    // Starts from the last pair already loaded, so the keys keep rising across blocks; the floor
    // search in PositionNear depends on that order.
    int64_t previous = pairs_.Count() ? pairs_.At(pairs_.Count() - 1).key : -1;
    for (int64_t done = 0; done < m;) {
        int64_t k;
        KeyValue32* pairs = pairs_.AppendSpace(int64_t{m} - done, &k);
        if (std::fread(pairs, sizeof(KeyValue32), static_cast<size_t>(k), f) != static_cast<size_t>(k))
            return false;
        for (int64_t j = 0; j < k; ++j) {
            const int64_t first = pairs[j].key;
            // With 100 records present before and 50 in this block, keys from 100 to 149 are
            // accepted, each above the one before.
            if (first < base || first >= end || first <= previous)
                return false;
            previous = first;
        }
        pairs_.Commit(k);
        done += k;
    }
    return true;
}

bool TraceDB::ReadBlockV3(FILE* f, uint32_t n) {
    ProgressTicker ticker(progress_, progressInterval_, true);
    uint8_t buffer[4 * kTransferEntries];
    for (int64_t done = 0; done < n;) {
        const int64_t k = std::min({int64_t{n} - done, kTransferEntries, ticker.Room()});
        if (std::fread(buffer, 4, static_cast<size_t>(k), f) != static_cast<size_t>(k))
            return false;
        // The values are taken as signed 32-bit positions. AppendPosition splits them and makes
        // the pairs this form lacks; what it throws is caught in LoadIndex.
        for (int64_t j = 0; j < k; ++j)
            AppendPosition(static_cast<int32_t>(LoadLe32(buffer + 4 * j)), positions_, pairs_);
        done += k;
        ticker.Advance(k);
    }
    return true;
}

// Loads the block named by the index slot and adds its records to the tables. A slot of 0 means
// that no block was ever entered and is thrown as a corrupted log, while other failures return
// false. An empty block loads successfully and adds nothing.
bool TraceDB::LoadIndex(FILE* f) {
    if (!f || !lock_ || indexSlot_ <= 0)
        return false;
    ALockGuard guard(lock_);
    const LogVersion version = LogFormatVersion();
    const int64_t fileSize = FileSizeOf(f);
    int64_t block;
    if (fileSize < 0 || fseeko(f, indexSlot_, SEEK_SET) != 0 ||
        !ReadPosition(f, IndexMapSlotWidth(version), &block))
        return false;
    if (block == 0)
        throw CorruptedLogException();
    uint32_t n;
    if (block < 0 || block > fileSize - 4 || fseeko(f, block, SEEK_SET) != 0 || !ReadLe32(f, &n))
        return false;
    if (n != kEmptyIndexBlock) {
        const int64_t entrySize = version.IsAtLeast(4, 0) ? 2 : 4;
        // Both limits are tested before anything is read, so a wrong count cannot overfill the
        // index or lead to a large allocation.
        if (static_cast<int64_t>(n) > kMaxRecords - positions_.Count() ||
            static_cast<int64_t>(n) > (fileSize - block - 4) / entrySize)
            return false;
        try {
            if (!(version.IsAtLeast(4, 0) ? ReadBlockV4(f, block, n, fileSize) : ReadBlockV3(f, n)))
                return false;
        } catch (const std::bad_alloc&) {
            return false;
        } catch (const std::length_error&) {
            return false;
        }
    }
    // What was loaded is already in the file, so the next increment begins after it.
    savedPositions_ = positions_.Count();
    savedPairs_ = pairs_.Count();
    return true;
}

// Copies the records not yet copied to the end of f and builds their index for SaveIndex. The copy
// index begins empty at each call, while copiedCount_ continues from the last call unless
// RewindWriteMarks or Clear took it back. False means either that the copy stopped or that some
// record could not be read.
bool TraceDB::CopyRecordsToFile(FILE* f, std::set<uint32_t>* modules) {
    if (!f || !lock_)
        return false;
    ALockGuard guard(lock_);
    copyPositions_.Clear();
    copyPairs_.Clear();
    if (fseeko(f, 0, SEEK_END) != 0)
        return false;
    // The position is kept from the bytes written: one query, not one a record.
    int64_t position = ftello(f);
    if (position < 0)
        return false;
    bool allRead = true;
    const int64_t count = positions_.Count();
    // The mark moves on only after a record is written, so after a failure it still names the
    // record that failed.
    for (; copiedCount_ < count; ++copiedCount_) {
        try {
            AppendPosition(position, copyPositions_, copyPairs_);
        } catch (const std::exception&) {
            return false;
        }
        bool readOk = false;
        const int64_t written = CopyRecord(copiedCount_, f, modules, readOk);
        if (written < 0)
            return false;
        // The next record begins where this one ended: a record of 120 bytes at 5000 puts the next
        // at 5120.
        position += written;
        // An unreadable record does not stop the copying; it only turns the final result to false.
        allRead = allRead && readOk;
    }
    return allRead;
}
