// The snapshot layer view offscreen: canvas rows, the frame check box,
// scrolling by pages of 5, the JPEG mode's size rule and saving.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QScrollBar>

#include <filesystem>
#include <memory>
#include <string>

#include "CGDICanvas.h"
#include "CGDILayerView.h"
#include "QtTestEnvironment.h"
#include "TempDir.h"

namespace {

// One LCD of 4 x 3 listing layer 0 and an id that names no layer.
GdiSnapshotImages Snapshot(uint32_t lcdHeight = 3) {
    GdiSnapshotImages s;
    auto layer = std::make_unique<GDI_Layer_Info>();
    layer->width = 2;
    layer->height = 1;
    layer->colorFormat = FORMAT_32;
    layer->sourceImage[0] = GdiImage{0xFF112233, 0xFF445566};
    auto lcd = std::make_unique<GDI_LCD_Info>();
    lcd->width = 4;
    lcd->height = lcdHeight;
    lcd->layerIds = {0, 5};
    // The calls run in a fixed order: the LCD resolves its layers and applies its rotation, the
    // layer then takes the LCD's effective size as input, and Compose comes last, after the
    // layer's display images are built.
    lcd->ResolveLayers({layer.get()});
    lcd->ApplyRotation();
    layer->ApplyGeometry(lcd->effectiveWidth, lcd->effectiveHeight);
    layer->BuildDisplayImages(4, lcdHeight);
    lcd->Compose();
    // Moving the unique_ptr hands over ownership without moving the object, so the raw layer
    // pointer given to ResolveLayers stays valid in the returned snapshot.
    s.lcds.push_back(std::move(lcd));
    s.layers.push_back(std::move(layer));
    return s;
}

TEST(CGDILayerViewTest, OneRowPerLcdWithItsLayerCanvases) {
    CGDILayerView view;
    view.resize(600, 400);
    view.ShowImages(Snapshot(), true);
    const auto& canvases = view.Canvases();
    ASSERT_EQ(canvases.size(), 3u);
    const QRect lcd = canvases[0]->geometry();
    EXPECT_EQ(lcd.left(), 10);
    EXPECT_EQ(lcd.width(), 4 + 50);
    // QRect::bottom() is top plus height minus 1, so the 1 steps just past the box and the 5 is
    // the gap; right() works the same way below.
    EXPECT_EQ(lcd.top(), view.ShowFrameBox()->geometry().bottom() + 1 + 5);
    EXPECT_EQ(canvases[1]->geometry().left(), lcd.right() + 1 + 10);
    EXPECT_EQ(canvases[2]->geometry().left(), canvases[1]->geometry().right() + 1);
    EXPECT_EQ(canvases[1]->Labels()[0]->text().toStdString(), "Layer 0");
    EXPECT_TRUE(canvases[2]->Labels().empty()); // id 5 names no layer: an empty canvas

    view.ShowFrameBox()->setChecked(true);
    for (const auto& c : canvases)
        EXPECT_EQ(c->showFrame, 1);

    view.Clear();
    EXPECT_TRUE(view.Canvases().empty());
}

TEST(CGDILayerViewTest, PageScrollMovesAtMostFive) {
    CGDILayerView view;
    view.resize(300, 100);
    view.ShowImages(Snapshot(200), false);
    QScrollBar* bar = view.VerticalBar();
    // With 5 or less, the first page step could stop at the maximum and say nothing about the page
    // size.
    ASSERT_GT(bar->maximum(), 5);
    EXPECT_EQ(bar->maximum(), view.ContentRect().bottom() + 1 - 100);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(bar->value(), 5);
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST(CGDILayerViewTest, JpegSizeRule) {
    // The smaller ratio wins: 400/800 is below 400/600, so both sides are halved.
    EXPECT_EQ(CGDILayerView::JpegDrawSize({800, 600}, {400, 400}), QSize(400, 300));
    // Both ratios are above 1 here, and the picture keeps its size rather than growing.
    EXPECT_EQ(CGDILayerView::JpegDrawSize({800, 600}, {1000, 700}), QSize(800, 600));
    // Height limits this one: 800 x 500 / 600 is 666.67, and the fraction is dropped.
    EXPECT_EQ(CGDILayerView::JpegDrawSize({800, 600}, {2000, 500}), QSize(666, 500));
}

TEST(CGDILayerViewTest, SaveAllCopiesTheJpegOrWritesTheBitmaps) {
    TempDir dir;
    const std::string jpeg = dir.File("cap.jpg");
    // Text instead of a picture makes the check below one for a byte copy: decoding and encoding
    // again could not give it back.
    ASSERT_TRUE(WriteWholeFile(jpeg, "not really a jpeg"));
    CGDILayerView view;
    view.ShowJpeg(jpeg);
    EXPECT_TRUE(view.JpegMode());
    // isVisibleTo asks whether the box would show if the view did; isVisible would be false
    // anyway, as the view is never shown.
    EXPECT_FALSE(view.ShowFrameBox()->isVisibleTo(&view));
    ASSERT_TRUE(view.SaveAll(dir.File("out")));
    EXPECT_EQ(ReadWholeFile(dir.File("out/cap.jpg")), "not really a jpeg");

    view.Clear();
    view.ShowImages(Snapshot(), false);
    ASSERT_TRUE(view.SaveAll(dir.File("bmp")));
    EXPECT_TRUE(std::filesystem::exists(dir.File("bmp/LCD_0.bmp")));
    EXPECT_TRUE(std::filesystem::exists(dir.File("bmp/Layer_0.bmp")));
    // Snapshot fills only source image 0 of the layer, so one file is expected for it.
    EXPECT_FALSE(std::filesystem::exists(dir.File("bmp/Layer_0_1.bmp")));
}

// Each outcome replaces what the view showed before.
TEST(CGDILayerViewTest, ShowOutcomeReplacesTheView) {
    struct Case {
        const char* what;
        bool jpeg;
        bool shown;
        size_t canvases;
    };
    const Case cases[] = {
        {"screen capture", true, false, 0},
        {"snapshot", false, true, 3},
        {"status only", false, false, 0},
    };
    CGDILayerView view;
    view.resize(600, 400);
    // Two nested loops over three cases give nine ordered pairs, a case followed by itself
    // included, and the one view carries its state from pair to pair.
    for (const Case& first : cases) {
        for (const Case& c : cases) {
            for (const Case* shown : {&first, &c}) {
                GdiShowOutcome outcome;
                outcome.status = shown->what;
                outcome.jpeg = shown->jpeg;
                outcome.jpegPath = shown->jpeg ? "cap.jpg" : "";
                outcome.shown = shown->shown;
                if (shown->shown)
                    outcome.images = Snapshot();
                view.ShowOutcome(std::move(outcome));
            }
            EXPECT_EQ(view.JpegMode(), c.jpeg) << first.what << " then " << c.what;
            EXPECT_EQ(view.JpegPath(), c.jpeg ? "cap.jpg" : "") << first.what << " then " << c.what;
            EXPECT_EQ(view.Canvases().size(), c.canvases) << first.what << " then " << c.what;
            EXPECT_EQ(view.StatusText(), c.what);
        }
    }
}

} // namespace
