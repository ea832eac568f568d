/*
 * Chooses how far apart an axis's ticks and labels lie, formats the label texts and computes where
 * the ticks fall in the window. The step functions depend only on scale, base and label width;
 * their results go into McuComputeAxisTicks, which takes the first positions from the geometry and
 * adds up pixel steps from there. Only McuCountLanes carries state from one call to the next, so
 * its result depends on the order in which labels are placed.
 */
#include "McuTimelineAxis.h"

#include <algorithm>
#include <cstdio>

#include "McuTimelineGeometry.h"

namespace {
// With a 40 pixel label at 0.5 pixels per QBit, 100 QBits fit (50 >= 50) and 99 do not.
bool McuStepFits(uint64_t step, float pixelsPerQBit, int labelWidth) {
    return static_cast<float>(step) * pixelsPerQBit >= static_cast<float>(labelWidth + 10);
}

// The smallest count k >= 1 for which fits(k) holds (fits grows with k):
// jumps near the answer first, so tiny scales take no long walk.
template <typename Fits> uint64_t McuSmallestFitting(uint64_t estimate, Fits fits) {
    // The estimate is truncated and comes from double arithmetic while the test uses floats, so it
    // may miss by a little either way; the two walks correct that. The upward walk ends only if
    // some count fits, so scales of 0 or less must not get here.
    uint64_t k = estimate < 1 ? 1 : estimate;
    while (k > 1 && fits(k - 1))
        --k;
    while (!fits(k))
        ++k;
    return k;
}
} // namespace

// At 0.3 pixels per QBit, 4 gives 1.2 pixels and 8 gives 2.4, so the step is 8. At scale 0 no step
// is wide enough and the 2^62 limit ends the loop.
uint64_t McuMinorStep(float pixelsPerQBit) {
    if (pixelsPerQBit >= 2.0f)
        return 1;
    uint64_t m = 1;
    while (static_cast<float>(m) * pixelsPerQBit < 2.0f && m < (uint64_t{1} << 62))
        m <<= 1;
    return m;
}

// For minor 8, base 1, scale 0.3 and a 40 pixel label, 167 QBits are the first to reach 50 pixels,
// and the step becomes 170. It need not be a multiple of minor.
uint64_t McuClockLabelStep(uint64_t minor, int clockBase, float pixelsPerQBit, int labelWidth) {
    uint64_t step = std::max<uint64_t>(minor, clockBase > 0 ? static_cast<uint64_t>(clockBase) : 1);
    if (!McuStepFits(step, pixelsPerQBit, labelWidth) && pixelsPerQBit > 0) {
        const auto estimate = static_cast<uint64_t>(static_cast<double>(labelWidth + 10) / pixelsPerQBit);
        step = std::max(step, McuSmallestFitting(estimate, [&](uint64_t k) {
                                  return McuStepFits(k, pixelsPerQBit, labelWidth);
                              }));
    }
    while (step % 5 != 0)
        ++step;
    return step;
}

uint64_t McuTimeLabelStep(uint64_t minor, float pixelsPerQBit, int labelWidth) {
    // Multiples of 0 have no width, so the search below would never end.
    if (minor == 0)
        minor = 1;
    if (McuStepFits(minor, pixelsPerQBit, labelWidth) || pixelsPerQBit <= 0)
        return minor;
    // Counts minor steps, not QBits: with minor 8, scale 0.3 and a 40 pixel label, 50 / 2.4 gives
    // 20, which is too narrow, so 21 steps or 168 QBits result.
    const auto estimate =
        static_cast<uint64_t>(static_cast<double>(labelWidth + 10) / (static_cast<double>(minor) * pixelsPerQBit));
    return minor * McuSmallestFitting(estimate,
                                      [&](uint64_t k) { return McuStepFits(k * minor, pixelsPerQBit, labelWidth); });
}

std::string McuClockLabel(uint64_t t, int clockBase) {
    return std::to_string(t / static_cast<uint64_t>(clockBase > 0 ? clockBase : 1));
}

// 13000 QBits are 12 ms, which a timeBase of 10 shows as 120.000000.
std::string McuTimeLabel(uint64_t t, int timeBase) {
    const float ms = static_cast<float>(t) * 120.0f / 130000.0f;
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(ms * static_cast<float>(timeBase)));
    return text;
}

std::string McuClockUnitText(int clockBase) {
    char text[64];
    std::snprintf(text, sizeof text, "QBit (x%d)", clockBase);
    return text;
}

// 1000 becomes 1.0E3 and 250 becomes 25.0E1, as 25 is no multiple of ten. Zero is kept out of the
// loop because 0 / 10 equals 0 and would count up to the limit.
std::string McuTimeUnitText(int timeBase) {
    float v = static_cast<float>(timeBase);
    long long n = 0;
    // Tens are moved into the exponent while v stays a whole multiple of ten.
    while (v != 0.0f && n < 40 && v / 10.0f == static_cast<float>(static_cast<long long>(v) / 10)) {
        v /= 10.0f;
        ++n;
    }
    char text[96];
    std::snprintf(text, sizeof text, "Execute Time (x1/%.1fE%lld ms)", static_cast<double>(v), n);
    return text;
}

McuAxisTicks McuComputeAxisTicks(const McuTimelineGeometry& geo, uint64_t minor, uint64_t labelStep) {
    McuAxisTicks ticks;
    const int right = geo.RightEnd();
    const uint64_t windowEnd = geo.timeOffset + geo.visibleQBits;
    if (minor == 0 || labelStep == 0)
        return ticks;
    // Minor ticks: from the first multiple after the offset, one step at a
    // time (pixels added up in single precision).
    const uint64_t t1 = geo.timeOffset + minor - geo.timeOffset % minor;
    // t1 lies strictly after the offset: with minor 8, offset 13 gives 16 and offset 16 gives 24.
    const int64_t x1 = geo.XOf(t1);
    ticks.lineStartX = McuTimelineGeometry::OffCanvas(x1) ? right : static_cast<int>(std::min<int64_t>(x1, right));
    if (!McuTimelineGeometry::OffCanvas(x1)) {
        const float step = static_cast<float>(minor) * geo.pixelsPerQBit;
        float x = static_cast<float>(x1);
        for (uint64_t taken = 0; t1 + taken * minor <= windowEnd; ++taken) {
            // x moves on before it is stored, so the first entry is one step past lineStartX and
            // the last may reach beyond the right end.
            x += step;
            const int xi = static_cast<int>(x);
            ticks.minorX.push_back(xi);
            if (xi >= right)
                break;
        }
    }
    // Labelled ticks at the multiples of the label step.
    uint64_t t0 = geo.timeOffset % labelStep == 0 ? geo.timeOffset : geo.timeOffset + labelStep - geo.timeOffset % labelStep;
    // Unlike the minor ticks, an offset that is itself a multiple of the step gets a label at the
    // left end.
    const int64_t x0 = geo.XOf(t0);
    if (McuTimelineGeometry::OffCanvas(x0))
        return ticks;
    float x = static_cast<float>(x0);
    const float labelPixels = static_cast<float>(labelStep) * geo.pixelsPerQBit;
    while (t0 <= windowEnd) {
        ticks.labels.emplace_back(t0, static_cast<int>(x));
        x += labelPixels;
        if (x >= static_cast<float>(right))
            break;
        t0 += labelStep;
    }
    return ticks;
}

// With width 40, labels at 10, 30 and 60 go to lanes 0, 1 and 0: lane 0 ends at 50 and is free
// again from 52. A result of -1 leaves the lanes as they were.
int McuCountLanes::Place(int lx, int width) {
    for (int lane = 0; lane < 3; ++lane) {
        if (lx >= ends[lane] + 2) {
            ends[lane] = lx + width;
            return lane;
        }
    }
    return -1;
}
