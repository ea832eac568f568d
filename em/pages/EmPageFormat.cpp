/*
 * Turns raw values into display text without keeping any state between calls. A neighbour's
 * carrier goes through PcsChannel, which splits off the band, and then Arfcn, which writes it;
 * enumeration text also needs a database lookup.
 */
#include "EmPageFormat.h"

#include <cmath>
#include <cstdio>

#include "EMInfoDecoder.h"
#include "TargetTypeDB.h"

namespace EmFormat {

// Flooring after adding a half sends ties upward for either sign: 2 gives 1, -2 gives 0 and -3
// gives -1.
int32_t Quarter(int32_t v) {
    return static_cast<int32_t>(std::floor(static_cast<double>(v) * 0.25 + 0.5));
}

std::string Unsigned(uint32_t v) {
    return std::to_string(v);
}

std::string Signed(int32_t v) {
    return std::to_string(v);
}

std::string TrueFalse(int64_t v) {
    return v != 0 ? "True" : "False";
}

// Bit 0 lands in the last character, so 5 reads "00000101"; bits above 7 are dropped.
std::string Binary8(uint32_t v) {
    std::string text(8, '0');
    for (int bit = 0; bit < 8; ++bit)
        if (v & (1u << bit))
            text[static_cast<size_t>(7 - bit)] = '1';
    return text;
}

std::string Arfcn(uint32_t value, bool pcs) {
    std::string text = pcs ? "PCS" : "";
    text += std::to_string(value);
    return text;
}

// Both ends are inclusive: 1536 becomes 512 and 1834 becomes 810, while 1835 stays 1835.
bool PcsChannel(uint32_t reported, uint32_t& channel) {
    const bool pcs = reported >= 1536 && reported <= 1834;
    channel = pcs ? reported - 1024 : reported;
    return pcs;
}

std::string NeighbourArfcn(uint32_t reported) {
    uint32_t channel = 0;
    const bool pcs = PcsChannel(reported, channel);
    return Arfcn(channel, pcs);
}

std::string Hex2(uint8_t v) {
    static const char digits[] = "0123456789abcdef";
    std::string text(2, '0');
    text[0] = digits[v >> 4];
    text[1] = digits[v & 0x0F];
    return text;
}

std::string EnumText(const TargetTypeDB* database, const char* enumName, int32_t value) {
    std::string text = std::to_string(value);
    text += ' ';
    // A null database takes the same path as an unknown enumeration.
    const EnumContent* enumeration = database ? database->FindEnum(enumName) : nullptr;
    if (!enumeration)
        return text;
    std::string name;
    EMInfoDecoder::GetEnumName(enumeration, value, name);
    text += '(';
    text += name;
    text += ')';
    return text;
}

} // namespace EmFormat
