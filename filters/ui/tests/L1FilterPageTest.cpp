// "L1 Filter" offscreen: groups by modem type, the commands, saving and the
// debug dump.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

#include "CColorTreeCtrl.h"
#include "CL1FilterPage.h"
#include "CommonHelpers.h"
#include "DebugDump.h"
#include "FilterItems.h"
#include "ProgramFolder.h"
#include "QtTestEnvironment.h"
#include "TargetTypeDB.h"
#include "TempDir.h"

namespace {

// Runs the L1 page on a small filter part and compares tree and part as text. Open passes the same
// part as the active one and as the filter source, then lets OnInitDialog fill the tree. Clicks
// and commands change only the tree and its modified mark; the part changes when SaveToFilter or
// OnOK writes it, so TreeText and PartText can differ in between. Reloading takes a third state,
// active, which is separate from part. The page is declared last, so it is destroyed before the
// vectors it points to.
class L1Page : public ::testing::Test {
protected:
    void SetUp() override {
        // The endings _H, _M, _FT and _X let the tests see which classes a command reaches. B_H
        // starts off, so a command that switches it on is noticeable.
        part = {L1Module("L1_A", 1, {{"A_H", 1}, {"A_M", 1}, {"A_FT", 1}}),
                L1Module("L1_B", 1, {{"B_H", 0}, {"B_X", 1}})};
    }
    // Shows the page on the database.
    void Open(const TargetTypeDB* database, int state = 0, int mode = 0) {
        CL1FilterPage::Context context;
        context.database = database;
        context.activeL1Part = &part;
        context.loggingState = state;
        context.loggingMode = mode;
        // The page is given index -1 as well, so a reload reads active and not part; other indexes
        // have no filter.
        context.filterPart = [this](int index) { return index == -1 ? &active : nullptr; };
        page.SetContext(context);
        page.SetFilterSources(&part, &suspended, -1, nullptr);
        page.OnInitDialog();
        page.resize(480, 360);
        page.show();
        // Rows under a collapsed parent have no rectangle, so ClickBox needs the tree expanded and
        // laid out.
        page.Tree()->expandAll();
        QApplication::processEvents();
    }
    // The tree as text: captions and on flags, two blanks per level.
    std::string TreeText() const {
        std::string text;
        // A lambda cannot call itself by name, hence the std::function. Parents come before their
        // children, so a module at depth 1 gives a line like "  L1_A=1".
        const std::function<void(QStandardItem*, int)> walk = [&](QStandardItem* item, int depth) {
            text += std::string(2 * static_cast<size_t>(depth), ' ') + item->text().toStdString() + "=" +
                    (page.Tree()->IsItemOn(item) ? "1" : "0") + "\n";
            for (int i = 0; i < item->rowCount(); ++i)
                walk(item->child(i), depth + 1);
        };
        QStandardItemModel* model = page.Tree()->Model();
        for (int i = 0; i < model->rowCount(); ++i)
            walk(model->item(i), 0);
        return text;
    }
    // The numbers are positions in the shown tree, not in the database. A value of -1 stops at the
    // level above: Row(1, 0) is the first module of the second group.
    QStandardItem* Row(int type, int module = -1, int cls = -1) const {
        QStandardItem* item = page.Tree()->Model()->item(type);
        if (module >= 0)
            item = item->child(module);
        if (cls >= 0)
            item = item->child(cls);
        return item;
    }
    void Press(int id) { QTest::mouseClick(page.Button(id), Qt::LeftButton); }
    void ClickBox(QStandardItem* item) {
        QTest::mouseClick(page.Tree()->viewport(), Qt::LeftButton, {}, page.Tree()->CheckBoxRect(item).center());
    }
    std::string PartText() const {
        std::string text;
        for (const L1ModuleEntry& m : part) {
            text += m.name + "=" + std::to_string(m.on) + ":";
            for (const L1TraceClass& c : m.classes)
                text += " " + c.name + "=" + std::to_string(c.on);
            text += "\n";
        }
        return text;
    }

    std::vector<L1ModuleEntry> part;
    std::vector<L1ModuleEntry> active;
    int32_t suspended = 0;
    CL1FilterPage page;
};

TEST_F(L1Page, WithoutModemTypesOneOtherGroupInFtMode) {
    TargetTypeDB db;
    Open(&db);
    EXPECT_TRUE(page.FtMode());
    EXPECT_EQ(TreeText(), "Other Modem Type=1\n  L1_A=1\n    A_H=1\n    A_M=1\n    A_FT=1\n"
                          "  L1_B=1\n    B_H=0\n    B_X=1\n");
    EXPECT_FALSE(page.Button(CL1FilterPage::kAllHId)->isEnabled());
    EXPECT_EQ(page.Button(CL1FilterPage::kAllHMId)->text(), "All FT On");
    EXPECT_EQ(page.windowTitle(), "L1 Filter");
}

TEST_F(L1Page, ModemTypeGroupsInUpperCase) {
    TargetTypeDB db;
    AddEnum(db, "@modem_type", {"gsm_modem", "@others_modem"});
    // The modules are listed in the order of this enum, so L1_B stands before L1_A although the
    // part has them the other way round.
    AddEnum(db, "@modem_type_gsm", {"L1_B", "L1_NONE", "L1_A"});
    Open(&db);
    EXPECT_FALSE(page.FtMode());
    EXPECT_TRUE(page.Button(CL1FilterPage::kAllHId)->isEnabled());
    EXPECT_EQ(page.Button(CL1FilterPage::kAllHMId)->text(), "All &H+M On");
    // "@others" sorts first; modules the part lacks are skipped.
    EXPECT_EQ(TreeText(), "Other Modem Type=1\nGSM=1\n  L1_B=1\n    B_H=0\n    B_X=1\n"
                          "  L1_A=1\n    A_H=1\n    A_M=1\n    A_FT=1\n");
}

TEST_F(L1Page, AModemTypeSwitchedOffStoresItsModulesOff) {
    TargetTypeDB db;
    Open(&db);
    ClickBox(Row(0));
    EXPECT_TRUE(page.IsModified());
    page.OnOK();
    // Switching the group off clears the class flags too, not only the module flags: A_H, A_M,
    // A_FT and B_X were on before and are stored as 0.
    EXPECT_EQ(PartText(), "L1_A=0: A_H=0 A_M=0 A_FT=0\nL1_B=0: B_H=0 B_X=0\n");
}

TEST_F(L1Page, AllHKeepsOnlyTheHClassesAndHPlusMAllThree) {
    TargetTypeDB db;
    // Modem types in the database keep the page out of FT mode, where the All H button is
    // disabled.
    AddEnum(db, "@modem_type", {"gsm_modem", "umts_modem"});
    AddEnum(db, "@modem_type_gsm", {"L1_A", "L1_B"});
    Open(&db);
    Press(CL1FilterPage::kAllHId);
    page.SaveToFilter();
    // B_H goes from 0 to 1 while A_M, A_FT and B_X go to 0.
    EXPECT_EQ(PartText(), "L1_A=1: A_H=1 A_M=0 A_FT=0\nL1_B=1: B_H=1 B_X=0\n");
    Press(CL1FilterPage::kAllHMId);
    page.SaveToFilter();
    // A_M and A_FT come back on beside A_H. B_X has none of the three endings and stays at 0.
    EXPECT_EQ(PartText(), "L1_A=1: A_H=1 A_M=1 A_FT=1\nL1_B=1: B_H=1 B_X=0\n");
    Press(CL1FilterPage::kAllOffId);
    page.SaveToFilter();
    EXPECT_EQ(PartText(), "L1_A=0: A_H=0 A_M=0 A_FT=0\nL1_B=0: B_H=0 B_X=0\n");
    Press(CL1FilterPage::kAllOnId);
    page.SaveToFilter();
    EXPECT_EQ(PartText(), "L1_A=1: A_H=1 A_M=1 A_FT=1\nL1_B=1: B_H=1 B_X=1\n");
}

TEST_F(L1Page, AModuleUnderTwoTypesTheLastRowDecides) {
    TargetTypeDB db;
    AddEnum(db, "@modem_type", {"gsm_modem", "umts_modem"});
    AddEnum(db, "@modem_type_gsm", {"L1_A"});
    AddEnum(db, "@modem_type_umts", {"L1_A", "L1_B"});
    Open(&db);
    ASSERT_EQ(Row(1, 0)->text(), "L1_A");
    ClickBox(Row(1, 0)); // off under "UMTS", still on under "GSM"
    page.OnOK();
    // The two rows of L1_A are separate items with different states. The later one, under "UMTS",
    // gives the stored flags, so the module and its classes end up off.
    EXPECT_EQ(PartText(), "L1_A=0: A_H=0 A_M=0 A_FT=0\nL1_B=1: B_H=0 B_X=1\n");
}

TEST_F(L1Page, ExpandCaptionAlternatesAndCancelKeepsThePart) {
    TargetTypeDB db;
    Open(&db);
    // Open has expanded the tree, so it is collapsed first. The caption names what the next press
    // will do.
    page.Tree()->collapseAll();
    Press(CL1FilterPage::kExpandId);
    EXPECT_EQ(page.Button(CL1FilterPage::kExpandId)->text(), "Collapse All");
    Press(CL1FilterPage::kExpandId);
    EXPECT_EQ(page.Button(CL1FilterPage::kExpandId)->text(), "Expand All");
    Press(CL1FilterPage::kExpandId);
    EXPECT_EQ(page.Button(CL1FilterPage::kExpandId)->text(), "Collapse All");
    const std::string before = PartText();
    Press(CL1FilterPage::kAllOffId);
    page.OnCancel();
    EXPECT_EQ(PartText(), before);
}

TEST_F(L1Page, DisabledWhileSuspendedOrRunningInMode3) {
    TargetTypeDB db;
    suspended = 1;
    Open(&db);
    EXPECT_FALSE(page.Tree()->isEnabled());
}

TEST_F(L1Page, DisabledInLoggingState3WithMode3) {
    TargetTypeDB db;
    Open(&db, 3, 3);
    EXPECT_FALSE(page.Tree()->isEnabled());
}

TEST_F(L1Page, EnabledInState3WithAnotherMode) {
    TargetTypeDB db;
    // State 3 alone does not disable the tree; it takes mode 3 with it, as in the test before.
    Open(&db, 3, 2);
    EXPECT_TRUE(page.Tree()->isEnabled());
}

TEST_F(L1Page, ModifiedBeforeShownIsKept) {
    EXPECT_FALSE(page.IsModified());
    // The mark is set before OnInitDialog, and filling the tree must not clear it.
    page.SetModified(true);
    EXPECT_TRUE(page.IsModified());
    TargetTypeDB db;
    Open(&db);
    EXPECT_TRUE(page.IsModified());
    EXPECT_TRUE(page.Tree()->isVisible());
}

TEST_F(L1Page, ReloadShowsTheFilterOfTheIndex) {
    TargetTypeDB db;
    Open(&db);
    ClickBox(Row(0)); // the modem type off
    // The click was not saved, so part still has its first flags and active starts as a copy of
    // them.
    active = part;
    active[0].on = 0;
    active[1].classes[0].on = 1;
    page.ReloadFromFilter();
    // The reload drops the click: the group is on again. L1_A is off, yet its classes keep their
    // own flags of 1.
    EXPECT_EQ(TreeText(), "Other Modem Type=1\n  L1_A=0\n    A_H=1\n    A_M=1\n    A_FT=1\n"
                          "  L1_B=1\n    B_H=1\n    B_X=1\n");
}

TEST_F(L1Page, OkWritesTheDebugDumpWhileItIsOpen) {
    TempDir folder;
    SetProgramFolder(folder.Path());
    SetCommonMessageBox([](std::string_view, std::string_view) {});
    // The hook takes one character at a time, and the dump opens once the word is complete. The
    // program folder has to be set before, since the dump file is written there.
    for (char c : std::string("start"))
        DebugDumpKeyHook(c);
    ASSERT_TRUE(IsDebugDumpOpen());
    TargetTypeDB db;
    Open(&db);
    page.OnOK();
    // The dump is closed before its file is read.
    ResetDebugDump();
    SetCommonMessageBox({});
    EXPECT_EQ(ReadWholeFile(folder.File("Lumbrix.dmp")),
              "\nL1 Trace - L1_A: 1\n\tA_H: 1\n\tA_M: 1\n\tA_FT: 1\n"
              "\nL1 Trace - L1_B: 1\n\tB_H: 0\n\tB_X: 1\n");
    // The program folder is a setting outside the fixture and would otherwise still name this
    // test's folder afterwards.
    ResetProgramFolder();
}

} // namespace
