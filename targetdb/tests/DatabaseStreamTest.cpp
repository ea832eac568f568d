/*
 * Checks the binary form of a type database: each table is turned into bytes by a ByteWriter, read
 * back by a ByteReader, and compared either with hand-written hexadecimal or with the value it
 * started from. The type readers report trouble through the ByteReader, so the tests look at Ok()
 * for failure and at AtEnd() to show that a record was consumed to its last byte. Two settings
 * live outside the objects under test, the block version that selects the layout being read and
 * the published basic-type tables; tests that change them do so through scoped objects that put
 * the old values back.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "ByteStream.h"
#include "DatabaseStream.h"
#include "HexBytes.h"
#include "TargetTypeDB.h"
#include "TestTargetDb.h"

namespace {

// EXPECT_TRUE is used because gtest's ASSERT macros leave with a plain return, which does not
// compile in a function that returns a value. After a failed write the caller still gets whatever
// bytes are in the vector.
template <class T> std::vector<uint8_t> Written(bool (*write)(ByteWriter&, const T&), const T& value) {
    std::vector<uint8_t> bytes;
    ByteWriter out(&bytes);
    EXPECT_TRUE(write(out, value));
    return bytes;
}

std::vector<uint8_t> Written(const TargetTypeDB& db) {
    std::vector<uint8_t> bytes;
    ByteWriter out(&bytes);
    EXPECT_TRUE(db.Write(out));
    return bytes;
}

// A database that sets every member of every table, carried ones included,
// with NUL bytes inside names and a third text on type records.
TargetTypeDB RichDatabase() {
    TestTargetDb b;
    BasicTypeTables t = BasicTypeTables::Defaults();
    // Index 8 is the last of the nine sizes in the stream and index 9 the last of the ten
    // alignments, so a loop that stops one entry short loses a value that the comparison notices.
    t.I_DataSize[8] = 8;
    t.I_DataAlign[9] = 16;
    t.I_Enum[0] = 3;
    // The stream holds only 16 bits of this entry, so the value must fit in them; anything in the
    // upper half would be lost and the round trip would no longer compare equal.
    t.I_Enum[1] = 0x1234;
    t.byteOrder = 1;
    b.SetBasicTypes(t).SetIdentifierEnumNames("mods", "saps", "msgs");
    b.Declare({
        {TestDecl::Typedef, "kal_uint8", "unsigned char"},
        {TestDecl::Enum, "msgs", "MSG_ID_A = 0x100, MSG_ID_B, NEG = -5"},
        {TestDecl::Struct, "inner_struct", "kal_uint8 a; int b[2][3]; char *p"},
        {TestDecl::Typedef, "inner_t", "inner_struct"},
        {TestDecl::Struct, "outer_struct", "inner_t in; enum msgs id; long long big @ 40"},
        {TestDecl::Union, "u_union", "int i; short s[2]"},
        {TestDecl::Message, "MSG_ID_A", "outer_struct"},
        {TestDecl::Message, "MSG_ID_B", ""},
    });
    b.VersionTypedefs("HW 1.0", "SW 2.0");
    DataFormat odd;
    // The explicit length keeps the text past the NUL: three letters, the NUL and four more
    // letters make 8. Without it the string would end at "odd".
    odd.name = std::string("odd\0name", 8);
    odd.attributeWord = -7;
    odd.attributeByte = 0xA5;
    // This count and the size below do not agree with the two fields added later, so they survive
    // a round trip only if they are stored as given and not worked out again from the fields.
    odd.pointerMemberCount = 3;
    odd.byteSize = 99;
    odd.values = {1, -2, 0x7FFFFFFF};
    FieldFormat f;
    f.flags = 0x8FF2FFFFu; // meaningless bits are kept as read
    f.typeName = std::string("t\0y", 3);
    f.fieldName = "f";
    f.extraText = "third text";
    // The list is assigned directly, which leaves the flags set above exactly as they are. Zero
    // and negative extents are included because the stream has to carry them unchanged.
    f.dimensions = {7, 0, -1};
    f.byteSize = -3;
    f.alignment = -128;
    f.offset = 0x12345678;
    odd.fields = {f, f};
    b.AddStruct(std::string("odd\0key", 7), odd);
    EnumContent e;
    e.byteSize = 2;
    e.attributeByte = 0x5A;
    e.baseType = f;
    // An enumerator list may hold the same name twice, and both entries must come back in order.
    // This differs from the keyed maps, where the first of two equal keys wins.
    e.enumerators = {{std::string("\0bin\xff", 5), 65535}, {"dup", 1}, {"dup", 2}};
    b.AddEnum("binary_enum", e);
    TargetTypeDB db;
    EXPECT_TRUE(b.LoadInto(db));
    return db;
}

// Builds three global variables, two through the helper and one by hand with extreme numbers such
// as id -1 and offset -4. The type database loaded alongside them is dropped; only the map of
// globals is returned.
NamedTypeDefMap RichGlobals() {
    TestTargetDb b;
    b.Struct("gv_struct", "int a; char name[6]");
    b.Global("g_int", "unsigned int", 7, 0x100, 2);
    b.Global("g_struct", "gv_struct[3]", 8, 0x200, 9, 12, {4, 8, -1});
    NamedTypeDef odd;
    odd.name = "g_odd";
    odd.id = -1;
    odd.typeCode = 0xFF;
    odd.byteSize = 0x7FFFFFFF;
    odd.offset = -4;
    odd.moduleId = 0;
    odd.type.extraText = "x";
    b.AddGlobal(odd);
    NamedTypeDefMap m;
    TargetTypeDB primary;
    EXPECT_TRUE(b.LoadInto(primary, nullptr, &m));
    return m;
}

} // namespace

// ------------------------------------------------------------------- strings

TEST(DatabaseStream, StringLengthCountsTheNul) {
    // The stored length includes the closing NUL, so "abc" is written with length 4 and a length
    // of 0 is an error, not an empty string.
    struct Case {
        std::string bytes; // hexadecimal
        bool ok;
        std::string text;
    };
    const Case cases[] = {
        {"01000000 00", true, ""},
        {"04000000 61 62 63 00", true, "abc"},
        {"04000000 61 00 63 00", true, std::string("a\0c", 3)}, // no search for a terminator
        {"03000000 61 62 63", true, "ab"},                      // the last byte is dropped whatever it is
        {"00000000", false, ""},
        {"ffffffff", false, ""},
        {"05000000 61 62 63 00", false, ""}, // longer than what remains
        {"ffffff7f 61", false, ""},
        {"040000", false, ""},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = HexBytes(c.bytes);
        ByteReader in(bytes);
        // Starting from "junk" shows that the output is overwritten in every case: the failing
        // inputs must leave it empty, not holding its old text.
        std::string out = "junk";
        EXPECT_EQ(ReadLengthPrefixedString(in, out), c.ok) << c.bytes;
        EXPECT_EQ(in.Ok(), c.ok) << c.bytes;
        EXPECT_EQ(out, c.text) << c.bytes;
    }
}

TEST(DatabaseStream, LongStringsAreReadWhole) {
    // The lengths lie on both sides of 1024 once the NUL is counted (1022 gives 1023, 1023 gives
    // 1024), and 70000 does not fit in 16 bits. A fixed buffer or a narrow length would cut one of
    // them.
    for (size_t n : {size_t{1022}, size_t{1023}, size_t{1024}, size_t{70000}}) {
        std::string text(n, 'x');
        text[n / 2] = '\0';
        std::vector<uint8_t> bytes;
        ByteWriter out(&bytes);
        ASSERT_TRUE(WriteLengthPrefixedString(out, text));
        // Four bytes of length, the text, and one NUL: a text of 1022 characters takes 1027 bytes
        // and is stored with length 1023.
        ASSERT_EQ(bytes.size(), 4 + n + 1);
        EXPECT_EQ(LoadLe32(bytes.data()), n + 1);
        EXPECT_EQ(bytes.back(), 0);
        ByteReader in(bytes);
        std::string back;
        ASSERT_TRUE(ReadLengthPrefixedString(in, back));
        EXPECT_EQ(back, text);
        EXPECT_TRUE(in.AtEnd());
    }
}

// --------------------------------------------------------- byte-for-byte form

TEST(DatabaseStream, WriterLayoutByteForByte) {
    TestTypeDb b;
    b.Struct("S", "int a").Enum("E", "E_A = 1");
    // The alias record is filled in by hand, so each number set here can be found again in the
    // typedef part of the expected bytes.
    FieldFormat alias;
    alias.flags = FieldFormat::kStruct;
    alias.typeName = "S";
    alias.byteSize = 4;
    alias.alignment = 4;
    b.AddTypedef("T", alias).MessageWithoutLocalParam(0x100);
    // Numbers are little-endian, so 00010000 is 0x100. A type record is always size (4 bytes),
    // alignment (1 signed byte, so fe is -2), offset, flags, type name, field name, third text and
    // a dimension count followed by the extents. Adding, removing or reordering anything in a
    // writer breaks this comparison, and with it the reading of existing data.
    const std::vector<uint8_t> expected = HexBytes(
        // basic-type sizes, alignments, enumeration settings (int32, int16), byte order
        "01000000 02000000 04000000 04000000 08000000 04000000 08000000 08000000 04000000"
        "01000000 02000000 04000000 04000000 04000000 04000000 04000000 04000000 04000000 04000000"
        "00000000 | 0800 | 00000000"
        // module, SAP and message enumeration names (empty), processor kind
        "01000000 00 | 01000000 00 | 01000000 00 | 00000000"
        // struct map: 1 entry "S": size 4, attribute byte, attribute word, pointer count, name, values,
        // fields
        "01000000 | 02000000 53 00 | 04000000 | 00 | 00000000 | 00 | 02000000 53 00 | 00000000 | 01000000"
        // field: size 4, alignment 4, offset 0, flags int, "int", "a", third text "", no dimensions
        "04000000 04 00000000 00000800 | 04000000 696e7400 | 02000000 6100 | 01000000 00 | 00000000"
        // union map: empty
        "00000000"
        // enumerator map: "E_A" = 1; enum map: "E": byte size 4, attribute 0, base type, 1 enumerator
        "01000000 | 04000000 455f4100 | 01000000"
        "01000000 | 02000000 4500 | 04 | 00"
        "04000000 04 00000000 00000880 | 01000000 00 | 01000000 00 | 01000000 00 | 00000000"
        "01000000 | 04000000 455f4100 | 01000000"
        // typedef map: "T" -> struct S
        "01000000 | 02000000 5400 | 04000000 04 00000000 00000004 | 02000000 5300 | 01000000 00 | 01000000 "
        "00 | "
        "00000000"
        // message map: 0x100 without local parameter (size -1, alignment -2)
        "01000000 | 00010000 | ffffffff fe 00000000 00000000 | 01000000 00 | 01000000 00 | 01000000 00 | "
        "00000000");
    EXPECT_EQ(b.Stream(), expected);

    // And the same bytes read back give the same database.
    TargetTypeDB db;
    ByteReader in(expected);
    db.Read(in);
    ASSERT_TRUE(in.Ok());
    EXPECT_TRUE(in.AtEnd());
    EXPECT_TRUE(db == b.Db());
}

namespace {
// One type record, written with each layout: size 8, alignment 4, offset
// 0x10, flags: unsigned int, pointer level 1, two dimensions; "int", "x".
const char kFieldHead[] = "08000000 04 10000000 21000880 | 04000000 696e7400 | 02000000 7800";
// The count 2, then the extents 3 and 4. They are kept apart from the head because the optional
// third text goes between the names and the dimensions.
const char kFieldDims[] = "02000000 03000000 04000000";

// Builds the expected type record with or without the third text; its length is 5 because "note"
// is counted with its NUL.
std::vector<uint8_t> FieldBytes(bool third) {
    std::string hex = kFieldHead;
    if (third)
        hex += " 05000000 6e6f746500";
    hex += " ";
    hex += kFieldDims; // the third text, when present, is "note"
    return HexBytes(hex);
}

// One global variable: id 7, type code 2, offset 0x100, size 8, [module 5],
// pointers {4}, then its type record.
std::vector<uint8_t> VariableBytes(bool module, bool third) {
    // The module number sits between the size and the pointer count, so a reader that expects it
    // where it is absent would take the pointer count 1 for the module and misread the rest.
    std::string hex = "07000000 02 00010000 08000000";
    if (module)
        hex += " 05000000";
    hex += " 01000000 04000000";
    std::vector<uint8_t> bytes = HexBytes(hex);
    const std::vector<uint8_t> field = FieldBytes(third);
    bytes.insert(bytes.end(), field.begin(), field.end());
    return bytes;
}
} // namespace

TEST(DatabaseStream, OlderBlockVersionsByteForByte) {
    struct Case {
        int32_t version, subVersion;
        bool third, module;
    };
    // The module number appears from 3.0 and the third text from 3.1. The 2.5 row shows that a
    // higher sub-version does not bring in either one while the main version is 2.
    const Case cases[] = {
        {2, 0, false, false}, {2, 5, false, false}, {3, 0, false, true},
        {3, 1, true, true},   {4, 0, true, true},   {5, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.version) + "." + std::to_string(c.subVersion));
        // The version applies to the readers below and is put back at the end of each turn of the
        // loop, also when an ASSERT leaves the test early.
        ScopedDatabaseBlockVersion scoped(c.version, c.subVersion);

        const std::vector<uint8_t> fieldBytes = FieldBytes(c.third);
        ByteReader fin(fieldBytes);
        FieldFormat f;
        // A layout without the third text must clear the member, not skip it; otherwise text from
        // an earlier use of the record would remain.
        f.extraText = "stale";
        ReadFieldFormat(fin, f);
        ASSERT_TRUE(fin.Ok());
        EXPECT_TRUE(fin.AtEnd());
        EXPECT_EQ(f.byteSize, 8);
        EXPECT_EQ(f.alignment, 4);
        EXPECT_EQ(f.offset, 0x10);
        // The bytes 21 00 08 80 read as a little-endian number. The low byte 0x21 holds pointer
        // level 1 in its lower part and the two dimensions in its upper part.
        EXPECT_EQ(f.flags, 0x80080021u);
        EXPECT_EQ(f.typeName, "int");
        EXPECT_EQ(f.fieldName, "x");
        EXPECT_EQ(f.extraText, c.third ? "note" : "");
        EXPECT_EQ(f.dimensions, (std::vector<int32_t>{3, 4}));

        const std::vector<uint8_t> varBytes = VariableBytes(c.module, c.third);
        ByteReader vin(varBytes);
        NamedTypeDef v;
        // Where the layout has no module number the reader must store -1, so the 99 set here may
        // not survive.
        v.moduleId = 99;
        ReadNamedTypeDef(vin, v);
        ASSERT_TRUE(vin.Ok());
        EXPECT_TRUE(vin.AtEnd());
        EXPECT_EQ(v.id, 7);
        EXPECT_EQ(v.typeCode, 2);
        EXPECT_EQ(v.offset, 0x100);
        EXPECT_EQ(v.byteSize, 8);
        EXPECT_EQ(v.moduleId, c.module ? 5 : -1);
        EXPECT_EQ(v.pointers, std::vector<int32_t>{4});
        EXPECT_EQ(v.type, f);

        // Writers always write the current layout.
        f.extraText = "note";
        EXPECT_EQ(Written(&WriteFieldFormat, f), FieldBytes(true));
        v.type = f;
        // Set again because layouts without a module left -1 here, while the expected bytes hold
        // module 5. Even under version 2.0 the output must contain both the module and the third
        // text.
        v.moduleId = 5;
        EXPECT_EQ(Written(&WriteNamedTypeDef, v), VariableBytes(true, true));
    }
}

TEST(DatabaseStream, SecondEnumerationSettingFillsOnlyTheLowHalf) {
    TestTypeDb b;
    BasicTypeTables t = BasicTypeTables::Defaults();
    t.I_Enum[1] = 0x5678;
    b.SetBasicTypes(t);
    std::vector<uint8_t> bytes = b.Stream();
    // Nine sizes and ten alignments make 19 four-byte numbers, and the first enumeration setting
    // takes four more bytes, so the second starts at 19 * 4 + 4 = 80. Its low byte comes first:
    // 0x78, then 0x56.
    EXPECT_EQ(bytes[19 * 4 + 4], 0x78);
    EXPECT_EQ(bytes[19 * 4 + 5], 0x56);
    TargetTypeDB db;
    BasicTypeTables high = BasicTypeTables::Defaults();
    // The upper half is set before the read to show that it is kept: 0xABCD0000 with 0x5678 read
    // into the low half gives 0xABCD5678. What the target held beforehand therefore shows in the
    // result.
    high.I_Enum[1] = static_cast<int32_t>(0xABCD0000u);
    db.SetBasicTypes(high);
    ByteReader in(bytes);
    db.Read(in);
    ASSERT_TRUE(in.Ok());
    EXPECT_EQ(static_cast<uint32_t>(db.BasicTypes().I_Enum[1]), 0xABCD5678u);
}

// ---------------------------------------------------------------- round trips

TEST(DatabaseStream, EveryTableRoundTrips) {
    const TargetTypeDB db = RichDatabase();
    // The three are inner_struct, outer_struct and the hand-made record under the key with a NUL
    // inside. These checks make sure the round trip below does not pass merely because the tables
    // are empty.
    ASSERT_EQ(db.Structs().size(), 3u);
    ASSERT_EQ(db.Unions().size(), 1u);
    ASSERT_FALSE(db.Messages().entries.empty());

    // The whole database.
    const std::vector<uint8_t> bytes = Written(db);
    TargetTypeDB back;
    ByteReader in(bytes);
    back.Read(in);
    ASSERT_TRUE(in.Ok());
    EXPECT_TRUE(in.AtEnd());
    EXPECT_TRUE(back == db);
    EXPECT_EQ(back.BasicTypes().I_DataAlign[9], 16);
    EXPECT_EQ(back.Structs().at(std::string("odd\0key", 7)).fields[1].extraText, "third text");

    // Each table on its own, through its reader and writer pair.
    auto check = [](auto write, auto read, const auto& value, const char* what) {
        std::vector<uint8_t> b;
        ByteWriter out(&b);
        ASSERT_TRUE(write(out, value)) << what;
        // The parameter is a reference to const; decay_t strips both so that the copy can be
        // default-made and then filled by the reader.
        std::decay_t<decltype(value)> copy{};
        ByteReader r(b);
        read(r, copy);
        EXPECT_TRUE(r.Ok() && r.AtEnd()) << what;
        EXPECT_TRUE(copy == value) << what;
    };
    const DataFormat& odd = db.Structs().at(std::string("odd\0key", 7));
    check(WriteFieldFormat, ReadFieldFormat, odd.fields[0], "FieldFormat");
    check(WriteDataFormat, ReadDataFormat, odd, "DataFormat");
    check(WriteDataFormatMap, ReadDataFormatMap, db.Structs(), "struct map");
    check(WriteDataFormatMap, ReadDataFormatMap, db.Unions(), "union map");
    check(WriteEnumContent, ReadEnumContent, *db.FindEnum("binary_enum"), "EnumContent");
    check(WriteEnumTable, ReadEnumTable, db.Enums(), "EnumTable");
    check(WriteTypedefTable, ReadTypedefTable, db.Typedefs(), "TypedefTable");
    check(WriteMessageTable, ReadMessageTable, db.Messages(), "MessageTable");
    const NamedTypeDefMap globals = RichGlobals();
    ASSERT_EQ(globals.size(), 3u);
    EXPECT_EQ(globals.at("g_struct").pointers, (std::vector<int32_t>{4, 8, -1}));
    EXPECT_EQ(globals.at("g_struct").moduleId, 12);
    NamedTypeDef unnamed = globals.at("g_odd"); // a single record's name is not in the stream
    unnamed.name.clear();
    check(WriteNamedTypeDef, ReadNamedTypeDef, unnamed, "NamedTypeDef");
    check(WriteNamedTypeDefs, ReadNamedTypeDefs, globals, "NamedTypeDefs");
}

TEST(DatabaseStream, NamedTypeDefsTakeTheirNameFromTheKey) {
    NamedTypeDefMap m;
    NamedTypeDef d;
    // This name differs from the map key on purpose. Only the key is written, so the name that
    // comes back is "key" and the inner one is lost.
    d.name = "inner name";
    m["key"] = d;
    const std::vector<uint8_t> bytes = Written(&WriteNamedTypeDefs, m);
    NamedTypeDefMap back;
    ByteReader in(bytes);
    ReadNamedTypeDefs(in, back);
    ASSERT_TRUE(in.Ok());
    EXPECT_EQ(back.at("key").name, "key");
}

TEST(DatabaseStream, EnumContentAppendsAndForgetsItsReverseTable) {
    EnumContent e;
    e.enumerators = {{"B", 2}};
    const std::vector<uint8_t> bytes = Written(&WriteEnumContent, e);
    EnumContent target;
    target.enumerators = {{"A", 1}};
    // The table is built while the list holds only A = 1. The read then appends B = 2, which the
    // table would not know, so the reader has to discard it; a caller that needs one must build it
    // again.
    target.BuildReverseTable();
    ByteReader in(bytes);
    ReadEnumContent(in, target);
    ASSERT_TRUE(in.Ok());
    EXPECT_EQ(target.enumerators, (std::vector<Enumerator>{{"A", 1}, {"B", 2}}));
    EXPECT_FALSE(target.HasReverseTable());
}

// --------------------------------------------------------- duplicates, counts

TEST(DatabaseStream, FirstOfTwoEqualKeysStays) {
    // Each map written with the same key twice; the reader keeps the first.
    DataFormat first, second;
    first.name = "first";
    second.name = "second";
    FieldFormat f1, f2;
    f1.typeName = "first";
    f2.typeName = "second";
    // The duplicate entries are written piece by piece, since a map could not hold the same key
    // twice and its writer could never produce such a stream.
    struct Case {
        const char* what;
        std::function<void(ByteWriter&)> write;
        std::function<bool(ByteReader&)> readAndCheck;
    };
    const Case cases[] = {
        {"struct map",
         [&](ByteWriter& w) {
             w.I32(2);
             WriteLengthPrefixedString(w, "k");
             WriteDataFormat(w, first);
             WriteLengthPrefixedString(w, "k");
             WriteDataFormat(w, second);
         },
         [&](ByteReader& r) {
             TargetTypeDB::DataFormatMap m;
             ReadDataFormatMap(r, m);
             return m.size() == 1 && m.at("k").name == "first";
         }},
        {"enumerator map and enum map",
         [&](ByteWriter& w) {
             // An enumeration table is two maps in a row: names with their values, then the enums
             // themselves. Both get a duplicate here, and the values 1 and 2 tell which entry was
             // kept.
             w.I32(2);
             WriteLengthPrefixedString(w, "E");
             w.I32(1);
             WriteLengthPrefixedString(w, "E");
             w.I32(2);
             EnumContent a, b;
             a.byteSize = 1;
             b.byteSize = 2;
             w.I32(2);
             WriteLengthPrefixedString(w, "e");
             WriteEnumContent(w, a);
             WriteLengthPrefixedString(w, "e");
             WriteEnumContent(w, b);
         },
         [&](ByteReader& r) {
             EnumTable t;
             ReadEnumTable(r, t);
             int32_t v = 0;
             return t.FindValue("E", v) && v == 1 && t.enumerators.size() == 1 && t.enums.size() == 1 &&
                    t.FindEnum("e")->byteSize == 1;
         }},
        {"typedef map",
         [&](ByteWriter& w) {
             w.I32(2);
             WriteLengthPrefixedString(w, "t");
             WriteFieldFormat(w, f1);
             WriteLengthPrefixedString(w, "t");
             WriteFieldFormat(w, f2);
         },
         [&](ByteReader& r) {
             TypedefTable t;
             ReadTypedefTable(r, t);
             return t.Entries().size() == 1 && t.Find("t")->typeName == "first";
         }},
        {"message map",
         [&](ByteWriter& w) {
             w.I32(2);
             // Message keys are signed numbers and not strings; a negative one checks that the
             // sign survives.
             w.I32(-3);
             WriteFieldFormat(w, f1);
             w.I32(-3);
             WriteFieldFormat(w, f2);
         },
         [&](ByteReader& r) {
             MessageTable t;
             ReadMessageTable(r, t);
             return t.entries.size() == 1 && t.entries.at(-3).typeName == "first";
         }},
        {"global variables",
         [&](ByteWriter& w) {
             NamedTypeDef a, b;
             a.id = 1;
             b.id = 2;
             w.I32(2);
             WriteLengthPrefixedString(w, "g");
             WriteNamedTypeDef(w, a);
             WriteLengthPrefixedString(w, "g");
             WriteNamedTypeDef(w, b);
         },
         [&](ByteReader& r) {
             NamedTypeDefMap m;
             ReadNamedTypeDefs(r, m);
             return m.size() == 1 && m.at("g").id == 1;
         }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes;
        ByteWriter w(&bytes);
        c.write(w);
        ByteReader r(bytes);
        EXPECT_TRUE(c.readAndCheck(r)) << c.what;
        // AtEnd() matters as much as the kept value: the second entry is dropped but its record
        // must still be consumed in full, or whatever follows would be read from the wrong place.
        EXPECT_TRUE(r.Ok() && r.AtEnd()) << c.what;
    }
}

TEST(DatabaseStream, CountsOfZeroOrLessReadNothing) {
    // Three counts, one for each reader below: 0, -1 and the smallest 32-bit number. Each reader
    // takes its four bytes and stops.
    const std::vector<uint8_t> bytes = HexBytes("00000000 ffffffff 00000080");
    ByteReader in(bytes);
    MessageTable m;
    // A successful read replaces the table, so this entry must be gone even though the stream's
    // count is 0.
    m.Insert(1, FieldFormat());
    ReadMessageTable(in, m);
    EXPECT_TRUE(m.entries.empty());
    TypedefTable t;
    ReadTypedefTable(in, t);
    NamedTypeDefMap g;
    ReadNamedTypeDefs(in, g);
    EXPECT_TRUE(in.Ok() && in.AtEnd());
}

TEST(DatabaseStream, CountsAndLengthsBeyondTheBytesPresentFailAtOnce) {
    struct Case {
        const char* what;
        std::string hex;
        std::function<void(ByteReader&)> read;
    };
    // Each row ends soon after a count or length that promises more than is there. The value count
    // 0x40000000 is chosen with care: at four bytes each it comes to 2^32, which is 0 in 32-bit
    // arithmetic, so a check that multiplied in 32 bits would let it through. The dimension count
    // asks for 16 extents and finds one.
    const Case cases[] = {
        {"struct count", "ffffff7f 00000000",
         [](ByteReader& r) {
             TargetTypeDB::DataFormatMap m;
             ReadDataFormatMap(r, m);
         }},
        {"field count", "04000000 00 00000000 00 01000000 00 00000000 ffffff7f",
         [](ByteReader& r) {
             DataFormat d;
             ReadDataFormat(r, d);
         }},
        {"value count", "04000000 00 00000000 00 01000000 00 00000040",
         [](ByteReader& r) {
             DataFormat d;
             ReadDataFormat(r, d);
         }},
        {"dimension count",
         "04000000 04 00000000 00000000 01000000 00 01000000 00 01000000 00 10000000 01000000",
         [](ByteReader& r) {
             FieldFormat f;
             ReadFieldFormat(r, f);
         }},
        {"string length", "04000000 04 00000000 00000000 ffffff7f",
         [](ByteReader& r) {
             FieldFormat f;
             ReadFieldFormat(r, f);
         }},
        {"enumerator count", "ffff0000 | 00000000",
         [](ByteReader& r) {
             EnumTable t;
             ReadEnumTable(r, t);
         }},
        {"typedef count", "00100000 01000000",
         [](ByteReader& r) {
             TypedefTable t;
             ReadTypedefTable(r, t);
         }},
        {"variable count", "02000000 02000000 6700",
         [](ByteReader& r) {
             NamedTypeDefMap m;
             ReadNamedTypeDefs(r, m);
         }},
        {"truncated header", "01000000 02000000",
         [](ByteReader& r) {
             TargetTypeDB db;
             db.Read(r);
         }},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = HexBytes(c.hex);
        ByteReader in(bytes);
        c.read(in);
        EXPECT_FALSE(in.Ok()) << c.what;
    }
}

TEST(DatabaseStream, AFailedReaderIsLeftAlone) {
    const std::vector<uint8_t> bytes = HexBytes("01000000");
    ByteReader in(bytes);
    // The four bytes would be a valid count of 1. Failing the reader first shows that the
    // functions test its state before they clear or fill their target, and that they do not move
    // the position.
    in.Fail();
    TypedefTable t;
    t.Insert("kept", FieldFormat());
    ReadTypedefTable(in, t);
    EXPECT_EQ(t.Entries().size(), 1u); // the table is untouched
    MessageTable m;
    m.Insert(5, FieldFormat());
    ReadMessageTable(in, m);
    EXPECT_EQ(m.entries.size(), 1u);
    FieldFormat f;
    f.typeName = "kept";
    ReadFieldFormat(in, f);
    EXPECT_EQ(f.typeName, "kept");
    EXPECT_EQ(in.Position(), 0u);
}

// ------------------------------------------------------------------ publishing

// The process-wide tables of both processor kinds as none were published,
// and as they were again afterwards (every database read publishes its own).
class PublishedTablesCleared {
public:
    // The current tables are copied into saved_ before the body publishes empty ones; the other
    // way round the destructor would restore the empty tables.
    PublishedTablesCleared() : saved_{GetPublishedBasicTypes(0), GetPublishedBasicTypes(1)} {
        PublishBasicTypes(0, BasicTypeTables{});
        PublishBasicTypes(1, BasicTypeTables{});
    }
    // Runs on every way out of the test, including an ASSERT that returns early, so later tests
    // see the tables as they were.
    ~PublishedTablesCleared() {
        PublishBasicTypes(0, saved_[0]);
        PublishBasicTypes(1, saved_[1]);
    }
    // A copy would publish the saved tables a second time when it is destroyed, possibly over
    // newer ones.
    PublishedTablesCleared(const PublishedTablesCleared&) = delete;
    PublishedTablesCleared& operator=(const PublishedTablesCleared&) = delete;

private:
    BasicTypeTables saved_[2];
};

TEST(DatabaseStream, ReadPublishesTheTablesOfItsProcessorKind) {
    // Has to come before any check, because databases read by earlier tests in the same process
    // have already published their tables.
    PublishedTablesCleared cleared;
    const BasicTypeTables zero{};
    EXPECT_TRUE(GetPublishedBasicTypes(0) == zero); // nothing read yet
    EXPECT_TRUE(GetPublishedBasicTypes(1) == zero);

    BasicTypeTables t1 = BasicTypeTables::Defaults();
    t1.I_DataSize[3] = 8;
    t1.byteOrder = 1;
    TestTypeDb p1(1);
    p1.SetBasicTypes(t1);
    TargetTypeDB db;
    ASSERT_TRUE(p1.LoadInto(db));
    EXPECT_TRUE(GetPublishedBasicTypes(1) == t1);
    EXPECT_TRUE(GetPublishedBasicTypes(0) == zero);
    // Kind 1 was just published with byte order 1, yet the answer is still 0: PublishedByteOrder()
    // does not follow kind 1. It changes below, once a kind 0 database is read.
    EXPECT_EQ(PublishedByteOrder(), 0);

    TestTypeDb p0(0);
    p0.SetByteOrder(1);
    ASSERT_TRUE(p0.LoadInto(db));
    EXPECT_EQ(PublishedByteOrder(), 1);
    EXPECT_TRUE(GetPublishedBasicTypes(0) == p0.Db().BasicTypes());

    // Processor kind 2 fills the database but publishes nothing.
    BasicTypeTables t2 = BasicTypeTables::Defaults();
    // A size that differs from the defaults, so that publishing these tables by mistake under kind
    // 0 or 1 would break the comparisons at the end.
    t2.I_DataSize[0] = 2;
    TestTypeDb p2(2);
    p2.SetBasicTypes(t2).Struct("s", "int a");
    ASSERT_TRUE(p2.LoadInto(db));
    EXPECT_EQ(db.ProcessorKind(), 2);
    EXPECT_NE(db.FindStruct("s", false), nullptr);
    EXPECT_TRUE(GetPublishedBasicTypes(0) == p0.Db().BasicTypes());
    EXPECT_TRUE(GetPublishedBasicTypes(1) == t1);
}

TEST(DatabaseStream, BlockVersionDefaultsAndScopes) {
    EXPECT_EQ(DatabaseBlockVersion(), 5);
    EXPECT_EQ(DatabaseBlockSubVersion(), 0);
    {
        ScopedDatabaseBlockVersion v(3, 2);
        EXPECT_EQ(DatabaseBlockVersion(), 3);
        EXPECT_EQ(DatabaseBlockSubVersion(), 2);
        // Changes the version inside the scope. Negative numbers are stored as given, and the
        // scope's end must still bring back 5.0, the version from before it was entered, not the
        // last one set.
        SetDatabaseBlockVersion(-1, -7);
        EXPECT_EQ(CurrentDatabaseBlockVersions(), (DatabaseBlockVersions{-1, -7}));
    }
    EXPECT_EQ(CurrentDatabaseBlockVersions(), (DatabaseBlockVersions{5, 0}));
}
