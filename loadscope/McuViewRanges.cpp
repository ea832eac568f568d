/*
 * Turns marker choices and times into the timeline's visible window, the statistics range, the
 * cursor position and the frame to synchronise with. The functions write only to their arguments
 * and keep no state.
 */
#include "McuViewRanges.h"

#include <algorithm>
#include <cmath>

// Unlike McuMarkerRange, this keeps the markers' order and passes equal times on.
void McuMarkerPairTimes(const McuJobList& list, const McuMarkerList& markers, int startMarker, int endMarker,
                        uint64_t& startTime, uint64_t& endTime) {
    startTime = startMarker < 0 ? list.beginTime : markers.GetMarkerTime(startMarker);
    endTime = endMarker < 0 ? list.endTime : markers.GetMarkerTime(endMarker);
}

void McuExpandGeometry(McuTimelineGeometry& geo, uint64_t a, uint64_t b) {
    const uint64_t lo = std::min(a, b);
    const uint64_t hi = std::max(a, b);
    if (lo != hi) {
        geo.timeOffset = lo;
        // Fits the span to the axis: width 1000, span 2000 and base scale 0.5 give zoom 1.0. Equal
        // times keep the old zoom.
        geo.zoomLevel = static_cast<float>(geo.axisWidth / (static_cast<double>(hi - lo) * geo.baseScale));
    }
    geo.pixelsPerQBit = geo.baseScale * geo.zoomLevel;
    geo.visibleQBits = geo.pixelsPerQBit > 0
                           ? static_cast<uint64_t>(std::floor(static_cast<double>(geo.axisWidth) / geo.pixelsPerQBit))
                           : 0;
}

void McuApplyStatisticsRange(McuJobList& list, uint64_t a, uint64_t b) {
    if (a == b)
        return;
    list.durationStart = std::min(a, b);
    list.durationEnd = std::max(a, b);
}

bool McuMoveCursor(McuTimelineGeometry& geo, const McuJobList& list, uint64_t t) {
    t = std::max(std::min(t, list.endTime), list.beginTime);
    geo.curTime = t;
    if (geo.timeOffset <= t && t <= geo.timeOffset + geo.visibleQBits)
        return false;
    // Centres the cursor; near the log's begin the window is pinned there, so the subtraction
    // cannot wrap.
    geo.timeOffset = t <= list.beginTime + geo.visibleQBits / 2 ? list.beginTime : t - geo.visibleQBits / 2;
    return true;
}

bool McuSyncTarget(const McuJobList& list, uint64_t t, uint32_t& frameNo, uint64_t& start) {
    int index = 0;
    McuJob job;
    if (!list.Search(t, index) || !list.GetJob(index, job))
        return false;
    frameNo = job.frameNo;
    start = job.start;
    return true;
}
