// The LCD and layer headers in both forms: the length rules, the bytes per
// pixel with and without the target's feature, truncated and null input.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "GDI_LCD_Info.h"
#include "GDI_Layer_Info.h"
#include "HexBytes.h"
#include "TempDir.h"

namespace {

// A FORMAT_16 layer header of length L = 39 (no bytes-per-pixel field).
const char* const kLayer39 =
    "27 00 | 44 33 22 11 | 0A 00 | 04 00 | FF FF 00 00 09 00 03 00 | 02 | 02 00 00 00 | 03 00 00 00 |"
    "FF FF 00 00 | 00 F8 00 00 | 80 | 01 | 01 | 00";

// The same fields with L = 45: the bytes per pixel (2) and five more bytes.
const char* const kLayer45 =
    "2D 00 | 44 33 22 11 | 0A 00 | 04 00 | FF FF 00 00 09 00 03 00 | 02 | 02 00 00 00 | 03 00 00 00 |"
    "FF FF 00 00 | 00 F8 00 00 | 80 | 01 | 01 | 00 | 02 | EE EE EE EE EE";

// A second header after the first: L = 10, width 7, height 5 only.
const char* const kNextLayer = "0A 00 | 00 00 00 00 | 07 00 | 05 00";

// Joins the hex texts in the given order with nothing between them, so a second header starts
// exactly where the first one's length L ends. The tests rely on this to show that a reader stops
// on the right byte.
std::vector<uint8_t> Cat(std::initializer_list<const char*> parts) {
    std::vector<uint8_t> out;
    for (const char* p : parts) {
        const auto b = HexBytes(p);
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

// Holds the expected fields for both kLayer39 and kLayer45, whose first 39 bytes differ just in
// the length. The bytes per pixel are left to the caller, since that value depends on L and on the
// feature flag.
void ExpectLayerFields(const GDI_Layer_Info& l) {
    // Numbers are little-endian: the bytes 44 33 22 11 give 0x11223344.
    EXPECT_EQ(l.headerWord, 0x11223344u);
    EXPECT_EQ(l.width, 10);
    EXPECT_EQ(l.height, 4);
    // The clip corners are signed 16-bit values, so FF FF reads as -1 and not as 65535.
    EXPECT_EQ(l.clipX1, -1);
    EXPECT_EQ(l.clipY1, 0);
    EXPECT_EQ(l.clipX2, 9);
    EXPECT_EQ(l.clipY2, 3);
    EXPECT_EQ(l.colorFormat, FORMAT_16);
    EXPECT_EQ(l.offsetX, 2u);
    EXPECT_EQ(l.offsetY, 3u);
    EXPECT_EQ(l.backgroundColor, 0xFFF8FCF8u); // 0xFFFF in 5-6-5
    // The raw key 0xF800 has its five red bits set: 31 << 3 = 0xF8, with green and blue 0. The
    // conversion also sets the alpha to FF.
    EXPECT_EQ(l.sourceKeyColor, 0xFFF80000u);
    EXPECT_EQ(l.opacity, 0x80);
    EXPECT_EQ(l.rotation, 1);
    EXPECT_TRUE(l.sourceKeyEnabled);
    EXPECT_FALSE(l.opacityEnabled);
}

// These defaults matter beyond construction: a header that ends early, or whose format has no
// converter, leaves them in place. Both colours start with alpha 0, while converted FORMAT_16
// colours carry alpha FF.
TEST(GdiLayerHeader, NewLayerHasTheDefaults) {
    GDI_Layer_Info l;
    EXPECT_EQ(l.backgroundColor, 0x00FFFFFFu);
    EXPECT_EQ(l.sourceKeyColor, 0x00FF0000u);
    EXPECT_EQ(l.width, 0);
    EXPECT_EQ(l.bytesPerPixel, 0);
    EXPECT_FALSE(l.sourceImage[0] || l.sourceImage[1] || l.displayImage[0] || l.displayImage[1]);
}

// The bytes per pixel lie at offset 39. With the feature the byte is read if L reaches past it,
// and stays 0 if not; without the feature the value comes from the colour format, 2 for FORMAT_16.
// In each case the cursor must end at L, whatever was read before it.
TEST(GdiLayerHeader, BytesPerPixelByLengthAndFeature) {
    struct Case {
        const char* header;
        bool feature;
        uint8_t bytesPerPixel;
        size_t end;
    };
    const Case cases[] = {
        {kLayer39, true, 0, 39},  // the field lies at L: not read
        {kLayer39, false, 2, 39}, // derived from the colour format
        {kLayer45, true, 2, 45},  // read, then 5 bytes skipped
        {kLayer45, false, 2, 45}, // derived, 6 bytes skipped
    };
    for (const auto& c : cases) {
        // The short second header makes a wrong skip visible: one byte too few or too many after
        // the first header would give it a wrong length and size.
        const std::vector<uint8_t> bytes = Cat({c.header, kNextLayer});
        ByteReader cursor(bytes);
        GDI_Layer_Info l;
        ASSERT_TRUE(l.ReadHeader(&cursor, c.feature));
        ExpectLayerFields(l);
        EXPECT_EQ(l.bytesPerPixel, c.bytesPerPixel) << c.header << " feature " << c.feature;
        EXPECT_EQ(cursor.Position(), c.end);
        GDI_Layer_Info next;
        ASSERT_TRUE(next.ReadHeader(&cursor, c.feature));
        EXPECT_EQ(next.width, 7);
        EXPECT_EQ(next.height, 5);
        // This holds without the feature too: the value is not derived for a header that stops
        // after its height.
        EXPECT_EQ(next.bytesPerPixel, 0); // ended before offset 38
        EXPECT_EQ(cursor.Position(), c.end + 10);
    }
}

// Offset 18 is the colour format: 2 + 4 + 2 + 2 bytes of length, word, width and height, then 8
// bytes of clip corners.
TEST(GdiLayerHeader, DerivedBytesPerPixelIsOneForOtherFormats) {
    for (uint8_t format : {0, 5, 6, 8}) {
        std::vector<uint8_t> bytes = HexBytes(kLayer39);
        bytes[18] = format;
        ByteReader cursor(bytes);
        GDI_Layer_Info l;
        ASSERT_TRUE(l.ReadHeader(&cursor, false));
        // The cast makes a failure print the number; a uint8_t would be streamed as a character.
        EXPECT_EQ(l.bytesPerPixel, 1) << int(format);
    }
}

// The buffer holds all 45 bytes in each case, so L alone sets the limit. A length that ends on a
// field boundary is a normal early end, while one that falls inside a field is a failure with the
// cursor left at that field's start.
TEST(GdiLayerHeader, LengthRulesInMemory) {
    struct Case {
        uint16_t length;
        bool ok;
        size_t end;
        uint8_t colorFormat;
        uint32_t offsetX;
    };
    const Case cases[] = {
        {19, true, 19, FORMAT_16, 0},  // stops before offset x (at L)
        {21, false, 19, FORMAT_16, 0}, // offset x (19..22) cut by L
        {0, true, 2, 0, 0},            // nothing but the length
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes = HexBytes(kLayer45);
        // Writing the low byte is enough because the high byte of the length in kLayer45 is 00;
        // this works for lengths up to 255.
        bytes[0] = static_cast<uint8_t>(c.length);
        ByteReader cursor(bytes);
        GDI_Layer_Info l;
        EXPECT_EQ(l.ReadHeader(&cursor, true), c.ok) << c.length;
        EXPECT_EQ(cursor.Position(), c.end) << c.length;
        EXPECT_EQ(l.colorFormat, c.colorFormat) << c.length;
        EXPECT_EQ(l.offsetX, c.offsetX) << c.length;
        if (c.length > 10) {
            EXPECT_EQ(l.width, 10); // fields before the stop are kept
        }
    }
}

// Here L stays 45 and the data is short. The sizes end before the length, inside the length,
// inside offset x (19..22), right after the bytes per pixel at 39, and one byte before the end of
// the skipped tail. The last two show that missing tail bytes also fail the read.
TEST(GdiLayerHeader, TruncatedOrNullCursorFails) {
    const std::vector<uint8_t> bytes = HexBytes(kLayer45);
    for (size_t size : {size_t{0}, size_t{1}, size_t{20}, size_t{40}, size_t{44}}) {
        ByteReader cursor(bytes.data(), size);
        GDI_Layer_Info l;
        EXPECT_FALSE(l.ReadHeader(&cursor, true)) << size;
        // A failed read must not move the cursor past the data that is there.
        EXPECT_LE(cursor.Position(), size);
    }
    GDI_Layer_Info l;
    EXPECT_FALSE(l.ReadHeader(nullptr, true));
    GDI_LCD_Info lcd;
    EXPECT_FALSE(lcd.ReadHeader(nullptr));
    EXPECT_FALSE(l.ReadHeaderFromFile(nullptr, true));
    EXPECT_FALSE(lcd.ReadHeaderFromFile(nullptr));
}

// Format 7 has no converter, yet the header itself reads successfully: the raw colours FFFF and
// F800 are in the data but do not replace the defaults.
TEST(GdiLayerHeader, UnsupportedFormatKeepsTheDefaultColours) {
    std::vector<uint8_t> bytes = HexBytes(kLayer39);
    bytes[18] = 7;
    ByteReader cursor(bytes);
    GDI_Layer_Info l;
    ASSERT_TRUE(l.ReadHeader(&cursor, true));
    EXPECT_EQ(l.backgroundColor, 0x00FFFFFFu);
    EXPECT_EQ(l.sourceKeyColor, 0x00FF0000u);
}

// The file form: written to a file and read with the file position checked.
class GdiHeaderFile : public testing::Test {
protected:
    // Each call writes the same file name again, so a test that opens twice must close the first
    // handle and clear file_ before the next call; otherwise that handle is lost to TearDown.
    // Building the string from a byte range keeps the zero bytes of the header.
    FILE* Open(const std::vector<uint8_t>& bytes) {
        const std::string path = dir_.File("header.log");
        WriteWholeFile(path, std::string(bytes.begin(), bytes.end()));
        // Binary mode keeps the bytes unchanged and makes ftell a plain byte offset, which the
        // tests compare with L.
        file_ = std::fopen(path.c_str(), "rb");
        return file_;
    }
    // Closes the handle of a test that left one open, also after a failed ASSERT. It runs before
    // the fixture's members are destroyed, so the file is closed while dir_ still exists.
    void TearDown() override {
        if (file_)
            std::fclose(file_);
    }
    TempDir dir_;
    FILE* file_ = nullptr;
};

// Both ways to the bytes per pixel are covered: read from offset 39 with the feature, derived from
// FORMAT_16 without it. Both must give 2 and leave the file at 45, where the next header begins.
TEST_F(GdiHeaderFile, ReadsFieldsAndDropsTrailingBytes) {
    for (bool feature : {true, false}) {
        FILE* f = Open(Cat({kLayer45, kNextLayer}));
        GDI_Layer_Info l;
        ASSERT_TRUE(l.ReadHeaderFromFile(f, feature));
        ExpectLayerFields(l);
        EXPECT_EQ(l.bytesPerPixel, 2);
        EXPECT_EQ(std::ftell(f), 45);
        GDI_Layer_Info next;
        ASSERT_TRUE(next.ReadHeaderFromFile(f, feature));
        EXPECT_EQ(next.width, 7);
        std::fclose(f);
        // Cleared because the handle is already closed; TearDown would otherwise close it a second
        // time.
        file_ = nullptr;
    }
}

// The file form compares L with a field's offset, not with its end. L = 21 is above 19, so offset
// x is read through byte 22 and the position becomes 23; offset y starts at 23, which L does not
// exceed, so it keeps 0. The memory form fails on the same length.
TEST_F(GdiHeaderFile, FieldReadWholeWhenLengthExceedsItsOffset) {
    std::vector<uint8_t> bytes = HexBytes(kLayer45);
    bytes[0] = 21; // cuts offset x, which the file form reads whole
    FILE* f = Open(bytes);
    GDI_Layer_Info l;
    EXPECT_TRUE(l.ReadHeaderFromFile(f, true));
    EXPECT_EQ(l.offsetX, 2u);
    EXPECT_EQ(l.offsetY, 0u);
    EXPECT_EQ(std::ftell(f), 23);
}

// The cuts fall inside the length, the header word (2..5), the background colour (27..30) and the
// tail (40..44). The last one needs the skip to notice the end of the file, as a plain fseek
// beyond it would succeed.
TEST_F(GdiHeaderFile, ShortReadsFail) {
    const std::vector<uint8_t> full = HexBytes(kLayer45);
    for (size_t size : {size_t{1}, size_t{5}, size_t{30}, size_t{42}}) { // 42: inside the trailing bytes
        FILE* f = Open(std::vector<uint8_t>(full.begin(), full.begin() + static_cast<long>(size)));
        GDI_Layer_Info l;
        EXPECT_FALSE(l.ReadHeaderFromFile(f, true)) << size;
        std::fclose(f);
        file_ = nullptr;
    }
}

// An LCD header: 240 x 320, three ids (0, 5, 1), rotation 1, L = 33 with one
// trailing byte.
const char* const kLcd33 =
    "21 00 | F0 00 00 00 | 40 01 00 00 | 03 | 02 | 00 00 00 00 00 00 00 00 EF 00 00 00 3F 01 00 00 | 01 |"
    "00 05 01 | EE";

// The ids start at offset 29, after the length, size, count, format, four region values and
// rotation. Three ids take 29..31, byte 32 is skipped to reach L = 33, and the appended AB must
// remain unread.
TEST(GdiLcdHeader, ReadsIdsAndSkipsToTheLength) {
    const std::vector<uint8_t> bytes = Cat({kLcd33, "AB"});
    ByteReader cursor(bytes);
    GDI_LCD_Info lcd;
    ASSERT_TRUE(lcd.ReadHeader(&cursor));
    EXPECT_EQ(lcd.width, 240u);
    EXPECT_EQ(lcd.height, 320u);
    EXPECT_EQ(lcd.layerCount, 3);
    EXPECT_EQ(lcd.colorFormat, FORMAT_16);
    EXPECT_EQ(lcd.roiX2, 239u);
    EXPECT_EQ(lcd.roiY2, 319u);
    EXPECT_EQ(lcd.rotation, 1);
    EXPECT_EQ(lcd.layerIds, (std::vector<int>{0, 5, 1}));
    EXPECT_EQ(cursor.Position(), 33u);

    GDI_Layer_Info a, b;
    // An id is an index into the list passed in: with two layers, 0 gives a, 1 gives b and 5 gives
    // null. The null entry keeps its place, so layers stays parallel to layerIds. The entries are
    // plain pointers to a and b, which must outlive their use.
    lcd.ResolveLayers({&a, &b});
    EXPECT_EQ(lcd.layers, (std::vector<GDI_Layer_Info*>{&a, nullptr, &b}));
}

// The count still says three, but L = 31 leaves room for the ids at 29 and 30 alone. The shorter
// limit wins and the read succeeds.
TEST(GdiLcdHeader, IdsStopAtTheLength) {
    std::vector<uint8_t> bytes = HexBytes(kLcd33);
    bytes[0] = 31;
    ByteReader cursor(bytes);
    GDI_LCD_Info lcd;
    ASSERT_TRUE(lcd.ReadHeader(&cursor));
    EXPECT_EQ(lcd.layerIds, (std::vector<int>{0, 5}));
    EXPECT_EQ(cursor.Position(), 31u);
}

// Must agree with the memory form on the same bytes, including the stop at 33 before AB.
TEST_F(GdiHeaderFile, LcdFromFile) {
    FILE* f = Open(Cat({kLcd33, "AB"}));
    GDI_LCD_Info lcd;
    ASSERT_TRUE(lcd.ReadHeaderFromFile(f));
    EXPECT_EQ(lcd.layerIds, (std::vector<int>{0, 5, 1}));
    EXPECT_EQ(std::ftell(f), 33);
}

// Rotation 1 swaps the size to 320 x 240 and gives x1 = 319 - 40 = 279 and x2 = 319 - 20 = 299,
// with y taken from the old x. Rotation 2 mirrors both axes: x1 = 239 - 30 = 209. Rotation 3 takes
// x from the old y and y1 = 239 - 30 = 209. The corners change places when mirrored, so the first
// stays the smaller. 129 acts as 1, and 7 as no rotation.
TEST(GdiLcdHeader, RotationSetsEffectiveSizeAndRoi) {
    struct Case {
        uint8_t rotation;
        int32_t w, h, x1, y1, x2, y2;
    };
    const Case cases[] = {
        {0, 240, 320, 10, 20, 30, 40},   {1, 320, 240, 279, 10, 299, 30},   {2, 240, 320, 209, 279, 229, 299},
        {3, 320, 240, 20, 209, 40, 229}, {129, 320, 240, 279, 10, 299, 30}, {7, 240, 320, 10, 20, 30, 40},
    };
    for (const auto& c : cases) {
        GDI_LCD_Info lcd;
        lcd.width = 240;
        lcd.height = 320;
        lcd.roiX1 = 10, lcd.roiY1 = 20, lcd.roiX2 = 30, lcd.roiY2 = 40;
        lcd.rotation = c.rotation;
        lcd.ApplyRotation();
        EXPECT_EQ(lcd.effectiveWidth, c.w) << int(c.rotation);
        EXPECT_EQ(lcd.effectiveHeight, c.h) << int(c.rotation);
        EXPECT_EQ((std::vector<int32_t>{lcd.effRoiX1, lcd.effRoiY1, lcd.effRoiX2, lcd.effRoiY2}),
                  (std::vector<int32_t>{c.x1, c.y1, c.x2, c.y2}))
            << int(c.rotation);
    }
}

} // namespace
