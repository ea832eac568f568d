#pragma once
// Layer-1 frame numbers of the job list's units, one rule for drawing, go-to
// and synchronisation: a frame lasts q x 4.615 sampling periods' worth of
// record-clock counts, q = 1000 for a version-640 list, 1 when the target's
// new time scale is on, else 16; frame numbers wrap by 2715647.
//
//   f(u) = startTime1 + trunc(u x samplingPeriod / (q x 4.615)), wrapped.
#include <cstdint>

class RARUJobList;

// q of the rule above.
int RaruFrameQ(const RARUJobList& list);
// The frame number of unit (unit >= 0).
int32_t FrameOfUnit(const RARUJobList& list, int unit);
// The first unit whose frame number is frame (a frame before startTime1
// counts as wrapped: the frames after 2715647). 0 without a sampling period.
int UnitOfFrame(const RARUJobList& list, int32_t frame);
// Frames from the start to unit, before wrapping.
int64_t RaruFramesAfter(const RARUJobList& list, int64_t unit);
// The first unit at least frames frames after the start.
int64_t RaruFirstUnitAfterFrames(const RARUJobList& list, int64_t frames);
// Units per frame (0 without a sampling period).
double RaruUnitsPerFrame(const RARUJobList& list);
