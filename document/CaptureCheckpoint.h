#pragma once
// Periodic checkpoints of a running capture: every interval a thread of its
// own writes what the record stores, the information store and the document's
// tables took since the last checkpoint as a checkpoint block at the end of
// the log (CheckpointBlock.h), makes the block durable and then names it in
// the open index map's fourth slot. A capture that ends without a save (the
// process killed, the machine stopped) therefore opens again with every
// record up to the last checkpoint (CaptureRecovery.h).
//
// Why this way: the saved sections of a segment cannot be written every
// second (the local-time section is written whole at each save and grows with
// the capture), and the records alone cannot be walked (a layer-1 entry has no
// type byte). A block lists only the increments, so its cost follows the
// data rate, not the capture's length; older readers never see it.
//
// The live path is not slowed: the increments are copied under the
// document's record lock (the record positions, the longest lists, in steps
// that each take the lock anew), encoded with the lock released, and the
// lock is taken again only to check that nothing made the copy stale (the
// segment saved, a new capture begun, the map or the file changed, the local
// time shifted, a list emptied) and to append the block and name it. A stale
// copy is dropped: the next checkpoint lists the same increments again. Records stored between
// the copy and the append lie in the log before the block and are listed by
// the next block (their positions are explicit, so the order of records and
// blocks in the file does not matter). The data sync runs outside the lock
// on a duplicate of the log's descriptor. The slot is written right after the block, before the
// sync: a killed process loses at most one interval, however long a busy
// disk takes to sync; a machine that stops before the sync may keep a slot
// naming a block that never reached the disk, and the reading then falls back
// to the newest intact block before it.
//
// Locking: the document's record lock guards the marks and the chain; every
// call takes it (it is re-entrant: the save calls SegmentSaved holding it).
// One checkpoint is written at a time (a lock of its own, taken before the
// record lock; WriteNow must not be called with the record lock held).
// Stop, Start and the destructor must not be called with it held (they wait
// for the thread, which may be waiting for the lock).
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class ACriticalSection;
class LoggingDB;
class LogFileContainer;
class MscViewIndex;
class PSModuleTable;
class RecordIndexTable;
struct CheckpointBlock;

// What a checkpoint reads and where it writes: the document's parts.
struct CheckpointSources {
    LoggingDB& hub;
    LogFileContainer& container;
    ACriticalSection& recordLock;
    PSModuleTable& psModules;
    RecordIndexTable& recordIndexes;
    MscViewIndex& mscIndex;
    // The sum of the local-time shifts applied since the last save.
    const int64_t& localTimeShift;
};

class CaptureCheckpoint {
public:
    static constexpr int kDefaultIntervalMs = 500;
    // Record positions copied per hold of the record lock (a step takes
    // about a millisecond; a block lists a second's records or, the first
    // after a long fill, millions).
    static constexpr int64_t kCopyStep = 65536;

    explicit CaptureCheckpoint(const CheckpointSources& sources);
    ~CaptureCheckpoint();
    CaptureCheckpoint(const CaptureCheckpoint&) = delete;
    CaptureCheckpoint& operator=(const CaptureCheckpoint&) = delete;

    // A new capture file: what the stores hold now counts as written (the
    // blocks list what comes after), a new chain begins, and the thread runs
    // (none for an interval of 0).
    void Start();
    // Ends the thread (nothing when none runs).
    void Stop();
    // Milliseconds between checkpoints, taken by the next Start; 0: none.
    void SetInterval(int milliseconds) { intervalMs_ = milliseconds; }
    int Interval() const { return intervalMs_; }

    // One checkpoint now on the calling thread: a block of what was stored
    // since the last one (nothing when nothing was), synced, then named in
    // the open map. False when the log cannot take it (none open, read only,
    // an older layout, a failed write).
    bool WriteNow();
    // The open segment was saved whole (the caller holds the record lock):
    // everything stored so far is in the log's saved structure, and the next
    // segment's blocks form a chain of their own.
    void SegmentSaved();

    // Called by WriteNow between the copy of the increments and the append of
    // their block, on the writing thread with no lock held (null: nothing).
    // Tests store records or save there.
    static void SetCollectedHook(std::function<void()> hook);

private:
    struct Marks {
        int64_t records[3] = {};
        int64_t times[3] = {};
        int64_t l1Frames = 0;
        int64_t l1TargetTimes = 0;
        int64_t infos = 0;
        std::map<int32_t, int64_t> modules;
        int64_t frameEntries = 0;
        int64_t chartRows = 0;
    };
    class Worker;
    // What a copy was taken from: the block is appended only when all of it
    // still holds.
    struct Source {
        FILE* file = nullptr;
        uint64_t device = 0; // the file under it (a save may swap the
        uint64_t inode = 0;  // descriptor for a copy's)
        int64_t map = 0;
        uint64_t generation = 0;
        int64_t timeShift = 0;
        uint64_t resets[3] = {}; // of the three stores
    };

    // Everything held now (under the lock).
    Marks Current() const;
    // Fills block with what lies between the marks and now, but for the
    // record positions (CopyPositions); false when nothing does. now
    // receives the new marks.
    bool Collect(CheckpointBlock& block, Marks& now) const;
    // Copies the record positions the block lists in steps, each under the
    // lock; false when the copy went stale meanwhile.
    bool CopyPositions(CheckpointBlock& block, const Source& source, const Marks& now);
    // Appends bytes at the end of the log through the channel the records
    // take: the position, or -1.
    int64_t Append(const std::vector<uint8_t>& bytes);
    bool WriteSlot(int64_t mapPosition, int64_t value);
    // Under the lock: nothing invalidated the copy taken from source up to
    // the marks now (no list shrank below them or was emptied).
    bool StillCurrent(const Source& source, const Marks& now) const;

    CheckpointSources src_;
    int intervalMs_ = kDefaultIntervalMs;
    Marks marks_;
    int64_t chainMap_ = 0;  // the map the chain belongs to
    int64_t savedMap_ = 0;  // a map saved whole: no block goes there
    int64_t previous_ = 0;  // the chain's newest block
    uint32_t sequence_ = 0; // its sequence number
    uint64_t generation_ = 0; // one more at each Start and SegmentSaved
    std::mutex writing_;      // one WriteNow at a time
    std::unique_ptr<Worker> worker_;
};
