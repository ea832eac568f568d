#pragma once
// The .bmp files of "Save as Bitmap..." and of the snapshot save: a 14-byte
// file header, a 40-byte info header (32 bits per pixel, no compression,
// rows bottom first) and the image's ARGB words as bytes B, G, R, A.
#include <cstdint>
#include <string>

#include "GdiPixelFormats.h"

// The bytes of the file for a width x height image stored bottom row first
// (empty for a side above kGdiMaxSide).
std::string ArgbBitmapBytes(const GdiImage& image, uint32_t width, uint32_t height);
// Writes them through a temporary file renamed over path, so a failed save
// leaves an existing file intact. False when the image holds fewer than
// width x height words or the file cannot be written.
bool WriteArgbBitmap(const std::string& path, const GdiImage& image, uint32_t width, uint32_t height);
