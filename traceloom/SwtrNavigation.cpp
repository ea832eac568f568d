/*
 * Answers pointer, key and search requests of the timeline from the job list and the geometry's
 * current window. Pixels become units through firstUnit and pixelsPerUnit, and a cursor move may
 * shift firstUnit, after which the visible index is worked out again. SwtrGoTo alone changes the
 * geometry; the other functions that take it only read it.
 */
#include "SwtrNavigation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <strings.h>

#include "McuColors.h"
#include "McuTimelinePointer.h"
#include "RaruFrameNumbers.h"
#include "SwtrTimelineGeometry.h"

std::string SwtrJobText(const RARUJobList& list, const RARUJob& job) {
    if (job.taskName == kRaruIdleTask)
        return "[IDLE] ";
    // job.function is read only after HasFunction has confirmed it, here and in SwtrToolTipText.
    if (list.HasFunction(job))
        return "[" + job.taskName + "] " + job.function->second;
    return "[" + job.taskName + "] " + kRaruUnknownFunction;
}

// Inside the plot, 25 pixels right of the axis at 2 pixels per unit and firstUnit 40 give 52.5,
// cut to unit 52.
int SwtrPointerUnit(const RARUJobList& list, const SwtrTimelineGeometry& geo, int x) {
    int unit;
    if (x < SwtrTimelineGeometry::kX0)
        unit = geo.firstUnit;
    else if (x > SwtrTimelineGeometry::kX0 + geo.chartWidth)
        unit = geo.firstUnit + geo.visibleUnits;
    else
        unit = static_cast<int>(std::trunc((x - SwtrTimelineGeometry::kX0) / static_cast<double>(geo.pixelsPerUnit) +
                                           geo.firstUnit));
    return std::min(unit, list.totalUnits);
}

// Rebuilds the horizontal span of one job after another, starting at firstJobIndex, and tests x
// against it. The early exit needs the jobs in order of start: once x or the plot's right edge is
// passed, no later job can match.
bool SwtrHitTest(const RARUJobList& list, const SwtrTimelineGeometry& geo, int x, int y, int x0, int yAxis,
                 int& index) {
    if (x < x0 || x > x0 + geo.chartWidth || y < yAxis - geo.chartHeight || y > yAxis)
        return false;
    const double right = x0 + geo.chartWidth;
    for (size_t i = static_cast<size_t>(std::max(geo.firstJobIndex, 0)); i < list.size(); ++i) {
        const RARUJob& job = list[i];
        const int64_t end = static_cast<int64_t>(job.start) + job.executionUnit;
        if (end < geo.firstUnit)
            continue;
        // Cuts the job to the window. With firstUnit 100 and 2 pixels per unit, a job from 90 to
        // 120 spans 40 pixels from x0; the right edge limits the width in the same way.
        const int64_t from = std::max<int64_t>(job.start, geo.firstUnit);
        const double xs = x0 + static_cast<double>(from - geo.firstUnit) * geo.pixelsPerUnit;
        const double w = std::min(static_cast<double>(end - from) * geo.pixelsPerUnit, right - xs);
        // A job without width answers only for its exact pixel column; otherwise the right end is
        // left out, so neighbours do not both claim it.
        if (w == 0 ? x == xs : (x >= xs && x < xs + w)) {
            index = static_cast<int>(i);
            return true;
        }
        if (xs + w >= right || xs > x)
            break;
    }
    return false;
}

bool SwtrInMarkerBand(int y, int textHeight) {
    // The band is centred on y 15: a height of 16 gives 7 to 23.
    return (30 - textHeight) / 2 <= y && y <= (30 + textHeight) / 2;
}

int SwtrMarkerAtBox(const SwtrTimelineGeometry& geo, const McuMarkerList& markers, int x) {
    const int64_t last = static_cast<int64_t>(geo.firstUnit) + geo.visibleUnits;
    for (const auto& [number, time] : markers.markers) {
        // The low 32 bits of the time are taken as an unsigned unit.
        const int64_t unit = static_cast<int64_t>(static_cast<uint32_t>(time));
        if (unit < geo.firstUnit || unit > last)
            continue;
        const double xm = geo.XOf(static_cast<double>(unit));
        if (xm - 10 < x && x < xm + 10)
            return number;
    }
    return -1;
}

int SwtrStepMarker(const McuMarkerList& markers, int selected, bool up) {
    // The timeline of the load analysis steps by the same rule; the software
    // trace has no window limit on the distance.
    return McuStepMarker(markers, selected, UINT64_MAX, up);
}

bool SwtrGoTo(const RARUJobList& list, SwtrTimelineGeometry& geo, int64_t unit) {
    geo.curUnit = static_cast<int>(std::clamp<int64_t>(unit, 0, std::max(list.totalUnits, 0)));
    if (geo.curUnit >= geo.firstUnit && geo.curUnit <= geo.firstUnit + geo.visibleUnits)
        return false;
    // With 200 visible units, unit 1000 gives a window from 900.
    const int first = geo.curUnit - geo.visibleUnits / 2;
    // The window stays within the scroll range its bar shows.
    geo.firstUnit = std::clamp(first, 0, std::max(geo.hScrollMax, 0));
    geo.Cal_VisibleIndex(list);
    return true;
}

int SwtrUnitOfFrameNo(const RARUJobList& list, int32_t frame) {
    return UnitOfFrame(list, frame);
}

namespace {
bool SwtrMatches(const RARUJobList& list, const RARUJob& job, const std::string& text, bool byFunction) {
    if (text.empty())
        return true;
    // The whole text has to match, so a search by function finds the idle task only as "[IDLE] "
    // with its closing blank.
    const std::string name = byFunction ? SwtrJobText(list, job) : job.taskName;
    return strcasecmp(name.c_str(), text.c_str()) == 0;
}
} // namespace

// Makes two passes: first from i0 in the search direction, taking only starts strictly beyond the
// cursor so that repeated searches move on, then round the end over the jobs on the other side of
// i0. For starts 0, 10 and 20 and a cursor at 15 with i0 = 1, up gives 10 and down gives 20. When
// nothing matches, start is left untouched.
bool SwtrFindJob(const RARUJobList& list, int curUnit, const std::string& text, bool byFunction, bool up, int& start) {
    if (list.empty())
        return false;
    // A cursor at the end of the trace searches from the last job.
    int i0 = 0;
    list.Search(curUnit, i0);
    const int n = static_cast<int>(list.size());
    auto found = [&](int i) {
        start = list[static_cast<size_t>(i)].start;
        return true;
    };
    auto match = [&](int i) { return SwtrMatches(list, list[static_cast<size_t>(i)], text, byFunction); };
    if (!up) {
        for (int i = i0; i < n; ++i)
            if (list[static_cast<size_t>(i)].start > curUnit && match(i))
                return found(i);
        for (int i = 0; i < i0; ++i)
            if (match(i))
                return found(i);
    } else {
        for (int i = i0; i >= 0; --i)
            if (list[static_cast<size_t>(i)].start < curUnit && match(i))
                return found(i);
        for (int i = n - 1; i > i0; --i)
            if (match(i))
                return found(i);
    }
    return false;
}

std::string SwtrToolTipText(const RARUJobList& list, const RARUJob& job) {
    // A text that outgrows the buffer is cut by snprintf and still terminated.
    char text[1024];
    if (job.taskName == kRaruIdleTask) {
        std::snprintf(text, sizeof text,
                      "[IDLE]\r\n\r\nStart = %d\r\nTime  = %d\r\nExecution Unit  = %d\r\nIdle Unit = %d", job.start,
                      job.time, job.executionUnit, job.idleUnit);
    } else if (job.taskName == kRaruLostTask) {
        std::snprintf(text, sizeof text, "[%s]\r\n\r\nStart = %d\r\nTime  = %d\r\nExecution Unit  = %d",
                      job.taskName.c_str(), job.start, job.time, job.executionUnit);
    } else if (!list.HasFunction(job)) {
        std::snprintf(text, sizeof text,
                      "[%s]\r\nUnknown\r\nStart = %d\r\nTime  = %d\r\nExecution Unit  = %d\r\nIdle Unit = %d",
                      job.taskName.c_str(), job.start, job.time, job.executionUnit, job.idleUnit);
    } else {
        std::snprintf(text, sizeof text,
                      "[%s]\r\n%s\r\nStart = %d\r\nTime  = %d\r\nExecution Unit  = %d\r\nIdle Unit = %d",
                      job.taskName.c_str(), job.function->second.c_str(), job.start, job.time, job.executionUnit,
                      job.idleUnit);
    }
    return text;
}

// The function field is compared only when both jobs have one, since otherwise it need not point
// at an entry.
bool SwtrSameJob(const RARUJob& a, const RARUJob& b) {
    return a.time == b.time && a.start == b.start && a.executionUnit == b.executionUnit && a.idleUnit == b.idleUnit &&
           a.taskName == b.taskName && a.address == b.address && a.hasFunction == b.hasFunction &&
           (!a.hasFunction || a.function == b.function);
}
