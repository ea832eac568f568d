#pragma once
// One layer of a GDI snapshot: its header (read from the in-memory report or
// from the snapshot's header file), its two pixel buffers decoded into ARGB
// source images (plain or run-length compressed, from memory or from buffer
// files), the rotation and mirror the target placed it with, and the two
// display images of the LCD's size the canvas shows.
//
// The memory cursor is the shared bounded reader: every read stays inside
// its buffer. A count running past the end reads what is there, leaves the
// reader failed (so every later read fails too) and returns false.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "ByteStream.h"
#include "GdiPixelFormats.h"

class GDI_Layer_Info {
public:
    GDI_Layer_Info() = default;
    virtual ~GDI_Layer_Info() = default;
    GDI_Layer_Info(const GDI_Layer_Info&) = delete;
    GDI_Layer_Info& operator=(const GDI_Layer_Info&) = delete;
    GDI_Layer_Info(GDI_Layer_Info&&) = default;
    GDI_Layer_Info& operator=(GDI_Layer_Info&&) = default;

    // Whether the target describes the bytes per pixel in the layer header
    // (feature LUMBRIX_GDI_LAYER_BYTES_PER_PIXEL_INFO of the process-wide
    // target capability).
    static bool TargetHasBytesPerPixelField();

    // Reads a layer header at the cursor and moves the cursor past it. The
    // header's length L rules: a field at or past L ends the reading with
    // success (later fields keep their values); a field that L cuts gives
    // false. Null cursor, or a buffer ending inside the header: false.
    bool ReadHeader(ByteReader* cursor, bool bytesPerPixelField = TargetHasBytesPerPixelField());
    // The same from an open file: a field is read whole when L exceeds its
    // offset; a short read gives false; trailing bytes up to L are dropped.
    bool ReadHeaderFromFile(FILE* file, bool bytesPerPixelField = TargetHasBytesPerPixelField());

    // Buffer k (0 or 1) in plain form: memory form is a 32-bit byte count T
    // and T bytes (T = 0: the image is absent, true); the cursor moves T
    // bytes on; pixels T does not reach keep the fill. False when the buffer
    // ends before T bytes (the image keeps what arrived), for a null cursor,
    // or for a layer larger than kGdiMaxSide (no image).
    bool ReadImage(ByteReader* cursor, int k);
    // The whole file is the plain data; a missing file or a short read leaves
    // the image absent and gives false.
    bool ReadImageFile(const std::string& path, int k);
    // Buffer k in compressed form with unit = bytes per pixel: memory form is
    // T (the decoded byte count) followed by runs until T bytes are decoded;
    // the file form ends when the image is complete or the file ends before a
    // control byte (success), a short read inside a run leaves the image
    // absent (false). Unit 0: nothing decoded, image absent, false.
    bool ReadPackedImage(ByteReader* cursor, int k, uint32_t unit);
    bool ReadPackedImageFile(const std::string& path, int k, uint32_t unit);

    // The geometry step by the rotation byte, with the LCD's effective size:
    // 0-3 (and unknown values as 0), 128-131 mirrored first.
    void ApplyGeometry(int32_t lcdWidth, int32_t lcdHeight);
    void PlaceUnrotated();
    void Rotate90(int32_t lcdWidth);
    void Rotate180(int32_t lcdWidth, int32_t lcdHeight);
    void Rotate270(int32_t lcdHeight);
    void Mirror();

    // ARGB of source image k at (x, y) in rotated coordinates; false outside
    // or without the image, out = the button face (a COLORREF) as ARGB with
    // alpha 0.
    bool GetPixel(int32_t x, int32_t y, uint32_t& out, int k, uint32_t buttonFace = kDefaultButtonFace) const;
    // Whether (x, y) of the LCD lies inside the placed layer.
    bool Contains(int64_t x, int64_t y) const;
    // Records the display size and rebuilds display image k (bottom row
    // first) for every source image k that exists. False (no images) for a
    // size above kGdiMaxSide.
    bool BuildDisplayImages(uint32_t width, uint32_t height, uint32_t buttonFace = kDefaultButtonFace);

    // Whether the layer's size allows images (both sides at most kGdiMaxSide).
    bool SizeAllowed() const { return width <= kGdiMaxSide && height <= kGdiMaxSide; }

    uint32_t headerWord = 0;
    uint16_t width = 0;
    uint16_t rotatedWidth = 0;
    uint16_t height = 0;
    uint16_t rotatedHeight = 0;
    int32_t clipX1 = 0, clipY1 = 0, clipX2 = 0, clipY2 = 0;
    uint8_t colorFormat = 0;
    uint32_t offsetX = 0, offsetY = 0;
    int32_t positionX = 0, positionY = 0;
    uint32_t backgroundColor = 0x00FFFFFF;
    uint32_t sourceKeyColor = 0x00FF0000;
    uint8_t opacity = 0;
    uint8_t rotation = 0;
    bool sourceKeyEnabled = false;
    bool opacityEnabled = false;
    uint8_t bytesPerPixel = 0;
    std::optional<GdiImage> displayImage[2];
    std::optional<GdiImage> sourceImage[2];
    uint16_t displayWidth = 0;
    uint16_t displayHeight = 0;

private:
    // Turns both source images through a pixel mapping into an image newWidth wide.
    template <class Map> void Remap(uint32_t newWidth, Map map);
};
