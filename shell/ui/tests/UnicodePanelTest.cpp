/*
 * Checks how raw bytes become text and how the panel showing that text behaves inside a frame. The
 * first test calls the conversion directly with a table of byte strings; the others each build
 * their own DialogFrameRig and work on the frame's panel. They follow the panel from being filled,
 * through docking and resizing, to being hidden and painted. Geometry is read only once the frame
 * has been shown, since the expected positions are worked out from live widget sizes.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QImage>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <cstdint>
#include <vector>

#include "CUnicodePanel.h"
#include "DialogFrameRig.h"
#include "QtTestEnvironment.h"

namespace {
// The length is passed explicitly, so a zero unit in an expected text would be kept rather than
// end it.
QString FromUnits(std::u16string units) {
    return QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size()));
}
} // namespace

TEST(UnicodePanelText, BytesAreLittleEndianUtf16) {
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        // Expected UTF-16 units. The bytes 3D D8 00 DE are the units D83D DE00, which pair up as
        // 0x10000 + 0x3D * 0x400 + 0x200 = U+1F600.
        std::u16string text;
    } cases[] = {
        {"two letters", {0x41, 0x00, 0x42, 0x00}, u"AB"},
        {"odd last byte dropped", {0x41, 0x00, 0x42}, u"A"},
        {"a single byte", {0x41}, u""},
        {"nothing", {}, u""},
        {"beyond the basic plane", {0x3D, 0xD8, 0x00, 0xDE, 0x21, 0x00}, u"\U0001F600!"},
        {"lone high surrogate", {0x3D, 0xD8, 0x41, 0x00}, u"\uFFFDA"},
        {"high surrogate at the end", {0x41, 0x00, 0x3D, 0xD8}, u"A\uFFFD"},
        {"lone low surrogate", {0x00, 0xDE, 0x41, 0x00}, u"\uFFFDA"},
        {"two high surrogates", {0x3D, 0xD8, 0x3D, 0xD8, 0x00, 0xDE}, u"\uFFFD\U0001F600"},
        {"ends at the first zero", {0x41, 0x00, 0x00, 0x00, 0x42, 0x00}, u"A"},
        {"beyond Latin-1", {0x2D, 0x4E, 0x87, 0x65}, u"\u4E2D\u6587"},
    };
    for (const auto& c : cases) {
        // The count is in bytes, not units, which is what lets the table hold odd lengths.
        EXPECT_EQ(Utf16BytesToText(c.bytes.data(), static_cast<int>(c.bytes.size())), FromUnits(c.text))
            << c.what;
    }
    const uint8_t bytes[] = {0x41, 0x00};
    EXPECT_EQ(Utf16BytesToText(nullptr, 4), QString());
    EXPECT_EQ(Utf16BytesToText(bytes, -2), QString());
}

TEST(UnicodePanel, ShowsAFieldWithoutTouchingTheClipboard) {
    DialogFrameRig rig;
    ASSERT_TRUE(rig.ShowAt(1000, 700));
    QClipboard* clipboard = QApplication::clipboard();
    // A marker text, compared again after the last ShowText, so a write to the clipboard by any of
    // the calls between would show.
    clipboard->setText(QStringLiteral("the user's own text"));

    // As the views' "Display Unicode String" does it.
    CUnicodePanel* panel = ShowUnicodePanelBar();
    ASSERT_EQ(panel, rig.frame.UnicodePanel());
    EXPECT_TRUE(panel->isVisible());
    panel->ShowText(std::vector<uint8_t>{0x41, 0x00, 0x42, 0x00});
    EXPECT_EQ(panel->Text(), "AB");
    EXPECT_TRUE(panel->TextPane()->isReadOnly());

    // Five bytes: the unit 0043, the unpaired high surrogate D83D, and a stray 0x44 that is
    // dropped. That leaves "C" and one replacement character.
    const uint8_t broken[] = {0x43, 0x00, 0x3D, 0xD8, 0x44};
    panel->ShowText(broken, sizeof broken);
    EXPECT_EQ(panel->Text(), FromUnits(u"C\uFFFD"));
    // The pane still holds the previous text here, so a call that merely ignored the null pointer
    // would fail.
    panel->ShowText(nullptr, 10);
    EXPECT_EQ(panel->Text(), "") << "the pane is emptied";

    EXPECT_EQ(clipboard->text(), "the user's own text");
}

TEST(UnicodePanel, SpansTheWindowWidthAndTheCloseButtonHidesIt) {
    DialogFrameRig rig;
    // A panel docked at the left must not shorten the bottom bars.
    auto* left = new QDockWidget(QStringLiteral("Left"), &rig.frame);
    left->setWidget(new QWidget(left));
    rig.frame.addDockWidget(Qt::LeftDockWidgetArea, left);
    ASSERT_TRUE(rig.ShowAt(900, 600));
    rig.frame.ShowUnicodePanel(true);
    rig.frame.ShowTimePanel(true);
    CUnicodePanel* panel = rig.frame.UnicodePanel();
    // The bars were opened at the first size; showing the frame at another makes their width
    // follow a resize.
    ASSERT_TRUE(rig.ShowAt(1300, 750));
    auto spansWidth = [&](const QWidget* bar) { return bar->x() == 0 && bar->width() == rig.frame.width(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return spansWidth(panel) && spansWidth(rig.frame.TimePanel()); }, 5000))
        << panel->x() << "+" << panel->width() << " of " << rig.frame.width() << "; time panel "
        << rig.frame.TimePanel()->x() << "+" << rig.frame.TimePanel()->width();
    EXPECT_EQ(rig.frame.dockWidgetArea(panel), Qt::BottomDockWidgetArea);

    // The pane and the button within the bar's client area.
    const QWidget* content = panel->widget();
    const int cx = content->width(), cy = content->height();
    // With cx = 1300 the pane covers x 5 to 1270 and the button 1275 to 1295, leaving gaps of 5
    // between them and at the right edge.
    EXPECT_EQ(panel->TextPane()->geometry(), QRect(5, 5, cx - 35, cy - 10));
    EXPECT_EQ(panel->CloseButton()->geometry(), QRect(cx - 25, 5, 20, 20));
    EXPECT_EQ(panel->CloseButton()->text(), "x");

    // The close button hides the panel and gives its room back at once.
    const int mdiHeight = rig.frame.MdiArea()->height();
    QTest::mouseClick(panel->CloseButton(), Qt::LeftButton);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_GT(rig.frame.MdiArea()->height(), mdiHeight);
}

TEST(UnicodePanel, AGrabRightAfterShowingItContainsThePanel) {
    DialogFrameRig rig;
    ASSERT_TRUE(rig.ShowAt(1200, 800));
    CUnicodePanel* panel = rig.frame.UnicodePanel();
    // The panel must start hidden, or the drop in the MDI area's height below would prove nothing.
    ASSERT_FALSE(panel->isVisible());

    // No event is processed between showing and grabbing: the window is laid
    // out at once.
    const int mdiHeight = rig.frame.MdiArea()->height();
    rig.frame.ShowUnicodePanel(true);
    EXPECT_LT(rig.frame.MdiArea()->height(), mdiHeight);
    const QImage image = rig.frame.grab().toImage();
    // The grabbed image is measured in device pixels, widget geometry in logical ones. At a ratio
    // of 2, an image of 2400x1600 gives an area of 1200x800.
    const QRect area(QPoint(0, 0), image.deviceIndependentSize().toSize());
    ASSERT_TRUE(panel->isVisible());
    ASSERT_FALSE(panel->geometry().isEmpty());
    EXPECT_TRUE(area.contains(panel->geometry())) << area.width() << "x" << area.height();
    EXPECT_GE(panel->height(), panel->widget()->sizeHint().height());

    // The pane is painted where the panel lies: its empty lower part shows
    // the pane's ground colour.
    const QPlainTextEdit* pane = panel->TextPane();
    // Six pixels above the bottom edge at mid-width, clear of the border. No text was put in the
    // pane, so no glyph can cover the point.
    const QPoint inPane = pane->mapTo(&rig.frame, QPoint(pane->width() / 2, pane->height() - 6));
    const qreal ratio = image.devicePixelRatio();
    // Scaled back to device pixels for the lookup: at a ratio of 1.5 the point (600, 700) is read
    // at (900, 1050).
    EXPECT_EQ(image.pixelColor(QPoint(int(inPane.x() * ratio), int(inPane.y() * ratio))),
              pane->palette().color(QPalette::Base));
}
