/*
 * Maps time to pixels for the timeline window and keeps its scroll ranges, scroll positions and
 * visible index ranges in step with that mapping. The state behind it is timeOffset, pixelsPerQBit
 * and the axis size; visibleQBits follows from scale and width, and the horizontal scroll range
 * from visibleQBits. A resize or zoom therefore refits the window, then sets the range, then the
 * position, and ends by finding the visible elements again. Moving the scroll bar runs the other
 * way, from position to timeOffset. The job list is only read.
 */
#include "McuTimelineGeometry.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "McuColors.h"
#include "McuJobList.h"

namespace {
// The first element outside the axis from first on: elements are in time
// order, so the elements inside come first and a binary search finds the end.
template <typename Vec, typename StartOf>
int McuLastVisible(const McuTimelineGeometry& g, const Vec& v, int first, StartOf startOf) {
    const int64_t right = g.RightEnd();
    // Brings a negative index or one past the end into the valid range, so an empty list gives 0.
    const auto from = v.begin() + std::min<ptrdiff_t>(std::max(first, 0), static_cast<ptrdiff_t>(v.size()));
    const auto end = std::partition_point(from, v.end(), [&](const auto& e) {
        // An element begun before the window counts as lying at its left edge; without the
        // maximum, the unsigned subtraction in XOf would wrap. The search relies on start times
        // that do not decrease.
        return g.XOf(std::max<uint64_t>(startOf(e), g.timeOffset)) < right;
    });
    // One past the last visible element; equal to the starting index when nothing is visible.
    return static_cast<int>(end - v.begin());
}

uint64_t McuJobStart(const McuJob& j) {
    return j.start;
}

int McuCountShown(const std::vector<bool>& flags) {
    return static_cast<int>(std::count(flags.begin(), flags.end(), true));
}
} // namespace

// Truncates to whole pixels. The limit is checked before the cast because converting a double too
// large for int64_t is undefined, and the negated comparison sends NaN to the off-canvas value as
// well.
int64_t McuTimelineGeometry::WidthOf(uint64_t span) const {
    const double product = static_cast<double>(span) * static_cast<double>(pixelsPerQBit);
    if (!(product <= static_cast<double>(kMaxCanvasX)))
        return kOffCanvasX;
    return static_cast<int64_t>(product);
}

// Expects t at or after timeOffset; an earlier time wraps to a huge span instead of giving an x
// left of the margin.
int64_t McuTimelineGeometry::XOf(uint64_t t) const {
    const int64_t w = WidthOf(t - timeOffset);
    // Handed on without the margin, so the off-canvas value stays the same from either method.
    if (OffCanvas(w))
        return kOffCanvasX;
    return leftMargin + w;
}

// The inverse of XOf up to rounding: 30 pixels right of the margin at 0.5 pixels per QBit is 60
// QBits after the offset. The result is not limited to the end of the log.
uint64_t McuTimelineGeometry::TimeAtX(int x) const {
    if (x <= leftMargin || pixelsPerQBit <= 0)
        return timeOffset;
    return timeOffset + static_cast<uint64_t>(static_cast<double>(x - leftMargin) / pixelsPerQBit);
}

void McuTimelineGeometry::FitVisibleQBits() {
    // In single precision as a 32-bit count; a window narrower than its
    // margins shows no time at all.
    const float fit = axisWidth > 0 ? std::floor(static_cast<float>(axisWidth) / pixelsPerQBit) : 0.0f;
    // 800 pixels at 0.3 pixels per QBit show 2666 QBits. INT_MAX rounds up to 2^31 as a float, so
    // whatever passes below it fits the 32-bit cast.
    visibleQBits = fit >= static_cast<float>(INT_MAX) ? static_cast<uint64_t>(INT_MAX)
                                                       : static_cast<uint64_t>(static_cast<int32_t>(fit));
}

// Needs pixelsPerQBit to be set, since the visible span is computed from it. Scroll ranges and
// positions are left stale; OnSize shows the calls that must follow.
void McuTimelineGeometry::InitCanvas(int clientWidth, int clientHeight, int barHeight) {
    leftMargin = kLeftMargin;
    // A client height of 600 with a bar of 20 gives 480; small windows stay at 100.
    canvasBottom = std::max(clientHeight - barHeight - 100, 100);
    axisWidth = clientWidth - kLeftMargin - kRightMargin;
    axisHeight = canvasBottom - kTopMargin;
    // A window narrower than its margins shows no time at all.
    FitVisibleQBits();
    pixelMarker[0] = kLeftMargin + axisWidth / 2;
    pixelMarker[1] = kLeftMargin + (3 * axisWidth) / 4;
}

// Resets the view to the start of a list. It uses visibleQBits and axisHeight without setting
// them, so InitCanvas has to run before it.
void McuTimelineGeometry::Init(const McuJobList& list) {
    // A log without time has no idle ratio.
    idleRatio = list.endTime == 0
                    ? 0
                    : static_cast<int>(static_cast<double>(list.idleTime) / static_cast<double>(list.endTime) * 100.0);
    curTime = std::min<uint64_t>(list.endTime, 100);
    selectedMarker = -1;
    rangeSelection[0] = rangeSelection[1] = -1;
    vScrollMax = vScrollMin;
    firstJob = lastJob = firstCustomJob = lastCustomJob = 0;
    firstSourceMark = lastSourceMark = firstExtraInfo = lastExtraInfo = 0;
    hScrollPos = hScrollMin = hScrollMax = 0;
    timeOffset = 0;
    // Must come before SetVScrollRange, whose row count includes the names gathered here.
    InitRelativeList(list);
    SetHScrollRange(list);
    SetVScrollRange(list);
    // The vertical position runs against the rows: the largest position shows the first row.
    vScrollPos = vScrollMax;
    firstRow = vScrollMin;
    Cal_VisibleIndex(list);
    // A negative count is raised to 0, as it would turn into a huge size when cast.
    extraInfoShown.assign(static_cast<size_t>(std::max(list.extraInfoCount, 0)), true);
    extraInfoValues.assign(static_cast<size_t>(std::max(list.extraInfoCount, 0)), 0);
}

void McuTimelineGeometry::GetJobNameList(const McuJobList& list, std::vector<std::string>& irqs,
                                         std::vector<std::string>& tasks, std::vector<std::string>& functions,
                                         std::vector<std::string>& sourceMarks) {
    irqs.clear();
    tasks.clear();
    functions.clear();
    sourceMarks.clear();
    std::vector<int> numbers;
    for (const auto& entry : list.jobCount) {
        int n = 0;
        if (IsIrqName(entry.first, n)) {
            // numbers runs parallel to irqs and stays sorted, so interrupt 2 comes before 10,
            // which an order by text would reverse. Equal numbers keep the order in which they are
            // met. Both vectors must take the insertion at the same place.
            const auto at = std::upper_bound(numbers.begin(), numbers.end(), n);
            irqs.insert(irqs.begin() + (at - numbers.begin()), entry.first);
            numbers.insert(at, n);
        } else {
            tasks.push_back(entry.first);
        }
    }
    std::sort(tasks.begin(), tasks.end());
    for (const auto& entry : list.customJobTime)
        functions.push_back(entry.first);
    for (const auto& entry : list.sourceMarkCount)
        sourceMarks.push_back(entry.first);
}

// Fixes the row order: tasks by name, then interrupts by number. Function and source mark names
// are gathered but not used; RowCount adds their rows from the shown flags.
void McuTimelineGeometry::InitRelativeList(const McuJobList& list) {
    std::vector<std::string> irqs, tasks, functions, marks;
    GetJobNameList(list, irqs, tasks, functions, marks);
    relativeList = std::move(tasks);
    relativeList.insert(relativeList.end(), irqs.begin(), irqs.end());
}

// Has to run after each change of timeOffset, scale or axis width, or the index ranges describe
// the old window. The first indices are settled before the last ones, which are searched from
// them.
void McuTimelineGeometry::Cal_VisibleIndex(const McuJobList& list) {
    list.Search(timeOffset, firstJob);
    list.SearchOtherJob(timeOffset, firstCustomJob, &list.customJobs);
    list.SearchOtherJob(timeOffset, firstSourceMark, &list.sourceMarks);
    list.SearchExtraInfo(timeOffset, firstExtraInfo);
    lastJob = McuLastVisible(*this, list, firstJob, McuJobStart);
    lastCustomJob = McuLastVisible(*this, list.customJobs, firstCustomJob, McuJobStart);
    lastSourceMark = McuLastVisible(*this, list.sourceMarks, firstSourceMark, McuJobStart);
    lastExtraInfo = McuLastVisible(*this, list.extraInfos, firstExtraInfo, [](const ExtraInfo& e) { return e.time; });
    // Entry k of both vectors belongs to the k-th name in map order, so a reader must walk the map
    // in the same order. Assigning anew fits the vectors to the present number of lists.
    auto ranges = [&](const std::map<std::string, std::vector<McuJob>>& lists, std::vector<int>& first,
                      std::vector<int>& last) {
        first.assign(lists.size(), 0);
        last.assign(lists.size(), 0);
        size_t k = 0;
        for (const auto& [name, jobs] : lists) {
            list.SearchOtherJob(timeOffset, first[k], &jobs);
            last[k] = McuLastVisible(*this, jobs, first[k], McuJobStart);
            ++k;
        }
    };
    ranges(list.customJobsCS, firstCustomJobCS, lastCustomJobCS);
    ranges(list.hwJobs, firstHWJob, lastHWJob);
}

void McuTimelineGeometry::SetHScrollRange(const McuJobList& list) {
    hScrollMin = static_cast<int>(static_cast<uint32_t>(list.beginTime));
    if (list.endTime <= visibleQBits) {
        hScrollMax = hScrollMin;
    } else {
        // The scroll bar works in int, so longer logs are capped. With begin 0, end 1500 and 500
        // QBits visible, room is 1000 and the range ends at 971 once the page is taken off.
        const uint64_t room = std::min<uint64_t>(list.endTime - visibleQBits, static_cast<uint64_t>(INT_MAX));
        hScrollMax = std::max(static_cast<int>(room), hScrollMin);
    }
    // The bar's scroll limit with its page of 30.
    hScrollMax = std::max(hScrollMin, hScrollMax - (kHScrollPage - 1));
}

// Hardware rows always count, custom and source mark rows only where flagged as shown, and custom
// ones only while custom logging is on.
int McuTimelineGeometry::RowCount(const McuJobList& list) const {
    int rows = static_cast<int>(relativeList.size());
    if (showCustomLogging)
        rows += McuCountShown(list.customJobShown);
    rows += McuCountShown(list.sourceMarkShown);
    rows += static_cast<int>(list.hwJobs.size());
    return rows;
}

// One row height is held back: an axis exactly 10 rows high counts as 9, so 15 rows give a maximum
// of 6.
void McuTimelineGeometry::SetVScrollRange(const McuJobList& list) {
    vScrollMin = 0;
    // Fewer rows than fit: an empty range.
    vScrollMax = std::max(RowCount(list) - (axisHeight - kRowHeight) / kRowHeight, 0);
}

void McuTimelineGeometry::Cal_HScrollPos(const McuJobList& list) {
    // The second test catches a sum that wraps past 64 bits. The offset is then pulled back so
    // that the window ends with the log, or to 0 when the window is longer than the log.
    if (timeOffset + visibleQBits > list.endTime || timeOffset + visibleQBits < timeOffset)
        timeOffset = visibleQBits > list.endTime ? 0 : list.endTime - visibleQBits;
    Cal_VisibleIndex(list);
    // Taken in double because the difference may be negative, which unsigned arithmetic would turn
    // into a huge span.
    const double span = static_cast<double>(list.endTime) - hScrollMin - static_cast<double>(visibleQBits);
    if (span > 0) {
        // With begin 0, end 1500, 500 visible and a maximum of 971, offset 500 gives 485.5, cut to
        // 485.
        const double pos = static_cast<double>(hScrollMax - hScrollMin) / span *
                               (static_cast<double>(timeOffset) - hScrollMin) +
                           hScrollMin;
        hScrollPos = static_cast<int>(std::clamp(pos, static_cast<double>(hScrollMin), static_cast<double>(hScrollMax)));
    } else {
        hScrollPos = hScrollMin;
    }
}

// Undoes the mapping of Cal_HScrollPos only roughly: position 485 of 971 over a room of 1000 gives
// offset 499, not 500. hScrollPos is therefore left as it was set and not computed again from the
// offset.
void McuTimelineGeometry::Cal_HTimeOffset(const McuJobList& list) {
    if (hScrollMax == hScrollMin || list.endTime <= visibleQBits) {
        timeOffset = 0;
    } else {
        const double t = static_cast<double>(hScrollPos - hScrollMin) / static_cast<double>(hScrollMax - hScrollMin) *
                             (static_cast<double>(list.endTime - visibleQBits) - hScrollMin) +
                         hScrollMin;
        timeOffset = t <= 0 ? 0 : std::min(static_cast<uint64_t>(t), list.endTime - visibleQBits);
    }
    Cal_VisibleIndex(list);
}

void McuTimelineGeometry::Cal_VScrollPos() {
    // A resize can shrink the range below the current row, so the row is limited before the
    // position is derived. With a maximum of 6, row 2 is position 4.
    firstRow = std::max(std::min(firstRow, vScrollMax), 0);
    vScrollPos = vScrollMin - firstRow + vScrollMax;
}

// The order matters: the canvas sizes feed the ranges, and the ranges feed the positions.
void McuTimelineGeometry::OnSize(const McuJobList& list, int clientWidth, int clientHeight, int barHeight) {
    InitCanvas(clientWidth, clientHeight, barHeight);
    SetHScrollRange(list);
    SetVScrollRange(list);
    Cal_HScrollPos(list);
    Cal_VScrollPos();
}

bool McuTimelineGeometry::HScrollTo(const McuJobList& list, int position) {
    // The range setters keep the maximum at or above the minimum, which std::clamp requires. A
    // request beyond the end returns false once the bar is already there.
    position = std::clamp(position, hScrollMin, hScrollMax);
    if (position == hScrollPos)
        return false;
    hScrollPos = position;
    Cal_HTimeOffset(list);
    return true;
}

bool McuTimelineGeometry::VScrollTo(int position) {
    position = std::clamp(position, 0, vScrollMax);
    if (position == vScrollPos)
        return false;
    vScrollPos = position;
    Cal_VTimeOffset();
    return true;
}

// Keeps the left edge of the window in place, unless the end of the log forces the offset back.
void McuTimelineGeometry::SetZoom(const McuJobList& list, float level) {
    zoomLevel = level;
    pixelsPerQBit = baseScale * zoomLevel;
    FitVisibleQBits();
    SetHScrollRange(list);
    Cal_HScrollPos(list);
}

void McuTimelineGeometry::Zoom(const McuJobList& list) {
    // Must be worked out before the scale changes, since both the window test and the middle refer
    // to the old visible span. The current time stays central if it was in view, else the old
    // middle does.
    const uint64_t centre = InWindow(curTime) ? curTime : (2 * timeOffset + visibleQBits) / 2;
    pixelsPerQBit = baseScale * zoomLevel;
    FitVisibleQBits();
    // A centre of 1000 with 400 visible gives offset 800; a centre of 100 gives 0, where the
    // subtraction would wrap.
    timeOffset = centre < visibleQBits / 2 ? 0 : centre - visibleQBits / 2;
    SetHScrollRange(list);
    Cal_HScrollPos(list);
}

// curTime moves even when the result is false, which only says that the window stayed where it
// was.
bool McuTimelineGeometry::GoTo(const McuJobList& list, uint64_t t) {
    if (t > list.endTime)
        t = list.endTime;
    if (t < list.beginTime)
        t = list.beginTime;
    curTime = t;
    if (InWindow(t))
        return false;
    // Near the start the window begins at beginTime; near the end, Cal_HScrollPos pulls it back.
    timeOffset = t <= list.beginTime + visibleQBits / 2 ? list.beginTime : t - visibleQBits / 2;
    Cal_HScrollPos(list);
    return true;
}

std::string McuStartHint(const McuTimelineGeometry& g, uint64_t endTime) {
    // The hint appears only in the starting view, at zoom 1 and offset 0, when part of the log
    // lies outside it. Otherwise the text is empty.
    if (g.zoomLevel != 1.0f || g.timeOffset != 0 || g.visibleQBits == 0 || endTime <= g.visibleQBits)
        return {};
    char text[200];
    std::snprintf(text, sizeof text,
                  "Showing QBits 0 - %llu of %llu: zoom out or use Expand to see more of the log.",
                  static_cast<unsigned long long>(g.visibleQBits), static_cast<unsigned long long>(endTime));
    return text;
}
