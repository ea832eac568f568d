/*
 * Converts raw pixel values of the supported colour formats to ARGB words, and ARGB back to the
 * 16-bit and 24-bit forms. DecodePlainPixels checks the format and the room in the image,
 * assembles low-byte-first units from the data and passes each to the converter of its format.
 * GdiValueToArgb makes the same choice for a single value and also serves the decoder for its
 * remaining four-byte formats. The functions share no state, so they may be called in any order.
 */
#include "GdiPixelFormats.h"

#include <algorithm>

bool IsSupportedGdiFormat(uint32_t format) {
    // Values 0 to 6 are contiguous and 8 stands apart, so 7 is refused.
    return format <= FORMAT_UYVY422 || format == FORMAT_24_PARGB;
}

uint32_t GdiPlainUnitBytes(uint32_t format) {
    switch (format) {
    case FORMAT_0:
    case FORMAT_8:
        return 1;
    case FORMAT_16:
        return 2;
    case FORMAT_24:
        return 3;
    case FORMAT_32:
    case FORMAT_32_PARGB:
    case FORMAT_UYVY422:
    case FORMAT_24_PARGB:
        return 4;
    default:
        // DecodePlainPixels divides by this result, so it must reject unsupported formats before
        // asking for the unit.
        return 0;
    }
}

uint32_t MonoToArgb(uint32_t bit) {
    return bit ? 0xFFFFFFFFu : 0xFF000000u;
}

uint32_t Gray8ToArgb(uint32_t value) {
    const uint32_t g = value & 0xFF;
    return 0xFF000000u | (g << 16) | (g << 8) | g;
}

uint32_t Rgb565ToArgb(uint32_t value) {
    // Each channel moves to the top of its byte and the low bits stay zero, so 0xFFFF becomes
    // 0xFFF8FCF8, not full white. ArgbToRgb565 gets the same 16 bits back.
    const uint32_t r = (value >> 8) & 0xF8;
    const uint32_t g = (value >> 3) & 0xFC;
    const uint32_t b = (value & 0x1F) << 3;
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

uint32_t Rgb888ToArgb(uint32_t value) {
    return 0xFF000000u | (value & 0xFFFFFF);
}

uint32_t Argb8888ToArgb(uint32_t value) {
    return value;
}

namespace {

// The integer part of c / (alpha / full), at most limit.
uint32_t Unpremultiply(uint32_t c, uint32_t alpha, double full, uint32_t limit) {
    // alpha must not be 0; both callers return before that. With full 255, c = 64 and alpha = 128
    // give 127.5, cut to 127; c = 200 with the same alpha gives about 398 and is held at 255.
    const double f = alpha / full;
    const double v = c / f;
    return v >= limit ? limit : static_cast<uint32_t>(v);
}

uint32_t Clamp8(int32_t v) {
    return static_cast<uint32_t>(std::clamp(v, 0, 255));
}

uint32_t YuvToArgb(int32_t y, int32_t u, int32_t v) {
    // Fixed point with five fraction bits. The constants fold in the chroma centre of 128 and a
    // rounding half of 16: 45 * 128 - 16 = 5744. With u = v = 128 each channel is (32 * y + 16) >>
    // 5, which is y. Strong chroma leaves 0 to 255 on either side, hence signed arithmetic and
    // Clamp8 before packing.
    const int32_t r = (32 * y + 45 * v - 5744) >> 5;
    const int32_t g = (32 * y - 11 * u - 23 * v + 4368) >> 5;
    const int32_t b = (32 * y + 57 * u - 7280) >> 5;
    return 0xFF000000u | (Clamp8(r) << 16) | (Clamp8(g) << 8) | Clamp8(b);
}

uint32_t Widen6(uint32_t v) {
    // Repeating the top two bits at the bottom spreads 0 to 63 over the full byte range: 63
    // becomes 255 and 32 becomes 130, where a plain shift would stop at 252.
    return (v << 2) | (v >> 4);
}

} // namespace

uint32_t Pargb8888ToArgb(uint32_t value) {
    const uint32_t a = value >> 24;
    // Zero alpha would make the divisor in Unpremultiply zero; such a pixel becomes 0 whatever its
    // colour bits hold.
    if (a == 0)
        return 0;
    const uint32_t r = Unpremultiply((value >> 16) & 0xFF, a, 255.0, 255);
    const uint32_t g = Unpremultiply((value >> 8) & 0xFF, a, 255.0, 255);
    const uint32_t b = Unpremultiply(value & 0xFF, a, 255.0, 255);
    return (a << 24) | (r << 16) | (g << 8) | b;
}

void UyvyToArgbPair(uint32_t value, uint32_t& first, uint32_t& second) {
    const int32_t u = static_cast<int32_t>(value & 0xFF);
    const int32_t y0 = static_cast<int32_t>((value >> 8) & 0xFF);
    const int32_t v = static_cast<int32_t>((value >> 16) & 0xFF);
    const int32_t y1 = static_cast<int32_t>(value >> 24);
    // Both pixels take the same u and v; only the luma differs.
    first = YuvToArgb(y0, u, v);
    second = YuvToArgb(y1, u, v);
}

uint32_t Pargb6666ToArgb(uint32_t value) {
    // Alpha sits in bits 18 to 23; bits 24 to 31 of the word are ignored.
    const uint32_t a = (value >> 18) & 0x3F;
    if (a == 0)
        return 0;
    const uint32_t r = Unpremultiply((value >> 12) & 0x3F, a, 63.0, 63);
    const uint32_t g = Unpremultiply((value >> 6) & 0x3F, a, 63.0, 63);
    const uint32_t b = Unpremultiply(value & 0x3F, a, 63.0, 63);
    // Widening comes last because the division works on the 6-bit scale. With a = 32 and r = 16, r
    // becomes 31 and then 125, while alpha becomes 130.
    return (Widen6(a) << 24) | (Widen6(r) << 16) | (Widen6(g) << 8) | Widen6(b);
}

uint32_t ArgbToRgb565(uint32_t argb) {
    const uint32_t r = (argb >> 16) & 0xFF;
    const uint32_t g = (argb >> 8) & 0xFF;
    const uint32_t b = argb & 0xFF;
    // The low bits of each channel are cut, not rounded, and alpha is lost.
    return ((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3);
}

uint32_t ArgbToRgb888(uint32_t argb) {
    return argb & 0xFFFFFF;
}

uint32_t GdiValueToArgb(uint32_t format, uint32_t value, bool* ok) {
    if (ok)
        *ok = true;
    switch (format) {
    case FORMAT_0:
        return MonoToArgb(value & 0xFF);
    case FORMAT_8:
        return Gray8ToArgb(value);
    case FORMAT_16:
        return Rgb565ToArgb(value & 0xFFFF);
    case FORMAT_24:
        return Rgb888ToArgb(value);
    case FORMAT_32:
        return Argb8888ToArgb(value);
    case FORMAT_32_PARGB:
        return Pargb8888ToArgb(value);
    case FORMAT_UYVY422: {
        uint32_t first = 0, second = 0;
        UyvyToArgbPair(value, first, second);
        return first;
    }
    case FORMAT_24_PARGB:
        return Pargb6666ToArgb(value);
    default:
        if (ok)
            *ok = false;
        return 0;
    }
}

uint64_t GdiPlainBytesNeeded(uint32_t format, uint32_t width, uint32_t height) {
    const uint64_t pixels = static_cast<uint64_t>(width) * height;
    // Bits run on across rows, so rounding up happens once for the whole image: 10 x 3 is 30
    // pixels and takes 4 bytes, not 2 bytes for each row.
    if (format == FORMAT_0)
        return (pixels + 7) / 8;
    if (format == FORMAT_UYVY422)
        return static_cast<uint64_t>(height) * ((width + 1) / 2) * 4;
    return pixels * GdiPlainUnitBytes(format);
}

namespace {

uint32_t LoadUnit(const uint8_t* p, uint32_t n) {
    uint32_t v = 0;
    // Building the value byte by byte works at any alignment and on any host byte order. n is at
    // most 4, the width of the result.
    for (uint32_t i = 0; i < n; ++i)
        v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return v;
}

} // namespace

bool DecodePlainPixels(uint32_t format, uint32_t width, uint32_t height, const uint8_t* data, size_t size,
                       GdiImage& image) {
    const uint64_t pixels = static_cast<uint64_t>(width) * height;
    // The caller sizes the image beforehand; nothing here grows it, and this check keeps the
    // writes below inside it.
    if (image.size() < pixels || !IsSupportedGdiFormat(format))
        return false;
    const uint64_t needed = GdiPlainBytesNeeded(format, width, height);
    if (format == FORMAT_0) {
        // Bounded by the data and by the need, so surplus input is ignored and short input still
        // fills the pixels it covers.
        const uint64_t bytes = std::min<uint64_t>(size, needed);
        for (uint64_t i = 0; i < bytes; ++i)
            for (uint32_t bit = 0; bit < 8; ++bit) {
                const uint64_t index = i * 8 + bit;
                // The highest bit is the leftmost pixel. The last byte may hold spare bits: for 30
                // pixels, byte 3 covers indexes 24 to 31 and the last two are skipped.
                if (index < pixels)
                    image[index] = MonoToArgb((data[i] >> (7 - bit)) & 1);
            }
        return size >= needed;
    }
    size_t at = 0;
    if (format == FORMAT_UYVY422) {
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; x += 2) {
                // at grows only after this check has passed, so it never exceeds size and the
                // subtraction cannot wrap.
                if (size - at < 4)
                    return false;
                uint32_t first = 0, second = 0;
                UyvyToArgbPair(LoadUnit(data + at, 4), first, second);
                at += 4;
                const uint64_t row = static_cast<uint64_t>(y) * width;
                image[row + x] = first;
                if (x + 1 < width)
                    image[row + x + 1] = second;
            }
        return true;
    }
    const uint32_t unit = GdiPlainUnitBytes(format);
    // Only complete units are decoded: 20 bytes of FORMAT_24 give 6 pixels, the 2 left over are
    // ignored, and a 10-pixel image then returns false with those 6 written.
    const uint64_t whole = std::min<uint64_t>(pixels, size / unit);
    uint32_t* out = image.data();
    const uint8_t* p = data;
    switch (format) {
    case FORMAT_8:
        for (uint64_t i = 0; i < whole; ++i)
            out[i] = Gray8ToArgb(p[i]);
        break;
    case FORMAT_16:
        for (uint64_t i = 0; i < whole; ++i)
            out[i] = Rgb565ToArgb(LoadUnit(p + 2 * i, 2));
        break;
    case FORMAT_24:
        for (uint64_t i = 0; i < whole; ++i)
            out[i] = Rgb888ToArgb(LoadUnit(p + 3 * i, 3));
        break;
    // The formats left here all use four-byte units, which the fixed stride of 4 relies on.
    default:
        for (uint64_t i = 0; i < whole; ++i)
            out[i] = GdiValueToArgb(format, LoadUnit(p + 4 * i, 4));
        break;
    }
    return whole == pixels;
}
