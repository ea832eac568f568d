#pragma once
// The stored forms of strings, integer vectors and named string lists used
// by the settings files. Every reader does nothing on a failed reader and
// fails it on short or out-of-range data; the readers never allocate more
// than the limits below allow.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ByteStream.h"
#include "SettingsTypes.h"

constexpr int32_t kMaxSettingsStreamCount = 1024;

// int32 length, then the bytes without terminator. The reader accepts lengths
// 0 to 1023; the writer refuses (writes nothing, false) anything longer, which
// no reader could take back.
bool WriteCStringToStream(ByteWriter& out, std::string_view text);
ByteReader& ReadCStringFromStream(ByteReader& in, std::string& text);

// int32 count, then count int32. The reader empties the vector first and
// fails on a count above 1024; the writer refuses such a vector.
bool WriteIntVector(ByteWriter& out, const std::vector<int32_t>& values);
ByteReader& ReadIntVector(ByteReader& in, std::vector<int32_t>& values);

// Bounds-checked access: the getter copies element i and returns 1, or 0
// when i is out of range; the setter does nothing out of range.
int IntVectorGetAt(const std::vector<int32_t>& values, int index, int32_t& value);
void IntVectorSetAt(std::vector<int32_t>& values, int index, int32_t value);

// String name, String text, int32 n, then n x {String A[i], String B[i]} (a
// missing B[i] is written empty). The reader appends to A and B; for versions
// below 127 the file holds A[i] only and B[i] becomes the index text "%d".
// The number member is not stored.
bool WriteNamedStringList(ByteWriter& out, const NamedStringList& list);
ByteReader& ReadNamedStringList(ByteReader& in, NamedStringList& list, int32_t version);
