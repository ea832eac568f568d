#pragma once
// The peer buffer of the single-GPD downlink message: from offset 8 a GPD
// header entry (a signed 16-bit length h, a type byte 0 at offset 10, h
// bytes from offset 12), then entries in pairs, a buffer descriptor (type 1)
// and its data (type 2), each a signed 16-bit length d, a type byte at
// offset 2 and d bytes from offset 4.
//
// The walk trusts no length: it stops at a negative length, a length beyond
// the bytes left after the entry's head, 4 or fewer bytes left, or an entry
// of the wrong type. Nothing is read outside the buffer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct PsGpdSpan {
    const uint8_t* bytes = nullptr;
    size_t length = 0;
};

struct PsGpdBuffers {
    PsGpdSpan header;
    std::vector<PsGpdSpan> descriptors; // "umts_dl_bd[n]"
    std::vector<PsGpdSpan> data;        // joined in order for "data[n]"
    size_t dataLength = 0;              // bytes of all data entries
    // The byte at position i of the data entries joined; false beyond them.
    bool DataByte(size_t i, uint8_t& byte) const;
};

// False when the header is not valid (too short, its length beyond the
// buffer or negative, byte 10 not 0); the entries up to the first bad one
// are kept otherwise.
bool ParsePsGpdBuffers(const uint8_t* bytes, size_t length, PsGpdBuffers& out);

// "data[n]" against a value text (a leading "0x" dropped): the hex text (two
// uppercase digits per byte) of the joined data from byte n on, as many
// characters as the value has, compared without regard to case. False when
// n lies at or beyond the joined length or the value is empty.
bool MatchPsGpdData(const PsGpdBuffers& buffers, size_t n, std::string_view value);

// The bytes as hex text, two uppercase digits each.
std::string PsHexText(const uint8_t* bytes, size_t length);
