// The replay dialog's arithmetic: speed table, slider seconds and thumb, a
// click on the channel, the seek message's halves and the lamp's symbols.
#include <gtest/gtest.h>

#include <limits>

#include "LogFormatVersion.h"
#include "ReplayGeometry.h"

namespace {

using namespace replay_geometry;

// The two lookups must be inverses over the eight entries, because the dialog's index and the
// replay's speed are converted both ways. An index outside 0 to 7 gives 0, which is no speed in
// the table.
TEST(ReplayGeometry, SpeedTableBothWays) {
    const struct {
        int index;
        uint32_t speed;
    } cases[] = {{0, 1}, {1, 2}, {2, 4}, {3, 10}, {4, 20}, {5, 50}, {6, 100}, {7, 1000}};
    for (const auto& c : cases) {
        EXPECT_EQ(SpeedOfIndex(c.index), c.speed);
        EXPECT_EQ(IndexOfSpeed(c.speed), c.index);
    }
    EXPECT_EQ(SpeedOfIndex(-1), 0u);
    EXPECT_EQ(SpeedOfIndex(8), 0u);
    EXPECT_EQ(IndexOfSpeed(2000), 7); // a seek's speed shows the fastest entry
    EXPECT_EQ(SpeedTexts().front(), "x 1");
    EXPECT_EQ(SpeedTexts().back(), "x 1000");
}

TEST(ReplayGeometry, SliderSecondsAndSeekHalves) {
    // Only whole seconds count: one unit short of three seconds gives 2.
    EXPECT_EQ(SliderMaximum(100, 100 + 3 * kSecond - 1), 2);
    EXPECT_EQ(SliderMaximum(100, 100 + 3 * kSecond), 3);
    // An end before the start gives 0; the plain unsigned difference would wrap to a huge span.
    EXPECT_EQ(SliderMaximum(100, 50), 0);
    EXPECT_EQ(SliderPosition(kSecond * 7 + 9), 7);
    // Spans beyond the slider's range stand at its end, never negative.
    EXPECT_EQ(SliderMaximum(0, 0x01D0000000000000ull), std::numeric_limits<int>::max());
    EXPECT_EQ(SliderPosition(~uint64_t{0}), std::numeric_limits<int>::max());
    EXPECT_EQ(SliderTime(5, 3), 5 + 3 * kSecond);
    // The upper and lower 32 bits travel separately, so joining them must restore every bit.
    const uint64_t t = 0x01D0000012345678ull;
    EXPECT_EQ(SeekHigh(t), 0x01D00000u);
    EXPECT_EQ(SeekLow(t), 0x12345678u);
    EXPECT_EQ(SeekTime(SeekHigh(t), SeekLow(t)), t);
}

TEST(ReplayGeometry, ThumbAndChannelClick) {
    // A client 221 wide leaves a channel of 200, so one position out of 100 takes two pixels.
    const Rect client{0, 0, 221, 30};
    const struct {
        int position, thumbWidth, thumbHeight;
        Rect expected;
    } cases[] = {
        {0, 11, -1, {0, 0, 11, 30}},     // at the start: the client's left
        {50, 11, -1, {105, 0, 116, 30}}, // half of 200, - 5, + 10
        {100, 11, 21, {205, 0, 216, 26}}, // the bitmap's height + 5
    };
    // Position 100 gives 200 - 5 + 10 = 205 as the left edge. Position 0 is a case of its own,
    // since the same sum would give 5 and not the client's left. A height of -1 makes the thumb as
    // tall as the client.
    for (const auto& c : cases)
        EXPECT_EQ(ThumbRect(client, c.position, 0, 100, c.thumbWidth, c.thumbHeight), c.expected) << c.position;
    EXPECT_EQ(ChannelClickPosition(100, client, 0, 100), 50);
    // 99 of 200 pixels is 49.5, which is cut down to 49. Clicks outside the channel are clamped to
    // the ends of the range.
    EXPECT_EQ(ChannelClickPosition(99, client, 0, 100), 49);
    EXPECT_EQ(ChannelClickPosition(-5, client, 0, 100), 0);
    EXPECT_EQ(ChannelClickPosition(500, client, 0, 100), 100);
    EXPECT_EQ(ChannelClickPosition(5, Rect{0, 0, 10, 10}, 0, 100), 0); // no channel to click on
}

TEST(ReplayGeometry, LampSymbols) {
    const Rect client{0, 0, 200, 30};
    // The square's side comes from the client's height, 30 less a margin of 5 at both ends, and
    // not from its width.
    EXPECT_EQ(LampSquare(client), (Rect{5, 5, 25, 25}));
    EXPECT_EQ(LampSymbolOf("Stopped"), LampSymbol::Stopped);
    EXPECT_EQ(LampSymbolOf("Seeking"), LampSymbol::Seeking);
    EXPECT_EQ(LampSymbolOf("other"), LampSymbol::None);
    const std::vector<LampLine> lines = PlayingLines(client);
    // The lines shrink from the full height, 5 to 25, to a single point at 15, which draws a
    // triangle pointing right.
    ASSERT_EQ(lines.size(), 11u); // 20 / 2 + 1
    EXPECT_EQ(lines.front().top, 5);
    EXPECT_EQ(lines.front().bottom, 25);
    EXPECT_EQ(lines.back().x, 15);
    EXPECT_EQ(lines.back().top, 15);
    EXPECT_EQ(lines.back().bottom, 15);
    const std::vector<Rect> bars = PausedBars(client);
    EXPECT_EQ(bars[0], (Rect{6, 6, 12, 24}));
    EXPECT_EQ(bars[1], (Rect{19, 6, 25, 24}));
    const std::vector<Rect> seeking = SeekingEllipses(client);
    // The ellipses share the bars' horizontal ranges but are only 2 high, at the bottom of the
    // square.
    EXPECT_EQ(seeking[0], (Rect{6, 22, 12, 24}));
    EXPECT_EQ(seeking[1], (Rect{19, 22, 25, 24}));
}

TEST(ReplayGeometry, TimeTextIsEmptyOnBothSidesForOldLogs) {
    // The format version is global state that TimeText reads, so it must be set before each call.
    SetLogFormatVersion(3, 2);
    EXPECT_EQ(TimeText(0x01D0000000000000ull, 0x01D0000100000000ull), "/");
    SetLogFormatVersion(4, 0);
    const std::string text = TimeText(0x01D0000000000000ull, 0x01D0000100000000ull);
    EXPECT_EQ(text.size(), 12u + 1 + 23u) << text;
}

} // namespace
