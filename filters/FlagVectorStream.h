#pragma once
// A vector of boolean flags in a byte stream: int32 count, then one byte per
// flag (1 set, 0 clear), flag 0 first; nothing before or after it. The
// workspace file keeps the find options of the views in this form.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ByteStream.h"

// The reader's largest count.
constexpr int32_t kMaxFlagVectorCount = 1024;

// Appends the form (the writer always appends at the end); the vector is
// not changed. A fixed-buffer writer that has already overflowed gets
// nothing more.
ByteWriter& WriteFlagVectorToStream(ByteWriter& out, const std::vector<bool>& flags);

// Reads the form into flags without changing their number: flag i takes a
// stored byte (any non-zero byte is set) where i is below the vector's size;
// stored flags beyond it are read and dropped, and flags the form does not
// hold keep their values. A failed reader reads nothing. A count above 1024
// fails the reader after the 4 count bytes, with flags unchanged; a count of
// 0 or below reads nothing more and leaves the reader good. A form cut short
// fails the reader with flags unchanged.
ByteReader& ReadFlagVectorFromStream(ByteReader& in, std::vector<bool>& flags);
