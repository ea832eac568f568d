/*
 * Checks how typed values are taken out of raw bytes. One group of tests pins the number
 * GetTypeValueKind gives for a type and how many bytes SetTypedValue then stores. The next reads
 * fields by path from a record laid out as report_struct, in both byte orders and with too few
 * bytes. The last looks up a message's structure and compares its size with the received length.
 * Databases are declared through TestTypeDb and loaded into a TargetTypeDB. The byte order, the
 * message box and the debug sink live outside the tests, so a test sets what it relies on and
 * undoes its hooks.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "DebugOutput.h"
#include "FieldFormat.h"
#include "FieldReading.h"
#include "TargetTypeDB.h"
#include "TestTargetDb.h"
#include "TypedValue.h"

namespace {

// Flags are taken as given, even in combinations no real declaration yields, so a test can set
// several kind bits at once and see which one wins. Empty dimensions mean that the type is no
// array.
FieldFormat WithFlags(uint32_t flags, std::vector<int32_t> dims = {}) {
    FieldFormat f;
    f.flags = flags;
    f.SetDimensions(std::move(dims));
    return f;
}

// Captures the target database's message boxes for one test.
class BoxCapture {
public:
    // The handler captures this, so the object has to stay where it was built; a copy would leave
    // texts going to the first one. The view is turned into an owned string because it need not
    // outlive the call.
    BoxCapture() {
        SetTargetDbMessageBox([this](std::string_view text) { texts.emplace_back(text); });
    }
    // Without this reset the handler would keep pointing at a destroyed object, and a later
    // message would write through it.
    ~BoxCapture() { SetTargetDbMessageBox(nullptr); }
    std::vector<std::string> texts;
};

} // namespace

// Many rows carry, besides the bit that decides, bits that belong to later rows, so swapping two
// tests in GetTypeValueKind breaks a row. The enum row also has the float and unsigned bits and
// must still give 15. An array wins over a pointer, and a pointer over the struct it points to.
TEST(ValueKind, FirstMatchingTestDecides) {
    using F = FieldFormat;
    struct Case {
        const char* what;
        FieldFormat type;
        unsigned kind;
    };
    const Case cases[] = {
        {"char array", WithFlags(F::kChar, {4}), 16},
        {"pointer array", WithFlags(F::kStruct | 1u, {2}), 16},
        {"pointer to struct", WithFlags(F::kStruct | 1u), 17},
        {"struct", WithFlags(F::kStruct | F::kTypedef), 13},
        {"union", WithFlags(F::kUnion | F::kTypedef), 14},
        {"typedef", WithFlags(F::kTypedef | F::kChar), 18},
        {"unsigned char", WithFlags(F::kChar | F::kUnsigned | F::kKindBit23), 5},
        {"signed char", WithFlags(F::kChar | F::kEnum), 0},
        {"bit 23", WithFlags(F::kKindBit23 | F::kEnum), 11},
        {"enum", WithFlags(F::kEnum | F::kFloat | F::kUnsigned), 15},
        {"float", WithFlags(F::kFloat | F::kInt), 10},
        {"unsigned int", WithFlags(F::kInt | F::kUnsigned | F::kKindBit24), 7},
        {"int", WithFlags(F::kInt), 2},
        {"bit 24", WithFlags(F::kKindBit24 | F::kLongLong), 12},
        {"unsigned long long", WithFlags(F::kLongLong | F::kLong | F::kUnsigned), 9},
        {"long long", WithFlags(F::kLongLong), 4},
        {"unsigned long", WithFlags(F::kLong | F::kShort | F::kUnsigned), 8},
        {"long", WithFlags(F::kLong), 3},
        {"unsigned short", WithFlags(F::kShort | F::kUnsigned), 6},
        {"short", WithFlags(F::kShort), 1},
        {"no kind bit", WithFlags(F::kUnsigned), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetTypeValueKind(&c.type), c.kind) << c.what;
    EXPECT_EQ(GetTypeValueKind(nullptr), 19u);

    // Records as the database holds them.
    TestTypeDb db;
    db.Enum("color_enum", "RED = 1, GREEN");
    const FieldFormat uchar = db.TypeOf("unsigned char");
    EXPECT_EQ(GetTypeValueKind(&uchar), 5u);
    const FieldFormat charArray = db.TypeOf("char[8]");
    EXPECT_EQ(GetTypeValueKind(&charArray), 16u);
    const FieldFormat color = db.TypeOf("color_enum");
    EXPECT_EQ(GetTypeValueKind(&color), 15u);
    const FieldFormat ull = db.TypeOf("unsigned long long");
    EXPECT_EQ(GetTypeValueKind(&ull), 9u);
}

// The same value runs through all four steps, and bytes beyond the width of the kind survive from
// the step before. The order of the steps therefore matters to the expected numbers.
TEST(ValueKind, SetTypedValueStoresTheLowBytesOfTheKind) {
    TestTypeDb db;
    db.Struct("s_struct", "int a");
    const FieldFormat structType = db.TypeOf("s_struct");
    TypedValue v(TypedValue::kUInt64, 0xAAAAAAAAAAAAAAAAull);
    // A struct is kind 13, which has no stored form here: the kind becomes 0 and just the low byte
    // 0x34 of 0x1234 replaces an 0xAA.
    SetTypedValue(&structType, 0x1234, v);
    EXPECT_EQ(v.kind, 0);
    EXPECT_EQ(v.value, 0xAAAAAAAAAAAAAA34ull);

    const FieldFormat ushortType = db.TypeOf("unsigned short");
    SetTypedValue(&ushortType, -1, v);
    EXPECT_EQ(v.kind, TypedValue::kUInt16);
    EXPECT_EQ(v.value, 0xAAAAAAAAAAAAFFFFull);

    const FieldFormat llType = db.TypeOf("long long");
    // Eight bytes are written, so nothing of the 0xAA pattern is left; the last step then shows
    // 0xFF above its single byte.
    SetTypedValue(&llType, -2, v);
    EXPECT_EQ(v.kind, TypedValue::kInt64);
    EXPECT_EQ(v.ToInt64(), -2);

    SetTypedValue(nullptr, 0x55, v); // kind 19: kind 0, low byte
    EXPECT_EQ(v.kind, 0);
    EXPECT_EQ(v.value, 0xFFFFFFFFFFFFFF55ull);
}

namespace {

// report_struct: 0 flag (unsigned char), 1 level (signed char), 2 len
// (unsigned short), 4 word (int), 8 hdr (hdr_t: 0 id, 2 code[3]), tail
// (unsigned char) at 14, 16 big (long long)
TargetTypeDB ReportDb() {
    TestTypeDb builder;
    builder.Declare({
        {TestDecl::Struct, "hdr_struct", "unsigned short id; unsigned char code[3]"},
        {TestDecl::Typedef, "hdr_t", "hdr_struct"},
        {TestDecl::Struct, "report_struct",
         "unsigned char flag @ 0; signed char level @ 1; unsigned short len @ 2; int word @ 4; hdr_t hdr @ 8;"
         "unsigned char tail @ 14; long long big @ 16"},
    });
    TargetTypeDB db;
    // EXPECT, not ASSERT, because the ASSERT macros return without a value and so cannot stand in
    // a function that returns one.
    EXPECT_TRUE(builder.LoadInto(db));
    return db;
}

// Order 0 makes the bytes 34 12 read as 0x1234, order 1 as 0x3412. The setting outlasts the call,
// which is why tests publish the order they need before they read.
void PublishOrder(int32_t order) {
    BasicTypeTables t = BasicTypeTables::Defaults();
    t.byteOrder = order;
    PublishBasicTypes(0, t);
}

} // namespace

// The field is first read by its own type and then converted to the requested kind. The byte 0x80
// in level is -128, so kind 5 gives 0xFFFFFF80, while 0xFF in the unsigned flag is 255 and becomes
// -1 with kind 0. A path that finds no field gives -1; an unknown kind or a field of unfit size
// gives 0.
TEST(ReadFieldValue, ConvertsByTheRequestedKind) {
    const TargetTypeDB db = ReportDb();
    const uint8_t record[24] = {0xFF, 0x80, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0x02, 0x01, 0x61, 0x62,
                                0x63, 0x00, 0x7F, 0x00, 1,    2,    3,    4,    5,    6,    7,    8};
    struct Case {
        const char* path;
        int kind;
        int32_t order;
        int64_t expected;
    };
    const Case cases[] = {
        {"flag", 0, 0, -1},        {"flag", 3, 0, 255},
        {"flag", 1, 0, 255}, // the field's value, not its bits, is converted
        {"flag", 4, 0, 255},       {"level", 2, 0, -128},
        {"level", 0, 0, -128},     {"level", 5, 0, 0xFFFFFF80},
        {"level", 3, 0, 0x80},     {"len", 4, 0, 0x1234},
        {"len", 4, 1, 0x3412},     {"len", 0, 0, 0x34},
        {"word", 2, 0, -2},        {"word", 5, 0, 0xFFFFFFFE},
        {"word", 2, 1, -16777217}, // 0xFEFFFFFF
        {"hdr.id", 4, 0, 0x0102},  {"hdr.code[2]", 3, 0, 0x63},
        {"hdr.code", 3, 0, 0}, // 3 bytes: not read
        {"tail", 3, 0, 0x7F},      {"big", 5, 0, 0x04030201},
        {"big", 5, 1, 0x05060708}, {"flag", 6, 0, 0}, // an unknown requested kind
        {"flag", -1, 0, 0},        {"missing", 3, 0, -1},
        {"hdr.code[3]", 3, 0, -1}, {"", 3, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " kind " + std::to_string(c.kind) + " order " +
                     std::to_string(c.order));
        PublishOrder(c.order);
        EXPECT_EQ(ReadFieldValue(db, record, sizeof record, c.path, "report_struct", c.kind), c.expected);
    }
    PublishOrder(0);
    EXPECT_EQ(ReadFieldValue(db, record, sizeof record, "flag", "no_struct", 3), -1);
}

// The record may be shorter than the structure: a field not wholly inside
// the bytes present reads as missing, never beyond the record.
TEST(ReadFieldValue, NeverReadsOutsideTheRecord) {
    const TargetTypeDB db = ReportDb();
    PublishOrder(0);
    // Exactly sized buffers, so that a read past them trips the sanitizer.
    const std::vector<uint8_t> upToWord(8, 0x11);
    // Eight bytes cover offsets 0 to 7, so word at 4 just fits. With a length of 7 its last byte
    // is missing, and hdr.id would start right at the end.
    EXPECT_EQ(ReadFieldValue(db, upToWord.data(), upToWord.size(), "word", "report_struct", 5), 0x11111111);
    EXPECT_EQ(ReadFieldValue(db, upToWord.data(), 7, "word", "report_struct", 5), -1);
    EXPECT_EQ(ReadFieldValue(db, upToWord.data(), upToWord.size(), "hdr.id", "report_struct", 4), -1);
    EXPECT_EQ(ReadFieldValue(db, upToWord.data(), upToWord.size(), "big", "report_struct", 5), -1);
    EXPECT_EQ(ReadFieldValue(db, nullptr, 0, "flag", "report_struct", 3), -1);
    const std::vector<uint8_t> oneByte(1, 0xFF);
    EXPECT_EQ(ReadFieldValue(db, oneByte.data(), oneByte.size(), "flag", "report_struct", 3), 255);
    EXPECT_EQ(ReadFieldValue(db, oneByte.data(), oneByte.size(), "len", "report_struct", 4), -1);
}

namespace {

constexpr const char* kNotDefined = "The structure of the CNF is not defined.";
constexpr const char* kTooShort = "The local parameter length is smaller than defined.";

TargetTypeDB CnfDb() {
    TestTypeDb builder;
    builder.Declare({
        {TestDecl::Struct, "cnf_struct", "int status; int value"},
        {TestDecl::Typedef, "cnf_t", "cnf_struct"},
        {TestDecl::Message, "1", "cnf_struct"},
        {TestDecl::Message, "2", "cnf_t"},
        {TestDecl::Message, "3", ""},
    });
    // The alias leads to a name that is not declared. Its own size of 4 is below the length of 8
    // used in the test, so the lookup fails on the name and not on the length.
    FieldFormat dangling;
    dangling.flags = FieldFormat::kTypedef;
    dangling.typeName = "nowhere_t";
    dangling.byteSize = 4;
    builder.AddMessage(4, dangling);
    TargetTypeDB db;
    EXPECT_TRUE(builder.LoadInto(db));
    return db;
}

} // namespace

// A length equal to the structure's size or above it passes; 7 against 8 does not. Missing type,
// unresolvable alias and unknown message share one text.
TEST(GetCnfStructChecked, ChecksPresenceAndLength) {
    const TargetTypeDB db = CnfDb();
    struct Case {
        int32_t messageId;
        size_t length;
        bool found;
        const char* box; // nullptr: none
    };
    const Case cases[] = {
        {1, 8, true, nullptr},      {1, 100, true, nullptr},    {1, 4, false, kTooShort},
        {1, 0, false, kTooShort},   {2, 8, true, nullptr},      {2, 7, false, kTooShort},
        {3, 8, false, kNotDefined}, {4, 8, false, kNotDefined}, {99, 8, false, kNotDefined},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("message " + std::to_string(c.messageId) + " length " + std::to_string(c.length));
        // Built anew for each case, so that texts from an earlier case cannot satisfy this one.
        BoxCapture boxes;
        const FieldFormat* type = GetCnfStructChecked(db, c.messageId, c.length);
        EXPECT_EQ(type != nullptr, c.found);
        if (type != nullptr) {
            // An alias is resolved to the structure's record.
            EXPECT_TRUE(type->IsStruct());
            EXPECT_EQ(type->typeName, "cnf_struct");
            EXPECT_EQ(type->byteSize, 8);
        }
        if (c.box == nullptr)
            EXPECT_TRUE(boxes.texts.empty());
        else
            EXPECT_EQ(boxes.texts, std::vector<std::string>{c.box});
    }
}

// Until the user interface sets a box, the texts go to the debugger output.
TEST(GetCnfStructChecked, WithoutABoxTheTextGoesToTheDebuggerOutput) {
    const TargetTypeDB db = CnfDb();
    std::vector<std::string> lines;
    SetDebugOutputSink([&lines](std::string_view text) { lines.emplace_back(text); });
    EXPECT_EQ(GetCnfStructChecked(db, 1, 4), nullptr);
    // The length of 4 would be too short as well, but for an unknown message there is no size to
    // compare, so the other text appears.
    EXPECT_EQ(GetCnfStructChecked(db, 99, 4), nullptr);
    // The sink refers to the local lines and must be removed before that vector goes away.
    SetDebugOutputSink(nullptr);
    EXPECT_EQ(lines,
              (std::vector<std::string>{std::string(kTooShort) + "\n", std::string(kNotDefined) + "\n"}));
}
