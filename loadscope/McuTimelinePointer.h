#pragma once
// What lies under a point of the RAZE timeline's pure outlook, the tooltip
// texts of what is found there, the time under the pointer and the stepping
// from marker to marker, as plain functions over the job list and the
// timeline's geometry.
//
// Each hit test receives its band (height, left x, bottom) and accepts a
// point only inside it; x positions are those the drawing uses.
#include <cstdint>
#include <string>

#include "McuJobList.h"

class McuMarkerList;
class McuTimelineGeometry;

struct McuBand {
    int height = 0;
    int left = 0;
    int bottom = 0;
    bool Holds(int y) const { return bottom - height <= y && y <= bottom; }
};
// The bands of the pure outlook for canvasBottom h: the task bar row, the
// function row and the source-mark ticks.
McuBand McuJobBand(int h);
McuBand McuFunctionBand(int h);
McuBand McuSourceMarkBand(int h);

// The effective end of element i of a time-ordered list: its end when later
// than its start, else the next element's start, else the log's end.
uint64_t McuEffectiveEnd(const McuJobList& list, const std::vector<McuJob>& jobs, size_t i);

// Task and interrupt jobs: the job under (x, y) and its index.
bool McuHitTest(const McuJobList& list, const McuTimelineGeometry& geo, int x, int y, const McuBand& band,
                McuJob& job, int& index);
// Function segments: the segment and its effective end.
bool McuHitTest_CustomJob(const McuJobList& list, const McuTimelineGeometry& geo, int x, int y,
                          const McuBand& band, McuJob& job, uint64_t& end);
// Function calls (context-switch mode): the texts of every call under x,
// and the line count of the tooltip.
bool McuHitTest_CustomJobCS(const McuJobList& list, const McuTimelineGeometry& geo, int x, int y,
                            const McuBand& band, std::string& text, int& lines);
// Source marks within 1 pixel of x.
bool McuHitTest_SourceMark(const McuJobList& list, const McuTimelineGeometry& geo, int x, int y,
                           const McuBand& band, McuJob& job);

// "TQCNT" with the old clock, else "USCNT".
const char* McuCounterName(const McuJobList& list);
// The tooltip texts; lines end in "\r\n".
std::string McuJobToolTipText(const McuJobList& list, const McuJob& job, int index);
std::string McuFunctionToolTipText(const McuJobList& list, const McuJob& job, uint64_t end);
std::string McuSourceMarkToolTipText(const McuJobList& list, const McuJob& job);

// The time under a pixel column: timeOffset left of the axis, the window end
// right of it, never past the log's end.
uint64_t McuPointerTime(const McuJobList& list, const McuTimelineGeometry& geo, int x);

// The marker whose label lies under x (the label strip above the plot), -1
// for none; markers outside the window are not tried.
int McuMarkerAtLabel(const McuTimelineGeometry& geo, const McuMarkerList& markers, int x);
// The marker F2 (up false) or Shift+F2 (up true) moves to from selected
// (-1 none), wrapping; -1 when there is none.
int McuStepMarker(const McuMarkerList& markers, int selected, uint64_t endTime, bool up);
