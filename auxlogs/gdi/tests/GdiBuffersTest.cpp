// The pixel buffers of a layer: plain and compressed, from the report in
// memory and from buffer files, with their end rules and truncated input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GDI_Layer_Info.h"
#include "HexBytes.h"
#include "TempDir.h"

namespace {

// Expected pixels are opaque ARGB words. F marks a pixel that no input reached, which is how the
// tests tell a partly read image from a complete one.
constexpr uint32_t W = 0xFFFFFFFF;
constexpr uint32_t B = 0xFF000000;
constexpr uint32_t F = kGdiImageFill;
constexpr uint32_t G80 = 0xFF808080;

GDI_Layer_Info Layer(uint16_t width, uint16_t height, uint8_t format) {
    GDI_Layer_Info l;
    l.width = width;
    l.height = height;
    l.colorFormat = format;
    return l;
}

// The four count bytes say one data byte follows. 0xBF is 10111111 in bits, read from the highest
// down with a set bit white, so three pixels give white, black, white and the other five bits are
// unused. The cursor stops at 4 + 1 = 5, before the marker byte 77.
TEST(GdiPlainBuffer, MonoLayerThreeWideFromOneByte) {
    GDI_Layer_Info l = Layer(3, 1, FORMAT_0);
    const auto bytes = HexBytes("01 00 00 00 | BF | 77");
    ByteReader cursor(bytes);
    ASSERT_TRUE(l.ReadImage(&cursor, 0));
    EXPECT_EQ(*l.sourceImage[0], (GdiImage{W, B, W}));
    EXPECT_EQ(cursor.Position(), 5u);
}

// Three bytes for four pixels is still a success: the fourth pixel keeps the fill and the cursor
// goes to 4 + 3 = 7, following the count and not the image size. Only the slot asked for gets an
// image.
TEST(GdiPlainBuffer, ShortCountLeavesTheFillAndMovesTheCursorByIt) {
    GDI_Layer_Info l = Layer(2, 2, FORMAT_8);
    const auto bytes = HexBytes("03 00 00 00 | 10 20 30 | 99");
    ByteReader cursor(bytes);
    ASSERT_TRUE(l.ReadImage(&cursor, 1));
    EXPECT_EQ(*l.sourceImage[1], (GdiImage{0xFF101010, 0xFF202020, 0xFF303030, F}));
    EXPECT_EQ(cursor.Position(), 7u);
    EXPECT_FALSE(l.sourceImage[0]);
}

// Truncated memory input returns false yet keeps the pixels that were read, so a caller can have
// both a failure and an image. The failure stays in the cursor.
TEST(GdiPlainBuffer, CountPastTheBufferReadsWhatIsThereAndFails) {
    GDI_Layer_Info l = Layer(2, 2, FORMAT_8);
    const auto bytes = HexBytes("04 00 00 00 | 10 20");
    ByteReader cursor(bytes);
    EXPECT_FALSE(l.ReadImage(&cursor, 0));
    ASSERT_TRUE(l.sourceImage[0]);
    EXPECT_EQ(*l.sourceImage[0], (GdiImage{0xFF101010, 0xFF202020, F, F}));
    EXPECT_TRUE(cursor.Failed());
    // Every later buffer of the report fails too.
    EXPECT_FALSE(l.ReadImage(&cursor, 1));
}

// A zero count succeeds, and it also removes an image the slot held before; a null cursor is a
// failure.
TEST(GdiPlainBuffer, ZeroCountIsAnAbsentImage) {
    GDI_Layer_Info l = Layer(2, 2, FORMAT_8);
    l.sourceImage[0] = GdiImage(4, 0);
    const auto bytes = HexBytes("00 00 00 00");
    ByteReader cursor(bytes);
    EXPECT_TRUE(l.ReadImage(&cursor, 0));
    EXPECT_FALSE(l.sourceImage[0]);
    EXPECT_FALSE(l.ReadImage(nullptr, 0));
}

// A group is four bytes, U Y0 V Y1, for two pixels. Three pixels therefore take two groups, 8
// bytes a row and 16 (0x10) in all. U and V at 0x80 carry no colour, so each Y shows directly as a
// grey.
TEST(GdiPlainBuffer, UyvyOddWidthDropsTheLastSecondPixelOfARow) {
    GDI_Layer_Info l = Layer(3, 2, FORMAT_UYVY422);
    // Row 0: grey pair, then Y0 = 0xFF (kept) Y1 = 0 (dropped);
    // row 1: Y0 = 0, Y1 = 0xFF, then Y0 = 0x80.
    const auto bytes = HexBytes("10 00 00 00 | 80 80 80 80 | 80 FF 80 00 | 80 00 80 FF | 80 80 80 00");
    ByteReader cursor(bytes);
    ASSERT_TRUE(l.ReadImage(&cursor, 0));
    EXPECT_EQ(*l.sourceImage[0], (GdiImage{G80, G80, W, B, W, G80}));
}

// The refusal concerns only the image. The plain buffer is passed over to 4 + 2 = 6, and the
// packed one is run through to 6 + 4 + 2 = 12, so a buffer after them would still start at the
// right place. The cursor must stay good, which shows that false came from the size and not from
// the stream.
TEST(GdiPlainBuffer, HostileSizeGetsNoImageButTheCursorMovesOn) {
    GDI_Layer_Info l = Layer(5000, 1, FORMAT_8);
    const auto bytes = HexBytes("02 00 00 00 | 10 20 | 02 00 00 00 | 02 40 | 77");
    ByteReader cursor(bytes);
    EXPECT_FALSE(l.ReadImage(&cursor, 0));
    EXPECT_FALSE(l.sourceImage[0]);
    EXPECT_EQ(cursor.Position(), 6u);
    EXPECT_FALSE(l.ReadPackedImage(&cursor, 1, 1));
    EXPECT_FALSE(l.sourceImage[1]);
    EXPECT_EQ(cursor.Position(), 12u);
    EXPECT_TRUE(cursor.Ok());
}

class GdiBufferFile : public testing::Test {
protected:
    std::string Write(const char* hex) {
        const auto bytes = HexBytes(hex);
        // The counter gives each file its own name, so a test can write several without
        // overwriting one.
        const std::string path = dir_.File("b" + std::to_string(n_++) + ".raw");
        WriteWholeFile(path, std::string(bytes.begin(), bytes.end()));
        return path;
    }
    TempDir dir_;
    int n_ = 0;
};

// A plain file has no count in front; the size comes from the layer, 2 pixels of 2 bytes, and the
// fifth byte is ignored. FF FF gives F8 FC F8 because 5, 6 and 5 bits are shifted up without
// filling the low bits. Unlike the memory form, a short file leaves no image and drops the earlier
// one.
TEST_F(GdiBufferFile, PlainFileNeedsEveryByte) {
    GDI_Layer_Info l = Layer(2, 1, FORMAT_16);
    ASSERT_TRUE(l.ReadImageFile(Write("FF FF 00 F8 | 12"), 0));
    EXPECT_EQ(*l.sourceImage[0], (GdiImage{0xFFF8FCF8, 0xFFF80000}));
    EXPECT_FALSE(l.ReadImageFile(Write("FF FF 00"), 0));
    EXPECT_FALSE(l.sourceImage[0]);
    EXPECT_FALSE(l.ReadImageFile(dir_.File("missing.raw"), 1));
    EXPECT_FALSE(l.ReadImageFile(dir_.Path(), 1)); // a folder
}

// ----------------------------------------------------------- compressed

struct PackedCase {
    const char* what;
    uint16_t width, height;
    uint8_t format;
    uint32_t unit;
    const char* bytes; // T, then the runs, then a marker byte
    bool ok;
    GdiImage image;
    size_t end; // cursor position afterwards
};

// A control byte up to 210 repeats the next unit that many times; above 210 it is followed by that
// value less 210 literal units, so D3 means one and D4 two. The leading count T is in decoded
// bytes, not stream bytes: D2 40 decodes to 210 bytes from two. A stream that ends before T fails
// but keeps its pixels, while an unsupported format still consumes its runs and leaves the fill.
TEST(GdiPackedBuffer, RunsInMemory) {
    std::vector<PackedCase> cases = {
        {"run 0 reads a unit and emits nothing; 211 is one literal unit",
         2,
         1,
         FORMAT_16,
         2,
         "04 00 00 00 | 00 AA BB | D3 FF FF | 01 00 F8 | 77",
         true,
         {0xFFF8FCF8, 0xFFF80000},
         13},
        {"210 repeats one unit 210 times", 15, 14, FORMAT_8, 1, "D2 00 00 00 | D2 40 | 77", true,
         GdiImage(210, 0xFF404040), 6},
        {"255 is 45 literal units", 45, 1, FORMAT_8, 1, nullptr, true, {}, 4 + 1 + 45},
        {"decoding stops when T bytes are decoded",
         4,
         1,
         FORMAT_8,
         1,
         "02 00 00 00 | 02 40 | 02 50",
         true,
         {0xFF404040, 0xFF404040, F, F},
         6},
        {"mono unit gives 8 pixels",
         3,
         3,
         FORMAT_0,
         1,
         "02 00 00 00 | D4 A5 80",
         true,
         {W, B, W, B, B, W, B, W, W},
         7},
        {"uyvy halves make a group",
         3,
         1,
         FORMAT_UYVY422,
         2,
         "08 00 00 00 | D4 80 80 80 80 | 02 80 FF",
         true,
         {G80, G80, 0xFFFFFFFF},
         12},
        {"unsupported format consumes the stream",
         2,
         1,
         7,
         2,
         "04 00 00 00 | 02 12 34 | 77",
         true,
         {F, F},
         7},
        {"run cut short", 4, 1, FORMAT_16, 2, "08 00 00 00 | D4 FF FF 00", false, {0xFFF8FCF8, F, F, F}, 8},
        {"stream ends before T",
         4,
         1,
         FORMAT_16,
         2,
         "08 00 00 00 | 01 FF FF",
         false,
         {0xFFF8FCF8, F, F, F},
         7},
    };
    // The longest literal run is built here: T is 0x2D = 45, the control byte FF means 255 - 210 =
    // 45 units, and the units are 00 to 2C, each a grey of its own value.
    std::string literal45 = "2D 00 00 00 | FF";
    GdiImage image45;
    for (int i = 0; i < 45; ++i) {
        char b[4];
        std::snprintf(b, sizeof b, " %02X", i);
        literal45 += b;
        image45.push_back(0xFF000000u | uint32_t(i) * 0x010101u);
    }
    // Index 2 is the case whose bytes are null, so cases must not be inserted before it without
    // changing this index.
    cases[2].image = image45;
    for (auto& c : cases) {
        const auto bytes = HexBytes(c.bytes ? c.bytes : literal45.c_str());
        ByteReader cursor(bytes);
        GDI_Layer_Info l = Layer(c.width, c.height, c.format);
        EXPECT_EQ(l.ReadPackedImage(&cursor, 0, c.unit), c.ok) << c.what;
        ASSERT_TRUE(l.sourceImage[0]) << c.what;
        EXPECT_EQ(*l.sourceImage[0], c.image) << c.what;
        EXPECT_EQ(cursor.Position(), c.end) << c.what;
        // In the memory form the result and the cursor state must agree: false exactly when the
        // stream ran out.
        EXPECT_EQ(cursor.Failed(), !c.ok) << c.what;
    }
}

// No data is a success without an image, but a unit size of 0 is a failure even when data follows,
// since runs cannot be split into units.
TEST(GdiPackedBuffer, NoUnitSizeOrNoCountMeansNoImage) {
    GDI_Layer_Info l = Layer(2, 1, FORMAT_16);
    const auto zero = HexBytes("00 00 00 00");
    ByteReader c0(zero);
    EXPECT_TRUE(l.ReadPackedImage(&c0, 0, 2));
    EXPECT_FALSE(l.sourceImage[0]);
    const auto some = HexBytes("04 00 00 00 | 02 FF FF");
    ByteReader c1(some);
    EXPECT_FALSE(l.ReadPackedImage(&c1, 0, 0)); // a header without the bytes per pixel
    EXPECT_FALSE(l.sourceImage[0]);
    EXPECT_FALSE(l.ReadPackedImage(nullptr, 0, 2));
}

// The file form carries no T, so it ends when the image is full or when the file ends before a
// control byte; both are successes, and pixels not reached keep the fill. An end inside a unit, as
// in D3 00 with a two-byte unit, fails and discards even the two pixels already decoded.
TEST_F(GdiBufferFile, PackedFileEndRules) {
    struct Case {
        const char* what;
        const char* bytes;
        bool ok;
        GdiImage image; // empty: absent
    };
    const Case cases[] = {
        {"ends exactly after the last unit",
         "02 FF FF | D3 00 F8",
         true,
         {0xFFF8FCF8, 0xFFF8FCF8, 0xFFF80000}},
        {"stops once the image is complete",
         "D5 FF FF 00 F8 00 F8 | 99 99",
         true,
         {0xFFF8FCF8, 0xFFF80000, 0xFFF80000}},
        {"file ends before a control byte", "01 FF FF", true, {0xFFF8FCF8, F, F}},
        {"ends inside a unit", "02 FF FF | D3 00", false, {}},
        {"empty file", "", true, {F, F, F}},
    };
    for (const auto& c : cases) {
        GDI_Layer_Info l = Layer(3, 1, FORMAT_16);
        EXPECT_EQ(l.ReadPackedImageFile(Write(c.bytes), 0, 2), c.ok) << c.what;
        // An absent image differs from an untouched one: the empty file expects three fill pixels,
        // not an empty list.
        if (c.image.empty()) {
            EXPECT_FALSE(l.sourceImage[0]) << c.what;
        } else {
            ASSERT_TRUE(l.sourceImage[0]) << c.what;
            EXPECT_EQ(*l.sourceImage[0], c.image) << c.what;
        }
    }
    GDI_Layer_Info l = Layer(3, 1, FORMAT_16);
    EXPECT_FALSE(l.ReadPackedImageFile(dir_.File("missing.raw"), 0, 2));
    EXPECT_FALSE(l.ReadPackedImageFile(Write("02 FF FF"), 0, 0));
}

TEST_F(GdiBufferFile, PackedMonoFileEndsAtWholeBytes) {
    // 3 x 3 = 9 pixels: the file form ends after 9 / 8 = 1 unit.
    GDI_Layer_Info l = Layer(3, 3, FORMAT_0);
    // A5 supplies eight pixels and the ninth keeps the fill although 80 is still in the file. The
    // memory form above decodes all nine from the same three bytes, because its T of 2 asks for
    // both units.
    ASSERT_TRUE(l.ReadPackedImageFile(Write("D4 A5 | 80"), 0, 1));
    EXPECT_EQ(*l.sourceImage[0], (GdiImage{W, B, W, B, B, W, B, W, F}));
}

} // namespace
