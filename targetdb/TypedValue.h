#pragma once
// A value read out of raw target bytes or written into them, and the reading
// and writing of a member described by a FieldFormat in the target's byte
// order.
//
// Value kinds 0..9 are the integers: 0 signed 8-bit, 1 signed 16-bit, 2
// signed 32-bit (int), 3 signed 32-bit (long), 4 signed 64-bit, 5..9 the
// unsigned kind of kind - 5. Kinds 10 and above classify type records that are
// no plain integers (GetTypeValueKind, FieldReading.h); the conversions and
// text forms here give nothing for them.
#include <cstddef>
#include <cstdint>
#include <string>

class FieldFormat;

class TypedValue {
public:
    enum Kind : int32_t {
        kInt8 = 0,
        kInt16 = 1,
        kInt32 = 2,
        kLong = 3,
        kInt64 = 4,
        kUInt8 = 5,
        kUInt16 = 6,
        kUInt32 = 7,
        kULong = 8,
        kUInt64 = 9,
    };

    TypedValue() = default;
    // The low bytes of bits (the kind's width) under that kind; the bytes
    // above keep 0.
    TypedValue(int32_t valueKind, uint64_t bits) { Store(valueKind, bits); }

    // The width of a kind in bytes: 1, 2, 4 or 8 for kinds 0..9, else 0.
    static int KindWidth(int32_t valueKind);
    // True for kinds 0..4.
    static bool IsSignedKind(int32_t valueKind) { return valueKind >= 0 && valueKind <= 4; }

    // Sets the kind and the low bytes of the kind's width (one byte for a
    // kind outside 0..9); the bytes above keep their content.
    void Store(int32_t valueKind, uint64_t bits);

    // Reads size bytes (1, 2, 4 or 8) into the low bytes of the value; byte
    // order 0 takes the first byte as the least significant, any other value
    // as the most significant. The kind and the bytes above stay. False, with
    // nothing changed, for any other size.
    bool FromBytes(const uint8_t* bytes, int size, int32_t byteOrder);
    // Writes the low size bytes (1, 2, 4 or 8) in that byte order; false,
    // with nothing written, for any other size.
    bool ToBytes(uint8_t* bytes, int size, int32_t byteOrder) const;

    // The low byte, whatever the kind.
    uint8_t ToUInt8() const { return static_cast<uint8_t>(value); }
    // Kind 0 sign-extended, kind 5 zero-extended, any other the low 16 bits.
    int16_t ToInt16() const;
    // Kinds 0, 1 sign-extended, 5, 6 zero-extended, any other the low 32 bits.
    int32_t ToInt32() const;
    // Kinds 0..9 extended from their width (sign for 0..4, zeros for 5..9);
    // any other kind the whole 8 bytes.
    int64_t ToInt64() const;

    // The text forms; each replaces out, and gives the empty text for a kind
    // outside 0..9.
    // "0x" and lowercase hex digits, 2/4/8/16 of them by width; signed values
    // show their two's-complement bits (signed 8-bit -1 is "0xff").
    void ToHexString(std::string& out) const;
    // Decimal, signed for kinds 0..4, no zero fill.
    void ToDecString(std::string& out) const;
    // "0" and octal digits of the bits, 3/6/11/22 of them by width.
    void ToOctString(std::string& out) const;
    // One '0' or '1' per bit, most significant first, no prefix.
    void ToBinString(std::string& out) const;
    // 8-bit kinds: the byte itself when printable (0x20..0x7E), else one
    // blank. Wider kinds: each byte, most significant first, as two lowercase
    // hex digits and a blank ("12 34 " for 0x1234).
    void ToByteString(std::string& out) const;

    // Widens the value by its kind (kinds 0..4 with the sign, 5..9 with
    // zeros, any other kind reads as 0), takes the new kind and keeps the
    // new width's low bytes (the bytes above 0); a new kind above 9 leaves
    // the value as it was.
    void ConvertKind(int32_t newKind);
    // Stores other, converted to this value's kind; the kind stays.
    void Assign(const TypedValue& other);

    bool operator==(const TypedValue&) const = default;

    // The value in the machine's own form; a narrower kind uses the low bytes.
    uint64_t value = 0;
    int32_t kind = 0;
};

// Reads the member that field describes from bytes (its first byte), in
// processor 0's published byte order. A byte size of 1, 2, 4 or 8 gives kind
// 0, 1, 2 or 4 (plus 5 when the member is unsigned) with the value; the other
// flags are not looked at, so a 4-byte array or float reads as a 32-bit
// integer. Any other size, or fewer than byteSize bytes available, reads
// nothing and leaves value (kind included) as it was: false.
bool GetFieldValue(const FieldFormat& field, const uint8_t* bytes, size_t available, TypedValue& value);
// The same for the member at offset inside a record of recordSize bytes
// (false for a negative offset or one past the record).
bool GetFieldValueAt(const FieldFormat& field, const uint8_t* record, size_t recordSize, int64_t offset,
                     TypedValue& value);
// Writes value into the member at bytes in processor 0's byte order: a value
// narrower than the member is extended (with the sign for kinds 0..4, zeros
// for 5..9), a wider one gives its low bytes. Nothing is written (false) for a
// member size other than 1, 2, 4 or 8, a kind outside 0..9, or fewer than
// byteSize bytes available.
bool SetFieldValue(const FieldFormat& field, uint8_t* bytes, size_t available, const TypedValue& value);
// The same for the member at offset inside a record of recordSize bytes.
bool SetFieldValueAt(const FieldFormat& field, uint8_t* record, size_t recordSize, int64_t offset,
                     const TypedValue& value);
