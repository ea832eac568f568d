#include <gtest/gtest.h>

#include "ByteStream.h"

TEST(ByteStream, WriterLayoutIsLittleEndianByteForByte) {
    ByteWriter w;
    w.U8(0x01);
    w.U16(0x0302);
    w.U32(0x07060504);
    w.U64(0x0f0e0d0c0b0a0908ull);
    w.I32(-2);
    const std::vector<uint8_t> expect{1,  2,  3,  4,  5,  6,    7,    8,    9,   10,
                                      11, 12, 13, 14, 15, 0xfe, 0xff, 0xff, 0xff};
    EXPECT_EQ(w.Buffer(), expect);
    ByteReader r(w.Buffer());
    EXPECT_EQ(r.U8(), 1);
    EXPECT_EQ(r.U16(), 0x0302);
    EXPECT_EQ(r.U32(), 0x07060504u);
    EXPECT_EQ(r.U64(), 0x0f0e0d0c0b0a0908ull);
    EXPECT_EQ(r.I32(), -2);
    EXPECT_TRUE(r.Ok());
    EXPECT_TRUE(r.AtEnd());
}

TEST(ByteStream, ShortReadFailsAndStaysFailed) {
    const uint8_t data[3] = {1, 2, 3};
    ByteReader r(data, sizeof data);
    EXPECT_EQ(r.U16(), 0x0201);
    EXPECT_EQ(r.U32(), 0u) << "only one byte left";
    EXPECT_TRUE(r.Failed());
    EXPECT_EQ(r.U8(), 0) << "a failed reader yields zeros";
    EXPECT_EQ(r.Remaining(), 0u);
    uint8_t out[4] = {9, 9, 9, 9};
    EXPECT_FALSE(r.Bytes(out, 4));
    EXPECT_EQ(out[0], 0);
}

TEST(ByteStream, HostileLengthNeverOverflows) {
    const uint8_t data[8] = {};
    ByteReader r(data, sizeof data);
    r.Skip(4);
    EXPECT_FALSE(r.Need(SIZE_MAX - 2));
    EXPECT_TRUE(r.View(SIZE_MAX).empty());
    EXPECT_TRUE(r.Failed());
}

TEST(ByteStream, PatchAndFloats) {
    ByteWriter w;
    w.U32(0);
    w.F32(1.5f);
    w.F64(-2.25);
    w.PatchU32(0, 0xdeadbeef);
    ByteReader r(w.Buffer());
    EXPECT_EQ(r.U32(), 0xdeadbeefu);
    EXPECT_EQ(r.F32(), 1.5f);
    EXPECT_EQ(r.F64(), -2.25);
}
