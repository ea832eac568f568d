// Rotation, mirror and placement of a layer, its display images, and the
// composition of an LCD from its layers.
#include <gtest/gtest.h>

#include <vector>

#include "GDI_LCD_Info.h"
#include "GDI_Layer_Info.h"

namespace {

constexpr uint32_t kFill = kGdiImageFill;

// A 3 x 2 layer whose pixels are 1..6 (row 0: 1 2 3, row 1: 4 5 6) in image
// 0 and 11..16 in image 1, clip (1, 0, 2, 1), offsets (5, 7).
GDI_Layer_Info Asymmetric(uint8_t rotation) {
    // All pixels differ, so no wrong turn or mirror can give the expected image by chance. The
    // clip includes its end values: columns 1 to 2, rows 0 to 1.
    GDI_Layer_Info l;
    l.width = 3;
    l.height = 2;
    l.clipX1 = 1, l.clipY1 = 0, l.clipX2 = 2, l.clipY2 = 1;
    l.offsetX = 5;
    l.offsetY = 7;
    l.rotation = rotation;
    l.sourceImage[0] = GdiImage{1, 2, 3, 4, 5, 6};
    l.sourceImage[1] = GdiImage{11, 12, 13, 14, 15, 16};
    return l;
}

// Rotation 1 turns clockwise: the left column 1, 4 becomes the top row 4, 1. The layer then sits
// at x = 20 - 7 - 2 = 11 and y = 5, its old x offset. Rotation 2 gives 20 - 5 - 3 = 12 and 30 - 7
// - 2 = 21, rotation 3 gives 7 and 30 - 5 - 3 = 22. Adding 128 mirrors left to right before the
// turn and keeps the position of the plain rotation.
TEST(GdiGeometry, EachRotationAndTheMirrorOfAnAsymmetricImage) {
    struct Case {
        uint8_t rotation;
        uint16_t w, h;
        GdiImage image;
        std::vector<int32_t> clip;
        int32_t x, y;
    };
    // LCD 20 x 30.
    const Case cases[] = {
        {0, 3, 2, {1, 2, 3, 4, 5, 6}, {1, 0, 2, 1}, 5, 7},
        {1, 2, 3, {4, 1, 5, 2, 6, 3}, {0, 1, 1, 2}, 11, 5},
        {2, 3, 2, {6, 5, 4, 3, 2, 1}, {0, 0, 1, 1}, 12, 21},
        {3, 2, 3, {3, 6, 2, 5, 1, 4}, {0, 0, 1, 1}, 7, 22},
        {128, 3, 2, {3, 2, 1, 6, 5, 4}, {0, 0, 1, 1}, 5, 7},
        {129, 2, 3, {6, 3, 5, 2, 4, 1}, {0, 0, 1, 1}, 11, 5},
        {9, 3, 2, {1, 2, 3, 4, 5, 6}, {1, 0, 2, 1}, 5, 7}, // unknown: unrotated
    };
    for (const auto& c : cases) {
        GDI_Layer_Info l = Asymmetric(c.rotation);
        l.ApplyGeometry(20, 30);
        EXPECT_EQ(l.rotatedWidth, c.w) << int(c.rotation);
        EXPECT_EQ(l.rotatedHeight, c.h) << int(c.rotation);
        EXPECT_EQ(*l.sourceImage[0], c.image) << int(c.rotation);
        // Image 1 holds the values of image 0 plus 10, so this checks that both images are turned
        // alike.
        GdiImage second = c.image;
        for (auto& v : second)
            v += 10;
        EXPECT_EQ(*l.sourceImage[1], second) << int(c.rotation);
        EXPECT_EQ((std::vector<int32_t>{l.clipX1, l.clipY1, l.clipX2, l.clipY2}), c.clip) << int(c.rotation);
        EXPECT_EQ(l.positionX, c.x) << int(c.rotation);
        EXPECT_EQ(l.positionY, c.y) << int(c.rotation);
    }
}

// Position and size are worked out without any source image: x = 240 - 3 - 4 = 233 from the LCD
// width, y = 2 from the x offset.
TEST(GdiGeometry, QuarterTurnOnAWideLcd) {
    GDI_Layer_Info l;
    l.width = 10;
    l.height = 4;
    l.offsetX = 2;
    l.offsetY = 3;
    l.rotation = 1;
    l.ApplyGeometry(240, 320);
    EXPECT_EQ(l.rotatedWidth, 4);
    EXPECT_EQ(l.rotatedHeight, 10);
    EXPECT_EQ(l.positionX, 233);
    EXPECT_EQ(l.positionY, 2);
}

TEST(GdiGeometry, PixelsAndContainment) {
    GDI_Layer_Info l = Asymmetric(0);
    l.ApplyGeometry(20, 30);
    uint32_t v = 0;
    EXPECT_TRUE(l.GetPixel(2, 1, v, 0));
    EXPECT_EQ(v, 6u);
    EXPECT_TRUE(l.GetPixel(0, 1, v, 1));
    EXPECT_EQ(v, 14u);
    // Each point lies one step outside the 3 x 2 image. The call returns false but still writes
    // the background, with red and blue swapped from the 0x00BBGGRR order of a Windows colour.
    for (auto [x, y] : std::vector<std::pair<int, int>>{{3, 0}, {0, 2}, {-1, 0}, {0, -1}}) {
        EXPECT_FALSE(l.GetPixel(x, y, v, 0, 0x00C0B0A0));
        EXPECT_EQ(v, 0x00A0B0C0u); // the button face as ARGB, alpha 0
    }
    l.sourceImage[1].reset();
    EXPECT_FALSE(l.GetPixel(0, 0, v, 1));
    EXPECT_FALSE(l.GetPixel(0, 0, v, 2));
    // Contains takes LCD coordinates, unlike GetPixel, which counts from the layer's own corner.
    // The layer at (5, 7) covers x 5 to 7 and y 7 to 8; its right and bottom limits are outside.
    EXPECT_TRUE(l.Contains(5, 7));
    EXPECT_TRUE(l.Contains(7, 8));
    EXPECT_FALSE(l.Contains(8, 7));
    EXPECT_FALSE(l.Contains(5, 9));
    EXPECT_FALSE(l.Contains(4, 7));
}

// The layer is drawn into an image of the display's size at its position, the rest filled with the
// background. Rows are stored from the highest y down, so the layer's second row comes before its
// first.
TEST(GdiGeometry, DisplayImagesAreBottomRowFirst) {
    GDI_Layer_Info l = Asymmetric(0);
    l.offsetX = 1;
    l.offsetY = 1;
    l.sourceImage[1].reset();
    // A marker in the slot without a source image shows whether building touches it.
    l.displayImage[1] = GdiImage{42};
    l.ApplyGeometry(5, 4);
    ASSERT_TRUE(l.BuildDisplayImages(5, 4, 0x00C0B0A0));
    EXPECT_EQ(l.displayWidth, 5);
    EXPECT_EQ(l.displayHeight, 4);
    const uint32_t o = 0x00A0B0C0;
    EXPECT_EQ(*l.displayImage[0], (GdiImage{
                                      o, o, o, o, o, // y = 3
                                      o, 4, 5, 6, o, // y = 2
                                      o, 1, 2, 3, o, // y = 1
                                      o, o, o, o, o, // y = 0
                                  }));
    EXPECT_EQ(*l.displayImage[1], GdiImage{42}); // no source image 1: left alone
    // A layer reaching over the display's left and bottom edges is cut there.
    l.positionX = -1;
    // At (-1, 3) the first column falls off the left and the second row lands on y = 4, below the
    // display. Only 2 and 3 remain, in the row y = 3, which is stored first.
    l.positionY = 3;
    ASSERT_TRUE(l.BuildDisplayImages(3, 4, 0x00C0B0A0));
    EXPECT_EQ(*l.displayImage[0], (GdiImage{2, 3, o, o, o, o, o, o, o, o, o, o}));
    // A refused size also removes the display image of the earlier call.
    EXPECT_FALSE(l.BuildDisplayImages(5000, 4));
    EXPECT_FALSE(l.displayImage[0]);
}

// ---------------------------------------------------------- composition

// A layer of w x 1 at offset x with the given pixels, already placed.
GDI_Layer_Info Strip(uint32_t x, GdiImage pixels, uint8_t format = FORMAT_32) {
    GDI_Layer_Info l;
    l.width = static_cast<uint16_t>(pixels.size());
    l.height = 1;
    l.offsetX = x;
    l.colorFormat = format;
    l.sourceImage[0] = std::move(pixels);
    l.PlaceUnrotated();
    return l;
}

// The LCD holds pointers, so the layers must outlive it. ApplyRotation is called once the size and
// layers are set and before Compose.
GDI_LCD_Info Lcd(uint32_t w, std::vector<GDI_Layer_Info*> layers) {
    GDI_LCD_Info lcd;
    lcd.width = w;
    lcd.height = 1;
    lcd.layers = std::move(layers);
    lcd.ApplyRotation();
    return lcd;
}

// The layer covers x 1 and 2 of four. The background colour keeps its alpha of 0 on both sides,
// while the layer's pixels come out opaque whatever alpha they had, as no opacity is enabled.
TEST(GdiCompose, FirstEntryPaintsItsBackground) {
    GDI_Layer_Info a = Strip(1, {0x00112233, 0x80445566});
    a.backgroundColor = 0x00123456;
    GDI_LCD_Info lcd = Lcd(4, {&a});
    ASSERT_TRUE(lcd.Compose());
    EXPECT_EQ(*lcd.composedImage, (GdiImage{0x00123456, 0xFF112233, 0xFF445566, 0x00123456}));
}

// The key is compared without the alpha byte: 0x12FF0000 and 0x00FF0000 both match and let the
// blue below through, while 0xFFFF0001 differs by one in blue and is painted.
TEST(GdiCompose, SourceKeyLeavesTheLowerLayerWhateverItsAlpha) {
    GDI_Layer_Info a = Strip(0, {0xFF0000FF, 0xFF0000FF, 0xFF0000FF});
    GDI_Layer_Info b = Strip(0, {0x12FF0000, 0x00FF0000, 0xFFFF0001});
    b.sourceKeyEnabled = true;
    b.sourceKeyColor = 0x00FF0000;
    GDI_LCD_Info lcd = Lcd(3, {&a, &b});
    ASSERT_TRUE(lcd.Compose());
    EXPECT_EQ(*lcd.composedImage, (GdiImage{0xFF0000FF, 0xFF0000FF, 0xFFFF0001}));
}

// White is mixed over black, so the result shows the level directly. Alpha 0x80 with opacity 0xFF
// fits a level of 128 x 255 / 256 = 127 and a result of 255 x 127 / 256 = 126 (7E), rounded down.
// For the format without alpha, 255 x 64 / 256 = 63 (3F), although its pixel has alpha FF.
TEST(GdiCompose, OpacityMixesWithTheAlphaOfAlphaFormats) {
    struct Case {
        const char* what;
        uint8_t format;
        uint8_t opacity;
        uint32_t pixel;
        uint32_t result;
    };
    const Case cases[] = {
        {"alpha format: level from alpha x opacity", FORMAT_32, 0xFF, 0x80FFFFFF, 0xFF7E7E7E},
        {"other format: level is the opacity", FORMAT_8, 64, 0xFFFFFFFF, 0xFF3F3F3F},
        {"level 0 leaves the base", FORMAT_32_PARGB, 0xFF, 0x00FFFFFF, 0xFF000000},
    };
    for (const auto& c : cases) {
        GDI_Layer_Info a = Strip(0, {0xFF000000});
        GDI_Layer_Info b = Strip(0, {c.pixel}, c.format);
        b.opacityEnabled = true;
        b.opacity = c.opacity;
        GDI_LCD_Info lcd = Lcd(1, {&a, &b});
        ASSERT_TRUE(lcd.Compose());
        EXPECT_EQ((*lcd.composedImage)[0], c.result) << c.what;
    }
}

// The null entry is skipped but still counts as entry 0, so the layer after it does not become the
// first.
TEST(GdiCompose, NullEntriesAreSkippedAndTheImageIsBottomRowFirst) {
    GDI_Layer_Info a = Strip(1, {0xFF010203});
    GDI_LCD_Info lcd = Lcd(2, {nullptr, &a});
    ASSERT_TRUE(lcd.Compose());
    // a is not entry 0: no background, the fill stays outside it.
    EXPECT_EQ(*lcd.composedImage, (GdiImage{kFill, 0xFF010203}));

    // Two rows are needed to see the order: BB is the lower row and comes first in the composed
    // image.
    GDI_Layer_Info tall;
    tall.width = 1;
    tall.height = 2;
    tall.sourceImage[0] = GdiImage{0xFF0000AA, 0xFF0000BB};
    tall.PlaceUnrotated();
    GDI_LCD_Info two;
    two.width = 1;
    two.height = 2;
    two.layers = {&tall};
    two.ApplyRotation();
    ASSERT_TRUE(two.Compose());
    EXPECT_EQ(*two.composedImage, (GdiImage{0xFF0000BB, 0xFF0000AA}));
}

TEST(GdiCompose, HostileLcdSizeGetsNoImage) {
    GDI_LCD_Info lcd = Lcd(5000, {});
    EXPECT_FALSE(lcd.Compose());
    EXPECT_FALSE(lcd.composedImage);
    // A width with the top bit set would be negative as a signed 32-bit number; it must be refused
    // like 5000.
    lcd.width = 0x80000000u;
    lcd.ApplyRotation();
    EXPECT_FALSE(lcd.Compose());
}

} // namespace
