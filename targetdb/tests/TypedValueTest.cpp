/*
 * Checks how integers pass between a target's raw bytes and a TypedValue, and how such a value is
 * shown as text. GetFieldValue chooses the kind from the member's size and signedness and takes
 * the byte order from the tables published for processor 0; SetFieldValue goes the other way with
 * the same order. Those tables are shared between tests, so a test that depends on the order holds
 * a ScopedByteOrder while it reads or writes. A value keeps 64 bits next to its kind, and much of
 * what is tested is which of those bits the kind makes count.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "FieldFormat.h"
#include "TypedValue.h"

namespace {

// Publishes processor 0's byte order for the life of the object.
class ScopedByteOrder {
public:
    // The old tables are fetched in the initialiser, before the body publishes new ones. The new
    // set starts from the defaults, so sizes changed by earlier code are not in force during the
    // scope either.
    explicit ScopedByteOrder(int32_t order) : saved_(GetPublishedBasicTypes(0)) {
        BasicTypeTables t = BasicTypeTables::Defaults();
        t.byteOrder = order;
        PublishBasicTypes(0, t);
    }
    // Runs also when a failed ASSERT returns from the test early, so later tests do not inherit
    // this order.
    ~ScopedByteOrder() { PublishBasicTypes(0, saved_); }

private:
    BasicTypeTables saved_;
};

// A member of that size and signedness (no other flag matters to reading).
FieldFormat Member(int32_t size, bool isUnsigned) {
    FieldFormat f;
    f.byteSize = size;
    f.flags = isUnsigned ? FieldFormat::kUnsigned : 0u;
    return f;
}

struct TextForms {
    std::string hex, dec, oct, bin, byte;
};

TextForms FormsOf(const TypedValue& v) {
    TextForms t;
    v.ToHexString(t.hex);
    v.ToDecString(t.dec);
    v.ToOctString(t.oct);
    v.ToBinString(t.bin);
    v.ToByteString(t.byte);
    return t;
}

// Member bytes as stored by the target, how they read under each byte order,
// and all five text forms of the value read.
struct ReadCase {
    std::vector<uint8_t> bytes;
    bool isUnsigned;
    // Order 0 puts the lowest byte first, 1 the highest: 34 12 is 0x1234 under 0 and 0x3412 under
    // 1.
    int32_t order;
    // Follows from size and sign: 1, 2, 4 and 8 bytes give 0, 1, 2 and 4 when signed, and 5 more
    // when unsigned.
    int32_t kind;
    // Not sign-extended: a signed FF is held as 0xff, and the sign comes in when the value is
    // used, as in its decimal form -1.
    uint64_t value;
    const char* hex;
    const char* dec;
    // A leading 0 and then a fixed number of digits, as many as the width may need: 3, 6, 11 or 22
    // for 1, 2, 4 or 8 bytes.
    const char* oct;
    const char* bin;
    // One byte is shown as its character, with a blank for FF and 0A, which do not print. Wider
    // values give their bytes in hex from the highest down, each followed by a blank, so 34 12
    // read under order 0 shows as "12 34 ".
    const char* byte;
};

// Lopsided patterns such as 34 12 tell the two orders apart; signed values with just the top bit
// set give the lowest numbers, and 0x100000000 needs the upper half of the 64 bits.
const ReadCase kReadCases[] = {
    {{0xFF}, false, 0, 0, 0xffull, "0xff", "-1", "0377", "11111111", " "},
    {{0xFF}, false, 1, 0, 0xffull, "0xff", "-1", "0377", "11111111", " "},
    {{0x41}, true, 0, 5, 0x41ull, "0x41", "65", "0101", "01000001", "A"},
    {{0x0A}, false, 1, 0, 0x0aull, "0x0a", "10", "0012", "00001010", " "},
    {{0x7E}, true, 0, 5, 0x7eull, "0x7e", "126", "0176", "01111110", "~"},
    {{0x34, 0x12}, true, 0, 6, 0x1234ull, "0x1234", "4660", "0011064", "0001001000110100", "12 34 "},
    {{0x34, 0x12}, true, 1, 6, 0x3412ull, "0x3412", "13330", "0032022", "0011010000010010", "34 12 "},
    {{0xFE, 0xFF}, false, 0, 1, 0xfffeull, "0xfffe", "-2", "0177776", "1111111111111110", "ff fe "},
    {{0xFE, 0xFF}, false, 1, 1, 0xfeffull, "0xfeff", "-257", "0177377", "1111111011111111", "fe ff "},
    {{0x78, 0x56, 0x34, 0x12},
     false,
     0,
     2,
     0x12345678ull,
     "0x12345678",
     "305419896",
     "002215053170",
     "00010010001101000101011001111000",
     "12 34 56 78 "},
    {{0x78, 0x56, 0x34, 0x12},
     false,
     1,
     2,
     0x78563412ull,
     "0x78563412",
     "2018915346",
     "017025432022",
     "01111000010101100011010000010010",
     "78 56 34 12 "},
    {{0x00, 0x00, 0x00, 0x80},
     false,
     0,
     2,
     0x80000000ull,
     "0x80000000",
     "-2147483648",
     "020000000000",
     "10000000000000000000000000000000",
     "80 00 00 00 "},
    {{0x00, 0x00, 0x00, 0x80},
     true,
     1,
     7,
     0x80ull,
     "0x00000080",
     "128",
     "000000000200",
     "00000000000000000000000010000000",
     "00 00 00 80 "},
    {{0xFF, 0xFF, 0xFF, 0xFF},
     true,
     0,
     7,
     0xffffffffull,
     "0xffffffff",
     "4294967295",
     "037777777777",
     "11111111111111111111111111111111",
     "ff ff ff ff "},
    {{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08},
     false,
     0,
     4,
     0x0807060504030201ull,
     "0x0807060504030201",
     "578437695752307201",
     "00040070140240400601001",
     "0000100000000111000001100000010100000100000000110000001000000001",
     "08 07 06 05 04 03 02 01 "},
    {{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08},
     true,
     1,
     9,
     0x0102030405060708ull,
     "0x0102030405060708",
     "72623859790382856",
     "00004020060200501403410",
     "0000000100000010000000110000010000000101000001100000011100001000",
     "01 02 03 04 05 06 07 08 "},
    {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
     false,
     0,
     4,
     0xffffffffffffffffull,
     "0xffffffffffffffff",
     "-1",
     "01777777777777777777777",
     "1111111111111111111111111111111111111111111111111111111111111111",
     "ff ff ff ff ff ff ff ff "},
    {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
     true,
     1,
     9,
     0xffffffffffffffffull,
     "0xffffffffffffffff",
     "18446744073709551615",
     "01777777777777777777777",
     "1111111111111111111111111111111111111111111111111111111111111111",
     "ff ff ff ff ff ff ff ff "},
    {{0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00},
     true,
     0,
     9,
     0x100000000ull,
     "0x0000000100000000",
     "4294967296",
     "00000000000040000000000",
     "0000000000000000000000000000000100000000000000000000000000000000",
     "00 00 00 01 00 00 00 00 "},
    {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80},
     false,
     0,
     4,
     0x8000000000000000ull,
     "0x8000000000000000",
     "-9223372036854775808",
     "01000000000000000000000",
     "1000000000000000000000000000000000000000000000000000000000000000",
     "80 00 00 00 00 00 00 00 "},
};

// The bytes come out in decimal, so FF in the table appears as 255 in a failure message.
std::string Describe(const ReadCase& c) {
    std::string s = "bytes";
    for (uint8_t b : c.bytes)
        s += " " + std::to_string(b);
    s += c.isUnsigned ? " unsigned" : " signed";
    s += " order " + std::to_string(c.order);
    return s;
}

} // namespace

// Values of 1 to 8 bytes in both byte orders, read as the member's kind and
// shown in all five text forms; writing them back gives the same bytes.
TEST(TypedValue, ReadsWritesAndShowsEveryWidthInBothOrders) {
    for (const ReadCase& c : kReadCases) {
        SCOPED_TRACE(Describe(c));
        ScopedByteOrder order(c.order);
        const auto size = static_cast<int32_t>(c.bytes.size());
        const FieldFormat member = Member(size, c.isUnsigned);

        // A new value each round, because a narrow read leaves the higher bytes as they were and
        // would otherwise mix in the case before.
        TypedValue v;
        ASSERT_TRUE(GetFieldValue(member, c.bytes.data(), c.bytes.size(), v));
        EXPECT_EQ(v.kind, c.kind);
        EXPECT_EQ(v.value, c.value);
        const TextForms t = FormsOf(v);
        EXPECT_EQ(t.hex, c.hex);
        EXPECT_EQ(t.dec, c.dec);
        EXPECT_EQ(t.oct, c.oct);
        EXPECT_EQ(t.bin, c.bin);
        EXPECT_EQ(t.byte, c.byte);

        // One spare byte on either side of the target area; if they are still 0xCC, the write
        // stayed within the member's size.
        std::vector<uint8_t> written(c.bytes.size() + 2, 0xCC);
        ASSERT_TRUE(SetFieldValue(member, written.data() + 1, c.bytes.size(), v));
        EXPECT_EQ(std::vector<uint8_t>(written.begin() + 1, written.end() - 1), c.bytes);
        EXPECT_EQ(written.front(), 0xCC);
        EXPECT_EQ(written.back(), 0xCC);

        // The workers themselves, with the order given explicitly.
        TypedValue raw;
        ASSERT_TRUE(raw.FromBytes(c.bytes.data(), size, c.order));
        EXPECT_EQ(raw.value, c.value);
        std::vector<uint8_t> back(c.bytes.size());
        ASSERT_TRUE(raw.ToBytes(back.data(), size, c.order));
        EXPECT_EQ(back, c.bytes);
    }
}

TEST(TypedValue, ReadNeedsTheWholeMemberAndAPlainWidth) {
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Starts with a value other than zero so that a refused read that cleared or changed it would
    // show.
    TypedValue v(TypedValue::kInt16, 0x7777);
    const TypedValue before = v;
    // Sizes that are no integer width leave value and kind as they were.
    for (int32_t size : {0, 3, 5, 16, -1})
        EXPECT_FALSE(GetFieldValue(Member(size, false), bytes, sizeof bytes, v)) << size;
    // A member that runs past the bytes present is not read.
    EXPECT_FALSE(GetFieldValue(Member(4, false), bytes, 3, v));
    EXPECT_FALSE(GetFieldValue(Member(1, false), nullptr, 8, v));
    // Offset 7 leaves one byte for a two-byte member, and 9 lies past the end, where an unsigned 8
    // - 9 would wrap to a huge remaining length.
    EXPECT_FALSE(GetFieldValueAt(Member(2, false), bytes, sizeof bytes, 7, v));
    EXPECT_FALSE(GetFieldValueAt(Member(2, false), bytes, sizeof bytes, 9, v));
    EXPECT_FALSE(GetFieldValueAt(Member(2, false), bytes, sizeof bytes, -1, v));
    EXPECT_EQ(v, before);
    ScopedByteOrder order(0);
    // Offset 6 is the last that fits, as 6 + 2 = 8. Bytes 07 08 with the lowest first make 0x0807.
    ASSERT_TRUE(GetFieldValueAt(Member(2, true), bytes, sizeof bytes, 6, v));
    EXPECT_EQ(v.kind, TypedValue::kUInt16);
    EXPECT_EQ(v.value & 0xFFFF, 0x0807u);
    // Other flags are not looked at: a 4-byte float or array reads as an integer.
    FieldFormat floating = Member(4, false);
    floating.flags |= FieldFormat::kFloat;
    floating.SetDimensions({4});
    ASSERT_TRUE(GetFieldValue(floating, bytes, 4, v));
    EXPECT_EQ(v.kind, TypedValue::kInt32);
}

// A read or Store replaces as many low bytes as its kind has and leaves the rest: AB CD makes
// 0xCDAB in place of 0x7788, and EE then replaces just AB. Code that uses value directly has to
// cut it to the kind's width.
TEST(TypedValue, NarrowerReadsKeepTheBytesAbove) {
    ScopedByteOrder order(0);
    TypedValue v(TypedValue::kUInt64, 0x1122334455667788ull);
    const uint8_t two[2] = {0xAB, 0xCD};
    ASSERT_TRUE(GetFieldValue(Member(2, true), two, 2, v));
    EXPECT_EQ(v.kind, TypedValue::kUInt16);
    EXPECT_EQ(v.value, 0x112233445566CDABull);
    v.Store(TypedValue::kUInt8, 0xEE);
    EXPECT_EQ(v.value, 0x112233445566CDEEull);
    EXPECT_FALSE(v.FromBytes(two, 3, 0));
    EXPECT_EQ(v.value, 0x112233445566CDEEull);
}

// Writing extends a narrower value by its kind's sign and cuts a wider one.
TEST(TypedValue, WriteExtendsOrCutsToTheMember) {
    struct Case {
        int32_t kind;
        uint64_t value;
        int32_t size;
        int32_t order;
        std::vector<uint8_t> expected;
    };
    // The value's kind decides how to extend: -2 as kInt8 fills up with FF, 0xFE as kUInt8 with
    // 00. kLong and kULong count as 32 bits here, so 0xFFFFFFFF widens to eight FF bytes or to
    // four FF and four 00. In the last row the AB lies above the 32 bits of kInt32 and is ignored;
    // the sign comes from bit 31.
    const Case cases[] = {
        {TypedValue::kInt8, static_cast<uint64_t>(-2), 4, 0, {0xFE, 0xFF, 0xFF, 0xFF}},
        {TypedValue::kInt8, static_cast<uint64_t>(-2), 4, 1, {0xFF, 0xFF, 0xFF, 0xFE}},
        {TypedValue::kUInt8, 0xFE, 4, 0, {0xFE, 0x00, 0x00, 0x00}},
        {TypedValue::kUInt8, 0xFE, 4, 1, {0x00, 0x00, 0x00, 0xFE}},
        {TypedValue::kInt64, 0x1122334455667788ull, 2, 0, {0x88, 0x77}},
        {TypedValue::kInt64, 0x1122334455667788ull, 2, 1, {0x77, 0x88}},
        {TypedValue::kLong, 0xFFFFFFFFull, 8, 0, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {TypedValue::kULong, 0xFFFFFFFFull, 8, 0, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}},
        {TypedValue::kInt16, 0x8001, 8, 1, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0x01}},
        {TypedValue::kUInt16, 0x8001, 1, 0, {0x01}},
        // Bytes above a narrow kind's width are not part of its value.
        {TypedValue::kUInt8, 0xABCDEF12, 2, 0, {0x12, 0x00}},
        {TypedValue::kInt32, 0xAB00000080000000ull, 8, 0, {0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " size " + std::to_string(c.size));
        ScopedByteOrder order(c.order);
        TypedValue v;
        v.kind = c.kind;
        v.value = c.value;
        std::vector<uint8_t> out(static_cast<size_t>(c.size), 0x55);
        // The member is signed in each case, even for unsigned kinds, which shows that its own
        // sign flag has no part in the extension.
        ASSERT_TRUE(SetFieldValue(Member(c.size, false), out.data(), out.size(), v));
        EXPECT_EQ(out, c.expected);
    }
}

TEST(TypedValue, WriteRefusesOddSizesKindsAndShortRoom) {
    ScopedByteOrder order(0);
    std::vector<uint8_t> out(8, 0x55);
    const std::vector<uint8_t> untouched = out;
    const TypedValue v(TypedValue::kInt32, 1);
    EXPECT_FALSE(SetFieldValue(Member(3, false), out.data(), out.size(), v));
    EXPECT_FALSE(SetFieldValue(Member(0, false), out.data(), out.size(), v));
    EXPECT_FALSE(SetFieldValue(Member(4, false), out.data(), 3, v));
    EXPECT_FALSE(SetFieldValueAt(Member(4, false), out.data(), out.size(), 5, v));
    EXPECT_FALSE(SetFieldValueAt(Member(4, false), out.data(), out.size(), -4, v));
    TypedValue floating = v;
    // Kinds run from 0 to 9; 10 and -1 are the nearest values outside.
    floating.kind = 10;
    EXPECT_FALSE(SetFieldValue(Member(4, false), out.data(), out.size(), floating));
    floating.kind = -1;
    EXPECT_FALSE(SetFieldValue(Member(4, false), out.data(), out.size(), floating));
    EXPECT_EQ(out, untouched);
    // Offset 4 is the last that fits, and the four bytes before it must stay as they were.
    ASSERT_TRUE(SetFieldValueAt(Member(4, false), out.data(), out.size(), 4, v));
    EXPECT_EQ(out, (std::vector<uint8_t>{0x55, 0x55, 0x55, 0x55, 0x01, 0x00, 0x00, 0x00}));
}

TEST(TypedValue, NarrowingAccessors) {
    struct Case {
        int32_t kind;
        uint64_t value;
        uint8_t u8;
        int16_t i16;
        int32_t i32;
        int64_t i64;
    };
    // Values are first extended by their kind and then cut to the result type: 0xFFFE as kUInt16
    // is 65534 in 32 bits but -2 as int16_t. Kind 10, which SetFieldValue refuses, is accepted
    // here, and its 64 bits are taken as they stand.
    const Case cases[] = {
        {TypedValue::kInt8, 0xFF, 0xFF, -1, -1, -1},
        {TypedValue::kUInt8, 0xFF, 0xFF, 255, 255, 255},
        {TypedValue::kInt16, 0xFFFE, 0xFE, -2, -2, -2},
        {TypedValue::kUInt16, 0xFFFE, 0xFE, -2, 65534, 65534},
        {TypedValue::kInt32, 0x12348000, 0x00, static_cast<int16_t>(0x8000), 0x12348000, 0x12348000},
        {TypedValue::kUInt32, 0xFFFFFFFF, 0xFF, -1, -1, 0xFFFFFFFFll},
        {TypedValue::kLong, 0xFFFFFFFF, 0xFF, -1, -1, -1},
        {TypedValue::kInt64, 0x1122334455667788ull, 0x88, 0x7788, 0x55667788, 0x1122334455667788ll},
        {10, 0x1122334455667788ull, 0x88, 0x7788, 0x55667788, 0x1122334455667788ll},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        TypedValue v;
        v.kind = c.kind;
        v.value = c.value;
        EXPECT_EQ(v.ToUInt8(), c.u8);
        EXPECT_EQ(v.ToInt16(), c.i16);
        EXPECT_EQ(v.ToInt32(), c.i32);
        EXPECT_EQ(v.ToInt64(), c.i64);
    }
}

// Kinds that GetFieldValue never produces (long) and kinds outside 0..9.
TEST(TypedValue, TextFormsOfOtherKinds) {
    // kLong is shown at a 32-bit width: eight hex digits, 11 octal digits after the 0, four bytes.
    const TextForms longMinus2 = FormsOf(TypedValue(TypedValue::kLong, 0xFFFFFFFE));
    EXPECT_EQ(longMinus2.hex, "0xfffffffe");
    EXPECT_EQ(longMinus2.dec, "-2");
    EXPECT_EQ(longMinus2.oct, "037777777776");
    EXPECT_EQ(longMinus2.byte, "ff ff ff fe ");
    EXPECT_EQ(FormsOf(TypedValue(TypedValue::kULong, 0xFFFFFFFE)).dec, "4294967294");
    EXPECT_EQ(FormsOf(TypedValue(TypedValue::kInt16, 0xFFFF)).hex, "0xffff");
    EXPECT_EQ(FormsOf(TypedValue(TypedValue::kUInt8, 8)).oct, "0010");
    EXPECT_EQ(FormsOf(TypedValue(TypedValue::kInt8, 0)).dec, "0");
    using Form = void (TypedValue::*)(std::string&) const;
    for (int32_t kind : {10, 15, 19, -1, 100}) {
        TypedValue v;
        v.kind = kind;
        v.value = 0x41;
        for (Form form : {&TypedValue::ToHexString, &TypedValue::ToDecString, &TypedValue::ToOctString,
                          &TypedValue::ToBinString, &TypedValue::ToByteString}) {
            // Starts with text so that the empty result proves the string was cleared and not just
            // left alone.
            std::string text = "stale";
            (v.*form)(text);
            EXPECT_EQ(text, "") << kind;
        }
    }
}

TEST(TypedValue, BasicKindRecordFromAValue) {
    BasicTypeTables t = BasicTypeTables::Defaults();
    // Processor 1 gets a different long size from processor 0, so a record built from a value with
    // the wrong processor's tables would differ from the expected one.
    t.I_DataSize[3] = 8; // long of 8 bytes on processor 1
    PublishBasicTypes(1, t);
    PublishBasicTypes(0, BasicTypeTables::Defaults());
    // Takes in the nearest kinds outside the range, -1 and 10, as both constructors have to agree
    // on them too.
    for (int32_t kind = -1; kind <= 10; ++kind) {
        const TypedValue v(kind, 0);
        EXPECT_EQ(FieldFormat(v, 1), FieldFormat(kind, 1)) << kind;
        EXPECT_EQ(FieldFormat(v, 0), FieldFormat(kind, 0)) << kind;
    }
    // Entry 3, the one changed above, also sets the size of the unsigned long.
    EXPECT_EQ(FieldFormat(TypedValue(TypedValue::kULong, 0), 1).byteSize, 8);
    EXPECT_EQ(FieldFormat(TypedValue(TypedValue::kULong, 0), 1).flags,
              FieldFormat::kLong | FieldFormat::kUnsigned);
}
