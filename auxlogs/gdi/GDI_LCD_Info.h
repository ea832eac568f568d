#pragma once
// One LCD of a GDI snapshot: its header, its rotation (the effective size and
// region of interest) and the image composed from its layers, stored bottom
// row first. The layers belong to the snapshot's layer list; an LCD only
// points at them.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include "ByteStream.h"
#include "GdiPixelFormats.h"

class GDI_Layer_Info;

class GDI_LCD_Info {
public:
    GDI_LCD_Info() = default;
    virtual ~GDI_LCD_Info() = default;
    GDI_LCD_Info(const GDI_LCD_Info&) = delete;
    GDI_LCD_Info& operator=(const GDI_LCD_Info&) = delete;
    GDI_LCD_Info(GDI_LCD_Info&&) = default;
    GDI_LCD_Info& operator=(GDI_LCD_Info&&) = default;

    // Reads an LCD header (the same length rules as the layer header) and
    // moves the cursor past it; the layer ids go into the id list.
    bool ReadHeader(ByteReader* cursor);
    bool ReadHeaderFromFile(FILE* file);
    // Points the layer list at the snapshot's layers: one entry per id, null
    // for an id that is not below the number of layers.
    void ResolveLayers(const std::vector<GDI_Layer_Info*>& snapshotLayers);

    // The effective size and region of interest after the rotation
    // (128-131 count as 0-3; other values as 0).
    void ApplyRotation();
    // Whether the effective size allows a composed image (both sides at most
    // kGdiMaxSide).
    bool SizeAllowed() const;
    // Builds the composed image from the layer list (null entries skipped);
    // false (no image) when the effective size is above kGdiMaxSide.
    bool Compose();

    uint32_t width = 0;
    int32_t effectiveWidth = 0;
    uint32_t height = 0;
    int32_t effectiveHeight = 0;
    uint8_t colorFormat = 0;
    uint32_t roiX1 = 0, roiY1 = 0, roiX2 = 0, roiY2 = 0;
    int32_t effRoiX1 = 0, effRoiY1 = 0, effRoiX2 = 0, effRoiY2 = 0;
    uint8_t rotation = 0;
    uint8_t layerCount = 0;
    std::optional<GdiImage> composedImage;
    std::vector<int> layerIds;
    std::vector<GDI_Layer_Info*> layers;
};
