#pragma once
// Per-SIM map from layer-1 target time stamps to frame numbers, kept by the
// layer-1 record store when the target's PS frames carry no frame numbers; the
// views use it to give PS records a frame number.
//
// The map is a list of segments; a new segment begins whenever the key runs
// backwards (a target restart). Within a segment, frame = key + (point frame -
// point key) of the floor point: frames advance one per key unit, and a point
// is stored only where that offset changes. The segment-start table maps each
// segment number to the FILETIME of the record that opened it.
//
// Stored form (one map of the layer-1 time-map section): the segment-start
// table (a 4-byte count, then 16-byte entries: segment number, 4 reserved
// bytes, FILETIME); a 4-byte segment count; per segment a 4-byte point count
// and the points (8 bytes each: key, frame).
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "SegmentedArray.h"
#include "Time.h"

class L1_Trace;

class L1TimeMap {
public:
    L1TimeMap();
    L1TimeMap(L1TimeMap&&) noexcept = default;
    L1TimeMap& operator=(L1TimeMap&&) noexcept = default;

    // Adds the time point a timed record carries: group-1 records (key
    // targetTime, value frame), group-2 records (key ul1TimeStamp, value
    // targetTime); false for any other record.
    bool AddPoint(const L1_Trace& record);
    // The frame for a key, in the segment that was current at `time`; 0 when
    // unknown or when the frame would be negative.
    uint32_t MapFrame(uint32_t key, FileTime time) const;
    // Empties the map (segment-start table and count, segments, points, last key).
    void Clear();

    const SegmentedArray<KeyValue64>& SegmentStarts() const { return segmentStarts_; }
    int64_t SegmentCount() const { return static_cast<int64_t>(segments_.size()); }
    const SegmentedArray<KeyValue32>& Segment(int64_t i) const { return *segments_[static_cast<size_t>(i)]; }
    uint32_t LastSegmentPoints() const { return lastSegmentPoints_; }
    uint32_t LastKey() const { return lastKey_; }
    // 8 bytes per segment and 12 per segment-start entry.
    int64_t MemorySize() const;

    // The stored form at the current position. False when a write comes up short.
    bool Write(FILE* f) const;
    // Empties the map and reads the stored form at the current position;
    // nothing is taken beyond `limit` bytes (the bytes the file still holds).
    // False at the first short read or a count the limit cannot hold.
    bool Read(FILE* f, int64_t limit);

private:
    SegmentedArray<KeyValue32>& NewSegment(uint32_t key, uint32_t value, FileTime time);

    SegmentedArray<KeyValue64> segmentStarts_;
    std::vector<std::unique_ptr<SegmentedArray<KeyValue32>>> segments_;
    uint32_t lastSegmentPoints_ = 0;
    uint32_t lastKey_ = 0;
};

// The layer-1 time-map section: 2 (the number of lists), the group-1 map
// count and maps, the group-2 map count and maps.
// Writes the section at the current position; false at the first short write.
bool WriteL1TimeMapSection(FILE* f, const std::vector<L1TimeMap>& group1,
                           const std::vector<L1TimeMap>& group2);
// Empties both lists and reads the section at the current position (any list
// count accepted). False when a count cannot be read, a count exceeds what the
// file still holds, or a map cannot be read whole.
bool ReadL1TimeMapSection(FILE* f, std::vector<L1TimeMap>& group1, std::vector<L1TimeMap>& group2);
