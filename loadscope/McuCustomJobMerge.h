#pragma once
// The function row of the pure outlook with the context-switch factor: every
// visible call cut into the slices in which its task really ran, and nested
// or overlapping slices merged so that every moment shows one function.
//
// The merge reads only the calls in the window's visible ranges, but it is
// still the dearest part of a paint, so the timeline keeps the result in a
// McuCustomJobMergeCache and merges again only when the window, the scale,
// the show flags or the job list change.
#include <cstdint>
#include <map>
#include <vector>

#include "McuJobList.h"

class McuTimelineGeometry;

// The merged slices keyed by their start. Slices carry CallEntry on the
// first part of a call and CallComplete on the last part of a completed one.
std::map<uint64_t, McuJob> McuMergeCustomJobsCS(const McuJobList& list, const McuTimelineGeometry& geo);

class McuCustomJobMergeCache {
public:
    // The merge for the geometry's window, merged again only when needed.
    const std::map<uint64_t, McuJob>& Segments(const McuJobList& list, const McuTimelineGeometry& geo);
    // Forgets the merge (the job list was read again).
    void Invalidate() { valid_ = false; }
    // How often a merge ran (for tests of the cache).
    int Merges() const { return merges_; }

private:
    struct Key {
        const McuJobList* list = nullptr;
        size_t jobs = 0;
        size_t functions = 0;
        uint64_t endTime = 0;
        uint64_t timeOffset = 0;
        uint64_t visibleQBits = 0;
        float pixelsPerQBit = 0;
        int axisWidth = 0;
        std::vector<int> first, last;
        std::vector<bool> shown;
        bool operator==(const Key&) const = default;
    };
    static Key KeyOf(const McuJobList& list, const McuTimelineGeometry& geo);

    bool valid_ = false;
    Key key_;
    std::map<uint64_t, McuJob> segments_;
    int merges_ = 0;
};
