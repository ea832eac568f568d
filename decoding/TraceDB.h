#pragma once
// Base of the record stores of a log (layer-1, system trace, PS): the index
// that finds record n in the log file without holding the records, the local
// times of a raw-frame log, the record-text cache, and the index blocks the
// stores append to the log (layouts in RecordIndexFormat.h).
//
// A record's 64-bit file position P is kept as its low 16 bits in
// `positions` (2 bytes per record) and, where the position enters another
// 64-KB window, a pair (first record index, high key K) in `pairs`, with
// K = (P >> 32) << 16 | (P & 0xFFFFFFFF) >> 16 (32 bits) and
// P = K x 65,536 + low; positions reach 2^48.
//
// Two storage modes, chosen by the process-wide log-format flag
// (LogFileFlag.h): raw-frame mode keeps each record's raw frame, written
// through the document's BlockCacheFile and re-decoded when read back;
// record mode keeps each record's stored form, written and read with stdio.
//
// Locking: every operation that touches the index takes the document's
// critical section, shared by all stores of a document (SetCriticalSection);
// most operations do nothing (answer 0, false or empty) while it is unset.
// The setters take no lock: while records may arrive, the FILE and the frame
// reader are replaced only under the store's lock (LoggingDB::SetLog), and
// storing and reading look at them only inside it. Callbacks run inside the
// lock on the calling thread.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ACriticalSection.h"
#include "ByteStream.h"
#include "PreparedEntries.h"
#include "RecordIndexFormat.h"
#include "SegmentedArray.h"
#include "StdioEndMark.h"
#include "Time.h"

class BlockCacheFile;

class TraceDB {
public:
    static constexpr int kDefaultProgressInterval = 500;
    // Record indexes are stored as signed 32-bit values.
    static constexpr int64_t kMaxRecords = 0x7FFFFFFF;
    // Largest raw frame a system-trace or PS entry holds, and the size of the
    // store's read buffer.
    static constexpr size_t kReadBufferSize = 65536;
    // Records one stored frame may yield; a longer run of records sharing a
    // position is taken as a damaged index.
    static constexpr int64_t kMaxRecordsPerFrame = 65536;
    // Column flags of record texts (GetRecordText): an array of this many.
    static constexpr int kColumnFlagCount = 8;

    using ProgressCallback = std::function<void()>;

    TraceDB();
    virtual ~TraceDB();
    TraceDB(const TraceDB&) = delete;
    TraceDB& operator=(const TraceDB&) = delete;

    // --- virtual operations ---
    // Empties the store's record cache and forgets its last text.
    virtual void Reset() = 0;
    // The one-line text of a record for searching and copying; columnFlags is
    // null or an array of kColumnFlagCount flags (the meaning is the store's).
    // The last text built is remembered with its index, flags and case and
    // answered again for the same request. Empty when the record cannot be
    // read. Upper case (letters a..z only) when caseSensitive is false.
    // A store builds its texts in BuildRecordText; MatchRecordText shares
    // the remembered text with this.
    virtual std::string GetRecordText(int64_t index, const bool* columnFlags, bool caseSensitive);
    // Estimate of the memory held: 4 bytes per record, 8 per pair, 12 per
    // local-time entry.
    virtual int64_t GetMemorySize() const;

    // Where the last record stored in record mode ended, shared by every
    // store that writes to the same FILE (LoggingDB::SetLog shares one), so
    // that a store finds the end without a seek or a position query while
    // the FILE still stands there (SeekFileEnd).
    using FileEnd = StdioEndMark;

    // --- setters (no lock) ---
    // Also forgets the known end (a store may be given the same FILE after
    // others wrote to it).
    void SetFile(FILE* file) {
        file_ = file;
        end_->Forget();
        readEnd_ = -1;
    }
    // Shares end (null: the store's own) with the other stores of the FILE.
    void ShareFileEnd(FileEnd* end) { end_ = end ? end : &ownEnd_; }
    void SetFrameReader(BlockCacheFile* frameFile) { frameFile_ = frameFile; }
    void SetCriticalSection(ACriticalSection* lock) { lock_.store(lock); }
    // File position of this store's index-map slot in the current segment.
    void SetIndexSlot(int64_t position) { indexSlot_ = position; }
    // Called after every interval + 1 index entries while an index block is
    // written or read. False, and nothing changes, for a null function.
    bool SetProgressCallback(ProgressCallback callback, int interval = kDefaultProgressInterval);
    void ClearProgressCallback() { progress_ = nullptr; }
    // The program's logging mode as the hub passes it on; nothing here reads it.
    void SetLoggingMode(int mode) { loggingMode_ = mode; }
    int LoggingMode() const { return loggingMode_; }

    FILE* File() const { return file_; }
    BlockCacheFile* FrameReader() const { return frameFile_; }
    ACriticalSection* CriticalSection() const { return lock_.load(); }
    int64_t IndexSlot() const { return indexSlot_; }

    // --- index ---
    // The number of records; 0 while no lock is set.
    int64_t GetCount() const;
    // Appends one record position to the index, or to the copy index; false
    // without a lock, at kMaxRecords records or out of memory.
    bool AddPosition(int64_t position);
    bool AddCopyPosition(int64_t position);
    // The file position of a record; 0 outside [0, count) or without a lock.
    int64_t GetFilePosition(int64_t index) const;
    // The file positions of records [from, to) appended to out, in record
    // order (the part of the range inside [0, count)). Takes no lock: the
    // caller holds the store's lock while records may arrive.
    void CopyFilePositions(int64_t from, int64_t to, std::vector<int64_t>& out) const;
    // How often the index was emptied: a copy taken in steps holds only
    // while it stays the same (read under the store's lock).
    uint64_t Resets() const { return resets_; }
    // index when the record's text (GetRecordText, followed by extraText when
    // that is not empty) is not empty and contains search, else -1; without
    // case sensitivity both sides are compared in upper case.
    int64_t MatchRecordText(std::string_view search, int64_t index, bool caseSensitive,
                            const bool* columnFlags, std::string_view extraText);
    // Empties the index, the copy index, the local-time map and the store's
    // own tables (ClearTables), zeroes the saved and copied counts, then
    // Reset().
    void Clear();
    // Adds offset to every local time.
    void AdjustLocalTimes(int64_t offset);

    // --- index blocks in the log ---
    // Position entries of the block this store's slot points to, read from
    // its own FILE without moving the file position; 0 for an empty block, a
    // slot not yet written or anything unreadable.
    int64_t ReadIndexCount();
    // Bytes the next SaveIndexIncrement writes: 2 x new positions + 8 x new
    // pairs + 8.
    int64_t IndexSaveSize() const;
    // Appends the block of the records added since the last save or load at
    // the end of f and writes its position into this store's slot (layout of
    // the log's format version). False without a FILE of the store's own, a
    // lock or a slot, or when a seek or write fails.
    // With prepared (PrepareIndexStep) the entries it holds are written as
    // they are and only the later ones encoded: the same block.
    struct PreparedIndex {
        PreparedEntries positions, pairs;
    };
    bool SaveIndexIncrement(FILE* f, const PreparedIndex* prepared = nullptr);
    // Begins p at the saved marks, aiming at the records stored now.
    void BeginPreparedIndex(PreparedIndex& p) const;
    // Encodes up to max more entries of p; true when p is complete (or was
    // dropped: the store was emptied meanwhile). The caller holds the lock
    // for each step; records may arrive between two.
    bool PrepareIndexStep(PreparedIndex& p, int64_t max) const;
    // Appends the block of the copy index (CopyRecordsToFile) at the end of
    // f, a log of the current format, and writes its position at slotPosition.
    // False when a seek or write fails.
    bool SaveIndex(FILE* f, int64_t slotPosition);
    // Reads the block this store's slot points to and appends it to the index
    // (the segments of a chain add up to one index in record order). Throws
    // CorruptedLogException when the slot is 0. False without a FILE, lock or
    // slot, for a short read, or for counts and positions the file cannot
    // hold (the block is then not taken, or taken in part after a failed read).
    bool LoadIndex(FILE* f);

    // Writes every record from the copied count on into f (at its end) in
    // stored form, indexing them in the copy index; a record that cannot be
    // read is written as an empty record so that the copy keeps the indexes,
    // and makes the result false. modules, when given, collects the module
    // ids of the records the store names (the PS store: source and
    // destination of primitives). False without a lock, or when a write fails
    // (the copy then stops).
    bool CopyRecordsToFile(FILE* f, std::set<uint32_t>* modules = nullptr);

    // A record's time derived from its target frame stamp (no lock): the
    // first stamp gives DumpStartTime, a later one DumpStartTime + (stamp -
    // first stamp, unsigned 32-bit) x one frame time; the result becomes
    // LastDerivedTime (link/RecordTime.h).
    static FileTime TimeFromFrameStamp(uint32_t stamp);

    // --- state the hub's sections and the tests read ---
    // The local-time map (record index -> local time) of a raw-frame log.
    // Callers hold the lock while the store may change.
    const SegmentedArray<KeyValue64>& LocalTimeMap() const { return localTimeMap_; }
    SegmentedArray<KeyValue64>& MutableLocalTimeMap() { return localTimeMap_; }
    int64_t PairCount() const;
    int64_t SavedPositionCount() const { return savedPositions_; }
    // Records stored since the last save of the index.
    bool HasUnsavedRecords() const;
    int64_t SavedPairCount() const { return savedPairs_; }
    int64_t CopiedCount() const { return copiedCount_; }
    // How far the saves and the copy have written. A save or copy that fails
    // after some of its blocks were written puts them back, so the next one
    // writes the same records again.
    struct WriteMarks {
        int64_t savedPositions = 0;
        int64_t savedPairs = 0;
        int64_t copied = 0;
    };
    WriteMarks GetWriteMarks() const;
    // Never moves a mark forward (a store emptied meanwhile keeps 0).
    void RewindWriteMarks(const WriteMarks& marks);
    const SegmentedArray<uint16_t>& CopyPositions() const { return copyPositions_; }
    const SegmentedArray<KeyValue32>& CopyPairs() const { return copyPairs_; }
    // Records of runs (GetRecords) that were read on their own rather than
    // from a block, since the store was made: outside the store, not whole
    // in their block, or a block that could not be read. Read it under the
    // store's lock or while no run goes on.
    int64_t RunRecordsReadAlone() const { return runRecordsReadAlone_; }

protected:
    // MatchRecordText with the store's lock held by the caller.
    int64_t MatchRecordTextLocked(std::string_view search, int64_t index, bool caseSensitive,
                                  const bool* columnFlags, std::string_view extraText);
    // Builds the text of a record (no caching, no case folding); false when
    // the record cannot be read or has no text for these flags. Under the lock.
    virtual bool BuildRecordText(int64_t index, const bool* columnFlags, std::string& out) = 0;
    // Empties the tables a store keeps beside the index (Clear, under the
    // lock). Reset() only drops what can be read again (caches, last text).
    virtual void ClearTables() {}
    // Reads a record (GetRecord with the second work area) and writes its
    // stored form at f's current position (WriteStoredForm); for
    // CopyRecordsToFile. readOk tells whether the record could be read (an
    // empty record is written otherwise). The bytes written, -1 when the
    // write fails.
    virtual int64_t CopyRecord(int64_t index, FILE* f, std::set<uint32_t>* modules, bool& readOk) = 0;

    // The frame of every store's StoreRecord, under the lock: without a FILE
    // or lock nothing happens (false). Record mode (the log-format flag clear,
    // or forced): the FILE is put at its end and writeStored() writes the
    // stored form there (WriteStoredForm) and answers the bytes written (-1
    // on failure); the end mark moves on by them. Raw-frame mode: writeRaw(index) stores the frame and
    // answers the record's position (-1 on failure). Then the position is
    // indexed and notify(index) runs. A failure or an exception in any step
    // skips the rest, tells the main window (message 1147, lParam
    // failureCode) and answers false.
    template <class WriteStored, class WriteRaw, class Notify>
    bool StoreWith(bool forceRecordMode, intptr_t failureCode, WriteStored writeStored, WriteRaw writeRaw,
                   Notify notify);
    // The frame of every store's ReadRecord: false without a FILE or lock or
    // for an index outside [0, count); under the lock, readStored() reads the
    // stored form at the FILE's position (set to the record's) in record mode,
    // readRaw(position) re-decodes in raw-frame mode. An exception gives false.
    template <class ReadStored, class ReadRaw>
    bool ReadWith(int64_t index, ReadStored readStored, ReadRaw readRaw);
    // The stored forms of records indexes[0 .. count) in blocks, under the
    // lock in record mode with a FILE: readMemory(i, reader) decodes record
    // i from the block (false when the bytes do not hold it whole), and
    // readOne(i) reads it on its own where the block does not hold it or
    // the index lies outside the store.
    template <class ReadMemory, class ReadOne>
    void ReadStoredRun(const int64_t* indexes, size_t count, ReadMemory readMemory, ReadOne readOne);
    // The frame of every store's GetRecords: ok[i] cleared, then under one
    // take of the lock each record read from a block of stored forms in
    // record mode with a FILE (readStored(i, reader): true when the bytes
    // held it whole), in raw-frame mode from its frame (readFrame(i,
    // position, k): the record at position that is the (k + 1)-th its frame
    // yields; its answer), or on its own (getOne(i): GetRecord's answer; an
    // exception counts as false). Positions and k come from the run's
    // neighbours instead of a search of the index per record.
    template <class GetOne, class ReadStored, class ReadFrame>
    void GetRecordsWith(const int64_t* indexes, size_t count, uint8_t* ok, GetOne getOne, ReadStored readStored,
                        ReadFrame readFrame);
    // Tells the main window that a record could not be stored.
    static void ReportStoreFailure(intptr_t failureCode);

    // Record mode (the log-format flag clear, or forced).
    static bool UsesRecordMode(bool forceRecordMode);
    // The record's file position; index must be in [0, count).
    int64_t PositionAt(int64_t index) const;
    // PositionAt for records near one another: pair is the pair in force
    // for the record before (-1 at first) and becomes this record's; it is
    // searched for only when the record lies outside its range.
    int64_t PositionNear(int64_t index, int64_t& pair) const;
    // Appends a position; throws std::length_error at kMaxRecords records
    // and std::bad_alloc out of memory (the index is then unchanged).
    static void AppendPosition(int64_t position, SegmentedArray<uint16_t>& positions,
                               SegmentedArray<KeyValue32>& pairs);
    // The number k of records just before index stored at the same position
    // (the record is the (k + 1)-th its frame yields); -1 beyond
    // kMaxRecordsPerFrame. Under the lock (it starts from the last read's entry).
    int64_t RecordsSharingPosition(int64_t index, int64_t position) const;
    // The local time of a record: the value of its floor entry (under the
    // lock: it keeps the entry found for records read in order).
    FileTime LocalTimeOf(int64_t index);
    // Puts the FILE at its end: the position, or -1. No seek (and so no
    // flush, size query or re-read of the last block) while the FILE still
    // holds unwritten bytes of the last record stored and stands where that
    // record ended: nothing moved it since.
    int64_t SeekFileEnd();
    // Notes that a record was just appended: the FILE stands at end.
    void NoteFileEnd(int64_t end);
    // Appends the stored form of record at f's current position with one
    // write, serialised into the store's reused buffer: the bytes written,
    // or -1 when the write comes up short.
    template <class Record> int64_t WriteStoredForm(const Record& record, FILE* f) {
        uint8_t* buffer = StoredFormBuffer(0);
        ByteWriter w(buffer, storedForm_.size());
        record.Write(w);
        if (!w.Overflowed())
            return WriteStoredBytes(f, w.Size());
        // Larger than the buffer: once more into one that holds it.
        buffer = StoredFormBuffer(w.Size());
        ByteWriter again(buffer, storedForm_.size());
        record.Write(again);
        return again.Overflowed() ? -1 : WriteStoredBytes(f, again.Size());
    }
    // Appends header and data at the frame file's end: the entry's position,
    // or -1 without a frame file or when a write comes up short.
    int64_t AppendFrameEntry(const uint8_t* header, int headerSize, const uint8_t* data, size_t length);
    // Reads the system-trace or PS raw-frame entry at position through the
    // frame file; the PS extra header is taken when psExtraHeader is set, the
    // frame type calls for it and the log stores it. data points into the
    // store's read buffer. False without a frame file or on a short read.
    bool ReadFrameEntry(int64_t position, bool psExtraHeader, RawFrameHeader& header, const uint8_t*& data);
    // The read buffer (kReadBufferSize bytes), allocated on first use.
    uint8_t* ReadBuffer();
    // Forgets the remembered last text.
    void ForgetLastText();

    FILE* file_ = nullptr;
    // Where the last record read in record mode ended (-1: unknown). A scan
    // reads record after record, and while the FILE still stands there the
    // next read needs no seek (a seek is a system call even inside the
    // FILE's buffer).
    int64_t readEnd_ = -1;
    // The floor entries the last read under the lock found (pairs_ and
    // localTimeMap_): the next record read in order starts from them.
    int64_t readPair_ = -1;
    int64_t localTimeHint_ = -1;
    BlockCacheFile* frameFile_ = nullptr;
    // Read without the lock by the threads that store records.
    std::atomic<ACriticalSection*> lock_{nullptr};
    int64_t indexSlot_ = 0;
    int loggingMode_ = 0;
    ProgressCallback progress_;
    int progressInterval_ = kDefaultProgressInterval;
    int64_t savedPositions_ = 0;
    int64_t savedPairs_ = 0;
    int64_t copiedCount_ = 0;
    // How often the index was emptied (prepared entries of an earlier one
    // no longer hold).
    uint64_t resets_ = 0;
    // Position of the last raw frame stored; records without a frame of their
    // own (the further records one frame yields) share it. -1 before any.
    int64_t lastFramePosition_ = -1;

    SegmentedArray<uint16_t> positions_;
    SegmentedArray<KeyValue32> pairs_;
    SegmentedArray<uint16_t> copyPositions_;
    SegmentedArray<KeyValue32> copyPairs_;
    SegmentedArray<KeyValue64> localTimeMap_;

private:
    // ReadStoredRun's parts: the positions and bounds of the run's records
    // (false when that threw), the block from record first on (the end of
    // its records; the bytes [low, high)), and the read of a block into
    // block_ (the bytes read: fewer at the end of the file, 0 on failure).
    bool PlanStoredRun(const int64_t* indexes, size_t count);
    // The raw-frame run's positions and, per record, how many records just
    // before it share its position (RecordsSharingPosition, taken from the
    // record before in the run where it is the index's neighbour): -1 for an
    // index outside the store or beyond kMaxRecordsPerFrame. False when that
    // threw.
    bool PlanFrameRun(const int64_t* indexes, size_t count);
    std::vector<int64_t> runShared_;
    size_t StoredRunBlock(size_t first, int64_t& low, int64_t& high) const;
    size_t FillBlock(int64_t position, size_t length);
    std::vector<uint8_t> block_;
    std::vector<int64_t> runPositions_;
    std::vector<int64_t> runBounds_;
    int64_t runRecordsReadAlone_ = 0;

    bool AddPositionTo(int64_t position, SegmentedArray<uint16_t>& positions,
                       SegmentedArray<KeyValue32>& pairs);
    // The remembered text under the lock (built when not remembered).
    const std::string& TextOf(int64_t index, const bool* columnFlags, bool caseSensitive);
    bool WriteBlockV4(FILE* f, const SegmentedArray<uint16_t>& positions, int64_t fromPosition,
                      const SegmentedArray<KeyValue32>& pairs, int64_t fromPair, bool withProgress,
                      const PreparedIndex* prepared = nullptr);
    bool WriteBlockV3(FILE* f, int64_t fromPosition);
    bool ReadBlockV4(FILE* f, int64_t blockPosition, uint32_t n, int64_t fileSize);
    bool ReadBlockV3(FILE* f, uint32_t n);

    // The buffer of WriteStoredForm, at least size bytes (and never empty).
    uint8_t* StoredFormBuffer(size_t size);
    // Writes the first n bytes of that buffer: n, or -1 when the write comes
    // up short.
    int64_t WriteStoredBytes(FILE* f, size_t n);

    FileEnd ownEnd_;
    FileEnd* end_ = &ownEnd_;
    std::unique_ptr<uint8_t[]> readBuffer_;
    std::vector<uint8_t> storedForm_;
    int64_t lastTextIndex_ = -1;
    uint32_t lastTextKey_ = 0; // column flags and case of the last text
    std::string lastText_;
    std::string matchText_; // scratch of MatchRecordText
};

template <class WriteStored, class WriteRaw, class Notify>
bool TraceDB::StoreWith(bool forceRecordMode, intptr_t failureCode, WriteStored writeStored,
                        WriteRaw writeRaw, Notify notify) {
    ACriticalSection* const lock = lock_.load();
    if (!lock)
        return false;
    ALockGuard guard(lock);
    if (!file_)
        return false;
    try {
        const int64_t index = positions_.Count();
        int64_t position;
        if (UsesRecordMode(forceRecordMode)) {
            position = SeekFileEnd();
            if (position >= 0) {
                const int64_t written = writeStored();
                if (written < 0)
                    position = -1;
                else
                    NoteFileEnd(position + written);
            }
        } else {
            position = writeRaw(index);
        }
        if (position < 0) {
            ReportStoreFailure(failureCode);
            return false;
        }
        AppendPosition(position, positions_, pairs_);
        notify(index);
    } catch (...) {
        ReportStoreFailure(failureCode);
        return false;
    }
    return true;
}

template <class ReadStored, class ReadRaw>
bool TraceDB::ReadWith(int64_t index, ReadStored readStored, ReadRaw readRaw) {
    ACriticalSection* const lock = lock_.load();
    if (!lock)
        return false;
    ALockGuard guard(lock);
    if (!file_ || index < 0 || index >= positions_.Count())
        return false;
    try {
        // Records read in order find their position without a search.
        const int64_t position = PositionNear(index, readPair_);
        if (UsesRecordMode(false)) {
            // Only the FILE's own reads and seeks bring it back to where a
            // read of ours ended (writes move it on), so reading on from
            // there needs no seek.
            const bool standsThere = position == readEnd_ && ftello(file_) == position;
            readEnd_ = -1;
            if (!standsThere && fseeko(file_, position, SEEK_SET) != 0)
                return false;
            if (!readStored())
                return false;
            readEnd_ = ftello(file_);
            return true;
        }
        return readRaw(position);
    } catch (...) {
        return false;
    }
}

template <class GetOne, class ReadStored, class ReadFrame>
void TraceDB::GetRecordsWith(const int64_t* indexes, size_t count, uint8_t* ok, GetOne getOne,
                             ReadStored readStored, ReadFrame readFrame) {
    for (size_t i = 0; i < count; ++i)
        ok[i] = 0;
    ACriticalSection* const lock = lock_.load();
    if (!lock || count == 0)
        return;
    ALockGuard guard(lock);
    auto readOne = [&](size_t i) {
        try {
            ok[i] = getOne(i) ? 1 : 0;
        } catch (...) {
            ok[i] = 0;
        }
    };
    if (!file_) {
        for (size_t i = 0; i < count; ++i)
            readOne(i);
        return;
    }
    if (!UsesRecordMode(false)) {
        if (!PlanFrameRun(indexes, count)) {
            for (size_t i = 0; i < count; ++i)
                readOne(i);
            runRecordsReadAlone_ += static_cast<int64_t>(count);
            return;
        }
        for (size_t i = 0; i < count; ++i) {
            if (runPositions_[i] < 0 || runShared_[i] < 0) {
                ++runRecordsReadAlone_;
                readOne(i); // outside the store or a damaged index: the single read's answer
                continue;
            }
            try {
                ok[i] = readFrame(i, runPositions_[i], runShared_[i]) ? 1 : 0;
            } catch (...) {
                ok[i] = 0;
            }
        }
        return;
    }
    ReadStoredRun(
        indexes, count,
        [&](size_t i, ByteReader& r) {
            if (!readStored(i, r))
                return false;
            ok[i] = 1;
            return true;
        },
        readOne);
}

template <class ReadMemory, class ReadOne>
void TraceDB::ReadStoredRun(const int64_t* indexes, size_t count, ReadMemory readMemory, ReadOne readOne) {
    if (!PlanStoredRun(indexes, count)) {
        runRecordsReadAlone_ += static_cast<int64_t>(count);
        for (size_t i = 0; i < count; ++i)
            readOne(i);
        return;
    }
    for (size_t i = 0; i < count;) {
        if (runPositions_[i] < 0) {
            ++runRecordsReadAlone_;
            readOne(i); // outside the store: the single read's answer
            ++i;
            continue;
        }
        int64_t low = 0, high = 0;
        const size_t end = StoredRunBlock(i, low, high);
        const size_t got = FillBlock(low, static_cast<size_t>(high - low));
        for (; i < end; ++i) {
            const size_t at = static_cast<size_t>(runPositions_[i] - low);
            bool read = false;
            if (at < got) {
                try {
                    ByteReader r(block_.data() + at, got - at);
                    read = readMemory(i, r);
                } catch (...) {
                    read = false;
                }
            }
            if (!read) {
                ++runRecordsReadAlone_;
                readOne(i); // not whole in the block: from the FILE itself
            }
        }
    }
}
