/*
 * Turns a unit of the job list into a layer-1 frame number and back. FramesAfter does the scaling
 * and Wrap folds the result into the frame number range; the way back estimates a unit and
 * corrects it by running FramesAfter again, so that both directions agree. Callers check the
 * sampling period first, since FramesAfter does not.
 */
#include "RaruFrameNumbers.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "RARUJobList.h"

namespace {
int64_t FramesAfter(const RARUJobList& list, int64_t unit) {
    const double denominator = RaruFrameQ(list) * 4.615;
    return static_cast<int64_t>(std::trunc(static_cast<double>(unit) * list.samplingPeriod / denominator));
}

// kRaruFrameWrap itself stays as it is and the number after it becomes 1, not 0.
int64_t Wrap(int64_t frame) {
    if (frame > kRaruFrameWrap)
        frame = (frame - 1) % kRaruFrameWrap + 1;
    while (frame < 0)
        frame += kRaruFrameWrap;
    return frame;
}
} // namespace

int RaruFrameQ(const RARUJobList& list) {
    if (list.isTarskFormat)
        return 1000;
    return list.NewTimeScale() ? 1 : 16;
}

double RaruUnitsPerFrame(const RARUJobList& list) {
    if (list.samplingPeriod <= 0)
        return 0;
    return RaruFrameQ(list) * 4.615 / list.samplingPeriod;
}

int32_t FrameOfUnit(const RARUJobList& list, int unit) {
    if (list.samplingPeriod <= 0)
        return list.startTime1;
    return static_cast<int32_t>(Wrap(list.startTime1 + FramesAfter(list, unit)));
}

int64_t RaruFramesAfter(const RARUJobList& list, int64_t unit) {
    return list.samplingPeriod > 0 ? FramesAfter(list, unit) : 0;
}

int UnitOfFrame(const RARUJobList& list, int32_t frame) {
    if (list.samplingPeriod <= 0)
        return 0;
    int64_t frames = static_cast<int64_t>(frame) - list.startTime1;
    if (frames < 0)
        frames += kRaruFrameWrap;
    return static_cast<int>(std::min<int64_t>(RaruFirstUnitAfterFrames(list, frames), INT_MAX));
}

int64_t RaruFirstUnitAfterFrames(const RARUJobList& list, int64_t frames) {
    if (list.samplingPeriod <= 0 || frames <= 0)
        return 0;
    // The estimate, then the exact first unit of that frame count.
    const double perFrame = RaruUnitsPerFrame(list);
    int64_t unit = static_cast<int64_t>(std::ceil(static_cast<double>(frames) * perFrame));
    // Rounding can put the estimate off, so the loops settle it against FramesAfter. With q 16 and
    // a period of 10, 3 frames need 22.152 units: unit 22 still gives 2 frames, 23 gives 3.
    while (unit > 0 && FramesAfter(list, unit - 1) >= frames)
        --unit;
    while (FramesAfter(list, unit) < frames)
        ++unit;
    return unit;
}
