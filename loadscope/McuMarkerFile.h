#pragma once
// The ".slam" marker file: the user's numbered markers as bytes, little-
// endian, without header or version:
//   0       i32 n, the marker count
//   4+12i   i32 number of marker i
//   8+12i   u64 time of marker i (QBits)
// written in ascending marker number, n x 12 + 4 bytes long.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "McuColors.h"

std::vector<uint8_t> EncodeMarkerFile(const McuMarkerList& markers);
// Replaces the markers by the file's. Only the pairs the bytes hold are
// read, whatever the count says (a negative count or one past the end reads
// the pairs present); a number read twice keeps its first time; numbers of
// 50 and above are kept as they are.
void DecodeMarkerFile(const uint8_t* data, size_t size, McuMarkerList& markers);

// False when the file cannot be created or written (nothing is reported).
bool WriteMarkerFile(const std::string& path, const McuMarkerList& markers);
// False when the file cannot be opened; the markers are then unchanged.
bool ReadMarkerFile(const std::string& path, McuMarkerList& markers);
// "<log name without its extension>.slam" (a name without "." stays whole).
std::string MarkerFileProposedName(const std::string& logFileName);
