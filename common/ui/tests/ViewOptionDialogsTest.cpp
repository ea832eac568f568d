/*
 * Checks four option dialogs through the values they edit. Each test owns plain variables, hands
 * the dialog pointers to them, shows it, works its controls as a user would and calls accept(),
 * then compares the variables. The targets are set before show(), and the controls are read after
 * it. Several cases leave out one of the setup calls to pin down that accept() then changes
 * nothing.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QRadioButton>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "CChkListBox.h"
#include "CCustomDlg.h"
#include "CDlgPSShowFrame.h"
#include "CExpandDlg.h"
#include "COptionDlg.h"
#include "QtTestEnvironment.h"

namespace {

using WindowMap = std::map<int32_t, int32_t>;

// ------------------------------------------------------------- COptionDlg

struct OptionDlgFixture {
    // Style 1 stands for one window per module and 0 for a single window, as the radio buttons in
    // the tests below show.
    int32_t style = 1;
    int32_t second = 0;
    std::map<int32_t, std::string> modules{{7, "MM"}, {3, "CC"}, {12, "RR"}};
    // Keys 3 and 12 match modules, while 7 has no entry. The negative keys belong to no module in
    // the list; -50 and -120 must come through every case unchanged.
    WindowMap windows{{-1, 0}, {-50, 3}, {-120, 7}, {-2, 5}, {3, 5}, {12, 0}};
};

TEST(COptionDlgTest, OneWindowPerModuleFollowsTheRows) {
    struct Case {
        const char* name;
        bool mode4;
        WindowMap expected;
    } cases[] = {
        {"other modes", false, {{-1, 0}, {-50, 3}, {-120, 7}, {-2, 5}, {3, 1}, {7, 1}, {12, 0}}},
        {"L1 validation", true,
         [] {
             WindowMap m{{-1, 0}, {-50, 3}, {-120, 7}, {3, 1}, {7, 1}, {12, 0}};
             // This mode also writes the twenty keys -2 to -21, adding those that were absent; -2
             // drops from 5 to 0.
             for (int32_t k = -2; k >= -21; --k)
                 m[k] = 0;
             return m;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OptionDlgFixture f;
        COptionDlg dlg;
        dlg.SetStyleTarget(&f.style, &f.second);
        dlg.SetModuleMaps(&f.modules, &f.windows);
        dlg.SetL1ValidationMode(c.mode4);
        dlg.show();
        CChkListBox* list = dlg.Modules();
        ASSERT_EQ(list->count(), 3);
        // Key order; checked from the window map.
        EXPECT_EQ(list->item(0)->text(), "CC");
        EXPECT_EQ(list->item(1)->text(), "MM");
        EXPECT_NE(list->GetCheck(0), 0);
        // MM has key 7, which the window map lacks, and a missing key counts as unchecked.
        EXPECT_EQ(list->GetCheck(1), 0);
        EXPECT_EQ(list->GetRecord(2)->color, 0xFFFFFFu);
        EXPECT_TRUE(list->isEnabled());
        list->SetRecord(1, ChkListRecord{7, 1, 0xFFFFFF}); // the user checks MM
        dlg.accept();
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(f.style, 1);
        EXPECT_EQ(f.second, 10);
        // A checked row is stored as 1 whatever it held before, so key 3 goes from 5 to 1. Key 7
        // is added because MM was checked.
        EXPECT_EQ(f.windows, c.expected);
    }
}

TEST(COptionDlgTest, ASingleWindowOnlyRewritesTheKeysThatAreThere) {
    OptionDlgFixture f;
    f.style = 0;
    COptionDlg dlg;
    dlg.SetStyleTarget(&f.style, &f.second);
    dlg.SetModuleMaps(&f.modules, &f.windows);
    dlg.SetL1ValidationMode(true);
    dlg.show();
    EXPECT_TRUE(dlg.Control<QRadioButton>(COptionDlg::IDC_SINGLE)->isChecked());
    EXPECT_FALSE(dlg.Modules()->isEnabled());
    // Goes to the other choice and back, so the list's enabled state is seen to follow the buttons
    // in both directions.
    dlg.Control<QRadioButton>(COptionDlg::IDC_SEPARATE)->click();
    EXPECT_TRUE(dlg.Modules()->isEnabled());
    dlg.Control<QRadioButton>(COptionDlg::IDC_SINGLE)->click();
    EXPECT_FALSE(dlg.Modules()->isEnabled());
    dlg.accept();
    EXPECT_EQ(f.style, 0);
    // Key -1 takes 5, while -2, 3 and 12 become 0. Key 7 and the keys -3 to -21 are not added,
    // although L1 validation is on.
    EXPECT_EQ(f.windows, (WindowMap{{-1, 5}, {-50, 3}, {-120, 7}, {-2, 0}, {3, 0}, {12, 0}}));
}

// The module maps are not set here. accept() must then neither close the dialog nor write the
// second target.
TEST(COptionDlgTest, WithoutItsValuesTheDialogStaysOpen) {
    OptionDlgFixture f;
    COptionDlg dlg;
    dlg.SetStyleTarget(&f.style, &f.second);
    dlg.show();
    EXPECT_EQ(dlg.Modules()->count(), 0);
    dlg.accept();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(f.second, 0);
}

// -------------------------------------------------------------- CCustomDlg

TEST(CCustomDlgTest, HiddenColumnsComeBackAt100AndVisibleOnesKeepTheirWidth) {
    // A width of 0 means a hidden column. Unchecking column 0 turns 50 into 0, checking column 1
    // turns 0 into 100, and the untouched 70, 0 and 30 stay.
    std::vector<int32_t> widths{50, 0, 70, 0, 30};
    CCustomDlg dlg({"Index", "Time", "Frame", "Text", "Extra"});
    dlg.SetColumnSource(&widths);
    dlg.show();
    QListWidget* list = dlg.Columns();
    ASSERT_EQ(list->count(), 5);
    const Qt::CheckState shown[] = {Qt::Checked, Qt::Unchecked, Qt::Checked, Qt::Unchecked, Qt::Checked};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(list->item(i)->checkState(), shown[i]) << i;
    list->item(0)->setCheckState(Qt::Unchecked);
    list->item(1)->setCheckState(Qt::Checked);
    dlg.accept();
    EXPECT_EQ(widths, (std::vector<int32_t>{0, 100, 70, 0, 30}));
}

// --------------------------------------------------------- CDlgPSShowFrame

TEST(CDlgPSShowFrameTest, OnlyTheLogsSimsCanBeChanged) {
    uint8_t flag = 0;
    std::array<uint8_t, 16> gsm{}, umts{};
    gsm.fill(1);
    umts.fill(1);
    CDlgPSShowFrame dlg("Show L1 Time Info", "Show L1 time info", &flag, gsm.data(), umts.data());
    // One GSM SIM and no UMTS SIM, so of the 32 boxes just GSM box 0 may be enabled.
    dlg.SetSimCounts(1, 0);
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Show L1 Time Info");
    EXPECT_EQ(dlg.Control<QCheckBox>(CDlgPSShowFrame::IDC_FLAG)->text(), "Show L1 time info");
    EXPECT_TRUE(dlg.GsmBox(0)->isEnabled());
    for (int i = 1; i < 16; ++i)
        EXPECT_FALSE(dlg.GsmBox(i)->isEnabled()) << i;
    for (int i = 0; i < 16; ++i)
        EXPECT_FALSE(dlg.UmtsBox(i)->isEnabled()) << i;
    dlg.Control<QCheckBox>(CDlgPSShowFrame::IDC_FLAG)->setChecked(true);
    dlg.GsmBox(0)->setChecked(false);
    dlg.accept();
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(gsm[0], 0);
    // Disabled boxes must hand back what was stored, so these entries keep their 1.
    EXPECT_EQ(gsm[1], 1);
    EXPECT_EQ(umts[0], 1);
}

// SetSimCounts is not called, which stands for having no document.
TEST(CDlgPSShowFrameTest, WithoutADocumentNothingChanges) {
    uint8_t flag = 1;
    std::array<uint8_t, 16> gsm{}, umts{};
    gsm.fill(1);
    CDlgPSShowFrame dlg("Show Frame Info in PS View", "Show frame info in PS view", &flag, gsm.data(),
                        umts.data());
    dlg.show();
    dlg.accept();
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(gsm[0], 1);
}

// --------------------------------------------------------------- CExpandDlg

TEST(CExpandDlgTest, DepthAndListItemMatch) {
    // A stored depth n is shown as n + 1, so 2 reads "3" and choosing "5" stores 4. "All" is
    // stored as 500, and a depth beyond the list, such as 7, is shown as "All" too.
    struct Case {
        int32_t depth;
        const char* shown;
        const char* chosen;
        int32_t stored;
    } cases[] = {
        {500, "All", "1", 0}, {2, "3", "All", 500},   {0, "1", "5", 4},
        {4, "5", "2", 1},     {7, "All", "All", 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        // A copy, because the dialog writes through the pointer and the table is const.
        int32_t depth = c.depth;
        CExpandDlg dlg;
        dlg.SetTarget(&depth);
        dlg.show();
        EXPECT_EQ(dlg.Depths()->currentText(), c.shown);
        dlg.Depths()->setCurrentText(c.chosen);
        dlg.accept();
        EXPECT_EQ(depth, c.stored);
    }
}

} // namespace
