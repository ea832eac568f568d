#pragma once
// Store of the bus-monitor records (ASMTrace). Their 11-byte frames go to the
// bus-monitor file, a side file of the log with fixed-size entries, so record
// n is found by arithmetic (RecordIndexFormat.h); the store keeps the count,
// the local time of every record (a floor table keyed by record index, its
// time index) and a cache of the 1,024 most recent records read back, which
// are decoded again from their bytes (BusMonitorRedecoder).
//
// Bus-monitor file ("ASMBM"), little-endian:
//   0   5   "ASMBM", no terminating zero
//   5   4   version: 1
//   9   4   record count: 0 while capturing; the count when saved
//   13  8   position of the time index: 0 while capturing; when saved, the
//           end of the records
//   21  11n the frames in arrival order
//   then    the time index when saved: a 4-byte entry count and 16-byte
//           entries (record index, 4 reserved bytes, FILETIME)
// Records added after a save are written at their own place (21 + 11n), over
// the time index of that save; the next save writes the index again behind
// them.
//
// Every operation but the setters takes the document lock (shared with the
// other record stores) and does nothing while the lock or the file is
// missing. The count callback runs inside the lock on the storing thread.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>

#include "ACriticalSection.h"
#include "DecodedRecords.h"
#include "RecordCache.h"
#include "RecordRedecoder.h"
#include "SegmentedArray.h"

class BlockCacheFile;

class ASMTraceDB {
public:
    using CountCallback = std::function<void(int64_t count)>;
    // Text and type of a record whose bytes the decoder does not know.
    static constexpr const char* kDecodeFailedText = "Decode BM trace failed";
    static constexpr uint32_t kDecodeFailedType = 4;
    static constexpr uint32_t kBusMonitorFileVersion = 1;

    // Results of LoadBusMonitorFile.
    enum class FileStatus {
        kOk,
        kBadFormat,  // not "ASMBM"
        kBadVersion, // version 2 or later
        kBadHeader,  // count, index position or time index unreadable
    };
    // The text the document shows for a status ("" for kOk).
    static const char* FileStatusText(FileStatus status);

    ASMTraceDB();
    ~ASMTraceDB();
    ASMTraceDB(const ASMTraceDB&) = delete;
    ASMTraceDB& operator=(const ASMTraceDB&) = delete;

    // --- setters (no lock) ---
    void SetFile(BlockCacheFile* frameFile) { frameFile_ = frameFile; }
    // (The record thread reads the lock while a save rebinds the stores
    // under the old and the new lock.)
    void SetCriticalSection(ACriticalSection* lock) { lock_.store(lock); }
    // The bus-monitor decoding used on reads (the engine's).
    void SetRedecoder(const BusMonitorRedecoder* decoder) { decoder_ = decoder; }
    // Under the lock.
    void SetCountCallback(CountCallback callback);

    // Writes the record's 11 raw bytes at its place in the file, enters its
    // time, counts it and calls the count callback. False without lock or
    // file, or when the write fails (nothing is counted then).
    bool AddRecord(const ASMTrace& record);
    // Reads record index back (from the cache, or its 11 bytes decoded again
    // with its local time). False without lock, file or decoder, for an index
    // outside [0, count) or a short read.
    bool GetRecord(int64_t index, ASMTrace& out);
    // GetRecord(indexes[i], out[i]) for i in [0, count) under one take of
    // the lock, ok[i] set to its answer: the frames of records next to one
    // another are read from the file in one piece, the local times looked up
    // near the record before, and the records read are not put into the
    // cache (a scan would only churn it).
    void GetRecords(const int* indexes, size_t count, ASMTrace* out, uint8_t* ok);
    int64_t GetCount() const;
    // Count 0, cache emptied, time index emptied.
    void Clear();

    // The three operations behind the record callbacks of the bus-monitor
    // library: a heap record in its default state, and its release.
    static ASMTrace* NewRecord();
    static void FreeRecord(ASMTrace* record);

    // --- the bus-monitor file (the document detaches its BlockCacheFile first) ---
    // Saves the store into its file: the time index at the end of f, then the
    // record count at offset 9 and the index position at offset 13. False on
    // a failed seek or write, or beyond 2^31 - 1 records.
    bool SaveBusMonitorFile(FILE* f);
    // The same tail for a file whose first BusMonitorFrameOffset(count) bytes
    // are a copy of this store's file: the records counted and their time
    // index as CopySavedState took them.
    static bool WriteSavedParts(FILE* f, int64_t count, const SegmentedArray<KeyValue64>& times);
    // The count and the time index now (under the lock), for such a copy.
    void CopySavedState(int64_t* count, SegmentedArray<KeyValue64>* times) const;
    // Empties the store and reads a saved file's header and time index; on
    // success the store counts the file's records (the caller then attaches
    // its BlockCacheFile to f and gives it to SetFile). Counts and positions
    // the file cannot hold are kBadHeader.
    FileStatus LoadBusMonitorFile(FILE* f);

    // The time index; callers hold the lock while the store may change.
    const SegmentedArray<KeyValue64>& LocalTimeMap() const { return localTimeMap_; }

private:
    void ClearLocked();
    // Decodes a record's 11 bytes into out with its local time.
    void DecodeInto(const uint8_t* raw, FileTime time, ASMTrace& out) const;

    BlockCacheFile* frameFile_ = nullptr;
    std::atomic<ACriticalSection*> lock_{nullptr};
    CountCallback countCallback_;
    const BusMonitorRedecoder* decoder_ = nullptr;
    ASMTraceCache cache_{kBusMonitorRecordCacheSize};
    int64_t count_ = 0;
    SegmentedArray<KeyValue64> localTimeMap_;
};
