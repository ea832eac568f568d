/*
 * Moves integers between raw target bytes, a 64-bit cell tagged with a kind, and text. The kind
 * fixes how many low bytes of the cell count; bytes above them may hold leftovers, so the readers
 * here mask, extend or cut to that width before using the number. The member functions at the end
 * build on this: reading checks the space, loads the bytes and then sets the kind, while writing
 * extends the value by its kind before storing the member's low bytes.
 */
#include "TypedValue.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "FieldFormat.h"

namespace {

// The mask of the low width bytes (width 1, 2, 4 or 8).
uint64_t LowMask(int width) {
    // Width 8 is split off because shifting a 64-bit value by 64 is undefined; width 2 gives
    // 0x10000 - 1 = 0xFFFF.
    return width >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * width)) - 1;
}

// Whether bytes of that order must be swapped to reach the machine's order.
bool NeedsSwap(int32_t byteOrder) {
    // Any nonzero order means big-endian data, which needs a swap on a little-endian machine;
    // little-endian data needs one on a big-endian machine.
    const bool bigEndianData = byteOrder != 0;
    return bigEndianData == (std::endian::native == std::endian::little);
}

uint16_t ByteSwap(uint16_t v) {
    return __builtin_bswap16(v);
}
uint32_t ByteSwap(uint32_t v) {
    return __builtin_bswap32(v);
}
uint64_t ByteSwap(uint64_t v) {
    return __builtin_bswap64(v);
}

// An unsigned integer of sizeof(U) bytes, swapped when asked.
template <class U> uint64_t Load(const uint8_t* bytes, bool swap) {
    U v;
    // Copied rather than read through a cast pointer, as a member may start at an unaligned
    // address.
    std::memcpy(&v, bytes, sizeof v);
    return swap ? ByteSwap(v) : v;
}
template <class U> void Save(uint8_t* bytes, uint64_t bits, bool swap) {
    auto v = static_cast<U>(bits);
    if (swap)
        v = ByteSwap(v);
    std::memcpy(bytes, &v, sizeof v);
}

// The bits of a kind's width extended to 64 (sign for 0..4, zeros for 5..9).
uint64_t Extended(uint64_t bits, int32_t kind) {
    const int width = TypedValue::KindWidth(kind);
    // Leaves the 8-byte kinds and those outside 0..9 whole; width 0 would otherwise shift by 64.
    if (width == 0 || width == 8)
        return bits;
    // Puts the kind's top bit at bit 63 so that the signed right shift copies it down: signed
    // 8-bit 0xFF is shifted left by 56 and comes back as all ones, -1.
    const unsigned shift = 64u - 8u * static_cast<unsigned>(width);
    if (TypedValue::IsSignedKind(kind))
        return static_cast<uint64_t>(static_cast<int64_t>(bits << shift) >> shift);
    return bits & LowMask(width);
}

// Whether a kind's value, read from its width, is negative.
bool IsNegative(uint64_t bits, int32_t kind) {
    // The kind is tested first because an unsigned 64-bit value with its top bit set also looks
    // negative after the cast.
    return TypedValue::IsSignedKind(kind) && static_cast<int64_t>(Extended(bits, kind)) < 0;
}

// The width of a member that GetFieldValue / SetFieldValue handle, else 0.
int MemberWidth(const FieldFormat& field) {
    switch (field.byteSize) {
    case 1:
    case 2:
    case 4:
    case 8:
        return field.byteSize;
    default:
        return 0;
    }
}

const char kHexDigits[] = "0123456789abcdef";

} // namespace

int TypedValue::KindWidth(int32_t valueKind) {
    switch (valueKind) {
    case kInt8:
    case kUInt8:
        return 1;
    case kInt16:
    case kUInt16:
        return 2;
    case kInt32:
    case kLong:
    case kUInt32:
    case kULong:
        return 4;
    case kInt64:
    case kUInt64:
        return 8;
    default:
        return 0;
    }
}

void TypedValue::ConvertKind(int32_t newKind) {
    // Must run before the kind changes, since ToInt64 extends by the old one. Signed 8-bit 0xFF
    // becomes 0xFFFF as unsigned 16-bit, but unsigned 8-bit 0xFF becomes 0x00FF as signed 16-bit.
    const uint64_t widened = kind >= kInt8 && kind <= kUInt64 ? static_cast<uint64_t>(ToInt64()) : 0;
    kind = newKind;
    const int width = KindWidth(newKind);
    if (width > 0)
        value = widened & LowMask(width);
}

void TypedValue::Assign(const TypedValue& other) {
    // Converts a copy, so other stays as it is; Store then replaces just this kind's low bytes.
    TypedValue converted = other;
    converted.ConvertKind(kind);
    Store(kind, converted.value);
}

void TypedValue::Store(int32_t valueKind, uint64_t bits) {
    kind = valueKind;
    const int width = KindWidth(valueKind);
    const uint64_t mask = LowMask(width == 0 ? 1 : width);
    // Merges instead of overwriting: storing signed 8-bit 0xFF over 0x1234 leaves 0x12FF.
    value = (value & ~mask) | (bits & mask);
}

bool TypedValue::FromBytes(const uint8_t* bytes, int size, int32_t byteOrder) {
    const bool swap = NeedsSwap(byteOrder);
    uint64_t bits;
    switch (size) {
    case 1:
        bits = bytes[0];
        break;
    case 2:
        bits = Load<uint16_t>(bytes, swap);
        break;
    case 4:
        bits = Load<uint32_t>(bytes, swap);
        break;
    case 8:
        bits = Load<uint64_t>(bytes, swap);
        break;
    default:
        return false;
    }
    // The loaded bits are already no wider than size, so just the old value needs masking.
    const uint64_t mask = LowMask(size);
    value = (value & ~mask) | bits;
    return true;
}

// Works from size alone and ignores the kind, so a caller writing more bytes than the kind has
// must extend the value first, as SetFieldValue does.
bool TypedValue::ToBytes(uint8_t* bytes, int size, int32_t byteOrder) const {
    const bool swap = NeedsSwap(byteOrder);
    switch (size) {
    case 1:
        bytes[0] = static_cast<uint8_t>(value);
        return true;
    case 2:
        Save<uint16_t>(bytes, value, swap);
        return true;
    case 4:
        Save<uint32_t>(bytes, value, swap);
        return true;
    case 8:
        Save<uint64_t>(bytes, value, swap);
        return true;
    default:
        return false;
    }
}

int16_t TypedValue::ToInt16() const {
    switch (kind) {
    case kInt8:
        return static_cast<int8_t>(value);
    case kUInt8:
        return static_cast<uint8_t>(value);
    default:
        return static_cast<int16_t>(value);
    }
}

int32_t TypedValue::ToInt32() const {
    switch (kind) {
    case kInt8:
        return static_cast<int8_t>(value);
    case kInt16:
        return static_cast<int16_t>(value);
    case kUInt8:
        return static_cast<uint8_t>(value);
    case kUInt16:
        return static_cast<uint16_t>(value);
    default:
        return static_cast<int32_t>(value);
    }
}

int64_t TypedValue::ToInt64() const {
    // An unsigned 64-bit value above the signed range comes back negative with its bits intact, so
    // casting it back loses nothing.
    return static_cast<int64_t>(Extended(value, kind));
}

void TypedValue::ToHexString(std::string& out) const {
    out.clear();
    const int width = KindWidth(kind);
    if (width == 0)
        return;
    out = "0x";
    // Starts at the kind's top nibble, index 3 for 16 bits, so leftovers above the width do not
    // show.
    for (int i = 2 * width - 1; i >= 0; --i)
        out += kHexDigits[(value >> (4 * i)) & 0xF];
}

void TypedValue::ToDecString(std::string& out) const {
    out.clear();
    const int width = KindWidth(kind);
    if (width == 0)
        return;
    const uint64_t bits = Extended(value, kind);
    // Digits of the magnitude, least significant first, then reversed.
    const bool negative = IsNegative(value, kind);
    // Negating in unsigned arithmetic also handles the smallest signed 64-bit value, whose
    // magnitude 2^63 has no signed 64-bit form.
    uint64_t magnitude = negative ? ~bits + 1 : bits;
    // Runs at least once, so that zero gives "0" and not an empty text.
    do {
        out += static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative)
        out += '-';
    std::reverse(out.begin(), out.end());
}

void TypedValue::ToOctString(std::string& out) const {
    out.clear();
    const int width = KindWidth(kind);
    if (width == 0)
        return;
    const uint64_t bits = value & LowMask(width);
    // The bit count divided by 3, rounded up: 8 bits need 3 digits, 64 need 22. With the leading
    // zero, 8-bit 0xFF gives "0377".
    const int digits = width == 1 ? 3 : width == 2 ? 6 : width == 4 ? 11 : 22;
    out.assign(static_cast<size_t>(digits) + 1, '0');
    for (int i = 0; i < digits; ++i) {
        const unsigned shift = 3u * static_cast<unsigned>(i); // at most 63
        // Fills from the last place backwards; index 0 is not reached and keeps the prefix zero.
        out[static_cast<size_t>(digits - i)] = static_cast<char>('0' + ((bits >> shift) & 7));
    }
}

void TypedValue::ToBinString(std::string& out) const {
    out.clear();
    const int width = KindWidth(kind);
    for (int i = 8 * width - 1; i >= 0; --i)
        out += ((value >> i) & 1) ? '1' : '0';
}

void TypedValue::ToByteString(std::string& out) const {
    out.clear();
    const int width = KindWidth(kind);
    if (width == 1) {
        const auto c = static_cast<uint8_t>(value);
        out += (c >= 0x20 && c <= 0x7E) ? static_cast<char>(c) : ' ';
        return;
    }
    for (int i = width - 1; i >= 0; --i) {
        const auto byte = static_cast<uint8_t>(value >> (8 * i));
        out += kHexDigits[byte >> 4];
        out += kHexDigits[byte & 0xF];
        out += ' ';
    }
}

// ------------------------------------------------------------------- members

bool GetFieldValue(const FieldFormat& field, const uint8_t* bytes, size_t available, TypedValue& value) {
    const int width = MemberWidth(field);
    if (width == 0 || bytes == nullptr || available < static_cast<size_t>(width))
        return false;
    // Indexed by byte width; MemberWidth lets through just 1, 2, 4 and 8. An unsigned 4-byte
    // member gives 2 + 5 = 7, kUInt32.
    static constexpr int32_t kKindOfWidth[9] = {
        0, TypedValue::kInt8, TypedValue::kInt16, 0, TypedValue::kInt32, 0, 0, 0, TypedValue::kInt64};
    value.FromBytes(bytes, width, PublishedByteOrder());
    value.kind = kKindOfWidth[width] + (field.IsUnsigned() ? 5 : 0);
    return true;
}

bool GetFieldValueAt(const FieldFormat& field, const uint8_t* record, size_t recordSize, int64_t offset,
                     TypedValue& value) {
    // An offset equal to recordSize passes here but leaves 0 bytes available, which GetFieldValue
    // refuses.
    if (record == nullptr || offset < 0 || static_cast<uint64_t>(offset) > recordSize)
        return false;
    return GetFieldValue(field, record + offset, recordSize - static_cast<size_t>(offset), value);
}

bool SetFieldValue(const FieldFormat& field, uint8_t* bytes, size_t available, const TypedValue& value) {
    const int width = MemberWidth(field);
    if (width == 0 || TypedValue::KindWidth(value.kind) == 0 || bytes == nullptr ||
        available < static_cast<size_t>(width))
        return false;
    // Extending to 64 bits and taking the low bytes does both: a narrower
    // kind is extended by its sign, a wider one cut to the member.
    TypedValue sized;
    // Set directly, as ToBytes does not look at the kind. Signed 8-bit 0xFF fills a 4-byte member
    // with FF bytes; 0x1234 written to a 1-byte member leaves 0x34.
    sized.value = Extended(value.value, value.kind);
    return sized.ToBytes(bytes, width, PublishedByteOrder());
}

bool SetFieldValueAt(const FieldFormat& field, uint8_t* record, size_t recordSize, int64_t offset,
                     const TypedValue& value) {
    if (record == nullptr || offset < 0 || static_cast<uint64_t>(offset) > recordSize)
        return false;
    return SetFieldValue(field, record + offset, recordSize - static_cast<size_t>(offset), value);
}
