#pragma once
// Record store of the layer-1 trace (L1_Trace records): the index of TraceDB,
// a cache of the 1,024 most recent records read back, the tables that give a
// re-decoded message its frame values back, the per-SIM time maps, and the
// notes a post-processing plug-in attaches to single records.
//
// Layer-1 messages carry no time of their own: an ordinary message takes its
// frame number and target time from the last time message before it. A
// stored message decoded again on its own has lost that context, so in
// raw-frame mode the store remembers the values in force per record
// (frameByIndex, targetTimeByIndex, floor tables keyed by record index) and
// puts them back on the records the message yields when it is read.
//
// Raw-frame entries: the length in 1 to 3 bytes (RecordIndexFormat.h), then
// the message bytes. A message whose format text has several lines yields
// several records; only the first carries the bytes, the others share its
// position.
//
// Time maps: when the target's PS frames carry no frame numbers (the PS-no-
// frame-number feature), every timed record becomes a point of the time map of
// its SIM (L1TimeMap.h): group 1 (L1 time, types 3 and 6..20) and group 2 (UL1
// time, types 5 and 22..36), map 0 for types 3 and 5, map (type - 5) for
// 6..20, map (type - 21) for 22..36.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "DecodedRecords.h"
#include "FloorCursor.h"
#include "L1TimeMap.h"
#include "LogFormatVersion.h"
#include "RecordCache.h"
#include "RecordRedecoder.h"
#include "TraceDB.h"

class L1_TraceDB : public TraceDB {
public:
    // Called with (record, first index, end index) of the records just stored.
    using NewRecordCallback =
        std::function<void(const L1_Trace& record, int64_t firstIndex, int64_t endIndex)>;
    // lParam of the store-failure notification to the main window.
    static constexpr intptr_t kStoreFailureCode = 1;
    // Longest stored message that is read and decoded again.
    static constexpr uint32_t kMaxRedecodedLength = 65536;
    // Text of a record whose stored message yields nothing.
    static constexpr const char* kDecodeFailedText = "Decode L1 trace failed";
    // Maps per group: map 0 and one per further SIM (types 6..20, 22..36).
    static constexpr int kMaxTimeMaps = 16;

    L1_TraceDB();
    ~L1_TraceDB() override;

    // The layer-1 decoder that decodes stored messages again (the engine's
    // L1TraceDecoder).
    void SetRedecoder(L1FrameRedecoder* decoder) { decoder_ = decoder; }
    // Under the lock.
    void SetNewRecordCallback(NewRecordCallback callback);

    // Derives the record's time while RecordTimeOverride asks for it (group 1
    // from targetTime; group 2 from ul1TimeStamp when the target declares UL1
    // time stamps; any other record LastDerivedTime, or DumpStartTime before
    // any derivation), then StoreRecord(record, false).
    bool AddRecord(L1_Trace& record);
    // Appends the record (raw-frame mode: its message bytes when it carries
    // them, and its frame values; record mode or forced: its stored form),
    // adds its time-map point, indexes it and calls the callback. False, with
    // the main window told, when it could not be stored; false without a FILE
    // or lock.
    bool StoreRecord(const L1_Trace& record, bool forceRecordMode);
    // Reads record index back into out, re-decoding in the second work area,
    // or in the third when alternateWorkArea is true (the replay thread).
    bool GetRecord(int64_t index, L1_Trace& out, bool alternateWorkArea);
    // GetRecord(indexes[i], out(i), false) for i in [0, count) under one
    // take of the lock, ok[i] set to its answer. In record mode the stored
    // forms come from the FILE in blocks (ReadStoredRun): one read takes the
    // records of the run that lie near one another in the file. In raw-frame
    // mode each message is decoded once for the run's records it yields,
    // its positions and floor values taken near the record before, and the
    // records read are not put into the record cache.
    template <class Out> void GetRecords(const int64_t* indexes, size_t count, Out out, uint8_t* ok);
    bool ReadRecord(int64_t index, L1_Trace& out, DecodeWorkArea area);

    // Empties the record cache and forgets the last text. The frame tables
    // and time maps stay (Clear empties them), so a reset after a local-time
    // shift reads records again with their frame values.
    void Reset() override;
    // TraceDB's estimate plus 8 bytes per frame-table entry and, per time
    // map, 8 per segment and 12 per segment-start entry.
    int64_t GetMemorySize() const override;

    // --- notes ---
    // A first note of a record is stored as given; a further one is appended
    // after ", ". Notes live in memory only.
    void AddRecordNote(int64_t index, const std::string& text);
    // False when the record has no note.
    bool GetRecordNote(int64_t index, std::string& out) const;

    // --- time maps ---
    // Empties both lists and creates the given numbers of empty maps (one per
    // SIM; clamped to 0 .. kMaxTimeMaps).
    void InitTimeMaps(int group1Count, int group2Count);
    // Appends the layer-1 time-map section at the end of f. False without a
    // FILE or when a write comes up short.
    bool SaveTimeMaps(FILE* f);
    // Empties both lists and reads the section at f's current position.
    // False without a FILE, for a count that cannot be read or a map that
    // cannot be read whole.
    bool LoadTimeMaps(FILE* f);
    int TimeMapCount(int group) const;
    // L1TimeMap::MapFrame of map `sim` of group 1 or 2; 0 when that map does
    // not exist.
    uint32_t MapFrame(int group, int sim, uint32_t key, FileTime time) const;
    // Callers hold the lock while the store may change.
    const std::vector<L1TimeMap>& TimeMaps(int group) const { return group == 1 ? group1_ : group2_; }

    // --- frame tables of the local-time section (callers hold the lock) ---
    const SegmentedArray<KeyValue32>& FrameByIndex() const { return frameByIndex_; }
    SegmentedArray<KeyValue32>& MutableFrameByIndex() { return frameByIndex_; }
    const SegmentedArray<KeyValue32>& TargetTimeByIndex() const { return targetTimeByIndex_; }
    SegmentedArray<KeyValue32>& MutableTargetTimeByIndex() { return targetTimeByIndex_; }

protected:
    bool BuildRecordText(int64_t index, const bool* columnFlags, std::string& out) override;
    int64_t CopyRecord(int64_t index, FILE* f, std::set<uint32_t>* modules, bool& readOk) override;
    void ClearTables() override;

private:
    // Raw-frame mode: stores the record's message bytes (or takes the last
    // message's position for a record without any); the position or -1.
    int64_t StoreFrame(const L1_Trace& record, int64_t index);
    // Adds the record's point to its SIM's time map (PS-no-frame-number targets).
    void AddTimeMapPoint(const L1_Trace& record);
    bool ReadRawRecord(int64_t index, int64_t position, L1_Trace& out, DecodeWorkArea area);
    // The floor tables' look-ups of a read: local time, frame and target
    // time in force at a record. A run's start afresh; single reads start
    // from the entries the read before found (the store's hints).
    struct Floors {
        explicit Floors(const L1_TraceDB& db);
        Floors(const L1_TraceDB& db, int64_t& timeHint, int64_t& frameHint, int64_t& targetTimeHint);
        FloorCursor<KeyValue64> times;
        FloorCursor<KeyValue32> frames;
        FloorCursor<KeyValue32> targetTimes;
    };
    // Decodes the message stored at position into the area's queue, each
    // record given the values in force at record index (the first also the
    // message bytes): the number of records, 0 when it yields none, -1 when
    // it cannot be read.
    int64_t DecodeMessage(int64_t index, int64_t position, DecodeWorkArea area, Floors& floors);
    static void MakeDecodeFailedRecord(FileTime time, L1_Trace& out);
    // A run of GetRecords in raw-frame mode: the message decoded last stays
    // in the second work area while the run's next records come from it.
    struct RunDecode {
        explicit RunDecode(const L1_TraceDB& db) : floors(db) {}
        Floors floors;
        int64_t position = -1; // of the message decoded last; -1: none
        int64_t produced = 0;
    };
    // Record index at position, the (k + 1)-th its message yields.
    bool ReadRunRecord(int64_t index, int64_t position, int64_t k, L1_Trace& out, RunDecode& run);
    // Leaves the work area empty after a run.
    void EndRun(RunDecode& run);
    // Reads the stored message at position into the read buffer: its length
    // (possibly above kMaxRedecodedLength, then not read) and bytes.
    bool ReadMessage(int64_t position, uint32_t& length, const uint8_t*& data);

    SegmentedArray<KeyValue32> frameByIndex_;
    SegmentedArray<KeyValue32> targetTimeByIndex_;
    // The entries of the two tables the last re-decode found (under the lock).
    int64_t frameHint_ = -1;
    int64_t targetTimeHint_ = -1;
    std::vector<L1TimeMap> group1_;
    std::vector<L1TimeMap> group2_;
    NewRecordCallback callback_;
    L1FrameRedecoder* decoder_ = nullptr;
    L1_TraceCache cache_{kL1RecordCacheSize};
    std::map<int64_t, std::string> notes_;
    L1_Trace scratch_; // record of text building and copying
};

template <class Out> void L1_TraceDB::GetRecords(const int64_t* indexes, size_t count, Out out, uint8_t* ok) {
    const LogVersion version = LogFormatVersion();
    RunDecode run(*this);
    GetRecordsWith(
        indexes, count, ok,
        [&](size_t i) {
            run.position = -1; // a single read uses the work area too
            return GetRecord(indexes[i], out(i), false);
        },
        [&](size_t i, ByteReader& r) { return out(i).Read(r, version); },
        [&](size_t i, int64_t position, int64_t k) { return ReadRunRecord(indexes[i], position, k, out(i), run); });
    if (run.position >= 0) {
        ALockGuard guard(lock_);
        EndRun(run);
    }
}
