/*
 * Drives the appearance sheet through real widgets and checks which colour-map entry each labelled
 * swatch gets and when changed colours and fonts reach the settings. The helpers build settings
 * with known keys and find a swatch by its position beside a label, so the sheet has to be shown
 * and laid out before the search. A fake chooser answers the colour, font and dialog requests in
 * place of a user. The last test reaches the sheet through the menu command of a frame rig.
 */
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <map>
#include <vector>

#include "AppearanceSheet.h"
#include "CColorStatic.h"
#include "CFontStatic.h"
#include "CTypeColorPage.h"
#include "DialogFrameRig.h"
#include "FakeControlChooser.h"
#include "MainCommandIds.h"
#include "QtTestEnvironment.h"
#include "RegData.h"

namespace {

// The children of a type that has no meta-object of its own (findChildren
// would return every widget).
template <class T> std::vector<T*> ChildrenOfType(const QObject& parent) {
    std::vector<T*> found;
    for (QObject* child : parent.findChildren<QObject*>())
        if (auto* typed = dynamic_cast<T*>(child))
            found.push_back(typed);
    return found;
}

// group is the object name of the label's group box. The text alone would not do, because "Char :"
// stands in both 2015 and 2017.
struct TypeLabel {
    int group;
    const char* text;
};
// The labels in the order the colour map's entries are given to them.
const TypeLabel kLabelOrder[] = {
    {2015, "Char :"},  {2015, "Short :"},  {2015, "Int :"},         {2015, "Long :"},   {2015, "Long long :"},
    {2017, "Char :"},  {2017, "Short :"},  {2017, "Int :"},         {2017, "Long :"},   {2017, "Long long :"},
    {2018, "Float :"}, {2018, "Double :"}, {2018, "Long double :"}, {2019, "Struct :"}, {2019, "Union :"},
    {2019, "Enum :"},  {2019, "Array :"},  {2019, "Pointer :"},
};

// Settings whose colour map has sparse keys, inserted out of order, and a
// colour per key that tells the entries apart.
RegData SettingsWithSparseKeys() {
    RegData settings;
    settings.colorTable.clear();
    // The keys run from 3 to 122 in steps of 7 and the colour grows with the key: key 3 holds
    // 0x010203, key 122 holds 0x122436. A swatch given the wrong entry therefore shows a different
    // colour.
    for (int i = 17; i >= 0; --i)
        settings.colorTable[i * 7 + 3] = 0x010203 * (i + 1);
    settings.SetFontName("Arial");
    settings.fontSize = 90;
    return settings;
}

// The swatch that sits beside the label: in the same group, to its right and
// level with it; null when there is none (or more than one).
CColorStatic* SwatchBeside(const CTypeColorPage& page, int group, const char* text) {
    auto* box = page.findChild<QGroupBox*>(QString::number(group));
    if (!box)
        return nullptr;
    QLabel* label = nullptr;
    for (QLabel* candidate : box->findChildren<QLabel*>())
        if (candidate->text() == text)
            label = candidate;
    if (!label)
        return nullptr;
    CColorStatic* found = nullptr;
    for (CColorStatic* swatch : ChildrenOfType<CColorStatic>(*box)) {
        // Level means that the swatch's vertical centre falls within the label's height. The two
        // rectangles can be compared when both widgets have the same parent, as geometry() is
        // relative to it.
        const QRect s = swatch->geometry(), l = label->geometry();
        if (s.left() > l.left() && s.center().y() >= l.top() && s.center().y() <= l.bottom()) {
            if (found)
                return nullptr;
            found = swatch;
        }
    }
    return found;
}

// SwatchBeside() compares positions, which are settled once the sheet is on screen. The function
// returns void because ASSERT_TRUE leaves it with a plain return.
void ShowAndLayOut(QDialog& sheet) {
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
}

} // namespace

TEST(AppearancePage, SwatchesTakeTheEntriesInAscendingKeyOrderBesideTheLabels) {
    RegData settings = SettingsWithSparseKeys();
    AppearanceSheet sheet(settings);
    ShowAndLayOut(sheet);
    const CTypeColorPage& page = sheet.Page();
    ASSERT_EQ(page.Swatches().size(), 18u);
    ASSERT_EQ(ChildrenOfType<CColorStatic>(page).size(), 18u);

    // The map iterates in ascending key order, so stepping entry along with the labels pairs key 3
    // with the first label and key 122 with the last.
    auto entry = settings.colorTable.begin();
    for (const TypeLabel& label : kLabelOrder) {
        CColorStatic* swatch = SwatchBeside(page, label.group, label.text);
        ASSERT_NE(swatch, nullptr) << label.group << " " << label.text;
        EXPECT_EQ(swatch->GetColor(), entry->second) << label.group << " " << label.text;
        EXPECT_EQ(page.Swatches().at(entry->first), swatch);
        EXPECT_EQ(swatch->width(), swatch->height()) << "a square";
        ++entry;
    }
    EXPECT_EQ(SwatchBeside(page, 2015, "Char :")->GetColor(), settings.colorTable.begin()->second);
    EXPECT_EQ(SwatchBeside(page, 2019, "Pointer :")->GetColor(), settings.colorTable.rbegin()->second);

    auto* tabs = sheet.findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->tabText(0), "Type Color");
    EXPECT_EQ(sheet.windowTitle(), "Appearance");
    EXPECT_EQ(page.FontSample()->objectName(), "2014");
    EXPECT_EQ(page.FontSample()->FaceName(), "Arial");
    EXPECT_EQ(page.FontSample()->PointSizeTenths(), 90);
}

TEST(AppearancePage, AShortColourMapLeavesTheLastLabelsWithoutSwatches) {
    RegData settings;
    // Key 2 is listed second but sorts first, so "Char :" gets 0x222222 and "Short :" gets
    // 0x111111. That uses up both entries and leaves "Int :" without a swatch.
    settings.colorTable = {{40, 0x111111}, {2, 0x222222}};
    AppearanceSheet sheet(settings);
    ShowAndLayOut(sheet);
    ASSERT_EQ(sheet.Page().Swatches().size(), 2u);
    EXPECT_EQ(SwatchBeside(sheet.Page(), 2015, "Char :")->GetColor(), 0x222222u);
    EXPECT_EQ(SwatchBeside(sheet.Page(), 2015, "Short :")->GetColor(), 0x111111u);
    EXPECT_EQ(SwatchBeside(sheet.Page(), 2015, "Int :"), nullptr);
}

// Clicks a swatch and the font sample (the chooser answers), then ends the
// sheet with OK or Cancel.
TEST(AppearancePage, OnlyOkStoresTheChangedColoursAndFont) {
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        const RegData before = SettingsWithSparseKeys();
        RegData settings = before;
        FakeControlChooser chooser;
        chooser.color = 0xABCDEF;
        chooser.font = FontChoice{"Courier New", 140};
        {
            // The block destroys the sheet before the final comparison, so anything stored on
            // destruction would be noticed as well.
            AppearanceSheet sheet(settings);
            ShowAndLayOut(sheet);
            CColorStatic* swatch = SwatchBeside(sheet.Page(), 2017, "Short :");
            ASSERT_NE(swatch, nullptr);
            QTest::mouseClick(swatch, Qt::LeftButton);
            QTest::mouseClick(sheet.Page().FontSample(), Qt::LeftButton);
            ASSERT_EQ(chooser.colorCalls, 1);
            ASSERT_EQ(chooser.fontCalls, 1);
            EXPECT_EQ(swatch->GetColor(), 0xABCDEFu);
            EXPECT_EQ(settings, before) << "nothing reaches the settings before the sheet ends";
            QTest::mouseClick(sheet.findChild<QPushButton*>(ok ? "1" : "2"), Qt::LeftButton);
            EXPECT_FALSE(sheet.isVisible());
        }
        if (!ok) {
            EXPECT_EQ(settings, before);
            continue;
        }
        // The seventh entry in key order belongs to "Short :" of the unsigned group.
        const int key = std::next(before.colorTable.begin(), 6)->first;
        // The changed key is 6 * 7 + 3 = 45. The whole map is compared, so a change to another
        // entry would fail too.
        std::map<int32_t, ColorRef> expected = before.colorTable;
        expected[key] = 0xABCDEF;
        EXPECT_EQ(settings.colorTable, expected);
        EXPECT_EQ(settings.fontName, "Courier New");
        EXPECT_EQ(settings.fontSize, 140);
    }
}

TEST(AppearancePage, ConfigAppearanceRunsTheSheetAndTheDocumentAppliesTheFont) {
    DialogFrameRig rig;
    rig.owner.settings = SettingsWithSparseKeys();
    const RegData before = rig.owner.settings;
    QAction* action = rig.MenuAction("C&onfig", kCmdAppearance);
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->isEnabled());
    EXPECT_EQ(action->shortcut(), QKeySequence("Ctrl+Alt+A"));

    FakeControlChooser chooser;
    chooser.color = 0x00FF00;
    // Starts at a value that no page can report, so a callback that did not run cannot pass for an
    // empty page.
    int swatches = -1;
    bool accept = false;
    // accept is captured by reference, so this one callback cancels at the first trigger and
    // accepts at the second, after the test has set the flag.
    chooser.dialogAnswer = [&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Appearance");
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        const auto pages = ChildrenOfType<CTypeColorPage>(dialog);
        ASSERT_EQ(pages.size(), 1u);
        CTypeColorPage* page = pages.front();
        swatches = static_cast<int>(page->Swatches().size());
        QTest::mouseClick(page->Swatches().begin()->second, Qt::LeftButton);
        accept ? dialog.accept() : dialog.reject();
    };

    action->trigger();
    EXPECT_EQ(chooser.dialogCalls, 1);
    EXPECT_EQ(swatches, 18);
    EXPECT_EQ(rig.owner.settings, before) << "cancelled";
    EXPECT_EQ(rig.owner.applyFontCalls, 0);

    accept = true;
    action->trigger();
    EXPECT_EQ(chooser.dialogCalls, 2);
    EXPECT_EQ(rig.owner.settings.colorTable.begin()->second, 0x00FF00u);
    // The font sample was not clicked in this run, yet the count goes from 0 to 1: accepting the
    // sheet applies the font even when just a colour was changed.
    EXPECT_EQ(rig.owner.applyFontCalls, 1);

    // Without a current document the command does nothing.
    rig.owner.hasDocument = false;
    action->trigger();
    EXPECT_EQ(chooser.dialogCalls, 2);
}
