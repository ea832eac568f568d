// The colour list and the colour swatch, driven headless.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "CColorListCtrl.h"
#include "CColorStatic.h"
#include "FakeControlChooser.h"
#include "QtTestEnvironment.h"

namespace {
// Three rows, each with a text, a value and a colour whose low byte is red. The chooser starts
// without a colour, so a test that sets none plays a user who cancels.
struct ColorListFixture : testing::Test {
    ColorListFixture() {
        list.AddRow("first", 11, 0x0000FF);
        list.AddRow("second", 12, 0x00FF00);
        list.AddRow("third", 13, 0xFF0000);
        list.resize(200, 150);
        list.show();
        QApplication::processEvents();
    }
    void RightClick(int row) {
        QTest::mouseClick(list.viewport(), Qt::RightButton, {},
                          list.visualRect(list.model()->index(row, 0)).center());
    }
    FakeControlChooser chooser;
    CColorListCtrl list;
};

// Rows 0 and 2 are selected and row 1 is left out. The right click lands on a selected row, so the
// selection survives and one chosen colour goes to both rows; the values beside the colours stay.
TEST_F(ColorListFixture, ARightClickRecoloursTheSelectedRows) {
    list.selectRow(0);
    // Adds to the selection; another selectRow would replace row 0.
    list.selectionModel()->select(list.model()->index(2, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    chooser.color = 0x123456;
    RightClick(2);
    EXPECT_EQ(list.GetRowColor(0), 0x123456u);
    EXPECT_EQ(list.GetRowColor(1), 0x00FF00u);
    EXPECT_EQ(list.GetRowColor(2), 0x123456u);
    EXPECT_EQ(list.GetRowValue(2), 13);
    EXPECT_TRUE(list.IsModified());
}

// Opening the chooser is enough to set the modified flag, even when no colour changes.
TEST_F(ColorListFixture, CancellingTheChooserStillMarksTheListModified) {
    list.selectRow(1);
    RightClick(1);
    EXPECT_EQ(chooser.colorCalls, 1);
    EXPECT_EQ(list.GetRowColor(1), 0x00FF00u);
    EXPECT_TRUE(list.IsModified());
}

TEST_F(ColorListFixture, WithoutColourPickARightClickOpensNothing) {
    list.EnableColorPick(false);
    list.selectRow(1);
    RightClick(1);
    EXPECT_EQ(chooser.colorCalls, 0);
    EXPECT_FALSE(list.IsModified());
}

// The swatch sits in a square at the left end of the row, so its centre is half a row height in.
TEST_F(ColorListFixture, RowsShowTheirSwatchFirst) {
    const QImage image = list.grab().toImage();
    const QRect row = list.visualRect(list.model()->index(0, 0));
    const QPoint swatchCentre(row.left() + row.height() / 2, row.center().y());
    EXPECT_EQ(image.pixelColor(list.viewport()->mapTo(&list, swatchCentre)), QColor(255, 0, 0));
}

// Three clicks: one chooses, one is cancelled, one comes with picking off. Only the first calls
// the owner, and only the first two ask the chooser.
TEST(ColorStatic, AClickChoosesTheColourAndTellsTheOwner) {
    FakeControlChooser chooser;
    CColorStatic swatch;
    EXPECT_EQ(swatch.GetColor(), 0xFF0000u);
    // The top byte is dropped: 0xAB123456 is kept as 0x123456.
    swatch.SetColor(0xAB123456);
    EXPECT_EQ(swatch.GetColor(), 0x123456u);
    int changes = 0;
    swatch.SetColorChangedCallback([&] { ++changes; });
    chooser.color = 0x00FF00;
    QTest::mouseClick(&swatch, Qt::LeftButton);
    EXPECT_EQ(swatch.GetColor(), 0x00FF00u);
    chooser.color.reset();
    QTest::mouseClick(&swatch, Qt::LeftButton);
    EXPECT_EQ(swatch.GetColor(), 0x00FF00u);
    EXPECT_EQ(changes, 1);
    swatch.EnableColorPick(false);
    QTest::mouseClick(&swatch, Qt::LeftButton);
    EXPECT_EQ(chooser.colorCalls, 2);
}
} // namespace
