#pragma once
// The simulated target's GDI snapshot: a built-in test picture (one LCD of
// 160 x 120 composed of a banded background layer and a framed box layer,
// 32-bit ARGB, run-length packed) as the memory-mode report the target
// sends in segments or as the files a normal-mode snapshot leaves on the
// target (a header file and one packed buffer file per layer), the packing
// of one buffer, and the small JPEG a screen capture leaves.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace SimGdiSnapshot {

inline constexpr uint32_t kLcdWidth = 160;
inline constexpr uint32_t kLcdHeight = 120;
// Bytes of report data in one segment.
inline constexpr size_t kSegmentBytes = 1000;
inline constexpr uint16_t kEndSegment = 0xFFFF;

// The run-length packed form of 32-bit units: runs of up to 210 equal
// units (a count byte, then the unit), literal runs of up to 45 units.
std::vector<uint8_t> PackUnits(const std::vector<uint32_t>& units);

// The whole memory-mode report: LCD count, layer count, the headers, then
// buffer 0 (byte count, packed pixels) and an absent buffer 1 per layer.
std::vector<uint8_t> Report();

// The report cut into segments of at most kSegmentBytes.
std::vector<std::vector<uint8_t>> Segments();

// Layers of the picture.
inline constexpr uint32_t kLayerCount = 2;

// The normal-mode header file: three leading words (the first the frame
// number word of a target without LUMBRIX_PS_NO_FN), the LCD and layer
// counts, then the headers as in the report.
std::vector<uint8_t> HeaderFile();

// The normal-mode buffer file k of a layer: buffer 0 is the layer's packed
// pixels; buffer 1 is absent (empty).
std::vector<uint8_t> BufferFile(uint32_t layer, int k);

// The screen capture: an 80 x 60 JPEG of the same picture.
std::vector<uint8_t> CaptureJpeg();

} // namespace SimGdiSnapshot
