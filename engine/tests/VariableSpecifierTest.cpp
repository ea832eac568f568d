// Variable specifiers, typed copies and the kind conversions of typed values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "LumbrixTran.h"
#include "TestTargetDb.h"
#include "TypedValue.h"

namespace {

// Fixture with an engine that knows a few small structures and three global variables. gtest
// builds a new fixture object for every test, so nothing stored in the engine carries over between
// tests.
class VariableSpecifierTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestTargetDb db;
        // The explicit offsets leave gaps, such as Q_t.a at 8 behind a 4-byte k. A resolver that
        // added up field sizes would therefore return a wrong offset.
        db.Declare({
            {TestDecl::Struct, "A_t", "int x @ 0; int b @ 4"},
            {TestDecl::Struct, "Q_t", "int k @ 0; struct A_t a @ 8"},
            {TestDecl::Struct, "P_t", "int z @ 0; struct Q_t *q @ 12; int n @ 16"},
            {TestDecl::Struct, "V_t", "int z @ 0; int a @ 4; struct A_t s @ 8; int arr[4] @ 16"},
            {TestDecl::Typedef, "Vp_t", "struct V_t *"},
            {TestDecl::Struct, "W_t", "Vp_t vp @ 0; int a[2] @ 8"},
            {TestDecl::Global, "v", "V_t id=11"},
            {TestDecl::Global, "p", "P_t id=12"},
            {TestDecl::Global, "w", "W_t id=13"},
        });
        // A failed ASSERT in SetUp keeps the test body from running, so no test works on a
        // half-loaded database.
        ASSERT_TRUE(db.LoadInto(engine.primaryDb, nullptr, &engine.globalVariables));
    }
    LumbrixTran engine;
};

} // namespace

TEST_F(VariableSpecifierTest, SpecifierTable) {
    struct Case {
        std::string variable;
        std::string specifier;
        // 1 where "->" directly follows the bare variable name, otherwise 0. "v[3]->a" also gives
        // 0, because there the hop goes into the pointer list instead.
        int type;
        int size;
        // Counted from the target of the last recorded pointer hop, or from the variable's start
        // when the list is empty.
        int offset;
        // One offset per recorded hop, telling where the pointer is found. "p.q->a.b" reads q at
        // 12 in P_t, then continues at 8 + 4 in Q_t.
        std::vector<int32_t> pointers;
    };
    const Case cases[] = {
        {"v", "v.a", 0, 4, 4, {}},
        {"v", "v->a", 1, 4, 4, {}},
        {"v", "v.s.b", 0, 4, 12, {}},
        {"v", "v.arr[2]", 0, 4, 24, {}},
        {"p", "p->q->a.b", 1, 4, 8 + 4, {12}},
        {"p", "p.q->a.b", 0, 4, 12, {12}},
        // Element 3 of an array of V_t (32 bytes each).
        {"v", "v[3].a", 0, 4, 3 * 32 + 4, {}},
        // Element 3 of an array of 4-byte pointers.
        {"v", "v[3]->a", 0, 4, 4, {12}},
        {"v", "v[1][2,5].a", 0, 4, 7 * 32 + 4, {}},
        // The second bracket lacks its dimension: element 0.
        {"v", "v[1][2].a", 0, 4, 4, {}},
        // A hop through a typedef of a pointer to a structure.
        {"w", "w.vp->s.x", 0, 4, 8, {0}},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    // An element of an array of P_t moves the first pointer offset.
    const int pSize = engine.primaryDb.FindStruct("P_t", false)->byteSize;
    // With S as the stored size of P_t, q of element 2 lies at 2 * S + 12. The final offset stays
    // 12, since it counts inside the Q_t behind the pointer.
    all.push_back({"p", "p[2].q->a.b", 0, 4, 12, {12 + 2 * pSize}});
    for (const Case& c : all) {
        SCOPED_TRACE(c.specifier);
        NamedTypeDef out;
        // The ASSERT leaves the whole test at the first row that fails to resolve, so the fields
        // of an unfilled result are not compared. The trace names the row.
        ASSERT_TRUE(engine.ResolveVariableSpecifier(c.specifier, c.variable, out));
        EXPECT_EQ(out.id, engine.globalVariables.at(c.variable).id);
        EXPECT_EQ(out.typeCode, c.type);
        EXPECT_EQ(out.byteSize, c.size);
        EXPECT_EQ(out.offset, c.offset);
        EXPECT_EQ(out.pointers, c.pointers);
    }
}

TEST_F(VariableSpecifierTest, RefusedSpecifiers) {
    const std::pair<std::string, std::string> cases[] = {
        {"x", "x.a"},        // unknown variable
        {"v", "v"},          // no field
        {"v", "v.nope"},     // unknown field
        {"v", "v.a->b"},     // a hop through a member that is no pointer
        {"w", "w.a->x"},     // an array of int is no single pointer
        {"v", "v.z.b"},      // a scalar holds no fields
        {"v", "v-a"},        // "-" without ">"
    };
    for (const auto& [variable, specifier] : cases) {
        NamedTypeDef out;
        EXPECT_FALSE(engine.ResolveVariableSpecifier(specifier, variable, out)) << specifier;
    }
    NamedTypeDef out;
    // The same specifier resolves when the variable's type is given, so the null argument alone
    // causes this refusal.
    EXPECT_FALSE(engine.ParseVariableSpecifier("v.a", nullptr, out));
}

TEST(ParseArrayIndex, Brackets) {
    // Later brackets carry "index,dimension" and are folded in from left to right:
    // "v[2][1,3][2,4]" gives (2 * 3 + 1) * 4 + 2 = 30. A dimension in the first bracket changes
    // nothing. No bracket, a non-number or a later bracket without its dimension gives -1, which
    // the resolver test above shows being treated as element 0.
    const std::pair<const char*, int> cases[] = {
        {"v", -1},     {"v[3]", 3},         {"v[3,9]", 3},     {"v[1][2,5]", 7}, {"v[1][2]", -1},
        {"v[x]", -1},  {"v[ 4]", 4},        {"v[2][1,3][2,4]", 2 * 12 + 1 * 4 + 2},
    };
    for (const auto& [head, index] : cases)
        EXPECT_EQ(ParseArrayIndex(head), index) << head;
}

TEST(FieldFormatKind, ByTheTypeBits) {
    // The extra kUnsigned or low bits leave the kind as it is. No type bit at all, or two at once
    // as in the last row, gives 12.
    const std::pair<uint32_t, int> cases[] = {
        {FieldFormat::kChar, 0},
        {FieldFormat::kShort | FieldFormat::kUnsigned, 1},
        {FieldFormat::kInt | 3u, 2},
        {FieldFormat::kLong, 3},
        {FieldFormat::kLongLong, 4},
        {FieldFormat::kFloat, 5},
        {FieldFormat::kKindBit23, 6},
        {FieldFormat::kKindBit24, 7},
        {FieldFormat::kStruct, 8},
        {FieldFormat::kUnion, 9},
        {FieldFormat::kEnum, 10},
        {FieldFormat::kTypedef, 11},
        {0, 12},
        {FieldFormat::kStruct | FieldFormat::kTypedef, 12},
    };
    for (const auto& [flags, kind] : cases) {
        FieldFormat f;
        f.flags = flags;
        EXPECT_EQ(f.GetKind(), kind) << std::hex << flags;
    }
}

// Widening follows the signedness of the source kind, while narrowing keeps the low bits. Int16
// 0xFFFF is -1 and becomes 0xFFFFFFFF as UInt32; UInt64 0x1122334455667788 becomes 0x7788 as
// UInt16.
TEST(TypedValueConversion, KindsWidenAndCut) {
    TypedValue minusOne(TypedValue::kInt16, 0xFFFF);
    minusOne.ConvertKind(TypedValue::kUInt32);
    EXPECT_EQ(minusOne.kind, TypedValue::kUInt32);
    EXPECT_EQ(minusOne.value, 0xFFFFFFFFu);
    TypedValue max8(TypedValue::kUInt8, 255);
    max8.ConvertKind(TypedValue::kInt8);
    EXPECT_EQ(max8.ToInt64(), -1);
    TypedValue wide(TypedValue::kUInt64, 0x1122334455667788u);
    wide.ConvertKind(TypedValue::kUInt16);
    EXPECT_EQ(wide.value, 0x7788u);
    // A kind above 9 reads as 0; converting to one keeps the payload.
    TypedValue odd(TypedValue::kInt32, 5);
    // Set directly, because the odd kind has to be the source here; the next case uses it as the
    // destination.
    odd.kind = 12;
    odd.ConvertKind(TypedValue::kInt32);
    EXPECT_EQ(odd.value, 0u);
    TypedValue keep(TypedValue::kInt32, 7);
    keep.ConvertKind(12);
    EXPECT_EQ(keep.value, 7u);

    // Assign converts to the kind of the target and does not take over that of the source: 0x1FF
    // is cut to 0xFF for UInt8, and Int8 0x80 arrives in Int64 as -128.
    TypedValue target(TypedValue::kUInt8, 0);
    target.Assign(TypedValue(TypedValue::kInt32, 0x1FF));
    EXPECT_EQ(target.kind, TypedValue::kUInt8);
    EXPECT_EQ(target.value, 0xFFu);
    TypedValue signedTarget(TypedValue::kInt64, 0);
    signedTarget.Assign(TypedValue(TypedValue::kInt8, 0x80));
    EXPECT_EQ(signedTarget.ToInt64(), -128);
}

namespace {

class TypedCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestTargetDb db;
        db.Declare({
            {TestDecl::Struct, "pair_t", "unsigned short lo @ 0; unsigned short hi @ 2"},
            {TestDecl::Union, "choice_u", "unsigned int whole @ 0; unsigned char first @ 0"},
            {TestDecl::Typedef, "count_t", "unsigned char"},
            {TestDecl::Struct, "msg_t",
             "unsigned char kind @ 0; count_t n @ 1; union choice_u body @ 4; void *link @ 8; "
             "unsigned char tail[2] @ 16"},
        });
        ASSERT_TRUE(db.LoadInto(engine.primaryDb));
        // Describes the top-level value by hand. The 20 bytes run past tail, which ends at 18, so
        // the last two are padding.
        msg.typeName = "msg_t";
        msg.flags = FieldFormat::kStruct;
        msg.byteSize = 20;
    }
    // Uses one database and one format for both sides. No length is passed along, so both buffers
    // must hold at least msg.byteSize bytes.
    bool Copy(const std::vector<uint8_t>& from, std::vector<uint8_t>& to) {
        return engine.CopyTypedValue(engine.primaryDb, msg, from.data(), engine.primaryDb, msg, to.data());
    }
    LumbrixTran engine;
    FieldFormat msg;
};

} // namespace

TEST_F(TypedCopyTest, FieldsCopiedGapsAndPointersUntouched) {
    const std::vector<uint8_t> from = {1, 9, 0xEE, 0xEE, 0x11, 0x22, 0x33, 0x44, 1, 2, 3, 4,
                                       0xEE, 0xEE, 0xEE, 0xEE, 7, 8, 0xEE, 0xEE};
    // Gaps hold 0xEE in the source and 0xAA in the target, so a plain memory copy of the structure
    // would show up as 0xEE.
    std::vector<uint8_t> to(20, 0xAA);
    ASSERT_TRUE(Copy(from, to));
    // No selection rule: the union's first member; the pointer's bytes stay.
    const std::vector<uint8_t> expected = {1, 9, 0xAA, 0xAA, 0x11, 0x22, 0x33, 0x44, 0xAA, 0xAA,
                                           0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 7, 8, 0xAA, 0xAA};
    EXPECT_EQ(to, expected);
}

TEST_F(TypedCopyTest, UnionMemberChosenBySelector) {
    // The first table says that kind selects the member of body; the second maps a value of kind
    // to a member name.
    engine.unionSelectorTable.insert({"msg_t", {"msg_t", "body", "kind"}});
    engine.unionMemberTable.insert({"msg_t", {"msg_t", "kind", 2, "first"}});
    std::vector<uint8_t> from(20, 0);
    from[4] = 0x11;
    from[5] = 0x22;
    from[6] = 0x33;
    from[7] = 0x44;
    // Kind 2 selects "first" (one byte); kind 5 has no entry: "whole".
    const std::pair<uint8_t, std::vector<uint8_t>> cases[] = {{2, {0x11, 0xAA, 0xAA, 0xAA}},
                                                              {5, {0x11, 0x22, 0x33, 0x44}}};
    for (const auto& [kind, body] : cases) {
        SCOPED_TRACE(int(kind));
        from[0] = kind;
        // A new target for each case, otherwise bytes written for one kind could hide what the
        // other leaves untouched.
        std::vector<uint8_t> to(20, 0xAA);
        ASSERT_TRUE(Copy(from, to));
        EXPECT_EQ(std::vector<uint8_t>(to.begin() + 4, to.begin() + 8), body);
    }
    // A rule naming a member the union lacks fails the copy.
    engine.unionMemberTable.insert({"msg_t", {"msg_t", "kind", 3, "missing"}});
    // This entry shares the key "msg_t" with the one for kind 2, so the table has to keep several
    // entries per key. If it dropped this one, kind 3 would fall back to "whole" and the copy
    // would succeed.
    from[0] = 3;
    std::vector<uint8_t> to(20, 0);
    EXPECT_FALSE(Copy(from, to));
}

TEST_F(TypedCopyTest, DifferentTypesAreRefused) {
    // Flags and size stay equal, so the type name alone makes the two formats differ.
    FieldFormat other = msg;
    other.typeName = "pair_t";
    std::vector<uint8_t> from(20), to(20);
    EXPECT_FALSE(engine.CopyTypedValue(engine.primaryDb, msg, from.data(), engine.primaryDb, other, to.data()));
    // A refused copy must leave no structure behind in the engine.
    EXPECT_EQ(engine.copyStruct, nullptr);
}
