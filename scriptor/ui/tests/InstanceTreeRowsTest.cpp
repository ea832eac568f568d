// The rows of the instance tree list over hand-made images: counted arrays,
// unions by selector and by choice, enumerations, pointers, the message
// rows, and the display formats.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "InstanceTreeRows.h"
#include "LumbrixTran.h"
#include "TestTargetDb.h"

namespace {
// Writes each value low byte first, as the target images hold it: 3 becomes 03 00 00 00. The cast
// to unsigned keeps the shifts well defined for negative values, so -1 gives four bytes of ff.
std::vector<uint8_t> Le32(std::initializer_list<int32_t> values) {
    std::vector<uint8_t> bytes;
    for (int32_t v : values)
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    return bytes;
}

// Two blanks for each level make the nesting part of the compared text, so a row under the wrong
// parent fails a test even when its own text is right.
void DumpRows(const TreeListItem& row, int depth, std::string& out) {
    out += std::string(static_cast<size_t>(depth) * 2, ' ') + row.label + " | " + row.value + (row.red ? " (red)" : "") +
           "\n";
    for (const TreeListItem& child : row.children)
        DumpRows(child, depth + 1, out);
}
std::string Dump(const TreeListItem& root) {
    std::string out;
    DumpRows(root, 0, out);
    return out;
}

PointerBuffer Buffer(const std::string& field, int32_t len, const std::string& ref = "") {
    PointerBuffer b;
    b.ptr_field.fieldName = field;
    b.ptr_field.flags = 1; // one pointer level
    b.len = len;
    b.ref_name = ref;
    // A length of -1 stands with a reference to another instance and has no bytes of its own.
    // Without the check it would turn into a huge unsigned size.
    if (len > 0)
        b.data.assign(static_cast<size_t>(len), 0xAB);
    return b;
}

class InstanceTreeRowsTest : public testing::Test {
protected:
    // Declares the types that the images below are laid out for and fills the engine's tables for
    // choosing union members.
    InstanceTreeRowsTest() {
        TestTypeDb db;
        db.Enum("tl_colour", "TL_RED = 1, TL_GREEN = 2")
            .Struct("tl_array_struct", "int numElements_x; int x[10]")
            .Struct("tl_plain_count_struct", "int numElements; short y[4]")
            .Union("tl_choice_union", "int a; short b; unsigned char c")
            .Struct("tl_union_struct", "int kind; tl_choice_union u")
            .Struct("tl_enum_struct", "enum tl_colour c")
            .Struct("tl_point", "int x")
            .Struct("tl_ptr_struct", "tl_point *p; unsigned char *q; int *r")
            .Typedef("tl_colour_alias", "enum tl_colour")
            .Struct("tl_nested_struct", "tl_point at; tl_colour_alias shade");
        engine.primaryDb = db.Db();
        // Says that the member shown for u in tl_union_struct is chosen by the field kind.
        engine.unionSelectorTable.insert({"tl_union_struct", {"tl_union_struct", "u", "kind"}});
        // A kind of 2 chooses c. A kind of 5 is given a name that the union lacks, and other
        // values have no entry; both of these must fall back to the first member.
        engine.unionMemberTable.insert({"tl_union_struct", {"tl_union_struct", "kind", 2, "c"}});
        engine.unionMemberTable.insert({"tl_union_struct", {"tl_union_struct", "kind", 5, "no_such_member"}});
    }

    // The dialog's type record for an instance of structName.
    static FieldFormat TypeOf(const std::string& structName, int32_t size = 0) {
        // With the default size of 0 no image is too short for its type, so the cases with cut
        // images build rows instead of the error row.
        FieldFormat type;
        type.typeName = structName;
        type.fieldName = structName;
        type.flags = FieldFormat::kStruct;
        type.byteSize = size;
        return type;
    }

    TreeListItem Rows(const std::string& structName, const std::vector<uint8_t>& image,
                      std::vector<PointerBuffer> ptrs = {}, int32_t typeSize = 0) {
        // The image is kept in the fixture because the tests pass snapshot.data again when they
        // change the format or the member. The next call replaces it, so a tree must be finished
        // with before another one is built.
        snapshot.name = "inst";
        snapshot.data = image;
        snapshot.target_ptrs = std::move(ptrs);
        const FieldFormat type = TypeOf(structName, typeSize);
        InstanceRowBuilder rows(&engine.primaryDb, &engine);
        return rows.Build(&snapshot, "inst", &type, snapshot.data);
    }

    LumbrixTran engine;
    InstanceSnapshot snapshot;
};
} // namespace

TEST_F(InstanceTreeRowsTest, GoldenRowsOfHandMadeImages) {
    // A kind of 2 followed by the bytes 41 42 00 00: they read as 0x41 for c, 0x4241 for b and
    // 0x00004241 for a, so the value tells which member was taken.
    std::vector<uint8_t> unionBytes = Le32({2});
    for (uint8_t b : {0x41, 0x42, 0x00, 0x00})
        unionBytes.push_back(b);
    // The count is 3 but four shorts follow; the fourth must not get a row.
    std::vector<uint8_t> shortCount = Le32({3});
    for (uint8_t b : {1, 0, 2, 0, 3, 0, 4, 0})
        shortCount.push_back(b);
    // The array cases show the three limits on the number of element rows: the count field, the
    // declared dimension and the bytes present. A count of 50 stops at the dimension, 10. A count
    // of 7 in an image of 12 bytes stops at 2, since 8 bytes are left after the count and an int
    // takes 4. The array row itself still names the full dimension.
    struct Case {
        const char* what;
        std::string structName;
        std::vector<uint8_t> image;
        std::string rows;
    } cases[] = {
        {"numElements_x = 3 with x[10]", "tl_array_struct", Le32({3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}),
         "inst | \n  tl_array_struct | (struct)\n    numElements_x | 0x00000003\n    x | Array [10]\n"
         "      x[0] | 0x00000001\n      x[1] | 0x00000002\n      x[2] | 0x00000003\n"},
        {"a count of 0 leaves the array row out", "tl_array_struct", Le32({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}),
         "inst | \n  tl_array_struct | (struct)\n    numElements_x | 0x00000000\n"},
        {"a count past the dimension stops at it", "tl_array_struct", Le32({50, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9}),
         "inst | \n  tl_array_struct | (struct)\n    numElements_x | 0x00000032\n    x | Array [10]\n"
         "      x[0] | 0x00000000\n      x[1] | 0x00000000\n      x[2] | 0x00000000\n      x[3] | 0x00000000\n"
         "      x[4] | 0x00000000\n      x[5] | 0x00000000\n      x[6] | 0x00000000\n      x[7] | 0x00000000\n"
         "      x[8] | 0x00000000\n      x[9] | 0x00000009\n"},
        {"a count past the bytes present stops at them", "tl_array_struct", Le32({7, 1, 2}),
         "inst | \n  tl_array_struct | (struct)\n    numElements_x | 0x00000007\n    x | Array [10]\n"
         "      x[0] | 0x00000001\n      x[1] | 0x00000002\n"},
        {"a plain numElements field counts", "tl_plain_count_struct", shortCount,
         "inst | \n  tl_plain_count_struct | (struct)\n    numElements | 0x00000003\n    y | Array [4]\n"
         "      y[0] | 0x0001\n      y[1] | 0x0002\n      y[2] | 0x0003\n"},
        {"the union member the selector names", "tl_union_struct", unionBytes,
         "inst | \n  tl_union_struct | (struct)\n    kind | 0x00000002\n    u | c (union)\n      c | 0x41\n"},
        {"a selector value without a member: the first", "tl_union_struct", Le32({9, 0x4241}),
         "inst | \n  tl_union_struct | (struct)\n    kind | 0x00000009\n    u | a (union)\n"
         "      a | 0x00004241\n"},
        {"a member the union does not have: the first", "tl_union_struct", Le32({5, 1}),
         "inst | \n  tl_union_struct | (struct)\n    kind | 0x00000005\n    u | a (union)\n"
         "      a | 0x00000001\n"},
        {"an enumerator", "tl_enum_struct", Le32({2}),
         "inst | \n  tl_enum_struct | (struct)\n    c | TL_GREEN (enum 2)\n"},
        {"enum 7 has no enumerator", "tl_enum_struct", Le32({7}),
         "inst | \n  tl_enum_struct | (struct)\n    c | Invalid Enum (enum 7)\n"},
        {"a structure and an enumeration through a typedef", "tl_nested_struct", Le32({-1, 1}),
         "inst | \n  tl_nested_struct | (struct)\n    at | (struct)\n      x | 0xffffffff\n"
         "    shade | TL_RED (enum 1)\n"},
        {"an empty image", "tl_enum_struct", {}, "inst | \n  NULL | \n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Dump(Rows(c.structName, c.image)), c.rows) << c.what;
}

TEST_F(InstanceTreeRowsTest, PointerRowsSayWhatTheBuffersHold) {
    // This buffer has bytes, but its type is an alias that cannot be resolved, so the row must say
    // NULL and not give a size.
    PointerBuffer unresolved = Buffer("r", 4);
    unresolved.ptr_field.flags = FieldFormat::kTypedef;
    unresolved.ptr_field.typeName = "no_such_t";
    // The image is all zeros, so the text of the pointer rows has to come from the buffers: p
    // names the instance it refers to, q gives its size of 12, and r cannot be shown.
    const TreeListItem root =
        Rows("tl_ptr_struct", std::vector<uint8_t>(12, 0), {Buffer("p", -1, "pt1"), Buffer("q", 12), unresolved});
    EXPECT_EQ(Dump(root), "inst | \n  tl_ptr_struct | (struct)\n    p | Pointer (MsgInst pt1)\n"
                          "    q | Pointer (Buffer, Size:12)\n    r | Pointer (NULL)\n");
    // Without an instance (only an image) no pointer rows are made.
    const FieldFormat type = TypeOf("tl_ptr_struct");
    InstanceRowBuilder rows(&engine.primaryDb, &engine);
    EXPECT_EQ(Dump(rows.Build(nullptr, "img", &type, snapshot.data)), "img | \n  tl_ptr_struct | (struct)\n");
}

TEST_F(InstanceTreeRowsTest, MessageRowsAreRed) {
    // The count and ten ints make 44 bytes, so an image of 10 bytes is too short and gets a
    // message row instead of a partly filled structure.
    const FieldFormat type = TypeOf("tl_array_struct", 44);
    const std::vector<uint8_t> shortImage(10, 0);
    InstanceRowBuilder rows(&engine.primaryDb, &engine);
    EXPECT_EQ(Dump(rows.Build(nullptr, "m", &type, shortImage)),
              "m | \n  The len of local paramters is too small ! |  (red)\n");
    EXPECT_EQ(Dump(rows.Build(nullptr, "m", nullptr, shortImage)),
              "m | \n  The DataType of this message is not found ! |  (red)\n");
    // The image is too short here as well, but the missing database is reported, since without it
    // no type could be looked up.
    InstanceRowBuilder noDb(nullptr, &engine);
    EXPECT_EQ(Dump(noDb.Build(nullptr, "m", &type, shortImage)), "m | \n  InternalDB is invalid ! |  (red)\n");
}

TEST_F(InstanceTreeRowsTest, DecimalAndCharacterChangeOnlyValueRows) {
    std::vector<uint8_t> image = Le32({2});
    for (uint8_t b : {0x41, 0x42, 0x00, 0x00})
        image.push_back(b);
    TreeListItem root = Rows("tl_union_struct", image);
    // The rows are changed in place from the same image: 0x41 becomes 65, while the structure and
    // union rows have no number to format and keep their text.
    InstanceRowBuilder::SetDisplayFormat(root, kTreeDec, snapshot.data);
    EXPECT_EQ(Dump(root), "inst | \n  tl_union_struct | (struct)\n    kind | 2\n    u | c (union)\n      c | 65\n");
    // A single byte is shown as its character, 0x41 as A. The 4-byte value is shown as its bytes
    // with the highest first, the reverse of their order in the image.
    InstanceRowBuilder::SetDisplayFormat(root, kTreeChar, snapshot.data);
    EXPECT_EQ(Dump(root), "inst | \n  tl_union_struct | (struct)\n    kind | 00 00 00 02 \n    u | c (union)\n"
                          "      c | A\n");

    TreeListItem fixed = Rows("tl_ptr_struct", std::vector<uint8_t>(12, 0), {Buffer("q", 12)});
    const std::string before = Dump(fixed);
    // A pointer row describes its buffer and holds no value from the image, so the format must
    // leave it as it is.
    InstanceRowBuilder::SetDisplayFormat(fixed, kTreeDec, snapshot.data);
    EXPECT_EQ(Dump(fixed), before);
    TreeListItem colour = Rows("tl_enum_struct", Le32({7}));
    // An enumeration row already gives its number in decimal and keeps its text, even when the
    // number has no enumerator.
    InstanceRowBuilder::SetDisplayFormat(colour, kTreeDec, snapshot.data);
    EXPECT_EQ(Dump(colour), "inst | \n  tl_enum_struct | (struct)\n    c | Invalid Enum (enum 7)\n");
}

TEST_F(InstanceTreeRowsTest, ChoosingAnotherUnionMemberReplacesTheChild) {
    std::vector<uint8_t> image = Le32({2});
    for (uint8_t b : {0x41, 0x42, 0x00, 0x00})
        image.push_back(b);
    TreeListItem root = Rows("tl_union_struct", image);
    // Child 0 of the root is the structure row and its child 1 is u, after kind. The reference
    // points into the tree, so the choice below changes the tree itself.
    TreeListItem& unionRow = root.children.at(0).children.at(1);
    ASSERT_EQ(unionRow.label, "u");
    InstanceRowBuilder rows(&engine.primaryDb, &engine);
    // Index 1 is b, and the choice wins over kind, which is still 2 and would select c. The old
    // child is replaced, and b reads the same bytes as a short: 41 42 gives 0x4241.
    ASSERT_TRUE(rows.ChooseUnionMember(unionRow, 1, &snapshot, snapshot.data));
    EXPECT_EQ(Dump(unionRow), "u | b (union)\n  b | 0x4241\n");
    // The union has three members, so 3 is one past the last index and is refused. The next call
    // is refused because its row is a structure and not a union.
    EXPECT_FALSE(rows.ChooseUnionMember(unionRow, 3, &snapshot, snapshot.data));
    EXPECT_FALSE(rows.ChooseUnionMember(root.children.at(0), 0, &snapshot, snapshot.data));
}
