#pragma once
// What the software-trace timeline does with the pointer, the keys and its
// searches, as plain functions over the job list and the timeline's state:
// the unit under a pixel column, the job under a point, the marker whose box
// lies under the pointer, moving the cursor (go to a unit or a frame number),
// finding the next or previous job of a task or function, and the tooltip
// text of a job.
#include <cstdint>
#include <string>

#include "RARUJobList.h"

class McuMarkerList;
class SwtrTimelineGeometry;

// The text a job is known by in the function searches, the percentage
// chart's series and the pie's shares: "[IDLE] " for the idle task, "[%s] %s"
// (task, function) with a function, "[%s] Unknown" without.
std::string SwtrJobText(const RARUJobList& list, const RARUJob& job);

// The unit under pixel column x: firstUnit left of the axis, the last visible
// unit right of it, never past totalUnits.
int SwtrPointerUnit(const RARUJobList& list, const SwtrTimelineGeometry& geo, int x);

// The job drawn at (x, y) inside the plot (whatever row is under the
// pointer: the job that runs at that unit); false outside the plot or
// without a job there.
bool SwtrHitTest(const RARUJobList& list, const SwtrTimelineGeometry& geo, int x, int y, int x0, int yAxis,
                 int& index);

// Whether y lies in the band of the marker boxes for boxes textHeight high.
bool SwtrInMarkerBand(int y, int textHeight);
// The first marker (in number order) of the visible ones whose x lies
// strictly within 10 pixels of x; -1 for none.
int SwtrMarkerAtBox(const SwtrTimelineGeometry& geo, const McuMarkerList& markers, int x);
// F2 (up false) or Shift+F2 (up true) from the selected marker (-1: unit 0
// as reference); -1 when there is no other marker.
int SwtrStepMarker(const McuMarkerList& markers, int selected, bool up);

// Moves the cursor to u (kept within 0..totalUnits); a cursor outside the
// window centres the window on it. True when the window scrolled.
bool SwtrGoTo(const RARUJobList& list, SwtrTimelineGeometry& geo, int64_t unit);
// The unit of a layer-1 frame number (frames before the start count as
// wrapped, by the same rule as the drawn labels).
int SwtrUnitOfFrameNo(const RARUJobList& list, int32_t frame);

// The start of the next (up false) or previous job after or before curUnit
// whose task name (byFunction false) or SwtrJobText (true) equals text
// without regard to case (an empty text matches every job), wrapping round
// the list; false when none matches.
bool SwtrFindJob(const RARUJobList& list, int curUnit, const std::string& text, bool byFunction, bool up, int& start);

// The tooltip of a job; lines end in "\r\n".
std::string SwtrToolTipText(const RARUJobList& list, const RARUJob& job);
// Whether two jobs are the same in every field.
bool SwtrSameJob(const RARUJob& a, const RARUJob& b);
