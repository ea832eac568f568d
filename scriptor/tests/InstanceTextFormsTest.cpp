// Structure texts of images: the nested listing, char values, arrays of
// scalars and of structures, and a union's first member.
#include <cstring>
#include <string>
#include <vector>

#include "InstanceTestDb.h"
#include "InstanceTextForms.h"

// Fields of a nested structure are indented by three more blanks than their parent. A structure
// name the database lacks gives a line beginning with # in the output.
TEST(InstanceTextFormsTest, NestedListingInHex) {
    InstanceTestDb t;
    ASSERT_TRUE(t.loaded);
    // Low byte first: 42 is a = 0x2a, and the 1 at offset 4 is s.b, a short. The last two bytes
    // only fill up the structure.
    const std::vector<uint8_t> image = {42, 0, 0, 0, 1, 0, 0, 0};
    std::string out;
    WriteInstanceText(t.pc, "tf_golden_struct", image, 0, true, "   ", out);
    EXPECT_EQ(out, "   a = 0x0000002a;\r\n"
                   "   s = {\r\n"
                   "      b = 0x0001;\r\n"
                   "   };\r\n");
    out.clear();
    WriteInstanceText(t.pc, "no_such_struct", image, 0, true, "   ", out);
    EXPECT_EQ(out, "#Structure Name no_such_struct Error.\r\n");
}

TEST(InstanceTextFormsTest, CharsArraysAndAUnionInDecimal) {
    InstanceTestDb t;
    ASSERT_TRUE(t.loaded);
    const DataFormat* s = t.pc.FindStruct("tf_chars_struct", false);
    ASSERT_NE(s, nullptr);
    std::vector<uint8_t> image(static_cast<size_t>(s->byteSize), 0);
    // The three chars take different ways: 'A' is shown as itself, the unprintable 0x07 as a
    // blank, and the single quote as 00.
    image[0] = 'A';
    image[1] = 0x07;
    image[2] = '\'';
    const int32_t pair = s->FindField("pair")->offset;
    // The elements are signed shorts of two bytes, so 5, 0 reads 5 and FF FF reads -1 in the
    // decimal listing.
    image[pair] = 5;
    image[pair + 2] = 0xFF;
    image[pair + 3] = 0xFF;
    const int32_t two = s->FindField("two")->offset;
    image[two] = 3; // two[0].b
    const int32_t u = s->FindField("u")->offset;
    image[u] = 9;
    std::string out;
    WriteInstanceText(t.pc, "tf_chars_struct", image, 0, false, "  ", out);
    // The uneven indents around the braces of two and the gap after "u." are part of the format
    // and are compared exactly.
    EXPECT_EQ(out, "  c1 = A;\r\n"
                   "  c2 =  ;\r\n"
                   "  c3 = 00;\r\n"
                   "  pair = {\r\n"
                   "  5,\r\n"
                   "  -1,\r\n"
                   "  };\r\n"
                   "  two = {\r\n"
                   " {\r\n"
                   "      b = 3;\r\n"
                   "      c = 0;\r\n"
                   "       },\r\n"
                   " {\r\n"
                   "      b = 0;\r\n"
                   "      c = 0;\r\n"
                   "       },\r\n"
                   "  };\r\n"
                   "  u.  as_int = 9;\r\n");
}

// The engine's selection tables choose a union's member by the value of a
// selector field of the enclosing structure; without an entry for that
// value, or for a member the union lacks, the first member shows.
TEST(InstanceTextFormsTest, UnionMemberChosenBySelector) {
    InstanceTestDb t;
    ASSERT_TRUE(t.loaded);
    // Both tables are keyed by the enclosing structure. The first says that kind decides about u,
    // the second which member a value of kind stands for: 2 means as_bytes, and 3 a name the union
    // doesn't have.
    UnionSelectorTable selectors{{"tf_sel_struct", {"tf_sel_struct", "u", "kind"}}};
    UnionMemberTable members{{"tf_sel_struct", {"tf_sel_struct", "kind", 2, "as_bytes"}},
                             {"tf_sel_struct", {"tf_sel_struct", "kind", 3, "missing"}}};
    TextFormOptions options;
    // The options only point to the tables, which must therefore outlive the calls that use them.
    options.unionSelectors = &selectors;
    options.unionMembers = &members;
    const DataFormat* s = t.pc.FindStruct("tf_sel_struct", false);
    ASSERT_NE(s, nullptr);
    std::vector<uint8_t> image(static_cast<size_t>(s->byteSize), 0);
    // The union's bytes stay 09 00 00 00 in each case, so only the chosen member changes the
    // listing: four separate bytes or the int 9.
    image[s->FindField("u")->offset] = 9;
    const struct {
        uint8_t kind;
        std::string listing;
    } cases[] = {
        {2, "   kind = 0x02;\r\n   u.   as_bytes = {\r\n  0x09,\r\n  0x00,\r\n  0x00,\r\n  0x00,\r\n  };\r\n"},
        {5, "   kind = 0x05;\r\n   u.   as_int = 0x00000009;\r\n"},
        {3, "   kind = 0x03;\r\n   u.   as_int = 0x00000009;\r\n"},
    };
    for (const auto& c : cases) {
        // kind is the first field, so it lies at offset 0.
        image[0] = c.kind;
        std::string out;
        WriteInstanceText(t.pc, "tf_sel_struct", image, 0, true, "   ", out, options);
        EXPECT_EQ(out, c.listing) << int(c.kind);
    }
    // Without the tables: the first member.
    image[0] = 2;
    std::string out;
    WriteInstanceText(t.pc, "tf_sel_struct", image, 0, true, "   ", out);
    EXPECT_EQ(out, "   kind = 0x02;\r\n   u.   as_int = 0x00000009;\r\n");
}

// Pointer fields of an image the library decoded show the bytes behind
// them, counted by their siblings; other images leave them out.
TEST(InstanceTextFormsTest, PointerFieldsOfDecodedImages) {
    InstanceTestDb t;
    ASSERT_TRUE(t.loaded);
    const DataFormat* s = t.pc.FindStruct("vt_counted_struct", false);
    ASSERT_NE(s, nullptr);
    const std::vector<uint8_t> data = {0xaa, 0xbb, 0xcc};
    std::vector<uint8_t> image(static_cast<size_t>(s->byteSize), 0);
    // The two possible counts differ on purpose: two bytes listed mean that no_data was used,
    // three would mean dataLen.
    image[s->FindField("no_data")->offset] = 2;
    image[s->FindField("dataLen")->offset] = 3;
    const uint8_t* address = data.data();
    // The image holds a real host address, which fits because InstanceTestDb gives the PC layout
    // host-sized pointers by default. The vector data must stay alive and unmoved while the text
    // is written.
    std::memcpy(image.data() + s->FindField("data")->offset, &address, sizeof address);
    TextFormOptions decoded;
    decoded.decodedImage = true;
    std::string out;
    WriteInstanceText(t.pc, "vt_counted_struct", image, 0, true, " ", out, decoded);
    EXPECT_EQ(out, " no_data = 0x02;\r\n"
                   " dataLen = 0x03;\r\n"
                   " data = { 0xaa, 0xbb,  };\r\n"
                   " p = { #Can't get the address of the pointer buffer p\n };\r\n"
                   " no_p = 0x00;\r\n");
    out.clear();
    WriteInstanceText(t.pc, "vt_counted_struct", image, 0, true, " ", out);
    EXPECT_EQ(out, " no_data = 0x02;\r\n dataLen = 0x03;\r\n no_p = 0x00;\r\n");
    // No bytes to show; "octs" without "octetLen".
    image[s->FindField("no_data")->offset] = 0;
    out.clear();
    WritePointerText(t.pc, *s->FindField("data"), *s, image, 0, out);
    EXPECT_EQ(out, "NULL");
    const DataFormat* octs = t.pc.FindStruct("vt_octs_only_struct", false);
    out.clear();
    // octs takes its size from a sibling named octetLen. This structure has none, so a message
    // stands in place of the bytes.
    WritePointerText(t.pc, *octs->FindField("octs"), *octs, std::vector<uint8_t>(8, 0), 0, out);
    EXPECT_EQ(out, "#Can't get the size of the pointer: octetLen, This is not a special pointer!!\r\n");
}
