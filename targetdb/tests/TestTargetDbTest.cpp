// The test database builder lays types out the way a target compiler does;
// later tests rely on its offsets, sizes and flags.
#include <gtest/gtest.h>

#include <stdexcept>

#include "TargetTypeDB.h"
#include "TestTargetDb.h"

// Each member goes to the next offset its own alignment allows: a takes byte 0, b skips to 2, c
// fills 4 to 27, p follows at 28 and in, whose widest alignment is 4, at 32. An "@ 100" overrides
// the running offset for that one member.
TEST(TestTargetDb, StructLayoutFollowsNaturalAlignment) {
    TestTargetDb db;
    db.Declare({
        {TestDecl::Typedef, "kal_uint8", "unsigned char"},
        {TestDecl::Enum, "small_enum", "S_A, S_B = 200"},
        {TestDecl::Struct, "inner_struct", "char c; long long ll"},
        {TestDecl::Struct, "s",
         "kal_uint8 a; unsigned short b; int c[2][3]; char *p; inner_struct in; char tail; short pinned @ "
         "100"},
        {TestDecl::Union, "u", "char c[5]; int i"},
    });
    const DataFormat* inner = db.Db().FindStruct("inner_struct", false);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->byteSize, 12); // long long aligns to 4 by default
    EXPECT_EQ(inner->fields[1].offset, 4);

    const DataFormat* s = db.Db().FindStruct("s", false);
    ASSERT_NE(s, nullptr);
    struct Expect {
        const char* name;
        int32_t offset, size;
        uint32_t flags;
        const char* typeName;
    };
    // For an array the expected size covers the whole array (2 * 3 * 4 = 24) while kind and type
    // name are those of the element; c also carries 0x20. A pointer is 4 bytes and keeps the kind
    // and name of what it points to, plus 0x1.
    const Expect expect[] = {
        {"a", 0, 1, FieldFormat::kChar | FieldFormat::kUnsigned, "kal_uint8"},
        {"b", 2, 2, FieldFormat::kShort | FieldFormat::kUnsigned, "unsigned short"},
        {"c", 4, 24, FieldFormat::kInt | 0x20u, "int"},
        {"p", 28, 4, FieldFormat::kChar | 0x1u, "char"},
        {"in", 32, 12, FieldFormat::kStruct, "inner_struct"},
        {"tail", 44, 1, FieldFormat::kChar, "char"},
        {"pinned", 100, 2, FieldFormat::kShort, "short"},
    };
    // Has to stop the test on a mismatch, since the loop below indexes expect by the positions in
    // s->fields.
    ASSERT_EQ(s->fields.size(), std::size(expect));
    for (size_t i = 0; i < s->fields.size(); ++i) {
        const FieldFormat& f = s->fields[i];
        EXPECT_EQ(f.fieldName, expect[i].name);
        EXPECT_EQ(f.offset, expect[i].offset) << f.fieldName;
        EXPECT_EQ(f.byteSize, expect[i].size) << f.fieldName;
        EXPECT_EQ(f.flags, expect[i].flags) << f.fieldName;
        EXPECT_EQ(f.typeName, expect[i].typeName) << f.fieldName;
    }
    EXPECT_EQ(s->fields[2].dimensions, (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(s->pointerMemberCount, 1);
    // pinned ends at 102, and the size is rounded up to the struct's alignment of 4.
    EXPECT_EQ(s->byteSize, 104);

    const DataFormat* u = db.Db().FindUnion("u");
    ASSERT_NE(u, nullptr);
    // The longest member has 5 bytes; int's alignment rounds that up to 8.
    EXPECT_EQ(u->byteSize, 8);
    EXPECT_EQ(u->fields[1].offset, 0);

    const EnumContent* e = db.Db().FindEnum("small_enum");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->enumerators, (std::vector<Enumerator>{{"S_A", 0}, {"S_B", 200}}));
    int32_t v = 0;
    EXPECT_TRUE(db.Db().Enums().FindValue("S_B", v));
    EXPECT_EQ(v, 200);
}

// A typedef of a struct takes the struct's own flag, while a typedef of another typedef is flagged
// kTypedef and names just the next link, so hdr_tt leads to hdr_t and from there to hdr_struct.
TEST(TestTargetDb, AliasesOfAggregatesCarryTheTypedefBit) {
    TestTargetDb db;
    db.Declare({
        {TestDecl::Struct, "hdr_struct", "short len; short id"},
        {TestDecl::Typedef, "hdr_t", "hdr_struct"},
        {TestDecl::Typedef, "hdr_tt", "hdr_t"},
        {TestDecl::Typedef, "name_t", "char[8]"},
        {
            TestDecl::Enum,
            "e",
            "NEG = -1, POS",
        },
        {TestDecl::Typedef, "e_t", "e"},
        {TestDecl::Struct, "msg", "hdr_tt h; name_t names[2]; e_t kind; hdr_t *next"},
    });
    const FieldFormat* tt = db.Db().Typedefs().Find("hdr_tt");
    ASSERT_NE(tt, nullptr);
    EXPECT_EQ(tt->flags, FieldFormat::kTypedef);
    EXPECT_EQ(tt->typeName, "hdr_t");
    EXPECT_EQ(db.Db().Typedefs().Find("hdr_t")->flags, FieldFormat::kStruct);

    const DataFormat* m = db.Db().FindStruct("msg", false);
    ASSERT_NE(m, nullptr);
    const FieldFormat& h = m->fields[0];
    EXPECT_EQ(h.flags, FieldFormat::kTypedef);
    EXPECT_EQ(h.typeName, "hdr_tt");
    EXPECT_EQ(h.byteSize, 4);
    const FieldFormat& names = m->fields[1];
    // The member's own bounds come first, then those of the typedef: two name_t of char[8] become
    // {2, 8}, 16 bytes of char, and the alias leaves no typedef bit behind.
    EXPECT_EQ(names.dimensions, (std::vector<int32_t>{2, 8}));
    EXPECT_EQ(names.byteSize, 16);
    EXPECT_EQ(names.flags, FieldFormat::kChar | 0x20u);
    const FieldFormat& kind = m->fields[2];
    EXPECT_EQ(kind.flags, FieldFormat::kEnum); // signed: it has a negative enumerator
    EXPECT_EQ(kind.byteSize, 4);
    const FieldFormat& next = m->fields[3];
    EXPECT_EQ(next.GetPointerLevel(), 1u);
    EXPECT_EQ(next.byteSize, 4);
    // h takes bytes 0 to 3, names 4 to 19, kind 20 to 23 and next 24 to 27.
    EXPECT_EQ(m->byteSize, 28);
}

TEST(TestTargetDb, MessagesGlobalsAndVersionTexts) {
    TestTargetDb db;
    db.Declare({
        {TestDecl::Enum, "msg_type", "MSG_ID_A = 0x10, MSG_ID_B"},
        {TestDecl::Struct, "a_struct", "int x"},
        {TestDecl::Message, "MSG_ID_A", "a_struct"},
        {TestDecl::Message, "MSG_ID_B", ""},
        {TestDecl::Message, "99", "a_struct"},
        {TestDecl::Global, "g_arr", "a_struct[4] id=3 offset=0x40 code=7 module=2 ptrs=1,-2"},
        {TestDecl::Global, "g_sized", "char size=9"},
    });
    db.VersionTypedefs("HW_1", "SW_2");
    // The checks run on a separate database filled through LoadInto, so they cover what survives
    // the transfer and not just what Declare stored.
    TargetTypeDB loaded;
    NamedTypeDefMap globals;
    ASSERT_TRUE(db.LoadInto(loaded, nullptr, &globals));
    const FieldFormat* a = loaded.Messages().GetLocalParamType(0x10);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->typeName, "a_struct");
    EXPECT_EQ(a->flags, FieldFormat::kStruct);
    // MSG_ID_B follows MSG_ID_A = 0x10, so its id is 0x11; its empty body declares a message
    // without a parameter type.
    EXPECT_EQ(loaded.Messages().GetLocalParamType(0x11), nullptr);
    // A message name may also be a plain number, taken as the id itself.
    EXPECT_NE(loaded.Messages().GetLocalParamType(99), nullptr);
    EXPECT_EQ(loaded.Typedefs().Find("TARGET_HW_VERSION_FOR_LUMBRIX")->fieldName, "HW_1");
    EXPECT_EQ(loaded.Typedefs().Find("TARGET_SW_VERSION_FOR_LUMBRIX")->fieldName, "SW_2");
    const NamedTypeDef& g = globals.at("g_arr");
    EXPECT_EQ(g.id, 3);
    EXPECT_EQ(g.offset, 0x40);
    EXPECT_EQ(g.typeCode, 7);
    EXPECT_EQ(g.moduleId, 2);
    // No size was given, so it comes from the type: 4 elements of a 4-byte struct. g_sized below
    // has size=9, which wins over the 1 byte of char.
    EXPECT_EQ(g.byteSize, 16);
    EXPECT_EQ(g.pointers, (std::vector<int32_t>{1, -2}));
    EXPECT_EQ(g.type.dimensions, std::vector<int32_t>{4});
    EXPECT_EQ(globals.at("g_sized").byteSize, 9);
    EXPECT_EQ(globals.at("g_sized").moduleId, -1);
}

TEST(TestTargetDb, MalformedDeclarationsThrow) {
    const TestDecl bad[] = {
        {TestDecl::Struct, "s", "unknown_t x"}, {TestDecl::Struct, "s", "int"},
        {TestDecl::Struct, "s", "int x[2"},     {TestDecl::Struct, "s", "void v"},
        {TestDecl::Enum, "e", "A = B_UNKNOWN"}, {TestDecl::Message, "NOT_AN_ID", "int"},
        {TestDecl::Typedef, "t", "int $"},
    };
    for (const TestDecl& d : bad) {
        // A new database per case keeps the declarations of one, such as the repeated name s, from
        // affecting the next.
        TestTargetDb db;
        EXPECT_THROW(db.Declare({d}), std::invalid_argument) << d.body;
    }
    TestTypeDb single;
    EXPECT_THROW(single.Declare({{TestDecl::Global, "g", "int"}}), std::invalid_argument);
}
