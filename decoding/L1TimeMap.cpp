/*
 * Translates one 32-bit counter into another from pairs seen in records. Between two stored points
 * both counters are taken to advance in step, so AddPoint stores a pair only where their
 * difference changes. When the key falls, a new segment begins, and segmentStarts_ records its
 * start time so that MapFrame can first choose the segment by time and then the point by key.
 * Write and Read must agree on the layout, and the two section functions wrap them for two lists
 * of maps. No method takes a lock.
 */
#include "L1TimeMap.h"

#include <algorithm>

#include "DecodedRecords.h"
#include "RecordIndexFormat.h"

L1TimeMap::L1TimeMap() {
    segmentStarts_.InitSmallBlocks();
}

SegmentedArray<KeyValue32>& L1TimeMap::NewSegment(uint32_t key, uint32_t value, FileTime time) {
    auto segment = std::make_unique<SegmentedArray<KeyValue32>>();
    segment->InitSmallBlocks();
    segment->Append(KeyValue32{static_cast<int32_t>(key), value});
    segments_.push_back(std::move(segment));
    // The key is the segment's own number, so that a repeated start time (not
    // appended) cannot shift the numbers of later segments.
    segmentStarts_.AppendIfChanged(static_cast<int32_t>(segments_.size() - 1), time);
    lastSegmentPoints_ = 1;
    lastKey_ = key;
    return *segments_.back();
}

// The record type decides the direction of the map: group 1 leads from targetTime to frame, group
// 2 from ul1TimeStamp to targetTime. Other types add nothing and return false.
bool L1TimeMap::AddPoint(const L1_Trace& record) {
    uint32_t key;
    uint32_t value;
    if (L1_Trace::IsGroup1(record.recordType)) {
        key = record.targetTime;
        value = record.frame;
    } else if (L1_Trace::IsGroup2(record.recordType)) {
        key = static_cast<uint32_t>(record.ul1TimeStamp);
        value = record.targetTime;
    } else {
        return false;
    }
    // Keys must not fall within a segment, as the floor search needs them in order. lastKey_
    // follows skipped points too, so a fall is noticed against the latest key and not just the
    // last stored one.
    if (segments_.empty() || key < lastKey_) {
        NewSegment(key, value, record.time);
        return true;
    }
    lastKey_ = key;
    SegmentedArray<KeyValue32>& segment = *segments_.back();
    const KeyValue32& last = segment.At(segment.Count() - 1);
    // After a stored point (1000, 50), the pair (1010, 60) adds nothing because both grew by 10,
    // while (1020, 75) is stored. Unsigned subtraction keeps the test valid when the value wraps.
    if (key - static_cast<uint32_t>(last.key) == value - last.value)
        return true;
    segment.Append(KeyValue32{static_cast<int32_t>(key), value});
    ++lastSegmentPoints_;
    return true;
}

uint32_t L1TimeMap::MapFrame(uint32_t key, FileTime time) const {
    if (segmentStarts_.TableCount() <= 0 || segments_.empty())
        return 0;
    // The result is a segment number, usable as an index into segments_ only after the range
    // check.
    const int32_t number = segmentStarts_.GetFloorKeyByValue(time);
    if (number < 0 || static_cast<size_t>(number) >= segments_.size())
        return 0;
    const SegmentedArray<KeyValue32>& segment = *segments_[static_cast<size_t>(number)];
    // Keys are stored as int32_t, so those from 2^31 up are negative there; the search has to
    // compare them as unsigned.
    const int64_t i = segment.FindFloorIndexUnsigned(key);
    if (i < 0 || i >= segment.Count())
        return 0;
    const uint32_t k = static_cast<uint32_t>(segment.At(i).key);
    const uint32_t v = segment.At(i).value;
    // For a key before the point, the result would fall below zero if v is smaller than the
    // distance: key 10 with the point (20, 5) gives 0. Otherwise the offset is carried on: key
    // 1030 with the point (1020, 75) gives 85. A result of 0 also stands for no mapping.
    if (key < k && v < k - key)
        return 0;
    return key + v - k;
}

void L1TimeMap::Clear() {
    segmentStarts_.Clear();
    // MapFrame takes a table count of 0 as an empty map, so the count is reset together with the
    // entries.
    segmentStarts_.SetTableCount(0);
    segments_.clear();
    lastSegmentPoints_ = 0;
    lastKey_ = 0;
}

int64_t L1TimeMap::MemorySize() const {
    // The points inside the segments are not counted. With 3 segments and a table count of 2 the
    // result is 24 + 24 = 48.
    return 8 * SegmentCount() + 12 * static_cast<int64_t>(std::max(0, segmentStarts_.TableCount()));
}

bool L1TimeMap::Write(FILE* f) const {
    if (!segmentStarts_.WriteToFile(f) || !WriteLe32(f, static_cast<uint32_t>(segments_.size())))
        return false;
    for (const auto& segment : segments_) {
        const int64_t n = segment->Count();
        if (!WriteLe32(f, static_cast<uint32_t>(n)))
            return false;
        // Elements are contiguous only within one block, so each fwrite stays inside a block: 600
        // points in blocks of 256 go out as 256, 256 and 88.
        const int64_t blockSize = int64_t{1} << segment->BlockShift();
        for (int64_t i = 0; i < n; i += blockSize) {
            const size_t k = static_cast<size_t>(std::min(blockSize, n - i));
            if (std::fwrite(&segment->At(i), sizeof(KeyValue32), k, f) != k)
                return false;
        }
    }
    return true;
}

namespace {
// Bytes left between the current position and end; -1 on failure.
int64_t Remaining(FILE* f, int64_t end) {
    const int64_t here = ftello(f);
    return here < 0 ? -1 : end - here;
}
} // namespace

bool L1TimeMap::Read(FILE* f, int64_t limit) {
    Clear();
    if (!f)
        return false;
    const int64_t start = ftello(f);
    if (start < 0)
        return false;
    const int64_t end = start + limit;
    uint32_t tableCount;
    // The count is read ahead to reject one that the limit cannot hold, before the table is
    // filled. The seek back is needed because ReadFromFile starts at that same count.
    if (!ReadLe32(f, &tableCount) || tableCount > static_cast<uint64_t>(std::max<int64_t>(0, limit)) / 16 ||
        fseeko(f, start, SEEK_SET) != 0 || !segmentStarts_.ReadFromFile(f))
        return false;
    uint32_t segmentCount;
    if (!ReadLe32(f, &segmentCount) || static_cast<int64_t>(segmentCount) > Remaining(f, end) / 4)
        return false;
    constexpr size_t kChunk = 1024;
    KeyValue32 points[kChunk];
    for (uint32_t s = 0; s < segmentCount; ++s) {
        uint32_t n;
        // A point takes 8 bytes, so a count larger than the bytes left allow is refused before any
        // point is read.
        if (!ReadLe32(f, &n) || static_cast<int64_t>(n) > Remaining(f, end) / 8)
            return false;
        auto segment = std::make_unique<SegmentedArray<KeyValue32>>();
        segment->InitSmallBlocks();
        for (uint32_t done = 0; done < n;) {
            const size_t want = std::min<size_t>(kChunk, n - done);
            const size_t got = std::fread(points, sizeof(KeyValue32), want, f);
            segment->Append(points, static_cast<int64_t>(got));
            if (got != want)
                return false;
            done += static_cast<uint32_t>(got);
        }
        // Reached only by a segment read in full; after a later failure the segments already
        // stored here remain.
        segments_.push_back(std::move(segment));
    }
    // Continue the last segment where it ended.
    if (!segments_.empty() && !segments_.back()->Empty()) {
        const SegmentedArray<KeyValue32>& last = *segments_.back();
        lastSegmentPoints_ = static_cast<uint32_t>(last.Count());
        // This is the last stored key, which can be lower than the last key seen before writing,
        // since AddPoint leaves out points that follow from the previous one.
        lastKey_ = static_cast<uint32_t>(last.At(last.Count() - 1).key);
    }
    return true;
}

// The layout is the number of lists, then for each list its map count and its maps, group1 first.
bool WriteL1TimeMapSection(FILE* f, const std::vector<L1TimeMap>& group1,
                           const std::vector<L1TimeMap>& group2) {
    if (!WriteLe32(f, 2))
        return false;
    for (const auto* group : {&group1, &group2}) {
        if (!WriteLe32(f, static_cast<uint32_t>(group->size())))
            return false;
        for (const L1TimeMap& map : *group) {
            if (!map.Write(f))
                return false;
        }
    }
    return true;
}

bool ReadL1TimeMapSection(FILE* f, std::vector<L1TimeMap>& group1, std::vector<L1TimeMap>& group2) {
    group1.clear();
    group2.clear();
    if (!f)
        return false;
    const int64_t size = FileSizeOf(f);
    uint32_t lists;
    if (size < 0 || !ReadLe32(f, &lists))
        return false;
    for (auto* group : {&group1, &group2}) {
        uint32_t n;
        // A map takes at least its two counts.
        if (!ReadLe32(f, &n) || static_cast<int64_t>(n) > Remaining(f, size) / 8)
            return false;
        for (uint32_t i = 0; i < n; ++i) {
            L1TimeMap map;
            // The limit is recomputed for each map, so its counts are checked against what the
            // earlier maps have left of the file. On failure the maps already read stay in the
            // lists.
            if (!map.Read(f, Remaining(f, size)))
                return false;
            group->push_back(std::move(map));
        }
    }
    return true;
}
