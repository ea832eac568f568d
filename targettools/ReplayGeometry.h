#pragma once
// The replay dialog's arithmetic, apart from its widgets: the speed table,
// the slider's whole seconds and thumb, the click on its channel, the seek
// message's time halves, the lamp's symbols and its time text.
#include <cstdint>
#include <string>
#include <vector>

namespace replay_geometry {

constexpr uint64_t kSecond = 10'000'000; // 100 ns units

// ------------------------------------------------ speed
// The combo's entries "x 1" .. "x 1000" and the speeds they stand for.
inline constexpr uint32_t kSpeeds[] = {1, 2, 4, 10, 20, 50, 100, 1000};
inline constexpr int kSpeedCount = 8;
// The speed of combo entry index; 0 outside 0..7.
uint32_t SpeedOfIndex(int index);
// The entry that shows a speed: the largest entry not above it (0 below 1).
int IndexOfSpeed(uint32_t speed);
std::vector<std::string> SpeedTexts();

// ------------------------------------------------ slider
struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool operator==(const Rect&) const = default;
};

// The slider's last position for a span [origin, last]: whole seconds.
int SliderMaximum(uint64_t origin, uint64_t last);
// The position of a time distance from the origin.
int SliderPosition(uint64_t offset);
// The time of a position.
uint64_t SliderTime(uint64_t origin, int position);
// The thumb: thumbWidth wide (11 without a bitmap); with a bitmap of
// thumbHeight the bottom becomes top + thumbHeight + 5. Left at the client's
// left while the fraction is 0, else moved along client width - 21.
Rect ThumbRect(const Rect& client, int position, int minimum, int maximum, int thumbWidth = 11,
               int thumbHeight = -1);
// The position a click at x (client coordinates) on the channel seeks to.
int ChannelClickPosition(int x, const Rect& client, int minimum, int maximum);
// UM_REPLAY_SEEK's wParam (high 32 bits) and lParam (low 32 bits), and back.
uint32_t SeekHigh(uint64_t time);
uint32_t SeekLow(uint64_t time);
uint64_t SeekTime(uint32_t high, uint32_t low);

// ------------------------------------------------ lamp
enum class LampSymbol { None, Stopped, Playing, Paused, Seeking };
LampSymbol LampSymbolOf(const std::string& state);
// The square the symbol sits in: side (bottom - 5) - (top + 5), left edge
// at the client's left + 5.
Rect LampSquare(const Rect& client);
struct LampLine {
    int x, top, bottom;
};
// "Playing": s / 2 + 1 vertical lines, each one pixel shorter at both ends.
std::vector<LampLine> PlayingLines(const Rect& client);
// "Paused": two bars s / 3 wide; "Seeking": two flat ellipses of the same
// widths along the bottom (8 to 6 pixels above the client's bottom).
std::vector<Rect> PausedBars(const Rect& client);
std::vector<Rect> SeekingEllipses(const Rect& client);
// "current/end": the time alone, then time and date; each empty for logs
// without time information (so "/" then).
std::string TimeText(uint64_t current, uint64_t end);

} // namespace replay_geometry
