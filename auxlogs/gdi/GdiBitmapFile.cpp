/*
 * Packs a bottom-first ARGB image into the bytes of a 32-bit bitmap and saves them.
 * WriteArgbBitmap first checks that the image covers the full size, then passes the finished bytes
 * to WriteFileAtomically.
 */
#include "GdiBitmapFile.h"

#include "ByteStream.h"
#include "IniFile.h" // WriteFileAtomically

std::string ArgbBitmapBytes(const GdiImage& image, uint32_t width, uint32_t height) {
    const uint64_t pixels = static_cast<uint64_t>(width) * height;
    if (width > kGdiMaxSide || height > kGdiMaxSide)
        return {};
    // The sides are checked before this narrowing; 320 x 240 gives 307200 bytes.
    const uint32_t imageSize = static_cast<uint32_t>(pixels * 4);
    constexpr uint32_t kHeaders = 14 + 40;
    std::vector<uint8_t> out;
    out.reserve(kHeaders + imageSize);
    ByteWriter w(&out);
    w.U16(0x4D42); // "BM"
    w.U32(kHeaders + imageSize);
    w.U16(0);
    w.U16(0);
    w.U32(kHeaders);
    w.U32(40);
    w.I32(static_cast<int32_t>(width));
    w.I32(static_cast<int32_t>(height)); // positive: bottom row first
    w.U16(1);
    w.U16(32);
    w.U32(0); // BI_RGB
    w.U32(imageSize);
    w.I32(0);
    w.I32(0);
    w.U32(0);
    w.U32(0);
    // The loop also stops at the image's end, because direct callers may pass fewer words than
    // width x height.
    uint8_t* p = w.Claim(imageSize);
    for (uint64_t i = 0; i < pixels && i < image.size(); ++i)
        StoreLe32(p + 4 * i, image[i]);
    return std::string(out.begin(), out.end());
}

bool WriteArgbBitmap(const std::string& path, const GdiImage& image, uint32_t width, uint32_t height) {
    if (width > kGdiMaxSide || height > kGdiMaxSide || image.size() < static_cast<size_t>(width) * height)
        return false;
    return WriteFileAtomically(path, ArgbBitmapBytes(image, width, height));
}
