#pragma once
// The simulated target's GDI snapshot: a built-in test picture (one LCD of
// 160 x 120 composed of a banded background layer and a framed box layer,
// 32-bit ARGB, run-length packed) as the memory-mode report the target
// sends in pieces, and the packing of one buffer.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace SimGdiSnapshot {

inline constexpr uint32_t kLcdWidth = 160;
inline constexpr uint32_t kLcdHeight = 120;
// Bytes of report data in one piece.
inline constexpr size_t kPieceBytes = 1000;
inline constexpr uint16_t kEndPiece = 0xFFFF;

// The run-length packed form of 32-bit units: runs of up to 210 equal
// units (a count byte, then the unit), literal runs of up to 45 units.
std::vector<uint8_t> PackUnits(const std::vector<uint32_t>& units);

// The whole memory-mode report: LCD count, layer count, the headers, then
// buffer 0 (byte count, packed pixels) and an absent buffer 1 per layer.
std::vector<uint8_t> Report();

// The report cut into pieces of at most kPieceBytes.
std::vector<std::vector<uint8_t>> Pieces();

} // namespace SimGdiSnapshot
