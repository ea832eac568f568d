#pragma once
// Reading back what the checkpoints of a capture saved (CheckpointBlock.h):
// the chain of blocks of a log's open segment, oldest first, and the helpers
// that append what a block lists to the record stores of a reader. The
// document's opening and the console converter both use it.
//
//   CaptureRecovery chain(f, version, mapPosition, fileSize, firstMap);
//   CheckpointBlock block;
//   while (chain.Next(block) && BlockContinues(block, CountsOf(stores, l1, infos)))
//       ApplyStoreParts(block, stores, l1), ... the reader's own lists ...
//
// The chain starts at the block the open map's fourth slot names. When that
// block is missing or damaged (the file was cut or spoiled behind the slot),
// the newest intact block of the segment before it is searched for. A block
// whose predecessor cannot be read ends the chain there (nothing older than
// a gap can be joined to what the saved segments hold). Nothing is written.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "CheckpointBlock.h"
#include "LogFormatVersion.h"

class L1_TraceDB;
class TraceDB;

class CaptureRecovery {
public:
    // f: the log (read only here; its position is kept). lowest: the first
    // index map of the log (no record lies before it).
    CaptureRecovery(FILE* f, LogVersion version, int64_t mapPosition, int64_t fileSize, int64_t lowest);

    // A chain of at least one block was found.
    bool Found() const { return !blocks_.empty(); }
    int BlockCount() const { return static_cast<int>(blocks_.size()); }
    // The position after the newest block (0 without a chain).
    int64_t ChainEnd() const { return chainEnd_; }
    // The next block, oldest first; false after the newest or when a block
    // cannot be read again.
    bool Next(CheckpointBlock& block);

    // True when the map (of a 4.0 log) is still open although a save began
    // filling its index slots: its fourth slot names a checkpoint block of
    // the segment, a slot that a finished save overwrites last.
    static bool SaveInterrupted(FILE* f, LogVersion version, int64_t mapPosition, int64_t fileSize);

private:
    int64_t FindNewestBefore(int64_t end) const;
    bool ReadBlock(int64_t position, CheckpointBlock& block, int64_t* size) const;

    FILE* f_;
    int64_t mapPosition_;
    int64_t fileSize_;
    int64_t lowest_;
    std::vector<int64_t> blocks_;
    int64_t chainEnd_ = 0;
    size_t next_ = 0;
};

// What a reader holds where a block's lists continue.
struct RecoveredCounts {
    int64_t records[3] = {};
    int64_t times[3] = {};
    int64_t l1Frames = 0;
    int64_t l1TargetTimes = 0;
    int64_t infos = 0;
};
// The counts of the layer-1, system-trace and PS stores (l1 is stores[0])
// and of infos information records.
RecoveredCounts CountsOf(TraceDB* const stores[3], L1_TraceDB& l1, int64_t infos);
// True when no list of the block starts beyond what is held (the lists join
// without a gap; entries the reader holds already are skipped).
bool BlockContinues(const CheckpointBlock& block, const RecoveredCounts& held);
// Appends the records and local-time entries of the three stores and the
// layer-1 tables that the stores do not hold yet; the records added.
int64_t ApplyStoreParts(const CheckpointBlock& block, TraceDB* const stores[3], L1_TraceDB& l1);
// The index into block.infos of the first information record not held.
size_t FirstNewInfo(const CheckpointBlock& block, int64_t held);

// True when the last 16 bytes of the file are the info block's trailer.
bool LogEndsWithInfoTrailer(FILE* f, int64_t size);
