// The snapshot canvas offscreen: its labels, the pixel readout, dragging,
// the frame and "Save as Bitmap...".
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <memory>
#include <string>

#include "CColorStatic.h"
#include "CGDICanvas.h"
#include "DialogTestSupport.h"
#include "GDI_LCD_Info.h"
#include "GDI_Layer_Info.h"
#include "QtTestEnvironment.h"
#include "TempDir.h"

namespace {

// An LCD of 4 x 3 whose composed pixel (x, y) is 0xFF000000 | y << 8 | x,
// stored bottom row first.
std::unique_ptr<GDI_LCD_Info> MakeLcd(uint8_t format = FORMAT_16, uint8_t rotation = 0) {
    auto lcd = std::make_unique<GDI_LCD_Info>();
    lcd->width = 4;
    lcd->height = 3;
    lcd->colorFormat = format;
    lcd->rotation = rotation;
    // Both corners are inclusive, so this region is 2 x 2 pixels.
    lcd->roiX1 = 1, lcd->roiY1 = 0, lcd->roiX2 = 2, lcd->roiY2 = 1;
    lcd->layerCount = 2;
    // Must follow the size and the rotation, from which it derives the effective size the canvas
    // shows.
    lcd->ApplyRotation();
    GdiImage image(12);
    // Row y lands at (2 - y) * 4: pixel (3, 2) is stored at index 3 as 0xFF000203, and the
    // top-left pixel at index 8.
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            image[(2 - y) * 4 + x] = 0xFF000000u | (y << 8) | x;
    lcd->composedImage = image;
    return lcd;
}

// A layer of 2 x 1 at (1, 0) on a 4 x 3 display; both display images hold
// pixel in the layer's rectangle and grey elsewhere.
std::unique_ptr<GDI_Layer_Info> MakeLayer(uint8_t format, uint32_t pixel, bool withImage1 = true) {
    auto l = std::make_unique<GDI_Layer_Info>();
    l->width = 2;
    l->height = 1;
    l->colorFormat = format;
    l->offsetX = 1;
    l->clipX1 = 0, l->clipY1 = 0, l->clipX2 = 1, l->clipY2 = 0;
    l->sourceImage[0] = GdiImage{pixel, pixel};
    // The XOR inverts the colour and keeps the alpha, so 0xFF102030 in image 0 becomes 0xFFEFDFCF
    // in image 1 and a test can tell which image it got.
    if (withImage1)
        l->sourceImage[1] = GdiImage{pixel ^ 0x00FFFFFF, pixel ^ 0x00FFFFFF};
    // The display images are built from the source images and the geometry, so these two calls
    // come last and in this order.
    l->ApplyGeometry(4, 3);
    l->BuildDisplayImages(4, 3, 0x808080);
    return l;
}

std::vector<std::string> Texts(const CGDICanvas& c) {
    std::vector<std::string> out;
    for (QLabel* l : c.Labels())
        out.push_back(l->text().toStdString());
    return out;
}

std::vector<bool> Enabled(const CGDICanvas& c) {
    std::vector<bool> out;
    // Asks for the state relative to the canvas, so a disabled ancestor further up would not
    // affect the result.
    for (QLabel* l : c.Labels())
        out.push_back(l->isEnabledTo(const_cast<CGDICanvas*>(&c)));
    return out;
}

// Answers the next context menu: the first item (true) or Escape.
void AnswerNextMenu(bool choose) {
    // An open menu blocks the test in its own event loop, so the answer is queued before the click
    // that opens it and fires inside that loop.
    QTimer::singleShot(0, [choose] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->actions().value(0)->text(), "Save as Bitmap...");
        EXPECT_EQ(menu->actions().value(0)->data().toInt(), CGDICanvas::ID_SAVE_AS_BITMAP);
        if (choose) {
            // Return triggers the active item, so one has to be made active first.
            menu->setActiveAction(menu->actions().value(0));
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            QTest::keyClick(menu, Qt::Key_Escape);
        }
    });
}

TEST(CGDICanvasTest, LcdLabelsAndReadoutOfTheTopLeftPixel) {
    // 129 is 128 + 1: the 1 reads as a rotation by 90 and the 128 as the mirror bit, which is why
    // all eight labels are enabled below.
    auto lcd = MakeLcd(FORMAT_16, 129);
    auto plain = MakeLcd(FORMAT_16, 0);
    {
        CGDICanvas canvas(lcd.get(), nullptr, 2, false);
        canvas.Create();
        EXPECT_EQ(Texts(canvas),
                  (std::vector<std::string>{"LCD 2", "Width: 4", "Height: 3", "ROI: 1, 0, 2, 1",
                                            "cf: FORMAT_16", "Rotate: 90", "Mirror", "Layer count: 2"}));
        EXPECT_EQ(Enabled(canvas), std::vector<bool>(8, true));
        EXPECT_FALSE(canvas.KeySwatch() || canvas.BackgroundSwatch());
        // Rotated by 90: the image area is 3 x 4; labels below it.
        EXPECT_EQ(canvas.ImageWidth(), 3);
        EXPECT_EQ(canvas.ImageHeight(), 4);
        // The labels begin 5 pixels under an image 4 high, so at y = 9.
        EXPECT_EQ(canvas.Labels()[0]->y(), 4 + 5);
        EXPECT_GE(canvas.NeededSize().height(), canvas.Labels().back()->geometry().bottom() + 10);
    }
    // (One shown window at a time: the offscreen platform routes the
    // pointer to the window under it.)
    CGDICanvas c2(plain.get(), nullptr, 0, false);
    c2.Create();
    c2.show();
    EXPECT_FALSE(c2.Labels()[6]->isEnabledTo(&c2)); // "Mirror" without the mirror bit
    // The image sits one pixel in from the client's corner, so client (1, 1) is pixel (0, 0) and
    // client (4, 3) is pixel (3, 2).
    QTest::mouseMove(&c2, QPoint(1, 1));
    // The top-left pixel is the last row of the bottom-up image.
    EXPECT_EQ(c2.TipText().toStdString(),
              "*Position:(0,0)\r\n*ARGB:(0xFF, 0x00, 0x00, 0x00)\r\n  ori:(0x0000)");
    QTest::mouseMove(&c2, QPoint(4, 3));
    // The original value is 0x0000 although the colour is not black: 2 and 3 are too small to
    // survive the reduction to 6 and 5 bits.
    EXPECT_EQ(c2.TipText().toStdString(),
              "*Position:(3,2)\r\n*ARGB:(0xFF, 0x00, 0x02, 0x03)\r\n  ori:(0x0000)");
    QTest::mouseMove(&c2, QPoint(5, 3)); // outside the image
    EXPECT_EQ(c2.TipText(), QString());
}

TEST(CGDICanvasTest, LayerLabelsAndSwatchRules) {
    auto l = MakeLayer(FORMAT_16, 0xFFF8FCF8);
    l->sourceKeyEnabled = true;
    l->sourceKeyColor = 0xFF112233;
    l->backgroundColor = 0x00445566;
    l->opacity = 77;
    {
        CGDICanvas first(nullptr, l.get(), 5, true);
        first.Create();
        EXPECT_EQ(Texts(first), (std::vector<std::string>{
                                    "Layer 5", "Width: 2", "Height: 1", "Clip: 0, 0, 1, 0", "cf: FORMAT_16",
                                    "Rotate: 0", "Mirror", "Offset: 1, 0", "SrcKey: ", "*ARGB:(0xFF112233)",
                                    "Opacity: 77", "Bg: ", "*ARGB:(0x00445566)"}));
        // Only "Mirror" and "Opacity" are disabled: the rotation has no mirror bit and
        // opacityEnabled is not set, though the opacity value 77 is still displayed.
        EXPECT_EQ(Enabled(first), (std::vector<bool>{true, true, true, true, true, true, false, true, true,
                                                     true, false, true, true}));
        ASSERT_TRUE(first.KeySwatch() && first.BackgroundSwatch());
        // A COLORREF keeps red in its low byte, so 0xFF112233 turns into 0x332211 and the alpha is
        // dropped.
        EXPECT_EQ(first.KeySwatch()->GetColor(), 0x332211u); // as a COLORREF
        EXPECT_EQ(first.BackgroundSwatch()->GetColor(), 0x665544u);
        // Labels right of the image; the swatch level with its label.
        EXPECT_EQ(first.Labels()[0]->x(), 4 + 5);
        EXPECT_EQ(first.Labels()[7]->width(), 80);
        EXPECT_EQ(first.KeySwatch()->y(), first.Labels()[8]->y());
        EXPECT_EQ(first.KeySwatch()->width(), first.Labels()[8]->height());
    }
    // Turns the conditions round for a second canvas that is not the first layer: no source key,
    // opacity on, an unknown format, and a rotation of 130, which is 128 + 2.
    l->sourceKeyEnabled = false;
    l->opacityEnabled = true;
    l->colorFormat = 7;
    l->rotation = 130;
    CGDICanvas later(nullptr, l.get(), 6, false);
    later.Create();
    const auto texts = Texts(later);
    EXPECT_EQ(texts[4], "cf: 7 (unsupported)");
    EXPECT_EQ(texts[5], "Rotate: 180");
    // The false entries are the unsupported format, "SrcKey: " and "Bg: "; the two colour texts
    // beside those keep their enabled state even though no swatch is made.
    EXPECT_EQ(Enabled(later), (std::vector<bool>{true, true, true, true, false, true, true, true, false, true,
                                                 true, false, true}));
    EXPECT_FALSE(later.KeySwatch() || later.BackgroundSwatch());
    EXPECT_EQ(CGDICanvas::RotationLabel(4).toStdString(), "Rotate: 4 (unsupported)");
    EXPECT_EQ(CGDICanvas::ColorFormatLabel(8).toStdString(), "cf: FORMAT_24_PARGB");
}

TEST(CGDICanvasTest, LayerReadoutShowsSourceValuesAndNoValueOutside) {
    struct Case {
        uint8_t format;
        uint32_t pixel;
        const char* text;
    };
    // The last part of each text is the colour packed back into the layer's format. For FORMAT_16,
    // 0xF8, 0xFC and 0xF8 become 31, 63 and 31, together 0xFFFF; in UYVY422 two pixels share their
    // chroma, and the readout is N/A.
    const Case cases[] = {
        {FORMAT_8, 0xFF404040, "*Position:(1,0)\r\n*ARGB:(0xFF,0x40,0x40,0x40)\r\n  ori:(0x40)"},
        {FORMAT_16, 0xFFF8FCF8, "*Position:(1,0)\r\n*ARGB:(0xFF,0xF8,0xFC,0xF8)\r\n  ori:(0xFFFF)"},
        {FORMAT_24, 0xFF123456, "*Position:(1,0)\r\n*ARGB:(0xFF,0x12,0x34,0x56)\r\n  ori:(0x123456)"},
        {FORMAT_32_PARGB, 0x80123456, "*Position:(1,0)\r\n*ARGB:(0x80,0x12,0x34,0x56)\r\n  ori:(0x80123456)"},
        {FORMAT_UYVY422, 0xFF808080, "*Position:(1,0)\r\n*ARGB:(0xFF,0x80,0x80,0x80)\r\n  ori:N/A"},
    };
    for (const auto& c : cases) {
        auto l = MakeLayer(c.format, c.pixel);
        CGDICanvas canvas(nullptr, l.get(), 0, true);
        canvas.Create();
        canvas.show();
        // Client (2, 1) is pixel (1, 0), the layer's first pixel.
        QTest::mouseMove(&canvas, QPoint(2, 1));
        EXPECT_EQ(canvas.TipText().toStdString(), c.text) << int(c.format);
        // The layer starts at offset 1, so display column 0 holds only the grey filling and has no
        // source value.
        QTest::mouseMove(&canvas, QPoint(1, 1)); // column 0: outside the layer
        EXPECT_EQ(canvas.TipText().toStdString(), "*Position:(0,0)\r\n*No value!") << int(c.format);
        // Image 1 starts at H + 13.
        QTest::mouseMove(&canvas, QPoint(3, 3 + 13));
        EXPECT_TRUE(canvas.TipText().startsWith("*Position:(2,0)\r\n*ARGB:")) << int(c.format);
    }
}

TEST(CGDICanvasTest, DragIsClampedToTheImage) {
    auto lcd = MakeLcd(FORMAT_32);
    CGDICanvas canvas(lcd.get(), nullptr, 0, false);
    canvas.Create();
    // Enlarged so that a pointer at x = 150 is still over the canvas while far outside the 4 x 3
    // image.
    canvas.resize(200, 200);
    canvas.show();
    QTest::mousePress(&canvas, Qt::LeftButton, Qt::NoModifier, QPoint(3, 2));
    ASSERT_TRUE(canvas.Dragging());
    EXPECT_EQ(canvas.DragStart(), QPoint(2, 1));
    // Client (150, 0) would be pixel (149, -1); each coordinate is clamped by itself, to 3 and to
    // 0.
    QTest::mouseMove(&canvas, QPoint(150, 0));
    EXPECT_EQ(canvas.DragEnd(), QPoint(3, 0)); // x at W - 1, y at 0
    // The corners are sorted for display: a drag from (2, 1) up to (3, 0) is listed as LT(2, 0)
    // and RB(3, 1).
    EXPECT_EQ(canvas.TipText().toStdString(),
              "*Position:(3,0)\r\n*ARGB:(0xFF, 0x00, 0x00, 0x03)\r\n  ori:(0xFF000003)\r\n"
              "*Drag LT(2, 0)\r\n      RB(3, 1)");
    QTest::mouseRelease(&canvas, Qt::LeftButton, Qt::NoModifier, QPoint(150, 0));
    EXPECT_FALSE(canvas.Dragging());
    EXPECT_EQ(canvas.TipText(), QString());

    // A layer canvas drags in image 1 when pressed there.
    auto l = MakeLayer(FORMAT_16, 0xFFF8FCF8);
    CGDICanvas layer(nullptr, l.get(), 0, true);
    layer.Create();
    layer.show();
    QTest::mousePress(&layer, Qt::LeftButton, Qt::NoModifier, QPoint(2, 3 + 13));
    ASSERT_TRUE(layer.Dragging());
    // The drag stays bound to the image it began in, so y = 500 is clamped to row 2 of image 1.
    QTest::mouseMove(&layer, QPoint(2, 500));
    EXPECT_EQ(layer.DragEnd(), QPoint(1, 2));
    QTest::mouseRelease(&layer, Qt::LeftButton, Qt::NoModifier, QPoint(2, 500));
    // No drag where an image is missing.
    auto noImage1 = MakeLayer(FORMAT_16, 0xFFF8FCF8, false);
    CGDICanvas single(nullptr, noImage1.get(), 0, true);
    single.Create();
    single.show();
    QTest::mousePress(&single, Qt::LeftButton, Qt::NoModifier, QPoint(2, 3 + 13));
    EXPECT_FALSE(single.Dragging());
    QTest::mouseRelease(&single, Qt::LeftButton, Qt::NoModifier, QPoint(2, 3 + 13));
}

TEST(CGDICanvasTest, PaintShowsTheImageAndTheFrame) {
    auto lcd = MakeLcd(FORMAT_32);
    CGDICanvas canvas(lcd.get(), nullptr, 0, false);
    canvas.Create();
    canvas.showFrame = 1;
    // A COLORREF again, with red in the low byte.
    canvas.SetFrameColor(0x0000FF); // red
    // grab renders the widget without showing it, and the RGB32 format makes the pixels comparable
    // with qRgb, whose alpha is 255.
    const QImage shot = canvas.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The ROI (1, 0)-(2, 1) framed at client (2, 1)-(3, 2); pixels elsewhere as composed.
    EXPECT_EQ(shot.pixel(2, 1), qRgb(255, 0, 0));
    EXPECT_EQ(shot.pixel(3, 2), qRgb(255, 0, 0));
    // Client (1, 1) and (4, 3) are pixels (0, 0) and (3, 2), both outside the ROI, so they keep
    // their composed colours.
    EXPECT_EQ(shot.pixel(1, 1), qRgb(0, 0, 0));
    EXPECT_EQ(shot.pixel(4, 3), qRgb(0, 2, 3));
}

TEST(CGDICanvasTest, RightClickAtHPlus11PicksImage1AndSavesIt) {
    TempDir dir;
    auto l = MakeLayer(FORMAT_32, 0xFF102030);
    CGDICanvas canvas(nullptr, l.get(), 0, true);
    canvas.Create();
    canvas.show();
    // Escape closes the menu without saving, so this click checks only which image is picked.
    AnswerNextMenu(false);
    QTest::mouseClick(&canvas, Qt::RightButton, Qt::NoModifier, QPoint(2, 3 + 11));
    EXPECT_EQ(canvas.MenuPoint(), QPoint(2, 14));
    // Compares addresses, so it has to be the layer's own image and not an equal copy.
    EXPECT_EQ(canvas.ImageAtMenuPoint(), &*l->displayImage[1]);

    ScriptedChooser chooser;
    const std::string path = dir.File("one.bmp");
    // The file answer and the menu answer are both queued before the click, because the click does
    // not return until the menu and the dialog are done.
    chooser.ThenFile(path);
    AnswerNextMenu(true);
    QTest::mouseClick(&canvas, Qt::RightButton, Qt::NoModifier, QPoint(2, 1));
    EXPECT_EQ(chooser.runs, 1);
    EXPECT_EQ(chooser.lastSuffix, "bmp");
    EXPECT_EQ(chooser.lastFilters, QStringList{"Bitmap file (*.bmp)"});
    EXPECT_EQ(chooser.lastAcceptMode, QFileDialog::AcceptSave);
    QImage saved(QString::fromStdString(path));
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), QSize(4, 3));
    EXPECT_EQ(saved.pixel(1, 0), 0xFF102030u);
    // The alpha is masked out, so only the colour of the filling is compared.
    EXPECT_EQ(saved.pixel(0, 0) & 0xFFFFFF, 0x808080u); // the button face outside the layer

    // Below both images nothing is offered for saving.
    AnswerNextMenu(true);
    // The menu still opens and its item is chosen, but no dialog follows, so the run count stays
    // at 1.
    QTest::mouseClick(&canvas, Qt::RightButton, Qt::NoModifier, QPoint(2, 2 * 3 + 10));
    EXPECT_EQ(chooser.runs, 1);
}

TEST(CGDICanvasTest, SaveAllWritesBothLayerImagesUnderDistinctNames) {
    TempDir dir;
    auto l = MakeLayer(FORMAT_32, 0xFF102030);
    CGDICanvas canvas(nullptr, l.get(), 3, true);
    canvas.Create();
    // The folder is passed without a closing slash here and with one for the LCD below; both must
    // lead to files inside it.
    ASSERT_TRUE(canvas.SaveAll(dir.Path()));
    const QImage image0(QString::fromStdString(dir.File("Layer_3.bmp")));
    const QImage image1(QString::fromStdString(dir.File("Layer_3_1.bmp")));
    ASSERT_FALSE(image0.isNull() || image1.isNull());
    // The layer covers columns 1 and 2, so (2, 0) is its second pixel, and image 1 holds the
    // inverted colour.
    EXPECT_EQ(image0.pixel(2, 0), 0xFF102030u);
    EXPECT_EQ(image1.pixel(2, 0), 0xFFEFDFCFu);

    auto lcd = MakeLcd(FORMAT_32);
    CGDICanvas lcdCanvas(lcd.get(), nullptr, 1, false);
    lcdCanvas.Create();
    ASSERT_TRUE(lcdCanvas.SaveAll(dir.Path() + "/"));
    const QImage composed(QString::fromStdString(dir.File("LCD_1.bmp")));
    ASSERT_EQ(composed.size(), QSize(4, 3));
    // Each pixel encodes its own position, so an image saved upside down or mirrored would fail
    // here.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(composed.pixel(x, y), 0xFF000000u | uint32_t(y << 8) | uint32_t(x));
}

TEST(CGDICanvasTest, FailedSaveSaysSo) {
    // Collects the message box texts, so the failure message can be checked without anyone closing
    // a box.
    RecordedBoxes boxes;
    auto lcd = MakeLcd(FORMAT_32);
    CGDICanvas canvas(lcd.get(), nullptr, 1, false);
    canvas.Create();
    EXPECT_FALSE(canvas.SaveBitmap("/nonexistent-folder/x.bmp", *lcd->composedImage));
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"Failed to save as bitmap file."});
}

TEST(CGDICanvasTest, EmptyCanvasOffersNothing) {
    // With neither an LCD nor a layer, the mouse events below must pass without starting a drag.
    CGDICanvas canvas(nullptr, nullptr, 0, false);
    canvas.Create();
    canvas.show();
    EXPECT_TRUE(canvas.Labels().empty());
    QTest::mouseMove(&canvas, QPoint(1, 1));
    QTest::mousePress(&canvas, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    EXPECT_FALSE(canvas.Dragging());
    // Nothing has to be written, so saving succeeds even though the folder does not exist.
    EXPECT_TRUE(canvas.SaveAll("/nonexistent-folder"));
}

} // namespace
