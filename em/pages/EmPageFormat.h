#pragma once
// Number formats the engineering-mode pages share.
#include <cstdint>
#include <string>

class EnumContent;
class TargetTypeDB;

namespace EmFormat {
// Q(v): a quarter-unit value as a whole number, floor(v x 0.25 + 0.5).
int32_t Quarter(int32_t v);
std::string Unsigned(uint32_t v); // "%u"
std::string Signed(int32_t v);    // "%d"
// "True" when v is not 0, else "False".
std::string TrueFalse(int64_t v);
// The low eight bits in base 2, eight digits ("00000101").
std::string Binary8(uint32_t v);
// A carrier number, "PCS%d" when pcs is set, else "%d".
std::string Arfcn(uint32_t value, bool pcs);
// A GSM neighbour's carrier as reported: 1536 to 1834 are the PCS channels
// reported - 1024 (true, channel set), any other is itself (false).
bool PcsChannel(uint32_t reported, uint32_t& channel);
// Its text: "PCS%u" of a PCS channel, else "%u".
std::string NeighbourArfcn(uint32_t reported);
// Two lower-case hexadecimal digits ("0a").
std::string Hex2(uint8_t v);
// "%d " of value, then "(" name ")" when the database has the enumeration
// (an empty name when the value has none); only "%d " without it.
std::string EnumText(const TargetTypeDB* database, const char* enumName, int32_t value);
} // namespace EmFormat
