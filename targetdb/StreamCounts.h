#pragma once
// Entry counts of the database-block tables: a 32-bit count refused before
// anything is allocated when its entries cannot fit in the bytes that remain.
#include <cstddef>

// The least bytes a stored text takes: its length and the NUL.
inline constexpr size_t kMinStreamString = 4 + 1;

class ByteReader;
class ByteWriter;

// Reads a count: 0 for a count of 0 or less; false (and the reader failed)
// when it cannot be read or count * minEntryBytes exceeds what remains.
bool ReadStreamCount(ByteReader& in, size_t minEntryBytes, size_t& count);
// Writes a count; false when it does not fit in an int32.
bool WriteStreamCount(ByteWriter& out, size_t count);
