#pragma once
// What the timeline's range and synchronisation commands compute, without a
// window: the times of a marker pair, the zoom to a range ("Expand"), the
// statistics range, the cursor move and the job a synchronisation names.
#include <cstdint>

#include "McuColors.h"
#include "McuJobList.h"
#include "McuTimelineGeometry.h"

// The chosen start marker's time, or the log's beginTime for a negative
// choice; the chosen end marker's time, or endTime.
void McuMarkerPairTimes(const McuJobList& list, const McuMarkerList& markers, int startMarker, int endMarker,
                        uint64_t& startTime, uint64_t& endTime);
// Shows [a, b] (in either order) across the axis; equal times keep the
// offset and the zoom. The bars are the caller's.
void McuExpandGeometry(McuTimelineGeometry& geo, uint64_t a, uint64_t b);
// The statistics range of the list becomes [min, max] of the two times;
// equal times keep the previous range.
void McuApplyStatisticsRange(McuJobList& list, uint64_t a, uint64_t b);
// Moves the cursor to t (held inside the log): true when the window had to
// be centred on it (the horizontal position is then the caller's to set).
bool McuMoveCursor(McuTimelineGeometry& geo, const McuJobList& list, uint64_t t);
// The job a synchronisation at t names: the one McuJobList::Search finds
// (its frame number and start); false where the search fails (an empty log,
// at or after its end).
bool McuSyncTarget(const McuJobList& list, uint64_t t, uint32_t& frameNo, uint64_t& start);
