#include <gtest/gtest.h>

#include <algorithm>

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

namespace {
// Every kind of field, so that a fixed buffer runs out inside any of them.
void WriteSample(ByteWriter& w) {
    w.U8(0x01);
    w.U16(0x0302);
    w.U32(0x07060504);
    w.U64(0x0f0e0d0c0b0a0908ull);
    w.I16(-3);
    w.Bytes("text", 4);
    w.Bytes(nullptr, 0);
    w.Zeros(3);
    w.F32(1.5f);
    w.I8(-1);
}
} // namespace

// A writer into a fixed buffer lays out the same bytes as one into a vector;
// for a buffer too small it counts every byte, writes nothing past the
// buffer and says it overflowed, at every size.
TEST(ByteStream, FixedBufferWriterMatchesTheVectorWriterOrOverflows) {
    ByteWriter reference;
    WriteSample(reference);
    const std::vector<uint8_t>& expect = reference.Buffer();
    for (size_t capacity = 0; capacity <= expect.size() + 2; ++capacity) {
        // A guard byte after the buffer must stay untouched.
        std::vector<uint8_t> buffer(capacity + 1, 0xAA);
        ByteWriter w(buffer.data(), capacity);
        WriteSample(w);
        EXPECT_EQ(w.Size(), expect.size()) << capacity;
        EXPECT_EQ(buffer[capacity], 0xAA) << capacity;
        if (capacity < expect.size()) {
            EXPECT_TRUE(w.Overflowed()) << capacity;
        } else {
            EXPECT_FALSE(w.Overflowed()) << capacity;
            EXPECT_TRUE(std::equal(expect.begin(), expect.end(), buffer.begin())) << capacity;
        }
    }
}

TEST(ByteStream, FixedBufferPatchStaysInsideWhatWasWritten) {
    uint8_t buffer[9] = {};
    ByteWriter w(buffer, 8);
    w.U32(0);
    w.U16(0);
    w.PatchU32(0, 0xdeadbeef);
    w.PatchU32(3, 0x11111111); // would reach past the six bytes written
    EXPECT_EQ(LoadLe32(buffer), 0xdeadbeefu);
    EXPECT_EQ(buffer[4], 0);
    EXPECT_EQ(buffer[8], 0);
}
