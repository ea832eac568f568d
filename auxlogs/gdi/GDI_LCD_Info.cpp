/*
 * Turns one LCD record into a flattened picture. The header readers fill the raw fields and layer
 * ids, ResolveLayers turns the ids into borrowed pointers, ApplyRotation derives the effective
 * size, and Compose paints the layers in list order, later entries over earlier ones. Compose
 * relies on both middle steps, and on layers that are already decoded and placed, because it reads
 * their source image, rotated size and position. Until ApplyRotation runs the effective size is 0
 * x 0, which composes to an empty image.
 */
#include "GDI_LCD_Info.h"

#include <algorithm>

#include "GDI_Layer_Info.h"
#include "GdiHeaderFields.h"

using gdi_detail::FileHeaderFields;
using gdi_detail::HeaderWalk;
using gdi_detail::MemoryHeaderFields;

namespace {

template <class Fields> bool ReadLcdFields(GDI_LCD_Info& lcd, Fields& fields) {
    if (!fields.Begin())
        return false;
    HeaderWalk<Fields> w(fields);
    w.Next(2, 4, [&](uint32_t v) { lcd.width = v; });
    w.Next(6, 4, [&](uint32_t v) { lcd.height = v; });
    w.Next(10, 1, [&](uint32_t v) { lcd.layerCount = static_cast<uint8_t>(v); });
    w.Next(11, 1, [&](uint32_t v) { lcd.colorFormat = static_cast<uint8_t>(v); });
    w.Next(12, 4, [&](uint32_t v) { lcd.roiX1 = v; });
    w.Next(16, 4, [&](uint32_t v) { lcd.roiY1 = v; });
    w.Next(20, 4, [&](uint32_t v) { lcd.roiX2 = v; });
    w.Next(24, 4, [&](uint32_t v) { lcd.roiY2 = v; });
    // The old ids are dropped only once this step succeeds, so a shorter header leaves the list as
    // it was. A layerCount of 3 reads ids at offsets 29, 30 and 31; the first failed step ends the
    // list early.
    if (w.Next(28, 1, [&](uint32_t v) { lcd.rotation = static_cast<uint8_t>(v); })) {
        lcd.layerIds.clear();
        for (uint32_t i = 0; i < lcd.layerCount; ++i)
            if (!w.Next(29 + i, 1, [&](uint32_t v) { lcd.layerIds.push_back(static_cast<int>(v)); }))
                break;
    }
    return w.Done();
}

uint32_t Channel(uint32_t v, int shift) {
    return (v >> shift) & 0xFF;
}

} // namespace

bool GDI_LCD_Info::ReadHeader(ByteReader* cursor) {
    if (!cursor)
        return false;
    MemoryHeaderFields fields(*cursor);
    return ReadLcdFields(*this, fields);
}

bool GDI_LCD_Info::ReadHeaderFromFile(FILE* file) {
    if (!file)
        return false;
    FileHeaderFields fields(file);
    return ReadLcdFields(*this, fields);
}

// Unknown ids become null instead of being dropped, so positions in layers match layerIds and
// entry 0 stays the bottom layer for Compose. With 3 snapshot layers, ids 0 and 5 give the first
// layer and null.
void GDI_LCD_Info::ResolveLayers(const std::vector<GDI_Layer_Info*>& snapshotLayers) {
    layers.clear();
    for (int id : layerIds)
        layers.push_back(id >= 0 && static_cast<size_t>(id) < snapshotLayers.size() ? snapshotLayers[id]
                                                                                    : nullptr);
}

// Corners are inclusive, hence the -1, and they swap roles so that x1 <= x2 still holds after a
// turn. For turn 1 on 320 x 240, the region (10,20)-(99,59) becomes (180,10)-(219,99) on 240 x
// 320. The 64-bit copies let differences of the unsigned fields go negative.
void GDI_LCD_Info::ApplyRotation() {
    const int64_t w = width, h = height;
    const int64_t x1 = roiX1, y1 = roiY1, x2 = roiX2, y2 = roiY2;
    int64_t ew = w, eh = h, ex1 = x1, ey1 = y1, ex2 = x2, ey2 = y2;
    const int turn = (rotation >= 128 && rotation <= 131) ? rotation - 128 : rotation;
    switch (turn) {
    case 1:
        ew = h, eh = w;
        ex1 = h - 1 - y2, ey1 = x1, ex2 = h - 1 - y1, ey2 = x2;
        break;
    case 2:
        ex1 = w - 1 - x2, ey1 = h - 1 - y2, ex2 = w - 1 - x1, ey2 = h - 1 - y1;
        break;
    case 3:
        ew = h, eh = w;
        ex1 = y1, ey1 = w - 1 - x2, ex2 = y2, ey2 = w - 1 - x1;
        break;
    default:
        break;
    }
    effectiveWidth = static_cast<int32_t>(ew);
    effectiveHeight = static_cast<int32_t>(eh);
    effRoiX1 = static_cast<int32_t>(ex1);
    effRoiY1 = static_cast<int32_t>(ey1);
    effRoiX2 = static_cast<int32_t>(ex2);
    effRoiY2 = static_cast<int32_t>(ey2);
}

// A header side of 0x80000000 or more turned negative in ApplyRotation and is refused here, before
// Compose multiplies the sides.
bool GDI_LCD_Info::SizeAllowed() const {
    return effectiveWidth >= 0 && effectiveHeight >= 0 &&
           static_cast<uint32_t>(effectiveWidth) <= kGdiMaxSide &&
           static_cast<uint32_t>(effectiveHeight) <= kGdiMaxSide;
}

bool GDI_LCD_Info::Compose() {
    composedImage.reset();
    if (!SizeAllowed())
        return false;
    const int64_t w = effectiveWidth, h = effectiveHeight;
    GdiImage& image = composedImage.emplace(static_cast<size_t>(w * h), kGdiImageFill);
    for (size_t entry = 0; entry < layers.size(); ++entry) {
        const GDI_Layer_Info* layer = layers[entry];
        if (!layer)
            continue;
        // Decided by position, not by the first usable layer: if entry 0 is null, no background is
        // painted and the initial fill shows.
        const bool first = entry == 0;
        const bool alphaFormat = layer->colorFormat == FORMAT_32 || layer->colorFormat == FORMAT_32_PARGB ||
                                 layer->colorFormat == FORMAT_24_PARGB;
        const GdiImage* source = layer->sourceImage[0] ? &*layer->sourceImage[0] : nullptr;
        // The columns of the LCD the layer covers; pixels outside them, or
        // past the end of a short source image, leave what lies below.
        const int64_t left = std::clamp<int64_t>(layer->positionX, 0, w);
        const int64_t right = std::clamp<int64_t>(static_cast<int64_t>(layer->positionX) + layer->rotatedWidth, 0, w);
        for (int64_t y = 0; y < h; ++y) {
            uint32_t* row = image.data() + static_cast<size_t>((h - 1 - y) * w);
            // Covers the full LCD width and comes before the skip below, so the background also
            // appears beside the layer and when it has no image.
            if (first)
                std::fill(row, row + w, layer->backgroundColor);
            const int64_t sy = y - layer->positionY;
            if (!source || sy < 0 || sy >= layer->rotatedHeight || left >= right)
                continue;
            const size_t rowStart = static_cast<size_t>(sy) * layer->rotatedWidth;
            for (int64_t x = left; x < right; ++x) {
                const size_t index = rowStart + static_cast<size_t>(x - layer->positionX);
                if (index >= source->size())
                    break;
                const uint32_t pixel = (*source)[index];
                uint32_t value = row[x];
                // The mask drops alpha, so the key matches on the colour channels alone.
                if (layer->sourceKeyEnabled && ((pixel ^ layer->sourceKeyColor) & 0xFFFFFF) == 0) {
                    // The key leaves what lies below.
                } else if (layer->opacityEnabled) {
                    // A pixel's own alpha scales the layer opacity: alpha 128 with opacity 255
                    // gives 32640 >> 8 = 127.
                    const uint32_t level = alphaFormat ? (Channel(pixel, 24) * layer->opacity) >> 8 : layer->opacity;
                    const uint32_t rest = 255 - level;
                    // Level 0 must bypass the blend, whose shift by 8 would darken what lies
                    // below: 200 * 255 >> 8 is 199.
                    if (level != 0) {
                        uint32_t mixed = 0xFF000000u;
                        // Example: 100 below, 200 on top, level 128 gives (100 * 127 + 200 * 128)
                        // >> 8 = 149.
                        for (int shift = 0; shift <= 16; shift += 8)
                            mixed |= ((Channel(value, shift) * rest + Channel(pixel, shift) * level) >> 8) << shift;
                        value = mixed;
                    }
                } else {
                    value = pixel | 0xFF000000u;
                }
                row[x] = value;
            }
        }
    }
    return true;
}
