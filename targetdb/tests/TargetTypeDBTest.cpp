/*
 * Tests the type database: lookup of structures, unions and enumerations by name or through chains
 * of aliases, and the smaller records it is made of. The database tests describe content with a
 * TestTypeDb builder, load it through its stream into a TargetTypeDB and then query it. Lookups
 * return pointers into the database, so equal pointers show that two names reach the same entry.
 * The cache flag of a lookup must not alter its answer, even after content was added, cleared or
 * read again. Some tests also change state kept outside the database, namely the debug sink and
 * the published basic type tables.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ByteStream.h"
#include "DatabaseStream.h"
#include "DebugOutput.h"
#include "TargetTypeDB.h"
#include "TestTargetDb.h"

namespace {

// A database with structures, a union and enumerations reached directly and
// through aliases, loaded through its stream.
TestTargetDb Sample() {
    TestTargetDb db;
    db.Declare({
        {TestDecl::Struct, "hdr_struct", "unsigned char type; unsigned short len"},
        {TestDecl::Union, "u_union", "int i; char c[4]"},
        {TestDecl::Enum, "color_enum", "RED = 1, GREEN, BLUE = 7"},
        {TestDecl::Typedef, "hdr_t", "hdr_struct"},
        {TestDecl::Typedef, "hdr_tt", "hdr_t"},
        {TestDecl::Typedef, "u_t", "u_union"},
        {TestDecl::Typedef, "color_t", "color_enum"},
        {TestDecl::Typedef, "kal_uint8", "unsigned char"},
    });
    return db;
}

TargetTypeDB Loaded(const TestTypeDb& builder) {
    TargetTypeDB db;
    // An ASSERT macro returns without a value and so cannot be used in a function that returns
    // one. A failed load is therefore recorded, and the test goes on with whatever the database
    // holds.
    EXPECT_TRUE(builder.LoadInto(db));
    return db;
}

// An alias entry whose type name is another alias (bit 28).
FieldFormat AliasOf(const std::string& name) {
    FieldFormat f;
    // The typedef bit tells Resolve that typeName is one more alias to follow. Without it the
    // entry would count as the end of the chain, and the cycle cases would no longer form cycles.
    f.flags = FieldFormat::kTypedef;
    f.typeName = name;
    return f;
}

} // namespace

TEST(TargetTypeDB, StructLookupFollowsOnlyAliasesOfStructures) {
    TargetTypeDB db = Loaded(Sample());
    const DataFormat* hdr = db.FindStruct("hdr_struct", false);
    ASSERT_NE(hdr, nullptr);
    EXPECT_EQ(hdr->name, "hdr_struct");
    EXPECT_EQ(db.FindStruct("hdr_t", false), hdr);
    EXPECT_EQ(db.FindStruct("hdr_tt", true), hdr); // alias of an alias
    // An alias of a union is not a structure; FindUnion follows any alias.
    EXPECT_EQ(db.FindStruct("u_t", false), nullptr);
    EXPECT_EQ(db.FindStruct("u_union", false), nullptr);
    ASSERT_NE(db.FindUnion("u_t"), nullptr);
    EXPECT_EQ(db.FindUnion("u_t"), db.FindUnion("u_union"));
    EXPECT_EQ(db.FindUnion("hdr_struct"), nullptr);
    EXPECT_EQ(db.FindStruct("nothing", true), nullptr);
}

TEST(TargetTypeDB, UnionAndEnumLookupsDoNotTestTheKindBit) {
    // An alias whose resolved entry lacks the union/enumeration bit still
    // finds the union or enumeration of its type name.
    TestTypeDb b;
    b.Union("u", "int a").Enum("e", "A");
    // The entry keeps its default flags, so nothing in it says union or enumeration. FindUnion and
    // FindEnum have to go by the type name at the end of the alias alone.
    FieldFormat plain;
    plain.typeName = "u";
    b.AddTypedef("to_u", plain);
    plain.typeName = "e";
    b.AddTypedef("to_e", plain);
    TargetTypeDB db = Loaded(b);
    EXPECT_NE(db.FindUnion("to_u"), nullptr);
    EXPECT_NE(db.FindEnum("to_e"), nullptr);
    EXPECT_EQ(db.FindStruct("to_u", false), nullptr);
}

TEST(TargetTypeDB, TypedefFindReturnsFirstEntryResolveTheLast) {
    TargetTypeDB db = Loaded(Sample());
    const FieldFormat* first = db.Typedefs().Find("hdr_tt");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsTypedef());
    EXPECT_EQ(first->typeName, "hdr_t");
    // Resolve walks hdr_tt to hdr_t and stops at the entry of hdr_t, because that one names a
    // structure and has no typedef bit. The result is still an alias entry, not the structure
    // itself, and a name without an entry gives null.
    const FieldFormat* last = db.Typedefs().Resolve("hdr_tt", false);
    ASSERT_NE(last, nullptr);
    EXPECT_FALSE(last->IsTypedef());
    EXPECT_TRUE(last->IsStruct());
    EXPECT_EQ(last->typeName, "hdr_struct");
    EXPECT_EQ(db.Typedefs().Resolve("absent", false), nullptr);
    EXPECT_EQ(db.Typedefs().Find("absent"), nullptr);
}

TEST(TargetTypeDB, CacheFlagNeverChangesAnAnswer) {
    TargetTypeDB db = Loaded(Sample());
    for (const char* name : {"hdr_t", "hdr_tt", "kal_uint8", "u_t", "missing", "hdr_struct"}) {
        const FieldFormat* plain = db.Typedefs().Resolve(name, false);
        // The uncached answer is taken first as the reference. The first round may fill the cache
        // and the second may be answered from it, for hits and for misses alike, so both rounds
        // have to agree with the reference.
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(db.Typedefs().Resolve(name, true), plain) << name;
            EXPECT_EQ(db.Typedefs().Resolve(name, false), plain) << name;
            EXPECT_EQ(db.FindStruct(name, true), db.FindStruct(name, false)) << name;
        }
    }
    EXPECT_EQ(db.Typedefs().Resolve("hdr_struct", true), nullptr); // a structure is no alias
}

TEST(TargetTypeDB, AliasCyclesResolveToNothing) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> aliases; // alias -> other alias
        const char* ask;
    };
    // In the third case x leads to a, b, c and back to a, but never to x again. A walk that only
    // watched for its starting name would not end there.
    const Case cases[] = {
        {"self", {{"a", "a"}}, "a"},
        {"pair", {{"a", "b"}, {"b", "a"}}, "a"},
        {"chain into a loop", {{"x", "a"}, {"a", "b"}, {"b", "c"}, {"c", "a"}}, "x"},
    };
    for (const Case& c : cases) {
        TestTypeDb b;
        b.Struct("a_struct", "int v");
        for (const auto& [alias, target] : c.aliases)
            b.AddTypedef(alias, AliasOf(target));
        TargetTypeDB db = Loaded(b);
        // The uncached walk comes first, then two cached ones, so that the second cached call may
        // meet whatever the first one remembered about the cycle.
        for (bool cache : {false, true, true})
            EXPECT_EQ(db.Typedefs().Resolve(c.ask, cache), nullptr) << c.what;
        EXPECT_EQ(db.FindStruct(c.ask, false), nullptr) << c.what;
        EXPECT_EQ(db.FindStruct(c.ask, true), nullptr) << c.what;
        EXPECT_EQ(db.FindUnion(c.ask), nullptr) << c.what;
        EXPECT_EQ(db.FindEnum(c.ask), nullptr) << c.what;
    }
}

TEST(TargetTypeDB, LongAliasChainResolves) {
    TestTypeDb b;
    b.Struct("s", "int v").Typedef("t0", "s");
    // Each alias points to the one before it, so t199 passes through 200 aliases before it reaches
    // s. A limit on the chain length below that would turn this lookup into a miss.
    for (int i = 1; i < 200; ++i)
        b.Typedef("t" + std::to_string(i), "t" + std::to_string(i - 1));
    TargetTypeDB db = Loaded(b);
    EXPECT_EQ(db.FindStruct("t199", true), db.FindStruct("s", false));
}

TEST(TargetTypeDB, NoStaleAnswersAfterClearReadOrChange) {
    TestTypeDb first;
    first.Struct("s", "int v").Typedef("s_t", "s");
    TestTypeDb second;
    second.Struct("s", "char a; char b; char c");
    TargetTypeDB db = Loaded(first);
    // These lookups prime the caches with hits (s, s_t) and with misses (later, later_t). Each of
    // them becomes wrong further down, so an answer kept too long shows up.
    ASSERT_NE(db.FindStruct("s", true), nullptr);
    ASSERT_NE(db.FindStruct("s_t", true), nullptr);
    ASSERT_NE(db.Typedefs().Resolve("s_t", true), nullptr);
    EXPECT_EQ(db.FindStruct("later", true), nullptr);
    EXPECT_EQ(db.FindStruct("later_t", true), nullptr);

    // Content added after lookups is found by the next lookup.
    DataFormat later;
    later.name = "later";
    ASSERT_TRUE(db.InsertStruct("later", later));
    EXPECT_NE(db.FindStruct("later", true), nullptr);
    FieldFormat alias;
    // The structure bit makes this entry the end of the chain and lets FindStruct accept it; an
    // alias without that bit is not followed to a structure.
    alias.flags = FieldFormat::kStruct;
    alias.typeName = "later";
    // The insertion goes through the mutable typedef table rather than through a method of the
    // database, and it too must outdate the remembered miss of later_t.
    db.MutableTypedefs().Insert("later_t", alias);
    EXPECT_EQ(db.FindStruct("later_t", true), db.FindStruct("later", false));

    db.Clear();
    EXPECT_EQ(db.FindStruct("s", true), nullptr);
    EXPECT_EQ(db.FindStruct("s_t", true), nullptr);
    EXPECT_EQ(db.FindStruct("later_t", false), nullptr);
    EXPECT_EQ(db.Typedefs().Resolve("s_t", true), nullptr);

    // A miss of the emptied database does not hide the new content.
    ASSERT_TRUE(second.LoadInto(db));
    const DataFormat* s = db.FindStruct("s", true);
    ASSERT_NE(s, nullptr);
    // Three fields prove that this is the structure of the second database, since the first one
    // had a single field. The second declares no s_t, so that alias must stay unknown.
    EXPECT_EQ(s->fields.size(), 3u);
    EXPECT_EQ(db.FindStruct("s_t", true), nullptr);
}

TEST(TargetTypeDB, CachesBelongToTheirOwnDatabase) {
    // One name, two processors' databases: each answers from its own tables,
    // a miss remembered by one is no miss of the other.
    TestTypeDb p0(0), p1(1);
    p0.Struct("shared", "int a");
    p1.Struct("shared", "int a; int b").Struct("only_p1", "int x");
    TargetTypeDB db0 = Loaded(p0), db1 = Loaded(p1);
    EXPECT_EQ(db0.FindStruct("only_p1", true), nullptr);
    ASSERT_NE(db1.FindStruct("only_p1", true), nullptr);
    const DataFormat* a = db0.FindStruct("shared", true);
    const DataFormat* b = db1.FindStruct("shared", true);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->fields.size(), 1u);
    EXPECT_EQ(b->fields.size(), 2u);
    EXPECT_EQ(db0.FindStruct("shared", true), a);
    EXPECT_EQ(db1.FindStruct("shared", true), b);
}

TEST(TargetTypeDB, AFailedStreamLeavesTheDatabaseAsItWas) {
    TargetTypeDB db = Loaded(Sample());
    const TargetTypeDB before = db;
    const DataFormat* hdr = db.FindStruct("hdr_t", true);
    ByteReader failed(nullptr, 0);
    // The reader is marked as failed before Read sees it. Read must then leave the content alone,
    // and even the pointer obtained earlier has to stay valid, which rules out clearing first and
    // filling afterwards.
    failed.Fail();
    db.Read(failed);
    EXPECT_TRUE(db == before);
    EXPECT_EQ(db.FindStruct("hdr_t", true), hdr);
    EXPECT_EQ(db.FindStruct("missing", true), nullptr);
}

TEST(TargetTypeDB, IdentifierEnumsDefaultTheirNames) {
    TestTypeDb b;
    b.Enum("msg_type", "MSG_ID_A = 5").Enum("sap_type", "SAP_A").Enum("my_modules", "MOD_A = 3");
    b.Typedef("module_alias", "my_modules");
    // The module enumeration gets a stored name that is an alias, while the other two names stay
    // empty and have to be defaulted.
    b.SetIdentifierEnumNames("module_alias", "", "");
    TargetTypeDB db = Loaded(b);
    EXPECT_EQ(db.MsgTypeEnumName(), "");
    // The getter does more than look up: when the stored name is empty it puts in the default,
    // here msg_type. The name is therefore empty before this call and filled after it. A stored
    // name such as module_alias is kept as it is, even though the lookup resolves it to
    // my_modules.
    const EnumContent* msg = db.GetMsgTypeEnum();
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(msg->enumerators.at(0).name, "MSG_ID_A");
    EXPECT_EQ(db.MsgTypeEnumName(), "msg_type");
    ASSERT_NE(db.GetSapTypeEnum(), nullptr);
    EXPECT_EQ(db.SapTypeEnumName(), "sap_type");
    const EnumContent* mod = db.GetModuleTypeEnum(); // through the alias
    ASSERT_NE(mod, nullptr);
    EXPECT_EQ(mod->enumerators.at(0).name, "MOD_A");
    EXPECT_EQ(db.ModuleTypeEnumName(), "module_alias");
    // A defaulted name is written like a stored one.
    TargetTypeDB copy;
    std::vector<uint8_t> bytes;
    ByteWriter out(&bytes);
    ASSERT_TRUE(db.Write(out));
    ByteReader in(bytes);
    copy.Read(in);
    EXPECT_EQ(copy.MsgTypeEnumName(), "msg_type");
    EXPECT_EQ(copy.SapTypeEnumName(), "sap_type");
    db.Clear();
    EXPECT_EQ(db.MsgTypeEnumName(), "");
    EXPECT_EQ(db.GetMsgTypeEnum(), nullptr);
}

TEST(TargetTypeDB, BuildIdentifierReverseTablesOnlyForTheThreeEnumerations) {
    TestTypeDb b;
    b.Enum("msg_type", "MSG_ID_A = 5").Enum("sap_type", "SAP_A").Enum("other", "O = 1");
    TargetTypeDB db = Loaded(b);
    db.BuildIdentifierReverseTables(); // no module_type: skipped
    EXPECT_TRUE(db.GetMsgTypeEnum()->HasReverseTable());
    EXPECT_TRUE(db.GetSapTypeEnum()->HasReverseTable());
    // The enumeration named other holds the value 1, which would fit a table, so it lacks one
    // because of its name and not because of its values.
    EXPECT_FALSE(db.FindEnum("other")->HasReverseTable());
    // The default name is filled in even though no such enumeration exists and the table was
    // skipped.
    EXPECT_EQ(db.ModuleTypeEnumName(), "module_type");
}

TEST(EnumContent, GetNameWithoutReverseTableMasksByByteSize) {
    struct Case {
        uint8_t byteSize;
        int32_t enumeratorValue;
        int32_t asked;
        bool found;
    };
    // The mask applies to the value asked for: size 1 keeps the low 8 bits, size 2 the low 16
    // bits, and size 4 leaves it unchanged. So 0x1234 finds 0x34 at size 1, but stays 0x1234 and
    // misses at size 2.
    const Case cases[] = {
        {1, 255, -1, true},       // 0xFFFFFFFF masked to 0xFF
        {1, 0x34, 0x1234, true},  // low byte
        {2, 0xFFFF, -1, true},    // 0xFFFF
        {2, 0x34, 0x1234, false}, // masked to 0x1234
        {4, 255, -1, false},      // no mask for other sizes
        {4, -1, -1, true},        // plain equality
        {1, 7, 7, true},
    };
    for (const Case& c : cases) {
        EnumContent e;
        e.byteSize = c.byteSize;
        e.enumerators = {{"X", c.enumeratorValue}};
        std::string name = "untouched";
        EXPECT_EQ(e.GetName(c.asked, name), c.found) << int(c.byteSize) << " " << c.asked;
        // A miss must leave the caller's string as it was, so a caller can preset a fallback text.
        EXPECT_EQ(name, c.found ? "X" : "untouched");
    }
}

TEST(EnumContent, FirstOfEqualValuesWinsInBothLookups) {
    EnumContent e;
    e.byteSize = 4;
    // The value 3 and the name FIRST both occur twice. The earlier entry has to win in either
    // direction: 3 gives FIRST, and FIRST gives 3 rather than 9.
    e.enumerators = {{"FIRST", 3}, {"SECOND", 3}, {"OTHER", 0}, {"FIRST", 9}};
    std::string name;
    ASSERT_TRUE(e.GetName(3, name));
    EXPECT_EQ(name, "FIRST");
    int32_t value = -5;
    ASSERT_TRUE(e.GetValue("FIRST", value));
    EXPECT_EQ(value, 3);
    EXPECT_FALSE(e.GetValue("NONE", value));
    EXPECT_EQ(value, 3);
    e.BuildReverseTable();
    ASSERT_TRUE(e.HasReverseTable());
    // The table is indexed by value, so its size is the highest value plus one: 9 + 1 = 10. The
    // values 0, 3 and 9 have names, and the other places are holes that must report a miss.
    EXPECT_EQ(e.ReverseTableSize(), 10u);
    ASSERT_TRUE(e.GetName(3, name));
    EXPECT_EQ(name, "FIRST");
    EXPECT_FALSE(e.GetName(5, name)); // a hole of the table
    EXPECT_FALSE(e.GetName(10, name));
    EXPECT_FALSE(e.GetName(-1, name)); // negative: far beyond the table
}

TEST(EnumContent, ReverseTableLimits) {
    std::vector<std::string> debug;
    // The sink refers to the local vector, so it has to be removed again before that vector goes
    // out of scope.
    SetDebugOutputSink([&](std::string_view t) { debug.emplace_back(t); });
    struct Case {
        std::vector<Enumerator> list;
        size_t tableSize; // 0: none
        bool text;
    };
    // 65535 is the highest value a table accepts, which gives 65536 places. A larger value
    // prevents the table and produces a message, a negative one prevents it silently. With -1
    // listed ahead of 70000 there is no message either.
    const Case cases[] = {
        {{{"A", 0}, {"B", 65535}}, 65536, false},
        {{{"BIG", 65536}, {"A", 0}}, 0, true},
        {{{"A", 1}, {"NEG", -1}}, 0, false},
        {{{"NEG", -1}, {"BIG", 70000}}, 0, false},
        {{}, 0, false},
    };
    for (const Case& c : cases) {
        // Messages of the previous case must not count, because the checks below expect exactly
        // one or none.
        debug.clear();
        EnumContent e;
        e.enumerators = c.list;
        e.BuildReverseTable();
        EXPECT_EQ(e.ReverseTableSize(), c.tableSize);
        EXPECT_EQ(e.HasReverseTable(), c.tableSize != 0);
        if (c.text) {
            ASSERT_EQ(debug.size(), 1u);
            EXPECT_EQ(debug[0], "Failed in building the reverse ENUM talbe(BIG)! Entries over 65535!\n");
        } else {
            EXPECT_TRUE(debug.empty());
        }
    }
    SetDebugOutputSink({});
    // Without a table the list still answers.
    EnumContent big;
    big.enumerators = {{"BIG", 65536}};
    big.BuildReverseTable();
    std::string name;
    EXPECT_TRUE(big.GetName(65536, name));
}

TEST(EnumTable, FindValueSearchesAllEnumerations) {
    TargetTypeDB db = Loaded(Sample());
    int32_t v = -1;
    EXPECT_TRUE(db.Enums().FindValue("BLUE", v));
    EXPECT_EQ(v, 7);
    EXPECT_FALSE(db.Enums().FindValue("PURPLE", v));
    // The failed search for PURPLE leaves the output at 7, the value of the search before it.
    EXPECT_EQ(v, 7);
    EXPECT_NE(db.Enums().FindEnum("color_enum"), nullptr);
    EXPECT_EQ(db.Enums().FindEnum("color_t"), nullptr); // no alias resolution here
    EXPECT_EQ(db.FindEnum("color_t"), db.Enums().FindEnum("color_enum"));
}

TEST(MessageTable, LocalParamMarkers) {
    MessageTable t;
    FieldFormat normal;
    normal.typeName = "req_struct";
    normal.byteSize = 12;
    // A size of -1 alone does not mean that a message has no parameter. This entry differs from
    // NoLocalParam, so it must still be returned as a normal type.
    FieldFormat minusOneOnly;
    minusOneOnly.byteSize = -1;
    minusOneOnly.alignment = 4;
    t.Insert(1, normal);
    t.Insert(2, MessageTable::NoLocalParam());
    t.Insert(3, minusOneOnly);
    EXPECT_FALSE(t.Insert(1, minusOneOnly)); // the first stays
    ASSERT_NE(t.GetLocalParamType(1), nullptr);
    EXPECT_EQ(t.GetLocalParamType(1)->typeName, "req_struct");
    // Message 2 has an entry and message 4 has none, yet a caller gets null for both and cannot
    // tell them apart through this method.
    EXPECT_EQ(t.GetLocalParamType(2), nullptr);
    EXPECT_EQ(t.GetLocalParamType(3), &t.entries.at(3));
    EXPECT_EQ(t.GetLocalParamType(4), nullptr);
}

TEST(DataFormat, FieldByNameAndPosition) {
    DataFormat d;
    d.fields.resize(3);
    // Two fields share the name a, so the search by name has to return the one at position 0,
    // while the other is still reachable by its position.
    d.fields[0].fieldName = "a";
    d.fields[1].fieldName = "b";
    d.fields[2].fieldName = "a";
    EXPECT_EQ(d.FindField("a"), &d.fields[0]);
    EXPECT_EQ(d.FindField("c"), nullptr);
    EXPECT_EQ(d.GetFieldAt(0), &d.fields[0]);
    EXPECT_EQ(d.GetFieldAt(2), &d.fields[2]);
    EXPECT_EQ(d.GetFieldAt(3), nullptr);
    EXPECT_EQ(d.GetFieldAt(-1), nullptr);
    EXPECT_EQ(DataFormat().GetFieldAt(0), nullptr);
}

TEST(FieldFormat, DimensionsAndDeclaratorSuffix) {
    FieldFormat f;
    f.flags = 0x1u;
    // SetDimensions stores the list and also keeps the number of dimensions in the flags, next to
    // the pointer level set above. The byte size is that of the whole array.
    f.SetDimensions({2, 3});
    f.byteSize = 24;
    EXPECT_EQ(f.GetPointerLevel(), 1u);
    EXPECT_EQ(f.GetDimensionCount(), 2u);
    EXPECT_EQ(f.GetDimension(0), 2);
    EXPECT_EQ(f.GetDimension(1), 3);
    EXPECT_EQ(f.GetDimension(2), -1);
    EXPECT_EQ(f.GetDimension(-1), -1);
    // The old text must be replaced, not appended to.
    std::string text = "junk";
    f.GetDeclaratorSuffix(text);
    EXPECT_EQ(text, "*[2][3]");

    FieldFormat first = f;
    // Dropping a dimension turns the array size into the size of one element: 24 / 2 = 12 for the
    // first dimension, 24 / (2 * 3) = 4 for both. The count in the flags falls along with the
    // list, and the pointer level remains.
    first.DropFirstDimension();
    EXPECT_EQ(first.byteSize, 12);
    EXPECT_EQ(first.dimensions, std::vector<int32_t>{3});
    EXPECT_EQ(first.GetDimensionCount(), 1u);
    FieldFormat all = f;
    all.DropAllDimensions();
    EXPECT_EQ(all.byteSize, 4);
    EXPECT_TRUE(all.dimensions.empty());
    EXPECT_EQ(all.flags, 0x1u);

    FieldFormat plain;
    plain.byteSize = 4;
    plain.DropFirstDimension();
    EXPECT_EQ(plain.byteSize, 4);
    EXPECT_TRUE(plain == FieldFormat(plain));

    FieldFormat zero; // zero dimensions divide by 1
    zero.SetDimensions({0, 5});
    zero.byteSize = 40;
    FieldFormat z1 = zero;
    z1.DropFirstDimension();
    EXPECT_EQ(z1.byteSize, 40);
    FieldFormat z2 = zero;
    // The product 0 * 5 = 0 is replaced by 1 as a whole, so 40 stays 40. Replacing just the zero
    // dimension would give 40 / 5 = 8.
    z2.DropAllDimensions();
    EXPECT_EQ(z2.byteSize, 40);
}

TEST(FieldFormat, HostileRecordsDoNotOverflow) {
    // Count bits without a list, and INT32_MIN / -1.
    FieldFormat f;
    // The flags announce two dimensions while the list is empty. Both are printed as -1, the
    // answer of GetDimension for a missing entry, and dropping one lowers the count but leaves the
    // size at 8.
    f.flags = 0x20;
    f.byteSize = 8;
    std::string text;
    f.GetDeclaratorSuffix(text);
    EXPECT_EQ(text, "[-1][-1]");
    f.DropFirstDimension();
    EXPECT_EQ(f.GetDimensionCount(), 1u);
    EXPECT_EQ(f.byteSize, 8);
    FieldFormat g;
    g.SetDimensions({-1});
    // INT32_MIN / -1 does not fit into 32 bits and is undefined behaviour in C++, so the size must
    // come through unchanged.
    g.byteSize = INT32_MIN;
    g.DropFirstDimension();
    EXPECT_EQ(g.byteSize, INT32_MIN);
    FieldFormat h;
    // 65536 * 65536 is 2 to the power of 32, which leaves 0 in 32 bits. Dividing by that would be
    // a division by zero.
    h.SetDimensions({65536, 65536}); // product wraps to 0: divides by 1
    h.byteSize = 100;
    h.DropAllDimensions();
    EXPECT_EQ(h.byteSize, 100);
}

TEST(FieldFormat, PredicatesAreBitTests) {
    struct Case {
        uint32_t bit;
        bool (FieldFormat::*test)() const;
    };
    const Case cases[] = {
        {1u << 17, &FieldFormat::IsChar},       {1u << 18, &FieldFormat::IsShort},
        {1u << 19, &FieldFormat::IsInt},        {1u << 20, &FieldFormat::IsLong},
        {1u << 21, &FieldFormat::IsLongLong},   {1u << 22, &FieldFormat::IsFloat},
        {1u << 23, &FieldFormat::HasKindBit23}, {1u << 24, &FieldFormat::HasKindBit24},
        {1u << 25, &FieldFormat::IsEnum},       {1u << 26, &FieldFormat::IsStruct},
        {1u << 27, &FieldFormat::IsUnion},      {1u << 28, &FieldFormat::IsTypedef},
        {1u << 31, &FieldFormat::IsUnsigned},
    };
    for (const Case& c : cases) {
        // One record has just the tested bit and the other has every bit but that one. Together
        // they show that a predicate depends on its own bit and ignores the rest.
        FieldFormat on;
        on.flags = c.bit;
        FieldFormat off;
        off.flags = ~c.bit;
        EXPECT_TRUE((on.*c.test)()) << c.bit;
        EXPECT_FALSE((off.*c.test)()) << c.bit;
    }
}

TEST(FieldFormat, BasicKindsUseThePublishedTablesOfTheirProcessor) {
    BasicTypeTables p1 = BasicTypeTables::Defaults();
    // Processor 1 gets a different size and alignment at index 2, the entry for int. If the two
    // processors shared one table, either the 8 expected here or the 4 expected in the cases below
    // would fail.
    p1.I_DataSize[2] = 8;
    p1.I_DataAlign[2] = 8;
    PublishBasicTypes(1, p1);
    BasicTypeTables p0 = BasicTypeTables::Defaults();
    PublishBasicTypes(0, p0);

    // Kinds 5 to 9 repeat kinds 0 to 4 with the unsigned bit added. Kind 7 thus is an unsigned
    // int: bit 31 plus bit 19 gives 0x80080000, and its size comes from index 7 - 5 = 2.
    const FieldFormat u = FieldFormat(7, 1);
    EXPECT_EQ(u.flags, 0x80080000u);
    EXPECT_EQ(u.byteSize, 8);
    EXPECT_EQ(u.alignment, 8);
    struct Case {
        int kind;
        uint32_t flags;
        int32_t size;
    };
    const Case cases[] = {
        {0, 0x20000u, 1},    {1, 0x40000u, 2},    {2, 0x80000u, 4},    {3, 0x100000u, 4},
        {4, 0x200000u, 8},   {5, 0x80020000u, 1}, {6, 0x80040000u, 2}, {7, 0x80080000u, 4},
        {8, 0x80100000u, 4}, {9, 0x80200000u, 8}, {10, 0u, 0},         {-1, 0u, 0},
    };
    for (const Case& c : cases) {
        for (char processor : {char(0), char(5)}) { // any processor but 1 is processor 0
            const FieldFormat f(c.kind, processor);
            EXPECT_EQ(f.flags, c.flags) << c.kind;
            EXPECT_EQ(f.byteSize, c.size) << c.kind;
            EXPECT_TRUE(f.typeName.empty() && f.fieldName.empty() && f.dimensions.empty() && f.offset == 0);
        }
    }
}

TEST(TargetTypeDB, ClearKeepsBasicSettings) {
    TestTypeDb b(1);
    b.SetByteOrder(1).SetIdentifierEnumNames("m", "s", "g");
    b.Struct("s", "int a").Union("u", "int a").Enum("e", "A").Typedef("t", "int").Message(1, "s");
    TargetTypeDB db = Loaded(b);
    db.Clear();
    EXPECT_TRUE(db.Structs().empty() && db.Unions().empty());
    EXPECT_TRUE(db.Enums().enums.empty() && db.Enums().enumerators.empty());
    EXPECT_TRUE(db.Typedefs().Entries().empty() && db.Messages().entries.empty());
    // The processor was 1 and the names were set before Clear, so both are reset with the content.
    // The byte order and the size table describe the basic types and survive.
    EXPECT_EQ(db.ProcessorKind(), 0);
    EXPECT_EQ(db.ModuleTypeEnumName(), "");
    EXPECT_EQ(db.BasicTypes().byteOrder, 1);
    EXPECT_EQ(db.BasicTypes().I_DataSize[4], 8);
}

TEST(TargetTypeDB, CopiesAreDeepAndStartWithEmptyCaches) {
    TargetTypeDB db = Loaded(Sample());
    // This fills the cache of the original before copying. A cache copied along with the content
    // would hand out pointers into the original, which the check for different pointers below
    // would reveal.
    db.FindStruct("hdr_t", true);
    TargetTypeDB copy = db;
    EXPECT_TRUE(copy == db);
    const DataFormat* mine = copy.FindStruct("hdr_t", true);
    ASSERT_NE(mine, nullptr);
    EXPECT_NE(mine, db.FindStruct("hdr_t", true));
    db.Clear();
    // The original is empty now, and the pointer from the copy must still be the right answer.
    EXPECT_EQ(copy.FindStruct("hdr_t", true), mine);
}

TEST(TargetTypeDB, LookupsFromManyThreadsAgree) {
    // Cached and uncached lookups of two databases from several threads at
    // once (the sanitizer builds check the locking).
    TestTypeDb a(0), b(1);
    for (int i = 0; i < 50; ++i) {
        a.Struct("s" + std::to_string(i), "int a");
        b.Struct("s" + std::to_string(i), "int a; int b");
        a.Typedef("t" + std::to_string(i), "s" + std::to_string(i));
        b.Typedef("t" + std::to_string(i), "s" + std::to_string(i));
    }
    TargetTypeDB dbA = Loaded(a), dbB = Loaded(b);
    // Changed content: the threads race to rebuild the lookup indexes.
    dbA.InsertStruct("extra", DataFormat());
    dbB.MutableTypedefs().Insert("extra_t", FieldFormat());
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // The thread number is captured by value because the loop goes on changing it while the
        // thread runs.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round) {
                // Numbers run from 0 to 59 but aliases exist up to 49, so ten of the sixty names
                // are misses that must stay misses.
                const std::string n = std::to_string((round + t) % 60);
                const TargetTypeDB& db = (round + t) % 2 ? dbA : dbB;
                const size_t fields = &db == &dbA ? 1 : 2;
                // Round and thread number choose the database, the round alone chooses the cache.
                // Thread 0 asks dbA in odd rounds, with the cache; thread 1 asks it in even
                // rounds, without. Both kinds of lookup therefore meet on one database.
                const DataFormat* s = db.FindStruct("t" + n, (round & 1) != 0);
                const bool exists = (round + t) % 60 < 50;
                if ((s != nullptr) != exists || (s && s->fields.size() != fields))
                    ++wrong;
                if ((db.Typedefs().Resolve("t" + n, (round & 2) != 0) != nullptr) != exists)
                    ++wrong;
                if (db.GetMsgTypeEnum() != nullptr)
                    ++wrong;
            }
        });
    }
    // The threads use locals of this test by reference, so they have to end before the counter is
    // read and before the databases are destroyed.
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0);
}
