// Structure texts of images: the nested listing, char values, arrays of
// scalars and of structures, and a union's first member.
#include <string>
#include <vector>

#include "InstanceTestDb.h"
#include "InstanceTextForms.h"

TEST(InstanceTextFormsTest, NestedListingInHex) {
    InstanceTestDb t;
    ASSERT_TRUE(t.loaded);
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
    image[0] = 'A';
    image[1] = 0x07;
    image[2] = '\'';
    const int32_t pair = s->FindField("pair")->offset;
    image[pair] = 5;
    image[pair + 2] = 0xFF;
    image[pair + 3] = 0xFF;
    const int32_t two = s->FindField("two")->offset;
    image[two] = 3; // two[0].b
    const int32_t u = s->FindField("u")->offset;
    image[u] = 9;
    std::string out;
    WriteInstanceText(t.pc, "tf_chars_struct", image, 0, false, "  ", out);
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
