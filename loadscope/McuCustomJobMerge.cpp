/*
 * Turns the visible calls of the functions into one row of time slices in which, inside the
 * window, an inner call shows over the call around it. DurationTotalCustomJobCS first cuts each
 * call at the jobs of its task, then the pieces are worked into a map of segments keyed by start.
 * That map and the longest segment length pass from call to call, so a later call can trim, split
 * or replace what an earlier one left. The cache wraps the whole merge and repeats it only when
 * its key differs.
 */
#include "McuCustomJobMerge.h"

#include <algorithm>
#include <iterator>

#include "McuTimelineGeometry.h"

namespace {
using McuSlices = std::map<uint64_t, McuJob>;

// The start of the latest slice before `before` named name; the first slice's
// start when there is none.
uint64_t McuLatestStartOf(const McuSlices& segments, const std::string& name, uint64_t before) {
    auto it = segments.lower_bound(before);
    while (it != segments.begin()) {
        --it;
        if (it->second.name == name)
            return it->second.start;
    }
    return segments.empty() ? 0 : segments.begin()->second.start;
}

// Merges one call's slices into the segments. maxLength is the longest
// segment so far (a segment that overlaps a slice starts at most that far
// before it).
void McuMergeSlices(McuSlices& slices, McuSlices& segments, uint64_t& maxLength, uint64_t windowStart,
                    uint64_t windowEnd) {
    // The map may grow during this loop: a tail cut off below starts after the current key, so the
    // loop still reaches it.
    for (auto pit = slices.begin(); pit != slices.end(); ++pit) {
        McuJob& p = pit->second;
        bool dropped = false;
        if (p.start <= windowEnd && p.end >= windowStart) {
            // With maxLength 200 and a slice starting at 500 the walk begins at 300, since a
            // segment starting earlier ends before 500. The test keeps the unsigned subtraction
            // from wrapping.
            auto qit = segments.lower_bound(p.start >= maxLength ? p.start - maxLength : 0);
            while (qit != segments.end() && qit->second.start < p.end) {
                McuJob& q = qit->second;
                if (!(q.end > p.start && p.end > q.start)) {
                    ++qit;
                    continue;
                }
                // Taken before any erase, which would leave qit invalid; branches that put a
                // segment back set it anew.
                auto next = std::next(qit);
                if (q.start < p.start) {
                    if (q.end <= p.end) {
                        q.end = p.start;
                    } else {
                        // The segment surrounds the slice: 0-100 around 30-50 leaves 0-30 and
                        // 50-100. The head keeps only CallEntry and the tail only CallComplete, so
                        // each mark stays at its own end of the call.
                        McuJob tail = q;
                        tail.start = p.end;
                        tail.flags = q.flags & McuJob::CallComplete;
                        q.end = p.start;
                        q.flags &= McuJob::CallEntry;
                        next = segments.emplace(tail.start, std::move(tail)).first;
                        next = std::next(next);
                    }
                } else if (q.start == p.start) {
                    // Of two that start together the shorter keeps the shared time: against a
                    // segment 0-20, a slice 0-50 goes on as 20-50.
                    if (q.end < p.end) {
                        p.start = q.end;
                    } else if (q.end > p.end) {
                        // A map key can't change in place, so the shortened segment is erased and
                        // put back under its new start.
                        McuJob moved = q;
                        moved.start = p.end;
                        segments.erase(qit);
                        auto at = segments.emplace(moved.start, std::move(moved)).first;
                        next = std::next(at);
                    } else {
                        // The same span: a flagged slice keeps it, else the
                        // function whose previous slice started later.
                        bool dropSlice = false;
                        if (q.flags != 0) {
                            dropSlice = true;
                        } else if (p.flags == 0) {
                            const uint64_t qPrevious = McuLatestStartOf(segments, q.name, q.start);
                            const uint64_t pPrevious = pit != slices.begin()
                                                           ? std::prev(pit)->second.start
                                                           : McuLatestStartOf(segments, p.name, p.start);
                            // A tie keeps the segment; previous starts of 40 for it and 60 for the
                            // slice let the slice replace it.
                            dropSlice = !(qPrevious < pPrevious);
                        }
                        if (dropSlice) {
                            dropped = true;
                            break;
                        }
                        segments.erase(qit);
                    }
                } else {
                    if (q.end < p.end) {
                        // The slice surrounds the segment: 0-100 around 30-50 becomes 0-30 now,
                        // and 50-100 waits in slices for its own turn.
                        McuJob tail = p;
                        tail.start = q.end;
                        tail.flags = p.flags & McuJob::CallComplete;
                        p.end = q.start;
                        p.flags &= McuJob::CallEntry;
                        slices.emplace(tail.start, std::move(tail));
                    } else if (q.end == p.end) {
                        p.end = q.start;
                    } else {
                        McuJob moved = q;
                        moved.start = p.end;
                        segments.erase(qit);
                        auto at = segments.emplace(moved.start, std::move(moved)).first;
                        next = std::next(at);
                    }
                }
                qit = next;
            }
        }
        // Nothing is added when the start is taken. Cuts only shorten segments, so maxLength stays
        // an upper bound without being lowered.
        if (!dropped && segments.emplace(p.start, p).second)
            maxLength = std::max(maxLength, p.end - p.start);
    }
}
} // namespace

McuSlices McuMergeCustomJobsCS(const McuJobList& list, const McuTimelineGeometry& geo) {
    McuSlices segments;
    uint64_t maxLength = 0;
    const uint64_t windowEnd = geo.timeOffset + geo.visibleQBits;
    McuSlices slices;
    size_t k = 0;
    // k counts the functions in name order, so the geometry's ranges must follow that order; a
    // function without a range gets 0 to 0 and adds nothing.
    for (const auto& [name, calls] : list.customJobsCS) {
        const int first = k < geo.firstCustomJobCS.size() ? geo.firstCustomJobCS[k] : 0;
        const int last = k < geo.lastCustomJobCS.size() ? geo.lastCustomJobCS[k] : 0;
        ++k;
        for (int i = std::max(first, 0); i < std::min(last, static_cast<int>(calls.size())); ++i) {
            const McuJob& call = calls[static_cast<size_t>(i)];
            const uint64_t e = McuEffectiveEnd(calls, static_cast<size_t>(i), list.endTime);
            if (e <= call.start)
                continue;
            int at = 0;
            if (!list.Search(call.start, at) || at < 0 || static_cast<size_t>(at) >= list.size())
                continue;
            const McuJob& task = list[static_cast<size_t>(at)];
            if (!(task.start <= call.start && call.start < task.end))
                continue;
            list.DurationTotalCustomJobCS(slices, task.name, name, call.start, e,
                                          (call.flags & McuJob::CallComplete) != 0);
            McuMergeSlices(slices, segments, maxLength, geo.timeOffset, windowEnd);
        }
    }
    return segments;
}

// Pointer and counts can't tell a list read again with equal numbers, hence Invalidate. The merge
// itself doesn't read the scale, the axis width or the show flags, yet a change in them still
// causes a new one.
McuCustomJobMergeCache::Key McuCustomJobMergeCache::KeyOf(const McuJobList& list, const McuTimelineGeometry& geo) {
    Key key;
    key.list = &list;
    key.jobs = list.size();
    key.functions = list.customJobsCS.size();
    key.endTime = list.endTime;
    key.timeOffset = geo.timeOffset;
    key.visibleQBits = geo.visibleQBits;
    key.pixelsPerQBit = geo.pixelsPerQBit;
    key.axisWidth = geo.axisWidth;
    key.first = geo.firstCustomJobCS;
    key.last = geo.lastCustomJobCS;
    key.shown = list.customJobShown;
    return key;
}

const McuSlices& McuCustomJobMergeCache::Segments(const McuJobList& list, const McuTimelineGeometry& geo) {
    Key key = KeyOf(list, geo);
    if (!valid_ || !(key == key_)) {
        segments_ = McuMergeCustomJobsCS(list, geo);
        key_ = std::move(key);
        valid_ = true;
        ++merges_;
    }
    return segments_;
}
