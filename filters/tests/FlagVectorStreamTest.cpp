// The find-option flag vectors in their stream form.
#include <gtest/gtest.h>

#include "FlagVectorStream.h"
#include "HexBytes.h"

namespace {

// Each call serialises into a fresh, growing vector, so an expected value is the whole stream from
// its first byte.
std::vector<uint8_t> FlagsWritten(const std::vector<bool>& flags) {
    std::vector<uint8_t> out;
    ByteWriter w(&out);
    WriteFlagVectorToStream(w, flags);
    return out;
}

TEST(FlagVectorStream, WrittenForms) {
    EXPECT_EQ(FlagsWritten({}), HexBytes("00 00 00 00"));
    // The count takes four bytes, low byte first, then each flag takes a whole byte: three flags
    // give 03 00 00 00 and then 01 00 01, not packed bits.
    EXPECT_EQ(FlagsWritten({true, false, true}), HexBytes("03 00 00 00 01 00 01"));
    // Always appended after what the stream holds, even after a patch
    // went back into it.
    std::vector<uint8_t> out = HexBytes("09 09 09 09 09");
    ByteWriter w(&out);
    // The patch rewrites the first four 09 bytes and leaves the fifth. If it moved the write
    // position, the next vector would land at offset 4 instead of 5.
    w.PatchU32(0, 0);
    // The nesting works because the function returns the writer it was given, so {true} is written
    // before {false}.
    WriteFlagVectorToStream(WriteFlagVectorToStream(w, {true}), {false});
    EXPECT_EQ(out, HexBytes("00 00 00 00 09 01 00 00 00 01 01 00 00 00 00"));
    // A fixed buffer that overflowed takes nothing more.
    uint8_t small[3] = {7, 7, 7};
    ByteWriter fixed(small, sizeof small);
    WriteFlagVectorToStream(fixed, {true});
    EXPECT_TRUE(fixed.Overflowed());
    // An empty vector would still add four count bytes to a working writer, so an unchanged size
    // shows that the write was dropped.
    const size_t dropped = fixed.Size();
    WriteFlagVectorToStream(fixed, {});
    EXPECT_EQ(fixed.Size(), dropped);
}

TEST(FlagVectorStream, ReadEdgeCases) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::vector<bool> before;
        std::vector<bool> after;
        // Bytes used up by the read. A row that fails with 0 here leaves the position unchecked.
        size_t consumed;
        bool good;
    };
    std::vector<uint8_t> ten = HexBytes("0A 00 00 00 00 01 01 01 01 01 01 01 01 01");
    // 00 04 00 00 is 0x400, or 1024, the largest count accepted here. With 1025 the count is
    // consumed and the flags stay as they were.
    std::vector<uint8_t> full = HexBytes("00 04 00 00");
    full.insert(full.end(), 1024, 0);
    std::vector<uint8_t> over = HexBytes("01 04 00 00");
    over.insert(over.end(), 1025, 0);
    const std::vector<bool> eight(8, true);
    // The vector is never resized: surplus flags in the stream are consumed and dropped, and
    // entries past the count keep their values. A flag byte of 05 reads as true, and a negative
    // count reads as no flags without failing the reader.
    const Case cases[] = {
        {"three of eight",
         HexBytes("03 00 00 00 00 05 01"),
         eight,
         {false, true, true, true, true, true, true, true},
         7,
         true},
        {"ten into two", ten, {true, false}, {false, true}, 14, true},
        {"empty form", HexBytes("00 00 00 00"), {true, false}, {true, false}, 4, true},
        {"1024", full, eight, std::vector<bool>(8, false), 1028, true},
        {"1025", over, eight, eight, 4, false},
        {"negative count", HexBytes("FF FF FF FF 00"), {false}, {false}, 4, true},
        {"short count", HexBytes("01 00 00"), {true}, {true}, 0, false},
        {"short flags", HexBytes("03 00 00 00 00 00"), eight, eight, 4, false},
    };
    for (const Case& c : cases) {
        std::vector<bool> flags = c.before;
        ByteReader r(c.bytes);
        ByteReader& same = ReadFlagVectorFromStream(r, flags);
        EXPECT_EQ(&same, &r) << c.what;
        EXPECT_EQ(flags, c.after) << c.what;
        EXPECT_EQ(r.Ok(), c.good) << c.what;
        if (c.good || c.consumed) {
            EXPECT_EQ(r.Position(), c.consumed) << c.what;
        }
    }
    // A failed reader reads nothing.
    auto bytes = HexBytes("01 00 00 00 01");
    ByteReader failed(bytes);
    // The bytes hold one valid true flag, so the failed state alone keeps the position at 0 and
    // the flag false.
    failed.Fail();
    std::vector<bool> flags = {false};
    ReadFlagVectorFromStream(failed, flags);
    EXPECT_EQ(failed.Position(), 0u);
    EXPECT_EQ(flags, std::vector<bool>{false});
}

TEST(FlagVectorStream, RoundTripKeepsSize) {
    const std::vector<bool> stored = {true, false, false, true, true};
    const auto bytes = FlagsWritten(stored);
    std::vector<bool> shorter(3, false), longer(7, true);
    ByteReader a(bytes);
    ReadFlagVectorFromStream(a, shorter);
    ByteReader b(bytes);
    ReadFlagVectorFromStream(b, longer);
    // Both readers reach the end, although one vector has room for three of the five stored flags.
    EXPECT_TRUE(a.AtEnd() && b.AtEnd());
    EXPECT_EQ(shorter, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(longer, (std::vector<bool>{true, false, false, true, true, true, true}));
}

} // namespace
