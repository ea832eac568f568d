/*
 * Turns replay times and speeds into the numbers and shapes a dialog draws, and turns slider
 * positions, clicks and message halves back into times. The functions keep no state, so they can
 * be called in any order. Times are 64-bit counts that become whole seconds only for the slider,
 * while the lamp shapes all derive from one square cut out of the client rectangle.
 */
#include "ReplayGeometry.h"

#include <algorithm>
#include <limits>

#include "CommonHelpers.h"

namespace replay_geometry {

uint32_t SpeedOfIndex(int index) {
    return index >= 0 && index < kSpeedCount ? kSpeeds[index] : 0;
}

// Scans the whole table without stopping, so the result is right only while kSpeeds ascends: 30
// gives index 4 (speed 20).
int IndexOfSpeed(uint32_t speed) {
    int index = 0;
    for (int i = 0; i < kSpeedCount; ++i)
        if (kSpeeds[i] <= speed)
            index = i;
    return index;
}

std::vector<std::string> SpeedTexts() {
    std::vector<std::string> texts;
    for (uint32_t s : kSpeeds)
        texts.push_back("x " + std::to_string(s));
    return texts;
}

namespace {
// Whole seconds as a slider value: a span beyond the slider's range (a
// record stamped near time 0 among today's) stands at its end.
int ReplaySliderSeconds(uint64_t span) {
    // The clamp must precede the cast, or a long span would be cut to a wrong int.
    return static_cast<int>(std::min<uint64_t>(span / kSecond, std::numeric_limits<int>::max()));
}
} // namespace

int SliderMaximum(uint64_t origin, uint64_t last) {
    // Unsigned subtraction would wrap to a huge span if last lay before origin.
    return last > origin ? ReplaySliderSeconds(last - origin) : 0;
}

int SliderPosition(uint64_t offset) {
    return ReplaySliderSeconds(offset);
}

uint64_t SliderTime(uint64_t origin, int position) {
    // Fractions dropped by SliderPosition do not come back: an offset of 1.9 s returns as origin +
    // 1 s.
    return static_cast<uint64_t>(position < 0 ? 0 : position) * kSecond + origin;
}

Rect ThumbRect(const Rect& client, int position, int minimum, int maximum, int thumbWidth, int thumbHeight) {
    Rect r = client;
    const double fraction =
        maximum > minimum ? static_cast<double>(position - minimum) / static_cast<double>(maximum - minimum) : 0.0;
    if (thumbHeight >= 0)
        r.bottom = r.top + thumbHeight + 5;
    // With a client 221 wide, an 11 wide thumb and fraction 0.5, left moves by 100 - 5 + 10 = 105.
    if (fraction > 0)
        r.left = client.left + static_cast<int>(fraction * (client.Width() - 21)) - thumbWidth / 2 + 10;
    r.right = r.left + thumbWidth;
    return r;
}

int ChannelClickPosition(int x, const Rect& client, int minimum, int maximum) {
    const int span = client.Width() - 21;
    // Also keeps the division below from a zero span.
    if (span <= 0)
        return minimum;
    const int position = static_cast<int>(static_cast<double>(x - client.left) / span * (maximum - minimum));
    // Clicks in the last 21 pixels overshoot: at width 221 and range 0..100, offset 210 gives 105,
    // cut to 100.
    return position < minimum ? minimum : (position > maximum ? maximum : position);
}

uint32_t SeekHigh(uint64_t time) {
    return static_cast<uint32_t>(time >> 32);
}

uint32_t SeekLow(uint64_t time) {
    return static_cast<uint32_t>(time & 0xFFFFFFFFu);
}

uint64_t SeekTime(uint32_t high, uint32_t low) {
    // Widened first, because shifting a 32-bit value by 32 is undefined.
    return static_cast<uint64_t>(high) << 32 | low;
}

LampSymbol LampSymbolOf(const std::string& state) {
    if (state == "Stopped")
        return LampSymbol::Stopped;
    if (state == "Playing")
        return LampSymbol::Playing;
    if (state == "Paused")
        return LampSymbol::Paused;
    if (state == "Seeking")
        return LampSymbol::Seeking;
    return LampSymbol::None;
}

Rect LampSquare(const Rect& client) {
    const int top = client.top + 5;
    // Height alone sets the side: a client 30 high gives 20, whatever its width.
    const int side = (client.bottom - 5) - top;
    const int left = client.left + 5;
    return {left, top, left + side, top + side};
}

std::vector<LampLine> PlayingLines(const Rect& client) {
    const Rect square = LampSquare(client);
    const int side = square.Width();
    std::vector<LampLine> lines;
    // Side 20 gives 11 lines, shrinking to a point at the middle: a triangle pointing right.
    for (int i = 0; i <= side / 2; ++i)
        lines.push_back({square.left + i, square.top + i, square.bottom - i});
    return lines;
}

std::vector<Rect> PausedBars(const Rect& client) {
    const Rect square = LampSquare(client);
    const int width = square.Width() / 3;
    return {{square.left + 1, square.top + 1, square.left + 1 + width, square.bottom - 1},
            {square.right - width, square.top + 1, square.right, square.bottom - 1}};
}

std::vector<Rect> SeekingEllipses(const Rect& client) {
    const Rect square = LampSquare(client);
    const int width = square.Width() / 3;
    const int top = client.bottom - 8, bottom = client.bottom - 6;
    return {{square.left + 1, top, square.left + 1 + width, bottom}, {square.right - width, top, square.right, bottom}};
}

std::string TimeText(uint64_t current, uint64_t end) {
    std::string now, last;
    FileTimeToText(current, now, false);
    FileTimeToText(end, last, true);
    return now + "/" + last;
}

} // namespace replay_geometry
