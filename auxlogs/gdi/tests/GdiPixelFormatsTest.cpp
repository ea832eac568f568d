// The colour formats of a snapshot: every converter, the readout's reverse
// conversions and the plain pixel walk.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "GdiPixelFormats.h"
#include "HexBytes.h"

namespace {

// One row of the converter table: a raw pixel value as stored in the given format, and the
// 0xAARRGGBB colour it must become. The text in what labels a failure.
struct ConvertCase {
    const char* what;
    uint32_t format;
    uint32_t value;
    uint32_t argb;
};

// Premultiplied channels are divided by alpha, rounded down and clamped: 0x40 at alpha 0x80 gives
// 64 * 255 / 128 = 127 = 0x7F. The 6666 format divides in six bits first, 16 * 63 / 32 = 31, then
// widens by repeating the top bits: 31 * 4 + 1 = 125 = 0x7D. Alpha 0 gives 0 without a division.
TEST(GdiPixelFormats, ConvertersMatchTheirTable) {
    const ConvertCase cases[] = {
        {"mono 1", FORMAT_0, 1, 0xFFFFFFFF},
        {"mono 0", FORMAT_0, 0, 0xFF000000},
        {"mono tests the low byte", FORMAT_0, 0x100, 0xFF000000},
        {"grey", FORMAT_8, 0x40, 0xFF404040},
        {"grey uses the low byte", FORMAT_8, 0x1FF, 0xFFFFFFFF},
        {"565 white keeps the low bits zero", FORMAT_16, 0xFFFF, 0xFFF8FCF8},
        {"565 red", FORMAT_16, 0xF800, 0xFFF80000},
        {"565 green", FORMAT_16, 0x07E0, 0xFF00FC00},
        {"565 blue", FORMAT_16, 0x001F, 0xFF0000F8},
        {"888 b0 is blue", FORMAT_24, 0xAB123456, 0xFF123456},
        {"argb unchanged", FORMAT_32, 0x80123456, 0x80123456},
        {"pargb alpha 0", FORMAT_32_PARGB, 0x00FFFFFF, 0x00000000},
        {"pargb opaque", FORMAT_32_PARGB, 0xFF102030, 0xFF102030},
        {"pargb half", FORMAT_32_PARGB, 0x80404040, 0x807F7F7F},
        {"pargb channel above alpha clamps", FORMAT_32_PARGB, 0x40FF8000, 0x40FFFF00},
        {"uyvy grey", FORMAT_UYVY422, 0x80808080, 0xFF808080},
        {"uyvy white clamps", FORMAT_UYVY422, 0x8080FF80, 0xFFFFFFFF},
        {"uyvy negative sums clamp", FORMAT_UYVY422, 0x00000000, 0xFF008800},
        {"6666 opaque widens", FORMAT_24_PARGB, (63u << 18) | (10u << 12) | (20u << 6) | 30u, 0xFF285179},
        {"6666 alpha 0", FORMAT_24_PARGB, (0u << 18) | (63u << 12) | 0xFFF, 0x00000000},
        {"6666 half", FORMAT_24_PARGB, (32u << 18) | (16u << 12), 0x827D0000},
        {"6666 channel above alpha clamps", FORMAT_24_PARGB, (1u << 18) | (63u << 12), 0x04FF0000},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected result, so the converter has to set it; the
        // unsupported case below starts from true for the same reason.
        bool ok = false;
        EXPECT_EQ(GdiValueToArgb(c.format, c.value, &ok), c.argb) << c.what;
        EXPECT_TRUE(ok) << c.what;
    }
    bool ok = true;
    EXPECT_EQ(GdiValueToArgb(7, 0x12345678, &ok), 0u);
    EXPECT_FALSE(ok);
}

// Two pixels share one 32-bit group, with U in the low byte, then Y0, V and Y1. U and V of 0x80
// are neutral, so each pixel's grey comes from its own Y.
TEST(GdiPixelFormats, UyvyGivesBothPixelsOfTheGroup) {
    uint32_t first = 0, second = 0;
    UyvyToArgbPair(0x80808080, first, second);
    EXPECT_EQ(first, 0xFF808080u);
    EXPECT_EQ(second, 0xFF808080u);
    UyvyToArgbPair(0x8080FF80, first, second); // Y0 = 0xFF, Y1 = 0x80
    EXPECT_EQ(first, 0xFFFFFFFFu);
    EXPECT_EQ(second, 0xFF808080u);
}

TEST(GdiPixelFormats, ReverseConversionsOfTheReadout) {
    EXPECT_EQ(ArgbToRgb565(0xFFF8FCF8), 0xFFFFu);
    // Red 0x0F >> 3 = 1, green 0x0F >> 2 = 3, blue 1: 0x0800 + 0x0060 + 0x0001 = 0x0861.
    EXPECT_EQ(ArgbToRgb565(0xFF0F0F0F), 0x0861u); // low bits dropped
    EXPECT_EQ(ArgbToRgb888(0xAB123456), 0x123456u);
    // A COLORREF has red in its low byte, so red and blue change places; the alpha stays 0.
    EXPECT_EQ(ColorRefToArgb(0x00C0B0A0), 0x00A0B0C0u);
}

// The supported numbers have a gap at 7, so a simple upper limit would not do as the check.
TEST(GdiPixelFormats, UnsupportedFormatsAreNamed) {
    for (uint32_t f : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 8u})
        EXPECT_TRUE(IsSupportedGdiFormat(f)) << f;
    for (uint32_t f : {7u, 9u, 255u})
        EXPECT_FALSE(IsSupportedGdiFormat(f)) << f;
}

TEST(GdiPixelFormats, PlainWalkOfMonoContinuesIntoTheNextRow) {
    // 3 x 3 = 9 pixels: the first byte covers row 0, row 1 and the first
    // two pixels of row 2; the second byte's first bit the last pixel.
    GdiImage image(9, kGdiImageFill);
    // Bits are taken from the top down: A5 is 1010 0101, and 80 supplies the ninth pixel from its
    // highest bit.
    const std::vector<uint8_t> data = HexBytes("A5 80");
    EXPECT_TRUE(DecodePlainPixels(FORMAT_0, 3, 3, data.data(), data.size(), image));
    const uint32_t W = 0xFFFFFFFF, B = 0xFF000000;
    EXPECT_EQ(image, (GdiImage{W, B, W, B, B, W, B, W, W}));
    EXPECT_EQ(GdiPlainBytesNeeded(FORMAT_0, 3, 3), 2u);
    // UYVY rows are rounded up to whole pairs: 3 pixels need two 4-byte groups, so two rows take
    // 16 bytes. FORMAT_24 has no such rounding: 3 * 3 * 2 = 18.
    EXPECT_EQ(GdiPlainBytesNeeded(FORMAT_UYVY422, 3, 2), 16u);
    EXPECT_EQ(GdiPlainBytesNeeded(FORMAT_24, 3, 2), 18u);
}

} // namespace
