#pragma once
// Checkpoint blocks: what a capture has stored since its last save, written
// into the log while it runs, so that a capture that ends without a save (the
// process killed, the machine stopped) opens again with its records.
//
// A block is appended at the end of the log like a record, between the
// records of the open (unsaved) segment. Nothing points at it from the saved
// structure of the log: the index blocks of a later save name only records,
// so a reader that does not know checkpoints never sees one. The open
// segment's index map keeps its three index slots at 0 (the segment stays
// unsaved for every reader); its fourth slot, the next-map position that only
// a save fills, holds the position of the newest block that is on the disk.
// Each block names the one before it, back to the first block of the segment.
//
// Layout, little-endian:
//   tag "LUMGCKPT" (8), body length B (4), body (B), CRC-32 of tag, length
//   and body (4)
// Body:
//   map position (8)        the segment's index map
//   previous block (8)      0 for the segment's first block
//   sequence (4)            1 for the first block, then one more each
//   local-time shift (8)    sum of the shifts of the log's local time applied
//                           since the last save, when the block was written
//   layer-1, system-trace and PS stores, each:
//     first record (4), n (4), when n > 0 the first position (8) and n - 1
//     unsigned LEB128 steps to the next position (positions never go back)
//     first local-time entry (4), m (4), m x {record (4), FILETIME (8)}
//   layer-1 frame-by-index and target-time-by-index tables, each:
//     first entry (4), k (4), k x {record (4), value (4)}
//   information records: first (4), n (4), n stored InfoText forms
//   PS module table: count (4), count x {key (4), first (4), n (4), n x record (4)}
//   record-index table ("info of Frame"): first (4), n (4), n x record (4)
//   MSC view index: first row (4), n (4), n x record (4), module count (4),
//     module ids (4 each, the whole set)
// "first" is the index of the first entry the block lists in its list; the
// lists of consecutive blocks join without gaps. A block lists only what was
// stored before it was written, so every record it names lies before it.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "DecodedRecords.h"
#include "SegmentedArray.h"

inline constexpr char kCheckpointTag[] = "LUMGCKPT";
inline constexpr int kCheckpointTagSize = 8;
// Tag, body length and CRC.
inline constexpr int64_t kCheckpointFrameSize = kCheckpointTagSize + 4 + 4;
// A body longer than this is taken as damage.
inline constexpr uint32_t kMaxCheckpointBody = 1u << 30;

struct CheckpointStorePart {
    int64_t firstRecord = 0;
    std::vector<int64_t> positions;
    int64_t firstTime = 0;
    std::vector<KeyValue64> localTimes;
};

struct CheckpointTablePart {
    int64_t first = 0;
    std::vector<KeyValue32> entries;
};

struct CheckpointModuleList {
    int32_t key = 0;
    int64_t first = 0;
    std::vector<int32_t> records;
};

struct CheckpointBlock {
    static constexpr int kL1 = 0;
    static constexpr int kSys = 1;
    static constexpr int kPs = 2;

    int64_t mapPosition = 0;
    int64_t previous = 0;
    uint32_t sequence = 0;
    int64_t timeShift = 0;
    CheckpointStorePart stores[3];
    CheckpointTablePart l1Frames;
    CheckpointTablePart l1TargetTimes;
    int64_t firstInfo = 0;
    std::vector<InfoText> infos;
    std::vector<CheckpointModuleList> psModules;
    int64_t firstFrameEntry = 0;
    std::vector<int32_t> frameEntries;
    int64_t firstChartRow = 0;
    std::vector<int32_t> chartRows;
    std::vector<int32_t> chartModules;

    // Records of the three stores the block lists.
    int64_t RecordCount() const {
        return static_cast<int64_t>(stores[0].positions.size() + stores[1].positions.size() +
                                    stores[2].positions.size());
    }
};

// The CRC-32 a block ends with, over n bytes from its tag on.
uint32_t CheckpointCrc(const uint8_t* bytes, size_t n);
// The whole block (tag to CRC) appended to out.
void EncodeCheckpointBlock(const CheckpointBlock& block, std::vector<uint8_t>& out);
// Decodes a block from bytes that begin with its tag; size is what is there.
// False for a wrong tag, a length past size, a CRC mismatch or a body that
// does not read whole (counts beyond the body, positions going back, steps
// beyond 2^63). blockSize receives the block's size on success.
bool DecodeCheckpointBlock(const uint8_t* bytes, size_t size, CheckpointBlock& block, int64_t* blockSize);
// Reads and decodes the block at position (its end at or before fileSize);
// f keeps its position. The positions it lists must lie in [lowest, position).
bool ReadCheckpointBlockAt(FILE* f, int64_t position, int64_t fileSize, int64_t lowest,
                           CheckpointBlock& block, int64_t* blockSize = nullptr);
