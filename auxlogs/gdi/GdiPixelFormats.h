#pragma once
// The colour formats of a GDI snapshot and their conversion to 32-bit ARGB
// (alpha in bits 24-31, red 16-23, green 8-15, blue 0-7).
#include <cstddef>
#include <cstdint>
#include <vector>

// An image: width x height ARGB words.
using GdiImage = std::vector<uint32_t>;
// Every byte of a new image is 0x01, so a pixel no data reached reads this.
inline constexpr uint32_t kGdiImageFill = 0x01010101;
// The widest and highest layer or LCD that gets images (a handset display is
// far smaller; a hostile 16-bit size would otherwise ask for gigabytes).
inline constexpr uint32_t kGdiMaxSide = 4096;

// The colour format byte of the LCD and layer headers.
enum GdiColorFormat : uint8_t {
    FORMAT_0 = 0,        // 1 bit per pixel, 8 pixels per byte
    FORMAT_8 = 1,        // grey byte
    FORMAT_16 = 2,       // RGB 5-6-5
    FORMAT_24 = 3,       // bytes B, G, R
    FORMAT_32 = 4,       // ARGB word
    FORMAT_32_PARGB = 5, // premultiplied ARGB word
    FORMAT_UYVY422 = 6,  // U Y0 V Y1 per pair of pixels
    FORMAT_24_PARGB = 8, // premultiplied 6-6-6-6 in the low 24 bits of a word
};

// True for the formats above.
bool IsSupportedGdiFormat(uint32_t format);
// Bytes of one pixel in plain data: 1 for FORMAT_0 (a byte holds 8 pixels),
// 4 for FORMAT_UYVY422 (a group holds 2 pixels); 0 for an unsupported format.
uint32_t GdiPlainUnitBytes(uint32_t format);

uint32_t MonoToArgb(uint32_t bit);        // non-zero -> white, 0 -> black
uint32_t Gray8ToArgb(uint32_t value);     // low byte
uint32_t Rgb565ToArgb(uint32_t value);    // low 16 bits
uint32_t Rgb888ToArgb(uint32_t value);    // low 24 bits (b0 blue, b2 red)
uint32_t Argb8888ToArgb(uint32_t value);  // unchanged
uint32_t Pargb8888ToArgb(uint32_t value); // un-premultiplied, channels clamped to 255
// U in bits 0-7, Y0 8-15, V 16-23, Y1 24-31: the pixels of Y0 and Y1.
void UyvyToArgbPair(uint32_t value, uint32_t& first, uint32_t& second);
uint32_t Pargb6666ToArgb(uint32_t value); // un-premultiplied, channels clamped, widened to 8 bits

// The reverse conversions of the pixel readout.
uint32_t ArgbToRgb565(uint32_t argb);
uint32_t ArgbToRgb888(uint32_t argb);

// One value of a format as ARGB (the header colours and the compressed
// units): FORMAT_0 tests the low byte, FORMAT_8/16/24 take their low bits,
// FORMAT_UYVY422 gives the first pixel of the pair. ok = false (result 0) for
// an unsupported format.
uint32_t GdiValueToArgb(uint32_t format, uint32_t value, bool* ok = nullptr);

// A COLORREF (0x00BBGGRR) as ARGB with alpha 0.
inline uint32_t ColorRefToArgb(uint32_t colorRef) {
    return ((colorRef & 0xFF) << 16) | (colorRef & 0xFF00) | ((colorRef >> 16) & 0xFF);
}
// The system button-face colour (COLORREF) used when the caller has none.
inline constexpr uint32_t kDefaultButtonFace = 0xF0F0F0;

// Decodes plain pixel data of a format into an image of width x height (top
// row first): rows from the top, pixels left to right; FORMAT_0 continues a
// byte's bits into the next row; FORMAT_UYVY422 drops the second pixel of a
// row's last group when the width is odd. Pixels the bytes do not reach keep
// their value. Returns true when the bytes held every pixel.
bool DecodePlainPixels(uint32_t format, uint32_t width, uint32_t height, const uint8_t* data, size_t size,
                       GdiImage& image);
// The bytes plain data of width x height pixels needs.
uint64_t GdiPlainBytesNeeded(uint32_t format, uint32_t width, uint32_t height);
