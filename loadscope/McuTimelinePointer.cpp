/*
 * Turns a pixel position into the job, text or time found there, keeping no state of its own. A
 * hit test checks y against its band, then walks the index range held by the geometry and compares
 * x with the positions from XOf, so those indices and timeOffset must already match the list. What
 * a hit test gives back feeds the texts: the index goes to McuJobToolTipText, the effective end to
 * McuFunctionToolTipText. Pointer times and marker labels use the same scale, while marker
 * stepping needs only the marker times.
 */
#include "McuTimelinePointer.h"

#include <algorithm>

#include "McuColors.h"
#include "McuTimelineGeometry.h"
#include "TextFormat.h"

namespace {
// The texts print times with %lld, which needs a signed long long argument; a uint64_t passed
// directly would not match the format.
long long McuSigned(uint64_t v) {
    return static_cast<long long>(v);
}

// The later of start and the offset, its x, and the width to end, as the
// hit tests form them; false when x is off the canvas.
struct McuSpan {
    int64_t x0 = 0;
    int64_t w = 0;
};
bool McuSpanOf(const McuTimelineGeometry& geo, uint64_t start, uint64_t end, McuSpan& span) {
    // A job that began before the window is measured from the left edge. With timeOffset 100 and 2
    // pixels per QBit, a job from 50 to 300 gets s = 100, x0 = 80 and a width of 400. The end must
    // not lie before s, or the unsigned end - s wraps; McuHitSpans skips such jobs first.
    const uint64_t s = std::max(start, geo.timeOffset);
    span.x0 = geo.XOf(s);
    if (McuTimelineGeometry::OffCanvas(span.x0))
        return false;
    span.w = geo.WidthOf(end - s);
    // A width too large for the canvas is replaced by the distance to the right end, so a long job
    // still gets a usable span.
    if (McuTimelineGeometry::OffCanvas(span.w))
        span.w = geo.RightEnd() - span.x0;
    return true;
}

// Both ends are exclusive: x0 = 100 and w = 5 hold columns 101 to 104, and a span of width 0 or 1
// holds no column. The width is cut at the right end of the axis, so a point beyond the plot never
// hits.
bool McuSpanHolds(const McuTimelineGeometry& geo, const McuSpan& span, int x) {
    return span.x0 < x && x < span.x0 + std::min<int64_t>(geo.RightEnd() - span.x0, span.w);
}

// Over [first, last) of jobs: the first element whose drawn span holds x.
bool McuHitSpans(const McuJobList& list, const McuTimelineGeometry& geo, const std::vector<McuJob>& jobs, int first,
                 int last, int x, int& index, uint64_t& end) {
    // The indices are kept in the geometry, apart from the list, so both ends are limited to the
    // elements that exist.
    last = std::min(last, static_cast<int>(jobs.size()));
    for (int i = std::max(first, 0); i < last; ++i) {
        const uint64_t e = McuEffectiveEnd(list, jobs, static_cast<size_t>(i));
        if (e < geo.timeOffset)
            continue;
        McuSpan span;
        // The jobs are in time order, so once one starts off the canvas the later ones do too and
        // the walk can stop. On a miss, index and end keep the caller's values.
        if (!McuSpanOf(geo, jobs[static_cast<size_t>(i)].start, e, span))
            return false;
        if (McuSpanHolds(geo, span, x)) {
            index = i;
            end = e;
            return true;
        }
    }
    return false;
}
} // namespace

// The three bands scale with h in whole pixels, multiplying before dividing to keep precision. For
// h = 300 this one covers y 150 to 225, the function band 70 to 120 and the source-mark band 60 to
// 70. Both edges belong to a band, so y = 70 lies in two of them.
McuBand McuJobBand(int h) {
    return {h / 4, McuTimelineGeometry::kLeftMargin, 3 * h / 4};
}

McuBand McuFunctionBand(int h) {
    return {h / 6, McuTimelineGeometry::kLeftMargin, 2 * h / 5};
}

McuBand McuSourceMarkBand(int h) {
    return {10, McuTimelineGeometry::kLeftMargin, 7 * h / 30};
}

uint64_t McuEffectiveEnd(const McuJobList& list, const std::vector<McuJob>& jobs, size_t i) {
    return McuEffectiveEnd(jobs, i, list.endTime);
}

bool McuHitTest(const McuJobList& list, const McuTimelineGeometry& geo, int x, int y, const McuBand& band,
                McuJob& job, int& index) {
    if (!band.Holds(y))
        return false;
    uint64_t end = 0;
    // The list is passed twice because it is itself the vector of jobs: first as the source of the
    // log's end, then as the elements to walk. The index found is therefore a position in the
    // whole list, not in the visible part.
    if (!McuHitSpans(list, geo, list, geo.firstJob, geo.lastJob, x, index, end))
        return false;
    job = list[static_cast<size_t>(index)];
    return true;
}

bool McuHitTest_CustomJob(const McuJobList& list, const McuTimelineGeometry& geo, int x, int y,
                          const McuBand& band, McuJob& job, uint64_t& end) {
    if (!band.Holds(y))
        return false;
    int index = 0;
    // The effective end is handed out beside the job because the job's own end may be 0, and the
    // tooltip needs both.
    if (!McuHitSpans(list, geo, list.customJobs, geo.firstCustomJob, geo.lastCustomJob, x, index, end))
        return false;
    job = list.customJobs[static_cast<size_t>(index)];
    return true;
}

bool McuHitTest_CustomJobCS(const McuJobList& list, const McuTimelineGeometry& geo, int x, int y,
                            const McuBand& band, std::string& text, int& lines) {
    text.clear();
    lines = 0;
    if (!band.Holds(y))
        return false;
    int found = 0;
    size_t k = 0;
    for (const auto& [name, calls] : list.customJobsCS) {
        // The k-th name of customJobsCS uses the k-th entry of both index vectors, so these must
        // be filled in the map's order. A name without an entry gets the empty range 0 to 0 and is
        // passed over.
        const int first = k < geo.firstCustomJobCS.size() ? geo.firstCustomJobCS[k] : 0;
        const int last = std::min(k < geo.lastCustomJobCS.size() ? geo.lastCustomJobCS[k] : 0,
                                  static_cast<int>(calls.size()));
        ++k;
        for (int i = std::max(first, 0); i < last; ++i) {
            const McuJob& call = calls[static_cast<size_t>(i)];
            const uint64_t e = McuEffectiveEnd(list, calls, static_cast<size_t>(i));
            if (e < geo.timeOffset)
                continue;
            const int64_t x0 = geo.XOf(std::max(call.start, geo.timeOffset));
            const int64_t x1 = geo.XOf(e);
            // Leaves this name only; the next name is still tried. Within a name the calls are in
            // time order, so when x lies left of one call it lies left of the later ones too.
            if (McuTimelineGeometry::OffCanvas(x0) || x < x0 || McuTimelineGeometry::OffCanvas(x1))
                break;
            // Both ends count here, unlike in McuSpanHolds, so a call drawn with no width can
            // still be found at its own column. The walk goes on after a hit, since several short
            // calls may share one column.
            if (x <= x1) {
                std::string entry = McuFunctionToolTipText(list, call, e);
                // The counter line ends each entry with an empty line.
                entry += "\r\n\r\n";
                text += entry;
                lines += 8;
                ++found;
            }
        }
    }
    if (found == 0)
        return false;
    // Cuts the two line ends after the last entry, 4 characters. The check on found ensures that
    // the text is long enough.
    text.resize(text.size() - 4);
    return true;
}

bool McuHitTest_SourceMark(const McuJobList& list, const McuTimelineGeometry& geo, int x, int y,
                           const McuBand& band, McuJob& job) {
    if (!band.Holds(y))
        return false;
    const int last = std::min(geo.lastSourceMark, static_cast<int>(list.sourceMarks.size()));
    for (int i = std::max(geo.firstSourceMark, 0); i < last; ++i) {
        const McuJob& mark = list.sourceMarks[static_cast<size_t>(i)];
        // XOf subtracts timeOffset unsigned, so an earlier mark must be skipped before its x is
        // formed.
        if (mark.start < geo.timeOffset)
            continue;
        const int64_t xm = geo.XOf(mark.start);
        if (McuTimelineGeometry::OffCanvas(xm))
            return false;
        if (xm - 2 < x && x < xm + 2) {
            job = mark;
            return true;
        }
    }
    return false;
}

const char* McuCounterName(const McuJobList& list) {
    return list.oldClock ? "TQCNT" : "USCNT";
}

std::string McuJobToolTipText(const McuJobList& list, const McuJob& job, int index) {
    std::string text =
        FormatText("Job  = %s\r\nStart = %lld QBits\r\nEnd  = %lld QBits\r\nDur  = %lld QBits\r\n"
                   "TimeStamp = %d\r\n",
                   job.name.c_str(), McuSigned(job.start), McuSigned(job.end), McuSigned(job.end - job.start),
                   static_cast<int>(job.frameNo));
    text += FormatText("%s = %u", McuCounterName(list), job.counter);
    // Only a job with this name uses index, which must be its position in the whole list. Without
    // a matching PDI info the line is left out; with one whose name is empty it shows N/A.
    if (job.name == "%Lost") {
        const int at = list.GetPDIInfoIndex(index);
        if (at != -1 && at >= 0 && static_cast<size_t>(at) < list.pdiInfos.size()) {
            const std::string& last = list.pdiInfos[static_cast<size_t>(at)].name;
            text += FormatText("\r\nLast job   = %s", last.empty() ? "N/A" : last.c_str());
        }
    }
    // The binary search relies on extraInfos being sorted by time. Values are added only for a
    // sample taken exactly at the job's start; a sample one QBit later adds nothing.
    const auto it = std::lower_bound(list.extraInfos.begin(), list.extraInfos.end(), job.start,
                                     [](const ExtraInfo& e, uint64_t t) { return e.time < t; });
    if (it != list.extraInfos.end() && it->time == job.start) {
        for (size_t i = 0; i < it->values.size(); ++i)
            text +=
                FormatText("\r\nInfo[%d] = %u", static_cast<int>(i), static_cast<unsigned>(it->values[i]));
    }
    return text;
}

std::string McuFunctionToolTipText(const McuJobList& list, const McuJob& job, uint64_t end) {
    std::string text;
    // An end of 0 stands for a call without a recorded end. The text then shows the 0 with the
    // effective end beside it and takes the duration from the latter: start 500 and effective end
    // 800 give "0(800)" and a duration of 300. No line end follows the counter, so a caller
    // joining several texts adds its own.
    if (job.end != 0)
        text = FormatText("Func  = %s\r\nStart = %lld QBits\r\nEnd  = %lld QBits\r\nDur  = %lld QBits\r\n"
                          "TimeStamp = %d\r\n",
                          job.name.c_str(), McuSigned(job.start), McuSigned(job.end),
                          McuSigned(job.end - job.start), static_cast<int>(job.frameNo));
    else
        text =
            FormatText("Func  = %s\r\nStart = %lld QBits\r\nEnd  = %lld(%lld) QBits\r\nDur  = %lld QBits\r\n"
                       "TimeStamp = %d\r\n",
                       job.name.c_str(), McuSigned(job.start), 0LL, McuSigned(end),
                       McuSigned(end - job.start), static_cast<int>(job.frameNo));
    return text + FormatText("%s = %u", McuCounterName(list), job.counter);
}

std::string McuSourceMarkToolTipText(const McuJobList& list, const McuJob& job) {
    return FormatText("Mark  = %s\r\nTime = %lld QBits\r\nTimeStamp = %d\r\n", job.name.c_str(),
                      McuSigned(job.start), static_cast<int>(job.frameNo)) +
           FormatText("%s = %u", McuCounterName(list), job.counter);
}

uint64_t McuPointerTime(const McuJobList& list, const McuTimelineGeometry& geo, int x) {
    uint64_t t = 0;
    if (x < geo.leftMargin)
        t = geo.timeOffset;
    else if (x > geo.leftMargin + geo.axisWidth)
        t = geo.timeOffset + geo.visibleQBits;
    else
        t = geo.timeOffset + static_cast<uint64_t>(static_cast<long double>(x - geo.leftMargin) /
                                                   static_cast<long double>(geo.pixelsPerQBit));
    // The window may reach past the end of the log, so the result is limited for all three cases.
    return std::min(t, list.endTime);
}

int McuMarkerAtLabel(const McuTimelineGeometry& geo, const McuMarkerList& markers, int x) {
    for (const auto& [number, t] : markers.markers) {
        if (!geo.InWindow(t))
            continue;
        const double xm = geo.leftMargin + static_cast<double>(t - geo.timeOffset) * geo.pixelsPerQBit;
        // A label reaches 9 whole pixels to each side: one at 200 is hit from 191 to 209. Where
        // labels overlap, the first marker in the container's order wins.
        if (xm - 10 < x && x < xm + 10)
            return number;
    }
    return -1;
}

// With markers at 100, 300 and 700 and the one at 300 selected, up false gives 700 and up true
// gives 100. From 700 with up false nothing lies later, so the farthest earlier marker, 100, is
// taken as the wrap.
int McuStepMarker(const McuMarkerList& markers, int selected, uint64_t endTime, bool up) {
    const uint64_t r = markers.GetMarkerTime(selected);
    int near = -1;
    uint64_t nearDistance = 0;
    int wrap = -1;
    uint64_t wrapDistance = 0;
    for (const auto& [number, t] : markers.markers) {
        if (number == selected)
            continue;
        // A marker at the same time as the selected one counts as later. Stepping forward can
        // reach it at distance 0; stepping back ignores it, because the wrap needs a distance
        // above 0.
        const bool after = t >= r;
        if (after != up) {
            // On the side the key steps to: the nearest.
            const uint64_t d = up ? r - t : t - r;
            if (d < endTime && (near == -1 || d < nearDistance)) {
                near = number;
                nearDistance = d;
            }
        } else {
            // On the other side: the farthest, for the wrap.
            const uint64_t d = up ? t - r : r - t;
            if (d > 0 && d > wrapDistance) {
                wrap = number;
                wrapDistance = d;
            }
        }
    }
    return near != -1 ? near : wrap;
}
