/*
 * Finds the start time a search leads to and returns it through start, without moving the cursor
 * itself. The name searches let the list find an index for curTime, walk away from it in the
 * wanted direction and then wrap to the other end. They rely on time-ordered lists and compare
 * strictly with curTime, so repeating a search moves on instead of finding the same job again.
 */
#include "McuTimelineSearch.h"

#include "IniFile.h" // EqualsNoCase

bool McuFrameNoTarget(const McuJobList& list, int firstJob, int frameNo, uint64_t& start) {
    const int count = list.GetSize();
    // This also rejects an empty list, so the job accesses below have a valid index.
    if (firstJob < 0 || firstJob >= count)
        return false;
    auto frameOf = [&list](int i) { return static_cast<int32_t>(list[static_cast<size_t>(i)].frameNo); };
    int target = 0;
    if (frameOf(firstJob) < frameNo) {
        // Going forward, a frame number that is missing leads to the last job before the gap.
        // Frames 5, 6, 8 searched for 7 from the first job stop at 8 and step back to 6. If no job
        // reaches the number, the last job stays the target.
        target = count - 1;
        for (int i = firstJob + 1; i < count; ++i) {
            if (frameOf(i) == frameNo) {
                target = i;
                break;
            }
            if (frameOf(i) > frameNo) {
                target = i - 1;
                break;
            }
        }
    } else {
        // Going back, the target is the job after the first one found below the number, so a frame
        // with several jobs gives its earliest. Frames 5, 6, 6, 8 searched for 6 from the last job
        // stop at 5 and give index 1. If none is below, the first job is taken.
        target = 0;
        for (int i = firstJob - 1; i >= 0; --i) {
            if (frameOf(i) < frameNo) {
                target = i + 1;
                break;
            }
        }
    }
    start = list[static_cast<size_t>(target)].start;
    return true;
}

namespace {
bool McuNameMatches(const McuJob& job, const std::string& text) {
    return text.empty() || EqualsNoCase(job.name.str(), text);
}
} // namespace

bool McuFindByName(const McuJobList& list, McuSearchList which, uint64_t curTime, const std::string& text, bool up,
                   uint64_t& start) {
    // The cast gives all three branches one type, so jobs refers to the chosen list without
    // copying it.
    const std::vector<McuJob>& jobs = which == McuSearchList::Tasks       ? static_cast<const std::vector<McuJob>&>(list)
                                      : which == McuSearchList::Functions ? list.customJobs
                                                                          : list.sourceMarks;
    int i = 0;
    const bool found = which == McuSearchList::Tasks ? list.Search(curTime, i) : list.SearchOtherJob(curTime, i, &jobs);
    const int count = static_cast<int>(jobs.size());
    if (!found || i < 0 || i >= count)
        return false;
    auto take = [&](int k) {
        start = jobs[static_cast<size_t>(k)].start;
        return true;
    };
    if (!up) {
        // With matching starts 100, 200 and 300 and curTime 300, no start is later, so the second
        // loop wraps and gives 100. That loop needs no time check and ends before i, which the
        // first loop has already tried.
        for (int k = i; k < count; ++k)
            if (McuNameMatches(jobs[static_cast<size_t>(k)], text) && jobs[static_cast<size_t>(k)].start > curTime)
                return take(k);
        for (int k = 0; k < i; ++k)
            if (McuNameMatches(jobs[static_cast<size_t>(k)], text))
                return take(k);
        return false;
    }
    for (int k = i; k >= 0; --k)
        if (McuNameMatches(jobs[static_cast<size_t>(k)], text) && jobs[static_cast<size_t>(k)].start < curTime)
            return take(k);
    // Source marks try the starting mark itself in the wrap too.
    const int stop = which == McuSearchList::SourceMarks ? i : i + 1;
    for (int k = count - 1; k >= stop; --k)
        if (McuNameMatches(jobs[static_cast<size_t>(k)], text))
            return take(k);
    return false;
}

namespace {
// Within one name's calls from index i: the first call after (before, up)
// curTime; false when there is none.
bool McuNearestCall(const std::vector<McuJob>& calls, int i, uint64_t curTime, bool up, uint64_t& start) {
    // Limiting i to the list makes an empty list simply give false. start is written only on
    // success, so the callers choose their own fallback.
    const int count = static_cast<int>(calls.size());
    if (!up) {
        for (int k = std::max(i, 0); k < count; ++k)
            if (calls[static_cast<size_t>(k)].start > curTime) {
                start = calls[static_cast<size_t>(k)].start;
                return true;
            }
        return false;
    }
    for (int k = std::min(i, count - 1); k >= 0; --k)
        if (calls[static_cast<size_t>(k)].start < curTime) {
            start = calls[static_cast<size_t>(k)].start;
            return true;
        }
    return false;
}
} // namespace

bool McuFindFunctionCS(const McuJobList& list, uint64_t curTime, const std::string& text, bool up, uint64_t& start) {
    if (!text.empty()) {
        const auto it = list.customJobsCS.find(text);
        if (it == list.customJobsCS.end() || it->second.empty())
            return false;
        int i = 0;
        if (!list.SearchOtherJob(curTime, i, &it->second))
            return false;
        // No call lies in the wanted direction, so the search wraps to the last call when going
        // back, else to the first. Both exist because an empty list was turned away above.
        if (!McuNearestCall(it->second, i, curTime, up, start))
            start = up ? it->second.back().start : it->second.front().start;
        return true;
    }
    bool kept = false;
    uint64_t best = 0;
    for (const auto& [name, calls] : list.customJobsCS) {
        int i = 0;
        if (!list.SearchOtherJob(curTime, i, &calls))
            return false;
        uint64_t t = 0;
        if (!McuNearestCall(calls, i, curTime, up, t))
            continue;
        // Of the nearest calls of each name, going forward keeps the smallest time and going back
        // the largest. From 500, next calls at 700 and 620 give 620. The flag kept marks the first
        // candidate, since 0 could be a real time.
        if (!kept || (up ? t > best : t < best)) {
            best = t;
            kept = true;
        }
    }
    start = kept ? best : curTime;
    return true;
}
