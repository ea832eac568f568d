#pragma once
// The named layer-1 parameter sets (set name -> L1ParamData) kept in the
// settings, their lookups and their stored form:
//   sets:        int32 count, then per set: int32 name length, the name's
//                bytes (no terminator), the set's L1ParamData;
//   L1ParamData: int32 count, then per list: int32 name length, the name's
//                bytes, the list as an int vector (WriteIntVector).
// Readers accept at most 1024 sets, 1024 lists per set and names of 0 to 254
// bytes; anything else fails the reader. A failed reader is left untouched.
#include <string>

#include "ByteStream.h"
#include "SettingsTypes.h"

constexpr size_t kMaxL1ParamNameLength = 254;

// The set stored under name, or null.
const L1ParamData* FindL1ParamData(const L1ParamTable& sets, const std::string& name);
L1ParamData* FindL1ParamData(L1ParamTable& sets, const std::string& name);

// Append the stored form. False, with nothing written, when the sets hold
// what no reader takes back (a name above 254 bytes, more than 1024 sets,
// lists or values).
bool WriteL1ParamData(ByteWriter& out, const L1ParamData& data);
bool WriteL1ParamSets(ByteWriter& out, const L1ParamTable& sets);

// Empty the target, then add what is read; a set whose name is already
// there keeps its first values. On failure the target holds what was read
// before the failure.
ByteReader& ReadL1ParamData(ByteReader& in, L1ParamData& data);
ByteReader& ReadL1ParamSets(ByteReader& in, L1ParamTable& sets);
// Reads the sets' form and drops it.
ByteReader& SkipL1ParamSets(ByteReader& in);
